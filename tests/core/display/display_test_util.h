// Small pictures for the display tests, with buffers of exactly the size the geometry needs,
// so that the sanitizers catch any read past a row or past the last row.
#pragma once

#include <cstdint>

#include "core/document/picture.h"

namespace vistarel::display::testing {

inline document::Picture makePicture(document::PictureType t, uint32_t w, uint32_t h,
                                     bool withMask = false, uint32_t seed = 1) {
    using namespace document;
    Picture p;
    describePicture(p.descriptor, t, w, h);
    p.pictureType = t;
    p.pixels.assign(p.stride() * h, 0);
    uint32_t s = seed;
    for (auto& b : p.pixels) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    fillHeaderAndPalette(p);
    if (t == PictureType::Palette) {  // a palette that is not the cube, so mistakes show
        for (int i = 0; i < 256; ++i)
            p.setPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>(i * 7));
    }
    if (withMask) {
        p.maskBits.assign(p.maskStride() * h, 0);
        for (auto& b : p.maskBits) {
            s = s * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(s >> 24);
        }
        p.maskState = 1;
    }
    p.hasPicture = true;
    return p;
}

inline constexpr document::PictureType kAllTypes[] = {
    document::PictureType::BlackWhite, document::PictureType::Grey, document::PictureType::Palette,
    document::PictureType::TrueColour};

}  // namespace vistarel::display::testing
