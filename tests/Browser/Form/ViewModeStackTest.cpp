// The history of view modes, and the form's two rules that drive it: a change
// of view mode pushes the mode it leaves (and a change to 0 empties the
// history), and toggling the current mode returns to the one before it.

#include "Browser/Form/ViewModeStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The view-mode rules of the browser form, applied to the stack alone.
struct TViewModeHarness {
    uint8_t ViewMode = 0;
    bool ViewVisible = false;
    TMusicViewModeStack Stack;

    // The form's ViewMode setter: only a different mode is a change.
    void SetViewMode(uint8_t mode) {
        if (mode != ViewMode)
            ChangeViewMode(mode);
    }
    void ChangeViewMode(uint8_t mode) {
        Stack.PushMode(ViewMode);
        ViewMode = mode;
        if (mode == 0)
            Stack.ClearModes();
    }
    void ToggleViewMode(uint8_t mode) {
        if (mode == ViewMode) {
            SetViewMode(Stack.PopMode());
            ViewVisible = ViewMode != 0;
        } else {
            ViewVisible = true;
            SetViewMode(mode);
        }
    }
};

TEST(ViewModeStackTest, EmptyStackAnswersZero) {
    TMusicViewModeStack stack;
    EXPECT_EQ(stack.PopMode(), 0);
    EXPECT_EQ(stack.PeekMode(), 0);
    stack.PushMode(4);
    stack.PushMode(2);
    EXPECT_EQ(stack.PeekMode(), 2);
    EXPECT_EQ(stack.PopMode(), 2);
    EXPECT_EQ(stack.PopMode(), 4);
    EXPECT_EQ(stack.PopMode(), 0);
    EXPECT_EQ(stack.Count(), 0);
}

TEST(ViewModeStackTest, TogglingTheCurrentModeReturnsToThePreviousOne) {
    TViewModeHarness form;
    form.ToggleViewMode(1);
    EXPECT_EQ(form.Stack.Modes(), std::vector<uint8_t>{0});
    form.ToggleViewMode(3);
    EXPECT_EQ(form.Stack.Modes(), (std::vector<uint8_t>{0, 1}));
    form.ToggleViewMode(3);
    EXPECT_EQ(form.ViewMode, 1);
    EXPECT_TRUE(form.ViewVisible);
    EXPECT_EQ(form.Stack.Modes(), (std::vector<uint8_t>{0, 3}));
}

TEST(ViewModeStackTest, ReturningToModeZeroEmptiesTheHistoryAndHidesTheView) {
    TViewModeHarness form;
    form.ToggleViewMode(2);
    form.ToggleViewMode(2);
    EXPECT_EQ(form.ViewMode, 0);
    EXPECT_FALSE(form.ViewVisible);
    EXPECT_EQ(form.Stack.Count(), 0);
    // Toggling with an empty history also lands on 0.
    form.ToggleViewMode(0);
    EXPECT_EQ(form.ViewMode, 0);
    EXPECT_EQ(form.Stack.Count(), 0);
}

}  // namespace
