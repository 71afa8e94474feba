#pragma once
// The message queue of one thread (internal to Platform/Messaging).
//
// A queue owns an epoll set with an eventfd (woken by other threads of this
// process and by fake-clock advances), its reply socket (answers to sends made
// from this thread) and the sockets of the thread's windows. Other threads of
// the process hand messages over in memory (PushPosted, PushSent, PushReply,
// all under m_Lock); other processes send datagrams. Everything else runs on
// the owning thread only.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform/Messaging/MessagePacket.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform::MessagingDetail {

// A message sent to this thread from another thread or process, waiting to be
// dispatched or being dispatched.
struct TIncomingSend {
    TMessage Message;
    uint32_t ReplyTo = 0;  // the sending queue's socket handle
    uint64_t SendId = 0;
    bool Replied = false;
};

struct TReplySlot {
    bool Done = false;
    bool Failed = false;
    LRESULT Result = 0;
};

class TThreadQueue {
public:
    TThreadQueue();
    ~TThreadQueue();
    TThreadQueue(const TThreadQueue&) = delete;
    TThreadQueue& operator=(const TThreadQueue&) = delete;

    // The calling thread's queue; made on first use when create is set
    // (raises std::runtime_error when its sockets cannot be made). nullptr
    // without one, and always once the thread is ending.
    static std::shared_ptr<TThreadQueue> Current(bool create);
    // A live queue of this process by its reply-socket handle, or by one of its windows.
    static std::shared_ptr<TThreadQueue> FindById(uint32_t id);
    static std::shared_ptr<TThreadQueue> FindByWindow(TWindowHandle wnd);
    // Wakes every queue of the process (fake clock advanced).
    static void WakeAll();

    uint32_t Id() const { return m_Id; }

    // Any thread. False when the queue is shut down.
    bool PushPosted(const TMessage& message);
    bool PushSent(std::shared_ptr<TIncomingSend> send);
    void PushReply(uint64_t sendId, LRESULT result, bool failed);
    void Wake();

    // Owner thread only, from here on.
    TWindowHandle CreateWindow(TMessageHandler& handler);
    bool DestroyWindow(TWindowHandle wnd);
    bool OwnsWindow(TWindowHandle wnd) const { return m_Windows.count(wnd) != 0; }
    // Runs the window's handler; false when the window is gone.
    bool DispatchToWindow(TMessage& message);

    bool SetTimer(TWindowHandle wnd, uintptr_t id, uint32_t elapseMs);
    bool KillTimer(TWindowHandle wnd, uintptr_t id);
    int AddIdleHandler(std::function<bool()> handler);
    void RemoveIdleHandler(int token);
    int AddFdWatch(int fd, std::function<void()> onReadable);
    void RemoveFdWatch(int token);

    bool ProcessMessages();
    bool WaitMessage(uint32_t timeoutMs);
    int RunMessageLoop();
    void PostQuit(int exitCode);

    // The sending side of a cross-thread or cross-process send.
    uint64_t BeginSend();
    // Waits for the answer of sendId; see SendMessageTimeout.
    bool WaitReply(uint64_t sendId, TWindowHandle wnd, bool remote, uint32_t flags, uint32_t timeoutMs,
                   LRESULT* result);
    void EndSend(uint64_t sendId);

    bool ReplyCurrent(LRESULT result);
    bool InSend() const { return !m_SendStack.empty() && m_SendStack.back() != nullptr; }
    // Marks a direct same-thread call, during which ReplyMessage has no effect.
    void EnterDirect() { m_SendStack.push_back(nullptr); }
    void LeaveDirect() { m_SendStack.pop_back(); }

    // Ends the queue: windows destroyed, waiting senders failed. Owner thread.
    void Shutdown();

private:
    struct TWindowSlot {
        TMessageHandler* Handler;
        int Fd;
    };
    struct TTimer {
        TWindowHandle Wnd;
        uintptr_t Id;
        uint32_t Interval;
        uint64_t Due;
    };

    // One epoll_wait of at most timeoutMs (-1: none) and one read from every
    // ready source; true when it read something.
    bool Poll(int timeoutMs);
    void ReadSocket(int fd, TWindowHandle wnd);
    bool HasPending();
    // ProcessMessages; pollSockets false leaves unread datagrams for the
    // caller's next blocking Poll unless idle work would run before it.
    // False when it took a WM_QUIT.
    bool DispatchPending(bool pollSockets);
    bool DispatchOneSent();
    // False when it took a WM_QUIT.
    bool DispatchOnePosted(bool& dispatched);
    bool DispatchDueTimer();
    bool RunIdle();
    // Milliseconds to wait for epoll until the deadline or the next timer.
    int WaitTimeout(uint64_t deadline);
    void WatchClock();
    void FailSend(TIncomingSend& send);
    // m_Lock held. nullptr when sendId is not awaited.
    TReplySlot* FindReply(uint64_t sendId);

    uint32_t m_Id = 0;
    int m_Epoll = -1;
    int m_EventFd = -1;
    int m_ReplyFd = -1;

    std::mutex m_Lock;  // guards the members up to m_Replies
    bool m_Dead = false;
    std::deque<TMessage> m_Posted;
    std::deque<std::shared_ptr<TIncomingSend>> m_Sent;
    // Answers awaited by this thread's sends, innermost last: a few at most,
    // and kept without an allocation per send.
    std::vector<std::pair<uint64_t, TReplySlot>> m_Replies;

    std::unordered_map<TWindowHandle, TWindowSlot> m_Windows;
    std::vector<TTimer> m_Timers;
    std::vector<std::pair<int, std::function<bool()>>> m_Idle;
    // Watched descriptors by token; epoll tags them (2 << 32) | token.
    std::unordered_map<int, std::pair<int, std::function<void()>>> m_FdWatches;
    int m_NextWatchToken = 1;
    int m_NextIdleToken = 1;
    uint64_t m_NextSendId = 0;
    std::vector<TIncomingSend*> m_SendStack;
    bool m_QuitPending = false;
    int m_QuitCode = 0;
    bool m_ReportedIdle = false;
};

// The process's handler of exceptions that escape handlers in a loop.
void SetLoopExceptionHandler(std::function<void(const std::exception&)> handler);
void ReportLoopException(const std::exception& error);

// Sends a packet to the socket of handle from any thread; errno-style result:
// 0 sent, else the error (ENOENT / ECONNREFUSED: nobody there, EAGAIN: full).
int SendPacket(uint32_t handle, const TMessagePacket& packet);
// True when a socket is bound at the handle's path.
bool SocketAlive(uint32_t handle);
// Removes the socket files of windows whose process ended without closing them.
void RemoveStaleSockets();
// Answers a send, to a queue of this process or over its socket.
void DeliverReply(uint32_t replyTo, uint64_t sendId, LRESULT result, bool failed);

}  // namespace Platform::MessagingDetail
