// What the TIFF fuzz targets check for one input; shared with the seed replay tests.
//
// The first byte picks the case: bit 0 says whether the drawing already holds objects, bits 1-2
// the compression of the round trip. The reader must refuse or accept without a fault; what
// it accepts, the writer must write and the reader read back identically.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/common/progress.h"
#include "core/formats/ccitt.h"
#include "core/formats/lzw.h"
#include "core/formats/packbits.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_writer.h"
#include "lzw_reference.h"

namespace vistarel::fuzz {

inline void checkTiff(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const uint8_t mode = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    formats::PictureFile in;
    // Low, so that fax-coded pictures above it reach the check of what their codes can fill.
    in.limits.maxPaddedPixels = uint64_t{1} << 16;
    common::Progress progress;
    const bool ok = formats::readTiffPicture(file, in, progress, {(mode & 1) ? 1 : 0}).isDone();
    if (!ok || !in.picture.hasPicture || in.picture.imageBytes() > (1u << 20)) return;

    vector::Drawing drawing;
    for (const auto& o : in.objects) drawing.appendObject(o);
    formats::WriteOptions options;
    const formats::TiffCompression kinds[] = {formats::TiffCompression::None,
                                              formats::TiffCompression::Lzw,
                                              formats::TiffCompression::PackBits};
    options.tiffCompression = kinds[((mode >> 1) & 3) % 3];
    vistarel::common::ByteBlock written;
    if (!formats::writeTiffPicture(in.picture, drawing, options, written, progress).isDone())
        std::abort();
    formats::PictureFile back;
    if (!formats::readTiffFile(written, back, progress).isDone()) std::abort();
    const auto& a = in.picture;
    const auto& b = back.picture;
    if (a.pictureType != b.pictureType || a.width() != b.width() || a.height() != b.height())
        std::abort();
    const size_t bytesPerRow =
        (size_t{a.width()} * a.descriptor.samplesPerPixel * a.descriptor.bitsPerSample + 7) / 8;
    for (uint32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.pictureRow(y), b.pictureRow(y), bytesPerRow) != 0) std::abort();
    if (a.hasMask() != b.hasMask() || back.objects.size() != in.objects.size()) std::abort();
}

// Codec targets: the first byte sizes the output (rows), the rest is the coded data.
inline void checkLzw(const uint8_t* data, size_t size) {
    if (size < 2) return;
    std::vector<uint8_t> out(size_t{data[0]} * 97 + 1);
    const std::span<const uint8_t> in(data + 1, size - 1);
    // Read in pieces, the decoder must agree with the prefix-walking one at every step.
    {
        formats::LzwDecoder fast(in);
        formats::reference::ReferenceLzwDecoder slow(in);
        const size_t piece = size_t{data[0]} % 16 * 61 + 1;
        std::vector<uint8_t> a(piece), b(piece);
        for (size_t done = 0; done < out.size() * 2; done += piece) {
            const formats::LzwStatus sa = fast.read(a), sb = slow.read(b);
            if (sa != sb) std::abort();
            if (sa == formats::LzwStatus::Ok && a != b) std::abort();
            if (sa != formats::LzwStatus::Ok) {
                // The fast one decodes ahead: End of Information counts once a read stopped.
                if (fast.reachedEnd() != slow.reachedEnd()) std::abort();
                break;
            }
        }
    }
    if (formats::lzwDecode(in, out) == formats::LzwStatus::Ok) {
        // Whatever decodes must survive our own coding.
        vistarel::common::ByteBlock code;
        std::vector<uint8_t> again(out.size());
        formats::lzwStrip(out, code);
        if (formats::lzwDecode(code, again) != formats::LzwStatus::Ok || again != out) std::abort();
    }
}

inline void checkPackBits(const uint8_t* data, size_t size) {
    if (size < 2) return;
    std::vector<uint8_t> row(size_t{data[0]} + 1);
    const std::span<const uint8_t> in(data + 1, size - 1);
    size_t pos = 0;
    while (formats::packBitsDecodeRow(in, pos, row)) {
        if (pos > in.size()) std::abort();
        vistarel::common::ByteBlock code;
        std::vector<uint8_t> again(row.size());
        formats::packBitsRow(row, code);
        size_t p = 0;
        if (!formats::packBitsDecodeRow(code, p, again) || again != row || p > code.size())
            std::abort();
    }
}

inline void checkCcitt(const uint8_t* data, size_t size) {
    if (size < 3) return;
    const uint32_t width = (uint32_t{data[0]} << 8 | data[1]) % 6000 + 1;
    const size_t rowBytes = (width + 7) / 8;
    const std::span<const uint8_t> in(data + 2, size - 2);
    std::vector<uint8_t> out(rowBytes * 8);
    size_t pos = 0;
    const auto r = formats::ccittDecode(in, pos, out.data(), rowBytes, width, 8);
    if (pos > in.size() || r.rowsDone > 8) std::abort();
}

}  // namespace vistarel::fuzz
