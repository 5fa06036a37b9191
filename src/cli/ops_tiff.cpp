#include "cli/ops_tiff.h"

#include "core/common/messages.h"
#include "core/formats/netpbm_writer.h"
#include "core/formats/tiff_writer.h"

namespace vistarel::cli {

std::string prepareOutput(Job& job, const std::string& ext) {
    if (!job.compressionGiven)
        job.writeOptions.tiffCompression = formats::defaultTiffCompression(job.picture.pictureType);
    if ((ext == ".PBM" || ext == ".PGM" || ext == ".PPM") &&
        !formats::netpbmAccepts(ext, job.picture.pictureType))
        return msg::kFormatNotOffered;
    return "";
}

}  // namespace vistarel::cli
