#include "KivMediaCommunication/KivMessageWindow.h"

TKivMessageWindow::TKivMessageWindow(TComponent* owner) : TKivComponent(owner, nullptr) {}

TKivMessageWindow::~TKivMessageWindow() { Close(); }

bool TKivMessageWindow::Open() {
    if (m_Handle == 0) m_Handle = Platform::CreateMessageWindow(*this);
    return m_Handle != 0;
}

void TKivMessageWindow::Close() {
    if (m_Handle == 0) return;
    Platform::DestroyMessageWindow(m_Handle);
    m_Handle = 0;
}

bool TKivMessageWindow::ProcessMessages() { return Platform::ProcessMessages(); }

void TKivMessageWindow::HandleMessage(Platform::TMessage& message) {
    bool handled = false;
    message.Result = 0;
    if (OnMessage) OnMessage(this, message, handled);
    if (!handled) message.Result = 0;
}

// Block: the caller dispatches nothing, not even messages sent to it, while it
// waits; without it a send back from the receiver still gets through. The
// result is 0 on time-out and when the window or its process is gone.
Platform::LRESULT KivSendMessage(Platform::TWindowHandle Wnd, uint32_t Msg, Platform::WPARAM WParam,
                                 Platform::LPARAM LParam, bool Block, uint32_t TimeoutMs) {
    Platform::LRESULT result = 0;
    if (!Platform::SendMessageTimeout(Wnd, Msg, WParam, LParam, Block ? Platform::SMTO_BLOCK : Platform::SMTO_NORMAL,
                                      TimeoutMs, &result))
        return 0;
    return result;
}
