// The start-up decision of PC/TV mode and aspect ratio, and the monitor of a window.

#include <optional>
#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Windowing/Headless.h"

namespace {

class ApplicationGlobalTest : public KivTest {
protected:
    void TearDown() override {
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
    static void StoreAspectRatio(std::optional<int32_t> value) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Arvelon\\KivPlayer", true));
        if (value)
            reg.WriteInteger("AspectRatio", *value);
        else
            reg.DeleteValue("AspectRatio");
    }
};

TEST_F(ApplicationGlobalTest, SwitchesProductTypeAndRegistryDecide) {
    struct TCase {
        const char* Name;
        uint8_t ProductType;
        std::vector<std::string> Params;
        std::optional<int32_t> Stored;
        bool TVMode;
        uint8_t AspectRatio;
    };
    const TCase cases[] = {
        {"plain PC", 2, {}, std::nullopt, false, 0},
        {"lower case switch", 2, {"tv169"}, std::nullopt, true, 1},
        {"TV with registry 2", 2, {"TV"}, 2, true, 2},
        {"TV with registry 7", 2, {"TV"}, 7, true, 0},
        {"TV with registry -1", 2, {"TV"}, -1, true, 0},
        {"TV43 lets the registry decide", 2, {"TV43"}, 3, true, 3},
        {"explicit ratio beats the registry", 2, {"TV159"}, 1, true, 2},
        {"later switch overrides", 2, {"TV149", "TV"}, std::nullopt, true, 0},
        {"later switch, then the registry", 2, {"TV149", "TV"}, 1, true, 1},
        {"ratio switch after TV", 2, {"TV", "Tv149"}, 1, true, 3},
        {"product type 1", 1, {}, 2, true, 2},
        {"product type 0", 0, {}, std::nullopt, false, 0},
        {"registry in PC mode", 2, {}, 1, false, 1},
        {"no partial or prefixed matches", 2, {"/TV", "TV1", "TV 43", "-tv169", ""}, std::nullopt, false, 0},
        {"other parameters around a switch", 2, {"C:\\a.jpg", "TV159", "x"}, std::nullopt, true, 2},
    };
    for (const auto& c : cases) {
        SetProductType(c.ProductType);
        StoreAspectRatio(c.Stored);
        InitializeApplicationGlobal(c.Params);
        EXPECT_EQ(IsTVMode(), c.TVMode) << c.Name;
        EXPECT_EQ(GetAspectRatio(), c.AspectRatio) << c.Name;
    }
}

TEST_F(ApplicationGlobalTest, AStoredValueOfAnotherTypeIsIgnored) {
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Arvelon\\KivPlayer", true));
        reg.WriteString("AspectRatio", "2");
    }
    InitializeApplicationGlobal({"TV"});
    EXPECT_TRUE(IsTVMode());
    EXPECT_EQ(GetAspectRatio(), 0);
}

TEST_F(ApplicationGlobalTest, FixedAnswersAndRunTimeSwitch) {
    InitializeApplicationGlobal({});
    EXPECT_FALSE(IsTVMode());
    SetTVMode(true);
    EXPECT_TRUE(IsTVMode());
    SetTVMode(false);
    EXPECT_FALSE(IsTVMode());
    EXPECT_EQ(GetBackgroundColor(), 0u);
    TScreenBarStyle bar;
    GetScreenBarStyle(bar);
    EXPECT_EQ(bar.Width, -1);
    EXPECT_EQ(bar.Height, 3);
    EXPECT_EQ(bar.Color, 0x202020u);
}

TEST_F(ApplicationGlobalTest, MonitorNearestToTheWindow) {
    using Platform::Gdi::RECT;
    Platform::Windowing::THeadlessBackend backend;
    Platform::Windowing::SetBackend(&backend);
    backend.SetScreen(RECT{0, 0, 3840, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}});
    TKivImage* image = new TKivImage();

    struct TCase {
        const char* Name;
        int32_t Left, Top;
        RECT Monitor;
        uint32_t Flags;
    };
    const TCase cases[] = {
        {"on the first", 100, 100, RECT{0, 0, 1920, 1080}, MONITORINFOF_PRIMARY},
        {"mostly on the second", 1800, 100, RECT{1920, 0, 3840, 1080}, 0},
        {"mostly on the first", 1700, 100, RECT{0, 0, 1920, 1080}, MONITORINFOF_PRIMARY},
        {"off screen to the right", 5000, 100, RECT{1920, 0, 3840, 1080}, 0},
        {"off screen to the left", -900, -900, RECT{0, 0, 1920, 1080}, MONITORINFOF_PRIMARY},
    };
    for (const auto& c : cases) {
        image->SetBounds(c.Left, c.Top, 300, 200);
        TMonitorInfo info;
        info.dwFlags = 0xDEAD;
        ASSERT_TRUE(GetWindowMonitorInfo(image->Window(), info)) << c.Name;
        EXPECT_EQ(info.cbSize, 40u);
        EXPECT_EQ(info.rcMonitor.left, c.Monitor.left) << c.Name;
        EXPECT_EQ(info.rcMonitor.right, c.Monitor.right) << c.Name;
        EXPECT_EQ(info.rcWork.left, c.Monitor.left) << c.Name;
        EXPECT_EQ(info.rcWork.bottom, c.Monitor.bottom) << c.Name;
        EXPECT_EQ(info.dwFlags, c.Flags) << c.Name;
    }
    TMonitorInfo info;
    info.dwFlags = 7;
    EXPECT_FALSE(GetWindowMonitorInfo(nullptr, info));
    EXPECT_EQ(info.cbSize, 40u);
    EXPECT_EQ(info.dwFlags, 0u);
    TObject::Free(image);
    Platform::Windowing::SetBackend(nullptr);
}

}  // namespace
