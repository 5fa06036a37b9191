// Conversions that never hold the whole picture: a reader that can stream hands its rows on,
// top row first, as it decodes them, and a writer that can stream codes them as they come.
// Only the rows in flight are in memory (a band of a JPEG reader, a row of a netpbm file),
// besides the writer's own buffers, so converting a large picture costs little more memory
// than a small one and touches no fresh picture-sized block.
//
// The results are the same bytes as reading into a picture and saving it: readers and
// writers share their code with the whole-picture forms and differ only in where rows go to
// and come from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/common/byte_sink.h"
#include "core/common/file_window.h"
#include "core/common/outcome.h"
#include "core/common/progress.h"
#include "core/common/read_limits.h"
#include "core/document/picture.h"
#include "core/formats/registry.h"

namespace vistarel::formats {

// How true-colour rows hold their samples: the picture's own B,G,R, or R,G,B as netpbm and
// TIFF files store them. Rows of the other types have one order only.
enum class RowOrder : uint8_t { Bgr, Rgb };

// The writing end of a stream.
class RowConsumer {
public:
    virtual ~RowConsumer() = default;
    // The picture's head: type, descriptor, bitmap header (resolution) and palette; no
    // pixels. A picture the format cannot take is refused here, before a byte is written.
    virtual common::Outcome begin(const document::Picture& head) = 0;
    // The order the consumer takes true-colour rows in most cheaply; it takes both.
    virtual RowOrder preferredOrder() const { return RowOrder::Bgr; }
    // The next `count` rows (picture rows, top first), `step` bytes apart (less than zero
    // where they run bottom-up in memory, as a picture's own do), in the picture's row form.
    // The rows are only valid during the call.
    virtual common::Outcome rows(const uint8_t* first, ptrdiff_t step, size_t count,
                                 RowOrder order) = 0;
    // After the last row: what is left goes to the sink.
    virtual common::Outcome end() = 0;
};

// A reader's streaming form. It calls begin once with the head, then rows until the picture
// is complete, and stops with the consumer's outcome when that is anything but done. in
// carries the limits and the release hint as for a whole-picture reader; its picture stays
// empty.
using RowReader = common::Outcome (*)(std::span<const uint8_t> file, PictureFile& in,
                                      RowConsumer& out, common::Progress& progress);
// The same for a reader that passes its file once, front to back: it reads through a window
// that moves along (see common::FileWindow) rather than a mapping of the whole file. A window
// that could not be read as far as asked is the reader's refusal (ReadFailed).
using WindowReader = common::Outcome (*)(common::FileWindow& file, PictureFile& in,
                                         RowConsumer& out, common::Progress& progress);
// A writer's streaming form: the consumer that codes into out.
using RowWriter = std::unique_ptr<RowConsumer> (*)(const WriteOptions& options,
                                                   common::ByteSink& out);

// Null when the format does not stream in that direction; a format reads through one kind.
RowReader findRowReader(const std::string& upperExtension);
WindowReader findWindowReader(const std::string& upperExtension);
RowWriter findRowWriter(const std::string& upperExtension);

// Reads inPath and writes outPath row by row, through the same safe save as savePictureAs
// (a temporary file put in place only when complete). Only the reader's own outcome is
// given: done, cancelled, or its refusal with the "cannot read" text (a file cut short while
// it was read as ReadFailed). Nothing is given (nullopt) when the pair does not stream or
// when the writing side failed or refused; the old file then stays, and the caller converts
// through a whole picture, which says what is wrong the way a save says it.
// notice and statusNotice receive what the reader says about a file it could still read.
std::optional<common::Outcome> streamPictureFile(const std::string& inPath,
                                                 const std::string& outPath,
                                                 const WriteOptions& options,
                                                 const common::ReadLimits& limits,
                                                 common::Progress& progress, std::string& notice,
                                                 std::string& statusNotice);

}  // namespace vistarel::formats
