// Huffman coding of the JPEG writer: code tables from the code-length counts, the bit
// writer and the coding of one block (DC difference, then run/size symbols).

#include <algorithm>
#include <bit>

#include "core/formats/jpeg_encoder_internal.h"

namespace vistarel::formats::jpeg {

void buildEncodeTable(const HuffmanCounts& source, EncodeTable& out) {
    out = EncodeTable{};
    uint32_t code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < source.counts[l - 1] && k < source.symbolCount; ++i, ++k) {
            out.code[source.symbols[k]] = static_cast<uint16_t>(code++);
            out.length[source.symbols[k]] = static_cast<uint8_t>(l);
        }
        code <<= 1;
    }
}

void BitWriter::drain() {
    while (count_ >= 8) {
        const auto byte = static_cast<uint8_t>(acc_ >> (count_ - 8));
        out_[pos_++] = byte;
        if (byte == 0xFF) out_[pos_++] = 0;
        count_ -= 8;
    }
}

void BitWriter::finish() {
    reserve(16);
    const int pad = (8 - count_ % 8) % 8;
    if (pad) put((1u << pad) - 1, pad);
    drain();
}

void BitWriter::bytes(const uint8_t* p, size_t n) {
    reserve(n);
    for (size_t i = 0; i < n; ++i) out_[pos_++] = p[i];
}

namespace {

inline int bitSize(int32_t v) { return std::bit_width(static_cast<uint32_t>(v < 0 ? -v : v)); }

// The low bits of a value: as they are for positive ones, of value - 1 for negative ones.
inline uint32_t valueBits(int32_t v, int size) {
    return static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1);
}

}  // namespace

void encodeBlock(BitWriter& w, const int32_t values[64], uint64_t nonZero, int32_t& predictor,
                 const EncodeTable& dc, const EncodeTable& ac) {
    // The mask lets the coding loop jump from one non-zero value to the next.
    const int32_t diff = values[0] - predictor;
    predictor = values[0];
    int size = bitSize(diff);
    w.put(dc.code[size], dc.length[size]);
    if (size) w.put(valueBits(diff, size), size);

    int previous = 0;
    for (uint64_t rest = nonZero & ~uint64_t{1}; rest; rest &= rest - 1) {
        const int k = std::countr_zero(rest);
        int run = k - previous - 1;
        previous = k;
        for (; run > 15; run -= 16) w.put(ac.code[0xF0], ac.length[0xF0]);
        // 8-bit samples give AC values of at most 10 bits; keep to the tables' symbols.
        const int32_t v = std::clamp(values[k], -1023, 1023);
        size = bitSize(v);
        const int symbol = (run << 4) | size;
        w.put(ac.code[symbol], ac.length[symbol]);
        w.put(valueBits(v, size), size);
    }
    if (previous < 63) w.put(ac.code[0x00], ac.length[0x00]);
}

}  // namespace vistarel::formats::jpeg
