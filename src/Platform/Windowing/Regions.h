#pragma once
// Window regions beyond rectangles: polygons filled by a fill rule, and the
// question every backend's hit test asks of a window (does it take the
// pointer at this point?).
//
// A polygon region holds the pixels whose centres lie inside the polygon, as
// bands of rectangles from top to bottom (rows with equal spans share one
// band), the form SetRegion takes on either backend.

#include <vector>

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

// Alternate: inside where a ray crosses the outline an odd number of times;
// Winding: inside where the outline winds round the point (non-zero count).
enum class TPolyFillMode { Alternate, Winding };

// The region of the closed polygon through points (client coordinates). Fewer
// than three points, or a polygon without area, give an empty region.
TRegion PolygonRegion(const std::vector<POINT>& points, TPolyFillMode mode);

// Whether p (client coordinates) lies in one of the region's rectangles.
bool RegionContains(const TRegion& region, POINT p);

// Whether the window takes pointer input at client point p: it is visible, not
// input-transparent, inside its client area and inside its region when it has one.
bool TakesPointerAt(const TWindow& window, POINT p);

}  // namespace Platform::Windowing
