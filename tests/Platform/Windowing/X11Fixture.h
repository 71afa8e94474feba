#pragma once
// A test of the X11 backend on its own private Xvfb: SetUp skips the test
// when no Xvfb comes up, else opens the backend on it; TearDown closes it
// after the test's windows.

#include <memory>

#include "KivTest.h"
#include "Platform/Windowing/X11Backend.h"
#include "XvfbServer.h"

class X11BackendTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        if (!m_Server.Available())
            GTEST_SKIP() << m_Server.Why();
        m_Backend = Platform::Windowing::CreateX11Backend(m_Server.Display().c_str());
        ASSERT_TRUE(m_Backend);
    }
    void TearDown() override {
        CloseWindows();
        m_Backend.reset();
        KivTest::TearDown();
    }
    // Frees the test's windows while the backend still runs.
    virtual void CloseWindows() {}

    TXvfbServer m_Server;
    std::unique_ptr<Platform::Windowing::TBackend> m_Backend;
};
