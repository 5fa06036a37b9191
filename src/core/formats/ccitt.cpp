/*
 * Converts between packed one-bit rows and run-length codes, both directions working from the same
 * pattern lists. For decoding, the lists are expanded once into a lookup table per colour, so that
 * one peek at the input gives a code's length and run. The encoder searches the lists for each run
 * and appends the pattern bit by bit. Both sides start a row with white, change colour after each
 * terminating code and end the row on a byte boundary, so these rules must be changed together.
 */
#include "core/formats/ccitt.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vistarel::formats {

namespace {

// One code word. `bits` must equal the length of `pattern`: the decoder's tables rely on the
// number, the encoder walks the string. Runs below 64 are terminating codes, multiples of 64 are
// make-up codes that a further code must follow.
struct Code {
    uint16_t run;
    uint8_t bits;
    const char* pattern;
};

// ITU-T T.4 tables, as bit patterns.
constexpr Code kWhite[] = {
    {0, 8, "00110101"},    {1, 6, "000111"},      {2, 4, "0111"},        {3, 4, "1000"},
    {4, 4, "1011"},        {5, 4, "1100"},        {6, 4, "1110"},        {7, 4, "1111"},
    {8, 5, "10011"},       {9, 5, "10100"},       {10, 5, "00111"},      {11, 5, "01000"},
    {12, 6, "001000"},     {13, 6, "000011"},     {14, 6, "110100"},     {15, 6, "110101"},
    {16, 6, "101010"},     {17, 6, "101011"},     {18, 7, "0100111"},    {19, 7, "0001100"},
    {20, 7, "0001000"},    {21, 7, "0010111"},    {22, 7, "0000011"},    {23, 7, "0000100"},
    {24, 7, "0101000"},    {25, 7, "0101011"},    {26, 7, "0010011"},    {27, 7, "0100100"},
    {28, 7, "0011000"},    {29, 8, "00000010"},   {30, 8, "00000011"},   {31, 8, "00011010"},
    {32, 8, "00011011"},   {33, 8, "00010010"},   {34, 8, "00010011"},   {35, 8, "00010100"},
    {36, 8, "00010101"},   {37, 8, "00010110"},   {38, 8, "00010111"},   {39, 8, "00101000"},
    {40, 8, "00101001"},   {41, 8, "00101010"},   {42, 8, "00101011"},   {43, 8, "00101100"},
    {44, 8, "00101101"},   {45, 8, "00000100"},   {46, 8, "00000101"},   {47, 8, "00001010"},
    {48, 8, "00001011"},   {49, 8, "01010010"},   {50, 8, "01010011"},   {51, 8, "01010100"},
    {52, 8, "01010101"},   {53, 8, "00100100"},   {54, 8, "00100101"},   {55, 8, "01011000"},
    {56, 8, "01011001"},   {57, 8, "01011010"},   {58, 8, "01011011"},   {59, 8, "01001010"},
    {60, 8, "01001011"},   {61, 8, "00110010"},   {62, 8, "00110011"},   {63, 8, "00110100"},
    {64, 5, "11011"},      {128, 5, "10010"},     {192, 6, "010111"},    {256, 7, "0110111"},
    {320, 8, "00110110"},  {384, 8, "00110111"},  {448, 8, "01100100"},  {512, 8, "01100101"},
    {576, 8, "01101000"},  {640, 8, "01100111"},  {704, 9, "011001100"}, {768, 9, "011001101"},
    {832, 9, "011010010"}, {896, 9, "011010011"}, {960, 9, "011010100"}, {1024, 9, "011010101"},
    {1088, 9, "011010110"}, {1152, 9, "011010111"}, {1216, 9, "011011000"},
    {1280, 9, "011011001"}, {1344, 9, "011011010"}, {1408, 9, "011011011"},
    {1472, 9, "010011000"}, {1536, 9, "010011001"}, {1600, 9, "010011010"},
    {1664, 6, "011000"},    {1728, 9, "010011011"},
};

constexpr Code kBlack[] = {
    {0, 10, "0000110111"},    {1, 3, "010"},           {2, 2, "11"},
    {3, 2, "10"},             {4, 3, "011"},           {5, 4, "0011"},
    {6, 4, "0010"},           {7, 5, "00011"},         {8, 6, "000101"},
    {9, 6, "000100"},         {10, 7, "0000100"},      {11, 7, "0000101"},
    {12, 7, "0000111"},       {13, 8, "00000100"},     {14, 8, "00000111"},
    {15, 9, "000011000"},     {16, 10, "0000010111"},  {17, 10, "0000011000"},
    {18, 10, "0000001000"},   {19, 11, "00001100111"}, {20, 11, "00001101000"},
    {21, 11, "00001101100"},  {22, 11, "00000110111"}, {23, 11, "00000101000"},
    {24, 11, "00000010111"},  {25, 11, "00000011000"}, {26, 12, "000011001010"},
    {27, 12, "000011001011"}, {28, 12, "000011001100"}, {29, 12, "000011001101"},
    {30, 12, "000001101000"}, {31, 12, "000001101001"}, {32, 12, "000001101010"},
    {33, 12, "000001101011"}, {34, 12, "000011010010"}, {35, 12, "000011010011"},
    {36, 12, "000011010100"}, {37, 12, "000011010101"}, {38, 12, "000011010110"},
    {39, 12, "000011010111"}, {40, 12, "000001101100"}, {41, 12, "000001101101"},
    {42, 12, "000011011010"}, {43, 12, "000011011011"}, {44, 12, "000001010100"},
    {45, 12, "000001010101"}, {46, 12, "000001010110"}, {47, 12, "000001010111"},
    {48, 12, "000001100100"}, {49, 12, "000001100101"}, {50, 12, "000001010010"},
    {51, 12, "000001010011"}, {52, 12, "000000100100"}, {53, 12, "000000110111"},
    {54, 12, "000000111000"}, {55, 12, "000000100111"}, {56, 12, "000000101000"},
    {57, 12, "000001011000"}, {58, 12, "000001011001"}, {59, 12, "000000101011"},
    {60, 12, "000000101100"}, {61, 12, "000001011010"}, {62, 12, "000001100110"},
    {63, 12, "000001100111"}, {64, 10, "0000001111"},   {128, 12, "000011001000"},
    {192, 12, "000011001001"}, {256, 12, "000001011011"}, {320, 12, "000000110011"},
    {384, 12, "000000110100"}, {448, 12, "000000110101"}, {512, 13, "0000001101100"},
    {576, 13, "0000001101101"}, {640, 13, "0000001001010"}, {704, 13, "0000001001011"},
    {768, 13, "0000001001100"}, {832, 13, "0000001001101"}, {896, 13, "0000001110010"},
    {960, 13, "0000001110011"}, {1024, 13, "0000001110100"}, {1088, 13, "0000001110101"},
    {1152, 13, "0000001110110"}, {1216, 13, "0000001110111"}, {1280, 13, "0000001010010"},
    {1344, 13, "0000001010011"}, {1408, 13, "0000001010100"}, {1472, 13, "0000001010101"},
    {1536, 13, "0000001011010"}, {1600, 13, "0000001011011"}, {1664, 13, "0000001100100"},
    {1728, 13, "0000001100101"},
};

// Make-up codes above 1728, the same for both colours.
constexpr Code kExtended[] = {
    {1792, 11, "00000001000"},  {1856, 11, "00000001100"},  {1920, 11, "00000001101"},
    {1984, 12, "000000010010"}, {2048, 12, "000000010011"}, {2112, 12, "000000010100"},
    {2176, 12, "000000010101"}, {2240, 12, "000000010110"}, {2304, 12, "000000010111"},
    {2368, 12, "000000011100"}, {2432, 12, "000000011101"}, {2496, 12, "000000011110"},
    {2560, 12, "000000011111"},
};

// Length of the longest codes, the black make-up codes from 512 on. A smaller value would make the
// shifts in addCodes negative.
constexpr int kPeekBits = 13;

// Leading zeros vanish in the value: "0111" and "000111" both give 7. The code length therefore
// has to be kept beside it.
constexpr uint32_t patternValue(const char* p) {
    uint32_t v = 0;
    for (; *p; ++p) v = (v << 1) | uint32_t(*p == '1');
    return v;
}

// Entry of a 13-bit lookup table: code length (0 = no code) and run.
struct Entry {
    uint8_t bits = 0;
    uint16_t run = 0;
};
using Table = std::array<Entry, size_t{1} << kPeekBits>;

// Enters each code at every index that begins with its bits, whatever follows them. White run 2,
// "0111", has 9 free bits and fills the 512 entries from 3584 to 4095. No code is the beginning of
// another of its colour, so the ranges don't overlap and the order of the calls doesn't matter.
void addCodes(Table& t, const Code* codes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Code& c = codes[i];
        const uint32_t first = patternValue(c.pattern) << (kPeekBits - c.bits);
        const uint32_t count = 1u << (kPeekBits - c.bits);
        for (uint32_t k = 0; k < count; ++k) t[first + k] = {c.bits, c.run};
    }
}

struct Tables {
    Table white, black;
    Tables() {
        addCodes(white, kWhite, std::size(kWhite));
        addCodes(white, kExtended, std::size(kExtended));
        addCodes(black, kBlack, std::size(kBlack));
        addCodes(black, kExtended, std::size(kExtended));
    }
};

// Built on the first call and shared by later ones; the language makes this initialization happen
// once even with several threads.
const Tables& tables() {
    static const Tables t;
    return t;
}

// Sets the pixels from `from` up to but not including `to`. It only adds bits, so the row must
// have been cleared before. Pixels 6 to 10 give 0x03 in the first byte and 0xC0 in the second.
void setBits(uint8_t* row, uint32_t from, uint32_t to) {
    for (uint32_t x = from; x < to; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

}  // namespace

// `pos` is a byte position and moves on only after a complete row. After an error it still points
// to the start of the failed row and agrees with rowsDone, while that row in `out` may already
// hold some of its black runs.
CcittResult ccittDecode(std::span<const uint8_t> in, size_t& pos, uint8_t* out, size_t rowBytes,
                        uint32_t width, size_t rowCount) {
    CcittResult r;
    if (rowCount == 0) return r;
    std::memset(out, 0, rowBytes * rowCount);
    const Tables& t = tables();
    const size_t n = in.size();
    for (size_t row = 0; row < rowCount; ++row) {
        uint8_t* dst = out + row * rowBytes;
        uint32_t x = 0;
        bool black = false;
        // Bit position within the input; every row starts on a byte boundary.
        uint64_t bitPos = uint64_t{pos} * 8;
        for (;;) {
            // Peek 13 bits; bits past the input read as 0 and count only if a code uses them.
            uint32_t peek = 0;
            for (int k = 0; k < kPeekBits; ++k) {
                const uint64_t b = bitPos + static_cast<uint64_t>(k);
                const uint32_t bit =
                    (b / 8 < n) ? (in[static_cast<size_t>(b / 8)] >> (7 - b % 8)) & 1u : 0u;
                peek = (peek << 1) | bit;
            }
            const Entry e = (black ? t.black : t.white)[peek];
            if (e.bits == 0) {
                // Past the end the peek is all zeros, which is no code in either table, so
                // exhausted input arrives here and is told apart from a bad code.
                if (bitPos >= uint64_t{n} * 8) {
                    r.status = CcittResult::Truncated;
                    return r;
                }
                r.status = CcittResult::BadCode;
                // The leading 1 keeps the zeros in front visible: a peek of 5 is returned as 8192
                // + 5 = 8197.
                r.code = static_cast<int>((1u << kPeekBits) | peek);
                return r;
            }
            // The code was completed only by the zeros supplied after the end of the input.
            if (bitPos + e.bits > uint64_t{n} * 8) {
                r.status = CcittResult::Truncated;
                return r;
            }
            bitPos += e.bits;
            const uint32_t end = std::min<uint32_t>(width, x + e.run);
            if (black) setBits(dst, x, end);
            x = end;
            // A make-up code keeps the colour and does not end the row, even when the width is
            // reached. A white row of 64 pixels is "11011" for 64 and then "00110101" for 0;
            // leaving after the first would put the next row at the wrong position.
            if (e.run < 64) {  // terminating code: the colour changes
                if (x >= width) break;
                black = !black;
            }
        }
        // Rounds up to the next whole byte: a first row of 13 bits ends at byte 2.
        pos = static_cast<size_t>((bitPos + 7) / 8);
        r.rowsDone = row + 1;
    }
    return r;
}

namespace {

// Collects code bits, most significant first, and appends each full byte to the vector it refers
// to. Up to 7 bits wait in acc_, so align() must follow the last put() or they are lost.
class BitSink {
public:
    explicit BitSink(std::vector<uint8_t>& out) : out_(out) {}
    void put(const Code& c) {
        for (const char* p = c.pattern; *p; ++p) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | (*p == '1'));
            if (++bits_ == 8) {
                out_.push_back(acc_);
                bits_ = 0;
                acc_ = 0;
            }
        }
    }
    // Fills the last byte with zeros on the right: the five bits 11011 become 0xD8. On a byte
    // boundary nothing is added.
    void align() {
        if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
        bits_ = 0;
        acc_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t acc_ = 0;
    int bits_ = 0;
};

// The first entry is returned for a run not in the list. putRun asks only for runs that are
// listed, and a change to its splitting must keep to that, or a wrong length is written without
// notice.
const Code& findCode(const Code* codes, size_t n, uint32_t run) {
    for (size_t i = 0; i < n; ++i)
        if (codes[i].run == run) return codes[i];
    return codes[0];
}

// Splits a run into codes from the longest down: 5200 becomes 2560, 2560, 64 and 16.
void putRun(BitSink& s, bool black, uint32_t run) {
    const Code* codes = black ? kBlack : kWhite;
    const size_t n = black ? std::size(kBlack) : std::size(kWhite);
    // Exactly 2560 is left to the next branch, which writes it as a make-up code with a remainder
    // of 0.
    while (run > 2560) {
        s.put(findCode(kExtended, std::size(kExtended), 2560));
        run -= 2560;
    }
    if (run >= 1792) {
        s.put(findCode(kExtended, std::size(kExtended), run / 64 * 64));
        run %= 64;
    } else if (run >= 64) {
        s.put(findCode(codes, n, run / 64 * 64));
        run %= 64;
    }
    // Written even for 0, because the decoder changes colour only at a terminating code.
    s.put(findCode(codes, n, run));
}

}  // namespace

// Appends one row to `out`. As the row must begin with white, a black first pixel gives a white
// run of 0 first. Bits behind the width are not looked at. Width 0 still writes the code for white
// 0, which ccittDecode expects for such a row.
void ccittEncodeRow(const uint8_t* row, uint32_t width, std::vector<uint8_t>& out) {
    BitSink s(out);
    bool black = false;
    uint32_t x = 0;
    for (;;) {
        uint32_t end = x;
        while (end < width && (((row[end >> 3] >> (7 - (end & 7))) & 1) != 0) == black) ++end;
        putRun(s, black, end - x);
        x = end;
        // Tested after the run is written, so the last run is included and no empty run of the
        // other colour follows it.
        if (x >= width) break;
        black = !black;
    }
    s.align();
}

}  // namespace vistarel::formats
