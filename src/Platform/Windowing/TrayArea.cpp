#include "Platform/Windowing/TrayArea.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace Platform::Windowing {
namespace {

constexpr uint32_t ClickMsg = WM_USER + 1;
constexpr uint32_t RestartMsg = WM_USER + 2;

std::mutex g_MakerLock;
TTrayAreaMaker g_Maker;

}  // namespace

void SetTrayAreaMaker(TTrayAreaMaker maker) {
    std::lock_guard<std::mutex> guard(g_MakerLock);
    g_Maker = std::move(maker);
}

std::unique_ptr<TTrayArea> CreateTrayArea(TTrayListener& listener, const TTrayOptions& options) {
    TTrayAreaMaker maker;
    {
        std::lock_guard<std::mutex> guard(g_MakerLock);
        maker = g_Maker;
    }
    if (maker)
        return maker(listener);
    if (auto area = CreateStatusNotifierTrayArea(listener, options))
        return area;
    if (std::strcmp(Backend().Name(), "headless") != 0)
        if (auto area = CreateXEmbedTrayArea(listener, options))
            return area;
    return std::make_unique<THeadlessTrayArea>(listener);
}

THeadlessTrayArea::THeadlessTrayArea(TTrayListener& listener) : m_Listener(listener) {
    m_Window.Create(*this);
}

THeadlessTrayArea::~THeadlessTrayArea() = default;

bool THeadlessTrayArea::Add(const TTrayIconData& data) {
    ++m_Adds;
    if (!Accepting || m_Shown)
        return false;
    m_Data = data;
    m_Shown = true;
    return true;
}

bool THeadlessTrayArea::Modify(const TTrayIconData& data) {
    ++m_Modifies;
    if (!Accepting || !m_Shown || data.Id != m_Data.Id)
        return false;
    m_Data = data;
    return true;
}

bool THeadlessTrayArea::Delete(uint32_t id) {
    ++m_Deletes;
    if (!Accepting || !m_Shown || id != m_Data.Id)
        return false;
    m_Shown = false;
    return true;
}

void THeadlessTrayArea::Click(TTrayClick click, POINT screen) {
    PostMessage(m_Window.Handle(), ClickMsg, static_cast<WPARAM>(click), MakeLParam(screen.x, screen.y));
}

void THeadlessTrayArea::Restart() {
    m_Shown = false;
    PostMessage(m_Window.Handle(), RestartMsg, 0, 0);
}

void THeadlessTrayArea::HandleMessage(TMessage& message) {
    if (message.Msg == ClickMsg && m_Shown)
        m_Listener.TrayClick(m_Data.Id, static_cast<TTrayClick>(message.WParam),
                             POINT{LoWord16(message.LParam), HiWord16(message.LParam)});
    else if (message.Msg == RestartMsg)
        m_Listener.TrayRestarted();
}

}  // namespace Platform::Windowing
