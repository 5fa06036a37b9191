#include "core/formats/lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace vistarel::formats {

namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;
constexpr uint32_t kFirst = 258;
constexpr uint32_t kTableSize = 4096;
constexpr int kMaxWidth = 12;

}  // namespace

LzwDecoder::LzwDecoder(std::span<const uint8_t> in)
    : in_(in), prefix_(kTableSize), length_(kTableSize), first_(kTableSize), last_(kTableSize) {
    for (uint32_t i = 0; i < 256; ++i) {
        length_[i] = 1;
        first_[i] = last_[i] = static_cast<uint8_t>(i);
    }
    pending_.reserve(kTableSize);
}

// The steps of read(), inline: kept out of line they cost the hot loop half its speed.
inline size_t LzwDecoder::takePending(std::span<uint8_t> out) {
    if (pendingPos_ >= pending_.size()) return 0;
    const size_t n = std::min(out.size(), pending_.size() - pendingPos_);
    std::memcpy(out.data(), pending_.data() + pendingPos_, n);
    pendingPos_ += n;
    return n;
}

inline bool LzwDecoder::nextCode(uint32_t& code) {
    while (bits_ < width_) {
        if (ip_ >= in_.size()) return false;
        acc_ = (acc_ << 8) | in_[ip_++];
        bits_ += 8;
    }
    bits_ -= width_;
    code = static_cast<uint32_t>(acc_ >> bits_) & ((1u << width_) - 1);
    return true;
}

inline void LzwDecoder::addString(uint32_t code) {
    if (next_ >= kTableSize) return;  // a full table takes no more strings
    prefix_[next_] = static_cast<uint16_t>(prev_);
    length_[next_] = static_cast<uint16_t>(length_[prev_] + 1);
    first_[next_] = first_[prev_];
    last_[next_] = first_[code == next_ ? prev_ : code];
    ++next_;
    if (next_ == (1u << width_) - 1 && width_ < kMaxWidth) ++width_;  // early change
}

inline bool LzwDecoder::emitString(uint32_t code, std::span<uint8_t> out, size_t& pos) {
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

LzwStatus LzwDecoder::read(std::span<uint8_t> out) {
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

LzwStatus lzwDecode(std::span<const uint8_t> in, std::span<uint8_t> out) {
    LzwDecoder d(in);
    return d.read(out);
}

// Open-addressed map (prefix code, byte) -> code. Each slot packs the 20-bit key, the 12-bit
// code and a generation stamp into one word, so a probe costs one load; the stamp empties the
// map in O(1) at every Clear.
class LzwEncoder::StringMap {
public:
    StringMap() { slot_.fill(0); }
    void clear() {
        if (++generation_ == 0) {  // after 2^32 clears the stamps must really go
            slot_.fill(0);
            generation_ = 1;
        }
    }
    // Returns the slot for the key; found tells whether it holds the key already.
    uint32_t find(uint32_t key, bool& found) const {
        uint32_t h = (key * 2654435761u) >> (32 - kBits);
        for (;;) {
            const uint64_t e = slot_[h];
            if (static_cast<uint32_t>(e >> 32) != generation_) {
                found = false;
                return h;
            }
            if ((static_cast<uint32_t>(e) & kKeyMask) == key) {
                found = true;
                return h;
            }
            h = (h + 1) & (kSlots - 1);
        }
    }
    uint16_t code(uint32_t slot) const {
        return static_cast<uint16_t>(static_cast<uint32_t>(slot_[slot]) >> kKeyBits);
    }
    void put(uint32_t slot, uint32_t key, uint16_t code) {
        slot_[slot] = (uint64_t{generation_} << 32) | (uint32_t{code} << kKeyBits) | key;
    }

private:
    static constexpr int kBits = 14;
    static constexpr uint32_t kSlots = 1u << kBits;  // four times the table: short probe chains
    static constexpr int kKeyBits = 20;              // 12-bit prefix code and one byte
    static constexpr uint32_t kKeyMask = (1u << kKeyBits) - 1;
    std::array<uint64_t, kSlots> slot_;
    uint32_t generation_ = 1;
};

namespace {

class BitWriter {
public:
    explicit BitWriter(common::ByteBlock& out) : out_(out) {}
    void put(uint32_t code, int width) {
        acc_ = (acc_ << width) | code;
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<uint8_t>(acc_ >> bits_));
        }
    }
    void flush() {
        if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
        bits_ = 0;
    }

private:
    common::ByteBlock& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

}  // namespace

LzwEncoder::LzwEncoder() : map_(std::make_unique<StringMap>()) {}
LzwEncoder::~LzwEncoder() = default;

size_t lzwStrip(std::span<const uint8_t> data, common::ByteBlock& out) {
    LzwEncoder e;
    return e.encode(data, out);
}

size_t LzwEncoder::encode(std::span<const uint8_t> data, common::ByteBlock& out) {
    const size_t start = out.size();
    BitWriter bw(out);
    int width = 9;
    bw.put(kClear, width);
    if (data.empty()) {
        bw.put(kEnd, width);
        bw.flush();
        return out.size() - start;
    }
    StringMap* map = map_.get();
    map->clear();
    uint32_t next = kFirst;
    uint32_t current = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
        const uint8_t b = data[i];
        const uint32_t key = (current << 8) | b;
        bool found = false;
        const uint32_t slot = map->find(key, found);
        if (found) {
            current = map->code(slot);
            continue;
        }
        bw.put(current, width);
        if (next == (1u << width) - 1 && width < kMaxWidth) ++width;
        map->put(slot, key, static_cast<uint16_t>(next));
        ++next;
        if (next == kTableSize - 1) {
            bw.put(kClear, width);
            map->clear();
            width = 9;
            next = kFirst;
        }
        current = b;
    }
    bw.put(current, width);
    // The decoder adds a string for this last code and may widen before it reads the end code.
    if (next == (1u << width) - 1 && width < kMaxWidth) ++width;
    bw.put(kEnd, width);
    bw.flush();
    return out.size() - start;
}

}  // namespace vistarel::formats
