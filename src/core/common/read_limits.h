// What picture readers accept of a file that does not fill the picture it declares. Short data
// is padded, as the formats say, up to maxPaddedPixels; above that a file must carry data
// enough to fill the whole picture at the most its coding can expand, so that a file of a few
// bytes cannot claim a gigabyte.
#pragma once

#include <cstdint>

namespace vistarel::common {

inline constexpr uint64_t kDefaultMaxPaddedPixels = uint64_t{64} << 20;
// The range a user may set: from a megapixel to the most pixels a picture can have (a
// black-and-white picture of 1 GiB).
inline constexpr uint64_t kMinMaxPaddedPixels = uint64_t{1} << 20;
inline constexpr uint64_t kMaxMaxPaddedPixels = uint64_t{8} << 30;

struct ReadLimits {
    uint64_t maxPaddedPixels = kDefaultMaxPaddedPixels;
};

// Whether a picture of `pixels` pixels may be read from data that can yield at most `most`
// of the `needed` units (bytes, rows, pixels) the picture takes.
inline bool fillable(const ReadLimits& limits, uint64_t pixels, uint64_t needed, uint64_t most) {
    return pixels <= limits.maxPaddedPixels || most >= needed;
}

}  // namespace vistarel::common
