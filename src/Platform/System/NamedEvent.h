#pragma once
// Events with the original kernel's semantics. A manual-reset event, once
// signalled, releases every present waiter and stays signalled until Reset; an
// auto-reset event releases one waiter and resets itself. Named events are shared
// by the processes of the user and exist while some live process holds them
// (NamedObject.h); unnamed events are private to the process (worker wake-ups).
//
// A named event's state lives in its shared mapping; Signal also writes one byte
// to the file with pwrite, and every waiting thread watches the file with inotify
// (IN_MODIFY, one inotify instance per thread), so that waits on named events
// combine with any other descriptor in one poll (WaitObjects.h). An unnamed event
// is an eventfd: readable while set.

#include <string>

#include "Platform/System/NamedObject.h"
#include "Platform/System/WaitObjects.h"

namespace Platform {

class TNamedEvent : public IWaitable {
public:
    TNamedEvent() = default;
    TNamedEvent(const TNamedEvent&) = delete;
    TNamedEvent& operator=(const TNamedEvent&) = delete;
    ~TNamedEvent() override { Close(); }

    // Creates or opens the event name (empty: unnamed, private to the process).
    // manualReset and initialState apply when the event is new; an existing event
    // keeps its own (existed true).
    TObjectStatus Open(const std::string& name, bool manualReset, bool initialState, bool& existed);
    void Close();
    bool IsOpen() const;

    // Sets the event; false when not open.
    bool Signal();
    // Clears the event; false when not open.
    bool Reset();
    // Waits until signalled (taking the signal of an auto-reset event): true, or
    // false on time-out (-1 forever, 0 once) or when not open.
    bool Wait(int timeoutMs);

    TWaitFd BeginWait() override;
    bool TryWait(bool consume) override;

private:
    TObjectHandle m_Handle;  // named events
    int m_EventFd = -1;      // unnamed events
    bool m_ManualReset = false;
};

}  // namespace Platform
