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

namespace {

// Short strings are copied 16 bytes at a time; the history keeps that much room after its end.
constexpr size_t kSlack = 16;
// Decoded bytes handed out per round, so that a caller asking for a whole strip at once does
// not make the history as large as the strip.
constexpr size_t kRound = size_t{1} << 16;

}  // namespace

LzwDecoder::LzwDecoder(std::span<const uint8_t> in) : in_(in) {}

void LzwDecoder::restart(std::span<const uint8_t> in) {
    in_ = in;
    ip_ = 0;
    acc_ = 0;
    bits_ = 0;
    width_ = 9;
    next_ = kFirst;
    afterClear_ = true;
    clearPending_ = false;
    prevStart_ = prevLength_ = keep_ = 0;
    stop_ = LzwStatus::Ok;
    sawEnd_ = false;
    histEnd_ = delivered_ = 0;
}

void LzwDecoder::reserve(size_t more) {
    if (histEnd_ + more + kSlack <= histCap_) return;
    const size_t cap = std::max({histCap_ * 2, histEnd_ + more + kSlack, size_t{1} << 15});
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(cap);
    if (histEnd_ > 0) std::memcpy(grown.get(), hist_.get(), histEnd_);
    hist_ = std::move(grown);
    histCap_ = cap;
}

void LzwDecoder::decode(size_t want) {
    // Everything decoded so far has been handed out: a Clear read in the last round, or a full
    // table, may now let the history go.
    if (clearPending_) {
        clearPending_ = false;
        histEnd_ = delivered_ = 0;
    } else if (next_ >= kTableSize) {
        histEnd_ = delivered_ = keep_;
    }
    // The state lives in locals for the loop: stores through the history pointer cannot alias
    // them.
    const uint8_t* const in = in_.data();
    const size_t inSize = in_.size();
    size_t ip = ip_;
    uint64_t acc = acc_;
    int bits = bits_;
    int width = width_;
    uint32_t next = next_;
    bool afterClear = afterClear_;
    uint32_t prevStart = prevStart_, prevLength = prevLength_;
    // Entries are written before they are read: a code is valid only below next.
    if (!table_) table_ = std::make_unique_for_overwrite<Entry[]>(kTableSize);
    Entry* const table = table_.get();
    const size_t goal = histEnd_ + want;
    reserve(kTableSize);
    uint8_t* h = hist_.get();
    size_t end = histEnd_;

    while (end < goal) {
        if (bits < width) {
            if (ip + 4 <= inSize) {
                acc = (acc << 32) | (uint32_t{in[ip]} << 24) | (uint32_t{in[ip + 1]} << 16) |
                      (uint32_t{in[ip + 2]} << 8) | in[ip + 3];
                ip += 4;
                bits += 32;
            } else {
                while (bits < width && ip < inSize) {
                    acc = (acc << 8) | in[ip++];
                    bits += 8;
                }
                if (bits < width) {
                    stop_ = LzwStatus::Truncated;
                    break;
                }
            }
        }
        bits -= width;
        const uint32_t code = static_cast<uint32_t>(acc >> bits) & ((1u << width) - 1);

        if (code == kClear) {
            next = kFirst;
            width = 9;
            afterClear = true;
            if (end > delivered_) {
                // Bytes still to hand out: the history goes once they have been taken.
                clearPending_ = true;
                break;
            }
            end = delivered_ = 0;
            continue;
        }
        if (code == kEnd) {
            stop_ = LzwStatus::Truncated;
            sawEnd_ = true;
            break;
        }
        if (end + kTableSize + kSlack > histCap_) {
            histEnd_ = end;
            reserve(kTableSize);
            h = hist_.get();
        }
        if (afterClear) {
            // The first code after Clear is a byte of its own.
            if (code >= 256) {
                stop_ = LzwStatus::Corrupt;
                break;
            }
            afterClear = false;
            h[end] = static_cast<uint8_t>(code);
            prevStart = static_cast<uint32_t>(end);
            prevLength = 1;
            ++end;
            continue;
        }
        if (code > next || (code == next && next >= kTableSize)) {
            stop_ = LzwStatus::Corrupt;
            break;
        }
        // The new string is the previous one and the first byte of this one, which is where
        // this one is about to be written: it sits in the history right at the previous
        // string. Added before expanding, so a code that is being defined right now decodes.
        if (next < kTableSize) {
            table[next] = Entry{prevStart, prevLength + 1};
            ++next;
            if (next == kTableSize) keep_ = static_cast<uint32_t>(end + 1);
            if (next == (1u << width) - 1 && width < kMaxWidth) ++width;  // early change
        }
        uint32_t start, length;
        if (code < 256) {
            h[end] = static_cast<uint8_t>(code);
            start = static_cast<uint32_t>(end);
            length = 1;
        } else {
            const Entry e = table[code];
            start = static_cast<uint32_t>(end);
            length = e.length;
            uint8_t* dst = h + end;
            const uint8_t* src = h + e.start;
            if (e.start + length > end) {
                // The string defined by this very code ends with its own first byte.
                for (uint32_t k = 0; k < length; ++k) dst[k] = src[k];
            } else if (length <= kSlack) {
                uint8_t tmp[kSlack];
                std::memcpy(tmp, src, kSlack);
                std::memcpy(dst, tmp, kSlack);
            } else {
                std::memcpy(dst, src, length);
            }
        }
        prevStart = start;
        prevLength = length;
        end += length;
    }

    ip_ = ip;
    acc_ = acc;
    bits_ = bits;
    width_ = width;
    next_ = next;
    afterClear_ = afterClear;
    prevStart_ = prevStart;
    prevLength_ = prevLength;
    histEnd_ = end;
}

LzwStatus LzwDecoder::read(std::span<uint8_t> out) {
    size_t pos = 0;
    for (;;) {
        const size_t ready = histEnd_ - delivered_;
        if (ready > 0) {
            const size_t n = std::min(ready, out.size() - pos);
            std::memcpy(out.data() + pos, hist_.get() + delivered_, n);
            delivered_ += n;
            pos += n;
        }
        if (pos == out.size()) return LzwStatus::Ok;
        if (stop_ != LzwStatus::Ok) {
            // Corrupt is said once, by the read that ran into the bad code.
            const LzwStatus s = stop_;
            stop_ = LzwStatus::Truncated;
            return s;
        }
        decode(std::min(out.size() - pos, kRound));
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
