// The print job of a picture, made without any printer at hand.
//
// Grey pictures are halftoned here, at the printer's resolution, into a 1-bit bitmap (rows
// bottom-up, 1 = white, rows padded to 4 bytes), which a printer receives either as bitmap or
// as PostScript image code. Every other picture type is handed on whole and scaled into its
// box on the page. The PostScript job is complete: a prologue that makes one unit one device
// pixel with the origin at the top left corner of the page and y running down, the page's
// image code, then showpage.
//
// Sizes: the placement is in millimetres, turned into device pixels with trunc(mm * dpi /
// 25.4). Non-positive, non-finite and huge values are refused; a box too small to take the
// picture's column and row map (narrower than 8 or lower than 2 device pixels) prints nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/halftone.h"

namespace vistarel::print {

inline constexpr double kMaxPrintMillimetres = 2000;  // each size and |origin|
inline constexpr int kMaxPrintDpi = 9600;
inline constexpr int kDefaultPrintDpi = 300;

// Where the picture goes on the page, in millimetres from the top left corner.
struct PrintPlacement {
    double x0 = 10, y0 = 10, width = 50, height = 50;
};

struct Resolution {
    int x = kDefaultPrintDpi, y = kDefaultPrintDpi;
};

struct PrintOptions {
    PrintPlacement placement;
    Resolution resolution;
    processing::ScreenType screen = processing::ScreenType::Dot;
    processing::GradationTable gradation = processing::identityGradation();
};

// The steps below report a common::Outcome: done when there is something to print; refused
// (OutOfRange) for a size or resolution out of range ("Diese Druckgröße ist nicht möglich !")
// and for a box too small to print anything ("Das Bild ist für den Druck zu klein !");
// refused (NotPossibleForPicture) without a picture of a type the step takes; out of memory.

// Box on the page in device pixels.
struct DeviceBox {
    int64_t x0 = 0, y0 = 0;
    uint32_t width = 0, height = 0;
};

// 1-bit halftone at the printer's resolution, placed at box.x0, box.y0.
struct HalftoneBitmap {
    DeviceBox box;              // box.width is a multiple of 8
    size_t stride = 0;          // (width / 8) rounded up to a multiple of 4
    std::vector<uint8_t> bits;  // rows bottom-up
    const uint8_t* storageRow(size_t r) const { return bits.data() + r * stride; }
};

// Millimetres to device pixels, truncated.
int64_t millimetresToPixels(double mm, int dpi);
bool placementValid(const PrintPlacement& p, Resolution r);

// Height in mm that keeps the picture's proportions for the given width, with the picture's
// own x and y resolution (taken as equal when one is missing).
double proportionalHeight(const document::Picture& picture, double widthMm);

// Halftones a grey picture into its box under the progress window "Dithern".
common::Outcome halftoneForPrint(const document::Picture& picture, const PrintOptions& options,
                                 HalftoneBitmap& out, common::Progress& progress);
// The box of a picture printed scaled (every type but grey): width rounded down to a multiple
// of 8 the way the printer driver wants it.
common::Outcome scaledBox(const PrintPlacement& placement, Resolution r, DeviceBox& out);

// The page's PostScript image code for a halftone bitmap (after the prologue's device space).
std::string halftonePostScript(const HalftoneBitmap& bitmap);
// The page's PostScript image code for a picture scaled into a box (not for grey pictures,
// which are halftoned: a grey picture is drawn as it is).
std::string scaledPostScript(const document::Picture& picture, const DeviceBox& box);
// A complete PostScript job: prologue for the resolution, the page's code, showpage.
std::string postScriptJob(const std::string& pageCode, Resolution r);

// The whole job a PostScript printer receives for the picture; halftoned when it is grey.
common::Outcome makePostScriptJob(const document::Picture& picture, const PrintOptions& options,
                                  std::string& job, common::Progress& progress);

}  // namespace vistarel::print
