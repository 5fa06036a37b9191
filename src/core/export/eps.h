// Encapsulated PostScript export of the drawing: a DOS EPS binary header, the PostScript text
// (two procedures of our own, `elli` and `rect`, then one fragment per object in grey levels)
// and a 256 x 256 one-bit TIFF preview drawn by the drawing renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::exporting {

inline constexpr size_t kEpsHeaderSize = 30;
inline constexpr int kEpsPreviewSize = 256;
inline constexpr size_t kEpsPreviewTiffSize = 134 + 8192;

// Vertical over horizontal resolution of the loaded picture; 1.0 without a picture or with a
// resolution that is not positive.
double epsAspect(const document::Picture& picture);

// Grey level of a colour 0x00BBGGRR, at most 1.
double epsGrey(uint32_t colour);

// The whole file in `out`; `path` is named in the title comment. Cancelled when Esc was
// pressed in the progress window: the object loop ends early, and the shorter file in `out`
// must not replace a complete one.
common::Outcome writeEps(const vector::Drawing& drawing, const document::Picture& picture,
                         const std::string& path, std::vector<uint8_t>& out,
                         common::Progress& progress);

// The writer with the aspect given directly (what writeEps uses after epsAspect); false when
// cancelled (the bytes then still form a file, with fewer objects).
bool writeEpsBytes(const vector::Drawing& drawing, double aspect, const std::string& path,
                   std::vector<uint8_t>& out, common::Progress& progress);

}  // namespace vistarel::exporting
