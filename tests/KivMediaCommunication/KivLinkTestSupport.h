#pragma once
// What the channel tests share: a test root whose share drive E: holds the
// configured share root folder, and waiting on the owner's loop.

#include <functional>
#include <string>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FolderWatch.h"
#include "Wait.h"

// The share's root is E:\zq-share\, the configured default.
class KivLinkTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        m_ShareRoot = DriveE() + "/zq-share";
    }
    // Makes the share's root folder (the stand-in centre makes its own).
    void MakeShareRoot() { ASSERT_TRUE(Platform::MakeNativeFolder(m_ShareRoot)); }

    std::string m_ShareRoot;
};

// Dispatches the calling thread's messages until condition holds, within the
// outcome bound.
inline bool PumpUntil(const std::function<bool()>& condition, int boundMs = KivTestSupport::OutcomeBoundMs) {
    return KivTestSupport::WaitUntil(
        [&] {
            Platform::ProcessMessages();
            return condition();
        },
        boundMs);
}
