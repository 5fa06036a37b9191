/*
 * Turns a picture and a placement in millimetres into a 1-bit device bitmap or into the text of a
 * PostScript job. makePostScriptJob chains the steps: grey pictures pass through halftoneForPrint
 * and halftonePostScript, the others get a box from scaledBox and are written whole by
 * scaledPostScript. Both kinds of page code use gs, gr and CB, so they work only inside the
 * prologue that postScriptJob puts in front. The steps share no state beyond their arguments, and
 * results are handed over only on success.
 */
#include "core/print/print_job.h"

#include <charconv>
#include <cmath>
#include <new>

#include "core/common/messages.h"

namespace vistarel::print {

namespace {

// A size or resolution that cannot be placed on the page.
common::Outcome sizeRefused() {
    return common::Outcome::refused(common::Reason::OutOfRange, msg::kPrintSizeRefused);
}

// A box too small to hold a single printed row of eight pixels.
common::Outcome tooSmall() {
    return common::Outcome::refused(common::Reason::OutOfRange, msg::kPrintTooSmall);
}

using document::PictureType;

// One print's bitmap may be as large as one picture's pixels, no larger.
constexpr uint64_t kMaxBitmapBytes = document::kMaxPixelBytes;

// An int64_t takes at most 20 characters with its sign, so the buffer always suffices and the
// error code need not be looked at.
void put(std::string& s, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// Appends "  " then the numbers separated by blanks between the given words.
template <typename... Parts>
void line(std::string& s, const Parts&... parts) {
    s += "  ";
    (
        [&] {
            // A bool or a single char counts as arithmetic too and would come out as a number, so
            // words must be passed as strings.
            if constexpr (std::is_arithmetic_v<Parts>)
                put(s, static_cast<int64_t>(parts));
            else
                s += parts;
        }(),
        ...);
    s += '\n';
}

// High digit first, as readhexstring reads them: 0xA5 becomes "a5". A row of n bytes takes 2 * n +
// 1 characters, which the reserve calls below count on.
void appendHex(std::string& s, const uint8_t* bytes, size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        s += kHex[bytes[i] >> 4];
        s += kHex[bytes[i] & 15];
    }
    s += '\n';
}

// Refusing NaN and infinity here keeps them from the integer cast in millimetresToPixels, which is
// undefined for them. Only origins may be zero or negative.
bool boxValid(double v, bool mayBeNegative) {
    return std::isfinite(v) && v <= kMaxPrintMillimetres &&
           (mayBeNegative ? v >= -kMaxPrintMillimetres : v > 0);
}

}  // namespace

// Truncation goes towards zero on both sides: at 300 dpi, 50 mm is 590.55 and gives 590, while -10
// mm is -118.11 and gives -118. The value must have passed placementValid, or the cast may
// overflow.
int64_t millimetresToPixels(double mm, int dpi) {
    // A hair added so that a size typed in decimals that lands on a whole pixel (25.4 mm at
    // 300 dpi) does not lose that pixel to binary rounding.
    return static_cast<int64_t>(std::trunc(mm * dpi / 25.4 + (mm < 0 ? -1e-7 : 1e-7)));
}

// Within these limits no side exceeds 2000 * 9600 / 25.4, that is 755905 pixels.
bool placementValid(const PrintPlacement& p, Resolution r) {
    return r.x >= 1 && r.x <= kMaxPrintDpi && r.y >= 1 && r.y <= kMaxPrintDpi &&
           boxValid(p.x0, true) && boxValid(p.y0, true) && boxValid(p.width, false) &&
           boxValid(p.height, false);
}

// Pixels divided by pixels per metre give the true size of each side. With 600 x 400 pixels at
// 10000 and 5000 per metre, the sides are 0.06 m and 0.08 m, so a width of 50 mm gives a height of
// 66.7 mm. When one resolution is missing both are replaced, since mixing a real one with 1 would
// distort the ratio.
double proportionalHeight(const document::Picture& picture, double widthMm) {
    const auto h = document::readBitmapHeader(picture.bitmapInfo);
    double xppm = h.xPixelsPerMetre, yppm = h.yPixelsPerMetre;
    if (xppm <= 0 || yppm <= 0) xppm = yppm = 1;
    if (picture.width() == 0) return widthMm;
    return widthMm * (picture.height() / yppm) / (picture.width() / xppm);
}

common::Outcome halftoneForPrint(const document::Picture& picture, const PrintOptions& options,
                                 HalftoneBitmap& out, common::Progress& progress) {
    const PrintPlacement& p = options.placement;
    const Resolution r = options.resolution;
    if (!picture.hasPicture || picture.pictureType != PictureType::Grey)
        return common::Outcome::refused(common::Reason::NotPossibleForPicture,
                                        msg::kNotForPictureType);
    if (!placementValid(p, r)) return sizeRefused();
    // Rounded down to whole bytes of eight pixels: 590 becomes 584.
    const int64_t w = millimetresToPixels(p.width, r.x) / 8 * 8;
    const int64_t h = millimetresToPixels(p.height, r.y);
    // The column and row maps divide by width - 1 and height - 1.
    if (w < 8 || h < 2) return tooSmall();
    // A width of 584 needs 73 bytes, padded to 76. The limit is then tested by division so that
    // stride * h cannot overflow; h is at least 2 by now.
    const uint64_t stride = (static_cast<uint64_t>(w) / 8 + 3) & ~uint64_t{3};
    if (w > UINT32_MAX || h > UINT32_MAX || stride > kMaxBitmapBytes / static_cast<uint64_t>(h))
        return sizeRefused();

    // Filled locally and moved to the caller at the end, so any failure leaves out untouched.
    HalftoneBitmap bitmap;
    bitmap.box = {millimetresToPixels(p.x0, r.x), millimetresToPixels(p.y0, r.y),
                  static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    bitmap.stride = static_cast<size_t>(stride);
    try {
        bitmap.bits.assign(bitmap.stride * static_cast<size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
    const processing::GreyImage source{picture.pixels.data(), picture.stride(), picture.width(),
                                       picture.height()};
    common::ProgressScope scope(progress, msg::kDitherProgress);
    if (!processing::halftonePicture(source, bitmap.box.width, bitmap.box.height, options.screen,
                                     options.gradation, bitmap.bits.data(), bitmap.bits.size(),
                                     bitmap.stride, &progress))
        return common::Outcome::outOfMemory();
    out = std::move(bitmap);
    return common::Outcome::done();
}

common::Outcome scaledBox(const PrintPlacement& p, Resolution r, DeviceBox& out) {
    if (!placementValid(p, r)) return sizeRefused();
    // Seven pixels come off before rounding, so 590 gives 576 where halftoneForPrint gives 584,
    // and at least 15 pixels are needed to reach 8. Narrower boxes end at 0 and are refused below.
    const int64_t w = (millimetresToPixels(p.width, r.x) - 7) / 8 * 8;
    const int64_t h = millimetresToPixels(p.height, r.y);
    if (w < 8 || h < 2) return tooSmall();
    if (w > UINT32_MAX || h > UINT32_MAX) return sizeRefused();
    out = {millimetresToPixels(p.x0, r.x), millimetresToPixels(p.y0, r.y), static_cast<uint32_t>(w),
           static_cast<uint32_t>(h)};
    return common::Outcome::done();
}

std::string halftonePostScript(const HalftoneBitmap& b) {
    const int64_t w = b.box.width, h = b.box.height, x0 = b.box.x0, y0 = b.box.y0;
    // The row as sent leaves out the stride padding: a 584 pixel row is 73 bytes, not 76. It must
    // equal the length of bytestr, which readhexstring fills once per row.
    const size_t rowBytes = static_cast<size_t>((w + 7) / 8);
    std::string s;
    s.reserve(static_cast<size_t>(h) * (2 * rowBytes + 1) + 256);
    line(s, "/bytestr ", rowBytes, " string def");
    line(s, "gs ", w, " ", h, " ", x0, " ", y0, " CB");
    // Maps the unit square, into which image draws, onto the box.
    line(s, "save ", x0, " ", y0, " translate ", w, " ", h, " scale");
    line(s, w, " ", h, " 1");
    // Unit y = 1 maps to row 0, and because y runs down the page that is the lower edge of the
    // box.
    line(s, "[", w, " 0 0 ", -h, " 0 ", h, "]");
    // The rows are read from the job text itself, so the hex digits must directly follow the image
    // operator.
    line(s, "{currentfile bytestr readhexstring pop} bind");
    line(s, "image");
    // The stored rows run bottom-up; the matrix above puts the first one at the bottom.
    for (size_t r = 0; r < static_cast<size_t>(h); ++r) appendHex(s, b.storageRow(r), rowBytes);
    line(s, "restore");
    line(s, "gr");
    return s;
}

std::string scaledPostScript(const document::Picture& picture, const DeviceBox& box) {
    const int64_t pw = picture.width(), ph = picture.height();
    const int64_t w = box.width, h = box.height, x0 = box.x0, y0 = box.y0;
    const PictureType type = picture.pictureType;
    const bool bw = type == PictureType::BlackWhite;
    const bool colour = type == PictureType::Palette || type == PictureType::TrueColour;
    // For a picture 100 pixels wide this is 13 bytes in black and white, 300 in colour and 100 in
    // grey.
    const size_t rowBytes = static_cast<size_t>(bw ? (pw + 7) / 8 : colour ? 3 * pw : pw);
    std::string s;
    s.reserve(static_cast<size_t>(ph) * (2 * rowBytes + 1) + 256);
    line(s, "/bytestr ", rowBytes, " string def");
    line(s, "gs ", w, " ", h, " ", x0, " ", y0, " CB");
    line(s, "save ", x0, " ", y0, " translate ", w, " ", h, " scale");
    line(s, pw, " ", ph, bw ? " 1" : " 8");
    line(s, "[", pw, " 0 0 ", -ph, " 0 ", ph, "]");
    line(s, "{currentfile bytestr readhexstring pop} bind");
    // "false 3" means one data source with three interleaved components.
    line(s, colour ? "false 3 colorimage" : "image");
    // One row, reused for the whole picture. It stays empty for the types whose stored rows are
    // sent as they are.
    std::vector<uint8_t> rgb(colour ? rowBytes : 0);
    for (size_t r = 0; r < static_cast<size_t>(ph); ++r) {
        const uint8_t* row = picture.storageRow(r);
        // Stored pixels are B, G, R, but colorimage expects R, G, B.
        if (type == PictureType::TrueColour) {
            for (size_t x = 0; x < static_cast<size_t>(pw); ++x) {
                rgb[3 * x] = row[3 * x + 2];
                rgb[3 * x + 1] = row[3 * x + 1];
                rgb[3 * x + 2] = row[3 * x];
            }
            row = rgb.data();
        } else if (type == PictureType::Palette) {
            // The image code carries no colour table, so indices are resolved to colours here.
            for (size_t x = 0; x < static_cast<size_t>(pw); ++x) {
                const auto e = picture.paletteEntry(row[x]);
                rgb[3 * x] = e.red;
                rgb[3 * x + 1] = e.green;
                rgb[3 * x + 2] = e.blue;
            }
            row = rgb.data();
        }
        appendHex(s, row, rowBytes);
    }
    line(s, "restore");
    line(s, "gr");
    return s;
}

// The page code is inserted unchanged and must end with a line end, because "restore" is appended
// right behind it. Both resolutions must be at least 1, as the job divides by them.
std::string postScriptJob(const std::string& pageCode, Resolution r) {
    std::string s =
        "%!PS-Adobe-3.0\n"
        "%%Creator: Vistarel\n"
        "%%Title: Vistarel\n"
        "%%LanguageLevel: 2\n"
        "%%Pages: 1\n"
        "%%EndComments\n"
        "%%BeginProlog\n"
        "/gs { gsave } bind def\n"
        "/gr { grestore } bind def\n"
        "% width height x y CB: clip to that box\n"
        "/CB { newpath moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath clip\n"
        "      newpath } bind def\n"
        "%%EndProlog\n"
        "%%Page: 1 1\n"
        "save\n"
        "% One unit is one device pixel; the origin is the top left corner, y runs down.\n"
        "0 currentpagedevice /PageSize get 1 get translate\n";
    // At 300 dpi one unit becomes 72 / 300 = 0.24 points; the negative y scale turns the axis
    // downwards from the top edge set just before.
    s += "72 ";
    put(s, r.x);
    s += " div 72 ";
    put(s, r.y);
    s += " div neg scale\n";
    // Snapped to a whole device pixel, so the halftone's dots meet the printer's one to one.
    s += "0 0 transform round exch round exch itransform translate\n";
    s += pageCode;
    s += "restore\nshowpage\n%%Trailer\n%%EOF\n";
    return s;
}

common::Outcome makePostScriptJob(const document::Picture& picture, const PrintOptions& options,
                                  std::string& job, common::Progress& progress) {
    try {
        // Grey is handled before the test for a missing picture because halftoneForPrint makes
        // that test itself.
        if (picture.pictureType == PictureType::Grey) {
            HalftoneBitmap bitmap;
            const common::Outcome st = halftoneForPrint(picture, options, bitmap, progress);
            if (!st.isDone()) return st;
            job = postScriptJob(halftonePostScript(bitmap), options.resolution);
            return common::Outcome::done();
        }
        if (!picture.hasPicture)
            return common::Outcome::refused(common::Reason::NotPossibleForPicture, msg::kNoPicture);
        DeviceBox box;
        const common::Outcome st = scaledBox(options.placement, options.resolution, box);
        if (!st.isDone()) return st;
        job = postScriptJob(scaledPostScript(picture, box), options.resolution);
        return common::Outcome::done();
    } catch (const std::bad_alloc&) {
        // Catches failed allocations while the job text is built; the halftone bitmap's own is
        // already handled in halftoneForPrint.
        return common::Outcome::outOfMemory();
    }
}

}  // namespace vistarel::print
