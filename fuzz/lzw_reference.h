// The table decoder that spelled each string back through its prefixes, one byte a step: kept
// beside the tests as the reference the faster decoder must match byte for byte and status for
// status.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/formats/lzw.h"

namespace vistarel::formats::reference {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;
constexpr uint32_t kFirst = 258;
constexpr uint32_t kTableSize = 4096;
constexpr int kMaxWidth = 12;

class ReferenceLzwDecoder {
public:
    explicit ReferenceLzwDecoder(std::span<const uint8_t> in);
    LzwStatus read(std::span<uint8_t> out);
    // True once the End of Information code was read.
    bool reachedEnd() const { return sawEnd_; }

private:
    // Hands out the tail of the last string that did not fit before; the bytes given.
    size_t takePending(std::span<uint8_t> out);
    // The next code, most significant bit first; false at the end of the input.
    bool nextCode(uint32_t& code);
    // Adds the previous string and the first byte of code's string to the table.
    void addString(uint32_t code);
    // Writes code's string at out[pos...]; what does not fit waits for the next read. False
    // when out is full.
    bool emitString(uint32_t code, std::span<uint8_t> out, size_t& pos);

    std::span<const uint8_t> in_;
    size_t ip_ = 0;
    uint64_t acc_ = 0;
    int bits_ = 0;
    int width_ = 9;
    uint32_t next_ = 258;
    uint32_t prev_ = 256;  // 256 (Clear): no previous code
    bool ended_ = false;
    bool sawEnd_ = false;
    std::vector<uint16_t> prefix_, length_;
    std::vector<uint8_t> first_, last_;
    std::vector<uint8_t> pending_;  // the not yet delivered tail of the last string
    size_t pendingPos_ = 0;
};

inline ReferenceLzwDecoder::ReferenceLzwDecoder(std::span<const uint8_t> in)
    : in_(in), prefix_(kTableSize), length_(kTableSize), first_(kTableSize), last_(kTableSize) {
    for (uint32_t i = 0; i < 256; ++i) {
        length_[i] = 1;
        first_[i] = last_[i] = static_cast<uint8_t>(i);
    }
    pending_.reserve(kTableSize);
}

inline size_t ReferenceLzwDecoder::takePending(std::span<uint8_t> out) {
    if (pendingPos_ >= pending_.size()) return 0;
    const size_t n = std::min(out.size(), pending_.size() - pendingPos_);
    std::memcpy(out.data(), pending_.data() + pendingPos_, n);
    pendingPos_ += n;
    return n;
}

inline bool ReferenceLzwDecoder::nextCode(uint32_t& code) {
    while (bits_ < width_) {
        if (ip_ >= in_.size()) return false;
        acc_ = (acc_ << 8) | in_[ip_++];
        bits_ += 8;
    }
    bits_ -= width_;
    code = static_cast<uint32_t>(acc_ >> bits_) & ((1u << width_) - 1);
    return true;
}

inline void ReferenceLzwDecoder::addString(uint32_t code) {
    if (next_ >= kTableSize) return;  // a full table takes no more strings
    prefix_[next_] = static_cast<uint16_t>(prev_);
    length_[next_] = static_cast<uint16_t>(length_[prev_] + 1);
    first_[next_] = first_[prev_];
    last_[next_] = first_[code == next_ ? prev_ : code];
    ++next_;
    if (next_ == (1u << width_) - 1 && width_ < kMaxWidth) ++width_;  // early change
}

inline bool ReferenceLzwDecoder::emitString(uint32_t code, std::span<uint8_t> out, size_t& pos) {
    // The string is spelled from its last byte back through the prefixes.
    const size_t len = length_[code];
    const size_t room = out.size() - pos;
    uint8_t* p;
    if (len <= room) {
        p = out.data() + pos + len;
        pos += len;
    } else {
        pending_.resize(len);
        pendingPos_ = room;
        p = pending_.data() + len;
    }
    uint32_t c = code;
    for (size_t k = 0; k < len; ++k) {
        *--p = last_[c];
        c = prefix_[c];
    }
    if (len <= room) return true;
    std::memcpy(out.data() + pos, pending_.data(), room);
    pos = out.size();
    return false;
}

inline LzwStatus ReferenceLzwDecoder::read(std::span<uint8_t> out) {
    size_t pos = takePending(out);
    if (pos == out.size()) return LzwStatus::Ok;
    if (ended_) return LzwStatus::Truncated;
    for (;;) {
        uint32_t code;
        if (!nextCode(code)) {
            ended_ = true;
            return LzwStatus::Truncated;
        }
        if (code == kClear) {
            next_ = kFirst;
            width_ = 9;
            prev_ = kClear;
            continue;
        }
        if (code == kEnd) {
            ended_ = sawEnd_ = true;
            return LzwStatus::Truncated;
        }
        if (prev_ == kClear) {
            // The first code after Clear is a byte of its own.
            if (code >= 256) {
                ended_ = true;
                return LzwStatus::Corrupt;
            }
            out[pos++] = static_cast<uint8_t>(code);
            prev_ = code;
            if (pos == out.size()) return LzwStatus::Ok;
            continue;
        }
        if (code > next_ || (code == next_ && next_ >= kTableSize)) {
            ended_ = true;
            return LzwStatus::Corrupt;
        }
        // Added before expanding, so a code that is being defined right now decodes.
        addString(code);
        prev_ = code;
        if (!emitString(code, out, pos) || pos == out.size()) return LzwStatus::Ok;
    }
}

}  // namespace vistarel::formats::reference
