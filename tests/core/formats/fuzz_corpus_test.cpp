// Replays every fuzzing seed through its decoder, so the seeds run as ordinary tests.
#include <filesystem>

#include "core/document/clipboard_dib.h"
#include "format_test_support.h"

using namespace fmt_test;

namespace {

// Ties a folder of seeds to the decoder that replays it.
struct Corpus {
    const char* folder;
    const char* extension;  // reader by extension; null for the clipboard block
};

}  // namespace

TEST(FuzzCorpus, EverySeedDecodesOrIsRefusedSafely) {
    // The corpus sits beside the tests, two levels above the test data directory.
    const std::filesystem::path root =
        std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";
    const Corpus corpora[] = {{"gif", ".GIF"}, {"bmp", ".BMP"},           {"pcx", ".PCX"},
                              {"pnm", ".PGM"}, {"gem_img", ".IMG"},       {"macpaint", ".MAC"},
                              {"png", ".PNG"}, {"clipboard_dib", nullptr}};
    for (const auto& c : corpora) {
        SCOPED_TRACE(c.folder);
        // Checked first because directory_iterator throws on a folder that does not exist.
        ASSERT_TRUE(std::filesystem::is_directory(root / c.folder));
        size_t seeds = 0, decoded = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root / c.folder)) {
            if (!entry.is_regular_file()) continue;
            ++seeds;
            const auto bytes = readFile(entry.path().string());
            if (c.extension) {
                const auto reader = readerFor(c.extension);
                ASSERT_NE(reader, nullptr);
                vistarel::formats::PictureFile out;
                if (readWith(reader, bytes, out).isDone()) ++decoded;
            } else {
                // The clipboard block has no reader in the registry, so its bytes go straight to
                // unpackPicture.
                Picture p;
                if (vistarel::document::unpackPicture(bytes, p)) ++decoded;
            }
        }
        // A refused seed is no failure in itself. These two counts keep the test from passing on
        // an empty folder or with a decoder that refuses everything.
        EXPECT_GT(seeds, 0u);
        EXPECT_GT(decoded, 0u);
    }
}
