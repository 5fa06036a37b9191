/*
 * Converts one drawing in memory: convertDrawing rejects unsuitable arguments, loadDrawing fills a
 * Drawing, and saveDrawingAs writes it out. Each failure prints a message and becomes an exit
 * status, and running out of memory on the way is caught as well.
 */
#include "cli/drawing_convert.h"

#include <cstdio>
#include <new>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/export/drawing_formats.h"
#include "core/vector/vmg.h"
#include "core/vector/wmf.h"

namespace vistarel::cli {

namespace {

int refuse(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

// A .VMG drawing, or a metafile's polylines, polygons, rectangles and ellipses as objects.
bool loadDrawing(const std::string& path, vector::Drawing& drawing) {
    // Any extension but .WMF, in either case, is read as VMG.
    if (common::upperExtension(path) != ".WMF") return vector::loadVmgFile(path, drawing).isDone();
    common::ByteBlock bytes;
    if (!common::readWholeFile(path, bytes) || bytes.size() > vector::kMaxWmfBytes) return false;
    if (!vector::pasteWmf(bytes, drawing).isDone()) return false;
    // Drops any selection the paste left; the recount must follow to keep selectedCount in step
    // with the flags.
    for (auto& o : drawing.objects) o.selected = 0;
    drawing.recountSelected();
    return true;
}

}  // namespace

int convertDrawing(const std::string& input, const std::string& output, bool hasOperations) {
    // Checked before any file is opened: "drawing.vmg --info" arrives with an empty output and
    // ends here with status 2.
    if (hasOperations || output.empty()) {
        std::fprintf(stderr, "vistarel-convert: Zeichnungen werden nur umgewandelt\n");
        std::fprintf(stderr, "Aufruf: vistarel-convert EINGABE.VMG|EINGABE.WMF AUSGABE\n");
        return 2;
    }
    try {
        vector::Drawing drawing;
        if (!loadDrawing(input, drawing)) return refuse(msg::kCannotRead);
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
