// Picture readers and writers, chosen by the upper-cased file-name extension.
//
// A reader decodes the whole file into a fresh PictureFile and is done only when the picture
// is complete; the caller commits it over the current picture afterwards, so a bad file never
// touches what the user has. Objects stored with the picture (TIFF) are returned for the
// caller to append to the drawing. A refusal names its reason and carries the box text.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/common/byte_sink.h"
#include "core/common/messages.h"
#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/common/read_limits.h"
#include "core/common/release_hint.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::formats {

struct PictureFile {
    // Set by the caller before reading: how far a short file is padded.
    common::ReadLimits limits;
    // Set by the caller before reading a mapped file: where the reader says which of the
    // file's first bytes it is done with. Readers of large pictures call it as they go.
    common::ReleaseHint release;
    document::Picture picture;
    std::vector<vector::VectorObject> objects;
    // A notice about a file that was still read (a damaged fax code ended the picture early),
    // shown once the picture is in place.
    std::string notice;
    // What the reader had to reduce to hold the file (16-bit samples, transparency), said
    // once in the status band rather than in a box.
    std::string statusNotice;
};

// TIFF compressions we read; all but CCITT modified Huffman we also write.
enum class TiffCompression : uint16_t { None = 1, CcittHuffman = 2, Lzw = 5, PackBits = 32773 };

struct WriteOptions {
    TiffCompression tiffCompression = TiffCompression::Lzw;
    int jpegQuality = 75;  // 30, 75 or 100
};

using PictureReader = common::Outcome (*)(std::span<const uint8_t> file, PictureFile& out,
                                          common::Progress& progress);
// Cancelled when the user pressed Esc: out then holds nothing to write.
// A writer appends the file to out as it codes it (a sink on the save's temporary file
// writes it out as it grows) and is done only when every byte is appended.
using PictureWriter = common::Outcome (*)(const document::Picture& picture,
                                          const vector::Drawing& drawing,
                                          const WriteOptions& options, common::ByteSink& out,
                                          common::Progress& progress);

// Runs a writer into memory: out holds the whole file when it is done, nothing otherwise.
common::Outcome writeToMemory(PictureWriter writer, const document::Picture& picture,
                              const vector::Drawing& drawing, const WriteOptions& options,
                              common::ByteBlock& out, common::Progress& progress);

struct FormatEntry {
    const char* extension;  // ".TIF"
    PictureReader reader;   // null when the format is not read
    PictureWriter writer;   // null when the format is not written
};

// A reader's refusal with the program's box text for a file it cannot read.
inline common::Outcome unreadable(common::Reason reason) {
    return common::Outcome::refused(reason, msg::kCannotRead);
}
// A writer's refusal with the program's box text for a failed save.
inline common::Outcome unwritable(common::Reason reason) {
    return common::Outcome::refused(reason, msg::kSaveFailed);
}

// A reader's refusal of a large picture its file's data could never fill.
inline common::Outcome dataTooShort() {
    return common::Outcome::refused(common::Reason::DataTooShort, msg::kPictureDataTooShort);
}

// describePicture for a size read from a file: no pixels at all is damage, more than the
// program holds is too large.
common::Outcome describeFilePicture(document::ImageDescriptor& d, document::PictureType type,
                                    uint32_t width, uint32_t height);
// allocatePicture after describeFilePicture: the size is settled, so a failure is memory.
common::Outcome allocateFilePicture(document::Picture& p);

// Runs a decoder into out.picture: anything but done, or running out of memory, leaves no
// picture.
template <class Decode>
common::Outcome decodeInto(PictureFile& out, Decode&& decode) {
    common::Outcome result;
    try {
        result = decode(out.picture);
    } catch (const std::bad_alloc&) {
        result = common::Outcome::outOfMemory();
    }
    if (!result.isDone()) document::freePicture(out.picture);
    return result;
}

// Null when no format handles the extension in that direction.
PictureReader findReader(const std::string& upperExtension);
PictureWriter findWriter(const std::string& upperExtension);
std::span<const FormatEntry> formats();

}  // namespace vistarel::formats
