// CCITT modified Huffman (compression 2): the one-dimensional run-length codes of ITU-T T.4,
// no end-of-line codes, every row starting on a byte boundary, each row beginning white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vistarel::formats {

struct CcittResult {
    enum Status {
        Ok,         // every row decoded
        BadCode,    // a bit sequence that is no code; rows before it are kept
        Truncated,  // the input ended inside a row
    } status = Ok;
    size_t rowsDone = 0;
    int code = 0;  // with BadCode: the 13 bits looked at, behind a leading 1 bit
};

// Decodes rowCount rows of width pixels into out (rowBytes apart, rowBytes >= (width+7)/8).
// The rows are cleared first; black runs set their bits (most significant bit = leftmost
// pixel). Runs that reach past the width are cut at the width.
CcittResult ccittDecode(std::span<const uint8_t> in, size_t& pos, uint8_t* out, size_t rowBytes,
                        uint32_t width, size_t rowCount);

// The code tables (terminating and make-up codes of one colour; the extended make-up codes
// both colours share), for encoders outside the program such as test fixtures.
struct CcittCode {
    uint16_t run;
    uint8_t bits;
    const char* pattern;  // the code's bits, most significant first
};
std::span<const CcittCode> ccittCodes(bool black);
std::span<const CcittCode> ccittExtendedCodes();

}  // namespace vistarel::formats
