// TVelmor continued: the display line under the logo, which rolls changed
// characters like a mechanical counter, and the volume text.

#include <cmath>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Format.h"
#include "Platform/Gdi/Bitmap.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"
#include "Player/Nodes/IpcSystemProxy.h"
#include "Player/Velmor/VelmorUnit.h"

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int32_t TextWidth(const TDIBContainer* font, const std::string& text) {
    if (!font || text.empty())
        return 0;
    int32_t width = 0, height = 0;
    MeasureText(*font, text, width, height);
    return width;
}

}  // namespace

void TVelmor::ChangeStatus(const std::string& value, TScroll scroll, TRoll roll) {
    if (!m_Started)
        return;
    Platform::Windowing::TWindow& window = m_Host.PanelWindow();
    if (m_Shown) {
        Invalidate();
        window.Update();
    }
    const std::string text = Trimmed(value);
    if (text == m_Status)
        return;
    DLogMessage(this, "ChangeStatus: Value (%s), Counter (%d)", {text, scroll == TScroll::Yes ? 1 : 0});

    const size_t length = text.size();
    size_t prefix = 0;
    while (prefix < length && prefix < m_Status.size() && text[prefix] == m_Status[prefix]) ++prefix;
    size_t changed = length;
    if (scroll == TScroll::Yes) {
        size_t same = 0;
        while (same < length - prefix) {
            const size_t index = length - 1 - same;
            if (index >= m_Status.size() || text[index] != m_Status[index])
                break;
            ++same;
        }
        changed = length - prefix - same;
    }

    const TDIBContainer* font = m_Assets.Font.get();
    const int32_t displayWidth = m_DisplayBitmap.GetWidth();
    const int32_t half = m_DisplayBitmap.GetHeight() / 2;
    const bool down = roll == TRoll::Down;
    m_DisplayBitmap.FillRect(0, 0, displayWidth, m_DisplayBitmap.GetHeight(), 0);
    const int32_t newX = (displayWidth - TextWidth(font, text)) / 2;
    const int32_t oldX = (displayWidth - TextWidth(font, m_Status)) / 2;
    const int32_t textY = (half - m_GlyphHeight) / 2;
    if (font) {
        DrawText(m_DisplayBitmap, *font, newX, text, down ? textY : half + textY);
        DrawText(m_DisplayBitmap, *font, oldX, m_Status, down ? half + textY : textY);
    }
    TKivDib* view = m_DisplayBox->GetView();
    m_DisplayBitmap.Draw(view, 0, 1, displayWidth, view->GetHeight() - 2, 0, down ? 0 : half);
    m_Status = text;

    if (scroll == TScroll::No) {
        Invalidate();
        return;
    }
    if (!m_Shown)
        return;
    const int32_t prefixWidth = TextWidth(font, text.substr(0, prefix));
    const int32_t x0 = m_ContentLeft + newX + prefixWidth;
    const int32_t width = TextWidth(font, text.substr(prefix, changed));
    const int32_t y0 = ItemTop(m_DisplayBox) + 1;
    m_LastRollX = x0;
    m_LastRollWidth = width;
    if (width <= 0 || !window.GetDC())
        return;
    Platform::Gdi::TCanvas canvas(window.GetDC());
    const uint64_t start = Platform::Clock().Ticks();
    for (int32_t i = 0; i <= half; ++i) {
        WaitUntil(start + static_cast<uint64_t>(i) * RollStepMs);
        m_DisplayBitmap.DrawOnCanvas(canvas, x0, y0, width, half, newX + prefixWidth, down ? half - i : i);
        window.PresentNow(Platform::Gdi::RECT{x0, y0, x0 + width, y0 + half});
        ++m_RollSteps;
    }
}

std::string TVelmor::VolumeText(int32_t volume) {
    if (volume == -1)
        return "";
    int32_t steps = 72;
    if (volume >= 0 && volume <= 255) {
        steps = static_cast<int32_t>(std::lround(volume * 72.0 / 259.0));
        if (steps % 2 != 0)
            ++steps;
    }
    return Format("VOL %.2d", {steps});
}

void TVelmor::ShowVolume() {
    if (!m_Sources || !m_Sources->GetSystemProxy())
        return;
    const TSystemSound sound = m_Sources->GetSystemProxy()->Sound();
    const TScroll scroll = m_Status.find("VOL ") != std::string::npos ? TScroll::Yes : TScroll::No;
    if (sound.Speaker == 1) {
        ChangeStatus("VOL --", scroll, TRoll::Up);
    } else {
        if (sound.Volume == -1)
            return;
        const TRoll roll = sound.Volume < m_LastVolume ? TRoll::Down : TRoll::Up;
        m_LastVolume = sound.Volume;
        ChangeStatus(VolumeText(sound.Volume), scroll, roll);
    }
    m_DisplayTimer.Stop();
    m_DisplayTimer.Start();
}

void TVelmor::DisplayTimerTick(TObject*) {
    m_DisplayTimer.Stop();
    TSource* active = m_Sources ? m_Sources->GetActiveSource() : nullptr;
    ChangeStatus(active ? active->DisplayText : "", TScroll::No, TRoll::Up);
}
