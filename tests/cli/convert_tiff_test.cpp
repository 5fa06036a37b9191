// vistarel-convert with TIFF in and out and netpbm out: the built binary, run as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_writer.h"

using namespace vistarel;
using document::PictureType;

namespace {

const std::string kConvert = VISTAREL_BINARY_DIR "/src/cli/vistarel-convert";
const std::string kTiffToPnm = "/usr/bin/tifftopnm";

class ConvertTiff : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "vistarel-cli-XXXXXX").string();
        // mkdtemp changes the name in place and expects a terminating zero, so the template is
        // copied into a writable buffer that ends with one.
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs the tool; returns the exit status, standard output and standard error.
    int convert(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
        // popen captures only standard output, so standard error goes through a file. That file is
        // overwritten by each call and lies in the test's own directory.
        const std::string errFile = path("stderr.txt");
        const int status = run(kConvert + " " + args + " 2>'" + errFile + "'", out);
        if (err) *err = text(errFile);
        return status;
    }
    static int run(const std::string& command, std::string* out = nullptr) {
        FILE* f = popen(command.c_str(), "r");
        if (!f) return -1;
        std::string s;
        // Output may be binary netpbm data with zero bytes, so blocks are appended by their length
        // and not as C strings.
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) s.append(buf.data(), n);
        // Reading to the end comes first: closing the pipe early could kill the tool while it
        // still writes. pclose also returns a wait status that has to be unpacked.
        const int status = pclose(f);
        if (out) *out = s;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::vector<uint8_t> bytes(const std::string& p) {
        // A file that cannot be opened yields an empty vector, not an error.
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static std::string text(const std::string& p) {
        const auto b = bytes(p);
        return {b.begin(), b.end()};
    }
    static void put(const std::string& p, const std::vector<uint8_t>& b) {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // A TIFF of the type with a pattern, uncompressed.
    std::string makeTiff(const std::string& name, PictureType t, uint32_t w, uint32_t h) {
        document::Picture p;
        EXPECT_TRUE(document::newPicture(p, t, w, h));
        // The pattern varies along the row and from row to row, so shifted or swapped rows show
        // up. For y = 1 and i = 8 it is (104 + 5) ^ 1 = 108; larger values are cut to a byte.
        for (uint32_t y = 0; y < h; ++y)
            for (size_t i = 0; i < p.stride(); ++i)
                p.pictureRow(y)[i] = static_cast<uint8_t>((i * 13 + y * 5) ^ (i / 7));
        formats::WriteOptions o;
        o.tiffCompression = formats::TiffCompression::None;
        vistarel::common::ByteBlock out;
        common::Progress progress;
        EXPECT_EQ(formats::writeTiffPicture(p, {}, o, out, progress), common::Outcome::done());
        put(path(name), {out.begin(), out.end()});
        return path(name);
    }

    // The function returns a value, so it can use only EXPECT; the ASSERT macros need a void
    // function. After a failure the test continues with whatever was read.
    static formats::PictureFile read(const std::string& p) {
        formats::PictureFile f;
        common::Progress progress;
        EXPECT_EQ(formats::readTiffFile(bytes(p), f, progress), common::Outcome::done()) << p;
        return f;
    }

    std::string dir_;
};

}  // namespace

TEST_F(ConvertTiff, CompressionOptionAndDefaults) {
    // The expected numbers are the TIFF compression tags: 1 is none, 5 is LZW and 32773 is
    // PackBits. An empty option tests the default, which differs for black and white.
    struct Case {
        PictureType type;
        const char* option;
        uint16_t expected;
    } cases[] = {
        {PictureType::BlackWhite, "", 32773},  // as the dialog preselects
        {PictureType::Grey, "", 1},
        {PictureType::TrueColour, "", 1},
        {PictureType::Palette, "--compression lzw", 5},
        {PictureType::BlackWhite, "--compression none", 1},
        {PictureType::TrueColour, "--compression packbits", 32773},
    };
    for (const auto& c : cases) {
        // At 77 pixels a black and white row does not end on a byte: it needs 10 bytes, with 3
        // bits left over. The upper-case extension of the output is deliberate test input too.
        const std::string in = makeTiff("in.tif", c.type, 77, 31);
        const std::string out = path("out.TIF");
        ASSERT_EQ(convert(std::string(c.option) + " '" + in + "' '" + out + "'"), 0) << c.option;
        const auto a = read(in), b = read(out);
        EXPECT_EQ(b.picture.descriptor.compression, c.expected) << c.option;
        EXPECT_EQ(b.picture.pictureType, c.type);
        // Only imageBytes() are compared, the part of the buffer that holds the picture.
        EXPECT_TRUE(std::equal(a.picture.pixels.begin(),
                               a.picture.pixels.begin() + a.picture.imageBytes(),
                               b.picture.pixels.begin()));
    }
}

TEST_F(ConvertTiff, NetpbmOutputMatchesTifftopnm) {
    struct Case {
        PictureType type;
        const char* ext;
    } cases[] = {{PictureType::BlackWhite, "pbm"},
                 {PictureType::Grey, "pgm"},
                 {PictureType::Palette, "ppm"},
                 {PictureType::TrueColour, "PPM"}};
    for (const auto& c : cases) {
        // A width of 45 leaves 3 unused bits in the last byte of a bitmap row. As the files are
        // compared byte for byte, these bits and the header text must match tifftopnm as well.
        const std::string in = makeTiff("in.tif", c.type, 45, 13);
        const std::string out = path(std::string("out.") + c.ext);
        ASSERT_EQ(convert("'" + in + "' '" + out + "'"), 0) << c.ext;
        std::string ref;
        ASSERT_EQ(run(kTiffToPnm + " '" + in + "' 2>/dev/null", &ref), 0);
        EXPECT_EQ(text(out), ref) << c.ext;
    }
    // Grey and black and white also as colour; colour never as grey or bitmap.
    const std::string bw = makeTiff("bw.tif", PictureType::BlackWhite, 10, 3);
    EXPECT_EQ(convert("'" + bw + "' '" + path("a.pgm") + "'"), 0);
    // The nine characters cover the grey signature, the size 10 x 3 and the first digit of the
    // maximum value.
    EXPECT_EQ(text(path("a.pgm")).substr(0, 9), "P5\n10 3\n2");
    EXPECT_EQ(convert("'" + bw + "' '" + path("a.ppm") + "'"), 0);
    const std::string tc = makeTiff("tc.tif", PictureType::TrueColour, 10, 3);
    std::string err;
    // Colour to bitmap is refused with exit code 1, the German message on standard error, and no
    // output file.
    EXPECT_EQ(convert("'" + tc + "' '" + path("b.pbm") + "'", nullptr, &err), 1);
    EXPECT_EQ(err, "Dieses Dateiformat ist für dieses Bild nicht möglich !\n");
    EXPECT_FALSE(std::filesystem::exists(path("b.pbm")));
}

TEST_F(ConvertTiff, Info) {
    const std::string in = makeTiff("in.tif", PictureType::Grey, 640, 480);
    std::string out;
    ASSERT_EQ(convert("--info '" + in + "'", &out), 0);
    // The test sets no resolution itself, so the 300 dpi come from the defaults of a new picture
    // and its writer.
    EXPECT_EQ(out, "8-Bit Graustufenbild 640x480 300 dpi\n");
}

TEST_F(ConvertTiff, RefusedInputsAndUsage) {
    const std::string good = makeTiff("good.tif", PictureType::Grey, 20, 20);
    auto file = bytes(good);
    // A 20 x 20 grey picture has 400 bytes of pixels, so a file shortened by 100 bytes can no
    // longer be complete.
    file.resize(file.size() - 100);
    put(path("cut.tif"), file);
    // Four bytes only: the little-endian mark, then 43 where a classic TIFF has 42.
    put(path("junk.tif"), {'I', 'I', 43, 0});
    // Separate planes.
    ASSERT_EQ(
        run("/usr/bin/tiffcp -p separate '" + makeTiff("tc.tif", PictureType::TrueColour, 8, 8) +
            "' '" + path("planes.tif") + "' 2>/dev/null"),
        0);
    struct Case {
        std::string input;
        const char* message;
    } cases[] = {
        {path("cut.tif"), "Diese Datei kann nicht gelesen werden !\n"},
        {path("junk.tif"), "Diese Datei kann nicht gelesen werden !\n"},
        {path("missing.tif"), "Diese Datei kann nicht gelesen werden !\n"},
        {path("planes.tif"), "Es wird nur PLANARCONFIG = 1 unterstützt !\n"},
    };
    // Each bad input runs twice: once onto this existing file, which must keep its three bytes,
    // and once onto a new name, which must not appear.
    put(path("keep.tif"), {1, 2, 3});
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(convert("'" + c.input + "' '" + path("keep.tif") + "'", nullptr, &err), 1)
            << c.input;
        EXPECT_EQ(err, c.message) << c.input;
        EXPECT_EQ(bytes(path("keep.tif")), (std::vector<uint8_t>{1, 2, 3}));  // untouched
        EXPECT_EQ(convert("'" + c.input + "' '" + path("new.tif") + "'"), 1);
        EXPECT_FALSE(std::filesystem::exists(path("new.tif")));
    }
    std::string err;
    // The input is readable here and the target directory is missing, so the failure comes from
    // saving and has another message.
    EXPECT_EQ(convert("'" + good + "' '" + path("no/such/dir.tif") + "'", nullptr, &err), 1);
    EXPECT_EQ(err, "Fehler beim Speichern ! (Disk voll ?)\n");
    // Usage errors give 2, unlike the 1 for files that fail: no arguments, a missing output name,
    // an unknown compression, and an option without its value.
    EXPECT_EQ(convert(""), 2);
    EXPECT_EQ(convert("'" + good + "'"), 2);
    EXPECT_EQ(convert("--compression zip '" + good + "' '" + path("x.tif") + "'"), 2);
    EXPECT_EQ(convert("--compression"), 2);
}
