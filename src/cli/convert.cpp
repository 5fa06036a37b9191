#include <cstdio>
#include <new>

#include "cli/cli.h"
#include "cli/drawing_convert.h"
#include "cli/ops_print.h"
#include "cli/ops_tiff.h"
#include "cli/progress_bar.h"
#include "core/common/file_io.h"
#include "core/common/messages.h"

namespace vistarel::cli {

namespace {

int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "vistarel-convert: %s\n", why.c_str());
    std::fprintf(stderr, "Aufruf: vistarel-convert [OPTIONEN] EINGABE AUSGABE\n");
    return 2;
}

int refuse(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

const Operation* findOperation(const std::string& name) {
    for (const auto& op : operations())
        if (name == op.name) return &op;
    return nullptr;
}

}  // namespace

int runConvert(const std::vector<std::string>& args) {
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
        const std::string inExt = common::upperExtension(files[0]);
        const formats::PictureReader reader = formats::findReader(inExt);
        if (!reader) return refuse(msg::kCannotRead);
        common::ByteBlock bytes;
        if (!common::readWholeFile(files[0], bytes)) return refuse(msg::kCannotRead);
        formats::PictureFile in;
        if (!reader(bytes, in, job.progress) || !in.picture.hasPicture)
            return refuse(in.message.empty() ? msg::kCannotRead : in.message.c_str());
        // The file's bytes are done with: giving them back now lets the output reuse the memory.
        common::ByteBlock().swap(bytes);
        // A picture that read with a notice (a damaged fax code) is still converted.
        if (!in.message.empty()) std::fprintf(stderr, "%s\n", in.message.c_str());
        job.picture = std::move(in.picture);
        for (const auto& o : in.objects) job.drawing.appendObject(o);

        for (const auto& [op, arg] : steps) {
            const std::string err = op->run(job, arg);
            if (!err.empty()) return refuse(err.c_str());
        }
        for (const auto& line : job.infoLines) std::printf("%s\n", line.c_str());
        if (files.size() < 2) return 0;

        const std::string outExt = common::upperExtension(files[1]);
        if (outExt == ".PS") {
            const std::string err = writePrintJob(job, files[1]);
            return err.empty() ? 0 : refuse(err.c_str());
        }
        const formats::PictureWriter writer = formats::findWriter(outExt);
        if (!writer) return refuse(msg::kSaveFailed);
        const std::string notWritable = prepareOutput(job, outExt);
        if (!notWritable.empty()) return refuse(notWritable.c_str());
        common::ByteBlock out;
        if (!writer(job.picture, job.drawing, job.writeOptions, out, job.progress))
            return refuse(msg::kSaveFailed);
        if (!common::writeFileAtomically(files[1], out)) return refuse(msg::kSaveFailed);
    } catch (const std::bad_alloc&) {
        return refuse(msg::kOutOfMemory);
    }
    return 0;
}

}  // namespace vistarel::cli
