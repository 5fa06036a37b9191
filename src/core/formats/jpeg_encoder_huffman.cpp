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

// Bits of a value: the magnitude's, with value - 1 in place of a negative value (its low bits
// as the format stores them).
struct Magnitude {
    uint32_t bits;
    int size;
};
inline Magnitude magnitudeOf(int32_t v) {
    const int32_t sign = v >> 31;
    const int size = std::bit_width(static_cast<uint32_t>((v ^ sign) - sign));
    return {static_cast<uint32_t>(v + sign) & ((1u << size) - 1), size};
}

}  // namespace

void encodeBlock(BitWriter& w, const int32_t values[64], uint64_t nonZero, int32_t& predictor,
                 const EncodeTable& dc, const EncodeTable& ac) {
    // The writer's state in locals, so that it stays in registers. The bits collect in all 64
    // bits of acc; when the next code does not fit, its head completes the word, which goes
    // out as eight bytes (with a zero after each 0xFF among them), and its tail starts the
    // next one (the bits above it are shifted out before that word is written). The caller
    // reserved the room.
    uint64_t acc = w.acc_;
    int free = 64 - w.count_;
    size_t pos = w.pos_;
    uint8_t* const out = w.out_.data();
    auto writeWord = [&](uint64_t word) {
        const uint64_t inverted = ~word;
        if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
            for (int i = 0; i < 8; ++i) out[pos + i] = static_cast<uint8_t>(word >> (56 - 8 * i));
            pos += 8;
            return;
        }
        for (int shift = 56; shift >= 0; shift -= 8) {
            const auto byte = static_cast<uint8_t>(word >> shift);
            out[pos++] = byte;
            if (byte == 0xFF) out[pos++] = 0;
        }
    };
    auto put = [&](uint32_t bits, int n) {
        if (n < free) {
            acc = (acc << n) | bits;
            free -= n;
            return;
        }
        const int rest = n - free;  // 0..n-1
        writeWord((acc << (free - 1) << 1) | (bits >> rest));
        acc = bits;
        free = 64 - rest;
    };

    // Each code goes out together with its value bits (at most 16 + 11 bits); the mask lets
    // the coding loop jump from one non-zero value to the next.
    const int32_t diff = values[0] - predictor;
    predictor = values[0];
    const Magnitude d = magnitudeOf(diff);
    put((uint32_t{dc.code[d.size]} << d.size) | d.bits, dc.length[d.size] + d.size);

    int previous = 0;
    for (uint64_t rest = nonZero & ~uint64_t{1}; rest; rest &= rest - 1) {
        const int k = std::countr_zero(rest);
        int run = k - previous - 1;
        previous = k;
        for (; run > 15; run -= 16) put(ac.code[0xF0], ac.length[0xF0]);
        // 8-bit samples give AC values of at most 10 bits; keep to the tables' symbols.
        const Magnitude m = magnitudeOf(std::clamp(values[k], -1023, 1023));
        const int symbol = (run << 4) | m.size;
        put((uint32_t{ac.code[symbol]} << m.size) | m.bits, ac.length[symbol] + m.size);
    }
    if (previous < 63) put(ac.code[0x00], ac.length[0x00]);
    // Back to the writer's own form: fewer than 32 bits waiting.
    int count = 64 - free;
    if (count >= 32) {
        count -= 32;
        const auto word = static_cast<uint32_t>(acc >> count);
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = static_cast<uint8_t>(word >> shift);
            out[pos++] = byte;
            if (byte == 0xFF) out[pos++] = 0;
        }
    }
    w.acc_ = acc;
    w.count_ = count;
    w.pos_ = pos;
}

}  // namespace vistarel::formats::jpeg
