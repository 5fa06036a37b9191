// Pieces of the JPEG writer, one file per role:
//   jpeg_encoder_colour.cpp   B,G,R or R,G,B -> Y, Cb, Cr rows, also 2x2-reduced chroma
//   jpeg_encoder_fdct.cpp     the integer forward DCT and quantisation
//   jpeg_encoder_huffman.cpp  code tables, bit writer, block coding
//   jpeg_encoder.cpp          tables, markers, the two phases
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/common/byte_block.h"
#include "core/formats/jpeg_lanes.h"
#include "core/formats/jpeg_tables.h"

namespace vistarel::formats::jpeg {

// One picture row into rows of Y, Cb and Cr of the same width.
void convertRowToYCbCr(const uint8_t* pixels, SampleOrder order, uint8_t* y, uint8_t* cb,
                       uint8_t* cr, size_t width);
// Two picture rows (top, bottom; the same pointer for a last odd row) into two rows of Y and one
// row of Cb and of Cr at half width, the means of 2x2 samples rounded down, exactly as converting
// each pixel (convertRowToYCbCr) and then averaging (a + b + c + d) / 4 gives them. Columns from
// `width` to `paddedWidth` (even, >= width) repeat column width - 1 before anything is averaged:
// the Y rows get paddedWidth samples, the chroma rows paddedWidth / 2.
void convertRowPairTo420(const uint8_t* top, const uint8_t* bottom, SampleOrder order,
                         uint8_t* yTop, uint8_t* yBottom, uint8_t* cb, uint8_t* cr, size_t width,
                         size_t paddedWidth);

// Forward DCT in place: 8x8 level-shifted samples in, coefficients out (natural order).
// The plain form of the transform, one pass after the other.
void forwardDct(int32_t block[64]);

// Divides by the quantiser with halves rounded away from zero, through a reciprocal that
// gives exactly the quotient for every |value| below 65536 and quantiser 1..255.
struct Quantiser {
    uint16_t divisor[64];  // zigzag order
    uint64_t reciprocal[64];
    uint16_t half[64];
    // The same divisions in natural order for 32-bit lanes: ceil(2^20 / divisor) and the half,
    // exact for every |value| below 4096; see transformBlock.
    alignas(32) uint32_t multiplier[64];
    alignas(32) uint32_t halfNatural[64];
};
void makeQuantiser(const uint8_t zigzagTable[64], Quantiser& q);
inline int32_t quantise(int32_t c, const Quantiser& q, int k) {
    const uint32_t magnitude = static_cast<uint32_t>(c < 0 ? -c : c);
    const auto v =
        static_cast<int32_t>(((uint64_t{magnitude} + q.half[k]) * q.reciprocal[k]) >> 32);
    return c < 0 ? -v : v;
}

struct EncodeTable {
    uint16_t code[256] = {};
    uint8_t length[256] = {};
};
void buildEncodeTable(const HuffmanCounts& source, EncodeTable& out);

// Entropy-coded bytes into a growing vector: most significant bit first, a zero byte after
// every 0xFF.
class BitWriter {
public:
    explicit BitWriter(common::ByteBlock& out) : out_(out) {}
    // Room for n more bytes.
    void reserve(size_t n) {
        if (out_.size() - pos_ < n) out_.resize(std::max(out_.size() * 2, pos_ + n));
    }
    // n up to 32 bits at once (a code and its value bits together).
    inline void put(uint32_t bits, int n) {
        acc_ = (acc_ << n) | bits;
        count_ += n;
        if (count_ >= 32) drainWord();
    }
    // Pads the last byte with 1 bits and writes out what is left.
    void finish();
    // Raw bytes (markers), only on a byte boundary.
    void bytes(const uint8_t* p, size_t n);
    // Cuts the vector to what was written.
    void close() { out_.resize(pos_); }
    // Goes on writing at the vector's end, after its owner took bytes away or added some.
    void resume() { pos_ = out_.size(); }
    // Bytes written into the vector so far.
    size_t written() const { return pos_; }

private:
    // Works on a copy of the state in registers.
    friend void encodeBlock(BitWriter& w, const int32_t values[64], uint64_t nonZero,
                            int32_t& predictor, const EncodeTable& dc, const EncodeTable& ac);
    // The oldest 32 bits: four bytes at once unless one of them is 0xFF.
    inline void drainWord() {
        const auto word = static_cast<uint32_t>(acc_ >> (count_ - 32));
        const uint32_t inverted = ~word;
        if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0) {
            drain();
            return;
        }
        uint8_t* d = out_.data() + pos_;
        d[0] = static_cast<uint8_t>(word >> 24);
        d[1] = static_cast<uint8_t>(word >> 16);
        d[2] = static_cast<uint8_t>(word >> 8);
        d[3] = static_cast<uint8_t>(word);
        pos_ += 4;
        count_ -= 32;
    }
    // Every whole byte, one at a time.
    void drain();
    common::ByteBlock& out_;
    size_t pos_ = 0;
    uint64_t acc_ = 0;
    int count_ = 0;
};

// The 8x8 samples at plane (rows stride apart) through the forward DCT and the quantiser:
// values in zigzag order, and the mask of the non-zero ones (bit k for zigzag index k).
// Exactly forwardDct followed by quantise.
uint64_t transformBlock(const uint8_t* plane, size_t stride, const Quantiser& q,
                        int32_t values[64]);

// transformBlock on two blocks with the same stride and quantiser (two luma blocks side by
// side, or a Cb and a Cr block), both at once where the processor has sixteen lanes.
void transformBlockPair(const uint8_t* a, const uint8_t* b, size_t stride, const Quantiser& q,
                        int32_t values[2][64], uint64_t nonZero[2]);

// Codes one block of quantised values (zigzag order) with the mask transformBlock gives.
void encodeBlock(BitWriter& w, const int32_t values[64], uint64_t nonZero, int32_t& predictor,
                 const EncodeTable& dc, const EncodeTable& ac);

}  // namespace vistarel::formats::jpeg
