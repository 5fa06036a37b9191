// Huffman decoding of the JPEG reader: derived tables, the bit reader and one block.
//
// Codes up to kLookBits bits long (nearly all of them in practice) are decoded with one
// table look-up; longer codes fall back to the smallest/largest-code search of the JPEG
// standard. Both give the same symbol for every valid code.

#include <cstring>

#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_tables.h"

namespace vistarel::formats::jpeg {

namespace {

// The s-bit value of a difference or coefficient, as a signed number.
inline int32_t extend(uint32_t bits, int s) {
    const auto v = static_cast<int32_t>(bits);
    return (s > 0 && v < (1 << (s - 1))) ? v - (1 << s) + 1 : v;
}

}  // namespace

bool buildDecodeTable(const HuffmanTable& source, DecodeTable& out) {
    out = DecodeTable{};
    std::memcpy(out.symbols, source.symbols, sizeof out.symbols);
    int32_t code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = source.counts[l];
        out.valueOffset[l] = k - code;
        if (n == 0) {
            out.maxCode[l] = -1;
        } else {
            // Codes of this length must still fit in l bits.
            if (code + n > (int32_t{1} << l)) return false;
            if (l <= kLookBits) {
                for (int i = 0; i < n; ++i) {
                    const int shift = kLookBits - l;
                    const int first = (code + i) << shift;
                    const auto entry = static_cast<uint16_t>((l << 8) | source.symbols[k + i]);
                    for (int j = 0; j < (1 << shift); ++j) out.fast[first + j] = entry;
                }
            }
            code += n;
            k += n;
            out.maxCode[l] = code - 1;
        }
        code <<= 1;
    }
    out.maxCode[17] = INT32_MAX;
    // Short AC codes followed by few value bits: run, value and length at once.
    for (int i = 0; i < (1 << kLookBits); ++i) {
        const int length = out.fast[i] >> 8, symbol = out.fast[i] & 0xFF;
        const int size = symbol & 15;
        if (length != 0 && symbol == 0) {
            out.fastAc[i] = {0, kEndOfBlockRun, static_cast<uint8_t>(length)};
            continue;
        }
        if (length == 0 || size == 0 || length + size > kLookBits) continue;
        const auto bits =
            static_cast<uint32_t>(i >> (kLookBits - length - size)) & ((1u << size) - 1);
        out.fastAc[i] = {static_cast<int16_t>(extend(bits, size)),
                         static_cast<uint8_t>(symbol >> 4), static_cast<uint8_t>(length + size)};
    }
    return true;
}

[[gnu::noinline]] BitReader BitReader::refilled(BitReader r) {
    r.refillBytes();
    return r;
}

void BitReader::refillBytes() {
    while (count_ <= 56) {
        uint32_t byte = 0;
        if (!ended_) {
            if (p_ < end_ && *p_ != 0xFF) {
                byte = *p_++;
            } else if (p_ < end_) {
                // 0xFF: fill bytes, then 0 for a stuffed data byte or a marker that ends the data.
                const uint8_t* q = p_ + 1;
                while (q < end_ && *q == 0xFF) ++q;
                if (q < end_ && *q == 0) {
                    byte = 0xFF;
                    p_ = q + 1;
                } else {
                    ended_ = true;
                }
            } else {
                ended_ = true;
            }
        }
        if (ended_) padded_ += 8;
        bits_ |= uint64_t{byte} << (56 - count_);
        count_ += 8;
    }
}

namespace {

// Returns -1 when no code of the table matches.
[[gnu::always_inline]] inline int decodeSymbol(BitReader& in, const DecodeTable& t) {
    in.fill();
    const uint16_t e = t.fast[in.peek(kLookBits)];
    if (e) {
        in.skip(e >> 8);
        return e & 0xFF;
    }
    for (int l = kLookBits + 1; l <= 16; ++l) {
        const auto code = static_cast<int32_t>(in.peek(l));
        if (code <= t.maxCode[l]) {
            in.skip(l);
            return t.symbols[(t.valueOffset[l] + code) & 0xFF];
        }
    }
    return -1;
}

}  // namespace

namespace {

// The block decoder proper, on the caller's local copy of the reader.
[[gnu::always_inline]] inline int decodeBlockWith(BitReader& in, const BlockTables& t,
                                                  int32_t& predictor, int16_t coef[64]) {
    const int s = decodeSymbol(in, *t.dc);
    if (s < 0 || s > 15) return -1;
    // 16 bits at most went to the code, so s more are in the buffer.
    predictor = static_cast<int16_t>(predictor + extend(in.take(s), s));
    coef[0] = static_cast<int16_t>(predictor * t.quant[0]);
    const uint8_t* natural = kTransposedOrder.data();
    const FastAc* fastAc = t.ac->fastAc;
    const uint16_t* quant = t.quant;
    int32_t magnitudes = 0;
    for (int k = 1; k < 64;) {
        in.fill();
        const FastAc fast = fastAc[in.peek(kLookBits)];
        if (fast.length) {
            in.skip(fast.length);
            k += fast.run;
            if (k > 63) {
                if (fast.run == kEndOfBlockRun) break;
                return -1;
            }
            const auto c = static_cast<int16_t>(fast.value * quant[k++]);
            coef[natural[k - 1]] = c;
            magnitudes |= c < 0 ? -int32_t{c} : c;
            continue;
        }
        const int rs = decodeSymbol(in, *t.ac);
        if (rs < 0) return -1;
        const int run = rs >> 4, size = rs & 15;
        if (size) {
            k += run;
            if (k > 63) return -1;
            const int32_t v = extend(in.take(size), size);
            const auto c = static_cast<int16_t>(v * quant[k++]);
            coef[natural[k - 1]] = c;
            magnitudes |= c < 0 ? -int32_t{c} : c;
        } else if (run == 15) {
            k += 16;
            if (k > 64) return -1;
        } else {
            break;  // end of block
        }
    }
    return magnitudes;
}

}  // namespace

bool decodeMcu(BitReader& reader, const McuBlocks& blocks, int32_t predictors[kMaxComponents],
               int16_t (*coef)[64], int32_t magnitudes[]) {
    // The reader in a local copy for the whole MCU, which keeps it in registers.
    BitReader in = reader;
    std::memset(coef, 0, sizeof coef[0] * static_cast<size_t>(blocks.count));
    bool ok = true;
    for (int i = 0; i < blocks.count; ++i) {
        magnitudes[i] =
            decodeBlockWith(in, blocks.tables[i], predictors[blocks.component[i]], coef[i]);
        if (magnitudes[i] < 0) {
            ok = false;
            break;
        }
    }
    reader = in;
    return ok;
}

}  // namespace vistarel::formats::jpeg
