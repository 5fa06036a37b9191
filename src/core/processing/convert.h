// Conversion of the picture between its four types: black-and-white, grey, palette and true
// colour.
//
//   from \ to   | S/W                       | grey              | palette             | true colour
//   S/W         | nothing                   | -                 | -                   | -
//   grey        | greyToBlackWhite          | -                 | -                   |
//   paletteToTrueColour palette     | paletteToGrey + S/W       | paletteToGrey     | - |
//   paletteToTrueColour true colour | trueColourToGrey + S/W    | trueColourToGrey  |
//   trueColourToPalette | -
//
// Every conversion either completes or leaves the picture as it was (a two-step conversion to
// S/W may stop after the first step: the picture is grey then). Each one that changed the
// picture discards the undo copy (no conversion can be undone) and sets pictureModified. The
// mask is kept, except by the S/W conversion, which may change the size and replaces every
// buffer.
#pragma once

#include <cstdint>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/halftone.h"

namespace vistarel::processing {

// Every conversion reports a common::Outcome:
//   cancelled      the user pressed Esc; the picture is unchanged;
//   out of memory  a buffer could not be had; the picture is unchanged;
//   refused        OutOfRange: a new S/W size outside 1 .. kMaxConvertSide
//                  ("Die neue Breite und Höhe ..."); NotPossibleForPicture: the picture's type
//                  cannot be converted to the target ("Diese Konvertierung ...").

// Largest new width or height of the S/W conversion (the picture's size fields are 16-bit).
inline constexpr uint32_t kMaxConvertSide = 65535;

// Palette -> grey through the palette (no progress window).
common::Outcome paletteToGrey(document::Picture& p);
// True colour -> grey, in place ("Echtfarbbild konvertieren", no cancel).
common::Outcome trueColourToGrey(document::Picture& p, common::Progress& progress);
// Palette or grey -> true colour through the palette ("Echtfarbbild konvertieren", no cancel).
common::Outcome paletteToTrueColour(document::Picture& p, common::Progress& progress);
// True colour -> 256-colour palette by median cut; Esc while counting or assigning colours
// cancels.
common::Outcome trueColourToPalette(document::Picture& p, common::Progress& progress);
// Grey -> black-and-white at the new size with the given screen ("Konvertieren", no cancel).
// The gradation is applied before dithering; the conversion dialog always passes the identity.
common::Outcome greyToBlackWhite(document::Picture& p, uint32_t newWidth, uint32_t newHeight,
                                 ScreenType screen, common::Progress& progress,
                                 const GradationTable& gradation = identityGradation());

// True when the conversion dialog offers `to` for a picture of type `from`.
bool conversionOffered(document::PictureType from, document::PictureType to);

// What the S/W step uses; a width or height of 0 means the picture's own.
struct BlackWhiteOptions {
    uint32_t width = 0;
    uint32_t height = 0;
    ScreenType screen = ScreenType::Fine;
};

// One whole conversion as the dialog runs it, without the dialogs (the batch tool): the steps of
// the table above for the target. Converting to the picture's own type does nothing.
common::Outcome convertPicture(document::Picture& p, document::PictureType to,
                               const BlackWhiteOptions& options, common::Progress& progress);

}  // namespace vistarel::processing
