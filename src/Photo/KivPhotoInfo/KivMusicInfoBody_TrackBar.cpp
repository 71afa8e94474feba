#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Photo/KivPhotoInfo/KivInfoAlign.h"
#include "Photo/KivPhotoInfo/KivMusicInfoBody.h"
#include "Platform/System/Process.h"

namespace {

using namespace KivInfoAlign;

// Rounds half to even, as every position computation of the bar does.
int32_t RoundEven(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

// Black of alpha 255 - darkness over the whole image; 0 leaves it as it is.
void CoverWithDarkness(TKivBitmap* image, uint8_t darkness) {
    if (darkness == 0)
        return;
    for (int32_t y = 0; y < image->ImageHeight(); ++y)
        for (int32_t x = 0; x < image->ImageWidth(); ++x) {
            const uint32_t p = image->GetPixel(x, y);
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8)
                out |= (((p >> shift) & 0xFF) * darkness / 255) << shift;
            image->SetPixel(x, y, out);
        }
}

// A program that frames the bar itself keeps a narrow right strip.
bool NarrowRightStrip() {
    static const bool narrow =
        std::filesystem::path(Platform::ExecutablePath()).filename() == "KivNetMusic.exe";
    return narrow;
}

}  // namespace

// ------------------------------------------------------------------- head

TKivMusicInfoTrackBarHead::TKivMusicInfoTrackBarHead(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetColor(0);
    SetSizeMode(smImageFollowsBounds);
}

void TKivMusicInfoTrackBarHead::SetHighlighted(bool value) {
    if (value == m_Highlighted)
        return;
    m_Highlighted = value;
    PaintHead();
}

void TKivMusicInfoTrackBarHead::SetDarkness(uint8_t value) {
    if (value == m_Darkness)
        return;
    m_Darkness = value;
    PaintHead();
}

void TKivMusicInfoTrackBarHead::PaintHead() {
    const int32_t w = ImageWidth(), h = ImageHeight();
    if (w <= 0 || h <= 0)
        return;
    FillRect(TRect{0, 0, w, h}, 0);
    FrameRect(TRect{0, 0, w, h}, 1, 1, TKivMusicInfoTrackBar::Grey);
    if (w > 6 && h > 6)
        FillRect(TRect{3, 3, w - 3, h - 3}, m_Highlighted ? 0xFFFFFFu : TKivMusicInfoTrackBar::Grey);
    CoverWithDarkness(this, m_Darkness);
    Invalidate();
}

void TKivMusicInfoTrackBarHead::DoBoundsChanged(bool moved, bool resized) {
    TPresentKivBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        PaintHead();
}

// -------------------------------------------------------------- track bar

TKivMusicInfoTrackBar::TKivMusicInfoTrackBar(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetColor(0);
    m_LeftStrip = new TKivBitmap(objects);
    m_LeftStrip->SetColor(0);
    m_LeftStrip->SetAlign(AlignStart, AlignFill);
    m_LeftStrip->SetParent(this);
    m_RightStrip = new TKivBitmap(objects);
    m_RightStrip->SetColor(0);
    m_RightStrip->SetAlign(AlignEnd, AlignFill);
    m_RightStrip->SetParent(this);
    m_Bar = new TKivBitmap(objects);
    m_Bar->SetColor(0);
    m_Bar->SetAlign(AlignFill, AlignFill);
    m_Bar->SetImageAlign(AlignFill, AlignCentre);
    m_Bar->OnResize = TKivNotifyEvent::Bind(this, &TKivMusicInfoTrackBar::BarResized);
    // A drag step repaints the bar alone, not the window around it.
    m_Bar->AsyncPaint = true;
    WireEvents(m_Bar);
    m_Bar->SetParent(this);
    // A derived bar calls SetupHead again from its own constructor to get
    // its own head.
    SetupHead();
    ChangePresent(false);
}

TKivMusicInfoTrackBar::~TKivMusicInfoTrackBar() {
    FreeParts();
}

void TKivMusicInfoTrackBar::BeforeDestruction() {
    TPresentKivBitmap::BeforeDestruction();
    FreeParts();
}

void TKivMusicInfoTrackBar::FreeParts() {
    if (m_Bar)
        m_Bar->OnResize = {};
    // The head is the bar's child: it goes first.
    TKivBitmap* head = m_Head;
    m_Head = nullptr;
    TObject::Free(head);
    for (TKivBitmap** part : {&m_Bar, &m_LeftStrip, &m_RightStrip}) {
        TKivBitmap* doomed = *part;
        *part = nullptr;
        TObject::Free(doomed);
    }
}

void TKivMusicInfoTrackBar::WireEvents(TKivBitmap* node) {
    node->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TKivMusicInfoTrackBar::BarMouseDown);
    node->OnMouseUp = TKivMouseButtonEvent::Bind(this, &TKivMusicInfoTrackBar::BarMouseUp);
    node->OnMouseMove = TKivMouseEvent::Bind(this, &TKivMusicInfoTrackBar::BarMouseMove);
    node->OnMouseInside = TKivNodeEvent::Bind(this, &TKivMusicInfoTrackBar::BarMouseInside);
    node->OnMouseOutside = TKivNodeEvent::Bind(this, &TKivMusicInfoTrackBar::BarMouseOutside);
}

TKivMusicInfoTrackBarHead* TKivMusicInfoTrackBar::CreateHeadObject() {
    return new TKivMusicInfoTrackBarHead();
}

void TKivMusicInfoTrackBar::SetupHead() {
    TKivBitmap* old = m_Head;
    m_Head = nullptr;
    TObject::Free(old);
    m_Head = CreateHeadObject();
    m_Head->SetAlign(AlignNone, AlignCentre);
    m_Head->SetMargins(m_EndMargin, 0, 0, 0);
    m_Head->SetBounds(0, 0, m_HeadSize, m_HeadSize);
    WireEvents(m_Head);
    m_Head->SetParent(m_Bar);
    MoveHead(m_HeadLeft);
}

int32_t TKivMusicInfoTrackBar::FreeTravel() const {
    return m_Bar->Width() - (m_Head ? m_Head->Width() : 0) - 2 * m_EndMargin;
}

void TKivMusicInfoTrackBar::SetPosition(int32_t value) {
    if (m_Locked)
        return;
    m_Position = value & 0xFFFF;
    MoveHead(RoundEven(double(m_Position) * FreeTravel() / MaxPosition));
}

void TKivMusicInfoTrackBar::MoveHead(int32_t x) {
    m_HeadLeft = std::max(0, std::min(x, FreeTravel()));
    if (m_Head)
        m_Head->SetLeft(m_HeadLeft + m_EndMargin);
    PaintBar();
}

void TKivMusicInfoTrackBar::SetLeftInset(int32_t value) {
    if (value == m_LeftInset)
        return;
    m_LeftInset = value;
    Relayout();
}

void TKivMusicInfoTrackBar::SetDarkness(uint8_t value) {
    if (value == m_Darkness)
        return;
    m_Darkness = value;
    if (m_Head)
        m_Head->SetDarkness(value);
    PaintBar();
}

void TKivMusicInfoTrackBar::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    m_LineThickness = value ? 2 : 1;
    m_HeadSize = value ? 12 : 10;
    m_EndMargin = value ? 3 : 2;
    if (m_Head) {
        m_Head->SetPresent(value);
        m_Head->SetMargins(m_EndMargin, 0, 0, 0);
        m_Head->SetBounds(m_Head->Left(), m_Head->Top(), m_HeadSize, m_HeadSize);
    }
    Relayout();
}

void TKivMusicInfoTrackBar::Relayout() {
    if (!m_Bar)
        return;
    m_LeftStrip->SetWidth(m_LeftInset);
    m_RightStrip->SetWidth(NarrowRightStrip() ? 3 : m_LeftInset);
    BarResized(m_Bar);
}

void TKivMusicInfoTrackBar::BarResized(TObject*) {
    if (!m_Bar || IsDestroying())
        return;
    m_Bar->SetImageSize(std::max(0, m_Bar->Width()), m_HeadSize);
    // The head keeps the position last set, not its old pixel offset.
    MoveHead(RoundEven(double(m_Position) * FreeTravel() / MaxPosition));
}

void TKivMusicInfoTrackBar::PaintBar() {
    if (!m_Bar)
        return;
    const int32_t w = m_Bar->ImageWidth(), h = m_Bar->ImageHeight();
    if (w <= 0 || h <= 0)
        return;
    const int32_t headLeft = m_Head ? m_Head->Left() : m_EndMargin;
    m_Bar->FillRect(TRect{0, 0, w, h}, 0);
    m_Bar->FillRect(TRect{0, 0, std::max(headLeft, m_EndMargin), h}, Grey);
    m_Bar->FillRect(TRect{w - m_EndMargin, 0, w, h}, Grey);
    const int32_t lineTop = (h - m_LineThickness) / 2;
    m_Bar->FillRect(TRect{headLeft, lineTop, w - m_EndMargin, lineTop + m_LineThickness}, Grey);
    CoverWithDarkness(m_Bar, m_Darkness);
    m_Bar->Invalidate();
}

bool TKivMusicInfoTrackBar::ContainsPoint(int32_t x, int32_t y) const {
    return m_Bar && m_Bar->ContainsPoint(x - m_LeftInset, y);
}

int32_t TKivMusicInfoTrackBar::MouseToHead(TObject* sender, int32_t x) const {
    int32_t head = x - (m_Head ? m_Head->Width() : 0) / 2;
    if (m_Head && sender == m_Head)
        head += m_Head->Left();
    return head;
}

int32_t TKivMusicInfoTrackBar::HeadToPosition(int32_t x) const {
    const int32_t travel = m_Bar->Width() - (m_Head ? m_Head->ImageWidth() : 0) - 2 * m_EndMargin;
    if (travel == 0)
        return 0;
    return std::clamp(RoundEven(double(x) * MaxPosition / travel), 0, MaxPosition);
}

void TKivMusicInfoTrackBar::BarMouseDown(TObject* sender, TMouseButton button, TShiftState, int32_t x,
                                         int32_t) {
    if (button != mbLeft || m_Locked)
        return;
    m_Dragging = true;
    const int32_t head = MouseToHead(sender, x);
    MoveHead(head);
    const int32_t travel = m_Bar->Width() - (m_Head ? m_Head->ImageWidth() : 0) - 2 * m_EndMargin;
    if (OnTrackStart && travel != 0)
        OnTrackStart(this, HeadToPosition(head));
}

void TKivMusicInfoTrackBar::BarMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t) {
    if (!(shift & ssLeft) || !m_Dragging || m_Locked)
        return;
    const int32_t head = MouseToHead(sender, x);
    MoveHead(head);
    if (OnTrack)
        OnTrack(this, HeadToPosition(head));
}

void TKivMusicInfoTrackBar::BarMouseUp(TObject* sender, TMouseButton, TShiftState, int32_t x, int32_t) {
    m_Dragging = false;
    if (!m_Locked && OnTrackEnd)
        OnTrackEnd(this, HeadToPosition(MouseToHead(sender, x)));
}

void TKivMusicInfoTrackBar::BarMouseInside(TObject*, TKivBitmap*) {}

void TKivMusicInfoTrackBar::BarMouseOutside(TObject*, TKivBitmap*) {}
