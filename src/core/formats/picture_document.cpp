#include "core/formats/picture_document.h"

#include <new>

#include "core/common/file_io.h"
#include "core/common/mapped_file.h"
#include "core/common/messages.h"
#include "core/vector/vmg.h"

namespace vistarel::formats {

using common::Outcome;
using common::Reason;

namespace {

// Reader by extension, the mapped file, the decoder: a complete picture in `in`, or why not.
Outcome readPictureFile(const std::string& path, PictureFile& in, common::Progress& progress) {
    const PictureReader reader = findReader(common::upperExtension(path));
    if (!reader) return unreadable(Reason::UnknownFormat);
    common::MappedFile file;
    if (!file.open(path)) return unreadable(Reason::ReadFailed);
    in.release = file.releaseHint();
    Outcome read = reader(file.bytes(), in, progress);
    in.release = {};
    progress.close();
    // A file cut short while it was read gave zeros where its end had been: whatever the
    // reader made of them is dropped.
    if (file.damaged()) {
        document::freePicture(in.picture);
        in.objects.clear();
        in.notice.clear();
        in.statusNotice.clear();
        return unreadable(Reason::ReadFailed);
    }
    if (!read.isDone()) return std::move(read).withDefaultMessage(msg::kCannotRead);
    // A TIFF file may carry drawing objects without a picture; it is no picture to open.
    if (!in.picture.hasPicture) return unreadable(Reason::UnsupportedVariant);
    return Outcome::done();
}

}  // namespace

Outcome openPictureFile(const std::string& path, document::Picture& picture,
                        vector::Drawing& drawing, common::Progress& progress, std::string& notice,
                        const common::ReadLimits& limits,
                        const std::function<bool()>& confirmReplace,
                        const std::function<StoredDrawing()>& chooseStoredDrawing,
                        std::string* statusNotice) {
    PictureFile in;
    in.limits = limits;
    bool drawingModified = picture.drawingModified;
    try {
        if (auto r = readPictureFile(path, in, progress); !r.isDone()) return r;
        if (confirmReplace && !confirmReplace()) return Outcome::cancelled();
        StoredDrawing stored = StoredDrawing::Add;
        if (!in.objects.empty() && drawing.objectCount() > 0 && chooseStoredDrawing)
            stored = chooseStoredDrawing();
        if (stored == StoredDrawing::Cancel) return Outcome::cancelled();
        // First the objects: appending either happens whole or not at all, and nothing after
        // it can fail, so a document is never left half opened. Objects that do not fit or
        // do not pass the checks are left out without a word.
        if (stored == StoredDrawing::Replace) {
            vector::Drawing replaced = drawing;
            replaced.clear();
            (void)vector::appendStoredObjects(replaced, in.objects);
            drawing = std::move(replaced);
            drawingModified = false;
        } else if (!in.objects.empty()) {
            (void)vector::appendStoredObjects(drawing, in.objects);
        }
    } catch (const std::bad_alloc&) {
        progress.close();
        return Outcome::outOfMemory();
    }
    picture = std::move(in.picture);
    picture.currentPath = path;
    picture.drawingModified = drawingModified;
    picture.pictureModified = false;
    document::applyDefaultResolution(picture);
    document::discardUndo(picture);
    notice = std::move(in.notice);
    if (statusNotice) *statusNotice = std::move(in.statusNotice);
    return Outcome::done();
}

Outcome savePictureAs(const std::string& path, document::Picture& picture,
                      const vector::Drawing& drawing, const WriteOptions& options,
                      common::Progress& progress) {
    const PictureWriter writer = findWriter(common::upperExtension(path));
    if (!writer) return Outcome::refused(Reason::UnknownFormat);
    // The writer codes straight into the temporary file; anything but a complete file is
    // discarded and the old one stays.
    Outcome written = Outcome::refused(Reason::WriteFailed);
    bool begun = false;
    const bool saved = common::writeFileAtomically(path, [&](int fd) {
        begun = true;
        common::ByteSink sink(fd);
        try {
            written = writer(picture, drawing, options, sink, progress);
        } catch (const std::bad_alloc&) {
            written = Outcome::outOfMemory();
        }
        progress.close();
        if (written.isDone() && !sink.finish()) written = Outcome::refused(Reason::WriteFailed);
        return written.isDone();
    });
    if (!begun && !saved) {
        // No file could be begun. A picture the format cannot take says so rather than that
        // the disk failed: the writer looks at the picture before it would write a byte.
        common::ByteSink probe = common::ByteSink::refusing();
        common::Progress quiet;
        try {
            written = writer(picture, drawing, options, probe, quiet);
        } catch (const std::bad_alloc&) {
            written = Outcome::refused(Reason::WriteFailed);
        }
        if (written.isDone() || written.reason() == Reason::WriteFailed)
            written = Outcome::refused(Reason::WriteFailed);
    }
    if (!written.isDone()) return std::move(written).withDefaultMessage(msg::kSaveFailed);
    if (!saved) return Outcome::refused(Reason::WriteFailed, msg::kSaveFailed);
    picture.pictureModified = false;
    return Outcome::done();
}

}  // namespace vistarel::formats
