// Fuzzing only: inputs that declare pictures above a million pixels are skipped. The
// decoders accept pictures up to the model's limit (1 GiB), and allocating and clearing that
// much for every such input would leave the fuzzer no time for anything else.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace fuzz_limits {

inline constexpr uint64_t kMaxPixels = uint64_t{1} << 20;
// The readers' own limit on padding short data, set well below kMaxPixels so that pictures
// between the two reach the check of what the data could fill.
inline constexpr uint64_t kMaxPaddedPixels = uint64_t{1} << 16;

inline uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
inline uint64_t le32abs(const uint8_t* p) {
    const auto v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
    return v < 0 ? uint64_t(-int64_t{v}) : uint64_t(v);
}
inline bool tooLarge(uint64_t w, uint64_t h) { return w * h > kMaxPixels; }

// Fixed places of width and height.
inline bool bmpTooLarge(const uint8_t* d, size_t n) {
    return n >= 26 && tooLarge(le32abs(d + 18), le32abs(d + 22));
}
inline bool dibTooLarge(const uint8_t* d, size_t n) {
    return n >= 12 && tooLarge(le32abs(d + 4), le32abs(d + 8));
}
inline bool pcxTooLarge(const uint8_t* d, size_t n) {
    return n >= 12 && tooLarge(le16(d + 8) - le16(d + 4) + 1u, le16(d + 10) - le16(d + 6) + 1u);
}
inline bool gemTooLarge(const uint8_t* d, size_t n) {
    return n >= 16 && tooLarge(be16(d + 12), be16(d + 14));
}

// The IHDR follows the signature at a fixed place.
inline bool pngTooLarge(const uint8_t* d, size_t n) {
    const auto be32 = [](const uint8_t* p) {
        return (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
    };
    return n >= 24 && tooLarge(be32(d + 16), be32(d + 20));
}

// The first image descriptor, found the way the reader finds it.
inline bool gifTooLarge(const uint8_t* d, size_t n) {
    size_t pos = 13;
    if (n < pos) return false;
    if (d[10] & 0x80) pos += 3 * (size_t{2} << (d[10] & 7));
    while (pos < n) {
        const uint8_t b = d[pos++];
        if (b == ';') return false;
        if (b == ',') return pos + 8 <= n && tooLarge(le16(d + pos + 4), le16(d + pos + 6));
        if (b == '!') {
            ++pos;
            while (pos < n && d[pos] != 0) pos += d[pos] + 1u;
            ++pos;
        }
    }
    return false;
}

// Width and height are the first two numbers after the magic.
inline bool pnmTooLarge(const uint8_t* d, size_t n) {
    uint64_t v[2] = {0, 0};
    size_t pos = 2;
    for (auto& x : v) {
        while (pos < n && !std::isdigit(d[pos])) {
            if (d[pos] == '#')
                while (pos < n && d[pos] != '\n' && d[pos] != '\r') ++pos;
            else
                ++pos;
        }
        while (pos < n && std::isdigit(d[pos]) && x < (uint64_t{1} << 32))
            x = x * 10 + (d[pos++] - '0');
    }
    return tooLarge(v[0], v[1]);
}

}  // namespace fuzz_limits
