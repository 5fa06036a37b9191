// The picture as a document: "Bild öffnen" and "Bild speichern" once their dialogs and
// questions are through. The program and the batch tool both open and save pictures here,
// so a file is read, checked and committed the same way whoever asks.
#pragma once

#include <functional>
#include <string>

#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/formats/registry.h"
#include "core/vector/vector_object.h"

namespace vistarel::formats {

// Opens a picture file. The file is mapped (see common::MappedFile) and decoded by the reader
// of its upper-cased extension into a local result; only a complete picture is committed:
//  - objects stored with the picture go behind the drawing's own through
//    vector::appendStoredObjects (room, validity, links moved to their new places); objects
//    that do not fit or do not pass are left out without a word;
//  - the picture is replaced: drawingModified kept, pictureModified cleared, currentPath set;
//  - a resolution of 0 pixels per metre either way becomes kDefaultPixelsPerMetre both ways;
//  - the undo copy is discarded.
// Anything but done leaves picture and drawing as they were. Refused with the "cannot read"
// text: UnknownFormat (no reader), ReadFailed (also for a file cut short while it was read), a
// reader's refusal (or its own text), and a file that holds no picture. A reader's notice
// about a file it could still read (a damaged fax code) lands in notice, for after the picture
// is shown. A large picture whose file holds far too little data to fill it is refused as
// DataTooShort with its own text (see common::ReadLimits).
// confirmReplace, when given, is asked once the file has been read and before anything is
// committed ("replace the current picture?"), so that nobody is asked about a file that then
// cannot be read; false gives cancelled.
// statusNotice, when given, receives what the reader reduced to hold the file (see
// PictureFile::statusNotice), for the status band.
// chooseStoredDrawing, when given, is asked after that when the file carries objects and the
// drawing already has some (the same file opened twice would otherwise draw everything twice):
// Replace empties the drawing first and leaves it unmodified, Add puts the file's objects
// behind the drawing's, Cancel gives cancelled with nothing changed. Without it they are added.
enum class StoredDrawing { Add, Replace, Cancel };
common::Outcome openPictureFile(const std::string& path, document::Picture& picture,
                                vector::Drawing& drawing, common::Progress& progress,
                                std::string& notice, const common::ReadLimits& limits = {},
                                const std::function<bool()>& confirmReplace = nullptr,
                                const std::function<StoredDrawing()>& chooseStoredDrawing = nullptr,
                                std::string* statusNotice = nullptr);

// Writes the picture with the writer of the path's upper-cased extension (a TIFF file also
// carries the drawing's objects) and puts the bytes in place through a temporary file renamed
// over path, so a refused, failed or cancelled save keeps the old file. Done clears
// pictureModified; every other outcome keeps it. Refused: UnknownFormat without a text (the
// program offers only what it writes), the writer's refusal ("save failed" unless it has a
// text of its own), WriteFailed when the file cannot be written. Cancelled on Esc.
common::Outcome savePictureAs(const std::string& path, document::Picture& picture,
                              const vector::Drawing& drawing, const WriteOptions& options,
                              common::Progress& progress);

}  // namespace vistarel::formats
