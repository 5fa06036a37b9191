#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>

#include "cli/cli.h"
#include "cli/drawing_convert.h"
#include "cli/ops_print.h"
#include "cli/ops_tiff.h"
#include "cli/progress_bar.h"
#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/export/drawing_formats.h"
#include "core/formats/picture_document.h"
#include "core/formats/row_stream.h"

namespace vistarel::cli {

namespace {

int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "vistarel-convert: %s\n", why.c_str());
    std::fprintf(stderr,
                 "Aufruf: vistarel-convert [OPTIONEN] EINGABE AUSGABE\n"
                 "Mehr mit: vistarel-convert --help\n");
    return 2;
}

int refuse(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

// The program's text for the outcome; where the program shows nothing (a format it does not
// offer), the batch tool still says why it stops.
int refuse(const common::Outcome& outcome, const char* fallback) {
    return refuse(outcome.message().empty() ? fallback : outcome.message().c_str());
}

// What is wrong with the output named on the command line before anything is read: "" when
// the tool writes such a file, else the usage error. A folder is no file to write; an
// extension no writer takes is no output at all (drawings go only to the drawing formats).
std::string checkOutput(const std::string& path, bool drawingInput) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "AUSGABE ist ein Verzeichnis: " + path;
    const std::string ext = common::upperExtension(path);
    if (exporting::findDrawingFormat(ext)) return "";
    if (!drawingInput && (ext == ".PS" || formats::findWriter(ext))) return "";
    return std::string(drawingInput ? "kein Ausgabeformat für Zeichnungen: "
                                    : "unbekanntes Ausgabeformat: ") +
           (ext.empty() ? path : ext);
}

// --max-pixels N: above N pixels a file must hold the data to fill its picture.
std::string readMaxPixels(Job& job, const std::string& value) {
    uint64_t n = 0;
    const char* end = value.data() + value.size();
    const auto r = std::from_chars(value.data(), end, n);
    if (value.empty() || r.ec != std::errc() || r.ptr != end || n < common::kMinMaxPaddedPixels ||
        n > common::kMaxMaxPaddedPixels)
        return "--max-pixels: " + std::to_string(common::kMinMaxPaddedPixels) + " bis " +
               std::to_string(common::kMaxMaxPaddedPixels);
    job.readLimits.maxPaddedPixels = n;
    return "";
}

// The output by its extension: the print job, the drawing (VMG, EPS) or the picture.
int writeOutput(Job& job, const std::string& path) {
    const std::string ext = common::upperExtension(path);
    if (ext == ".PS") {
        const std::string err = writePrintJob(job, path);
        return err.empty() ? 0 : refuse(err.c_str());
    }
    if (exporting::findDrawingFormat(ext)) {
        // The drawing a picture file brought along. Without objects there is nothing to save,
        // as in the program, which offers the drawing formats only when objects exist.
        if (job.drawing.objectCount() == 0) return refuse(msg::kFormatNotOffered);
        const auto saved = exporting::saveDrawingAs(path, job.drawing, job.picture, job.progress);
        return saved.isDone() ? 0 : refuse(saved, msg::kSaveFailed);
    }
    prepareOutput(job);
    const auto saved =
        formats::savePictureAs(path, job.picture, job.drawing, job.writeOptions, job.progress);
    // A type the writer does not take (black-and-white as JPEG): the program does not offer
    // the format for such a picture, and says so when it is typed in.
    if (saved.reason() == common::Reason::NotPossibleForPicture)
        return refuse(msg::kFormatNotOffered);
    return saved.isDone() ? 0 : refuse(saved, msg::kSaveFailed);
}

// An input that could not be read.
int refuseInput(const Job& job, const common::Outcome& opened) {
    const int status = refuse(opened, msg::kCannotRead);
    if (opened.reason() == common::Reason::DataTooShort)
        std::fprintf(stderr,
                     "vistarel-convert: über %llu Bildpunkten nur mit vollständigen "
                     "Daten (--max-pixels N hebt die Grenze an)\n",
                     static_cast<unsigned long long>(job.readLimits.maxPaddedPixels));
    return status;
}

// A picture that read with a notice (a damaged fax code) is still converted, and so is one
// the reader had to reduce (16-bit samples, transparency).
void sayNotices(const std::string& notice, const std::string& statusNotice) {
    if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
    if (!statusNotice.empty()) std::fprintf(stderr, "%s\n", statusNotice.c_str());
}

const Operation* findOperation(const std::string& name) {
    for (const auto& op : operations())
        if (name == op.name) return &op;
    return nullptr;
}

}  // namespace

int runConvert(const std::vector<std::string>& args) {
    if (answerHelpOrVersion(args)) return 0;
    TerminalProgress bar;
    Job job;
    if (stderrIsTerminal()) job.progress = common::Progress(&bar);
    std::vector<std::pair<const Operation*, std::string>> steps;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            if (const Operation* op = findOperation(a)) {
                std::string arg;
                if (op->argCount > 0) {
                    if (i + 1 >= args.size()) return usage(a + " braucht einen Wert");
                    arg = args[++i];
                }
                if (op->checkArg) {
                    const std::string bad = op->checkArg(arg);
                    if (!bad.empty()) return usage(bad);
                }
                steps.emplace_back(op, arg);
                continue;
            }
            if (i + 1 >= args.size()) return usage("unbekannte Option " + a);
            if (a == "--max-pixels") {
                const std::string bad = readMaxPixels(job, args[++i]);
                if (!bad.empty()) return usage(bad);
                continue;
            }
            bool known = false;
            const std::string err = applyWriterOption(job, a, args[i + 1], known);
            if (!known) return usage("unbekannte Option " + a);
            if (!err.empty()) return usage(err);
            ++i;
            continue;
        }
        files.push_back(a);
    }
    const bool infoOnly =
        files.size() == 1 && !steps.empty() && steps.back().first->name == std::string("--info");
    if (files.size() != 2 && !infoOnly) return usage("EINGABE und AUSGABE fehlen");
    const std::string inputExt = common::upperExtension(files[0]);
    const bool drawingInput = inputExt == ".VMG" || inputExt == ".WMF";
    if (files.size() == 2) {
        if (const std::string bad = checkOutput(files[1], drawingInput); !bad.empty())
            return usage(bad);
    }
    if (drawingInput)
        return convertDrawing(files[0], files.size() > 1 ? files[1] : "", !steps.empty());

    try {
        std::string notice, statusNotice;
        // A plain conversion between formats that stream never holds the whole picture.
        if (steps.empty() && files.size() == 2) {
            if (const auto streamed =
                    formats::streamPictureFile(files[0], files[1], job.writeOptions, job.readLimits,
                                               job.progress, notice, statusNotice)) {
                if (!streamed->isDone()) return refuseInput(job, *streamed);
                sayNotices(notice, statusNotice);
                return 0;
            }
        }
        const common::Outcome opened =
            formats::openPictureFile(files[0], job.picture, job.drawing, job.progress, notice,
                                     job.readLimits, nullptr, nullptr, &statusNotice);
        if (!opened.isDone()) return refuseInput(job, opened);
        sayNotices(notice, statusNotice);

        for (const auto& [op, arg] : steps) {
            const std::string err = op->run(job, arg);
            if (!err.empty()) return refuse(err.c_str());
        }
        for (const auto& line : job.infoLines) std::printf("%s\n", line.c_str());
        if (files.size() < 2) return 0;
        return writeOutput(job, files[1]);
    } catch (const std::bad_alloc&) {
        return refuse(msg::kOutOfMemory);
    }
    return 0;
}

}  // namespace vistarel::cli
