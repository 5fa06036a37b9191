#include "gui/help/help_window.h"

#include <QTextBrowser>
#include <map>

#include "core/common/messages.h"
#include "core/shell/commands.h"

namespace vistarel::gui {

void showHelpWindow(int context) {
    QString html = "<h2>" + QString::fromUtf8(msg::kHelpTitle) + "</h2>";
    std::map<int, QString> topics;
    for (const auto& c : shell::commandTable()) {
        const int ctx = shell::helpContextFor(c.id);
        if (ctx == 0) continue;
        // The menu text without its key hint and mnemonic.
        QString t = QString::fromUtf8(c.text);
        t = t.left(t.indexOf('\b') < 0 ? t.size() : t.indexOf('\b')).remove('&');
        topics[ctx] += (topics[ctx].isEmpty() ? "" : " / ") + t;
    }
    for (const auto& [ctx, t] : topics)
        html += QString("<h3><a name=\"ctx%1\"></a>%2</h3>").arg(ctx).arg(t) + "<p>" +
                QString::fromUtf8(msg::kHelpMenuCommand) + t + "</p>";
    auto* browser = new QTextBrowser;
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(msg::kHelpTitle);
    browser->setHtml(html);
    browser->resize(500, 600);
    browser->show();
    if (context) browser->scrollToAnchor(QString("ctx%1").arg(context));
}

}  // namespace vistarel::gui
