/*
 * Reads and writes bare 8-bit grey frames that have no header, so the file length alone decides
 * the dimensions. Reading matches that length against a fixed table, sets up a grey picture and
 * copies the rows in. Writing produces only the largest of those frames, 640 by 576, cut from the
 * picture's top left corner; the drawing and the options are ignored.
 */
#include "core/formats/vid.h"

#include <cstring>
#include <new>

#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

struct FrameSize {
    size_t bytes;
    uint32_t width, height;
};
// Each byte count is width times height, one byte per pixel, and no two are equal. A new entry
// must keep both rules, since decode copies height rows of width bytes with no further bounds
// check.
constexpr FrameSize kFrames[] = {
    {245760, 512, 480}, {262144, 512, 512}, {294912, 512, 576},
    {307200, 640, 480}, {368640, 640, 576},
};
constexpr uint32_t kWriteWidth = 640, kWriteHeight = 576;
// The board's pixels are not square.
constexpr int32_t kXPixelsPerMetre = 10600, kYPixelsPerMetre = 12300;

common::Outcome decode(std::span<const uint8_t> file, document::Picture& p,
                       common::Progress& progress) {
    const FrameSize* frame = nullptr;
    for (const auto& f : kFrames)
        if (f.bytes == file.size()) frame = &f;
    // The size is all a frame says about itself: any other one is no board's frame.
    if (!frame) return unreadable(common::Reason::UnsupportedVariant);
    p.pictureType = document::PictureType::Grey;
    if (auto r = describeFilePicture(p.descriptor, p.pictureType, frame->width, frame->height);
        !r.isDone())
        return r;
    p.descriptor.compression = 1;
    if (auto r = allocateFilePicture(p); !r.isDone()) return r;
    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    for (uint32_t y = 0; y < frame->height; ++y) {
        // File rows are packed without padding: in a 640 by 576 frame the last row starts at 575 *
        // 640 = 368000 and ends exactly at 368640.
        std::memcpy(p.pictureRow(y), file.data() + size_t{y} * frame->width, frame->width);
        scope.poll(static_cast<int>((y + 1) * 100 / frame->height));
    }
    document::fillHeader(p, kXPixelsPerMetre, kYPixelsPerMetre);
    document::fillDefaultPalette(p);
    return common::Outcome::done();
}

}  // namespace

common::Outcome readVidPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    return decodeInto(out, [&](document::Picture& p) { return decode(file, p, progress); });
}

common::Outcome writeVidPicture(const document::Picture& picture, const vector::Drawing&,
                                const WriteOptions&, common::ByteSink& out,
                                common::Progress& progress) {
    // Smaller pictures are refused, not padded, so a 512 by 480 frame can be read but not written
    // back. An 800 by 600 picture loses its right 160 columns and bottom 24 rows.
    if (!picture.hasPicture || picture.pictureType != document::PictureType::Grey ||
        picture.width() < kWriteWidth || picture.height() < kWriteHeight ||
        uint64_t{picture.stride()} * picture.height() > picture.pixels.size())
        return unwritable(common::Reason::NotPossibleForPicture);
    common::ProgressScope scope(progress, msg::kProgressSavePicture);
    common::ByteBlock& bytes = out.buffer();
    for (uint32_t y = 0; y < kWriteHeight; ++y) {
        const uint8_t* row = picture.pictureRow(y);
        bytes.insert(bytes.end(), row, row + kWriteWidth);
        scope.poll(static_cast<int>((uint64_t{y} + 1) * 100 / picture.height()));
    }
    return out.drain() ? common::Outcome::done() : unwritable(common::Reason::WriteFailed);
}

common::Outcome writeVidPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteBlock& out,
                                common::Progress& progress) {
    return writeToMemory(writeVidPicture, picture, drawing, options, out, progress);
}

}  // namespace vistarel::formats
