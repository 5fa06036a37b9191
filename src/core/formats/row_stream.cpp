/*
 * Converts a picture file straight into another format, rows passing from reader to writer without
 * a whole Picture being built here. The reader pushes the head and then the rows through a Relay
 * into the writer's consumer, which codes them into a sink on a temporary file; end() follows once
 * the reader is done. An empty optional means that this way does not apply or that the writing
 * side failed, while an Outcome settles the matter: done, cancelled or refused.
 */
#include "core/formats/row_stream.h"

#include <new>

#include "core/common/file_io.h"
#include "core/common/file_window.h"
#include "core/common/mapped_file.h"
#include "core/common/messages.h"
#include "core/formats/jpeg_decoder.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/netpbm_writer.h"
#include "core/formats/pnm_reader.h"

namespace vistarel::formats {

using common::Outcome;
using common::Reason;

namespace {

// At most one of reader and windowReader is set: the first takes the bytes of the whole file, the
// second fetches them through a window. With both null the format can only be written.
struct StreamEntry {
    const char* extension;
    RowReader reader;
    WindowReader windowReader;
    RowWriter writer;
};

// This and the next two fit makeNetpbmRowWriter to the RowWriter signature: the extension picks
// the variant, and the options are not used.
std::unique_ptr<RowConsumer> pbmRows(const WriteOptions&, common::ByteSink& out) {
    return makeNetpbmRowWriter(".PBM", out);
}
std::unique_ptr<RowConsumer> pgmRows(const WriteOptions&, common::ByteSink& out) {
    return makeNetpbmRowWriter(".PGM", out);
}
std::unique_ptr<RowConsumer> ppmRows(const WriteOptions&, common::ByteSink& out) {
    return makeNetpbmRowWriter(".PPM", out);
}

constexpr StreamEntry kStreams[] = {
    {".JPG", readJpegRows, nullptr, makeJpegRowWriter},
    {".PBM", nullptr, nullptr, pbmRows},
    {".PGM", nullptr, readPnmRows, pgmRows},
    {".PPM", nullptr, readPnmRows, ppmRows},
};

const StreamEntry* findStream(const std::string& ext) {
    for (const auto& e : kStreams)
        if (ext == e.extension) return &e;
    return nullptr;
}

// Between reader and writer: the head gets what opening a picture gives it (the default
// resolution), and a refusal of the writing side is told apart from the reader's own.
class Relay final : public RowConsumer {
public:
    explicit Relay(RowConsumer& writer) : writer_(writer) {}

    Outcome begin(const document::Picture& head) override {
        // The head is const, so the resolution goes into a copy of the fields that describe the
        // picture. It must be there before the writer's begin, which gets the head from here.
        document::Picture opened;
        opened.pictureType = head.pictureType;
        opened.descriptor = head.descriptor;
        opened.bitmapInfo = head.bitmapInfo;
        document::applyDefaultResolution(opened);
        return note(writer_.begin(opened));
    }
    // Lets a reader ask for the order the writer likes; rows() still passes on the order the
    // reader really used.
    RowOrder preferredOrder() const override { return writer_.preferredOrder(); }
    Outcome rows(const uint8_t* first, ptrdiff_t step, size_t count, RowOrder order) override {
        return note(writer_.rows(first, step, count, order));
    }
    Outcome end() override { return note(writer_.end()); }

    bool writerFailed() const { return writerFailed_; }

private:
    // The outcome goes back unchanged, so a reader can stop and return it as its own; the flag is
    // what later shows where it came from. It is never cleared, and a cancelled outcome sets it
    // too.
    Outcome note(Outcome outcome) {
        if (!outcome.isDone()) writerFailed_ = true;
        return outcome;
    }

    RowConsumer& writer_;
    bool writerFailed_ = false;
};

}  // namespace

RowReader findRowReader(const std::string& upperExtension) {
    const StreamEntry* e = findStream(upperExtension);
    return e ? e->reader : nullptr;
}

WindowReader findWindowReader(const std::string& upperExtension) {
    const StreamEntry* e = findStream(upperExtension);
    return e ? e->windowReader : nullptr;
}

RowWriter findRowWriter(const std::string& upperExtension) {
    const StreamEntry* e = findStream(upperExtension);
    return e ? e->writer : nullptr;
}

std::optional<Outcome> streamPictureFile(const std::string& inPath, const std::string& outPath,
                                         const WriteOptions& options,
                                         const common::ReadLimits& limits,
                                         common::Progress& progress, std::string& notice,
                                         std::string& statusNotice) {
    const std::string inExt = common::upperExtension(inPath);
    const RowReader reader = findRowReader(inExt);
    const WindowReader windowReader = findWindowReader(inExt);
    const RowWriter writer = findRowWriter(common::upperExtension(outPath));
    // ".JPG" to ".PNG" stops here, as ".PNG" has no row writer; so does anything read from ".PBM".
    // No file has been touched yet.
    if ((!reader && !windowReader) || !writer) return std::nullopt;
    // A reader of the whole file gets a mapping, one that passes it once a window.
    common::MappedFile mapped;
    common::FileWindow window;
    if (reader ? !mapped.open(inPath) : !window.open(inPath)) return std::nullopt;
    auto damaged = [&] { return reader ? mapped.damaged() : window.failed(); };

    // The reader's outcome, and whether the writing side failed; asked again from the start
    // when the temporary file has to be made a second way.
    Outcome read = Outcome::done();
    bool writerFailed = false;
    PictureFile in;
    const bool saved = common::writeFileAtomically(outPath, [&](int fd) {
        in = PictureFile();
        // The fresh PictureFile has lost limits and release hint, so each attempt sets them again.
        in.limits = limits;
        if (reader) in.release = mapped.releaseHint();
        common::ByteSink sink(fd);
        try {
            const std::unique_ptr<RowConsumer> consumer = writer(options, sink);
            Relay relay(*consumer);
            read = reader ? reader(mapped.bytes(), in, relay, progress)
                          : windowReader(window, in, relay, progress);
            // end() runs only after a complete read, and its outcome replaces the reader's. The
            // flag is fetched after it, or a refusal by end() would go unnoticed.
            if (read.isDone()) read = relay.end();
            writerFailed = relay.writerFailed();
        } catch (const std::bad_alloc&) {
            // An allocation that fails in the writer lands here as well and is kept as the outcome
            // of the read.
            read = Outcome::outOfMemory();
        }
        in.release = {};
        progress.close();
        // Zeros where the end of a file cut short had been must not become a file.
        if (damaged()) return false;
        // A sink that cannot finish counts as a failure of the writing side, although read itself
        // stays done.
        if (read.isDone() && !sink.finish()) writerFailed = true;
        return read.isDone() && !writerFailed;
    });
    // The order of these tests matters. Damage comes first, since a reader fed with bad bytes may
    // still report done. Cancelling comes before the writer's flag, because a cancel passed
    // through the Relay sets that flag too and would otherwise end as an empty optional.
    if (damaged()) return unreadable(Reason::ReadFailed);
    if (read.isCancelled()) return Outcome::cancelled();
    if (!read.isDone() && !writerFailed)
        return std::move(read).withDefaultMessage(msg::kCannotRead);
    // For example, read is done but finish() failed: the test above lets it through, and the
    // caller gets no outcome. The caller's notice strings are changed only past this point.
    if (!saved || writerFailed) return std::nullopt;
    notice = std::move(in.notice);
    statusNotice = std::move(in.statusNotice);
    return Outcome::done();
}

}  // namespace vistarel::formats
