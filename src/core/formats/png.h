// PNG pictures (".PNG"): read and write, through libspng.
#pragma once

#include "core/formats/registry.h"

namespace vistarel::formats {

// Every PNG variant: grey of 1 bit becomes black-and-white, grey of 2 to 16 bits grey, a
// palette of 1 to 8 bits a palette picture, RGB true colour. 16-bit samples are rounded to
// 8 bits; alpha and the transparent colour of grey and RGB files are laid over white; the
// transparency of palette entries is dropped. Interlaced files are read as well. pHYs in
// pixels per metre becomes the picture's resolution (other units are none). What was reduced
// is put in out.statusNotice, one line in German, for the status band; the picture is still read.
// Refused: anything libspng refuses (bad signature, CRC, truncated data), a picture beyond
// what the program holds, and a large picture its compressed data could never fill.
common::Outcome readPngPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);

// Black-and-white as 1-bit grey (1 = white, as the picture holds it), grey as 8-bit grey,
// palette as 8-bit indices with a PLTE of the entries the header counts (256 when it counts
// none or too few for the pixels), true colour as 8-bit RGB; pHYs from the bitmap header's
// resolution. The mask and the drawing have no place in a PNG file and are not written.
common::Outcome writePngPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteSink& out,
                                common::Progress& progress);
common::Outcome writePngPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteBlock& out,
                                common::Progress& progress);

}  // namespace vistarel::formats
