#include "core/formats/registry.h"

#include "core/formats/jpeg_decoder.h"
#include "core/formats/jpeg_encoder.h"

namespace vistarel::formats {

namespace {

// Each format adds its line here.
const FormatEntry kFormats[] = {
    {".TIF", nullptr, nullptr},
    {".JPG", readJpegPicture, writeJpegPicture},
};

const FormatEntry* find(const std::string& ext) {
    for (const auto& f : kFormats)
        if (ext == f.extension) return &f;
    return nullptr;
}

}  // namespace

PictureReader findReader(const std::string& ext) {
    const FormatEntry* f = find(ext);
    return f ? f->reader : nullptr;
}

PictureWriter findWriter(const std::string& ext) {
    const FormatEntry* f = find(ext);
    return f ? f->writer : nullptr;
}

std::span<const FormatEntry> formats() { return kFormats; }

}  // namespace vistarel::formats
