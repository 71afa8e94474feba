#include "Photo/PhotoGUI/DoubleButton.h"

#include <cmath>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFonts.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// Alignment codes of the toolkit: 1 stacked from the left (top), 2 centred,
// 3 stacked from the right (bottom), 5 at the left (top) edge.
constexpr uint8_t AlignStart = 1;
constexpr uint8_t AlignCentre = 2;
constexpr uint8_t AlignEnd = 3;
constexpr uint8_t AlignEdge = 5;

bool InStateRange(int32_t state) {
    return state >= 0 && state < TKivButton::StateCount;
}

}  // namespace

TDoubleButton::TDoubleButton(TKivObjects* objects) : TKivButton(objects) {
    SetImageAlign(AlignCentre, AlignCentre);
    for (int32_t i = 0; i < StateCount; ++i) {
        TKivBitmap* second = GetStateBitmap(i);
        second->SetAlign(AlignEnd, AlignEdge);
        second->SetImageAlign(AlignEnd, AlignCentre);
        auto* first = new TKivBitmap(objects);
        m_FirstStateBitmaps[size_t(i)] = first;
        first->SetAlign(AlignStart, AlignEdge);
        first->SetImageAlign(AlignStart, AlignCentre);
        first->SetSizeMode(smBoundsFollowImage);
        first->SetTransparent(true);
        first->SetVisible(false);
        first->SetIgnoreMouse(true);
        first->SetParent(this);
    }
    StoreStateSuffixes({"D", "R", "RA", "RA", "RG", "D"});
}

TDoubleButton::~TDoubleButton() {
    FreeFirstStateBitmaps();
}

void TDoubleButton::BeforeDestruction() {
    TKivButton::BeforeDestruction();
    FreeFirstStateBitmaps();
}

void TDoubleButton::FreeFirstStateBitmaps() {
    for (TKivBitmap*& first : m_FirstStateBitmaps) {
        TKivBitmap* doomed = first;
        first = nullptr;
        TObject::Free(doomed);
    }
}

TKivBitmap* TDoubleButton::GetFirstStateBitmap(int32_t state) const {
    return InStateRange(state) ? m_FirstStateBitmaps[size_t(state)] : nullptr;
}

TDoubleButton::THalf TDoubleButton::HitHalf(int32_t x, int32_t y) const {
    // nearbyint under the default rounding mode rounds halves to even.
    const auto firstWidth = static_cast<int32_t>(std::nearbyint(double(Width()) * 0.45));
    if (y < 0 || y >= Height())
        return THalf::None;
    if (x >= 0 && x < firstWidth)
        return THalf::First;
    if (x >= firstWidth && x < Width())
        return THalf::Second;
    return THalf::None;
}

void TDoubleButton::LoadStateBitmaps() {
    TKivButton::LoadStateBitmaps();
    TKivBitmaps* bitmaps = Bitmaps();
    if (!bitmaps)
        return;
    // Each state's fallback: D for R, RA and the disabled D, RA for RG. A
    // missing resting image leaves what the first half showed before.
    static constexpr int32_t Fallback[StateCount] = {-1, 0, 0, 2, 2, 0};
    for (int32_t i = 0; i < StateCount; ++i) {
        TKivBitmap* first = m_FirstStateBitmaps[size_t(i)];
        if (!first)
            continue;
        TKivBitmap* image = bitmaps->Find(m_FirstBitmapName + GetStateSuffix(i));
        if (!image && Fallback[i] >= 0)
            image = m_FirstStateBitmaps[size_t(Fallback[i])];
        if (image)
            first->ShareImage(image);
    }
    TKivColors* colors = Colors();
    TKivFonts* fonts = Fonts();
    for (int32_t i = 0; i < StateCount; ++i) {
        TKivBitmap* first = m_FirstStateBitmaps[size_t(i)];
        if (!first)
            continue;
        if (colors)
            first->SetColor(colors->Color(GetStateColorKey(i)));
        if (fonts)
            first->SetFont(fonts->Font(GetStateFontKey(i)));
    }
}

void TDoubleButton::ShowState(int32_t state) {
    // The half under the mouse is live, the other one rests.
    const int32_t firstState = m_HoverHalf == THalf::Second ? 0 : state;
    for (int32_t i = 0; i < StateCount; ++i)
        if (TKivBitmap* first = m_FirstStateBitmaps[size_t(i)])
            first->SetVisible(i == firstState);
    TKivButton::ShowState(m_HoverHalf == THalf::First ? 0 : state);
}

// The caption is drawn in the font of the half under the mouse.
void TDoubleButton::ApplyStateFont(int32_t state) {
    if (m_HoverHalf != THalf::First) {
        TKivButton::ApplyStateFont(state);
        return;
    }
    TKivBitmap* first = GetFirstStateBitmap(state);
    TKivFont* font = first ? first->Font() : nullptr;
    if (font != Font())
        SetFont(font);
}

void TDoubleButton::DoClick(TShiftState shift, int32_t x, int32_t y) {
    m_ClickedHalf = HitHalf(x, y);
    TKivButton::DoClick(shift, x, y);
}

void TDoubleButton::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
    const THalf half = HitHalf(x, y);
    if (half != m_HoverHalf) {
        m_HoverHalf = half;
        UpdateState();
    }
    TKivButton::DoMouseMove(shift, x, y);
}

void TDoubleButton::DoMouseInside(TKivBitmap* previous) {
    m_HoverHalf = THalf::None;
    if (GetControl()) {
        const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
        const TPoint p = ScreenToPoint(TPoint{cursor.x, cursor.y});
        m_HoverHalf = HitHalf(p.X, p.Y);
    }
    TKivButton::DoMouseInside(previous);
}

void TDoubleButton::DoMouseOutside(TKivBitmap* next) {
    m_HoverHalf = THalf::None;
    TKivButton::DoMouseOutside(next);
}

bool TDoubleButton::PointInImage(int32_t x, int32_t y) const {
    return ContainsPoint(x, y);
}
