/*
 * Converts between the program's picture, QImage and the byte forms on the clipboard. Copying
 * packs the picture once, builds the BMP file from that same block, and adds a PNG and an image if
 * they can be made. Pasting tries the forms from the most exact to the most general, and a form
 * that is present but unreadable gives way to the next. Foreign images are first written as a
 * packed bitmap by dibOf, so that they enter through the same decoder as a BMP without its file
 * header.
 */
#include "gui/picture/picture_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <cstring>
#include <span>
#include <vector>

#include "core/common/endian.h"
#include "core/common/messages.h"
#include "core/common/progress.h"
#include "core/document/clipboard_dib.h"
#include "core/formats/bmp.h"
#include "core/formats/png.h"
#include "core/formats/registry.h"

namespace vistarel::gui {

using document::Picture;
using document::PictureType;

namespace {

constexpr const char* kBmpMimeType = "image/bmp";
constexpr const char* kPngMimeType = "image/png";
constexpr size_t kFileHeaderSize = 14;

QByteArray bytesOf(std::span<const uint8_t> v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
std::span<const uint8_t> spanOf(const QByteArray& a) {
    return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

// A BMP file around a packed block: the 14-byte file header in front.
QByteArray bmpFileOf(std::span<const uint8_t> block, PictureType type) {
    // Palette entries between the header and the pixels, needed for the pixel offset below. With a
    // 40-byte bitmap header the offset is 14 + 40 + 8 = 62 for black-and-white, 54 for true colour
    // and 14 + 40 + 1024 = 1078 for the others.
    const uint32_t entries = type == PictureType::BlackWhite   ? 2
                             : type == PictureType::TrueColour ? 0
                                                               : 256;
    QByteArray file(qsizetype(kFileHeaderSize + block.size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(file.data());
    p[0] = 'B';
    p[1] = 'M';
    const uint64_t total = kFileHeaderSize + block.size();
    // The size field has 32 bits; a larger total is written as 0 instead of being cut to a wrong
    // number. The reserved bytes 6 to 9 keep the zeros of the fill.
    common::putLE32(p + 2, total > 0xFFFFFFFFu ? 0 : uint32_t(total));
    common::putLE32(p + 10, uint32_t(kFileHeaderSize + document::kBitmapHeaderSize + 4 * entries));
    std::memcpy(p + kFileHeaderSize, block.data(), block.size());
    return file;
}

// A colour with its alpha laid over white.
QRgb overWhite(QRgb c) {
    const int a = qAlpha(c);
    if (a == 255) return c;
    // Adding 127 before the division rounds to the nearest value. Black with alpha 128 gives (0 +
    // 255 * 127 + 127) / 255 = 127, and alpha 0 gives 255, plain white.
    auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { common::putLE16(b.data() + at, v); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { common::putLE32(b.data() + at, v); }

// A packed device-independent bitmap (rows behind the palette) of an image already in one of
// the forms below.
std::vector<uint8_t> dibOf(const QImage& img, int bitCount, const QList<QRgb>& palette) {
    const uint32_t w = uint32_t(img.width()), h = uint32_t(img.height());
    // Rows are padded to whole 32-bit words. Ten 1-bit pixels give (10 + 31) / 32 * 4 = 4 bytes;
    // five 24-bit pixels give (120 + 31) / 32 * 4 = 16. The 64-bit arithmetic keeps the product
    // from wrapping.
    const uint64_t stride = (uint64_t{w} * uint32_t(bitCount) + 31) / 32 * 4;
    const size_t entries = palette.size();
    const size_t header = document::kBitmapHeaderSize + 4 * entries;
    // The zero fill also supplies what is not written below: the compression field at offset 16 (0
    // = uncompressed), the fourth byte of each palette entry and the row padding.
    std::vector<uint8_t> dib(header + size_t(stride * h), 0);
    put32(dib, 0, 40);
    put32(dib, 4, w);
    put32(dib, 8, h);
    put16(dib, 12, 1);
    put16(dib, 14, uint16_t(bitCount));
    put32(dib, 20, uint32_t(stride * h));
    // A DIB stores the resolution as a signed number; a negative one becomes 0, which means none
    // is given.
    put32(dib, 24, uint32_t(std::max(0, img.dotsPerMeterX())));
    put32(dib, 28, uint32_t(std::max(0, img.dotsPerMeterY())));
    put32(dib, 32, uint32_t(entries));
    for (size_t i = 0; i < entries; ++i) {
        const QRgb c = overWhite(palette[qsizetype(i)]);
        dib[document::kBitmapHeaderSize + 4 * i] = uint8_t(qBlue(c));
        dib[document::kBitmapHeaderSize + 4 * i + 1] = uint8_t(qGreen(c));
        dib[document::kBitmapHeaderSize + 4 * i + 2] = uint8_t(qRed(c));
    }
    for (uint32_t r = 0; r < h; ++r) {
        const uchar* src = img.constScanLine(int(h - 1 - r));  // DIB rows are bottom-up
        uint8_t* dst = dib.data() + header + r * stride;
        if (bitCount == 1) {
            // With w = 10, n is 2 and the mask is 0xFF << 6, cut to 0xC0: the second byte keeps
            // its two pixel bits.
            const size_t n = (w + 7) / 8;
            std::memcpy(dst, src, n);
            if (w % 8) dst[n - 1] &= uint8_t(0xFF << (8 - w % 8));  // no stray padding bits
        } else if (bitCount == 8) {
            std::memcpy(dst, src, w);
        } else {
            // This branch reads four bytes a pixel, so the caller must pass a 32-bit image for
            // 24-bit output. The alpha byte is dropped, which is why transparency has to be
            // flattened beforehand.
            const auto* px = reinterpret_cast<const QRgb*>(src);
            for (uint32_t x = 0; x < w; ++x) {
                dst[3 * x] = uint8_t(qBlue(px[x]));
                dst[3 * x + 1] = uint8_t(qGreen(px[x]));
                dst[3 * x + 2] = uint8_t(qRed(px[x]));
            }
        }
    }
    return dib;
}

// The letters "BM" decide between a whole file and a bare block. Once they are found, a failed
// read is final and the bytes are not tried as a block.
bool readBmpBytes(const QByteArray& bytes, Picture& out) {
    common::Progress quiet;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        formats::PictureFile file;
        if (!formats::readBmpPicture(spanOf(bytes), file, quiet).isDone() ||
            !file.picture.hasPicture)
            return false;
        out = std::move(file.picture);
        return true;
    }
    // Some programs offer the bitmap without its file header.
    return document::decodeDib(spanOf(bytes), document::kPixelsBehindPalette, out, nullptr)
        .isDone();
}

// A PNG file through our own reader, as "Bild öffnen" reads it.
bool readPngBytes(const QByteArray& bytes, Picture& out) {
    common::Progress quiet;
    formats::PictureFile file;
    if (!formats::readPngPicture(spanOf(bytes), file, quiet).isDone() || !file.picture.hasPicture)
        return false;
    // A PNG without a resolution gets the program's 300 dpi, as a bitmap without one does.
    auto h = document::readBitmapHeader(file.picture.bitmapInfo);
    // One missing axis replaces both, so a known value is never paired with a default for the
    // other direction.
    if (h.xPixelsPerMetre == 0 || h.yPixelsPerMetre == 0) {
        h.xPixelsPerMetre = h.yPixelsPerMetre = document::kDefaultPixelsPerMetre;
        document::writeBitmapHeader(file.picture.bitmapInfo, h);
    }
    out = std::move(file.picture);
    return true;
}

// The picture as a PNG file by our own writer; empty when it cannot be written.
QByteArray pngFileOf(const Picture& pic) {
    // Running out of memory counts as "cannot be written" here, so a copy goes on with its other
    // forms instead of failing as a whole.
    common::Progress quiet;
    common::ByteBlock file;
    vector::Drawing none;
    try {
        if (!formats::writePngPicture(pic, none, {}, file, quiet).isDone()) return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return bytesOf(file);
}

}  // namespace

QImage imageOfPicture(const Picture& pic) {
    // The row copies below trust the stated size, so the pixel block must hold every row. The
    // product is taken in 64 bits so that it cannot wrap and pass the test.
    if (!pic.hasPicture || uint64_t{pic.stride()} * pic.height() > pic.pixels.size()) return {};
    const int w = int(pic.width()), h = int(pic.height());
    QImage img;
    switch (pic.pictureType) {
        case PictureType::BlackWhite:
            img = QImage(w, h, QImage::Format_Mono);
            if (img.isNull()) return {};
            img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});  // 1 = white
            break;
        case PictureType::Grey:
            img = QImage(w, h, QImage::Format_Grayscale8);
            break;
        case PictureType::Palette: {
            img = QImage(w, h, QImage::Format_Indexed8);
            if (img.isNull()) return {};
            QList<QRgb> table;
            for (int i = 0; i < 256; ++i) {
                const auto e = pic.paletteEntry(size_t(i));
                table << qRgb(e.red, e.green, e.blue);
            }
            img.setColorTable(table);
            break;
        }
        case PictureType::TrueColour:
            // Blue comes first in this format, as in the picture's own rows, so the rows can be
            // copied without swapping channels.
            img = QImage(w, h, QImage::Format_BGR888);
            break;
    }
    if (img.isNull()) return {};
    // Only the bytes that carry pixels are copied, because the row padding of the two sides need
    // not agree. A black-and-white row of 10 pixels takes 2 bytes, a true-colour one 30.
    const size_t rowBytes = pic.pictureType == PictureType::BlackWhite   ? (size_t(w) + 7) / 8
                            : pic.pictureType == PictureType::TrueColour ? 3 * size_t(w)
                                                                         : size_t(w);
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), pic.pictureRow(size_t(y)), rowBytes);
    const auto hdr = document::readBitmapHeader(pic.bitmapInfo);
    // Without a resolution in both directions the image keeps the one QImage gave it.
    if (hdr.xPixelsPerMetre > 0 && hdr.yPixelsPerMetre > 0) {
        img.setDotsPerMeterX(hdr.xPixelsPerMetre);
        img.setDotsPerMeterY(hdr.yPixelsPerMetre);
    }
    return img;
}

bool pictureOfImage(const QImage& source, Picture& out) {
    // Emptied first, so that each early return below leaves `out` without a picture.
    document::freePicture(out);
    if (source.isNull()) return false;
    // The picture's sizes are 16-bit; refuse before any large copy is made.
    if (source.width() > 0xFFFF || source.height() > 0xFFFF ||
        uint64_t(source.width()) * uint64_t(source.height()) * 3 > document::kMaxPixelBytes)
        return false;
    QImage img = source;
    // With a ratio of 2 the painter below would draw a 200 x 100 image over only 100 x 50 pixels
    // of `flat`. At ratio 1 one image pixel covers one target pixel.
    img.setDevicePixelRatio(1);
    std::vector<uint8_t> dib;
    switch (img.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: {
            // MonoLSB keeps its leftmost pixel in the lowest bit, while a DIB wants it in the
            // highest; the conversion reorders the bits.
            img = img.convertToFormat(QImage::Format_Mono);
            QList<QRgb> table = img.colorTable();
            // A mono image without a colour table shows 0 as white, 1 as black.
            if (table.size() < 2) table = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
            dib = dibOf(img, 1, table.mid(0, 2));
            break;
        }
        case QImage::Format_Indexed8: {
            // Brought to exactly 256 entries, padded with black, so that every possible index byte
            // has a colour.
            QList<QRgb> table = img.colorTable().mid(0, 256);
            while (table.size() < 256) table << qRgb(0, 0, 0);
            dib = dibOf(img, 8, table);
            break;
        }
        case QImage::Format_Grayscale8: {
            QList<QRgb> ramp;
            for (int i = 0; i < 256; ++i) ramp << qRgb(i, i, i);
            dib = dibOf(img, 8, ramp);
            break;
        }
        default: {
            // The general way for all other formats: drawing over a white 32-bit image blends any
            // transparency and leaves the layout dibOf expects for 24 bits. The resolution is
            // carried over by hand, as the new image does not take it from `img`.
            QImage flat(img.size(), QImage::Format_RGB32);
            if (flat.isNull()) return false;
            flat.fill(Qt::white);
            flat.setDotsPerMeterX(img.dotsPerMeterX());
            flat.setDotsPerMeterY(img.dotsPerMeterY());
            {
                // The block ends the painter before the rows of `flat` are read.
                QPainter p(&flat);
                p.drawImage(0, 0, img);
            }
            dib = dibOf(flat, 24, {});
            break;
        }
    }
    return document::decodeDib(dib, document::kPixelsBehindPalette, out, nullptr).isDone();
}

bool pictureOfMimeData(const QMimeData& data, Picture& out) {
    // The order matters: the private block keeps the picture exactly, whereas the image at the end
    // may have been converted on its way. `out` is emptied only after every form has failed.
    if (data.hasFormat(kPictureMimeType) &&
        document::unpackPicture(spanOf(data.data(kPictureMimeType)), out))
        return true;
    if (data.hasFormat(kBmpMimeType) && readBmpBytes(data.data(kBmpMimeType), out)) return true;
    if (data.hasFormat(kPngMimeType) && readPngBytes(data.data(kPngMimeType), out)) return true;
    if (data.hasImage() && pictureOfImage(qvariant_cast<QImage>(data.imageData()), out))
        return true;
    document::freePicture(out);
    return false;
}

bool clipboardOffersPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Looks at the offered types without decoding, so a paste may still fail after a true answer.
    return data && (data->hasFormat(kPictureMimeType) || data->hasFormat(kBmpMimeType) ||
                    data->hasFormat(kPngMimeType) || data->hasImage());
}

bool copyPictureToClipboard(const Picture& pic) {
    common::ByteBlock block;
    // Packed before anything else, so a failure leaves the clipboard as it was.
    if (!document::packPicture(pic, block)) return false;
    auto* data = new QMimeData;
    data->setData(kPictureMimeType, bytesOf(block));
    // Works only because the packed block is itself laid out as a bitmap: header, palette, pixels.
    data->setData(kBmpMimeType, bmpFileOf(block, pic.pictureType));
    // Swapping with an empty block frees the packed copy before the PNG and the image take memory
    // of their own; clear() would not have to release it.
    common::ByteBlock().swap(block);
    // Our own PNG beside the image, so that the four types arrive as they are (1-bit grey,
    // grey, palette, colour) with their resolution.
    if (const QByteArray png = pngFileOf(pic); !png.isEmpty()) data->setData(kPngMimeType, png);
    const QImage img = imageOfPicture(pic);
    if (!img.isNull()) data->setImageData(img);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Ownership of `data` passes to the clipboard; it must not be deleted here.
    clipboard->setMimeData(data);
    // The clipboard may refuse (no owner could be set): then it does not hold our block.
    const QMimeData* now = clipboard->mimeData();
    return now && now->hasFormat(kPictureMimeType);
}

}  // namespace vistarel::gui
