// Generic image memory services: rows, columns, lines, blocks and QXIFF files reduced to the
// board's own pixel slots, so that they work on any board.
//
// Positions go to the pixel array slots in pieces of at most kWorkPixels, whatever the length
// asked for; file rows use a buffer of their own length. Nothing is bounded by a fixed work area.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_read.h"
#include "qx_internal.h"

namespace norgrab {

namespace {

// Largest piece handed to a pixel array slot in one call; it also sets the size of the point array
// inside each PointBatch.
constexpr int kWorkPixels = 1026;
constexpr size_t kHeaderSize = 242;
// The closing zero is part of the identifier: all six bytes are written and compared.
constexpr char kIdent[6] = {'Q', 'X', 'I', 'F', 'F', '\0'};

using PointSink = int (*)(DEV_T*, uint16_t, const VECT_T*, int, int, void*);

// Collects positions and hands them on in pieces; the buffer advances by count * step.
class PointBatch {
public:
    // Keeps the buffer pointer without copying, so the buffer must outlive the batch. One pointer
    // type serves both directions; with write set, the buffer is only read.
    PointBatch(DEV_T* dev, uint16_t mode, int step, uint8_t* buffer, bool write)
        : dev_(dev), mode_(mode), step_(step), buffer_(buffer), write_(write) {}
    void add(int x, int y) {
        // Positions travel as 16-bit signed values, so a caller has to keep them within that
        // range.
        points_[n_++] = VECT_T{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        // Flushing as soon as the array is full keeps the next add within bounds.
        if (n_ == kWorkPixels) flush();
    }
    // Has to be called at the end: there is no destructor that sends the remaining points, so
    // without it the last partial piece would be lost.
    int finish() {
        flush();
        return total_;
    }

private:
    void flush() {
        if (n_ == 0) return;
        // The place in the buffer follows from the counts the slots returned, so a board's array
        // slot must return the number of points it was given. After a full first piece with step
        // 2, the second starts at byte 1026 * 2 = 2052. The 64-bit product avoids overflow on long
        // transfers.
        uint8_t* at = buffer_ + static_cast<int64_t>(total_) * step_;
        total_ += write_ ? dev_->WritePixelArray(dev_, mode_, points_, n_, step_, at)
                         : dev_->ReadPixelArray(dev_, mode_, points_, n_, step_, at);
        n_ = 0;
    }
    DEV_T* dev_;
    uint16_t mode_;
    int step_;
    uint8_t* buffer_;
    bool write_;
    VECT_T points_[kWorkPixels];
    int n_ = 0;
    int total_ = 0;
};

// Rows through the row-address slots, for boards with RowMode 1.
int rowByAddress(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, uint8_t* buffer,
                 bool write) {
    // The row is fetched once, used and handed back below; a null address means that nothing was
    // moved and nothing needs releasing.
    uint8_t* row = dev->GetRowAdr(dev, mode, y);
    if (!row) return 0;
    if (!write) {
        // Ignores step, which is right only because transferRow sends reads here with step 1
        // alone.
        std::memcpy(buffer, row + x, static_cast<size_t>(count));
    } else if (step == 0) {
        // Step 0 means one value for the whole row, so a fill replaces the loop.
        std::memset(row + x, buffer[0], static_cast<size_t>(count));
    } else {
        for (int i = 0; i < count; ++i) row[x + i] = buffer[static_cast<int64_t>(i) * step];
    }
    return dev->ReleaseRowAdr(dev, mode, y, row);
}

int transferRow(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, uint8_t* buffer,
                bool write) {
    if (!buffer || x < 0 || y < 0 || step < 0) return 0;
    // Cuts the row at the right edge of the area of interest: with XAOISize 512 and x 500, a count
    // of 20 becomes 12. There is no such limit for y here.
    const int64_t limit = static_cast<int64_t>(dev->XAOISize) - x;
    if (count > limit) count = static_cast<int>(limit);
    // Must come before rowByAddress, which casts the count to size_t, where a negative number
    // would turn into a huge length.
    if (count < 0) return count;
    // Reads with a step other than 1 take the pixel slots even on a RowMode 1 board, since the
    // direct read copies the bytes in one run.
    if (dev->Glob && dev->Glob->RowMode == 1 && (write || step == 1))
        return rowByAddress(dev, mode, x, y, count, step, buffer, write);
    PointBatch batch(dev, mode, step, buffer, write);
    for (int i = 0; i < count; ++i) batch.add(x + i, y);
    return batch.finish();
}

int transferCol(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, uint8_t* buffer,
                bool write) {
    // Unlike a row, a column is not cut at the area of interest: all positions go to the board's
    // slot as they are. A count of 0 or less adds no points and returns 0.
    if (!buffer || step < 0) return 0;
    PointBatch batch(dev, mode, step, buffer, write);
    for (int i = 0; i < count; ++i) batch.add(x, y + i);
    return batch.finish();
}

// Bresenham from (x1, y1) to (x2, y2); ties go to the x axis. Points outside the area of
// interest (negative ones included) are left out.
int transferLine(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step,
                 uint8_t* buffer, bool write) {
    if (!buffer || step < 0) return 0;
    PointBatch batch(dev, mode, step, buffer, write);
    // Taken in 64 bits because the difference of two int coordinates may not fit in an int.
    const int64_t dx = x2 > x1 ? int64_t{x2} - x1 : int64_t{x1} - x2;
    const int64_t dy = y2 > y1 ? int64_t{y2} - y1 : int64_t{y1} - y2;
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    // The longer axis advances on every step and the shorter one only when the error term says so,
    // which leaves no gaps in steep lines.
    const bool xMajor = dx >= dy;
    const int64_t big = xMajor ? dx : dy, small = xMajor ? dy : dx;
    // Error term, doubled to stay in whole numbers. From (0, 0) to (4, 2) it starts at 2 * 2 - 4 =
    // 0 and then alternates between 4 and 0, giving (0, 0), (1, 0), (2, 1), (3, 1), (4, 2).
    int64_t e = 2 * small - big;
    int64_t x = x1, y = y1;
    // A point left out takes no room in the buffer either: the bytes belong to the points inside
    // the area, one after the other, and not to the steps of the line.
    auto take = [&] {
        if (x >= 0 && y >= 0 && x < dev->XAOISize && y < dev->YAOISize)
            batch.add(static_cast<int>(x), static_cast<int>(y));
    };
    // The start point is taken before the loop, so a line has big + 1 points, and one of zero
    // length still has one.
    take();
    for (int64_t i = 0; i < big; ++i) {
        if (e <= 0) {
            e += 2 * small;
        } else {
            if (xMajor)
                y += sy;
            else
                x += sx;
            e -= 2 * big - 2 * small;
        }
        if (xMajor)
            x += sx;
        else
            y += sy;
        take();
    }
    return batch.finish();
}

// Writes byte by byte, so the file layout does not depend on the byte order of the machine.
void putLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Sets the area even when it had to be clipped; the error code then only reports the change.
// Without a Glob block both limits are 0 and the area becomes empty.
void memSetAOI(DEV_T* dev, int x, int y, int width, int height) {
    const int xs = dev->Glob ? dev->Glob->XSize : 0, ys = dev->Glob ? dev->Glob->YSize : 0;
    bool clipped = false;
    auto clip = [&clipped](int& v, int lo, int hi) {
        if (v < lo) v = lo, clipped = true;
        if (v > hi) v = hi, clipped = true;
    };
    clip(x, 0, xs);
    clip(y, 0, ys);
    // Uses the x already clipped, so x and y must come first. With XSize 512, x 500 and width 100
    // give width 12; x -10 and width 100 give x 0 and still width 100.
    clip(width, 0, xs - x);
    clip(height, 0, ys - y);
    dev->XAOILeft = static_cast<uint16_t>(x);
    dev->YAOIUpper = static_cast<uint16_t>(y);
    dev->XAOISize = static_cast<uint16_t>(width);
    dev->YAOISize = static_cast<uint16_t>(height);
    if (clipped) qxSetError(dev, QXERR_AOI_CLIPPED);
}

int memReadPixelArray(DEV_T* dev, uint16_t mode, const VECT_T* points, int count, int step,
                      uint8_t* dst) {
    // With step 0 every pixel read lands in the same byte, so the last one remains.
    if (!points || !dst || step < 0) return 0;
    for (int i = 0; i < count; ++i)
        dst[static_cast<int64_t>(i) * step] =
            static_cast<uint8_t>(dev->ReadPixel(dev, mode, points[i].x, points[i].y));
    // Returns the number of points asked for, with a negative count as 0. PointBatch adds these
    // numbers up to find its place in the buffer.
    return std::max(count, 0);
}

int memWritePixelArray(DEV_T* dev, uint16_t mode, const VECT_T* points, int count, int step,
                       const uint8_t* src) {
    if (!points || !src || step < 0) return 0;
    // Step 0 writes src[0] to every point.
    for (int i = 0; i < count; ++i)
        dev->WritePixel(dev, mode, points[i].x, points[i].y, src[static_cast<int64_t>(i) * step]);
    return std::max(count, 0);
}

int memReadRow(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, void* dst) {
    return transferRow(dev, mode, x, y, count, step, static_cast<uint8_t*>(dst), false);
}
int memWriteRow(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, const void* src) {
    // Writing only reads the buffer.
    return transferRow(dev, mode, x, y, count, step,
                       const_cast<uint8_t*>(static_cast<const uint8_t*>(src)), true);
}
int memReadCol(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, void* dst) {
    return transferCol(dev, mode, x, y, count, step, static_cast<uint8_t*>(dst), false);
}
int memWriteCol(DEV_T* dev, uint16_t mode, int x, int y, int count, int step, const void* src) {
    return transferCol(dev, mode, x, y, count, step,
                       const_cast<uint8_t*>(static_cast<const uint8_t*>(src)), true);
}
int memReadLine(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step, uint8_t* dst) {
    return transferLine(dev, mode, x1, y1, x2, y2, step, dst, false);
}
int memWriteLine(DEV_T* dev, uint16_t mode, int x1, int y1, int x2, int y2, int step,
                 const uint8_t* src) {
    return transferLine(dev, mode, x1, y1, x2, y2, step, const_cast<uint8_t*>(src), true);
}

int memReadBlock(DEV_T* dev, uint16_t mode, int x, int y, int width, int height, int step,
                 uint8_t* dst) {
    if (!dst || width < 0 || step < 0) return 0;
    // Rows are spaced by the width asked for, not by what ReadRow delivers. With width 100 and
    // step 3, row 2 starts at byte 600, even if the area of interest cuts each row to 80 pixels.
    const int64_t advance = static_cast<int64_t>(width) * step;
    // A height of 0 or less moves nothing. The counts returned by the rows are dropped, and the
    // block returns 0 in any case.
    for (int64_t row = 0; row < height; ++row)
        dev->ReadRow(dev, mode, x, static_cast<int>(y + row), width, step, dst + row * advance);
    return 0;
}

int memWriteBlock(DEV_T* dev, uint16_t mode, int x, int y, int width, int height, int step,
                  const uint8_t* src) {
    if (!src || width < 0 || step < 0) return 0;
    // With step 0 this is 0 as well, so every row starts at src[0] and the whole block is filled
    // with that one value.
    const int64_t advance = static_cast<int64_t>(width) * step;
    for (int64_t row = 0; row < height; ++row)
        dev->WriteRow(dev, mode, x, static_cast<int>(y + row), width, step, src + row * advance);
    return 0;
}

int memSaveToFile(DEV_T* dev, uint16_t mode, int x, int y, int width, int height, const char* path,
                  int header) {
    // The header stores both sizes in 16 bits, so larger ones are cut to 65535 and the rows
    // written agree with the header.
    width = std::clamp(width, 0, 0xFFFF);
    height = std::clamp(height, 0, 0xFFFF);
    uint8_t head[kHeaderSize] = {};
    std::memcpy(head, kIdent, sizeof kIdent);
    // Width at byte 34 and height at byte 36, low byte first: 640 = 0x0280 is stored as 0x80,
    // 0x02.
    putLE16(head + 34, static_cast<uint16_t>(width));
    putLE16(head + 36, static_cast<uint16_t>(height));
    std::FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) {
        qxSetError(dev, QXERR_FILE_CREATE);
        return 0;
    }
    if (header == 1 && std::fwrite(head, 1, kHeaderSize, file) != kHeaderSize) {
        qxSetError(dev, QXERR_FILE_WRITE);
        std::fclose(file);
        return 0;
    }
    // Room for a board that delivers words in the mode asked for; the file gets bytes.
    std::vector<uint8_t> row(2 * static_cast<size_t>(width) + 2);
    for (int r = 0; r < height; ++r) {
        // Cleared for every row because ReadRow may deliver fewer pixels than asked for. The rest
        // is then written as 0 and not as leftovers of the row before.
        std::fill(row.begin(), row.end(), uint8_t{0});
        dev->ReadRow(dev, mode, x, y + r, width, 1, row.data());
        if (std::fwrite(row.data(), 1, static_cast<size_t>(width), file) !=
            static_cast<size_t>(width)) {
            qxSetError(dev, QXERR_FILE_WRITE);
            break;
        }
    }
    // Buffered data may reach the disk only here, so a full disk can show up as late as the close.
    if (std::fclose(file) != 0) qxSetError(dev, QXERR_FILE_WRITE);
    return 0;
}

int memLoadFromFile(DEV_T* dev, uint16_t mode, int x, int y, int width, int height,
                    const char* path, int header) {
    std::FILE* file = openRegularFile(path);
    if (!file) {
        qxSetError(dev, QXERR_FILE_OPEN);
        return 0;
    }
    // Negative sizes become 0 before the casts to size_t below.
    width = std::max(width, 0);
    height = std::max(height, 0);
    size_t skip = 0;
    if (header == 1) {
        uint8_t head[kHeaderSize];
        if (std::fread(head, 1, kHeaderSize, file) != kHeaderSize) {
            qxSetError(dev, QXERR_FILE_READ);
            std::fclose(file);
            return 0;
        }
        if (std::memcmp(head, kIdent, sizeof kIdent) != 0) {
            qxSetError(dev, QXERR_NOT_QXIFF);
            std::fclose(file);
            return 0;
        }
        // The sizes in the file only limit the request, never enlarge it. Without a header there
        // is nothing to check against, and the rows are taken as exactly width bytes long.
        const int fileWidth = getLE16(head + 34), fileHeight = getLE16(head + 36);
        if (width > fileWidth) width = fileWidth;
        // Bytes left over in each file row: a file 640 wide read with width 512 skips 128 per row.
        // Without this, every row after the first would start in the wrong place.
        skip = static_cast<size_t>(fileWidth - width);
        if (height > fileHeight) height = fileHeight;
    }
    // The extra byte keeps data() pointing at real storage when the width is 0.
    std::vector<uint8_t> row(static_cast<size_t>(width) + 1);
    std::vector<uint8_t> skipped(skip + 1);
    for (int r = 0; r < height; ++r) {
        if (std::fread(row.data(), 1, static_cast<size_t>(width), file) !=
            static_cast<size_t>(width)) {
            // Rows already written to the board stay there; loading just stops at the first short
            // read.
            qxSetError(dev, QXERR_FILE_READ);
            break;
        }
        dev->WriteRow(dev, mode, x, y + r, width, 1, row.data());
        if (skip && std::fread(skipped.data(), 1, skip, file) != skip) {
            qxSetError(dev, QXERR_FILE_READ);
            break;
        }
    }
    std::fclose(file);
    return 0;
}

uint8_t* memGetRowAdr(DEV_T* dev, uint16_t, int) {
    qxSetError(dev, QXERR_NOT_AVAILABLE);
    return nullptr;
}

int memReleaseRowAdr(DEV_T* dev, uint16_t, int, uint8_t*) {
    qxSetError(dev, QXERR_NOT_AVAILABLE);
    return 0;
}

// Copies row by row through the row-address slots of both handles. With the generic slots no
// address is available, so nothing is copied and the error is recorded.
int memCopyDev(DEV_T* dev, DEV_T* dst) {
    if (!dst) {
        qxSetError(dev, QXERR_PARAMETER);
        return 0;
    }
    const int width = std::min(dev->XAOISize, dst->XAOISize);
    const int height = std::min(dev->YAOISize, dst->YAOISize);
    const bool downward = dst->YAOIUpper >= dev->YAOIUpper;
    int result = 0;
    for (int k = 0; k < height; ++k) {
        const int i = downward ? height - 1 - k : k;
        uint8_t* from = dev->GetRowAdr(dev, 0, i);
        uint8_t* to = dst->GetRowAdr(dst, 0, i);
        if (from && to) std::memcpy(to, from, static_cast<size_t>(width));
        // Each address that was obtained is released, even if the other one was refused. The
        // result is that of the last release.
        if (from) result = dev->ReleaseRowAdr(dev, 0, i, from);
        if (to) result = dst->ReleaseRowAdr(dst, 0, i, to);
    }
    return result;
}

void memGetInfo(DEV_T* dev, INFO_T* info) {
    if (!info) return;
    *info = INFO_T{};
    uint8_t block[QX_INFO_SIZE] = {};
    // Anything but a full block counts as no data, and the fields then keep the zeros set above.
    if (dev->ReadEEPROM(dev, 0, QX_INFO_SIZE, block) == QX_INFO_SIZE) {
        auto text = [&block](char* out, size_t size, size_t at) {
            std::memcpy(out, block + at, size);
        };
        // Fields are picked from fixed byte positions, low byte first, so neither the padding of
        // INFO_T nor the byte order of the machine matters.
        info->CheckSum = getLE16(block);
        info->StructSize = getLE16(block + 2);
        text(info->SerialNumber, sizeof info->SerialNumber, 4);
        text(info->Revision, sizeof info->Revision, 20);
        text(info->BoardType, sizeof info->BoardType, 30);
        info->DispMem = getLE16(block + 50);
        info->SysMem = getLE16(block + 52);
        info->AqrMem = getLE16(block + 54);
        info->Color = getLE16(block + 56);
    }
    // The name copy is bounded by the field, always terminated.
    std::memset(info->DriverName, 0, sizeof info->DriverName);
    if (dev->Glob && dev->Glob->DevName)
        std::strncpy(info->DriverName, dev->Glob->DevName, sizeof info->DriverName - 1);
    std::memset(info->DriverRevision, 0, sizeof info->DriverRevision);
    std::memcpy(info->DriverRevision, "May 07 1993", 11);
}

}  // namespace norgrab
