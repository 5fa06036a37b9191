// Opening and saving a picture as the program and the batch tool do: what is committed on
// success, what stays untouched otherwise, and how a save ends.
#include "core/formats/picture_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/formats/tiff_writer.h"
#include "core/vector/vmg.h"
#include "format_test_support.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using common::Outcome;
using common::Reason;
using document::Picture;
using document::PictureType;
using tifftest::TiffBuilder;
using vector::Drawing;

namespace {

// A grey picture file with stored drawing objects, written by our own TIFF writer (which
// stores whatever the drawing holds).
std::vector<uint8_t> tiffWithObjects(const std::vector<vector::VectorObject>& objects) {
    const Picture p = tifftest::testPicture(PictureType::Grey, 9, 4);
    Drawing d;
    d.objects = objects;
    common::ByteBlock out;
    common::Progress progress;
    EXPECT_EQ(formats::writeTiffPicture(p, d, {}, out, progress), Outcome::done());
    return {out.begin(), out.end()};
}

// A document with a picture of its own, unsaved changes, an undo copy and two objects.
struct Document {
    Picture picture;
    Drawing drawing;
    Document() {
        EXPECT_TRUE(document::newPicture(picture, PictureType::TrueColour, 5, 3));
        picture.pictureModified = true;
        picture.drawingModified = true;
        picture.currentPath = "vorher.tif";
        document::saveUndo(picture);
        drawing.objects = tifftest::testObjects(2);
    }
    std::vector<uint8_t> drawingBytes() const {
        std::vector<uint8_t> out;
        EXPECT_TRUE(vector::writeVmg(drawing, out));
        return out;
    }
};

Outcome open(const std::string& path, Document& doc, std::string* notice = nullptr) {
    common::Progress progress;
    std::string ignored;
    return formats::openPictureFile(path, doc.picture, doc.drawing, progress,
                                    notice ? *notice : ignored);
}

// Esc once the progress window has been looked at `polls` times.
class EscapeLater : public common::ProgressBackend {
public:
    explicit EscapeLater(int polls) : left_(polls) {}
    void show(std::string_view) override {}
    void repaint(int) override {}
    bool takeEscape() override { return --left_ < 0; }
    void hide() override {}

private:
    int left_;
};

// Esc at the first look of the progress window.
class EscapeAtOnce : public common::ProgressBackend {
public:
    void show(std::string_view) override {}
    void repaint(int) override {}
    bool takeEscape() override { return true; }
    void hide() override {}
};

}  // namespace

TEST(OpenPicture, CommitsThePictureAndAppendsTheStoredObjects) {
    fmt_test::TempDir dir;
    // Resolution 1/100 dot per inch: 0 pixels per metre, which the open turns into 300 dpi.
    TiffBuilder b;
    const uint32_t at = b.blob(std::vector<uint8_t>(12, 0x40));
    b.addShort(256, 4);
    b.addShort(257, 3);
    b.addShort(258, 8);
    b.addShort(262, 1);
    b.addLong(273, at);
    b.addRational(282, 1, 100);
    b.addRational(283, 1, 100);
    b.addShort(296, 2);
    std::vector<uint8_t> file = b.finish();
    const std::string path = dir.file("bild.TIF");
    fmt_test::writeFile(path, file);

    Document doc;
    ASSERT_EQ(open(path, doc), Outcome::done());
    EXPECT_EQ(doc.picture.width(), 4u);
    EXPECT_EQ(doc.picture.pictureType, PictureType::Grey);
    EXPECT_EQ(doc.picture.currentPath, path);
    EXPECT_FALSE(doc.picture.pictureModified);
    EXPECT_TRUE(doc.picture.drawingModified);  // the drawing's changes are still unsaved
    EXPECT_FALSE(doc.picture.undoValid);
    const auto h = document::readBitmapHeader(doc.picture.bitmapInfo);
    EXPECT_EQ(h.xPixelsPerMetre, document::kDefaultPixelsPerMetre);
    EXPECT_EQ(h.yPixelsPerMetre, document::kDefaultPixelsPerMetre);
    EXPECT_EQ(doc.drawing.objectCount(), 2);

    // Objects stored with a picture go behind the drawing's own, unselected.
    auto stored = tifftest::testObjects(3);
    stored[2].selected = 1;
    fmt_test::writeFile(path, tiffWithObjects(stored));
    Document withObjects;
    ASSERT_EQ(open(path, withObjects), Outcome::done());
    ASSERT_EQ(withObjects.drawing.objectCount(), 5);
    EXPECT_EQ(withObjects.drawing.objects[4].points[0].x, stored[2].points[0].x);
    EXPECT_EQ(withObjects.drawing.objects[4].selected, 0);
}

TEST(OpenPicture, AnythingButDoneLeavesTheDocumentAsItWas) {
    fmt_test::TempDir dir;
    const auto good = tiffWithObjects(tifftest::testObjects(1));
    auto cut = good;
    cut.resize(40);
    // A file of drawing objects without a picture is no picture to open.
    std::vector<uint8_t> records(208);
    vector::encodeObject(tifftest::testObjects(1)[0], records.data());
    TiffBuilder objectsOnly;
    const uint32_t at = objectsOnly.blob(records);
    objectsOnly.addShort(256, 0);
    objectsOnly.addRaw(32700, 3, 1, at);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: no file at all
        Reason reason;
    } cases[] = {
        {"kaputt.tif", cut, Reason::Truncated},
        {"bild.xyz", good, Reason::UnknownFormat},
        {"fehlt.tif", {}, Reason::ReadFailed},
        {"nur-grafik.tif", objectsOnly.finish(), Reason::UnsupportedVariant},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        if (!c.bytes.empty()) fmt_test::writeFile(path, c.bytes);
        Document doc;
        const auto pixels = doc.picture.pixels;
        const auto drawing = doc.drawingBytes();
        EXPECT_EQ(open(path, doc), Outcome::refused(c.reason, msg::kCannotRead)) << c.name;
        EXPECT_EQ(doc.picture.pixels, pixels) << c.name;
        EXPECT_EQ(doc.picture.currentPath, "vorher.tif") << c.name;
        EXPECT_TRUE(doc.picture.pictureModified) << c.name;
        EXPECT_TRUE(doc.picture.undoValid) << c.name;
        EXPECT_EQ(doc.drawingBytes(), drawing) << c.name;
    }
}

TEST(OpenPicture, StoredObjectsThatDoNotPassAreLeftOutWholeAndSilently) {
    fmt_test::TempDir dir;
    const std::string path = dir.file("bild.tif");
    auto huge = tifftest::testObjects(3);
    huge[1].points[0].x = 3.0e30f;
    auto nan = tifftest::testObjects(3);
    nan[2].lineWidth = std::nanf("");
    struct Case {
        const char* what;
        std::vector<vector::VectorObject> stored;
        int alreadyThere;
        int expected;
    } cases[] = {
        {"usable", tifftest::testObjects(3), 2, 5},
        {"a coordinate out of range", huge, 2, 2},
        {"a pen width that is no number", nan, 2, 2},
        {"more than the table holds beside the drawing", tifftest::testObjects(3), 1998, 1998},
    };
    for (const auto& c : cases) {
        fmt_test::writeFile(path, tiffWithObjects(c.stored));
        Document doc;
        const vector::VectorObject first = doc.drawing.objects[0];
        doc.drawing.objects.assign(static_cast<size_t>(c.alreadyThere), first);
        std::string notice = "?";
        EXPECT_EQ(open(path, doc, &notice), Outcome::done()) << c.what;
        EXPECT_EQ(doc.drawing.objectCount(), c.expected) << c.what;
        EXPECT_EQ(notice, "") << c.what;
        EXPECT_EQ(doc.picture.width(), 9u) << c.what;
    }
}

// Opening a picture whose objects would land on a drawing that has some asks first; the same
// file opened twice would otherwise draw every object twice.
TEST(OpenPicture, StoredObjectsReplaceOrJoinTheDrawingAsChosen) {
    fmt_test::TempDir dir;
    const std::string path = dir.file("bild.tif");
    fmt_test::writeFile(path, tiffWithObjects(tifftest::testObjects(3)));
    struct Case {
        formats::StoredDrawing choice;
        int objects;
        bool modified;
        bool opened;
    } cases[] = {
        {formats::StoredDrawing::Replace, 3, false, true},
        {formats::StoredDrawing::Add, 5, true, true},
        {formats::StoredDrawing::Cancel, 2, true, false},
    };
    for (const auto& c : cases) {
        Document doc;
        const auto before = doc.drawingBytes();
        int asked = 0;
        common::Progress progress;
        std::string notice;
        const Outcome o = formats::openPictureFile(path, doc.picture, doc.drawing, progress, notice,
                                                   {}, nullptr, [&] {
                                                       ++asked;
                                                       return c.choice;
                                                   });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(o, c.opened ? Outcome::done() : Outcome::cancelled());
        EXPECT_EQ(doc.drawing.objectCount(), c.objects);
        EXPECT_EQ(doc.picture.drawingModified, c.modified);
        EXPECT_EQ(doc.picture.width(), c.opened ? 9u : 5u);
        if (!c.opened) EXPECT_EQ(doc.drawingBytes(), before);
    }
    // Nothing to ask about: an empty drawing takes the objects as they come.
    Document empty;
    empty.drawing.clear();
    common::Progress progress;
    std::string notice;
    ASSERT_EQ(
        formats::openPictureFile(path, empty.picture, empty.drawing, progress, notice, {}, nullptr,
                                 [] {
                                     ADD_FAILURE() << "asked about an empty drawing";
                                     return formats::StoredDrawing::Cancel;
                                 }),
        Outcome::done());
    EXPECT_EQ(empty.drawing.objectCount(), 3);
}

TEST(SavePicture, WritesThroughTheRegistryAndClearsTheModifiedFlag) {
    fmt_test::TempDir dir;
    for (const char* name : {"a.TIF", "b.bmp", "c.Jpg"}) {
        Picture p = tifftest::testPicture(PictureType::Grey, 13, 7);
        p.pictureModified = true;
        const std::string path = dir.file(name);
        common::Progress progress;
        ASSERT_EQ(formats::savePictureAs(path, p, {}, {}, progress), Outcome::done()) << name;
        EXPECT_FALSE(p.pictureModified) << name;
        Document doc;
        ASSERT_EQ(open(path, doc), Outcome::done()) << name;
        EXPECT_EQ(doc.picture.width(), 13u) << name;
    }
}

TEST(SavePicture, RefusedFailedOrCancelledKeepsTheOldFileAndTheFlag) {
    fmt_test::TempDir dir;
    const std::vector<uint8_t> old = {'a', 'l', 't'};
    EscapeAtOnce esc;
    struct Case {
        const char* name;
        common::ProgressBackend* backend;
        Outcome expected;
    } cases[] = {
        // A grey picture smaller than a video frame.
        {"klein.VID", nullptr, formats::unwritable(Reason::NotPossibleForPicture)},
        // Colour in a grey map: the batch tool's text for a format the picture cannot take.
        {"farbe.pgm", nullptr,
         Outcome::refused(Reason::NotPossibleForPicture, msg::kFormatNotOffered)},
        // No writer: the program offers only what it writes, so there is nothing to say.
        {"bild.GIF", nullptr, Outcome::refused(Reason::UnknownFormat)},
        {"abbruch.JPG", &esc, Outcome::cancelled()},
    };
    for (const auto& c : cases) {
        Picture p = tifftest::testPicture(
            c.name[0] == 'f' ? PictureType::TrueColour : PictureType::Grey, 13, 7);
        p.pictureModified = true;
        const std::string path = dir.file(c.name);
        fmt_test::writeFile(path, old);
        common::Progress progress(c.backend);
        EXPECT_EQ(formats::savePictureAs(path, p, {}, {}, progress), c.expected) << c.name;
        EXPECT_TRUE(p.pictureModified) << c.name;
        EXPECT_EQ(fmt_test::readFile(path), old) << c.name;
        EXPECT_FALSE(progress.isOpen()) << c.name;
    }
    // A folder that is not there: nothing can be written.
    Picture p = tifftest::testPicture(PictureType::Grey, 13, 7);
    p.pictureModified = true;
    common::Progress progress;
    EXPECT_EQ(formats::savePictureAs(dir.file("fehlt/bild.tif"), p, {}, {}, progress),
              Outcome::refused(Reason::WriteFailed, msg::kSaveFailed));
    EXPECT_TRUE(p.pictureModified);
    // There too, a format the picture cannot take is what is said.
    Picture colour = tifftest::testPicture(PictureType::TrueColour, 13, 7);
    EXPECT_EQ(formats::savePictureAs(dir.file("fehlt/farbe.pgm"), colour, {}, {}, progress),
              Outcome::refused(Reason::NotPossibleForPicture, msg::kFormatNotOffered));
    EXPECT_EQ(formats::savePictureAs(dir.file("fehlt/klein.VID"), p, {}, {}, progress),
              formats::unwritable(Reason::NotPossibleForPicture));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")),
                            std::filesystem::directory_iterator()),
              4);
}

TEST(SavePicture, WritesTheFileAsItIsCodedWithTheBytesOfACodingInMemory) {
    // Large enough that every writer hands its file to the disk in several pieces, and odd
    // sizes so that strips, MCUs and rows do not come out even.
    fmt_test::TempDir dir;
    struct Case {
        const char* name;
        PictureType type;
        uint32_t width, height;
        formats::TiffCompression compression;
    } cases[] = {
        {"a.tif", PictureType::TrueColour, 701, 601, formats::TiffCompression::None},
        {"b.tif", PictureType::Palette, 1533, 1021, formats::TiffCompression::Lzw},
        {"c.tif", PictureType::BlackWhite, 4099, 2311, formats::TiffCompression::PackBits},
        {"d.bmp", PictureType::TrueColour, 701, 601, {}},
        {"e.ppm", PictureType::Palette, 701, 601, {}},
        {"f.png", PictureType::TrueColour, 901, 611, {}},
        {"g.jpg", PictureType::TrueColour, 2101, 1413, {}},
        {"h.jpg", PictureType::Grey, 2101, 1413, {}},
        {"i.VID", PictureType::Grey, 1533, 1021, {}},
    };
    for (const auto& c : cases) {
        Picture p = tifftest::testPicture(c.type, c.width, c.height, 5);
        if (c.type == PictureType::BlackWhite) tifftest::addTestMask(p);
        formats::WriteOptions options;
        options.tiffCompression = c.compression;
        const std::string path = dir.file(c.name);
        common::Progress progress;
        ASSERT_EQ(formats::savePictureAs(path, p, {}, options, progress), Outcome::done())
            << c.name;
        common::ByteBlock memory;
        const auto writer = formats::findWriter(common::upperExtension(path));
        ASSERT_EQ(formats::writeToMemory(writer, p, {}, options, memory, progress),
                  Outcome::done());
        const std::vector<uint8_t> file = fmt_test::readFile(path);
        // A video frame is smaller; the others go out in several pieces.
        if (c.name[0] != 'i') {
            EXPECT_GT(file.size(), common::ByteSink::kFlushBytes) << c.name;
        }
        EXPECT_TRUE(file.size() == memory.size() &&
                    std::equal(file.begin(), file.end(), memory.begin()))
            << c.name;
    }
}

TEST(SavePicture, EscAfterMegabytesWereWrittenKeepsTheOldFileAndLeavesNothing) {
    fmt_test::TempDir dir;
    const std::vector<uint8_t> old = {'a', 'l', 't'};
    const std::string path = dir.file("bild.jpg");
    fmt_test::writeFile(path, old);
    Picture p = tifftest::testPicture(PictureType::TrueColour, 3001, 2003);
    p.pictureModified = true;
    EscapeLater esc(8);  // at 40 %: more than a megabyte went out before it
    common::Progress progress(&esc);
    EXPECT_EQ(formats::savePictureAs(path, p, {}, {}, progress), Outcome::cancelled());
    EXPECT_TRUE(p.pictureModified);
    EXPECT_EQ(fmt_test::readFile(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")),
                            std::filesystem::directory_iterator()),
              1);
}
