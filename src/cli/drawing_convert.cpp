#include "cli/drawing_convert.h"

#include <cstdio>
#include <new>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/vector/vmg.h"

namespace vistarel::cli {

namespace {

bool writeWholeVmg(const vector::Drawing& drawing, std::vector<uint8_t>& out) {
    return vector::writeVmg(drawing, out);
}

// Each drawing export adds its line here.
constexpr DrawingFormat kDrawingFormats[] = {
    {".VMG", writeWholeVmg},
};

int refuse(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

}  // namespace

DrawingWriter findDrawingWriter(const std::string& upperExtension) {
    for (const auto& f : kDrawingFormats)
        if (upperExtension == f.extension) return f.writer;
    return nullptr;
}

int convertDrawing(const std::string& input, const std::string& output, bool hasOperations) {
    if (hasOperations || output.empty()) {
        std::fprintf(stderr, "vistarel-convert: Zeichnungen werden nur umgewandelt\n");
        std::fprintf(stderr, "Aufruf: vistarel-convert EINGABE.VMG AUSGABE\n");
        return 2;
    }
    try {
        vector::Drawing drawing;
        if (!vector::loadVmgFile(input, drawing)) return refuse(msg::kCannotRead);
        const DrawingWriter writer = findDrawingWriter(common::upperExtension(output));
        std::vector<uint8_t> bytes;
        if (!writer || !writer(drawing, bytes) || !common::writeFileAtomically(output, bytes))
            return refuse(msg::kSaveFailed);
    } catch (const std::bad_alloc&) {
        return refuse(msg::kOutOfMemory);
    }
    return 0;
}

}  // namespace vistarel::cli
