// TIFF LZW (compression 5): codes most significant bit first, 9 to 12 bits, early change,
// 256 = Clear, 257 = End of Information, new strings from 258.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/common/byte_block.h"

namespace vistarel::formats {

enum class LzwStatus {
    Ok,         // out is full (End of Information need not follow)
    Corrupt,    // a code that is not defined yet
    Truncated,  // the input or End of Information came before out was full
};

// Decodes one code stream piece by piece: every read() fills its whole span (a string that
// does not fit is kept for the next call). Decoding stops as soon as the caller has what it
// wants, so a stream without End of Information still reads.
class LzwDecoder {
public:
    explicit LzwDecoder(std::span<const uint8_t> in);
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

// Decodes one code stream into exactly out.size() bytes. Decoding stops as soon as out is
// full, so a stream without End of Information still reads; bytes past out are never
// written. The table holds at most 4096 strings; once it is full no more are added.
LzwStatus lzwDecode(std::span<const uint8_t> in, std::span<uint8_t> out);

// Codes strips one after another, keeping its tables between them.
class LzwEncoder {
public:
    LzwEncoder();
    ~LzwEncoder();
    LzwEncoder(const LzwEncoder&) = delete;
    LzwEncoder& operator=(const LzwEncoder&) = delete;
    // As lzwStrip.
    size_t encode(std::span<const uint8_t> data, common::ByteBlock& out);

private:
    class StringMap;
    std::unique_ptr<StringMap> map_;
};

// Codes data as one stream (Clear first, End of Information last, zero bits to the byte
// boundary) and appends it to out. Returns the number of bytes appended. The table is cleared
// when the next free code would reach 4095.
size_t lzwStrip(std::span<const uint8_t> data, common::ByteBlock& out);

}  // namespace vistarel::formats
