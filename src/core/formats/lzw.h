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
//
// The bytes decoded since the last Clear stay in a history of the decoder's own, and a table
// entry is where its string occurred there: a new string is copied from its earlier
// occurrence instead of being spelled back through its prefixes. Between Clears the history
// holds at most the strings the 4096-entry table can describe (a few megabytes at worst);
// once the table is full nothing after its last string is kept.
class LzwDecoder {
public:
    explicit LzwDecoder(std::span<const uint8_t> in);
    LzwDecoder(LzwDecoder&&) noexcept = default;
    LzwDecoder& operator=(LzwDecoder&&) noexcept = default;
    LzwStatus read(std::span<uint8_t> out);
    // Starts on the next stream (the next strip), keeping the buffers.
    void restart(std::span<const uint8_t> in);
    // True once the End of Information code was read. The decoder works ahead of the caller,
    // so this can turn true while decoded bytes still wait to be read; after a read that
    // returned Truncated it tells a stream that ended from one that was cut short.
    bool reachedEnd() const { return sawEnd_; }
    // Bytes of the stream taken in so far; the decoder never looks at them again.
    size_t consumed() const { return ip_; }

private:
    struct Entry {
        uint32_t start;  // in the history
        uint32_t length;
    };
    // Decodes codes until at least `want` bytes wait in the history or the stream stops.
    void decode(size_t want);
    // Room for `more` bytes (and the over-wide copies of short strings) after histEnd_.
    void reserve(size_t more);

    std::span<const uint8_t> in_;
    size_t ip_ = 0;
    uint64_t acc_ = 0;
    int bits_ = 0;
    int width_ = 9;
    uint32_t next_ = 258;
    bool afterClear_ = true;  // the next code is the first of a table
    bool clearPending_ = false;
    uint32_t prevStart_ = 0, prevLength_ = 0;  // where the last string went
    uint32_t keep_ = 0;               // the history still referenced once the table is full
    LzwStatus stop_ = LzwStatus::Ok;  // Ok while the stream goes on
    bool sawEnd_ = false;
    std::unique_ptr<Entry[]> table_;
    std::unique_ptr<uint8_t[]> hist_;
    size_t histCap_ = 0, histEnd_ = 0, delivered_ = 0;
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
