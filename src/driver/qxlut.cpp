// Generic look-up-table services: build a table for LUT[t] of the board and hand it to the
// board's WriteLUTEntrys slot. Tables have at most 256 entries; other numbers or sizes are refused.
#include "qx_internal.h"

namespace norgrab {

namespace {

constexpr int kLutCount = 16;
constexpr int kLutEntries = 256;

// The table record for number t, or null after error 23.
const LUT_T* lutOf(DEV_T* dev, int table) {
    // The size test protects the callers, which build their entries in local arrays of kLutEntries
    // and loop up to Size.
    if (!dev->Glob || table < 0 || table >= kLutCount || dev->Glob->LUT[table].Size > kLutEntries) {
        qxSetError(dev, QXERR_LUT_NUMBER);
        return nullptr;
    }
    return &dev->Glob->LUT[table];
}

// The three arrays are parallel: one index, 0 to 15, picks the red, green and blue part of the
// same colour.
constexpr uint8_t kEgaRed[16] = {0, 0, 0, 0, 112, 112, 252, 52, 252, 0, 36, 0, 252, 176, 112, 196};
constexpr uint8_t kEgaGreen[16] = {0, 0, 112, 112, 0, 0, 252, 52, 252, 0, 252, 252, 20, 0, 72, 196};
constexpr uint8_t kEgaBlue[16] = {0,   112, 0,  112, 0,  112, 36, 52,
                                  252, 252, 36, 252, 20, 252, 0,  196};

}  // namespace

// Draws a straight line through (x1, y1) and (x2, y2), both given on a 0 to 255 scale whatever the
// size and resolution of the table.
int16_t lutWriteLUTRamp(DEV_T* dev, int16_t table, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const LUT_T* lut = lutOf(dev, table);
    if (!lut) return 0;
    const int n = lut->Size, r = lut->Resolution;
    // Scales a position to a table index: with 16 entries, x 255 becomes 255 * 15 / 255 = 15; with
    // 256 entries it stays 255.
    const float a = static_cast<float>(x1 * (n - 1)) / 255.0f;
    float b = static_cast<float>(x2 * (n - 1)) / 255.0f;
    // Equal positions would divide by zero below. The tiny distance makes the line so steep that
    // it acts as a step, which the two binary tables rely on.
    if (a == b) b = a + 0.001f;
    const int low = (r - 1) * y1 / 255, high = (r - 1) * y2 / 255;
    uint16_t entries[kLutEntries] = {};
    // The line is not held level outside its end points but goes on with the same slope. With 256
    // entries and levels, from (100, 50) to (200, 150), entry 60 is 50 - 40 = 10, and entry 40
    // would be -10 and becomes 0.
    for (int i = 0; i < n; ++i) {
        float v = static_cast<float>(low) +
                  (static_cast<float>(i) - a) * static_cast<float>(high - low) / (b - a);
        if (!(v >= 0.0f)) v = 0.0f;  // also catches NaN
        if (v > 255.0f) v = 255.0f;
        entries[i] = static_cast<uint16_t>(v);
    }
    return dev->WriteLUTEntrys(dev, table, 0, static_cast<int16_t>(n), entries);
}

// Calls the slot and not lutWriteLUTRamp, so a board with its own ramp is used here too.
int16_t lutWriteLUTLin(DEV_T* dev, int16_t t) { return dev->WriteLUTRamp(dev, t, 0, 0, 255, 255); }
int16_t lutWriteLUTLinInv(DEV_T* dev, int16_t t) {
    return dev->WriteLUTRamp(dev, t, 0, 255, 255, 0);
}
// With 256 entries and levels and threshold 128, entries 0 to 128 become 0 and 129 to 255 become
// 255: the threshold itself still belongs to the lower part.
int16_t lutWriteLUTBin(DEV_T* dev, int16_t t, int16_t threshold) {
    return dev->WriteLUTRamp(dev, t, threshold, 0, threshold, 255);
}
int16_t lutWriteLUTBinInv(DEV_T* dev, int16_t t, int16_t threshold) {
    return dev->WriteLUTRamp(dev, t, threshold, 255, threshold, 0);
}

// The table number picks the bits of the index: 3 takes the top three, 4 the middle three, 5 the
// lowest two.
int16_t lutWriteLUT332(DEV_T* dev, int16_t table) {
    int mask, divisor, levels;
    switch (table) {
        case 3:
            mask = 0xE0, divisor = 32, levels = 7;
            break;
        case 4:
            mask = 0x1C, divisor = 4, levels = 7;
            break;
        case 5:
            mask = 0x03, divisor = 1, levels = 3;
            break;
        default:
            qxSetError(dev, QXERR_LUT_NUMBER);
            return 0;
    }
    const LUT_T* lut = lutOf(dev, table);
    if (!lut) return 0;
    // Whole-number step between levels: 256 / 7 = 36 and 256 / 3 = 85. Index 0xB6 then gives 5 *
    // 36 = 180 in tables 3 and 4 and 2 * 85 = 170 in table 5.
    const int n = lut->Size, step = lut->Resolution / levels;
    uint16_t entries[kLutEntries] = {};
    for (int i = 0; i < n; ++i) entries[i] = static_cast<uint16_t>(((i & mask) / divisor) * step);
    return dev->WriteLUTEntrys(dev, table, 0, static_cast<int16_t>(n), entries);
}

int16_t lutWriteLUTEGACol(DEV_T* dev, int16_t table) {
    const uint8_t* colour;
    switch (table) {
        case 3:
        case 6:
            colour = kEgaRed;
            break;
        case 4:
        case 7:
            colour = kEgaGreen;
            break;
        case 5:
        case 8:
            colour = kEgaBlue;
            break;
        default:
            qxSetError(dev, QXERR_LUT_NUMBER);
            return 0;
    }
    uint16_t entries[16];
    for (int i = 0; i < 16; ++i) entries[i] = colour[i];
    // Only entries 0 to 15 are passed on, with the colour values as they stand, not scaled by
    // Resolution.
    return dev->WriteLUTEntrys(dev, table, 0, 16, entries);
}

int16_t lutWriteLUTVGACol(DEV_T* dev, int16_t) {
    qxSetError(dev, QXERR_NOT_AVAILABLE);
    return 0;
}

}  // namespace norgrab
