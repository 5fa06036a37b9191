#include "core/history/undo_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/processing/convert.h"
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"

using namespace vistarel;
using document::Picture;
using document::PictureType;
using history::EditTracker;
using history::UndoHistory;
using vector::Drawing;
using vector::VectorObject;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Everything an undo must give back, byte for byte.
struct Doc {
    bool hasPicture = false;
    PictureType type = PictureType::Grey;
    std::vector<uint64_t> descriptor;
    std::vector<uint8_t> pixels, bitmapInfo, mask, objects;
    uint16_t maskState = 0;
    std::string title;
    bool operator==(const Doc&) const = default;
};

Doc capture(const Picture& p, const Drawing& d, const std::string& title) {
    Doc doc;
    doc.hasPicture = p.hasPicture;
    doc.type = p.pictureType;
    const auto& s = p.descriptor;
    doc.descriptor = {s.width,
                      s.height,
                      s.samplesPerPixel,
                      s.bitsPerSample,
                      s.bitsPerSampleValue,
                      s.byteOrder,
                      s.entryCount,
                      s.compression,
                      s.photometric,
                      s.firstDirectoryOffset,
                      s.rowsPerStrip,
                      s.stripOffsets,
                      s.stripCount,
                      s.baseOffset,
                      s.imageBytes,
                      s.stripByteCounts,
                      s.stripByteCountsType,
                      s.colorMapOffset,
                      s.planarConfiguration,
                      s.predictor,
                      s.resolutionUnit,
                      s.xResolutionNumerator,
                      s.xResolutionDenominator,
                      s.yResolutionNumerator,
                      s.yResolutionDenominator,
                      s.vectorCount,
                      s.vectorOffset};
    if (p.hasPicture) {
        doc.pixels.assign(p.pixels.begin(), p.pixels.begin() + p.imageBytes());
        doc.mask.assign(p.maskBits.begin(), p.maskBits.begin() + p.maskStride() * p.height());
    }
    doc.bitmapInfo.assign(p.bitmapInfo.begin(), p.bitmapInfo.end());
    doc.maskState = p.maskState;
    for (const VectorObject& o : d.objects) {
        uint8_t rec[vector::kRecordSize];
        vector::encodeObject(o, rec);
        doc.objects.insert(doc.objects.end(), rec, rec + sizeof rec);
    }
    doc.title = title;
    return doc;
}

VectorObject line(float x0, float y0, float x1, float y1) {
    VectorObject o;
    o.kind = static_cast<int16_t>(vector::ObjectKind::Line);
    o.pointCount = 2;
    o.points[0] = {x0, y0};
    o.points[1] = {x1, y1};
    o.lineWidth = 35;
    return o;
}

struct World {
    Picture p;
    Drawing d;
    std::string title = "a.TIF";
    UndoHistory h{256 * kMiB};
    EditTracker t;
    common::Progress progress;
};

struct Edit {
    const char* label;
    bool whole;      // replaces the picture: its copy is taken first
    bool makesStep;  // false: nothing an undo would take back
    std::function<void(World&)> run;
};

void paintRows(Picture& p, size_t first, size_t count, uint8_t value) {
    document::saveUndo(p);
    for (size_t y = first; y < first + count && y < p.height(); ++y)
        std::memset(p.pictureRow(y), value, p.stride());
}

}  // namespace

// Every kind of edit in one sequence, undone to the start and redone to the end: after each
// step the picture (pixels, descriptor, header and palette, mask), the drawing and the title
// are exactly what they were.
TEST(UndoHistory, SequenceUndoneAndRedoneByteForByte) {
    using processing::MirrorAxis;
    const Edit edits[] = {
        {"Pinsel", false, true, [](World& w) { paintRows(w.p, 2, 3, 0x40); }},
        {"Schärfen", false, true,
         [](World& w) {
             EXPECT_TRUE(processing::filterCommand(w.p, processing::FilterKind::Sharpen, w.progress)
                             .isDone());
         }},
        {"Horizontal", false, true,
         [](World& w) {
             EXPECT_TRUE(processing::mirrorCommand(w.p, MirrorAxis::Horizontal).isDone());
         }},
        {"Linie", false, true, [](World& w) { w.d.appendObject(line(1, 2, 30, 40)); }},
        {"Markieren", false, false,
         [](World& w) {
             w.d.objectAt(0).selected = 1;
             w.d.recountSelected();
         }},
        {"90 Grad drehen", true, true,
         [](World& w) { EXPECT_TRUE(processing::rotateCommand(w.p, w.progress).isDone()); }},
        {"Verschieben", false, true,
         [](World& w) {
             w.d.objectAt(0).points[1] = {50, 60};
             w.d.appendObject(line(5, 5, 6, 6));
         }},
        {"Konvertieren grau", true, true,
         [](World& w) {
             w.title = "Video";
             EXPECT_TRUE(
                 processing::convertPicture(w.p, PictureType::Grey, {}, w.progress).isDone());
         }},
        {"Invertieren", false, true,
         [](World& w) { EXPECT_TRUE(processing::invertCommand(w.p).isDone()); }},
        {"Konvertieren Farbe", true, true,
         [](World& w) {
             EXPECT_TRUE(
                 processing::convertPicture(w.p, PictureType::TrueColour, {}, w.progress).isDone());
         }},
        {"Konvertieren Palette", true, true,
         [](World& w) {
             EXPECT_TRUE(
                 processing::convertPicture(w.p, PictureType::Palette, {}, w.progress).isDone());
         }},
        // A palette picture inverts its palette only.
        {"Invertieren Palette", false, true,
         [](World& w) { EXPECT_TRUE(processing::invertCommand(w.p).isDone()); }},
        {"Nichts", true, false, [](World&) {}},
        {"Löschen und malen", false, true,
         [](World& w) {
             w.d.objects.erase(w.d.objects.begin());
             w.d.recountSelected();
             paintRows(w.p, 0, 1, 7);
         }},
        {"Konvertieren S/W", true, true,
         [](World& w) {
             EXPECT_TRUE(
                 processing::convertPicture(w.p, PictureType::Grey, {}, w.progress).isDone());
             processing::BlackWhiteOptions o;
             o.width = 21;
             o.height = 9;
             EXPECT_TRUE(
                 processing::convertPicture(w.p, PictureType::BlackWhite, o, w.progress).isDone());
         }},
        {"Ausschneiden", true, true, [](World& w) { document::freePicture(w.p); }},
    };

    World w;
    ASSERT_TRUE(document::newPicture(w.p, PictureType::TrueColour, 13, 7));
    std::mt19937 rng(5);
    for (size_t i = 0; i < w.p.imageBytes(); ++i) w.p.pixels[i] = static_cast<uint8_t>(rng());
    for (size_t y = 0; y < w.p.height(); ++y)  // a mask over the left part
        w.p.maskRow(y)[0] = 0xF0;
    w.p.maskState = 1;
    w.t.rebase(w.p, w.d);

    struct Record {
        std::string label;
        Doc before, after;
    };
    std::vector<Record> steps;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.label);
        const Doc before = capture(w.p, w.d, w.title);
        if (e.whole) {
            ASSERT_TRUE(w.t.keepWholePicture(w.p, w.title, w.h.budget()));
        }
        e.run(w);
        w.t.commit(w.p, w.d, w.h, e.label);
        EXPECT_EQ(w.h.undoCount(), steps.size() + (e.makesStep ? 1 : 0));
        if (e.makesStep) steps.push_back({e.label, before, capture(w.p, w.d, w.title)});
        EXPECT_LE(w.h.usedBytes(), w.h.budget());
    }
    for (size_t i = steps.size(); i-- > 0;) {
        SCOPED_TRACE("undo " + steps[i].label);
        EXPECT_EQ(w.h.undoLabel(), steps[i].label);
        const auto r = w.h.undo(w.p, w.d, w.title);
        ASSERT_TRUE(r.done);
        EXPECT_TRUE(capture(w.p, w.d, w.title) == steps[i].before);
        w.t.rebase(w.p, w.d);
    }
    EXPECT_FALSE(w.h.undo(w.p, w.d, w.title).done);
    // Redo goes to where the next step began (marking objects in between is kept), the last
    // one to the end.
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("redo " + steps[i].label);
        EXPECT_EQ(w.h.redoLabel(), steps[i].label);
        ASSERT_TRUE(w.h.redo(w.p, w.d, w.title).done);
        const Doc& expected = i + 1 < steps.size() ? steps[i + 1].before : steps[i].after;
        EXPECT_TRUE(capture(w.p, w.d, w.title) == expected);
    }
    EXPECT_FALSE(w.h.canRedo());
    EXPECT_EQ(w.h.undoCount(), steps.size());
}

// After undoing, a new edit ends the redo list; undo marks the document changed, since it may
// differ from the file it was saved to.
TEST(UndoHistory, NewEditClearsRedoAndUndoMarksChanged) {
    World w;
    ASSERT_TRUE(document::newPicture(w.p, PictureType::Grey, 8, 8));
    w.t.rebase(w.p, w.d);
    paintRows(w.p, 0, 2, 1);
    w.t.commit(w.p, w.d, w.h, "eins");
    w.d.appendObject(line(0, 0, 1, 1));
    w.t.commit(w.p, w.d, w.h, "zwei");
    w.p.pictureModified = w.d.drawingModified = w.p.drawingModified = false;  // saved

    const auto r = w.h.undo(w.p, w.d, w.title);
    EXPECT_TRUE(r.drawing && !r.picture);
    EXPECT_TRUE(w.d.drawingModified && w.p.drawingModified);
    EXPECT_FALSE(w.p.pictureModified);
    EXPECT_TRUE(w.h.undo(w.p, w.d, w.title).picture);
    EXPECT_TRUE(w.p.pictureModified);
    EXPECT_FALSE(w.p.undoValid);  // the single copy was this step
    EXPECT_EQ(w.h.redoCount(), 2u);

    w.t.rebase(w.p, w.d);
    paintRows(w.p, 5, 1, 9);
    w.t.commit(w.p, w.d, w.h, "drei");
    EXPECT_FALSE(w.h.canRedo());
    EXPECT_EQ(w.h.undoLabel(), "drei");
}

// A picture replaced without a copy cannot be taken back: the history starts afresh. A pixel
// step that no longer fits the picture is never applied.
TEST(UndoHistory, ReplacedPictureStartsAfreshAndForeignStepsAreRefused) {
    World w;
    ASSERT_TRUE(document::newPicture(w.p, PictureType::Grey, 8, 8));
    w.t.rebase(w.p, w.d);
    paintRows(w.p, 0, 2, 1);
    w.t.commit(w.p, w.d, w.h, "eins");
    ASSERT_TRUE(w.h.canUndo());
    ASSERT_TRUE(document::newPicture(w.p, PictureType::Grey, 9, 8));
    w.t.commit(w.p, w.d, w.h, "Bild Neu");
    EXPECT_FALSE(w.h.canUndo());

    // A step made for another picture (the history lost track) is refused and dropped.
    w.t.rebase(w.p, w.d);
    paintRows(w.p, 0, 2, 3);
    w.t.commit(w.p, w.d, w.h, "zwei");
    ASSERT_TRUE(document::newPicture(w.p, PictureType::TrueColour, 9, 8));
    const Doc now = capture(w.p, w.d, w.title);
    EXPECT_FALSE(w.h.undo(w.p, w.d, w.title).done);
    EXPECT_TRUE(capture(w.p, w.d, w.title) == now);
    EXPECT_FALSE(w.h.canUndo());
}

// A 48-megapixel true-colour picture (144 MB) under a budget of 400 MiB: two pixel steps fit,
// the oldest go first, the budget is never exceeded; a step larger than the budget is not kept
// while the edit itself and the picture's own undo copy still work.
TEST(UndoHistory, BudgetWithA48MegapixelPicture) {
    World w;
    w.h.setBudget(400 * kMiB);
    ASSERT_TRUE(document::newPicture(w.p, PictureType::TrueColour, 8000, 6000));
    ASSERT_EQ(w.p.imageBytes(), 144'000'000u);
    w.t.rebase(w.p, w.d);
    const auto topValue = [&w] { return w.p.pictureRow(0)[0]; };
    for (uint8_t i = 1; i <= 4; ++i) {
        paintRows(w.p, 0, 1, i);
        w.t.commit(w.p, w.d, w.h, "Malen " + std::to_string(i));
        EXPECT_LE(w.h.usedBytes(), w.h.budget());
    }
    EXPECT_EQ(w.h.undoCount(), 2u);
    EXPECT_EQ(w.h.undoLabel(), "Malen 4");
    EXPECT_TRUE(w.h.undo(w.p, w.d, w.title).done);
    EXPECT_TRUE(w.h.undo(w.p, w.d, w.title).done);
    EXPECT_EQ(topValue(), 2);  // the steps of edits 1 and 2 were dropped
    EXPECT_FALSE(w.h.undo(w.p, w.d, w.title).done);
    EXPECT_LE(w.h.usedBytes(), w.h.budget());
    EXPECT_TRUE(w.h.redo(w.p, w.d, w.title).done);
    EXPECT_TRUE(w.h.redo(w.p, w.d, w.title).done);
    EXPECT_EQ(topValue(), 4);

    // A smaller budget: every step is too large now.
    w.h.setBudget(100 * kMiB);
    EXPECT_EQ(w.h.undoCount(), 0u);
    EXPECT_EQ(w.h.usedBytes(), 0u);
    w.t.rebase(w.p, w.d);
    paintRows(w.p, 0, 1, 9);
    w.t.commit(w.p, w.d, w.h, "Malen 9");
    EXPECT_FALSE(w.h.canUndo());
    EXPECT_EQ(topValue(), 9);
    document::restoreUndo(w.p);
    EXPECT_EQ(topValue(), 4);
    // No copy of the whole picture either: cutting it cannot be taken back.
    w.t.rebase(w.p, w.d);
    w.d.appendObject(line(0, 0, 1, 1));
    w.t.commit(w.p, w.d, w.h, "Linie");
    EXPECT_TRUE(w.h.canUndo());
    EXPECT_FALSE(w.t.keepWholePicture(w.p, w.title, w.h.budget()));
    document::freePicture(w.p);
    w.t.commit(w.p, w.d, w.h, "Ausschneiden");
    EXPECT_FALSE(w.h.canUndo());
}

TEST(UndoHistory, DefaultBudgetIsAShareOfTheMachine) {
    const uint64_t b = history::defaultBudget();
    EXPECT_GE(b, 64 * kMiB);
    EXPECT_LE(b, 4096 * kMiB);
}

// A drawing tool that runs on: each finished object is a step of its own, the pixels the
// session changed are one step at its end.
TEST(UndoHistory, ToolSessionStepsPerObject) {
    World w;
    ASSERT_TRUE(document::newPicture(w.p, PictureType::Grey, 8, 8));
    w.t.rebase(w.p, w.d);
    paintRows(w.p, 1, 1, 5);
    w.d.appendObject(line(0, 0, 1, 1));
    w.t.commitDrawing(w.d, w.h, "Linie zeichnen");
    w.d.objectAt(0).selected = 1;  // marking alone is no step
    w.t.commitDrawing(w.d, w.h, "Linie zeichnen");
    w.d.appendObject(line(2, 2, 3, 3));
    w.t.commitDrawing(w.d, w.h, "Linie zeichnen");
    w.t.commit(w.p, w.d, w.h, "Linie zeichnen");
    EXPECT_EQ(w.h.undoCount(), 3u);
    EXPECT_TRUE(w.h.undo(w.p, w.d, w.title).picture);
    EXPECT_EQ(w.p.pictureRow(1)[0], 0xFF);
    EXPECT_EQ(w.d.objectCount(), 2);
    EXPECT_TRUE(w.h.undo(w.p, w.d, w.title).drawing);
    EXPECT_EQ(w.d.objectCount(), 1);
    EXPECT_EQ(w.d.selectedCount, 1);
    EXPECT_TRUE(w.h.undo(w.p, w.d, w.title).drawing);
    EXPECT_EQ(w.d.objectCount(), 0);
}
