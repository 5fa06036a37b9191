// The drawing's outlines as mask borders: the renderer's mask mode drawn into the mask bits.
#pragma once

#include <memory>

#include "core/tools/mask.h"

namespace vistarel::gui {

std::shared_ptr<const tools::OutlineRasteriser> rendererOutlines();

}  // namespace vistarel::gui
