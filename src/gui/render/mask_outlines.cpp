#include "gui/render/mask_outlines.h"

#include "core/vector/render.h"

namespace vistarel::gui {

namespace {

class RendererOutlines : public tools::OutlineRasteriser {
public:
    void drawOutlines(const vector::Drawing& drawing, tools::OneBitTarget& target) const override {
        if (target.width() == 0 || target.height() == 0) return;
        // Row height - 1 from the top is storage row 0: the start of the bottom-up block.
        uint8_t* base = target.row(target.height() - 1);
        vector::BitRasteriser raster(base, static_cast<int>(target.width()),
                                     static_cast<int>(target.height()), target.stride(), true);
        vector::rasteriseOutlines(drawing, raster);
    }
};

}  // namespace

std::shared_ptr<const tools::OutlineRasteriser> rendererOutlines() {
    return std::make_shared<RendererOutlines>();
}

}  // namespace vistarel::gui
