// Picture readers and writers, chosen by the upper-cased file-name extension.
//
// A reader decodes the whole file into a fresh PictureFile and returns true only when the
// picture is complete; the caller commits it over the current picture afterwards, so a bad
// file never touches what the user has. Objects stored with the picture (TIFF) are returned
// for the caller to append to the drawing.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::formats {

struct PictureFile {
    document::Picture picture;
    std::vector<vector::VectorObject> objects;
    // A reader that refuses a variant of its format may put its own box text here.
    std::string message;
    bool cancelled = false;  // the user pressed Esc during decoding
};

enum class TiffCompression : uint16_t { None = 1, Lzw = 5, PackBits = 32773 };

struct WriteOptions {
    TiffCompression tiffCompression = TiffCompression::Lzw;
    int jpegQuality = 75;  // 30, 75 or 100
};

using PictureReader = bool (*)(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress);
using PictureWriter = bool (*)(const document::Picture& picture, const vector::Drawing& drawing,
                               const WriteOptions& options, common::ByteBlock& out,
                               common::Progress& progress);

struct FormatEntry {
    const char* extension;  // ".TIF"
    PictureReader reader;   // null when the format is not read
    PictureWriter writer;   // null when the format is not written
};

// Runs a decoder into out.picture: a failure, or running out of memory, leaves no picture.
template <class Decode>
bool decodeInto(PictureFile& out, Decode&& decode) {
    bool ok = false;
    try {
        ok = decode(out.picture);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) document::freePicture(out.picture);
    return ok;
}

// Null when no format handles the extension in that direction.
PictureReader findReader(const std::string& upperExtension);
PictureWriter findWriter(const std::string& upperExtension);
std::span<const FormatEntry> formats();

}  // namespace vistarel::formats
