#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "Platform/Gdi/Bitmap.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiText.h"
#include "Platform/Gdi/TextEngine.h"

namespace AssetGen {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Sub-scanlines per pixel row; horizontal coverage is exact.
constexpr int SubRows = 4;

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto channel = [&](int shift) {
        double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(va + (vb - va) * t)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

TPolygon Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// An ellipse as a polygon; reversed winds it the other way (a hole).
TPolygon Ellipse(double cx, double cy, double rx, double ry, bool reversed = false, int steps = 40) {
    TPolygon p;
    for (int i = 0; i < steps; ++i) {
        double a = 2 * Pi * (reversed ? steps - i : i) / steps;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

void Ring(double cx, double cy, double r, double thickness, std::vector<TPolygon>& out) {
    out.push_back(Ellipse(cx, cy, r, r));
    out.push_back(Ellipse(cx, cy, r - thickness, r - thickness, true));
}

// A band along an arc from a0 to a1 (radians) with an arrow head at a1.
void ArcArrow(double cx, double cy, double r, double thickness, double a0, double a1,
              std::vector<TPolygon>& out) {
    TPolygon band;
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        double a = a0 + (a1 - a0) * i / steps;
        band.push_back({cx + (r + thickness / 2) * std::cos(a), cy + (r + thickness / 2) * std::sin(a)});
    }
    for (int i = steps; i >= 0; --i) {
        double a = a0 + (a1 - a0) * i / steps;
        band.push_back({cx + (r - thickness / 2) * std::cos(a), cy + (r - thickness / 2) * std::sin(a)});
    }
    out.push_back(band);
    // The head: a triangle across the band's end, pointing along the arc.
    double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
    double dir = a1 > a0 ? 1 : -1;
    double tx = -std::sin(a1) * dir, ty = std::cos(a1) * dir;  // tangent
    double nx = std::cos(a1), ny = std::sin(a1);               // normal
    double h = thickness * 1.6;
    out.push_back(
        {{ex + nx * h, ey + ny * h}, {ex - nx * h, ey - ny * h}, {ex + tx * h * 1.2, ey + ty * h * 1.2}});
}

TPolygon Star(double cx, double cy, double outer, double inner) {
    TPolygon p;
    for (int i = 0; i < 10; ++i) {
        double a = -Pi / 2 + i * Pi / 5;
        double r = i % 2 ? inner : outer;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

// A bar of the given thickness from (x0, y0) to (x1, y1).
TPolygon Bar(double x0, double y0, double x1, double y1, double thickness) {
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    double nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    return {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
}

const TPolygon Pointer = {{0.05, 0.02}, {0.05, 0.80}, {0.24, 0.62}, {0.38, 0.95},
                          {0.52, 0.89}, {0.38, 0.57}, {0.64, 0.57}};

struct TSymbolParts {
    std::vector<TPolygon> Body;    // filled with the fill colour
    std::vector<TPolygon> Detail;  // drawn in the outline colour on top
};

// Symbols in the unit square (y down).
bool SymbolParts(const std::string& name, TSymbolParts& s) {
    auto& b = s.Body;
    auto& d = s.Detail;
    if (name == "star") {
        b.push_back(Star(0.5, 0.54, 0.48, 0.2));
    } else if (name == "folder") {
        b.push_back({{0.06, 0.2}, {0.4, 0.2}, {0.48, 0.3}, {0.94, 0.3}, {0.94, 0.84}, {0.06, 0.84}});
        d.push_back(Rect(0.06, 0.36, 0.94, 0.41));
    } else if (name == "trash") {
        b.push_back(Rect(0.16, 0.16, 0.84, 0.26));
        b.push_back(Rect(0.4, 0.08, 0.6, 0.16));
        b.push_back({{0.24, 0.3}, {0.76, 0.3}, {0.7, 0.92}, {0.3, 0.92}});
        for (double x : {0.41, 0.59}) d.push_back(Rect(x - 0.02, 0.4, x + 0.02, 0.82));
    } else if (name == "calendar") {
        b.push_back(Rect(0.1, 0.18, 0.9, 0.9));
        d.push_back(Rect(0.1, 0.18, 0.9, 0.34));
        d.push_back(Rect(0.26, 0.06, 0.34, 0.26));
        d.push_back(Rect(0.66, 0.06, 0.74, 0.26));
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                d.push_back(Rect(0.17 + col * 0.18, 0.42 + row * 0.16, 0.27 + col * 0.18, 0.52 + row * 0.16));
    } else if (name == "note") {
        b.push_back(Ellipse(0.36, 0.76, 0.17, 0.13));
        b.push_back(Rect(0.46, 0.1, 0.53, 0.76));
        b.push_back({{0.53, 0.1}, {0.8, 0.26}, {0.8, 0.4}, {0.53, 0.26}});
    } else if (name == "arrowup") {
        b.push_back({{0.5, 0.08}, {0.95, 0.92}, {0.05, 0.92}});
    } else if (name == "arrowdown") {
        b.push_back({{0.05, 0.08}, {0.95, 0.08}, {0.5, 0.92}});
    } else if (name == "arrowleft") {
        b.push_back({{0.92, 0.05}, {0.92, 0.95}, {0.08, 0.5}});
    } else if (name == "arrowright") {
        b.push_back({{0.08, 0.05}, {0.92, 0.5}, {0.08, 0.95}});
    } else if (name == "play") {
        b.push_back({{0.2, 0.1}, {0.88, 0.5}, {0.2, 0.9}});
    } else if (name == "pause") {
        b.push_back(Rect(0.2, 0.12, 0.42, 0.88));
        b.push_back(Rect(0.58, 0.12, 0.8, 0.88));
    } else if (name == "plus") {
        b.push_back(Rect(0.38, 0.05, 0.62, 0.95));
        b.push_back(Rect(0.05, 0.38, 0.95, 0.62));
    } else if (name == "minus") {
        b.push_back(Rect(0.05, 0.38, 0.95, 0.62));
    } else if (name == "cross") {
        b.push_back(Bar(0.12, 0.12, 0.88, 0.88, 0.2));
        b.push_back(Bar(0.88, 0.12, 0.12, 0.88, 0.2));
    } else if (name == "undo") {
        ArcArrow(0.5, 0.55, 0.3, 0.14, 0.0, -Pi * 0.95, b);
    } else if (name == "redo") {
        ArcArrow(0.5, 0.55, 0.3, 0.14, -Pi, -Pi * 0.05, b);
    } else if (name == "globe") {
        Ring(0.5, 0.5, 0.46, 0.1, b);
        b.push_back(Ellipse(0.5, 0.5, 0.2, 0.44));
        b.push_back(Ellipse(0.5, 0.5, 0.11, 0.34, true));
        b.push_back(Rect(0.06, 0.46, 0.94, 0.56));
    } else if (name == "house") {
        b.push_back({{0.5, 0.06}, {0.96, 0.48}, {0.04, 0.48}});
        b.push_back(Rect(0.16, 0.46, 0.84, 0.94));
        d.push_back(Rect(0.42, 0.62, 0.58, 0.94));
    } else if (name == "houseglobe") {
        b.push_back({{0.3, 0.1}, {0.58, 0.45}, {0.02, 0.45}});
        b.push_back(Rect(0.08, 0.44, 0.52, 0.92));
        Ring(0.74, 0.56, 0.24, 0.08, b);
        b.push_back(Rect(0.5, 0.52, 0.98, 0.6));
    } else if (name == "list") {
        for (double y : {0.12, 0.42, 0.72}) b.push_back(Rect(0.05, y, 0.95, y + 0.18));
    } else if (name == "pencil") {
        b.push_back({{0.7, 0.05}, {0.95, 0.3}, {0.32, 0.93}, {0.07, 0.93}, {0.07, 0.68}});
    } else if (name == "info") {
        b.push_back(Ellipse(0.5, 0.16, 0.12, 0.12));
        b.push_back(Rect(0.38, 0.36, 0.62, 0.94));
    } else if (name == "dot") {
        b.push_back(Ellipse(0.5, 0.5, 0.5, 0.5));
    } else if (name == "bar") {
        b.push_back(Rect(0, 0, 1, 1));
    } else if (name == "frame") {
        b.push_back(Rect(0, 0, 1, 1));
        b.push_back({{0.18, 0.18}, {0.18, 0.82}, {0.82, 0.82}, {0.82, 0.18}});
    } else if (name == "insertleft") {
        b.push_back(Rect(0.44, 0.05, 0.56, 0.95));
        b.push_back({{0.1, 0.3}, {0.42, 0.5}, {0.1, 0.7}});
        b.push_back({{0.9, 0.3}, {0.9, 0.7}, {0.58, 0.5}});
    } else if (name == "insertup") {
        b.push_back(Rect(0.05, 0.44, 0.95, 0.56));
        b.push_back({{0.3, 0.1}, {0.7, 0.1}, {0.5, 0.42}});
        b.push_back({{0.3, 0.9}, {0.5, 0.58}, {0.7, 0.9}});
    } else if (name == "pointer") {
        b.push_back(Pointer);
    } else if (name == "hourglass") {
        b.push_back(Rect(0.18, 0.04, 0.82, 0.12));
        b.push_back(Rect(0.18, 0.88, 0.82, 0.96));
        b.push_back({{0.24, 0.12}, {0.76, 0.12}, {0.54, 0.5}, {0.76, 0.88}, {0.24, 0.88}, {0.46, 0.5}});
        d.push_back({{0.34, 0.8}, {0.66, 0.8}, {0.5, 0.6}});
    } else if (name == "hand") {
        b.push_back(Rect(0.36, 0.04, 0.5, 0.5));
        b.push_back({{0.2, 0.46}, {0.84, 0.42}, {0.84, 0.8}, {0.68, 0.96}, {0.34, 0.96}, {0.14, 0.62}});
    } else if (name == "beam") {
        b.push_back(Rect(0.44, 0.08, 0.56, 0.92));
        b.push_back(Rect(0.28, 0.04, 0.72, 0.12));
        b.push_back(Rect(0.28, 0.88, 0.72, 0.96));
    } else if (name == "nocando") {
        Ring(0.5, 0.5, 0.46, 0.12, b);
        b.push_back(Bar(0.2, 0.2, 0.8, 0.8, 0.12));
    } else if (name == "box") {
        b.push_back(Rect(0.1, 0.2, 0.9, 0.8));
        b.push_back({{0.2, 0.3}, {0.2, 0.7}, {0.8, 0.7}, {0.8, 0.3}});
    } else {
        return false;
    }
    return true;
}

// The polygon scaled about the centre of its bounding box so that the box
// shrinks by inset on every side.
TPolygon Inset(const TPolygon& p, double inset) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& pt : p) {
        x0 = std::min(x0, pt.X), x1 = std::max(x1, pt.X);
        y0 = std::min(y0, pt.Y), y1 = std::max(y1, pt.Y);
    }
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double sx = x1 - x0 > 2 * inset ? (x1 - x0 - 2 * inset) / (x1 - x0) : 0;
    double sy = y1 - y0 > 2 * inset ? (y1 - y0 - 2 * inset) / (y1 - y0) : 0;
    TPolygon out;
    for (const auto& pt : p) out.push_back({cx + (pt.X - cx) * sx, cy + (pt.Y - cy) * sy});
    return out;
}

std::vector<TPolygon> Place(const std::vector<TPolygon>& unit, double x, double y, double w, double h) {
    std::vector<TPolygon> out;
    for (const auto& p : unit) {
        TPolygon q;
        for (const auto& pt : p) q.push_back({x + pt.X * w, y + pt.Y * h});
        out.push_back(q);
    }
    return out;
}

// The polygon's signed area (positive: clockwise in y-down coordinates).
double Area(const TPolygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& u = p[i];
        const auto& v = p[(i + 1) % p.size()];
        a += u.X * v.Y - v.X * u.Y;
    }
    return a / 2;
}

}  // namespace

TImage::TImage(int32_t width, int32_t height, uint32_t color)
    : m_Width(width), m_Height(height), m_Pixels(static_cast<size_t>(width) * height, color & 0xFFFFFF) {}

void TImage::Blend(int32_t x, int32_t y, uint32_t color, double coverage) {
    if (m_Crisp)
        coverage = coverage >= 0.5 ? 1 : 0;
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height || coverage <= 0)
        return;
    uint32_t& p = m_Pixels[static_cast<size_t>(y) * m_Width + x];
    p = coverage >= 1 ? (color & 0xFFFFFF) : Mix(p, color, coverage);
}

void TImage::Fill(uint32_t color) {
    std::fill(m_Pixels.begin(), m_Pixels.end(), color & 0xFFFFFF);
}

void TImage::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) {
    for (int32_t yy = std::max(y, 0); yy < std::min(y + height, m_Height); ++yy)
        for (int32_t xx = std::max(x, 0); xx < std::min(x + width, m_Width); ++xx)
            m_Pixels[static_cast<size_t>(yy) * m_Width + xx] = color & 0xFFFFFF;
}

void TImage::Frame(uint32_t color, int32_t width) {
    FillRect(0, 0, m_Width, width, color);
    FillRect(0, m_Height - width, m_Width, width, color);
    FillRect(0, 0, width, m_Height, color);
    FillRect(m_Width - width, 0, width, m_Height, color);
}

void TImage::VerticalGradient(uint32_t top, uint32_t bottom) {
    for (int32_t y = 0; y < m_Height; ++y)
        FillRect(0, y, m_Width, 1, Mix(top, bottom, m_Height > 1 ? double(y) / (m_Height - 1) : 0));
}

void TImage::BlendAll(uint32_t color, int32_t percent) {
    for (auto& p : m_Pixels) p = Mix(p, color, std::clamp(percent, 0, 100) / 100.0);
}

void TImage::FillPolygons(const std::vector<TPolygon>& polygons, uint32_t color) {
    double minY = 1e9, maxY = -1e9;
    for (const auto& p : polygons)
        for (const auto& pt : p) minY = std::min(minY, pt.Y), maxY = std::max(maxY, pt.Y);
    if (minY > maxY)
        return;
    const int32_t rowFirst = std::max(0, static_cast<int32_t>(std::floor(minY)));
    const int32_t rowLast = std::min(m_Height - 1, static_cast<int32_t>(std::ceil(maxY)));
    std::vector<double> coverage(static_cast<size_t>(m_Width) + 1);
    std::vector<std::pair<double, int>> crossings;
    for (int32_t row = rowFirst; row <= rowLast; ++row) {
        std::fill(coverage.begin(), coverage.end(), 0.0);
        for (int sub = 0; sub < SubRows; ++sub) {
            const double yy = row + (sub + 0.5) / SubRows;
            crossings.clear();
            for (const auto& p : polygons) {
                for (size_t i = 0; i < p.size(); ++i) {
                    const TPointF& a = p[i];
                    const TPointF& b = p[(i + 1) % p.size()];
                    if ((a.Y <= yy && b.Y > yy) || (b.Y <= yy && a.Y > yy)) {
                        double x = a.X + (yy - a.Y) * (b.X - a.X) / (b.Y - a.Y);
                        crossings.push_back({x, b.Y > a.Y ? 1 : -1});
                    }
                }
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            double spanStart = 0;
            for (const auto& [x, dir] : crossings) {
                const int before = winding;
                winding += dir;
                if (before == 0 && winding != 0) {
                    spanStart = x;
                } else if (before != 0 && winding == 0) {
                    const double a = std::max(spanStart, 0.0), b = std::min(x, double(m_Width));
                    for (int32_t px = static_cast<int32_t>(std::floor(a)); px < b && px < m_Width; ++px) {
                        const double overlap = std::min(b, px + 1.0) - std::max(a, double(px));
                        if (overlap > 0)
                            coverage[static_cast<size_t>(px)] += overlap / SubRows;
                    }
                }
            }
        }
        for (int32_t px = 0; px < m_Width; ++px)
            Blend(px, row, color, std::min(coverage[static_cast<size_t>(px)], 1.0));
    }
}

bool DrawSymbol(TImage& image, const std::string& name, double x, double y, double width, double height,
                uint32_t fill, uint32_t outline) {
    TSymbolParts parts;
    if (!SymbolParts(name, parts))
        return false;
    auto body = Place(parts.Body, x, y, width, height);
    if (outline != fill) {
        image.FillPolygons(body, outline);
        const double rim = std::max(1.0, std::min(width, height) / 14);
        // A hole is wound against the symbol's first outline; it grows where
        // the outlines shrink, so that the rim surrounds it too.
        const bool clockwise = body.empty() || Area(body.front()) >= 0;
        std::vector<TPolygon> inner;
        for (const auto& p : body) inner.push_back(Inset(p, (Area(p) >= 0) == clockwise ? rim : -rim));
        image.FillPolygons(inner, fill);
    } else {
        image.FillPolygons(body, fill);
    }
    image.FillPolygons(Place(parts.Detail, x, y, width, height), outline);
    return true;
}

std::string SymbolNames() {
    return "star folder trash calendar note arrowup arrowdown arrowleft arrowright play pause plus minus "
           "cross "
           "undo redo globe house houseglobe list pencil info dot bar frame insertleft insertup pointer "
           "hourglass hand beam nocando box";
}

namespace {

using namespace Platform::Gdi;

struct TFontDeleter {
    void operator()(TGdiFont* font) const { DeleteObject(font); }
};

HFONT CachedFont(const std::string& face, int32_t em, bool bold) {
    static std::map<std::tuple<std::string, int32_t, bool>, std::unique_ptr<TGdiFont, TFontDeleter>> cache;
    auto key = std::make_tuple(face, em, bold);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    LOGFONT log;
    log.lfHeight = -em;
    log.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    log.lfFaceName = face;
    HFONT font = CreateFontIndirect(log);
    cache[key].reset(font);
    return font;
}

}  // namespace

bool RenderText(const std::string& utf8, const std::string& face, int32_t em, bool bold, int32_t height,
                TTextMask& mask) {
    HFONT font = CachedFont(face, em, bold);
    if (!font)
        return false;
    SIZE extent{};
    {
        TBitmap probe;
        probe.SetPixelFormat(pf24bit);
        probe.SetSize(1, 1);
        HDC dc = probe.GetCanvas().GetHandle();
        TSelectObject select(dc, font);
        if (!GetTextExtentPoint32(dc, utf8, extent))
            return false;
    }
    mask.Advance = extent.cx;
    mask.Width = std::max<int32_t>(extent.cx, 1);
    mask.Height = height > 0 ? height : std::max<int32_t>(extent.cy, 1);
    mask.Coverage.assign(static_cast<size_t>(mask.Width) * mask.Height, 0);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(mask.Width, mask.Height);
    HDC dc = bitmap.GetCanvas().GetHandle();
    RECT all{0, 0, mask.Width, mask.Height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    {
        TSelectObject select(dc, font);
        SetTextColor(dc, 0xFFFFFF);
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 0, 0, utf8);
    }
    for (int32_t y = 0; y < mask.Height; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < mask.Width; ++x)
            mask.Coverage[static_cast<size_t>(y) * mask.Width + x] = row[x * 3 + 1];
    }
    return true;
}

bool DrawLabel(TImage& image, const std::string& text, uint32_t color, int32_t em, bool bold,
               const std::string& face) {
    TTextMask mask;
    for (int32_t size = em; size >= 6; --size) {
        if (!RenderText(text, face, size, bold, 0, mask))
            return false;
        if (mask.Advance <= image.Width() - 2 && mask.Height <= image.Height())
            break;
    }
    const int32_t left = (image.Width() - mask.Advance) / 2;
    const int32_t top = (image.Height() - mask.Height) / 2;
    for (int32_t y = 0; y < mask.Height; ++y)
        for (int32_t x = 0; x < mask.Width; ++x)
            image.Blend(left + x, top + y, color,
                        mask.Coverage[static_cast<size_t>(y) * mask.Width + x] / 255.0);
    return true;
}

}  // namespace AssetGen
