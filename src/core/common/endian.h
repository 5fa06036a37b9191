// Explicit little- and big-endian field access for file and clipboard formats.
#pragma once

#include <cstdint>
#include <cstring>

namespace vistarel::common {

inline uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getLE32(const uint8_t* p) {
    // Each byte is widened before its shift, since a p[3] of 0x80 or more, promoted to int and
    // shifted by 24, would reach the sign bit. Bytes 78 56 34 12 give 0x12345678.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint16_t getBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t getBE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void putLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) {
    // The shifts run 0, 8, 16, 24, so the lowest byte lands in p[0] whatever the host's byte
    // order.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void putBE32(uint8_t* p, uint32_t v) {
    // The shifts run 24, 16, 8, 0: 0x12345678 is stored as 12 34 56 78.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Floats are copied bit for bit.
inline float getLEFloat(const uint8_t* p) {
    const uint32_t u = getLE32(p);
    float f;
    // Reading u through a float pointer instead would break the aliasing rules.
    std::memcpy(&f, &u, 4);
    return f;
}
inline void putLEFloat(uint8_t* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putLE32(p, u);
}

}  // namespace vistarel::common
