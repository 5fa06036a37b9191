/*
 * Chooses the TIFF compression by the picture's current type unless --compression was given.
 */
#include "cli/ops_tiff.h"

#include "core/formats/tiff_writer.h"

namespace vistarel::cli {

void prepareOutput(Job& job) {
    if (!job.compressionGiven)
        job.writeOptions.tiffCompression = formats::defaultTiffCompression(job.picture.pictureType);
}

}  // namespace vistarel::cli
