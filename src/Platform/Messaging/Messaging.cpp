#include "Platform/Messaging/Messaging.h"

#include <poll.h>

#include <cerrno>

#include "Platform/Messaging/MessageQueue.h"
#include "Platform/System/Clock.h"

namespace Platform {

using namespace MessagingDetail;

namespace {

// How long a poster keeps trying while the receiver's socket is full.
constexpr uint64_t FullQueueGraceMs = 2000;

std::shared_ptr<TThreadQueue> OwnQueue() {
    return TThreadQueue::Current(false);
}

// The calling thread's queue, made when missing; nullptr when that fails.
std::shared_ptr<TThreadQueue> MakeQueue() {
    try {
        return TThreadQueue::Current(true);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace

TWindowHandle CreateMessageWindow(TMessageHandler& handler) {
    auto queue = MakeQueue();
    return queue ? queue->CreateWindow(handler) : 0;
}

bool DestroyMessageWindow(TWindowHandle wnd) {
    auto queue = OwnQueue();
    return queue && queue->DestroyWindow(wnd);
}

bool IsWindow(TWindowHandle wnd) {
    if (wnd == 0)
        return false;
    if (TThreadQueue::FindByWindow(wnd))
        return true;
    return SocketAlive(wnd);
}

void RemoveStaleMessageWindows() {
    RemoveStaleSockets();
}

bool TMessageWindow::Create(TMessageHandler& handler) {
    Destroy();
    m_Handle = CreateMessageWindow(handler);
    return m_Handle != 0;
}

void TMessageWindow::Destroy() {
    if (m_Handle != 0)
        DestroyMessageWindow(m_Handle);
    m_Handle = 0;
}

bool PostMessage(TWindowHandle wnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    if (wnd == 0)
        return false;
    if (auto target = TThreadQueue::FindByWindow(wnd))
        return target->PushPosted(TMessage{wnd, msg, wParam, lParam, 0});
    TMessagePacket packet{};
    packet.Magic = PacketMagic;
    packet.Kind = static_cast<uint32_t>(TPacketKind::Post);
    packet.Wnd = wnd;
    packet.Msg = msg;
    packet.WParam = wParam;
    packet.LParam = lParam;
    uint64_t until = MonotonicTicks() + FullQueueGraceMs;
    for (;;) {
        int error = SendPacket(wnd, packet);
        if (error == 0)
            return true;
        if (error != EAGAIN || MonotonicTicks() >= until)
            return false;
        poll(nullptr, 0, 1);
    }
}

bool SendMessageTimeout(TWindowHandle wnd, uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t flags,
                        uint32_t timeoutMs, LRESULT* result) {
    LRESULT ignored;
    if (result == nullptr)
        result = &ignored;
    *result = 0;
    if (wnd == 0)
        return false;
    auto own = OwnQueue();
    if (own && own->OwnsWindow(wnd)) {
        TMessage message{wnd, msg, wParam, lParam, 0};
        own->EnterDirect();
        try {
            own->DispatchToWindow(message);
        } catch (...) {
            own->LeaveDirect();
            throw;
        }
        own->LeaveDirect();
        *result = message.Result;
        return true;
    }
    own = MakeQueue();
    if (!own)
        return false;
    uint64_t sendId = own->BeginSend();
    auto target = TThreadQueue::FindByWindow(wnd);
    bool remote = !target;
    bool sent = false;
    if (target) {
        auto send = std::make_shared<TIncomingSend>();
        send->Message = TMessage{wnd, msg, wParam, lParam, 0};
        send->ReplyTo = own->Id();
        send->SendId = sendId;
        sent = target->PushSent(std::move(send));
        target.reset();
    } else {
        TMessagePacket packet{};
        packet.Magic = PacketMagic;
        packet.Kind = static_cast<uint32_t>(TPacketKind::Send);
        packet.Wnd = wnd;
        packet.Msg = msg;
        packet.WParam = wParam;
        packet.LParam = lParam;
        packet.ReplyTo = own->Id();
        packet.SendId = sendId;
        uint64_t until = MonotonicTicks() + FullQueueGraceMs;
        for (;;) {
            int error = SendPacket(wnd, packet);
            if (error == 0) {
                sent = true;
                break;
            }
            if (error != EAGAIN || MonotonicTicks() >= until)
                break;
            poll(nullptr, 0, 1);
        }
    }
    bool answered = false;
    try {
        answered = sent && own->WaitReply(sendId, wnd, remote, flags, timeoutMs, result);
    } catch (...) {
        // A handler of a message sent to us while we waited raised.
        own->EndSend(sendId);
        *result = 0;
        throw;
    }
    own->EndSend(sendId);
    if (!answered)
        *result = 0;
    return answered;
}

LRESULT SendMessage(TWindowHandle wnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendMessageTimeout(wnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE_TIMEOUT, &result);
    return result;
}

bool ReplyMessage(LRESULT result) {
    auto queue = OwnQueue();
    return queue && queue->ReplyCurrent(result);
}

bool InSendMessage() {
    auto queue = OwnQueue();
    return queue && queue->InSend();
}

bool SetTimer(TWindowHandle wnd, uintptr_t id, uint32_t elapseMs) {
    auto queue = OwnQueue();
    return queue && queue->SetTimer(wnd, id, elapseMs);
}

bool KillTimer(TWindowHandle wnd, uintptr_t id) {
    auto queue = OwnQueue();
    return queue && queue->KillTimer(wnd, id);
}

int AddIdleHandler(std::function<bool()> handler) {
    auto queue = MakeQueue();
    return queue ? queue->AddIdleHandler(std::move(handler)) : 0;
}

void RemoveIdleHandler(int token) {
    if (auto queue = OwnQueue())
        queue->RemoveIdleHandler(token);
}

int AddFdWatch(int fd, std::function<void()> onReadable) {
    auto queue = MakeQueue();
    return queue ? queue->AddFdWatch(fd, std::move(onReadable)) : 0;
}

void RemoveFdWatch(int token) {
    if (auto queue = OwnQueue())
        queue->RemoveFdWatch(token);
}

bool ProcessMessages() {
    auto queue = MakeQueue();
    return queue ? queue->ProcessMessages() : false;
}

bool WaitMessage(uint32_t timeoutMs) {
    auto queue = MakeQueue();
    return queue && queue->WaitMessage(timeoutMs);
}

int RunMessageLoop() {
    auto queue = MakeQueue();
    return queue ? queue->RunMessageLoop() : -1;
}

void SetMessageLoopExceptionHandler(std::function<void(const std::exception& error)> handler) {
    SetLoopExceptionHandler(std::move(handler));
}

void PostQuitMessage(int exitCode) {
    if (auto queue = MakeQueue())
        queue->PostQuit(exitCode);
}

}  // namespace Platform
