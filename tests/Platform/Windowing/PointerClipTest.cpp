// The pointer clip: the headless backend records it; on a private Xvfb the
// X server keeps the pointer inside the rectangle until the clip goes.

#include <gtest/gtest.h>

#include "Platform/Windowing/Headless.h"
#include "X11Fixture.h"

using Platform::Gdi::RECT;
using Platform::Windowing::POINT;

TEST(HeadlessPointerClipTest, RecordsTheClip) {
    Platform::Windowing::THeadlessBackend backend;
    RECT rect{10, 20, 30, 40};
    RECT got{};
    EXPECT_FALSE(backend.GetClipCursor(got));
    EXPECT_TRUE(backend.ClipCursor(&rect));
    ASSERT_TRUE(backend.GetClipCursor(got));
    EXPECT_EQ(got.right, 30);
    EXPECT_TRUE(backend.ClipCursor(nullptr));
    EXPECT_FALSE(backend.GetClipCursor(got));
    EXPECT_EQ(backend.ClipChanges(), 2);
}

class X11PointerClipTest : public X11BackendTest {};

// A warp outside the clip stops at its edge; without the clip it does not.
TEST_F(X11PointerClipTest, KeepsThePointerInside) {
    RECT rect{100, 100, 200, 150};
    ASSERT_TRUE(m_Backend->ClipCursor(&rect));
    RECT got{};
    ASSERT_TRUE(m_Backend->GetClipCursor(got));
    EXPECT_EQ(got.bottom, 150);
    m_Backend->SetCursorPos({500, 500});
    POINT p = m_Backend->GetCursorPos();
    EXPECT_GE(p.x, 100);
    EXPECT_LT(p.x, 200);
    EXPECT_GE(p.y, 100);
    EXPECT_LT(p.y, 150);

    ASSERT_TRUE(m_Backend->ClipCursor(nullptr));
    EXPECT_FALSE(m_Backend->GetClipCursor(got));
    m_Backend->SetCursorPos({500, 500});
    p = m_Backend->GetCursorPos();
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.y, 500);
}
