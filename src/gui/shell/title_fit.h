// Dialog titles shown whole: a window manager's title bar elides a title wider than the window,
// and several of ours are longer than their dialog's contents ("Bildkonvertierung", the progress
// window's "(ESC zum Abbrechen)"). Installed on the application, it widens every dialog that
// is shown to the width its title needs.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vistarel::gui {

// The window width a title bar needs for this title: the bold title text and room for the
// window manager's icon and buttons.
int titleBarWidth(const QWidget& window, const QString& title);

class TitleFit : public QObject {
public:
    explicit TitleFit(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vistarel::gui
