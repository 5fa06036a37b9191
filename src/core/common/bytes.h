// Bounds-checked cursors over file bytes. A read past the end sets failed() and returns 0,
// so decoders can read a record and check once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/common/byte_block.h"
#include "core/common/endian.h"

namespace vistarel::common {

// Reads and builds binary records. The reader walks over bytes it does not own, which must outlive
// it, and checks the remaining length before each access. Its failure flag stays set once raised,
// so a decoder may read several fields and test failed() at the end. The writer is the
// counterpart: it appends to a block it owns and can overwrite fields whose values become known
// later.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data, bool bigEndian = false)
        : data_(data), big_(bigEndian) {}

    size_t size() const { return data_.size(); }
    size_t pos() const { return pos_; }
    size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool failed() const { return failed_; }
    // Affects only later u16 and u32 reads, so the order can be set after a file's byte-order mark
    // has been read.
    void setBigEndian(bool big) { big_ = big; }
    bool bigEndian() const { return big_; }
    // The position equal to the size is allowed and means the end. A refused seek leaves the
    // position unchanged.
    bool seek(size_t pos) {
        if (pos > data_.size()) {
            failed_ = true;
            return false;
        }
        pos_ = pos;
        return true;
    }
    // Compares with what remains before adding, so a huge n cannot wrap the sum around.
    bool skip(size_t n) { return n <= remaining() ? seek(pos_ + n) : (failed_ = true, false); }
    // Only asks; unlike the reads it does not set the failure flag.
    bool has(size_t n) const { return n <= remaining(); }
    uint8_t u8() { return has(1) ? data_[pos_++] : fail<uint8_t>(); }
    uint16_t u16() {
        // A read that does not fit consumes nothing, even if one byte is left.
        if (!has(2)) return fail<uint16_t>();
        const uint16_t v = big_ ? getBE16(&data_[pos_]) : getLE16(&data_[pos_]);
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4)) return fail<uint32_t>();
        const uint32_t v = big_ ? getBE32(&data_[pos_]) : getLE32(&data_[pos_]);
        pos_ += 4;
        return v;
    }
    // Copies n bytes; false (and nothing copied) when they are not there.
    bool bytes(uint8_t* out, size_t n) {
        if (!has(n)) {
            failed_ = true;
            return false;
        }
        for (size_t i = 0; i < n; ++i) out[i] = data_[pos_ + i];
        pos_ += n;
        return true;
    }
    // Returns a window into the original data without copying. An empty result can also come from
    // n = 0, so failed() tells the two cases apart.
    std::span<const uint8_t> view(size_t n) {
        if (!has(n)) {
            failed_ = true;
            return {};
        }
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::span<const uint8_t> data() const { return data_; }

private:
    // Sets the flag and supplies the zero of the type being read, so the read methods can return
    // it directly.
    template <typename T>
    T fail() {
        failed_ = true;
        return T{};
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool big_ = false;
    bool failed_ = false;
};

// Appends fields at the end in the byte order named by the method, whatever order the machine
// uses.
class ByteWriter {
public:
    void u8(uint8_t v) { buf_.push_back(v); }
    void le16(uint16_t v) {
        buf_.push_back(static_cast<uint8_t>(v));
        buf_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void le32(uint32_t v) {
        // Shifts by 0, 8, 16 and 24, so the lowest byte comes first; be32 runs the same shifts
        // backwards.
        for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void be16(uint16_t v) {
        buf_.push_back(static_cast<uint8_t>(v >> 8));
        buf_.push_back(static_cast<uint8_t>(v));
    }
    void be32(uint32_t v) {
        for (int i = 3; i >= 0; --i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // p must not point into this writer's own buffer, because the insertion may move it.
    void bytes(const uint8_t* p, size_t n) { buf_.insert(buf_.end(), p, p + n); }
    void bytes(std::span<const uint8_t> s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    void text(const std::string& s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    void fill(uint8_t v, size_t n) { buf_.insert(buf_.end(), n, v); }
    size_t size() const { return buf_.size(); }
    // Overwrites four bytes appended earlier, so at + 4 must not exceed size(). The usual course
    // is to note size(), append a placeholder and patch it once the value is known.
    void patchLE32(size_t at, uint32_t v) { putLE32(&buf_[at], v); }
    void patchLE16(size_t at, uint16_t v) { putLE16(&buf_[at], v); }
    void reserve(size_t n) { buf_.reserve(n); }
    // Appending may reallocate the block, so pointers into it do not outlast the next write.
    ByteBlock& buffer() { return buf_; }
    const ByteBlock& buffer() const { return buf_; }

private:
    ByteBlock buf_;
};

}  // namespace vistarel::common
