// The help pages: one section per command with a help context, anchored by its number, shown
// in a window of their own.
#pragma once

namespace vistarel::gui {

// Opens the help window at the topic of `context` (0: at the start).
void showHelpWindow(int context);

}  // namespace vistarel::gui
