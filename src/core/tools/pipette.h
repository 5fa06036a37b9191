// The pipette: a click on a picture pixel takes its colour as the raster tools' paint colour.
// It stays active until Esc or the right button.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/document/picture.h"
#include "core/tools/tool.h"

namespace vistarel::tools {

// The colour (0x00BBGGRR) of the pixel at picture position (x, y), taken at column trunc(x)
// and row trunc(y); nothing outside the picture.
std::optional<uint32_t> pickColour(const document::Picture& p, double x, double y);

class PipetteTool : public Tool {
public:
    // picked gets each colour taken.
    explicit PipetteTool(std::function<void(uint32_t)> picked) : picked_(std::move(picked)) {}
    const char* className() const override { return "pipette"; }
    const char* cursorName() const override { return "pipettecursor"; }
    void handle(const ToolEvent& e, ToolContext& ctx) override;

private:
    std::function<void(uint32_t)> picked_;
};

}  // namespace vistarel::tools
