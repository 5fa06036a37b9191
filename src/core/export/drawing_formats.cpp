/*
 * Chooses a drawing writer by file extension and saves what it produces. saveDrawingAs lets the
 * writer fill a memory buffer and touches the file only once that has succeeded. All writers share
 * one signature, so the VMG and WMF functions, which report a plain bool, are wrapped here.
 */
#include "core/export/drawing_formats.h"

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/cgm.h"
#include "core/export/dxf.h"
#include "core/export/eps.h"
#include "core/export/svg.h"
#include "core/vector/vmg.h"
#include "core/vector/wmf.h"

namespace vistarel::exporting {

namespace {

common::Outcome writeWholeVmg(const vector::Drawing& drawing, const document::Picture&,
                              const std::string&, std::vector<uint8_t>& out, common::Progress&) {
    return vector::writeVmg(drawing, out) ? common::Outcome::done()
                                          : common::Outcome::refused(common::Reason::WriteFailed);
}

// A placeable metafile of the whole drawing, on the picture's page when there is one.
common::Outcome writeWholeWmf(const vector::Drawing& drawing, const document::Picture& picture,
                              const std::string&, std::vector<uint8_t>& out, common::Progress&) {
    return vector::writeWmf(drawing, vector::wmfPageOf(picture), out)
               ? common::Outcome::done()
               : common::Outcome::refused(common::Reason::WriteFailed);
}

// Each drawing export adds its line here.
constexpr DrawingFormat kFormats[] = {
    {".VMG", writeWholeVmg, true}, {".EPS", writeEps, false},      {".DXF", writeDxf, false},
    {".CGM", writeCgm, false},     {".WMF", writeWholeWmf, false}, {".SVG", writeSvg, false},
};

}  // namespace

// The table is static, so the span and pointers into it stay valid for the whole run.
std::span<const DrawingFormat> drawingFormats() { return kFormats; }

// The comparison is exact: the caller must pass the extension in upper case with its dot.
const DrawingFormat* findDrawingFormat(const std::string& upperExtension) {
    for (const auto& f : kFormats)
        if (upperExtension == f.extension) return &f;
    return nullptr;
}

common::Outcome saveDrawingAs(const std::string& path, vector::Drawing& drawing,
                              const document::Picture& picture, common::Progress& progress) {
    using common::Outcome;
    const DrawingFormat* format = findDrawingFormat(common::upperExtension(path));
    // The program offers only what it writes: another extension writes and says nothing.
    if (format == nullptr) return Outcome::refused(common::Reason::UnknownFormat);
    std::vector<uint8_t> bytes;
    const Outcome written = format->writer(drawing, picture, path, bytes, progress);
    // Tested before isDone, so that Esc is reported as a cancel and not as a failed save.
    if (written.isCancelled()) return written;
    if (!written.isDone() || !common::writeFileAtomically(path, bytes))
        return Outcome::refused(common::Reason::WriteFailed, msg::kSaveFailed);
    // Must follow the successful file write. Exports leave the flag set, because the drawing's own
    // format has not been saved.
    if (format->savesDrawing) drawing.drawingModified = false;
    return Outcome::done();
}

}  // namespace vistarel::exporting
