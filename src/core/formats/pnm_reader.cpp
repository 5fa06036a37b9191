// The header is read as tokens (magic, width, height, maximum) separated by any white space
// and comments, on one line or many; the pixels start after the single white-space byte
// that follows the maximum. Rows missing at the end of a short file stay black; a large
// picture (see common::ReadLimits) must be there whole.
#include "core/formats/pnm_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

bool isSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void skipSpaceAndComments(common::ByteReader& r) {
    while (r.has(1)) {
        const uint8_t c = r.data()[r.pos()];
        if (isSpace(c)) {
            r.u8();
        } else if (c == '#') {
            while (r.has(1) && r.data()[r.pos()] != '\n' && r.data()[r.pos()] != '\r') r.u8();
        } else {
            return;
        }
    }
}

// A decimal number of at most 7 digits followed by white space or a comment; -1 otherwise.
long readNumber(common::ByteReader& r) {
    skipSpaceAndComments(r);
    long v = 0;
    int digits = 0;
    while (r.has(1) && r.data()[r.pos()] >= '0' && r.data()[r.pos()] <= '9') {
        if (++digits > 7) return -1;
        v = v * 10 + (r.u8() - '0');
    }
    if (digits == 0 || !r.has(1)) return -1;
    const uint8_t next = r.data()[r.pos()];
    return isSpace(next) || next == '#' ? v : -1;
}

// The header up to the first pixel (in the first bytes of a file of fileSize bytes), checked
// against the limits: the head in p (no pixels), the pixels' offset in `data`.
common::Outcome readHead(std::span<const uint8_t> file, uint64_t fileSize,
                         const common::ReadLimits& limits, document::Picture& p, size_t& data) {
    using common::Reason;
    common::ByteReader r(file);
    if (!r.has(2)) return unreadable(Reason::Truncated);
    if (r.u8() != 'P') return unreadable(Reason::CorruptData);
    const uint8_t kind = r.u8();
    // P1 to P4 and P7 are netpbm too, but not ours to read.
    if (kind != '5' && kind != '6') return unreadable(Reason::UnsupportedVariant);
    if (!r.has(1)) return unreadable(Reason::Truncated);
    if (!(isSpace(r.data()[r.pos()]) || r.data()[r.pos()] == '#'))
        return unreadable(Reason::CorruptData);
    const long width = readNumber(r);
    const long height = readNumber(r);
    const long maximum = readNumber(r);
    if (width < 0 || height < 0 || maximum < 0) {
        // A header cut short, or a field that is no number.
        return unreadable(r.has(1) ? Reason::CorruptData : Reason::Truncated);
    }
    if (width == 0 || height == 0) return unreadable(Reason::CorruptData);
    if (maximum != 255) return unreadable(Reason::UnsupportedVariant);
    // Exactly one white-space byte ends the header, even when a pixel looks like one too.
    if (!isSpace(r.u8())) return unreadable(Reason::CorruptData);

    const bool colour = kind == '6';
    p.pictureType = colour ? document::PictureType::TrueColour : document::PictureType::Grey;
    if (auto d = describeFilePicture(p.descriptor, p.pictureType, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height));
        !d.isDone())
        return d;
    // The samples are stored as they are: a byte of the file fills a byte of the picture.
    const size_t rowBytes = static_cast<size_t>(width) * (colour ? 3 : 1);
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (!common::fillable(limits, pixels, rowBytes * uint64_t(height), fileSize - r.pos()))
        return dataTooShort();
    p.descriptor.compression = 1;
    document::fillHeaderAndPalette(p);
    data = r.pos();
    return common::Outcome::done();
}

size_t rowBytesOf(const document::Picture& p) {
    return size_t{p.width()} * (p.pictureType == document::PictureType::TrueColour ? 3 : 1);
}

// A row of n bytes of the file (n may fall short of the row), as the picture holds it: R,G,B
// turned into B,G,R for each whole pixel, the rest as it is.
void copyRow(const uint8_t* from, size_t n, bool colour, uint8_t* row) {
    std::memcpy(row, from, n);
    if (colour)
        for (size_t x = 0; x + 2 < n; x += 3) std::swap(row[x], row[x + 2]);
}

common::Outcome decode(std::span<const uint8_t> file, const common::ReadLimits& limits,
                       const common::ReleaseHint& release, document::Picture& p,
                       common::Progress& progress) {
    size_t offset = 0;
    if (auto head = readHead(file, file.size(), limits, p, offset); !head.isDone()) return head;
    // Allocating clears the header and palette the head has.
    const auto info = p.bitmapInfo;
    if (auto a = allocateFilePicture(p); !a.isDone()) return a;
    p.bitmapInfo = info;
    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    const size_t rowBytes = rowBytesOf(p), height = p.height();
    const bool colour = p.pictureType == document::PictureType::TrueColour;
    const uint8_t* data = file.data() + offset;
    size_t left = file.size() - offset;
    for (size_t y = 0; y < height && left > 0; ++y) {
        const size_t n = std::min(rowBytes, left);
        copyRow(data, n, colour, p.pictureRow(y));
        data += n;
        left -= n;
        scope.poll(static_cast<int>((y + 1) * 100 / height));
        release(data);
    }
    return common::Outcome::done();
}

}  // namespace

common::Outcome readPnmPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    return decodeInto(out, [&](document::Picture& p) {
        return decode(file, out.limits, out.release, p, progress);
    });
}

common::Outcome readPnmRows(common::FileWindow& file, PictureFile& in, RowConsumer& out,
                            common::Progress& progress) {
    try {
        // The header from a first window; one longer than that (comments) from the whole file.
        document::Picture head;
        size_t offset = 0;
        auto first = file.bytes(0, 64 << 10);
        common::Outcome read = readHead(first, file.size(), in.limits, head, offset);
        if (read.reason() == common::Reason::Truncated && first.size() < file.size()) {
            first = file.bytes(0, static_cast<size_t>(file.size()));
            read = readHead(first, file.size(), in.limits, head, offset);
        }
        if (!read.isDone()) return read;
        if (auto begun = out.begin(head); !begun.isDone()) return begun;
        common::ProgressScope scope(progress, msg::kProgressOpenPicture);
        const size_t rowBytes = rowBytesOf(head), height = head.height();
        const bool colour = head.pictureType == document::PictureType::TrueColour;
        // The whole rows go on straight from the window, a few hundred kilobytes at a time.
        const uint64_t data = file.size() - offset;
        const size_t whole = static_cast<size_t>(std::min<uint64_t>(height, data / rowBytes));
        const size_t batch = std::max<size_t>(1, (256 << 10) / rowBytes);
        uint64_t at = offset;
        for (size_t y = 0; y < whole;) {
            const size_t n = std::min(batch, whole - y);
            const auto rows = file.bytes(at, n * rowBytes);
            if (rows.size() < n * rowBytes) return unreadable(common::Reason::ReadFailed);
            if (auto passed =
                    out.rows(rows.data(), static_cast<ptrdiff_t>(rowBytes), n, RowOrder::Rgb);
                !passed.isDone())
                return passed;
            at += n * rowBytes;
            y += n;
            scope.poll(static_cast<int>(y * 100 / height));
        }
        if (whole == height) return common::Outcome::done();
        // A file cut short: the part of a row that is there, then black rows.
        std::vector<uint8_t> row(rowBytes, 0);
        const auto part = file.bytes(at, static_cast<size_t>(file.size() - at));
        if (part.size() < file.size() - at) return unreadable(common::Reason::ReadFailed);
        copyRow(part.data(), part.size(), colour, row.data());
        for (size_t y = whole; y < height; ++y) {
            if (auto passed =
                    out.rows(row.data(), static_cast<ptrdiff_t>(rowBytes), 1, RowOrder::Bgr);
                !passed.isDone())
                return passed;
            if (y == whole) std::fill(row.begin(), row.end(), 0);
        }
        return common::Outcome::done();
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
}

}  // namespace vistarel::formats
