// The colour kernels of the JPEG writer and reader in both sample orders, at every width the
// vector blocks can end on, against the plain per-pixel formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_encoder_internal.h"

using namespace vistarel;
using formats::jpeg::SampleOrder;

namespace {

// Holds the writer's and the reader's colour row functions to plain scalar results. Pixels are
// made as B,G,R rows and turned into the tested order by inOrder, so both sample orders are judged
// against values computed from the same B,G,R data. The two writer tests compare with
// referenceYCbCr, while the reader test compares calls that name the order with calls that leave
// it out. Each test seeds its own generator with a constant, so a failing width shows up again on
// the next run.
const size_t kWidths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 4001};

// Index of the first sample where two rows differ, or -1.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Rows of unequal length count as differing at index 0, which also keeps the loop from reading
    // past the shorter one.
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

// Y, Cb, Cr of one pixel by the writer's formulas.
void referenceYCbCr(int b, int g, int r, int& y, int& cb, int& cr) {
    // The weights add up to 1024, so a grey pixel keeps its value and the result stays within 0 to
    // 255 without a clamp. The 512 rounds to nearest: white gives (255 * 1024 + 512) >> 10 = 255.
    y = (306 * r + 601 * g + 117 * b + 512) >> 10;
    // The weights cancel out, so each grey gives exactly 131072 >> 10 = 128. Unlike Y there is no
    // added half: pure blue gives (130560 + 131072) >> 10 = 255, where an extra 512 would give 256
    // and wrap to 0 in a byte.
    cb = (-173 * r - 339 * g + 512 * b + 131072) >> 10;
    // The same scheme for red, with 429 + 83 balancing 512. The extremes are 0 for cyan and 255
    // for pure red.
    cr = (512 * r - 429 * g - 83 * b + 131072) >> 10;
}

// A row of B,G,R pixels in the asked order.
std::vector<uint8_t> inOrder(const std::vector<uint8_t>& bgr, SampleOrder order) {
    std::vector<uint8_t> out = bgr;
    // Swapping the outer samples is its own inverse, so the same step turns B,G,R into R,G,B and
    // back. Green stays in place.
    if (order == SampleOrder::Rgb)
        for (size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
    return out;
}

// Rows of B,G,R pixels: noise, or only the extreme samples (the largest sums and differences).
std::vector<uint8_t> pixelRow(std::mt19937& rng, size_t width, bool extremes) {
    static const uint8_t kEdges[] = {0, 1, 2, 3, 127, 128, 252, 253, 254, 255};
    std::vector<uint8_t> row(3 * width);
    // Noise keeps the low eight bits of each draw. The extreme rows pick from the table, which
    // sits at both ends of the range and around the middle.
    for (auto& s : row) s = extremes ? kEdges[rng() % std::size(kEdges)] : uint8_t(rng());
    return row;
}

}  // namespace

TEST(JpegColour, EncoderRowEndsExactlyAtEveryWidth) {
    // Rows sized exactly, so that a read or write past the end stops the sanitizer build.
    std::mt19937 rng(7);
    for (size_t width : kWidths) {
        for (SampleOrder order : {SampleOrder::Bgr, SampleOrder::Rgb}) {
            // Odd widths get the extreme samples and even widths get noise, so one pass over the
            // widths meets both kinds of row.
            const auto bgr = pixelRow(rng, width, width % 2 == 1);
            const auto pixels = inOrder(bgr, order);
            std::vector<uint8_t> y(width), cb(width), cr(width);
            formats::jpeg::convertRowToYCbCr(pixels.data(), order, y.data(), cb.data(), cr.data(),
                                             width);
            for (size_t i = 0; i < width; ++i) {
                int ry, rcb, rcr;
                // The reference reads the B,G,R row even when the kernel was given R,G,B. A kernel
                // that ignored the order would therefore swap the weights of red and blue and fail
                // here.
                referenceYCbCr(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2], ry, rcb, rcr);
                ASSERT_EQ(y[i], ry) << width << " " << i;
                ASSERT_EQ(cb[i], rcb) << width << " " << i;
                ASSERT_EQ(cr[i], rcr) << width << " " << i;
            }
        }
    }
}

TEST(JpegColour, RowPairTo420IsEachPixelConvertedThenEach2x2Averaged) {
    struct Case {
        size_t width, paddedWidth;
        bool sameRow;  // the last row of an odd height
    };
    std::vector<Case> cases;
    for (size_t width : kWidths) {
        // The padded widths are the next even number, the next multiple of 16, and 32 samples
        // beyond that. A width of 17 gives 18, 32 and 64; a width of 16 gives 16 twice and then
        // 48.
        const size_t even = width + width % 2, mcus = (width + 15) / 16 * 16;
        for (size_t padded : {even, mcus, mcus + 32})
            for (bool same : {false, true}) cases.push_back({width, padded, same});
    }
    std::mt19937 rng(19);
    for (const Case& c : cases) {
        for (SampleOrder order : {SampleOrder::Bgr, SampleOrder::Rgb}) {
            for (bool extremes : {false, true}) {
                const auto bgrTop = pixelRow(rng, c.width, extremes);
                // For a repeated row the reference uses the top row's pixels twice, matching the
                // call below, which passes the same pointer for both rows.
                const auto bgrBottom = c.sameRow ? bgrTop : pixelRow(rng, c.width, extremes);
                const auto top = inOrder(bgrTop, order), bottom = inOrder(bgrBottom, order);
                // The reference: every pixel of the padded rows, then the means.
                const size_t pw = c.paddedWidth;
                std::vector<uint8_t> wantY[2] = {std::vector<uint8_t>(pw),
                                                 std::vector<uint8_t>(pw)};
                // The chroma of every padded pixel is kept as int at full width, because the means
                // are taken only after conversion. Averaging B,G,R first would round differently.
                std::vector<int> fullCb[2] = {std::vector<int>(pw), std::vector<int>(pw)};
                std::vector<int> fullCr[2] = {std::vector<int>(pw), std::vector<int>(pw)};
                for (int row = 0; row < 2; ++row) {
                    const auto& bgr = row ? bgrBottom : bgrTop;
                    for (size_t x = 0; x < pw; ++x) {
                        // Columns past the picture repeat its last pixel: with a width of 3 padded
                        // to 4, column 3 reads pixel 2 again.
                        const size_t from = 3 * std::min(x, c.width - 1);
                        int ry;
                        referenceYCbCr(bgr[from], bgr[from + 1], bgr[from + 2], ry, fullCb[row][x],
                                       fullCr[row][x]);
                        wantY[row][x] = uint8_t(ry);
                    }
                }
                std::vector<uint8_t> wantCb(pw / 2), wantCr(pw / 2);
                for (size_t j = 0; j < pw / 2; ++j) {
                    // The mean drops its fraction: 128, 128, 128 and 129 add up to 513 and give
                    // 128. A kernel that rounds up, or averages in two rounded steps, would differ
                    // from this.
                    wantCb[j] = uint8_t((fullCb[0][2 * j] + fullCb[0][2 * j + 1] +
                                         fullCb[1][2 * j] + fullCb[1][2 * j + 1]) /
                                        4);
                    wantCr[j] = uint8_t((fullCr[0][2 * j] + fullCr[0][2 * j + 1] +
                                         fullCr[1][2 * j] + fullCr[1][2 * j + 1]) /
                                        4);
                }
                std::vector<uint8_t> yTop(pw), yBottom(pw), cb(pw / 2), cr(pw / 2);
                // The source rows hold only c.width pixels, while the luma outputs hold pw samples
                // and the chroma outputs pw / 2. The kernel has to make up the padding itself.
                formats::jpeg::convertRowPairTo420(
                    top.data(), c.sameRow ? top.data() : bottom.data(), order, yTop.data(),
                    yBottom.data(), cb.data(), cr.data(), c.width, pw);
                const auto where = ::testing::Message() << c.width << " " << pw << " " << c.sameRow
                                                        << " " << int(order) << " " << extremes;
                ASSERT_EQ(firstDifference(yTop, wantY[0]), -1) << where;
                ASSERT_EQ(firstDifference(yBottom, wantY[1]), -1) << where;
                ASSERT_EQ(firstDifference(cb, wantCb), -1) << where;
                ASSERT_EQ(firstDifference(cr, wantCr), -1) << where;
            }
        }
    }
}

TEST(JpegColour, DecoderWritesRgbAsTheSameSamplesInTheOtherOrder) {
    // B,G,R is checked against the formulas elsewhere; R,G,B must be it with the outer samples
    // swapped, and the order left out must be B,G,R.
    std::mt19937 rng(29);
    for (size_t width : kWidths) {
        // Halved chroma rounds up, so an odd last pixel still has a chroma sample: a width of 3
        // needs 2.
        const size_t half = (width + 1) / 2;
        std::vector<uint8_t> y0(width), y1(width), cbFull(width), crFull(width), cb(half), cr(half);
        for (auto* v : {&y0, &y1, &cbFull, &crFull, &cb, &cr})
            for (auto& s : *v) s = uint8_t(rng());
        for (int kernel = 0; kernel < 3; ++kernel) {
            // Runs one of the three kernels and returns its output as a single row. Kernels 0 and
            // 1 leave b at zero, which compares equal on both sides and is unchanged by the swap.
            auto run = [&](SampleOrder order, bool defaulted) {
                std::vector<uint8_t> a(3 * width), b(3 * width);
                switch (kernel) {
                    case 0:
                        if (defaulted)
                            formats::jpeg::convertRowYCbCr(y0.data(), cbFull.data(), crFull.data(),
                                                           a.data(), width);
                        else
                            formats::jpeg::convertRowYCbCr(y0.data(), cbFull.data(), crFull.data(),
                                                           a.data(), width, order);
                        break;
                    case 1:
                        if (defaulted)
                            formats::jpeg::convertRowYCbCrHalf(y0.data(), cb.data(), cr.data(),
                                                               a.data(), width);
                        else
                            formats::jpeg::convertRowYCbCrHalf(y0.data(), cb.data(), cr.data(),
                                                               a.data(), width, order);
                        break;
                    default:
                        if (defaulted)
                            formats::jpeg::convertRowPairYCbCrHalf(y0.data(), y1.data(), cb.data(),
                                                                   cr.data(), a.data(), b.data(),
                                                                   width);
                        else
                            formats::jpeg::convertRowPairYCbCrHalf(y0.data(), y1.data(), cb.data(),
                                                                   cr.data(), a.data(), b.data(),
                                                                   width, order);
                }
                // Both rows are whole pixels long, so the joined row keeps its groups of three and
                // inOrder can be applied to it as it is.
                a.insert(a.end(), b.begin(), b.end());
                return a;
            };
            // The call without an order serves as the reference for both checks, so a wrong
            // default would show in either of them.
            const auto plain = run(SampleOrder::Bgr, true);
            EXPECT_EQ(firstDifference(run(SampleOrder::Bgr, false), plain), -1)
                << width << " " << kernel;
            EXPECT_EQ(
                firstDifference(run(SampleOrder::Rgb, false), inOrder(plain, SampleOrder::Rgb)), -1)
                << width << " " << kernel;
        }
    }
}
