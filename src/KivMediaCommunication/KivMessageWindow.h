#pragma once
// Unit Kivmessagewindow: the hidden message window of a thread, which other
// threads and processes address by its handle (the bus's window, the targets
// of posted callbacks and progress messages).
//
// Thread: a window belongs to the thread that opened it; Open, Close and
// ProcessMessages act on the calling thread, and OnMessage runs on it.

#include <cstdint>

#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"

// OnMessage(Sender, var Msg, var Handled): a handler that sets Handled owns
// Msg.Result; an unhandled message answers 0.
using TKivMessageEvent = TMethod<void(TObject* Sender, Platform::TMessage& Msg, bool& Handled)>;

class TKivMessageWindow : public TKivComponent, private Platform::TMessageHandler {
public:
    explicit TKivMessageWindow(TComponent* owner = nullptr);
    ~TKivMessageWindow() override;

    // Makes the window on the calling thread; true when it is open afterwards
    // (also when it already was).
    bool Open();
    // Destroys the window; senders waiting on it fail. Nothing when closed.
    void Close();
    Platform::TWindowHandle GetHandle() const { return m_Handle; }
    bool GetActive() const { return m_Handle != 0; }
    // Dispatches what is pending for the calling thread; false when a quit
    // request was taken.
    bool ProcessMessages();

    TKivMessageEvent OnMessage;

private:
    void HandleMessage(Platform::TMessage& message) override;

    Platform::TWindowHandle m_Handle = 0;
};

// How a sender waits for the receiver's answer. Normal: while it waits, its
// thread still handles messages sent to it, so a receiver that sends back does
// not deadlock. Block: it handles nothing until the answer or the time-out.
enum class TKivSendMode { Normal, Block };

// Sends Msg and waits up to TimeoutMs for the answer; 0 on time-out and when
// the window or its process is gone.
Platform::LRESULT KivSendMessage(Platform::TWindowHandle Wnd, uint32_t Msg, Platform::WPARAM WParam,
                                 Platform::LPARAM LParam, TKivSendMode Mode, uint32_t TimeoutMs);
