#include "Graphics/ApplicationGlobal.h"

#include <algorithm>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace {

struct TSwitch {
    const char* Name;
    uint8_t AspectRatio;
};
const TSwitch Switches[] = {{"TV", 0}, {"TV43", 0}, {"TV169", 1}, {"TV159", 2}, {"TV149", 3}};

uint8_t g_TVMode = 0;
uint8_t g_AspectRatio = 0;

// The registry's choice of ratio; 0 when the value is missing or not an
// integer (a value of another type must not stop the program from starting).
uint8_t StoredAspectRatio() {
    Platform::TRegistry reg;
    if (!reg.OpenKeyReadOnly("Software\\Arvelon\\KivPlayer"))
        return 0;
    int32_t value = 0;
    if (!reg.TryReadInteger("AspectRatio", value))
        return 0;
    return value >= 1 && value <= 3 ? static_cast<uint8_t>(value) : 0;
}

int64_t Overlap(const Platform::Gdi::RECT& a, const Platform::Gdi::RECT& b) {
    const int64_t w = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const int64_t h = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the rectangles (0 when they touch or overlap).
int64_t Distance(const Platform::Gdi::RECT& a, const Platform::Gdi::RECT& b) {
    auto gap = [](int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) -> int64_t {
        if (hi1 < lo2)
            return lo2 - hi1;
        if (hi2 < lo1)
            return lo1 - hi2;
        return 0;
    };
    const int64_t dx = gap(a.left, a.right, b.left, b.right), dy = gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

}  // namespace

void InitializeApplicationGlobal(const std::vector<std::string>& params) {
    g_TVMode = ProductType() == 1 ? 1 : 0;
    g_AspectRatio = 0;
    for (const std::string& param : params) {
        const std::string upper = UpperCase(param);
        for (const TSwitch& s : Switches)
            if (upper == s.Name) {
                g_TVMode = 1;
                g_AspectRatio = s.AspectRatio;
            }
    }
    if (g_AspectRatio == 0)
        g_AspectRatio = StoredAspectRatio();
}

bool IsTVMode() {
    return g_TVMode != 0;
}

void SetTVMode(bool value) {
    g_TVMode = value ? 1 : 0;
}

uint8_t GetAspectRatio() {
    return g_AspectRatio;
}

uint32_t GetBackgroundColor() {
    return 0;
}

void GetScreenBarStyle(TScreenBarStyle& bar) {
    bar.Width = -1;
    bar.Height = 3;
    bar.Color = 0x202020;
}

bool GetWindowMonitorInfo(const Platform::Windowing::TWindow* wnd, TMonitorInfo& info) {
    info = TMonitorInfo{};
    info.cbSize = sizeof(TMonitorInfo);
    if (!wnd)
        return false;
    const std::vector<Platform::Gdi::RECT> monitors = Platform::Windowing::Backend().GetMonitors();
    if (monitors.empty())
        return false;
    const Platform::Gdi::RECT bounds = wnd->GetBoundsRect();
    const Platform::Gdi::RECT* best = &monitors.front();
    int64_t bestOverlap = -1, bestDistance = 0;
    for (const auto& m : monitors) {
        const int64_t overlap = Overlap(bounds, m), distance = Distance(bounds, m);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &m;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    info.rcMonitor = *best;
    info.rcWork = *best;
    if (best->left == 0 && best->top == 0)
        info.dwFlags = MONITORINFOF_PRIMARY;
    return true;
}
