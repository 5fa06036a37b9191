#pragma once

namespace vistarel::gui {

// Builds the application state and the main window and runs the event loop.
int runApplication(int argc, char** argv);

}  // namespace vistarel::gui
