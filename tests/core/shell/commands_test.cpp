/*
 * Checks how the shell works out what the user may do: which menu commands are enabled or checked,
 * how a paint colour is adapted to the picture, and which file filters a dialog offers. The menu
 * tests feed MenuInputs through updateMenuState() and look commands up by id in the resulting
 * MenuState. The table tests walk commandTable(), so a new command is covered as soon as it has a
 * row there. The file tests pass a bit mask of kinds to fileFilters() and hand the returned list
 * to the functions that pick a start filter or an extension.
 */
#include "core/shell/commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vistarel::shell;
using vistarel::document::PictureType;
using C = CommandId;

namespace {

// updateMenuState() changes a state in place, so each call starts again from initialMenuState().
// Nothing from an earlier case can leak into the next.
MenuState run(const MenuInputs& in) {
    MenuState s = initialMenuState();
    updateMenuState(in, s);
    return s;
}

}  // namespace

// Each case names commands that must be enabled and commands that must be greyed; a command in
// neither list is not checked for that case. The first case sets the type to Grey without a
// picture, and Sharpen must still be greyed there although a grey picture enables it. So the type
// counts for nothing until hasPicture is true.
TEST(MenuState, PictureTypeRules) {
    struct Case {
        bool picture;
        PictureType type;
        bool mask;
        std::vector<CommandId> enabled;
        std::vector<CommandId> greyed;
    } cases[] = {
        {false,
         PictureType::Grey,
         false,
         {C::NewPicture, C::OpenPicture, C::Redraw},
         {C::SavePicture, C::PrintPicture, C::CutPicture, C::CopyPicture, C::BrightnessContrast,
          C::Sharpen, C::MakeMask, C::ConvertPicture, C::Invert, C::ScreenCalibration}},
        {true,
         PictureType::BlackWhite,
         false,
         {C::SavePicture, C::Invert, C::MirrorHorizontal, C::DistortPicturePart,
          C::OpenPicturePart},
         {C::BrightnessContrast, C::Rotate90, C::ConvertPicture, C::Sharpen, C::EqualiseHistogram,
          C::ColouriseShaded, C::SavePicturePart, C::ClearMask, C::InvertMask}},
        {true,
         PictureType::Palette,
         false,
         {C::BrightnessContrast, C::Rotate90, C::ConvertPicture},
         {C::OpenPicturePart, C::Sharpen, C::EdgeDetect, C::Soften, C::MedianFilter,
          C::EqualiseHistogram, C::ColouriseShaded}},
        {true,
         PictureType::Grey,
         true,
         {C::Sharpen, C::EdgeDetect, C::Soften, C::MedianFilter, C::EqualiseHistogram,
          C::SavePicturePart, C::ClearMask, C::InvertMask, C::OpenPicturePart},
         {C::ColouriseShaded}},
        {true,
         PictureType::TrueColour,
         false,
         {C::ColouriseShaded, C::Sharpen, C::EqualiseHistogram, C::OpenPicturePart,
          C::ScreenCalibration},
         {C::SavePicturePart, C::ClearMask, C::InvertMask}},
    };
    for (const auto& c : cases) {
        // Inputs not set here keep their defaults. The true colour case expects ScreenCalibration
        // to be enabled, so the default screenBits must be a depth that permits it.
        MenuInputs in;
        in.hasPicture = c.picture;
        in.pictureType = c.type;
        in.hasMask = c.mask;
        const auto s = run(in);
        for (CommandId id : c.enabled)
            EXPECT_TRUE(s.at(id).enabled) << int(id) << " type " << int(c.type);
        for (CommandId id : c.greyed)
            EXPECT_FALSE(s.at(id).enabled) << int(id) << " type " << int(c.type);
    }
}

// The same inputs are changed step by step, and run() builds a new state after each change. No
// picture is set at any point, so PastePicture has to follow the clipboard alone.
TEST(MenuState, SelectionObjectsClipboardAndTool) {
    MenuInputs in;
    in.objectCount = 3;
    in.selectedCount = 0;
    auto s = run(in);
    EXPECT_TRUE(s.at(C::Trim).enabled);  // trim needs objects, not a selection
    EXPECT_FALSE(s.at(C::DeleteSelection).enabled);
    EXPECT_FALSE(s.at(C::PastePicture).enabled);
    in.selectedCount = 1;
    in.clipboardHasBitmap = true;
    in.previewMode = true;
    s = run(in);
    EXPECT_TRUE(s.at(C::DeleteSelection).enabled);
    EXPECT_TRUE(s.at(C::PastePicture).enabled);
    EXPECT_TRUE(s.at(C::Preview).checked);
    // The selected count stays at 1 while the object count drops to 0, which shows that Trim and
    // SaveDrawing look at the objects and not at the selection.
    in.objectCount = 0;
    s = run(in);
    EXPECT_FALSE(s.at(C::Trim).enabled);
    EXPECT_FALSE(s.at(C::SaveDrawing).enabled);

    // With a tool active only the clipboard items change.
    MenuState t = initialMenuState();
    MenuInputs toolIn;
    toolIn.toolActive = true;
    toolIn.clipboardHasDrawing = true;
    updateMenuState(toolIn, t);
    // SavePicture keeps the value initialMenuState() gave it, because the update leaves
    // non-clipboard items alone while a tool is active.
    EXPECT_TRUE(t.at(C::SavePicture).enabled);
    EXPECT_TRUE(t.at(C::PasteDrawing).enabled);
    // The two clipboard flags are independent: a drawing on the clipboard enables PasteDrawing but
    // not PastePicture.
    EXPECT_FALSE(t.at(C::PastePicture).enabled);
}

// A picture is present, so the low colour depth is what greys the command, not a missing picture.
TEST(MenuState, ScreenBitsGateCalibration) {
    MenuInputs in;
    in.hasPicture = true;
    in.screenBits = 4;
    EXPECT_FALSE(run(in).at(C::ScreenCalibration).enabled);
}

// Colours hold red in the low byte, so 0x0000FF is pure red and its grey value 76 is 0x4C in all
// three channels. A black and white picture splits between 128, which becomes black, and 129,
// which becomes white. True colour leaves the value alone, and so does having no picture, whatever
// type is passed.
TEST(Shell, PaintColourCoercion) {
    EXPECT_EQ(coercePaintColour(0x0000FF, true, PictureType::Grey), 0x4C4C4Cu);  // 30*255/100 = 76
    EXPECT_EQ(coercePaintColour(0x808080, true, PictureType::BlackWhite), 0x000000u);
    EXPECT_EQ(coercePaintColour(0x818181, true, PictureType::BlackWhite), 0xFFFFFFu);
    EXPECT_EQ(coercePaintColour(0x123456, true, PictureType::TrueColour), 0x123456u);
    EXPECT_EQ(coercePaintColour(0x123456, false, PictureType::Grey), 0x123456u);
}

// The first argument is the scale in eighths: 8 gives 1:1, 64 gives 64/8 = 8 and so 1:8, and 2
// gives 8/2 = 4 and so 4:1. The mask note follows a comma, the preview note a space.
TEST(Shell, ViewText) {
    EXPECT_EQ(viewText(8, false, false), "Zoom: 1:1");
    EXPECT_EQ(viewText(64, true, false), "Zoom: 1:8, Maske aktiv");
    EXPECT_EQ(viewText(2, false, true), "Zoom: 4:1 Preview");
}

TEST(Shell, HelpContexts) {
    EXPECT_EQ(helpContextFor(C::MarkAll), 121);
    EXPECT_EQ(helpContextFor(C::MirrorVertical), 226);
    EXPECT_EQ(helpContextFor(C::Invert), 2131);
    EXPECT_EQ(helpContextFor(C::Quit), 0);
    // The help pages are anchored by these numbers; every other command has no topic.
    const std::map<CommandId, int> contexts = {
        {C::NewPicture, 100},
        {C::OpenPicture, 101},
        {C::SavePicture, 102},
        {C::PrintPicture, 103},
        {C::NewDrawing, 104},
        {C::OpenDrawing, 105},
        {C::SaveDrawing, 106},
        {C::MarkAll, 121},
        {C::RemoveMarks, 122},
        {C::Trim, 123},
        {C::Duplicate, 124},
        {C::MoveSelection, 125},
        {C::DeleteSelection, 126},
        {C::BringToFront, 127},
        {C::SendToBack, 128},
        {C::MakeGroup, 130},
        {C::DissolveGroup, 131},
        {C::MakeContour, 132},
        {C::DissolveContour, 133},
        {C::AppendDrawing, 134},
        {C::SaveSelection, 135},
        {C::Preview, 136},
        {C::Rulers, 137},
        {C::Redraw, 138},
        {C::CutDrawing, 140},
        {C::CopyDrawing, 141},
        {C::PasteDrawing, 142},
        {C::CutPicture, 205},
        {C::CopyPicture, 206},
        {C::PastePicture, 207},
        {C::ConvertPicture, 208},
        {C::BrightnessContrast, 209},
        {C::EdgeDetect, 210},
        {C::MedianFilter, 211},
        {C::Soften, 212},
        {C::Sharpen, 213},
        {C::MakeMask, 214},
        {C::SavePicturePart, 215},
        {C::OpenPicturePart, 216},
        {C::MirrorHorizontal, 226},
        {C::MirrorVertical, 226},
        {C::InvertMask, 227},
        {C::ClearMask, 228},
        {C::ColouriseUniform, 229},
        {C::ColouriseShaded, 229},
        {C::DistortPicturePart, 230},
        {C::EqualiseHistogram, 231},
        {C::Invert, 2131},
        {C::KeyHelp, 301},
        {C::Info, 302},
        {C::PictureBar, 303},
        {C::ScreenCalibration, 304},
    };
    // The loop runs over the command table and looks each id up in the map. A command that gains a
    // help topic therefore needs its number in both places, and one without a map entry must carry
    // kNoHelp. Two commands may share a number, as both mirror commands do with 226.
    for (const auto& c : commandTable()) {
        const auto it = contexts.find(c.id);
        EXPECT_EQ(c.helpContext, it == contexts.end() ? kNoHelp : it->second) << int(c.id);
    }
}

TEST(CommandTable, EachCommandOnceAndOnlyTheSettingsCarryCheckMarks) {
    std::set<CommandId> seen;
    for (const auto& c : commandTable()) {
        // insert() reports false in second when the id is already in the set, which exposes a
        // repeated row.
        EXPECT_TRUE(seen.insert(c.id).second) << int(c.id) << " twice";
        // Comparing the two booleans works in both directions: a check mark missing from one of
        // the three fails just as an extra one elsewhere does.
        EXPECT_EQ(c.checkable, c.id == C::Preview || c.id == C::Rulers || c.id == C::PictureBar)
            << int(c.id);
    }
}

TEST(FileKinds, FiltersAndOfferedExtensions) {
    const auto open = fileFilters(kinds::OpenPicture, DialogMode::Open);
    // Eleven kinds plus the leading "Alle Formate" entry, which moves each single kind up by one
    // index.
    ASSERT_EQ(open.size(), 12u);
    EXPECT_EQ(open[0].description, "Alle Formate");
    EXPECT_EQ(open[1].description, "TIFF-Bild(*.TIF)");
    EXPECT_EQ(open[3].description, "PNG-Bild(*.PNG)");
    EXPECT_EQ(open[8].patterns, "*.PGM");
    EXPECT_EQ(open[9].patterns, "*.PPM");
    EXPECT_EQ(fileFilters(kinds::Tif, DialogMode::Open).size(), 1u);  // no "Alle Formate"
    // 0x0303 has four bits set and gives four filters: when saving, no "Alle Formate" entry is
    // added, since a file must be written in one definite format.
    EXPECT_EQ(fileFilters(0x0303, DialogMode::Save).size(), 4u);
    const auto drawing = fileFilters(0x081C, DialogMode::Save);
    ASSERT_EQ(drawing.size(), 4u);
    EXPECT_EQ(drawing[0].patterns, "*.VMG");
    EXPECT_EQ(drawing[1].patterns, "*.CGM");
    EXPECT_EQ(drawing[3].patterns, "*.DXF");
    // "Grafik speichern" also offers SVG and PDF, after the others.
    const auto exports = fileFilters(0x081C | kinds::Svg | kinds::Pdf, DialogMode::Save);
    ASSERT_EQ(exports.size(), 6u);
    EXPECT_EQ(exports[4].description, "SVG-Grafik(*.SVG)");
    EXPECT_EQ(exports[5].description, "PDF-Dokument(*.PDF)");
    // Adding the export kinds must not change the default: it stays VMG, as for 0x081C alone
    // below.
    EXPECT_EQ(defaultExtension(0x081C | kinds::Svg | kinds::Pdf), "VMG");
    EXPECT_EQ(initialFilterIndex(open, ".JPG"), 2u);
    EXPECT_EQ(initialFilterIndex(open, ".PNG"), 3u);
    // PGM has its own filter at index 8, yet the dialog starts at 0, "Alle Formate".
    EXPECT_EQ(initialFilterIndex(open, ".PGM"), 0u);
    EXPECT_EQ(defaultExtension(0x0080), "GRA");
    EXPECT_EQ(defaultExtension(0x081C), "VMG");
    EXPECT_EQ(filterExtension(exports[4]), "SVG");
    EXPECT_EQ(filterExtension(open[0]), "");  // several kinds
    // A wildcard inside the extension gives no definite text to append, so the result is empty, as
    // for a filter with several patterns.
    EXPECT_EQ(filterExtension(FileFilter{"x", "*.P?M"}), "");
}

// A grey picture of 640 x 576 may be saved as VID, and one column less withdraws the offer. True
// colour is refused even at 800 x 800, so being large enough does not help there. An extension
// that belongs to no kind, such as .XYZ, is simply not offered.
TEST(FileKinds, SaveKindsByPicture) {
    EXPECT_TRUE(extensionOffered(pictureSaveKinds(PictureType::Grey, 640, 576), ".VID"));
    EXPECT_FALSE(extensionOffered(pictureSaveKinds(PictureType::Grey, 639, 576), ".VID"));
    EXPECT_TRUE(extensionOffered(pictureSaveKinds(PictureType::TrueColour, 10, 10), ".JPG"));
    EXPECT_FALSE(extensionOffered(pictureSaveKinds(PictureType::TrueColour, 800, 800), ".VID"));
    EXPECT_FALSE(extensionOffered(pictureSaveKinds(PictureType::BlackWhite, 10, 10), ".JPG"));
    EXPECT_TRUE(extensionOffered(pictureSaveKinds(PictureType::Palette, 10, 10), ".BMP"));
    EXPECT_FALSE(extensionOffered(pictureSaveKinds(PictureType::Palette, 10, 10), ".XYZ"));
    for (auto t : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                   PictureType::TrueColour})
        EXPECT_TRUE(extensionOffered(pictureSaveKinds(t, 10, 10), ".PNG")) << int(t);
}
