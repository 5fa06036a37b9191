/*
 * Runs a single canvas tool and feeds it the user's input. An application-wide event filter turns
 * Qt mouse and key events into ToolEvents; deliver() builds a fresh context from the application
 * state, calls the tool, then reports the context, scrolls the canvas or ends the tool. The flag
 * inHandler_ keeps endTool() from destroying a tool whose handler is still on the stack.
 * CanvasFeedback draws temporary shapes into the framebuffer with exclusive-or, so that drawing
 * the same shape again removes it.
 */
#include "gui/tools/tool_host.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "core/display/view.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/app_state.h"

namespace vistarel::gui {

using tools::ToolEvent;

namespace {

// White under exclusive-or inverts each colour channel: a black pixel turns white, and an
// identical second call turns it black again. Callers must therefore repeat exactly the same
// coordinates to erase a shape.
void xorShape(CanvasWidget* canvas, const std::function<void(QPainter&)>& draw) {
    QImage& fb = canvas->framebufferForFeedback();
    if (fb.isNull()) return;
    QPainter p(&fb);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.end();
    canvas->update();
}

// Tool cursors are our own 32x32 pictures; the hot spot is where the tool acts.
void setToolCursor(QWidget* canvas, const char* name) {
    if (!name) {
        canvas->unsetCursor();
        return;
    }
    const std::string n = name;
    const QPixmap pm(QString(":/cursors/%1.png").arg(name));
    if (pm.isNull()) {
        canvas->unsetCursor();
        return;
    }
    const QPoint hot = n == "lupencursor"     ? QPoint(11, 11)
                       : n == "handcursor"    ? QPoint(8, 2)
                       : n == "pipettecursor" ? QPoint(2, 29)
                                              : QPoint(15, 15);
    canvas->setCursor(QCursor(pm, hot.x(), hot.y()));
}

}  // namespace

void CanvasFeedback::xorLine(int x0, int y0, int x1, int y1) {
    xorShape(canvas_, [&](QPainter& p) { p.drawLine(x0, y0, x1, y1); });
}
void CanvasFeedback::xorRect(int x0, int y0, int x1, int y1) {
    xorShape(canvas_, [&](QPainter& p) {
        // The corners are sorted so that a drag in any direction gives a valid rectangle. QRect
        // includes both corner points, and a one pixel outline reaches one pixel past the
        // rectangle's size, so 1 is taken off: x from 10 to 20 paints columns 10 to 20.
        p.drawRect(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                         QPoint(std::max(x0, x1), std::max(y0, y1)))
                       .adjusted(0, 0, -1, -1));
    });
}
void CanvasFeedback::xorEllipse(int x0, int y0, int x1, int y1) {
    xorShape(canvas_, [&](QPainter& p) {
        p.drawEllipse(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                            QPoint(std::max(x0, x1), std::max(y0, y1))));
    });
}
void CanvasFeedback::xorPolyline(std::span<const int> xy, bool dotted, uint32_t colour) {
    QImage& fb = canvas_->framebufferForFeedback();
    // Fewer than two numbers do not make a point.
    if (fb.isNull() || xy.size() < 2) return;
    QPainter p(&fb);
    // The same pen as the drawing's wire frame on a full repaint, so the two meet exactly.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The lowest byte of the colour is red, so 0x0000FF is pure red. Width 0 gives a cosmetic pen,
    // one pixel wide at any scale.
    QPen pen(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)), 0,
             dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPolygon poly;
    // Coordinates come in pairs, and an unpaired last number is dropped: five numbers give two
    // points.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) poly << QPoint(xy[i], xy[i + 1]);
    // A polyline of one point would draw nothing, so a single point is drawn as a dot.
    if (poly.size() == 1)
        p.drawPoint(poly[0]);
    else
        p.drawPolyline(poly);
    p.end();
    canvas_->update();
}
// The changed rectangle is not used; the whole canvas is marked for a repaint.
void CanvasFeedback::pictureChanged(int, int, int, int) { canvas_->requestFullRepaint(); }
// Now, not at the next paint: the tool's next exclusive-or drawing must land on the
// committed table, and the screen must not show the old one meanwhile.
void CanvasFeedback::fullRepaint() { canvas_->fullRepaintNow(); }

ToolHost::ToolHost(AppState& state, CanvasWidget* canvas, tools::Feedback& feedback)
    : state_(state), canvas_(canvas), feedback_(feedback) {}

ToolHost::~ToolHost() {
    // A tool still running here is destroyed without its end() and without the callbacks.
    if (tool_) qApp->removeEventFilter(this);
}

// Built anew for each call, so a zoom or scroll between two events is seen by the next handler.
// The tool also answers through this object, for instance with an auto-scroll request.
tools::ToolContext ToolHost::context() {
    tools::ToolContext ctx{state_.picture, state_.drawing, feedback_, {}, {}, false, 0, 0, false};
    ctx.mapping.zoom = state_.view.zoom;
    ctx.mapping.scrollX = state_.view.scrollX;
    ctx.mapping.scrollY = state_.view.scrollY;
    ctx.mapping.rulerOffset = state_.view.rulersShown ? 20 : 0;
    return ctx;
}

// Takes ownership of the tool. Not to be called from inside a tool's handler, where endTool() only
// records the request and the running tool would then be replaced under its own call.
void ToolHost::start(std::unique_ptr<tools::Tool> tool) {
    endTool();
    tool_ = std::move(tool);
    if (onStarted) onStarted();
    state_.view.toolActive = tool_->setsToolActive();
    setToolCursor(canvas_, tool_->cursorName());
    auto ctx = context();
    inHandler_ = true;
    tool_->start(ctx);
    inHandler_ = false;
    if (onContext) onContext(ctx);
    // The filter goes in only after the tool's own start() has returned, so filtered input does
    // not reach a half started tool. A tool that finished during start() is ended right away,
    // which takes the filter off again.
    qApp->installEventFilter(this);
    if (tool_->finished()) endTool();
}

void ToolHost::endTool() {
    if (!tool_) return;
    if (inHandler_) {
        endRequested_ = true;  // ended after the handler returns
        return;
    }
    qApp->removeEventFilter(this);
    auto ctx = context();
    // tool_ is empty before end() runs, so running() is already false for whatever end() or the
    // callbacks call, and a nested endTool() returns at once.
    std::unique_ptr<tools::Tool> t = std::move(tool_);
    t->end(ctx);
    canvas_->unsetCursor();
    state_.view.toolActive = false;
    // The button number is read before the tool is destroyed, because onEnded needs it afterwards.
    const int button = t->button;
    t.reset();
    if (onContext) onContext(ctx);
    if (onEnded) onEnded(button);
}

void ToolHost::deliver(const ToolEvent& e) {
    if (!tool_) return;
    // Decided before the call but applied after it: the tool still sees the right press or Esc
    // itself, and can refuse to be ended through cancelAllowed().
    const bool ends = (e.kind == ToolEvent::Kind::Press && e.button == tools::MouseButton::Right) ||
                      (e.kind == ToolEvent::Kind::Key && e.key == tools::key::Escape);
    auto ctx = context();
    inHandler_ = true;
    tool_->handle(e, ctx);
    inHandler_ = false;
    if (onContext) onContext(ctx);
    // A finished tool no longer scrolls. The ruler offset is taken off the requested position
    // first, so that the scroll is worked out without the ruler strip.
    if (ctx.autoScrollRequested && tool_ && !tool_->finished()) {
        const int r = display::rulerOffset(state_.view);
        const display::CanvasRect client{0, 0, canvas_->clientWidth(), canvas_->clientHeight()};
        const display::AutoScroll a = display::autoScroll(state_.view, ctx.autoScrollX - r,
                                                          ctx.autoScrollY - r, client, uiScale);
        if (a.requested) canvas_->scroll(a.axis, a.code);
    }
    // The recorded request is cleared before endTool(), so the next tool does not inherit it. An
    // event that ends the tool leads to onEnded and not to onStepDone.
    if ((ends && tool_->cancelAllowed()) || tool_->finished() || endRequested_) {
        endRequested_ = false;
        endTool();
    } else if (onStepDone &&
               (e.kind == ToolEvent::Kind::Release || e.kind == ToolEvent::Kind::DoubleClick ||
                e.kind == ToolEvent::Kind::Key)) {
        onStepDone();
    }
}

// Returning true swallows the event, returning false lets Qt carry on with it. Without a running
// tool everything passes.
bool ToolHost::eventFilter(QObject* watched, QEvent* event) {
    if (!tool_) return false;
    // Each input event is taken at the first widget it reaches and not passed on.
    auto* widget = qobject_cast<QWidget*>(watched);
    // An application-wide filter also sees events sent to objects that are not widgets, such as
    // the native window. Passing those on keeps one click from reaching the tool twice.
    if (!widget) return false;
    ToolEvent e;
    e.timeMs = 0;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (widget->window() != canvas_->window()) return false;  // dialogs keep their mouse
            // Going through global coordinates gives the same result whichever widget got the
            // event. Outside the canvas the position can be negative or larger than its size.
            const QPoint p = canvas_->mapFromGlobal(me->globalPosition().toPoint());
            e.x = p.x();
            e.y = p.y();
            e.timeMs = static_cast<uint32_t>(me->timestamp());
            e.shift = me->modifiers() & Qt::ShiftModifier;
            e.ctrl = me->modifiers() & Qt::ControlModifier;
            e.leftHeld = me->buttons() & Qt::LeftButton;
            const auto b = me->button();
            // Moves carry no button and arrive as None, so a drag is recognised by leftHeld
            // instead.
            e.button = b == Qt::LeftButton    ? tools::MouseButton::Left
                       : b == Qt::RightButton ? tools::MouseButton::Right
                                              : tools::MouseButton::None;
            // A double click the tool does not ask for is passed as a second Press, so quick
            // clicking gives Press, Release, Press, Release and loses no click.
            if (event->type() == QEvent::MouseMove)
                e.kind = ToolEvent::Kind::Move;
            else if (event->type() == QEvent::MouseButtonRelease)
                e.kind = ToolEvent::Kind::Release;
            else if (event->type() == QEvent::MouseButtonDblClick && tool_->wantsDoubleClicks())
                e.kind = ToolEvent::Kind::DoubleClick;
            else
                e.kind = ToolEvent::Kind::Press;
            deliver(e);
            return true;
        }
        case QEvent::ShortcutOverride: {
            // Keys the tool takes must not trigger the window's shortcuts first.
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (QApplication::activeModalWidget()) return false;
            // Accepting the override makes Qt send the key as a normal KeyPress, which the case
            // below hands to the tool. These keys must match the ones mapped there: a key added to
            // only one of the lists would either still fire a shortcut or be kept from it for
            // nothing.
            if (k == Qt::Key_Escape || k == Qt::Key_Backspace || k == Qt::Key_Return ||
                k == Qt::Key_Enter || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up ||
                k == Qt::Key_Down || k == Qt::Key_Delete) {
                event->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            // An open modal dialog needs Enter, Backspace and the arrows for its own fields.
            if (QApplication::activeModalWidget()) return false;
            e.kind = ToolEvent::Kind::Key;
            e.shift = ke->modifiers() & Qt::ShiftModifier;
            e.ctrl = ke->modifiers() & Qt::ControlModifier;
            switch (ke->key()) {
                case Qt::Key_Escape:
                    e.key = tools::key::Escape;
                    break;
                case Qt::Key_Backspace:
                    e.key = tools::key::Backspace;
                    break;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    e.key = tools::key::Enter;
                    break;
                case Qt::Key_Left:
                    e.key = tools::key::Left;
                    break;
                case Qt::Key_Right:
                    e.key = tools::key::Right;
                    break;
                case Qt::Key_Up:
                    e.key = tools::key::Up;
                    break;
                case Qt::Key_Down:
                    e.key = tools::key::Down;
                    break;
                case Qt::Key_Delete:
                    e.key = tools::key::Delete;
                    break;
                default:
                    // Other keys (menu accelerators) go on to the main window.
                    return false;
            }
            deliver(e);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace vistarel::gui
