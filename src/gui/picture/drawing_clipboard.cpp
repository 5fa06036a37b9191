/*
 * Moves a drawing to the clipboard and back. Copying makes the metafile and the packed records
 * before it touches the clipboard, then reads the clipboard back to learn whether it took them.
 * Pasting tries the private records first and then the metafile names in turn, stopping at the
 * first form that is read or is too large.
 */
#include "gui/picture/drawing_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <span>
#include <vector>

#include "core/vector/drawing_clipboard.h"
#include "core/vector/wmf.h"

namespace vistarel::gui {

namespace {

// Other programs name the metafile type in more than one way.
constexpr const char* kWmfTypes[] = {kWmfMimeType, "image/wmf", "application/x-wmf",
                                     "application/wmf", "windows/metafile"};

QByteArray bytesOf(std::span<const uint8_t> v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
// Only a view of the array's bytes: a temporary array passed here lives to the end of the full
// expression, so use the span within that call and don't store it.
std::span<const uint8_t> spanOf(const QByteArray& a) {
    return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

}  // namespace

QMimeData* drawingMimeData(const vector::Drawing& drawing, const document::Picture& picture) {
    std::vector<uint8_t> wmf;
    // Made before the data object is allocated, so a failure leaves nothing to free.
    if (!vector::writeWmf(drawing, vector::wmfPageOf(picture), wmf)) return nullptr;
    const std::vector<uint8_t> records = vector::packSelectedRecords(drawing);
    auto* data = new QMimeData;
    data->setData(kDrawingMimeType, bytesOf(records));
    data->setData(kWmfMimeType, bytesOf(wmf));
    return data;
}

bool copyDrawingToClipboard(const vector::Drawing& drawing, const document::Picture& picture) {
    QMimeData* data = drawingMimeData(drawing, picture);
    if (!data) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard owns `data` from here on.
    clipboard->setMimeData(data);
    const QMimeData* now = clipboard->mimeData();
    return now && now->hasFormat(kDrawingMimeType);
}

bool offersDrawing(const QMimeData* data) {
    if (!data) return false;
    if (data->hasFormat(kDrawingMimeType)) return true;
    for (const char* t : kWmfTypes)
        if (data->hasFormat(t)) return true;
    return false;
}

bool clipboardOffersDrawing() { return offersDrawing(QGuiApplication::clipboard()->mimeData()); }

common::Outcome pasteDrawingFrom(const QMimeData& data, vector::Drawing& drawing) {
    // The answer for data that has none of the known types.
    common::Outcome result = common::Outcome::refused(common::Reason::UnknownFormat);
    if (data.hasFormat(kDrawingMimeType)) {
        result = vector::pasteRecords(spanOf(data.data(kDrawingMimeType)), drawing);
        // Records that do not fit are not replaced by the metafile of the same copy.
        if (result.isDone() || result.reason() == common::Reason::TooLarge) return result;
    }
    for (const char* t : kWmfTypes) {
        if (!data.hasFormat(t)) continue;
        // A refusal other than TooLarge moves on to the next type name; the last refusal is the
        // one returned.
        result = vector::pasteWmf(spanOf(data.data(t)), drawing);
        if (result.isDone() || result.reason() == common::Reason::TooLarge) return result;
    }
    return result;
}

}  // namespace vistarel::gui
