#include "Platform/Windowing/Regions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Platform::Windowing {

namespace {

struct TCrossing {
    double X;
    int Direction;  // +1 downwards edge, -1 upwards
};

// The pixel columns [left, right) whose centres lie inside the row's spans.
std::vector<std::pair<int32_t, int32_t>> RowSpans(const std::vector<POINT>& points, double yc,
                                                  TPolyFillMode mode) {
    std::vector<TCrossing> crossings;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % n];
        if (a.y == b.y)
            continue;
        const double y0 = std::min(a.y, b.y);
        const double y1 = std::max(a.y, b.y);
        // Half-open in y, so a vertex shared by two edges counts once.
        if (yc < y0 || yc >= y1)
            continue;
        const double x = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
        crossings.push_back(TCrossing{x, b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const TCrossing& l, const TCrossing& r) { return l.X < r.X; });
    std::vector<std::pair<int32_t, int32_t>> spans;
    int count = 0;
    double start = 0;
    for (const TCrossing& c : crossings) {
        const bool wasInside = mode == TPolyFillMode::Winding ? count != 0 : (count & 1) != 0;
        count += mode == TPolyFillMode::Winding ? c.Direction : 1;
        const bool inside = mode == TPolyFillMode::Winding ? count != 0 : (count & 1) != 0;
        if (!wasInside && inside)
            start = c.X;
        else if (wasInside && !inside) {
            // Pixel x is inside when its centre x + 0.5 lies in [start, c.X).
            const auto left = static_cast<int32_t>(std::ceil(start - 0.5));
            const auto right = static_cast<int32_t>(std::ceil(c.X - 0.5));
            if (right > left) {
                if (!spans.empty() && spans.back().second >= left)
                    spans.back().second = std::max(spans.back().second, right);
                else
                    spans.emplace_back(left, right);
            }
        }
    }
    return spans;
}

}  // namespace

TRegion PolygonRegion(const std::vector<POINT>& points, TPolyFillMode mode) {
    TRegion region;
    if (points.size() < 3)
        return region;
    int32_t top = std::numeric_limits<int32_t>::max();
    int32_t bottom = std::numeric_limits<int32_t>::min();
    for (const POINT& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    std::vector<std::pair<int32_t, int32_t>> bandSpans;
    int32_t bandTop = top;
    auto flush = [&](int32_t bandBottom) {
        for (const auto& [left, right] : bandSpans) region.push_back(RECT{left, bandTop, right, bandBottom});
    };
    for (int32_t y = top; y < bottom; ++y) {
        std::vector<std::pair<int32_t, int32_t>> spans = RowSpans(points, y + 0.5, mode);
        if (spans != bandSpans) {
            flush(y);
            bandSpans = std::move(spans);
            bandTop = y;
        }
    }
    flush(bottom);
    return region;
}

bool RegionContains(const TRegion& region, POINT p) {
    return std::any_of(region.begin(), region.end(), [&p](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    });
}

bool TakesPointerAt(const TWindow& window, POINT p) {
    if (!window.IsVisible() || window.Styles().InputTransparent)
        return false;
    if (p.x < 0 || p.y < 0 || p.x >= window.ClientWidth() || p.y >= window.ClientHeight())
        return false;
    const TRegion* region = window.Region();
    return !region || RegionContains(*region, p);
}

}  // namespace Platform::Windowing
