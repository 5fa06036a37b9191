#include "gui/help/help_window.h"

#include <QTextBrowser>
#include <map>

#include "core/shell/commands.h"

namespace vistarel::gui {

void showHelpWindow(int context) {
    QString html = "<h2>Vistarel – Hilfe</h2>";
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
        html +=
            QString("<h3><a name=\"ctx%1\"></a>%2</h3><p>Befehl im Menü: %2</p>").arg(ctx).arg(t);
    auto* browser = new QTextBrowser;
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle("Vistarel – Hilfe");
    browser->setHtml(html);
    browser->resize(500, 600);
    browser->show();
    if (context) browser->scrollToAnchor(QString("ctx%1").arg(context));
}

}  // namespace vistarel::gui
