// Every operation refuses a picture whose buffers do not hold the rows its descriptor
// claims, instead of reading or writing past them.
#include "core/processing/colourise.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"
#include "core/processing/tone.h"
#include "test_util.h"

namespace vistarel::processing::test {
namespace {

std::vector<common::Outcome> runAll(Picture& p) {
    common::Progress progress;
    return {filterCommand(p, FilterKind::Median, progress),
            invertCommand(p),
            equaliseCommand(p, progress),
            applyTone(p, ToneSettings{}, progress),
            mirrorCommand(p, MirrorAxis::Horizontal),
            mirrorCommand(p, MirrorAxis::Vertical),
            rotateCommand(p, progress),
            colouriseUniformCommand(p, 0, progress),
            colouriseShadedCommand(p, 0, progress)};
}

TEST(Buffers, OutOfStepWithTheDescriptorAreRefused) {
    for (auto t : {PictureType::Grey, PictureType::TrueColour}) {
        Picture shortPixels = randomPicture(t, 9, 9, 1);
        shortPixels.pixels.resize(shortPixels.stride() * 8);
        Picture shortMask = randomPicture(t, 9, 9, 1);
        shortMask.maskState = 1;
        shortMask.maskBits.resize(shortMask.maskStride() * 3);
        Picture shortUndo = randomPicture(t, 9, 9, 1);
        shortUndo.descriptor.imageBytes -= 1;  // a cancel could not put the last row back
        Picture none;
        for (Picture* p : {&shortPixels, &shortMask, &shortUndo, &none})
            for (common::Outcome r : runAll(*p)) EXPECT_EQ(r, notForThisPicture());
    }
}

}  // namespace
}  // namespace vistarel::processing::test
