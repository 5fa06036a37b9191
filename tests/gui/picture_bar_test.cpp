// The picture bar, the film button, "Info", "Tastenkomb.", the help pages and the palette's
// tooltips, on a shown main window.
#include "gui/shell/picture_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <set>

#include "core/common/messages.h"
#include "core/shell/system_info.h"
#include "gui/gui_app.h"
#include "gui/help/help_window.h"
#include "gui/shell/info_dialog.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;

namespace {

// Adds the two gestures these tests repeat, a click on a thumbnail and storing a numbered picture,
// to the shared window fixture, which supplies w, state and ui.
struct BarFixture : vistarel::testing::WindowFixture {
    PictureBar& bar() { return w->pictureBar(); }
    void clickSlot(int k) {
        QTest::mouseClick(bar().slotWidget(k), Qt::LeftButton, {}, QPoint(10, 10));
    }
    // A new 6x6 grey picture whose top-left pixel is n, stored with the film button.
    void storeNumbered(int n) {
        // The order matters: the new picture comes first, then its number and title, and the film
        // button last, so that the stored copy carries both marks. The cast keeps numbers up to
        // 255 distinct.
        newGreyPicture();
        state.picture.pictureRow(0)[0] = static_cast<uint8_t>(n);
        state.fileTitle = "BILD" + std::to_string(n) + ".TIF";
        clickButton(button::Film);
    }
};

}  // namespace

TEST_F(BarFixture, FilmStoresAndASlotTakesThePictureOut) {
    w->resize(600, 500);
    QApplication::processEvents();
    // Whole slots are counted and the remainder is dropped: a central widget 600 wide gives (600 -
    // 179) / 59 = 7. The click on slot 5 further down needs at least 6 slots, that is 533 pixels.
    EXPECT_EQ(bar().store().slotCount(), (w->centralWidget()->width() - 179) / 59);
    for (int n = 1; n <= 5; ++n) storeNumbered(n);
    ASSERT_EQ(bar().store().storedCount(), 5);
    EXPECT_FALSE(w->palette().pressed(button::Film));
    EXPECT_TRUE(bar().slotWidget(0)->isVisible());
    EXPECT_TRUE(bar().slotWidget(2)->toolTip().startsWith("BILD3.TIF"));
    // Taking out picture 3 asks about the current picture first; Cancel keeps everything.
    const size_t asked = ui.messages.size();
    // One scripted refusal. The first click uses it up, so the same click repeated below is
    // answered with OK.
    ui.answers = {false};
    clickSlot(2);
    ASSERT_EQ(ui.messages.size(), asked + 1);
    EXPECT_EQ(ui.messages.back().text, QString(msg::kDeletePicture));
    EXPECT_EQ(bar().store().storedCount(), 5);
    EXPECT_EQ(state.picture.pictureRow(0)[0], 5);
    clickSlot(2);  // OK
    // The store now holds 1, 2, 4 and 5: a picture taken out leaves its slot and the later ones
    // move up, which is why slot 2 shows BILD4.TIF next.
    EXPECT_EQ(bar().store().storedCount(), 4);
    EXPECT_EQ(state.picture.pictureRow(0)[0], 3);
    EXPECT_EQ(state.fileTitle, "BILD3.TIF");
    EXPECT_EQ(w->windowTitle(), "Vistarel: BILD3.TIF");
    EXPECT_TRUE(bar().slotWidget(2)->toolTip().startsWith("BILD4.TIF"));
    // Without a picture a thumbnail loads without a question.
    document::freePicture(state.picture);
    const size_t before = ui.messages.size();
    clickSlot(0);
    EXPECT_EQ(ui.messages.size(), before);
    EXPECT_EQ(state.picture.pictureRow(0)[0], 1);
    // An empty slot does nothing.
    clickSlot(5);
    EXPECT_EQ(bar().store().storedCount(), 3);
    EXPECT_EQ(ui.messages.size(), before);
}

// Film on an empty window must leave the store empty. The bar is then hidden by the command and
// brought back by the key, so both routes have to toggle the same flag, the menu check and the
// widgets together.
TEST_F(BarFixture, FilmWithoutPictureStoresNothingAndF6HidesTheBar) {
    clickButton(button::Film);
    EXPECT_EQ(bar().store().storedCount(), 0);
    EXPECT_TRUE(bar().slotWidget(0)->isVisible());
    w->dispatch(CommandId::PictureBar);
    EXPECT_FALSE(state.pictureBarShown);
    EXPECT_FALSE(bar().slotWidget(0)->isVisible());
    EXPECT_FALSE(bar().arrowWidget(true)->isVisible());
    EXPECT_FALSE(w->action(CommandId::PictureBar)->isChecked());
    QTest::keyClick(w.get(), Qt::Key_F6);
    EXPECT_TRUE(state.pictureBarShown);
    EXPECT_TRUE(bar().slotWidget(0)->isVisible());
    // The running flag reaches the saved settings through this call, so it has to come before the
    // settings are read.
    state.collectSettings();
    EXPECT_TRUE(state.settings.pictureBarShown);
}

TEST_F(BarFixture, ArrowsScrollAWideStore) {
    // At 420 pixels (420 - 179) / 59 gives 4 slots; storing two more than fit forces the bar to
    // scroll.
    w->resize(420, 500);  // room for 4 slots or fewer
    QApplication::processEvents();
    const int shown = bar().store().slotCount();
    ASSERT_GT(shown, 0);
    for (int n = 1; n <= shown + 2; ++n) storeNumbered(n);
    // Storing scrolls to the newest picture: with 4 slots and 6 pictures the first one shown has
    // index 2.
    EXPECT_EQ(bar().store().firstShown(), 2);
    // Two clicks already lead from 2 to 0; the third checks that the bar stops there and does not
    // go negative.
    QTest::mouseClick(bar().arrowWidget(false), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(bar().arrowWidget(false), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(bar().arrowWidget(false), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(bar().store().firstShown(), 0);
    QTest::mouseClick(bar().arrowWidget(true), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(bar().store().firstShown(), 1);
    // A click on the first slot takes out the picture it shows.
    clickSlot(0);
    // Slot numbers count from the first thumbnail shown, not from the start of the store: with
    // firstShown at 1, slot 0 holds the second picture.
    EXPECT_EQ(state.picture.pictureRow(0)[0], 2);
}

TEST_F(BarFixture, InfoShowsThePictureTheDrawingAndTheMachine) {
    w->dispatch(CommandId::Info);
    auto* info = w->findChild<InfoDialog*>("INFO");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(info->isModal());
    // Reads the label afresh on each call, so the same helper sees what a later command has
    // changed.
    const auto field = [&](const char* id) { return info->findChild<QLabel*>(id)->text(); };
    for (const char* id : {"8000", "8001", "8002", "8007"}) EXPECT_EQ(field(id), "-") << id;
    EXPECT_EQ(field("8005"), "0");
    EXPECT_TRUE(field("8003").contains(" kByte -> /")) << field("8003").toStdString();
    EXPECT_TRUE(field("8004").endsWith(" kByte"));
    // While open it follows the commands: a new picture shows at once.
    newGreyPicture();
    EXPECT_EQ(field("8000"), "6 x 6 Pixel");
    info->accept();
    EXPECT_FALSE(info->isVisible());
    // The pointer from the first opening is still used here: closing hides the dialog, and the
    // command shows the same object again with current values.
    w->dispatch(CommandId::Info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(field("8002"), "8-Bit Graustufenbild");
    EXPECT_EQ(field("8007"), "300 x 300 dpi");
    info->reject();
}

TEST_F(BarFixture, KeyTableRunsAsADialog) {
    // The table runs through the scripted services, which record its name, so the test is not held
    // up by a modal dialog.
    w->dispatch(CommandId::KeyHelp);
    ASSERT_FALSE(ui.dialogsRun.empty());
    EXPECT_EQ(ui.dialogsRun.back(), "TASTINFO");
    EXPECT_TRUE(w->action(CommandId::KeyHelp)->isEnabled());
    EXPECT_TRUE(w->action(CommandId::Info)->isEnabled());
}

// Compares two sets in both directions. The set folds a context shared by a command and its tool
// button into one entry, while the page list of each anchor reveals a topic written twice.
TEST(HelpPages, EveryContextHasExactlyOneAnchorAndEveryAnchorIsUsed) {
    vistarel::testing::guiApplication();
    std::set<int> contexts;
    for (const auto& c : shell::commandTable())
        if (c.helpContext != shell::kNoHelp) contexts.insert(c.helpContext);
    for (const auto& b : kToolButtons)
        if (b.helpContext != 0) contexts.insert(b.helpContext);
    const auto anchors = helpAnchors();
    for (int ctx : contexts) {
        const auto it = anchors.find(ctx);
        ASSERT_NE(it, anchors.end()) << "no topic for context " << ctx;
        EXPECT_EQ(it->second.size(), 1)
            << "context " << ctx << " in " << it->second.join(", ").toStdString();
    }
    for (const auto& [ctx, pages] : anchors)
        EXPECT_TRUE(contexts.count(ctx))
            << "anchor ctx" << ctx << " in " << pages.join(", ").toStdString();
    // A known context gives its page plus a fragment; context 0 falls back to the index page
    // without one.
    EXPECT_EQ(helpTopicUrl(303).toString(), "qrc:/help/einstellungen.html#ctx303");
    EXPECT_EQ(helpTopicUrl(0).toString(), "qrc:/help/index.html");
}

TEST_F(BarFixture, EveryButtonHasATooltipThatShowsInTheStatusBand) {
    // The set drops repeated texts, so a size of 28 after 28 buttons proves that no two tooltips
    // are alike.
    std::set<QString> tips;
    for (int i = 0; i < 28; ++i) {
        const QString tip = w->palette().widget(i)->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << i;
        tips.insert(tip);
    }
    EXPECT_EQ(tips.size(), 28u);
    EXPECT_EQ(w->palette().widget(button::Line)->toolTip(), "Linie zeichnen (Strg+L)");
    // The enter and leave events are sent straight to the widget, so the result does not depend on
    // where the real mouse pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w->palette().widget(button::Film), &enter);
    EXPECT_EQ(w->hoverText(), QString::fromUtf8(kButtonTips[button::Film]));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->palette().widget(button::Film), &leave);
    EXPECT_TRUE(w->hoverText().isEmpty());
}
