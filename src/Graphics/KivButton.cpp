#include "Graphics/KivButton.h"

#include <algorithm>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"

// ---------------------------------------------------------------- TKivLabel

TKivLabel::TKivLabel(TKivObjects* objects) : TKivBitmap(objects) {}

TKivLabel::~TKivLabel() {
    LeaveFrameColors();
}

void TKivLabel::BeforeDestruction() {
    SetFrameColors(nullptr);
    TKivBitmap::BeforeDestruction();
}

void TKivLabel::AssignFromKivBitmap(TKivBitmap* source) {
    TKivBitmap::AssignFromKivBitmap(source);
    if (auto* label = dynamic_cast<TKivLabel*>(source)) {
        SetFrameWidth(label->m_FrameWidth);
        SetFrameHeight(label->m_FrameHeight);
        SetTextMargin(label->m_TextMargin);
        SetFrameColors(label->m_FrameColors);
        SetAlignment(label->m_Alignment);
        SetCaption(label->m_Caption);
    }
}

void TKivLabel::SetCaption(const std::string& value) {
    if (value != m_Caption)
        ChangeCaption(value);
}

void TKivLabel::SetAlignment(uint8_t value) {
    if (value == m_Alignment)
        return;
    m_Alignment = value;
    TextChanged();
}

void TKivLabel::SetFrameWidth(int32_t value) {
    if (value == m_FrameWidth)
        return;
    m_FrameWidth = value;
    TextChanged();
}

void TKivLabel::SetFrameHeight(int32_t value) {
    if (value == m_FrameHeight)
        return;
    m_FrameHeight = value;
    TextChanged();
}

void TKivLabel::SetTextMargin(int32_t value) {
    if (value == m_TextMargin)
        return;
    m_TextMargin = value;
    TextChanged();
}

void TKivLabel::SetFrameColor(uint32_t value) {
    if (value == m_FrameColor)
        return;
    m_FrameColor = value;
    TextChanged();
}

void TKivLabel::SetTextWidth(int32_t value) {
    if (value == m_TextWidth)
        return;
    m_TextWidth = value;
    TextChanged();
}

void TKivLabel::SetTextHeight(int32_t value) {
    if (value == m_TextHeight)
        return;
    m_TextHeight = value;
    TextChanged();
}

void TKivLabel::SetFrameColors(TKivColors* value) {
    if (value == m_FrameColors)
        return;
    LeaveFrameColors();
    ChangeFrameColors(value);
    if (m_FrameColors)
        m_FrameColors->GetObservers().Add(TNotifyEvent::Bind(this, &TKivLabel::FrameColorsChanged),
                                          TNotifyEvent::Bind(this, &TKivLabel::FrameColorsDestroyed));
}

void TKivLabel::LeaveFrameColors() {
    if (m_FrameColors)
        m_FrameColors->GetObservers().Remove(TNotifyEvent::Bind(this, &TKivLabel::FrameColorsChanged),
                                             TNotifyEvent::Bind(this, &TKivLabel::FrameColorsDestroyed));
}

void TKivLabel::FrameColorsChanged(TObject*) {
    ChangeFrameColors(m_FrameColors);
}

void TKivLabel::FrameColorsDestroyed(TObject*) {
    SetFrameColors(nullptr);
}

void TKivLabel::ChangeCaption(const std::string& value) {
    m_Caption = value;
    TextChanged();
}

void TKivLabel::ChangeFrameColors(TKivColors* value) {
    m_FrameColors = value;
    TextChanged();
}

void TKivLabel::TextChanged() {
    m_TextDirty = true;
    Invalidate();
}

void TKivLabel::DoBoundsChanged(bool moved, bool resized) {
    if (resized && (m_TextWidth == -1 || m_TextHeight == -1))
        TextChanged();
    TKivBitmap::DoBoundsChanged(moved, resized);
}

void TKivLabel::ApplyFont(TKivFont* value) {
    TKivBitmap::ApplyFont(value);
    TextChanged();
}

void TKivLabel::UpdateBuffer() {
    if (m_TextDirty && Font()) {
        // Padding is taken from the room in 64 bits so that an unbounded room
        // with a negative padding does not wrap around.
        const int64_t room0 = m_TextWidth == -1 ? Width() : m_TextWidth;
        const int64_t room1 = m_TextHeight == -1 ? Height() : m_TextHeight;
        const auto clamp = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
        };
        const int32_t maxWidth = clamp(room0 - PaddingLeft() - PaddingRight());
        const int32_t maxHeight = clamp(room1 - PaddingTop() - PaddingBottom());
        TKivTextRect rect;
        Font()->LayoutText(m_Caption, m_Alignment, 2, "...", maxWidth, maxHeight, rect);
        // Out-of-range frame and margin settings give an empty or refused
        // size rather than a wrapped-around one.
        const auto saturate = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        const int32_t left = saturate(int64_t(m_FrameWidth) + m_TextMargin);
        const int32_t top = saturate(int64_t(m_FrameHeight) + m_TextMargin);
        SetImageSize(clamp(2 * int64_t(left) + rect.Width), clamp(2 * int64_t(top) + rect.Height));
        Font()->PaintText(this, rect, left, top);
        if (m_FrameWidth > 0)
            FrameRect(GetClientRect(), m_FrameWidth, m_FrameHeight, m_FrameColor);
    }
    m_TextDirty = false;
    TKivBitmap::UpdateBuffer();
}

// --------------------------------------------------------------- TKivButton

TKivButton::TKivButton(TKivObjects* objects) : TKivLabel(objects) {
    for (int32_t i = 0; i < StateCount; ++i) {
        auto* state = new TKivBitmap();
        m_StateBitmaps[size_t(i)] = state;
        state->SetSizeMode(smBoundsFollowImage);
        state->SetIgnoreMouse(true);
        state->SetTransparent(true);
        state->SetVisible(false);
        state->SetParent(this);
    }
}

TKivButton::~TKivButton() {
    FreeStateBitmaps();
}

void TKivButton::BeforeDestruction() {
    TKivLabel::BeforeDestruction();
    FreeStateBitmaps();
}

void TKivButton::FreeStateBitmaps() {
    for (TKivBitmap*& state : m_StateBitmaps) {
        TKivBitmap* doomed = state;
        state = nullptr;
        TObject::Free(doomed);
    }
}

void TKivButton::AssignFromKivBitmap(TKivBitmap* source) {
    TKivLabel::AssignFromKivBitmap(source);
    if (auto* button = dynamic_cast<TKivButton*>(source))
        SetBitmapName(button->BitmapName());
}

void TKivButton::EndUpdate() {
    if (GetUpdateCount() == 1 && m_StateBitmapsStale)
        UpdateState();
    TKivLabel::EndUpdate();
}

void TKivButton::SetActive(bool value) {
    if (value == m_Active)
        return;
    m_Active = value;
    UpdateState();
}

void TKivButton::SetDisabled(bool value) {
    if (value == m_Disabled)
        return;
    m_Disabled = value;
    UpdateState();
}

TKivBitmap* TKivButton::GetStateBitmap(int32_t state) const {
    return ValidState(state) ? m_StateBitmaps[size_t(state)] : nullptr;
}

std::string TKivButton::GetStateSuffix(int32_t state) const {
    return ValidState(state) ? m_StateSuffixes[size_t(state)] : std::string();
}

int32_t TKivButton::GetStateColorKey(int32_t state) const {
    return ValidState(state) ? m_StateColorKeys[size_t(state)] : 0;
}

int32_t TKivButton::GetStateFontKey(int32_t state) const {
    return ValidState(state) ? m_StateFontKeys[size_t(state)] : 0;
}

void TKivButton::SetStateSuffix(int32_t state, const std::string& suffix) {
    if (!ValidState(state) || m_StateSuffixes[size_t(state)] == suffix)
        return;
    m_StateSuffixes[size_t(state)] = suffix;
    StateSourcesChanged();
}

void TKivButton::SetStateFontKey(int32_t state, int32_t key) {
    if (!ValidState(state) || m_StateFontKeys[size_t(state)] == key)
        return;
    m_StateFontKeys[size_t(state)] = key;
    StateSourcesChanged();
}

void TKivButton::StateSourcesChanged() {
    m_StateBitmapsStale = true;
    if (GetUpdateCount() == 0)
        UpdateState();
}

void TKivButton::LoadStateBitmaps() {
    TKivBitmaps* bitmaps = Bitmaps();
    if (!bitmaps)
        return;
    // Each state's fallback target; its image is taken after the target's
    // own was fetched, so a fallback shows whatever the target shows.
    static constexpr int32_t Fallback[StateCount] = {-1, 0, 0, 2, 2, 0};
    const std::string& name = BitmapName();
    for (int32_t i = 0; i < StateCount; ++i) {
        TKivBitmap* state = m_StateBitmaps[size_t(i)];
        if (!state)
            continue;
        TKivBitmap* image = bitmaps->Find(name + m_StateSuffixes[size_t(i)]);
        if (!image && Fallback[i] >= 0)
            image = m_StateBitmaps[size_t(Fallback[i])];
        if (image)
            state->ShareImage(image);
    }
    TKivColors* colors = Colors();
    TKivFonts* fonts = Fonts();
    for (int32_t i = 0; i < StateCount; ++i) {
        TKivBitmap* state = m_StateBitmaps[size_t(i)];
        if (!state)
            continue;
        if (colors)
            state->SetColor(colors->Color(m_StateColorKeys[size_t(i)]));
        if (fonts)
            state->SetFont(fonts->Font(m_StateFontKeys[size_t(i)]));
    }
}

void TKivButton::UpdateState() {
    if (IsDestroying())
        return;
    if (m_StateBitmapsStale) {
        LoadStateBitmaps();
        m_StateBitmapsStale = false;
    }
    int32_t state;
    if (m_Disabled)
        state = 5;
    else if (GetControl() && GetControl()->GetMouseInside() == this)
        state = m_Active || m_Pressed ? 3 : 2;
    else
        state = m_Active ? 1 : 0;
    if (FrameColors())
        SetFrameColor(FrameColors()->Color(state));
    ShowState(state);
    ApplyStateColor(state);
    ApplyStateFont(state);
}

void TKivButton::ShowState(int32_t state) {
    m_ShownState = ValidState(state) ? state : -1;
    for (int32_t i = 0; i < StateCount; ++i)
        if (TKivBitmap* child = m_StateBitmaps[size_t(i)])
            child->SetVisible(i == state);
}

// Setting the colour or font ends its inheritance from the parent; a state
// image without a colour (font) of its own shows the button's, so nothing is
// set then and a button without colour (font) sets keeps following its parent.
void TKivButton::ApplyStateColor(int32_t state) {
    TKivBitmap* child = GetStateBitmap(state);
    if (child && child->Color() != Color())
        SetColor(child->Color());
}

void TKivButton::ApplyStateFont(int32_t state) {
    TKivBitmap* child = GetStateBitmap(state);
    TKivFont* font = child ? child->Font() : nullptr;
    if (font != Font())
        SetFont(font);
}

void TKivButton::ApplyBitmapName(const std::string& value) {
    TKivLabel::ApplyBitmapName(value);
    if (!BitmapName().empty() && !IsDestroying())
        StateSourcesChanged();
}

void TKivButton::ApplyFonts(TKivFonts* value) {
    TKivLabel::ApplyFonts(value);
    if (Fonts() && !IsDestroying())
        StateSourcesChanged();
}

void TKivButton::ApplyColors(TKivColors* value) {
    TKivLabel::ApplyColors(value);
    if (Colors() && !IsDestroying())
        StateSourcesChanged();
}

void TKivButton::ApplyBitmaps(TKivBitmaps* value) {
    TKivLabel::ApplyBitmaps(value);
    if (Bitmaps() && !BitmapName().empty() && !IsDestroying())
        StateSourcesChanged();
}

void TKivButton::ChangeFrameColors(TKivColors* value) {
    TKivLabel::ChangeFrameColors(value);
    if (value && !IsDestroying())
        UpdateState();
}

void TKivButton::DoClick(TShiftState shift, int32_t x, int32_t y) {
    if (m_Disabled)
        return;
    TKivLabel::DoClick(shift, x, y);
}

void TKivButton::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (!m_Disabled && button == mbLeft) {
        m_Pressed = true;
        UpdateState();
    }
    TKivLabel::DoMouseDown(button, shift, x, y);
}

void TKivButton::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (!m_Disabled && button == mbLeft) {
        m_Pressed = false;
        UpdateState();
    }
    TKivLabel::DoMouseUp(button, shift, x, y);
}

void TKivButton::DoMouseInside(TKivBitmap* previous) {
    UpdateState();
    TKivLabel::DoMouseInside(previous);
}

void TKivButton::DoMouseOutside(TKivBitmap* next) {
    UpdateState();
    TKivLabel::DoMouseOutside(next);
}

void TKivButton::DoCaptureRelease(TKivBitmap* next) {
    m_Pressed = false;
    UpdateState();
    TKivLabel::DoCaptureRelease(next);
}

bool TKivButton::PointInImage(int32_t x, int32_t y) const {
    if (TKivLabel::PointInImage(x, y))
        return true;
    TChildrenLock lock(this);
    for (int32_t i = ChildCount() - 1; i >= 0; --i) {
        const TKivBitmap* child = Children(i);
        if (!child->Visible())
            continue;
        const TPoint p = PointToChild(TPoint{x, y}, child);
        if (child->PointInImage(p.X, p.Y))
            return true;
    }
    return false;
}
