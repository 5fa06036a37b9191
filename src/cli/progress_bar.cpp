/*
 * Draws a one-line progress bar on standard error. Each repaint returns to the start of the line
 * and writes over the previous state; hide erases the line once.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vistarel::cli {

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void TerminalProgress::show(std::string_view title) {
    title_ = title;
    repaint(0);
}

void TerminalProgress::repaint(int percent) {
    const int p = std::clamp(percent, 0, 100);
    constexpr int kWidth = 40;
    // Division rounds down, so 99 percent fills 39 cells and only 100 fills all 40.
    const int filled = p * kWidth / 100;
    // The precision cuts the bar string to the filled part and the padded empty string supplies
    // the blanks, so the string must be at least kWidth long.
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", title_.c_str(), filled,
                 "========================================", kWidth - filled, "", p);
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalProgress::hide() {
    // Without a drawn bar no escape sequence is sent.
    if (!drawn_) return;
    // Clear the line so that messages start at its beginning.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace vistarel::cli
