// vistarel-convert: read a picture, apply operations in the order given, write a picture.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/formats/registry.h"
#include "core/vector/vector_object.h"

namespace vistarel::cli {

struct Job {
    document::Picture picture;
    vector::Drawing drawing;
    formats::WriteOptions writeOptions;
    common::ReadLimits readLimits;  // --max-pixels
    common::Progress progress;
    std::vector<std::string> infoLines;  // filled by --info
    // Options that set parameters of an operation wherever they stand (--dither, --size).
    std::map<std::string, std::string> settings;
    bool compressionGiven = false;  // --compression given; else the type decides
};

// One operation: its option name, how many arguments it takes, and what it does.
// run returns "" on success, else the message for standard error (exit status 1).
struct Operation {
    const char* name;  // "--invert"
    int argCount;      // 0 or 1
    std::function<std::string(Job&, const std::string& arg)> run;
    // Optional check of the argument while the command line is read: "" or a usage error.
    std::function<std::string(const std::string& arg)> checkArg = nullptr;
};

const std::vector<Operation>& operations();

// Options that only set writer parameters; "" on success, else a usage error.
std::string applyWriterOption(Job& job, const std::string& name, const std::string& value,
                              bool& known);

// --help or --version anywhere on the command line: prints the answer, true.
bool answerHelpOrVersion(const std::vector<std::string>& args);

int runConvert(const std::vector<std::string>& args);

}  // namespace vistarel::cli
