#include <cstdio>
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

// The output by its extension: the print job, the drawing (VMG, EPS) or the picture.
int writeOutput(Job& job, const std::string& path) {
    const std::string ext = common::upperExtension(path);
    if (ext == ".PS") {
        const std::string err = writePrintJob(job, path);
        return err.empty() ? 0 : refuse(err.c_str());
    }
    if (exporting::findDrawingFormat(ext)) {
        // The drawing a picture file brought along. Without objects there is nothing to save,
        // as in the program, which offers "Grafik speichern" only when objects exist.
        if (job.drawing.objectCount() == 0) return refuse(msg::kSaveFailed);
        const auto saved = exporting::saveDrawingAs(path, job.drawing, job.picture, job.progress);
        return saved.isDone() ? 0 : refuse(saved, msg::kSaveFailed);
    }
    prepareOutput(job);
    const auto saved =
        formats::savePictureAs(path, job.picture, job.drawing, job.writeOptions, job.progress);
    return saved.isDone() ? 0 : refuse(saved, msg::kSaveFailed);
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
    if (common::upperExtension(files[0]) == ".VMG")
        return convertDrawing(files[0], files.size() > 1 ? files[1] : "", !steps.empty());

    try {
        std::string notice;
        const common::Outcome opened =
            formats::openPictureFile(files[0], job.picture, job.drawing, job.progress, notice);
        if (!opened.isDone()) return refuse(opened, msg::kCannotRead);
        // A picture that read with a notice (a damaged fax code) is still converted.
        if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());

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
