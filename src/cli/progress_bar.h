// A progress bar on standard error, for runs on a terminal.
#pragma once

#include <string>

#include "core/common/progress.h"

namespace vistarel::cli {

class TerminalProgress : public common::ProgressBackend {
public:
    void show(std::string_view title) override;
    void repaint(int percent) override;
    bool takeEscape() override { return false; }
    void hide() override;

private:
    std::string title_;
    bool drawn_ = false;
};

// True when standard error is a terminal.
bool stderrIsTerminal();

}  // namespace vistarel::cli
