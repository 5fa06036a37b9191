/*
 * Passes the command line to runApplication and returns its result as exit status.
 */
#include "gui/shell/application.h"

int main(int argc, char** argv) { return vistarel::gui::runApplication(argc, argv); }
