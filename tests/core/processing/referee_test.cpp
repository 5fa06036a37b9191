// Cross-checks against ImageMagick and netpbm on the same inputs: the filters on interior
// pixels (our borders read 127, theirs do not), inversion, mirrors and rotation byte for byte.
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"
#include "test_util.h"

namespace vistarel::processing::test {
namespace {

// Fixed paths, because runReferee checks that the program exists before it builds the shell
// command.
const std::string kMagick = "/usr/bin/convert";
const std::string kPamflip = "/usr/bin/pamflip";
const std::string kPnminvert = "/usr/bin/pnminvert";

// Each -fx value is a whole number of 1/255 steps; the small addition keeps floor() from
// dropping a step to rounding noise (true fractions here are at least 1/9).
const char* kMeanFx =
    "'floor((p[-1,-1]+p[0,-1]+p[1,-1]+p[-1,0]+p[0,0]+p[1,0]+p[-1,1]+p[0,1]+p[1,1])"
    "*255/9+0.001)/255'";
// Weights 1, 2, 1 on opposite sides give the two gradients, whose absolute sum is halved and
// subtracted from white. A flat area gives 1, which is white; a full step from black to white
// between the side columns gives 4 * 255 / 2 = 510, held at 255, which is black.
const char* kEdgeFx =
    "'gx=p[-1,-1]+2*p[-1,0]+p[-1,1]-p[1,-1]-2*p[1,0]-p[1,1];"
    "gy=p[-1,-1]+2*p[0,-1]+p[1,-1]-p[-1,1]-2*p[0,1]-p[1,1];"
    "1-min(255,floor((abs(gx)+abs(gy))*255/2+0.001))/255'";

// The expressions and the kernel carry their own single quotes because the arguments pass through
// a shell, which would otherwise interpret the brackets, semicolons and stars.
std::string refereeArgs(FilterKind kind) {
    switch (kind) {
        case FilterKind::Mean:
            return std::string("-fx ") + kMeanFx;
        case FilterKind::Sharpen:
            // The weights add up to 5 - 4 = 1, so a flat area keeps its value.
            return "-morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0'";
        case FilterKind::Edge:
            return std::string("-fx ") + kEdgeFx;
        case FilterKind::Median:
            return "-statistic Median 3x3";
    }
    return "";
}

TEST(Referee, FiltersAgreeWithImageMagickOnInteriorPixels) {
    TempDir dir;
    for (auto t : {PictureType::Grey, PictureType::TrueColour})
        for (auto kind :
             {FilterKind::Mean, FilterKind::Sharpen, FilterKind::Edge, FilterKind::Median}) {
            Picture p = randomPicture(t, 23, 17, 40 + static_cast<int>(kind));
            const std::string in = dir.file("in.pnm"), out = dir.file("out.pnm");
            // Written before filterCommand runs, since that changes p in place and both sides must
            // start from the same pixels.
            writeNetpbm(p, in);
            runReferee(kMagick, in + " " + refereeArgs(kind) + " -depth 8 " + out);
            Picture theirs;
            ASSERT_TRUE(readNetpbm(out, theirs));
            // ImageMagick chooses the kind of file behind a .pnm name itself, so the type is
            // checked before bytes are compared at p's pixel size.
            ASSERT_EQ(theirs.pictureType, t);
            common::Progress progress;
            ASSERT_EQ(filterCommand(p, kind, progress), common::Outcome::done());
            const int s = bytesPerPixel(t);
            // Leaves out the outermost row and column on each side, whose neighbourhood reaches
            // past the picture; of 23 columns, 1 to 21 are compared.
            for (size_t y = 1; y + 1 < p.height(); ++y)
                for (size_t x = 1; x + 1 < p.width(); ++x)
                    for (int k = 0; k < s; ++k)
                        ASSERT_EQ(at(p, x, y, k), at(theirs, x, y, k))
                            << "kind " << int(kind) << " type " << int(t) << " at " << x << ","
                            << y;
        }
}

TEST(Referee, InvertAgreesWithPnminvertAndNegate) {
    TempDir dir;
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::TrueColour}) {
        // A width of 13 leaves three padding bits in each 1-bit row, which pixelBytes clears on
        // both sides before comparing.
        Picture p = randomPicture(t, 13, 6, 2);
        const std::string in = dir.file("in.pnm");
        writeNetpbm(p, in);
        ASSERT_EQ(invertPicture(p), common::Outcome::done());
        // Both programs read the same untouched input. pnminvert writes to standard output and
        // needs the redirection, while convert takes the output name as an argument; the second
        // run overwrites the first result.
        for (const auto& [program, args] :
             {std::pair{kPnminvert, in + " > " + dir.file("out.pnm")},
              std::pair{kMagick, in + " -negate " + dir.file("out.pnm")}}) {
            runReferee(program, args);
            Picture theirs;
            ASSERT_TRUE(readNetpbm(dir.file("out.pnm"), theirs));
            EXPECT_EQ(pixelBytes(theirs), pixelBytes(p)) << program << " type " << int(t);
        }
    }
}

TEST(Referee, MirrorAndRotateAgreeWithPamflipAndImageMagick) {
    TempDir dir;
    // One operation in the words of each program, with op choosing our own call for it. Both
    // rotations are clockwise.
    struct Step {
        const char* pamflip;
        const char* magick;
        int op;  // 0 horizontal, 1 vertical, 2 rotate
    } steps[] = {{"-lr", "-flop", 0}, {"-tb", "-flip", 1}, {"-cw", "-rotate 90", 2}};
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::TrueColour})
        for (const auto& step : steps) {
            if (step.op == 2 && t == PictureType::BlackWhite) continue;  // not rotated
            // Width 1 is the edge case where a left-right mirror must change nothing, and in a
            // 1-bit row the other seven bits of the byte are padding. With height 7 neither size
            // is square, so a rotation that kept the old width would be noticed.
            for (uint32_t w : {1u, 13u}) {
                Picture p = randomPicture(t, w, 7, w);
                const std::string in = dir.file("in.pnm");
                writeNetpbm(p, in);
                common::Progress progress;
                if (step.op == 2)
                    ASSERT_EQ(rotatePicture(p, progress), common::Outcome::done());
                else
                    ASSERT_EQ(
                        mirrorPicture(p, step.op ? MirrorAxis::Vertical : MirrorAxis::Horizontal),
                        common::Outcome::done());
                for (const auto& [program, args] :
                     {std::pair{kPamflip,
                                std::string(step.pamflip) + " " + in + " > " + dir.file("o.pnm")},
                      std::pair{kMagick, in + " " + step.magick + " " + dir.file("o.pnm")}}) {
                    runReferee(program, args);
                    Picture theirs;
                    ASSERT_TRUE(readNetpbm(dir.file("o.pnm"), theirs));
                    // After a rotation p is 7 wide, whatever w was. The width is checked first
                    // because pixelBytes returns a flat list that does not show where rows end.
                    ASSERT_EQ(theirs.width(), p.width());
                    EXPECT_EQ(pixelBytes(theirs), pixelBytes(p))
                        << program << " " << step.pamflip << " type " << int(t) << " w " << w;
                }
            }
        }
}

}  // namespace
}  // namespace vistarel::processing::test
