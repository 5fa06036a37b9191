/*
 * Runs Progress against a scripted backend that records repaints and answers each look at the
 * keyboard from a queue. open shows the window, poll maps a percentage to its five percent step
 * and repaints when that step changes, and close hides the window again.
 */
#include "core/common/progress.h"

#include <gtest/gtest.h>

#include <deque>

using vistarel::common::Progress;
using vistarel::common::ProgressBackend;

namespace {

struct ScriptedBackend : ProgressBackend {
    std::vector<int> repaints;
    std::deque<bool> escapes;  // one entry per look at the keyboard
    int looks = 0;
    bool shown = false;
    void show(std::string_view) override { shown = true; }
    void repaint(int p) override { repaints.push_back(p); }
    bool takeEscape() override {
        ++looks;
        if (escapes.empty()) return false;
        const bool e = escapes.front();
        escapes.pop_front();
        return e;
    }
    void hide() override { shown = false; }
};

}  // namespace

TEST(Progress, RepaintsOnlyWhenTheFivePercentStepChanges) {
    ScriptedBackend b;
    Progress p(&b);
    p.open("Filtern (ESC zum Abbrechen)");
    EXPECT_TRUE(b.shown);
    for (int pc : {0, 1, 2, 3, 4, 5, 6, 9, 10, 25, 100}) p.poll(pc);
    EXPECT_EQ(b.repaints, (std::vector<int>{0, 5, 10, 25, 100}));
    p.close();
    EXPECT_FALSE(b.shown);
}

TEST(Progress, FirstPollBetween25And29DoesNotLook) {
    ScriptedBackend b;
    Progress p(&b);
    p.open("x");
    // 27 belongs to the step from 25 to 29, where this first poll returns false without asking for
    // Esc; 30 then brings the first look.
    EXPECT_FALSE(p.poll(27));
    EXPECT_EQ(b.looks, 0);
    p.poll(30);
    EXPECT_EQ(b.looks, 1);
}

TEST(Progress, EscapeWithinAStepIsSeenAtTheNextStep) {
    ScriptedBackend b;
    Progress p(&b);
    p.open("x");
    EXPECT_FALSE(p.poll(0));  // looks: nothing pending
    b.escapes = {true};       // Esc pressed while at 1..4 %
    // 1 and 4 stay in the step handled at 0, so the queued answer is not taken until 5.
    EXPECT_FALSE(p.poll(1));
    EXPECT_FALSE(p.poll(4));
    EXPECT_TRUE(p.poll(5));
}

TEST(Progress, PollWithoutWindowDoesNothing) {
    ScriptedBackend b;
    Progress p(&b);
    EXPECT_FALSE(p.poll(50));
    EXPECT_TRUE(b.repaints.empty());
    Progress quiet;
    quiet.open("y");
    EXPECT_FALSE(quiet.poll(100));
}
