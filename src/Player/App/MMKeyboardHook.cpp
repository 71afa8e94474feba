#include "Player/App/MMKeyboardHook.h"

#include <vector>

#include "Platform/Windowing/MediaKeys.h"

namespace W = Platform::Windowing;

TMMKeyboardHook::TMMKeyboardHook(TVolumeKeys volumeKeys) {
    m_Window.Create(*this);
    std::vector<W::TMediaCommand> keys = {W::TMediaCommand::Next, W::TMediaCommand::Previous,
                                          W::TMediaCommand::Stop, W::TMediaCommand::Play};
    if (volumeKeys == TVolumeKeys::Grab)
        keys.insert(keys.begin(),
                    {W::TMediaCommand::Mute, W::TMediaCommand::VolumeDown, W::TMediaCommand::VolumeUp});
    if (m_Window.Handle())
        m_Grab = W::GrabMediaKeys(keys, m_Window.Handle(), HookMessage);
    bool existed = false;
    if (m_Section.Open(SectionName, sizeof(TMMHookSection), existed) == Platform::TObjectStatus::Ok) {
        TMMHookSection record{static_cast<int32_t>(m_Window.Handle()), m_Grab ? 1 : 0,
                              static_cast<int32_t>(HookMessage)};
        *static_cast<TMMHookSection*>(m_Section.Data()) = record;
    }
}

TMMKeyboardHook::~TMMKeyboardHook() {
    OnKey = TMMKeyEvent();
    m_Grab.reset();
    m_Section.Close();
    m_Window.Destroy();
}

bool TMMKeyboardHook::Hooked() const {
    return m_Grab != nullptr;
}

const TMMHookSection* TMMKeyboardHook::Section() const {
    return m_Section.IsOpen() ? static_cast<const TMMHookSection*>(m_Section.Data()) : nullptr;
}

void TMMKeyboardHook::HandleMessage(Platform::TMessage& message) {
    if (message.Msg != HookMessage)
        return;
    message.Result = 1;
    if (OnKey)
        OnKey(this, static_cast<int32_t>(message.LParam));
}
