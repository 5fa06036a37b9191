/*
 * Draws the picture bar and turns its clicks into exchanges between the store and the current
 * picture. The store alone knows the entries and the scroll position; a slot widget knows just its
 * slot number and asks the store at each paint and click which entry it stands for. Whatever
 * changes the store or the scroll position must therefore be followed by refill(), or the tooltips
 * and thumbnails go stale. Taking a picture out replaces the current one, so that runs as a
 * command of the main window.
 */
#include "gui/shell/picture_bar.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdio>

#include "core/common/messages.h"
#include "core/shell/commands.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/shell/undo_keeper.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

using shell::BarResult;

namespace {

// In pixels, not points, so the name keeps fitting the 12-pixel strip at the bottom of a slot
// whatever the screen resolution.
constexpr int kNameFontPixels = 8;

// Copies row by row, since the source rows lie t.width pixels apart while the image's rows are
// found through scanLine(). A thumbnail without pixels gives a null image, which paintEvent()
// leaves undrawn.
QImage thumbnailImage(const shell::Thumbnail& t) {
    if (t.pixels.empty()) return {};
    QImage img(t.width, t.height, QImage::Format_ARGB32);
    for (int y = 0; y < t.height; ++y)
        std::copy_n(t.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(t.width),
                    t.width, reinterpret_cast<QRgb*>(img.scanLine(y)));
    return img;
}

QFont nameFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(kNameFontPixels);
    return f;
}

// Text centred on x with its top at y.
void drawCentred(QPainter& p, int x, int y, const QString& text) {
    // drawText() takes the baseline, not the top, hence the added ascent.
    const QFontMetrics m(p.font());
    p.drawText(x - m.horizontalAdvance(text) / 2, y + m.ascent(), text);
}

}  // namespace

// The arrows pass -1 as slot; it must not reach the store, so both event handlers look at kind_
// first.
MiniPicWidget::MiniPicWidget(QWidget* parent, PictureBar& bar, Kind kind, int slot)
    : QWidget(parent), bar_(bar), kind_(kind), slot_(slot) {
    setObjectName(kind == Kind::Slot        ? QString("minipic%1").arg(slot)
                  : kind == Kind::LeftArrow ? QString("left_bm")
                                            : QString("right_bm"));
    if (kind == Kind::LeftArrow) setToolTip("Bildleiste nach links blättern");
    if (kind == Kind::RightArrow) setToolTip("Bildleiste nach rechts blättern");
}

void MiniPicWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(nameFont(font()));
    p.setPen(Qt::black);
    const auto& store = bar_.store();
    if (kind_ == Kind::Slot) {
        p.fillRect(rect(), QColor(192, 192, 192));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so without
        // the shrink the right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));  // the slot's border
        const int n = store.entryInSlot(slot_);
        // A slot without an entry stays an empty grey frame.
        if (n < 0) return;
        const shell::BarEntry& e = store.entry(n);
        const QImage thumb = thumbnailImage(e.thumbnail);
        // Starts at 1,1 to leave the top and left border visible.
        if (!thumb.isNull()) p.drawImage(1, 1, thumb);
        const QString name = QFontMetrics(p.font()).elidedText(QString::fromStdString(e.name),
                                                               Qt::ElideMiddle, width() - 4);
        drawCentred(p, width() / 2, height() - 12, name);
        return;
    }
    const bool right = kind_ == Kind::RightArrow;
    const QPixmap pm(right ? ":/buttons/right_bm.png" : ":/buttons/left_bm.png");
    p.fillRect(rect(), QColor(192, 192, 192));
    if (!pm.isNull()) p.drawPixmap(rect(), pm);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    char number[16];
    // The arrows show the numbers, counted from 1, of the first and last slot in view. With
    // firstShown() 3 and 5 slots the left one shows 4 and the right one 8, whether or not the
    // slots are filled.
    std::snprintf(number, sizeof number, "%-3d",
                  right ? store.firstShown() + store.slotCount() : store.firstShown() + 1);
    drawCentred(p, width() / 2, height() - 12, QString::fromLatin1(number));
    if (pressed_) {
        // XOR with white inverts the upper half, which makes the arrow look pressed.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(0, 0, width(), height() / 2), Qt::white);
    }
}

void MiniPicWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (kind_ == Kind::Slot) {
        bar_.clickSlot(slot_);
        return;
    }
    pressed_ = true;
    // Paints at once instead of queueing, so the pressed look is on screen before the scrolling
    // starts.
    repaint();
    bar_.scroll(kind_ == Kind::RightArrow);
}

void MiniPicWidget::mouseReleaseEvent(QMouseEvent* e) {
    // Slots never set pressed_, so their releases end here.
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    repaint();
}

// Creates the widgets once for the full capacity and hides them; layout() later only moves, shows
// and hides them. The area is the parent of the bar and of its widgets and deletes them.
PictureBar::PictureBar(MainWindow& window, QWidget* area)
    : QObject(area), window_(window), area_(area), store_(shell::defaultBarBudget()) {
    for (int k = 0; k < shell::kBarCapacity; ++k)
        slots_[static_cast<size_t>(k)] =
            new MiniPicWidget(area, *this, MiniPicWidget::Kind::Slot, k);
    left_ = new MiniPicWidget(area, *this, MiniPicWidget::Kind::LeftArrow, -1);
    right_ = new MiniPicWidget(area, *this, MiniPicWidget::Kind::RightArrow, -1);
    for (auto* s : slots_) s->hide();
    left_->hide();
    right_->hide();
}

void PictureBar::layout() {
    const shell::BarLayout l = shell::layoutPictureBar(area_->width(), area_->height());
    // Must come before refill(), which asks the store what each slot holds under the new count.
    store_.setSlotCount(l.slotCount);
    const bool shown = window_.state().pictureBarShown;
    const auto place = [](QWidget* wdg, const shell::BarRect& r) {
        wdg->setGeometry(r.x, r.y, r.width, r.height);
    };
    for (int k = 0; k < shell::kBarCapacity; ++k) {
        MiniPicWidget* s = slots_[static_cast<size_t>(k)];
        place(s, l.slotRects[static_cast<size_t>(k)]);
        s->setVisible(shown && k < l.slotCount);
    }
    place(left_, l.leftArrow);
    place(right_, l.rightArrow);
    left_->setVisible(shown && l.slotCount > 0);
    right_->setVisible(shown && l.slotCount > 0);
    refill();
}

// Sets the tooltips and queues repaints; the thumbnails themselves are fetched in paintEvent().
// Entries count from 0 but are named from 1, so entry 0 reads "Bild 1".
void PictureBar::refill() {
    for (int k = 0; k < shell::kBarCapacity; ++k) {
        MiniPicWidget* s = slots_[static_cast<size_t>(k)];
        const int n = store_.entryInSlot(k);
        if (n < 0) {
            s->setToolTip(QString());
        } else {
            const shell::BarEntry& e = store_.entry(n);
            s->setToolTip(QString("%1 (Bild %2)").arg(QString::fromStdString(e.name)).arg(n + 1));
        }
        s->update();
    }
    left_->update();
    right_->update();
}

void PictureBar::storeCurrentPicture() {
    AppState& st = window_.state();
    if (!st.picture.hasPicture) return;  // the film button stays pressed until released
    // A running tool ends first, so that what is stored is the finished picture.
    if (window_.toolHost().running()) window_.toolHost().endTool();
    BarResult r;
    {
        // The inner block ends the wait cursor's life before a message box can open.
        WaitCursor wait;
        r = store_.store(st.picture, st.fileTitle, st.picture.pictureModified);
    }
    if (r == BarResult::OutOfMemory)
        window_.ui().message(msg::kOutOfMemory, BoxIcon::Error, BoxButtons::Ok);
    // Reached after a failed store too, so the film button comes up again in either case.
    refill();
    window_.palette().releaseButton(button::Film);
}

// True means the click is used up, and the caller must return without touching the store.
bool PictureBar::helpInstead() {
    if (!window_.state().helpMode) return false;
    window_.showHelpForButton(shell::helpContextFor(shell::CommandId::PictureBar));
    return true;
}

void PictureBar::clickSlot(int slot) {
    if (helpInstead()) return;
    // Turns the slot into an entry number before the command starts; the lambda keeps that number,
    // not the slot.
    const int n = store_.entryInSlot(slot);
    if (n < 0) return;
    // As a command: not during another operation; a running tool ends before its picture goes.
    window_.runAsCommand([this, n] {
        AppState& st = window_.state();
        // Asks only when there is a current picture to lose; Cancel leaves it and the store as
        // they were.
        if (st.picture.hasPicture &&
            !window_.ui().message(msg::kDeletePicture, BoxIcon::Question, BoxButtons::OkCancel))
            return;
        std::string name;
        BarResult r;
        // Has to run before takeOut(), which writes the new picture over st.picture.
        window_.undoKeeper().keepWholePicture(
            UndoKeeper::commandLabel(shell::CommandId::PictureBar));
        {
            WaitCursor wait;
            r = store_.takeOut(n, st.picture, name);
        }
        if (r != BarResult::Done) {
            window_.ui().message(msg::kOutOfMemory, BoxIcon::Error, BoxButtons::Ok);
            return;
        }
        st.fileTitle = name;
        window_.setTitleFromFile(name);
        // The entry has left the store, so slots may now stand for other entries.
        refill();
        window_.fitZoom();
        window_.canvas()->requestFullRepaint();
        window_.setStatusText("");
    });
}

void PictureBar::scroll(bool right) {
    if (helpInstead()) return;
    // Refreshes only when the store reports that the view moved.
    if (right ? store_.scrollRight() : store_.scrollLeft()) refill();
}

}  // namespace vistarel::gui
