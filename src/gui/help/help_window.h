// The help: German HTML pages compiled into the program (resources/help), one section per help
// context, anchored "ctx<number>", and a contents page. Help mode opens the page of a context
// at its section; F1 opens the contents.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>

class QWidget;

namespace vistarel::gui {

// Every help anchor "ctxN" of the pages, with the pages that hold it.
std::map<int, QStringList> helpAnchors();
// The page and section of a context; the contents page for 0 or an unknown context.
QUrl helpTopicUrl(int context);
// Opens the help window of `owner` (one per owner) at the topic of `context` (0: contents).
void showHelpWindow(QWidget* owner, int context);

}  // namespace vistarel::gui
