// A 128-byte MacBinary header (file type "PNTG" at 65), the 512-byte MacPaint header, then
// 720 rows of 72 bytes packed with PackBits. MacPaint stores black as 1. The packed data is
// taken as one stream, so a run that crosses a row end goes on in the next row. Rows never
// reached stay white.
#include "core/formats/macpaint_reader.h"

#include <cstring>
#include <new>

#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

constexpr size_t kHeadersSize = 128 + 512;
constexpr uint32_t kWidth = 576, kHeight = 720, kRowBytes = kWidth / 8;

common::Outcome decode(std::span<const uint8_t> file, document::Picture& p,
                       common::Progress& progress) {
    using common::Reason;
    if (file.size() < 69 || std::memcmp(file.data() + 65, "PNTG", 4) != 0)
        return unreadable(Reason::CorruptData);
    if (file.size() < kHeadersSize) return unreadable(Reason::Truncated);
    p.pictureType = document::PictureType::BlackWhite;
    if (auto d = describeFilePicture(p.descriptor, p.pictureType, kWidth, kHeight); !d.isDone())
        return d;
    p.descriptor.compression = 1;
    if (auto a = allocateFilePicture(p); !a.isDone()) return a;
    std::memset(p.pixels.data(), 0xFF, p.descriptor.imageBytes);
    document::fillHeader(p, document::kDefaultPixelsPerMetre, document::kDefaultPixelsPerMetre);
    document::BitmapHeader bh = document::readBitmapHeader(p.bitmapInfo);
    bh.coloursImportant = 2;
    document::writeBitmapHeader(p.bitmapInfo, bh);
    document::fillDefaultPalette(p);

    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    const std::span<const uint8_t> data = file.subspan(kHeadersSize);
    size_t pos = 0;
    uint32_t literal = 0, run = 0;  // bytes still owed by the current control byte
    uint8_t runValue = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        scope.poll(static_cast<int>((y + 1) * 100 / kHeight));
        uint8_t row[kRowBytes];
        uint32_t x = 0;
        while (x < kRowBytes) {
            if (literal > 0) {
                if (pos >= data.size()) return common::Outcome::done();
                row[x++] = data[pos++];
                --literal;
            } else if (run > 0) {
                row[x++] = runValue;
                --run;
            } else {
                if (pos >= data.size()) return common::Outcome::done();
                const uint8_t n = data[pos++];
                if (n < 128) {
                    literal = n + 1u;
                } else {
                    if (pos >= data.size()) return common::Outcome::done();
                    run = 257u - n;
                    runValue = data[pos++];
                }
            }
        }
        uint8_t* dst = p.pictureRow(y);
        for (uint32_t i = 0; i < kRowBytes; ++i) dst[i] = static_cast<uint8_t>(~row[i]);
    }
    return common::Outcome::done();
}

}  // namespace

common::Outcome readMacPaintPicture(std::span<const uint8_t> file, PictureFile& out,
                                    common::Progress& progress) {
    return decodeInto(out, [&](document::Picture& p) { return decode(file, p, progress); });
}

}  // namespace vistarel::formats
