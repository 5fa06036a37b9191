/*
 * Finds the reader and writer of a picture format in one fixed table, and holds the helpers that
 * turn sizes, allocations and in-memory saves into outcomes. A lookup ends in a plain function
 * pointer, so null stands both for an unknown extension and for a format that goes the other way
 * only: ".GIF" has a reader but no writer, ".PBM" a writer but no reader.
 */
#include "core/formats/registry.h"

#include "core/formats/bmp.h"
#include "core/formats/gem_img_reader.h"
#include "core/formats/gif_reader.h"
#include "core/formats/jpeg_decoder.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/macpaint_reader.h"
#include "core/formats/netpbm_writer.h"
#include "core/formats/pcx_reader.h"
#include "core/formats/png.h"
#include "core/formats/pnm_reader.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_writer.h"
#include "core/formats/vid.h"

namespace vistarel::formats {

namespace {

// Each format adds its line here.
const FormatEntry kFormats[] = {
    {".TIF", readTiffFile, writeTiffPicture},
    {".GIF", readGifPicture, nullptr},
    {".BMP", readBmpPicture, writeBmpPicture},
    {".VID", readVidPicture, writeVidPicture},
    {".PBM", nullptr, writePbm},
    {".PGM", readPnmPicture, writePgm},
    {".PPM", readPnmPicture, writePpm},
    {".PCX", readPcxPicture, nullptr},
    {".IMG", readGemPicture, nullptr},
    {".MAC", readMacPaintPicture, nullptr},
    {".JPG", readJpegPicture, writeJpegPicture},
    {".PNG", readPngPicture, writePngPicture},
};

// An exact comparison, case and dot included: ".TIF" is found, ".tif" and "TIF" are not. The
// result points into the static table, so it stays valid and nobody frees it.
const FormatEntry* find(const std::string& ext) {
    for (const auto& f : kFormats)
        if (ext == f.extension) return &f;
    return nullptr;
}

}  // namespace

PictureReader findReader(const std::string& ext) {
    const FormatEntry* f = find(ext);
    return f ? f->reader : nullptr;
}

PictureWriter findWriter(const std::string& ext) {
    const FormatEntry* f = find(ext);
    return f ? f->writer : nullptr;
}

std::span<const FormatEntry> formats() { return kFormats; }

common::Outcome writeToMemory(PictureWriter writer, const document::Picture& picture,
                              const vector::Drawing& drawing, const WriteOptions& options,
                              common::ByteBlock& out, common::Progress& progress) {
    common::ByteSink sink;
    common::Outcome written = writer(picture, drawing, options, sink, progress);
    // After a failure the swap with an empty block also drops what out held before the call, so a
    // half-coded file cannot be taken for a whole one.
    if (written.isDone())
        out = sink.take();
    else
        common::ByteBlock().swap(out);
    return written;
}

common::Outcome describeFilePicture(document::ImageDescriptor& d, document::PictureType type,
                                    uint32_t width, uint32_t height) {
    // Tested first because a failure of describePicture is reported as TooLarge: a width of 0 is
    // damage, not size.
    if (width == 0 || height == 0) return unreadable(common::Reason::CorruptData);
    if (!document::describePicture(d, type, width, height))
        return unreadable(common::Reason::TooLarge);
    return common::Outcome::done();
}

common::Outcome allocateFilePicture(document::Picture& p) {
    return document::allocatePicture(p) ? common::Outcome::done() : common::Outcome::outOfMemory();
}

}  // namespace vistarel::formats
