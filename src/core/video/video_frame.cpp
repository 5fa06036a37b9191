/*
 * Provides the calculations around video grabbing: normalising settings, thinning rows for the
 * live view, converting YUV words to BGR, and turning the result of opening the device into an
 * outcome. It also prepares the picture that receives a grab. Apart from that picture and the
 * callers' output buffers nothing is modified, and no state is kept between calls.
 */
#include "core/video/video_frame.h"

#include <algorithm>
#include <cstdio>

#include "core/common/messages.h"

namespace vistarel::video {

using document::PictureType;

// A value out of range falls back to input 1 instead of the nearest valid one, so 5 becomes 1.
int clampInput(int input) { return input >= 1 && input <= 3 ? input : 1; }

int clampZoom(int zoom) { return zoom == 2 || zoom == 4 || zoom == 6 ? zoom : 4; }

std::string windowTitle(int input, int kind) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Video (E%d,%c)", input, grabsColour(kind) ? 'F' : 'G');
    return buf;
}

void sampleLiveRow(uint8_t first, const uint8_t* odd, size_t oddCount, int zoom, uint8_t* out) {
    const int z = clampZoom(zoom);
    const size_t width = static_cast<size_t>(kGrabWidth / z);
    const size_t step = static_cast<size_t>(z / 2);
    out[0] = first;
    for (size_t j = 1; j < width; ++j) {
        // The first pixel comes separately, so the odd samples start one position late. At zoom 4
        // the step is 2, and out[1] and out[2] take odd[1] and odd[3]. Positions past oddCount
        // become 0.
        const size_t i = j * step - 1;
        out[j] = i < oddCount ? odd[i] : 0;
    }
}

namespace {

uint8_t clampChannel(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

Bgr yuvToBgr(int y, int u, int v) {
    // The factors are in 1024ths, and adding 512 before the shift rounds to the nearest value. For
    // y = 100, u = 128, v = 228 the result is blue 100, green 30, red 237.
    const int ys = 1024 * y;
    const int du = u - 128, dv = v - 128;
    // Arithmetic shifts of negative sums round toward minus infinity, as the tables expect.
    const int blue = (ys + 1773 * du + 512) >> 10;
    const int green = (ys - 344 * du - 715 * dv + 512) >> 10;
    const int red = (ys + 1407 * dv + 512) >> 10;
    return {clampChannel(blue), clampChannel(green), clampChannel(red)};
}

// Two neighbouring pixels share their colour: each word has its own brightness in the high byte,
// while the low bytes hold u in the first word and v in the second.
void convertColourRow(const uint16_t* words, size_t pixelCount, uint8_t* bgr) {
    size_t x = 0;
    for (; x + 1 < pixelCount; x += 2) {
        const uint16_t w0 = words[x], w1 = words[x + 1];
        const int u = w0 & 0xFF, v = w1 & 0xFF;
        const Bgr a = yuvToBgr(w0 >> 8, u, v);
        const Bgr b = yuvToBgr(w1 >> 8, u, v);
        uint8_t* d = bgr + 3 * x;
        d[0] = a.blue, d[1] = a.green, d[2] = a.red;
        d[3] = b.blue, d[4] = b.green, d[5] = b.red;
    }
    if (x < pixelCount) {
        // A last pixel without a partner lacks v, so both colour values are set to the neutral 128
        // and it comes out grey.
        const Bgr a = yuvToBgr(words[x] >> 8, 128, 128);
        uint8_t* d = bgr + 3 * x;
        d[0] = a.blue, d[1] = a.green, d[2] = a.red;
    }
}

bool prepareGrabPicture(document::Picture& p, bool colour) {
    const PictureType type = colour ? PictureType::TrueColour : PictureType::Grey;
    // Equal byte counts are not enough (a grey 1536 x 256 picture has as many bytes as a
    // 768 x 512 one): only a picture of the very size and type is reused.
    const bool reuse = p.hasPicture && p.pictureType == type && p.descriptor.width == kGrabWidth &&
                       p.descriptor.height == kGrabHeight &&
                       p.descriptor.samplesPerPixel == document::samplesFor(type) &&
                       p.descriptor.bitsPerSample == document::bitsFor(type);
    if (!reuse) {
        // The old picture is given up before the new one is described and allocated, so after a
        // false result it is gone.
        document::freePicture(p);
        document::ImageDescriptor d = p.descriptor;
        if (!document::describePicture(d, type, kGrabWidth, kGrabHeight)) return false;
        p.descriptor = d;
        p.pictureType = type;
        if (!document::allocatePicture(p)) return false;
    }
    auto& d = p.descriptor;
    d.compression = 1;
    d.photometric = colour ? 2 : 0;
    d.samplesPerPixel = document::samplesFor(type);
    d.bitsPerSample = 8;
    // This also runs for a reused picture, whose undo data and mask belong to the previous image.
    document::discardUndo(p);
    p.maskState = 0;
    std::fill(p.maskBits.begin(), p.maskBits.end(), uint8_t{0});
    document::fillHeader(p, document::kDefaultPixelsPerMetre, document::kDefaultPixelsPerMetre);
    document::fillDefaultPalette(p);
    // This has to follow fillDefaultPalette, which would otherwise put palette entries back behind
    // the header of a true-colour picture.
    if (colour)
        std::fill(p.bitmapInfo.begin() + document::kBitmapHeaderSize, p.bitmapInfo.end(), 0);
    return true;
}

common::Outcome classifyOpen(bool haveHandle, unsigned code) {
    using common::Outcome;
    using common::Reason;
    // Without a handle the code is not looked at, so even a code of 0 is refused.
    if (!haveHandle) return Outcome::refused(Reason::NoDevice, msg::kVideoNoLibrary);
    if (code == 0 || code == 100) return Outcome::done();
    // A board that does not answer on the decoder's bus (51) is as missing as one whose
    // ports cannot be reached (34).
    if (code == 34 || code == 51) return Outcome::refused(Reason::NoDevice, msg::kVideoNoBoard);
    char buf[32];
    std::snprintf(buf, sizeof buf, msg::kVideoErrorCode, static_cast<int>(code));
    return Outcome::refused(Reason::DeviceError, buf);
}

}  // namespace vistarel::video
