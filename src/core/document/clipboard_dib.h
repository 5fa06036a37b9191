// The packed device-independent bitmap: a bitmap header, its palette and the pixel rows in
// one block. It is the picture's clipboard format and the body of a BMP file, so the BMP
// reader and writer share the codec below.
//
// Decoding treats the bytes as hostile: every size, count and offset is checked before the
// picture is touched, and the result is built in the caller's fresh Picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/common/read_limits.h"
#include "core/common/release_hint.h"
#include "core/document/picture.h"

namespace vistarel::document {

// Block of the picture: 40-byte header, palette (2 entries for black-and-white, 256 for grey
// and palette pictures, none for true colour), then the rows as they are in memory. The
// header is written from the picture itself, not copied, so stale or foreign fields in
// bitmapInfo never reach other programs. False when there is no picture.
bool packPicture(const Picture& picture, common::ByteBlock& block);
// packPicture's header and palette alone; its rows are the first stride() * height() bytes of
// the picture's pixels.
bool packPictureHead(const Picture& picture, common::ByteBlock& head);

// Replaces `out` by the picture in a packed block (pixel rows right behind the palette).
// False, with `out` left without a picture, for anything we do not read.
bool unpackPicture(std::span<const uint8_t> block, Picture& out);

// Pixel rows follow the palette directly (clipboard form).
inline constexpr uint64_t kPixelsBehindPalette = ~uint64_t{0};

// Decodes a device-independent bitmap starting at its header. `pixelOffset` is where the rows
// start, counted from the header, or kPixelsBehindPalette. Reads headers of 12, 40, 52, 56,
// 108 and 124 bytes; 1, 4, 8, 16, 24 and 32 bits; uncompressed, bit fields or run-length coded
// (4 and 8 bits); bottom-up or top-down. Progress is polled per row when given. A refusal
// names its reason and leaves the text to the caller (a file or the clipboard); run-length
// data that could not fill a large picture is refused as DataTooShort. The rows are read in
// the block's order and `release` is told as they are done.
common::Outcome decodeDib(std::span<const uint8_t> dib, uint64_t pixelOffset, Picture& out,
                          common::Progress* progress, const common::ReadLimits& limits = {},
                          const common::ReleaseHint& release = {});

// True when the 256 palette entries of the bitmap info are the grey ramp 0..255.
bool isGreyRamp(const Picture& picture);

}  // namespace vistarel::document
