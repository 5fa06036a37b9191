// Pieces of the JPEG reader, one file per role:
//   jpeg_decoder_markers.cpp  segments up to and including the scan header
//   jpeg_decoder_huffman.cpp  derived Huffman tables, bit reader, block decoding
//   jpeg_decoder_idct.cpp     the integer inverse DCT
//   jpeg_decoder_colour.cpp   upsampling and YCbCr -> B,G,R into the picture rows
//   jpeg_decoder.cpp          the two phases and the picture
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/common/outcome.h"
#include "core/formats/jpeg_lanes.h"

namespace vistarel::formats::jpeg {

inline constexpr int kMaxTables = 4;  // table numbers 0..3
inline constexpr int kMaxComponents = 3;
inline constexpr int kMaxBlocksPerMcu = 10;

// Decoding form of one Huffman table. Codes of up to kLookBits bits are found in one step
// through `fast`; longer ones with the smallest/largest code per length.
inline constexpr int kLookBits = 10;

struct HuffmanTable {
    bool defined = false;
    uint8_t counts[17] = {};  // counts[1..16]
    uint8_t symbols[256] = {};
    int symbolCount = 0;
};

// An AC code and its value bits that fit in kLookBits together, decoded in one step. The
// end-of-block code has run kEndOfBlockRun, which takes the index past the block at once.
inline constexpr uint8_t kEndOfBlockRun = 64;
struct FastAc {
    int16_t value = 0;
    uint8_t run = 0;
    uint8_t length = 0;  // code plus value bits; 0: not in this table
};

struct DecodeTable {
    // (length << 8) | symbol, or 0 when the code is longer than kLookBits.
    uint16_t fast[1 << kLookBits] = {};
    FastAc fastAc[1 << kLookBits] = {};
    int32_t maxCode[18] = {};      // largest code of each length, -1 when none; [17] sentinel
    int32_t valueOffset[17] = {};  // index of the first symbol of a length minus its first code
    uint8_t symbols[256] = {};
};

struct QuantTable {
    bool defined = false;
    uint16_t values[64] = {};  // zigzag order
};

struct Component {
    uint8_t id = 0;
    uint8_t h = 1, v = 1;  // sampling factors 1..4
    uint8_t quantTable = 0;
    uint8_t dcTable = 0, acTable = 0;
    int scanOrder = -1;  // index in the scan header, -1 until the scan names it
};

struct Frame {
    uint16_t width = 0, height = 0;
    int componentCount = 0;
    Component components[kMaxComponents];
    uint8_t hMax = 1, vMax = 1;
    QuantTable quant[kMaxTables];
    HuffmanTable dc[kMaxTables];
    HuffmanTable ac[kMaxTables];
    uint16_t restartInterval = 0;
    bool jfif = false;
    uint8_t densityUnits = 0;
    uint16_t xDensity = 1, yDensity = 1;
    // Order of the frame's components in the scan (scan index -> frame index).
    int scanComponents[kMaxComponents] = {};
    size_t scanDataOffset = 0;  // first byte of entropy-coded data
};

// Reads everything from SOI up to and including the scan header. Reason::None when the
// headers are usable, else why the file is refused.
common::Reason readHeaders(std::span<const uint8_t> file, Frame& frame);

// T.81 C.2 / F.2.2.3 for one table; false when the counts do not form a prefix code.
bool buildDecodeTable(const HuffmanTable& source, DecodeTable& out);

// Bits of the entropy-coded segment, most significant first, stuffed zero bytes removed.
// Past the end of the data (a marker or the end of the file) it supplies zero bits and
// counts them, so a block never reads outside the file; overrun() then tells the caller that
// the data ended early. A small value type: the block decoder works on a local copy, which
// the compiler keeps in registers.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    // At least 32 valid bits in the buffer afterwards.
    inline void fill() {
        if (count_ >= 32) return;
        if (!ended_ && end_ - p_ >= 8) {
            // Eight bytes at once when none of them is 0xFF (no stuffing, no marker): as many
            // whole bytes as the buffer takes.
            uint64_t word;
            std::memcpy(&word, p_, sizeof word);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            const uint64_t inverted = ~word;
            if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
                const int bytes = (64 - count_) >> 3;
                bits_ |= (word >> count_) & (~uint64_t{0} << ((64 - count_) & 7));
                count_ += 8 * bytes;
                p_ += bytes;
                return;
            }
        }
        *this = refilled(*this);
    }
    inline uint32_t peek(int n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
    inline void skip(int n) {
        bits_ <<= n;
        count_ -= n;
    }
    inline uint32_t take(int n) {
        const uint32_t v = n ? peek(n) : 0;
        skip(n);
        return v;
    }
    bool overrun() const { return count_ < padded_; }

private:
    // Byte by byte, with 0xFF handling and the end of the data; by value, so that the
    // caller's copy stays in registers.
    static BitReader refilled(BitReader r);
    void refillBytes();
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t bits_ = 0;  // left-aligned; the bits past count_ are zero
    int count_ = 0;
    int padded_ = 0;  // zero bits added beyond the data (at the tail of bits_)
    bool ended_ = false;
};

struct BlockTables {
    const DecodeTable* dc;
    const DecodeTable* ac;
    const uint16_t* quant;  // zigzag order
};

// The blocks of one MCU in coding order: the tables and the component (predictor) of each.
struct McuBlocks {
    int count = 0;
    BlockTables tables[kMaxBlocksPerMcu] = {};
    int component[kMaxBlocksPerMcu] = {};
};

// Decodes the blocks of one MCU, block i into coef[i] (transposed: column * 8 + row,
// dequantised, 16-bit as the transform takes them), and sets magnitudes[i] to the OR of the
// magnitudes of its AC values (0: the block is DC only). False for a code that is in no table
// or a run past the last coefficient.
bool decodeMcu(BitReader& in, const McuBlocks& blocks, int32_t predictors[kMaxComponents],
               int16_t (*coef)[64], int32_t magnitudes[]);

// Inverse DCT of coef (natural order, destroyed) to 8x8 samples with +128 and clamping.
void inverseDct(int16_t coef[64], uint8_t* out, size_t stride);
// The same for coefficients in transposed order (column * 8 + row), as decodeBlock gives.
// magnitudeBits, when known, is the OR of the magnitudes of all 64 values; it saves the
// transform its own range check for ordinary blocks.
inline constexpr uint32_t kUnknownMagnitude = 0xFFFFFFFF;
void inverseDctTransposed(int16_t coef[64], uint8_t* out, size_t stride,
                          uint32_t magnitudeBits = kUnknownMagnitude);
// The same for a block whose only non-zero coefficient is the DC one: 64 equal samples.
void fillDcOnly(int16_t dc, uint8_t* out, size_t stride);
// inverseDctTransposed on two blocks at once where the processor has sixteen lanes and both
// blocks take the common path (every magnitude, the DC one included, below 1024; the OR of
// the magnitudes tells). False, with nothing written, otherwise.
bool inverseDctPair(const int16_t* coefA, const int16_t* coefB, uint8_t* outA, size_t strideA,
                    uint8_t* outB, size_t strideB, uint32_t magnitudeBitsA,
                    uint32_t magnitudeBitsB);

// YCbCr rows (full resolution) -> B,G,R, or R,G,B when asked.
void convertRowYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* bgr,
                     size_t width, SampleOrder order = SampleOrder::Bgr);
// The same with Cb and Cr at half the width, each sample standing for two pixels.
void convertRowYCbCrHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* bgr,
                         size_t width, SampleOrder order = SampleOrder::Bgr);
// Two such rows with the same chroma row (4:2:0), each exactly as convertRowYCbCrHalf gives it.
void convertRowPairYCbCrHalf(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                             const uint8_t* cr, uint8_t* bgr0, uint8_t* bgr1, size_t width,
                             SampleOrder order = SampleOrder::Bgr);

}  // namespace vistarel::formats::jpeg
