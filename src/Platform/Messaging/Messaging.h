#pragma once
// Message windows, posted and sent messages, registered messages, timers and
// the per-thread message loop.
//
// Every thread that owns a message window has a message queue; the queue is
// made on the first call that needs one and goes with the thread. A window has
// a 32-bit handle that any thread of any process of the same user can address:
// the handle names a Unix datagram socket in the runtime folder, and every
// datagram's sender uid is checked against our own.
//
// Order of work in a loop: messages sent from other threads or processes
// first, then posted messages in arrival order, then due timers (WM_TIMER),
// then, when nothing is left, the idle handlers.
//
// Timers and WaitMessage's time-out are measured on Platform::Clock(); with a
// fake clock installed, advancing it wakes every waiting loop. Send time-outs
// run on the real monotonic clock, because the party that ends them is another
// thread or process, which a test's fake clock cannot speak for.
//
// Thread safety: PostMessage, SendMessage*, IsWindow and RegisterWindowMessage
// may be called from any thread. Everything that names "the calling thread"
// (window creation and destruction, timers, idle handlers, the loop
// functions, ReplyMessage) acts on the calling thread's own queue; a window is
// destroyed, and its timers are set, on the thread that created it.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace Platform {

using TWindowHandle = uint32_t;  // 0 is no window
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

// One message as a window handler sees it. Result is what a sender receives;
// it starts at 0.
struct TMessage {
    TWindowHandle Wnd = 0;
    uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// Flags of SendMessageTimeout.
constexpr uint32_t SMTO_NORMAL = 0x0000;
// The sender dispatches nothing while it waits, not even messages sent to it.
constexpr uint32_t SMTO_BLOCK = 0x0001;
// Accepted for compatibility; a dead receiver always fails the send at once.
constexpr uint32_t SMTO_ABORTIFHUNG = 0x0002;

constexpr uint32_t INFINITE_TIMEOUT = 0xFFFFFFFFu;

// Receives the messages of one window, on the window's thread. Not owned by
// the window; it must outlive it.
class TMessageHandler {
public:
    virtual ~TMessageHandler() = default;
    virtual void HandleMessage(TMessage& message) = 0;
};

// Makes a message window owned by the calling thread. Answers 0 when the
// window's socket cannot be made.
TWindowHandle CreateMessageWindow(TMessageHandler& handler);
// Destroys a window of the calling thread with its timers; messages still
// queued for it are dropped and senders waiting on it fail. False when the
// handle is no window of the calling thread.
bool DestroyMessageWindow(TWindowHandle wnd);
// True while the window exists (in this or another process of the user).
bool IsWindow(TWindowHandle wnd);
// Removes what windows of processes that ended without destroying them left in
// the runtime folder. Every process does this once when it makes its first
// window; a program that outlives others may ask again.
void RemoveStaleMessageWindows();

// Owns one message window of the calling thread (RAII over the two calls above).
class TMessageWindow {
public:
    TMessageWindow() = default;
    ~TMessageWindow() { Destroy(); }
    TMessageWindow(const TMessageWindow&) = delete;
    TMessageWindow& operator=(const TMessageWindow&) = delete;

    bool Create(TMessageHandler& handler);
    void Destroy();
    TWindowHandle Handle() const { return m_Handle; }

private:
    TWindowHandle m_Handle = 0;
};

// Queues a message for the window's thread and returns at once. False when the
// window does not exist or its queue stays full for about two seconds.
bool PostMessage(TWindowHandle wnd, uint32_t msg, WPARAM wParam, LPARAM lParam);

// Runs the window's handler and waits for its result. On the window's own
// thread the handler is called directly. Otherwise the caller waits; while it
// waits it dispatches messages that other threads send to it (so that A -> B
// -> A sends complete), but no posted messages, and with SMTO_BLOCK nothing at
// all. True with *result set when the handler ran (or replied early through
// ReplyMessage); false with *result 0 on time-out, when the window does not
// exist, or when its process or thread ends before answering (noticed at once
// for a dead process, within about 100 ms for one that dies while we wait).
bool SendMessageTimeout(TWindowHandle wnd, uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t flags,
                        uint32_t timeoutMs, LRESULT* result);
// SendMessageTimeout without a time-out; 0 on failure.
LRESULT SendMessage(TWindowHandle wnd, uint32_t msg, WPARAM wParam, LPARAM lParam);

// Inside the handler of a message sent from another thread or process: lets
// the sender go on at once with this result while the handler continues. The
// handler's own result is then not delivered. False when the current message
// was not sent from another thread, or was already answered.
bool ReplyMessage(LRESULT result);
// True while the calling thread runs the handler of a message sent from
// another thread or process.
bool InSendMessage();

// The message number of a name: the same in every process of the user,
// 0xC000..0xFFFF, names compared without regard to ASCII letter case. 0 for an
// empty name or when the range is used up.
uint32_t RegisterWindowMessage(const std::string& name);

// Timers of a window of the calling thread: WM_TIMER (WParam = id) is
// dispatched every elapseMs once nothing else is pending. Setting an existing
// id restarts it with the new interval.
bool SetTimer(TWindowHandle wnd, uintptr_t id, uint32_t elapseMs);
bool KillTimer(TWindowHandle wnd, uintptr_t id);

// Idle handlers of the calling thread run when its loop has nothing else to
// do, before it waits. A handler answers true when it has more work, in which
// case the loop polls for messages and calls the idle handlers again instead
// of waiting. The token removes it; handlers may be added and removed from
// inside an idle handler. 0 when the thread cannot have a queue.
int AddIdleHandler(std::function<bool()> handler);
void RemoveIdleHandler(int token);

// Watches a file descriptor of the calling thread's loop (a display
// connection): onReadable runs on this thread from inside the loop's wait
// whenever fd is readable. It must not dispatch messages (no loop calls, no
// sends to this thread); it may post. The token removes the watch; 0 when the
// thread cannot have a queue or fd cannot be watched. The fd stays the
// caller's.
int AddFdWatch(int fd, std::function<void()> onReadable);
void RemoveFdWatch(int token);

// Dispatches everything pending for the calling thread (sent, posted, due
// timers) without waiting. Answers false when a WM_QUIT was taken (it is kept
// for the loop that runs the thread's RunMessageLoop).
bool ProcessMessages();
// Waits until something is pending for the calling thread or timeoutMs passed
// (INFINITE_TIMEOUT: no limit). Runs the idle handlers first. True when
// something is pending.
bool WaitMessage(uint32_t timeoutMs = INFINITE_TIMEOUT);
// Dispatches messages until WM_QUIT (posted to one of the thread's windows or
// by PostQuitMessage); answers its exit code (the WParam of a posted WM_QUIT).
// Loops may nest; a WM_QUIT ends the innermost. -1 when the thread cannot
// have a queue (its sockets cannot be made, or the thread is ending).
int RunMessageLoop();
// An exception that escapes a handler inside RunMessageLoop goes to the
// process's loop exception handler, and the loop goes on (ProcessMessages and
// WaitMessage pass exceptions to their caller). Without a handler the text is
// written to stderr. Any thread; the handler runs on the loop's thread.
void SetMessageLoopExceptionHandler(std::function<void(const std::exception& error)> handler);

// Ends the calling thread's innermost RunMessageLoop with the code.
void PostQuitMessage(int exitCode);

}  // namespace Platform
