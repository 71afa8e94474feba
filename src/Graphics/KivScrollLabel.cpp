#include "Graphics/KivScrollLabel.h"

#include <cmath>
#include <cstdlib>

#include "Graphics/Assets/FontManager.h"
#include "Graphics/KivFont.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivTimer.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The platform's Round: halves go to the even neighbour.
int32_t RoundEven(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

constexpr int32_t ScrollDuration = 100;
constexpr int32_t ScrollSteps = 5;
constexpr int32_t FlashDuration = 200;
constexpr int32_t FlashSteps = 10;

}  // namespace

TKivScrollLabel::TKivScrollLabel(TKivObjects* objects) : TKivLabel(objects) {
    m_OwnFont = new TKivFont(nullptr);
    m_OwnFont->GdiFont().SetName("Verdana");
    m_OwnFont->GdiFont().SetHeight(FontHeightOfPoints(28));
    m_OwnFont->GdiFont().SetColor(0xFFFFFF);
    m_OwnFont->GdiColor = 0;
    SetFont(m_OwnFont);
    AsyncPaint = true;
    m_TimerWindow = new TKivMessageWindow(nullptr);
    m_TimerWindow->Open();
    m_Timer = new TKivTimer(nullptr);
    m_Timer->SetHandle(m_TimerWindow->GetHandle());
    m_TimerWindow->OnMessage = TKivMessageEvent::Bind(this, &TKivScrollLabel::TimerMessage);
}

TKivScrollLabel::~TKivScrollLabel() {
    FreeShown();
    FreeCells();
    if (m_TimerWindow)
        m_TimerWindow->OnMessage = TKivMessageEvent();
    TObject::Free(m_Timer);
    TObject::Free(m_TimerWindow);
    TObject::Free(m_OwnFont);
}

void TKivScrollLabel::BeforeDestruction() {
    CancelTimers();
    FreeShown();
    FreeCells();
    SetFont(nullptr);
    TKivLabel::BeforeDestruction();
}

void TKivScrollLabel::TimerMessage(TObject* sender, Platform::TMessage& message, bool& handled) {
    if (m_Timer)
        m_Timer->WndProc(sender, message, handled);
}

int32_t TKivScrollLabel::Wrap(int32_t index) const {
    if (m_Count <= 0)
        return 0;
    index %= m_Count;
    return index < 0 ? index + m_Count : index;
}

void TKivScrollLabel::FreeCells() {
    m_SelectedCell = nullptr;
    for (auto& row : m_Cells) {
        for (TKivBitmap* cell : row) TObject::Free(cell);
        row.clear();
    }
}

void TKivScrollLabel::FreeShown() {
    std::vector<TKivBitmap*> shown;
    shown.swap(m_Shown);
    for (TKivBitmap* node : shown) TObject::Free(node);
}

std::vector<int32_t> TKivScrollLabel::ShownCellLefts() const {
    std::vector<int32_t> lefts;
    for (TKivBitmap* node : m_Shown) lefts.push_back(node->Left());
    return lefts;
}

void TKivScrollLabel::SetCharacters(const std::string& lower, const std::string& upper) {
    FinishAnimation();
    FreeShown();
    FreeCells();
    m_Characters[0] = Utf8ToWin1252(lower);
    std::string upperRow = Utf8ToWin1252(upper);
    m_Count = static_cast<int32_t>(m_Characters[0].size());
    // Outside input (the settings): the upper row takes the lower row's length.
    if (upperRow.size() > m_Characters[0].size())
        upperRow.resize(m_Characters[0].size());
    else if (upperRow.size() < m_Characters[0].size())
        upperRow += m_Characters[0].substr(upperRow.size());
    m_Characters[1] = upperRow;
    m_Position = 0;
    for (int row = 0; row < 2; ++row)
        for (char code : m_Characters[row]) {
            std::string text = Win1252ToUtf8(std::string(1, code));
            TKivTextRect rect;
            m_OwnFont->LayoutText(text, 2, 2, "...", CellWidth, CellHeight, rect);
            auto* cell = new TKivBitmap();
            cell->SetTransparent(true);
            cell->SetSizeMode(smImageFollowsBounds);
            cell->SetBounds(0, 0, CellWidth, CellHeight);
            cell->FillRect(cell->GetClientRect(), 0);
            m_OwnFont->PaintText(cell, rect, (CellWidth - rect.Width) / 2, (CellHeight - rect.Height) / 2);
            m_Cells[size_t(row)].push_back(cell);
        }
}

TKivBitmap* TKivScrollLabel::ScaledCopy(TKivBitmap* cell, int32_t scale) {
    auto* node = new TKivBitmap();
    node->SetSizeMode(smImageFollowsBounds);
    node->SetBounds(0, 0, CellWidth, CellHeight);
    node->FillRect(node->GetClientRect(), 0);
    const int32_t w = RoundEven(CellWidth * scale / 100.0);
    const int32_t h = RoundEven(CellHeight * scale / 100.0);
    const TKivBlitRoutines* routines = node->Routines();
    if (routines && cell && !cell->IsEmpty() && w > 0 && h > 0) {
        const TKivBitmapData& dst = node->GetWritableImageData();
        const TKivBitmapData& src = cell->GetImageData();
        routines->StretchBilinear(&dst, &src, (CellWidth - w) / 2, (CellHeight - h) / 2, w, h, 0, 0,
                                  src.Width, src.Height, 0);
    }
    return node;
}

TKivBitmap* TKivScrollLabel::MakeCell(TKivBitmap* cell, int32_t x) {
    const int32_t c = (Width() - CellWidth) / 2;
    const int32_t d = std::abs(c - x);
    // A label no wider than a cell has no room to either side: only the
    // centre is at full size.
    int32_t scale = c > 0 ? 100 - RoundEven(100.0 * d / c) : (d == 0 ? 100 : 45);
    if (scale < 45)
        scale = 45;
    return ScaledCopy(cell, scale);
}

void TKivScrollLabel::LayoutCells(int32_t index, int32_t offset) {
    FreeShown();
    m_Position = index;
    if (m_Count <= 0)
        return;
    const int32_t c = (Width() - CellWidth) / 2;
    const int32_t reach = (Width() / CellWidth) / 2 + 1;
    auto place = [&](TKivBitmap* cell, int32_t x) {
        TKivBitmap* node = MakeCell(cell, x);
        node->SetParent(this);
        node->SetBounds(x, (Height() - node->Height()) / 2, node->Width(), node->Height());
        m_Shown.push_back(node);
    };
    place(m_Cells[size_t(Row())][size_t(Wrap(index))], c + offset);
    for (int32_t k = 1; k <= reach; ++k)
        for (int32_t d : {+1, -1})
            place(m_Cells[size_t(m_CapsLock ? 1 : 0)][size_t(Wrap(index + k * d))],
                  c + offset + k * CellWidth * d);
    InvalidateParent();
    TextChanged();
    Repaint();
}

void TKivScrollLabel::SelectIndex(int32_t index) {
    LayoutCells(Wrap(index), 0);
    m_SelectedCell = m_Count > 0 ? m_Cells[size_t(Row())][size_t(m_Position)] : nullptr;
    m_Busy = false;
    m_Animation = TAnimation::None;
}

void TKivScrollLabel::CancelTimers() {
    if (!m_Timer)
        return;
    m_Timer->Remove(TKivTimerEvent::Bind(this, &TKivScrollLabel::ScrollStep));
    m_Timer->Remove(TKivTimerEvent::Bind(this, &TKivScrollLabel::FlashStep));
}

void TKivScrollLabel::Arm(void (TKivScrollLabel::*step)(TObject*, int64_t, intptr_t)) {
    m_Timer->Add(nullptr, static_cast<int64_t>(Platform::Clock().Ticks()) + m_Interval,
                 TKivTimerEvent::Bind(this, step), 0);
}

void TKivScrollLabel::FinishAnimation() {
    if (!m_Busy)
        return;
    CancelTimers();
    if (m_Animation == TAnimation::Scroll)
        m_Position = Wrap(m_Position - m_Direction);
    else if (m_Animation == TAnimation::Flash)
        m_Shift = 0;
    SelectIndex(m_Position);
}

void TKivScrollLabel::ScrollRight() {
    m_Shift = 0;
    ScrollBy(+1, ScrollDuration, ScrollSteps);
}

void TKivScrollLabel::ScrollLeft() {
    m_Shift = 0;
    ScrollBy(-1, ScrollDuration, ScrollSteps);
}

void TKivScrollLabel::ScrollBy(int32_t direction, int32_t duration, int32_t steps) {
    if (m_Busy) {
        // A key pressed during an animation completes it at once.
        FinishAnimation();
        return;
    }
    if (m_Count <= 0)
        return;
    m_Steps = steps;
    m_Interval = duration / steps;
    m_Step = 1;
    m_Direction = direction;
    LayoutCells(m_Position, (CellWidth / m_Steps) * m_Direction);
    m_Busy = true;
    m_Animation = TAnimation::Scroll;
    Arm(&TKivScrollLabel::ScrollStep);
}

void TKivScrollLabel::ScrollStep(TObject*, int64_t, intptr_t) {
    ++m_Step;
    if (m_Step < m_Steps) {
        LayoutCells(m_Position, (CellWidth / m_Steps) * m_Direction * m_Step);
        Arm(&TKivScrollLabel::ScrollStep);
        return;
    }
    m_Position = Wrap(m_Position - m_Direction);
    SelectIndex(m_Position);
}

void TKivScrollLabel::ToggleCase() {
    FinishAnimation();
    if (m_CapsLock) {
        m_CapsLock = 0;
        m_Shift = 0;
    } else if (m_Shift) {
        m_Shift = 0;
        m_CapsLock = 1;
    } else {
        m_Shift = 1;
    }
    SelectIndex(m_Position);
}

void TKivScrollLabel::ResetCase() {
    FinishAnimation();
    m_Shift = 0;
    m_CapsLock = 0;
    SelectIndex(m_Position);
}

char32_t TKivScrollLabel::GetSelectedChar() {
    FinishAnimation();
    if (m_Count <= 0)
        return 0;
    const auto code = static_cast<uint8_t>(m_Characters[size_t(Row())][size_t(m_Position)]);
    Flash(FlashDuration, FlashSteps);
    return Win1252ToCodePoint(code);
}

void TKivScrollLabel::ShowSelectedAt(int32_t scale) {
    const int32_t c = (Width() - CellWidth) / 2;
    TKivBitmap* node = ScaledCopy(m_Cells[size_t(Row())][size_t(m_Position)], scale);
    node->SetParent(this);
    node->SetBounds(c, 0, node->Width(), node->Height());
    m_Shown.push_back(node);
    InvalidateParent();
    Repaint();
}

void TKivScrollLabel::Flash(int32_t duration, int32_t steps) {
    m_Busy = true;
    m_Animation = TAnimation::Flash;
    m_Steps = steps;
    m_Interval = duration / steps;
    m_Step = 1;
    ShowSelectedAt(100 - RoundEven(100.0 * 1 / m_Steps));
    Arm(&TKivScrollLabel::FlashStep);
}

void TKivScrollLabel::FlashStep(TObject*, int64_t, intptr_t) {
    ++m_Step;
    if (m_Step < m_Steps / 2) {
        ShowSelectedAt(100 - RoundEven(200.0 * m_Step / m_Steps));
        Arm(&TKivScrollLabel::FlashStep);
    } else if (m_Step < m_Steps) {
        ShowSelectedAt(RoundEven(100.0 * m_Step / m_Steps));
        Arm(&TKivScrollLabel::FlashStep);
    } else {
        m_Shift = 0;
        SelectIndex(m_Position);
    }
}
