/*
 * Finds the help page for a context number and shows it in a reusable text window. The pages are
 * scanned for numbered anchors, the resulting map yields a page and section address, and the
 * window loads that address. The scan is repeated for each lookup of a nonzero context, with
 * nothing cached between calls.
 */
#include "gui/help/help_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <algorithm>

#include "core/common/messages.h"

namespace vistarel::gui {

namespace {

// The same resources under two spellings: QDir and QFile read the ":/" path, while a QUrl needs
// the "qrc:" scheme.
const char* const kHelpFolder = ":/help";
const char* const kContents = "qrc:/help/index.html";

}  // namespace

std::map<int, QStringList> helpAnchors() {
    std::map<int, QStringList> anchors;
    static const QRegularExpression anchor(R"re(<a name="ctx(\d+)")re");
    const QDir dir(kHelpFolder);
    // Sorting by name fixes the order of the pages in each list, and helpTopicUrl() takes the
    // first one.
    for (const QString& name : dir.entryList({"*.html"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = anchor.globalMatch(text); it.hasNext();)
            anchors[it.next().captured(1).toInt()] << name;
    }
    return anchors;
}

QUrl helpTopicUrl(int context) {
    if (context != 0) {
        const auto anchors = helpAnchors();
        const auto it = anchors.find(context);
        if (it != anchors.end() && !it->second.isEmpty())
            return QUrl(QString("qrc:/help/%1#ctx%2").arg(it->second.first()).arg(context));
    }
    return QUrl(kContents);
}

void showHelpWindow(QWidget* owner, int context) {
    // The object name is the key by which a later call finds the owner's existing window instead
    // of making another.
    auto* browser = owner ? owner->findChild<QTextBrowser*>("helpWindow") : nullptr;
    if (!browser) {
        browser = new QTextBrowser(owner);
        browser->setObjectName("helpWindow");
        browser->setWindowFlag(Qt::Window);
        browser->setWindowTitle(QString::fromUtf8(msg::kHelpTitle));
        browser->setOpenExternalLinks(true);
        // A tall column at the right of the screen, beside the picture.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            const int w = std::max(480, avail.width() * 2 / 5);
            const int h = avail.height() * 4 / 5;
            // On an available area of 1920 by 1040 at the origin the window is 768 wide and 832
            // high, with its corner at 1131, 104.
            browser->setGeometry(avail.right() - w - 20, avail.top() + avail.height() / 10, w, h);
        } else {
            browser->resize(560, 700);
        }
    }
    browser->setSource(helpTopicUrl(context));
    browser->show();
    browser->raise();
    browser->activateWindow();
}

}  // namespace vistarel::gui
