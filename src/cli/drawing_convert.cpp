#include "cli/drawing_convert.h"

#include <cstdio>
#include <new>

#include "core/common/messages.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/export/drawing_formats.h"
#include "core/vector/vmg.h"

namespace vistarel::cli {

namespace {

int refuse(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

}  // namespace

int convertDrawing(const std::string& input, const std::string& output, bool hasOperations) {
    if (hasOperations || output.empty()) {
        std::fprintf(stderr, "vistarel-convert: Zeichnungen werden nur umgewandelt\n");
        std::fprintf(stderr, "Aufruf: vistarel-convert EINGABE.VMG AUSGABE\n");
        return 2;
    }
    try {
        vector::Drawing drawing;
        if (!vector::loadVmgFile(input, drawing).isDone()) return refuse(msg::kCannotRead);
        const document::Picture noPicture;
        common::Progress progress;
        if (!exporting::saveDrawingAs(output, drawing, noPicture, progress).isDone())
            return refuse(msg::kSaveFailed);
    } catch (const std::bad_alloc&) {
        return refuse(msg::kOutOfMemory);
    }
    return 0;
}

}  // namespace vistarel::cli
