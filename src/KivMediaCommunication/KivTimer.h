#pragma once
// Unit Kivtimer: one-shot callbacks at absolute ticks of GetTickCount64, run
// on the thread of the window the timer is given.
//
// The window passes its handle (SetHandle) and forwards its messages
// (WndProc); the timer keeps one platform timer armed on that window for the
// earliest entry. An entry lives on the observer list it was added with, so
// it goes, uncalled, when that list's owner goes.
//
// Thread: the window's thread, for every call.

#include <cstdint>
#include <memory>
#include <vector>

#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"

// Event(Sender = the timer, Time = the tick when it runs, Tag as added).
using TKivTimerEvent = TMethod<void(TObject* Sender, int64_t Time, intptr_t Tag)>;

class TKivTimerItem;

class TKivTimer : public TKivComponent {
public:
    explicit TKivTimer(TComponent* owner = nullptr);
    ~TKivTimer() override;

    // The window whose WM_TIMER messages reach WndProc; 0 detaches.
    void SetHandle(Platform::TWindowHandle handle);
    Platform::TWindowHandle GetHandle() const { return m_Handle; }
    // Forwarded messages of the window; takes (Handled) its own WM_TIMER.
    void WndProc(TObject* Sender, Platform::TMessage& Msg, bool& Handled);

    // Calls Event once when GetTickCount64 reaches DueTime (at the next
    // dispatch when it already has). Objects: the observer list the entry
    // joins, or nullptr.
    void Add(TKivObjects* Objects, int64_t DueTime, const TKivTimerEvent& Event, intptr_t Tag);
    // Drops every entry of Event (also from inside a callback).
    void Remove(const TKivTimerEvent& Event);
    bool Contains(const TKivTimerEvent& Event) const;
    bool Contains(const TKivTimerEvent& Event, intptr_t Tag) const;
    int Count() const { return static_cast<int>(m_Items.size()); }

private:
    friend class TKivTimerItem;

    void Unlink(TKivTimerItem* item);
    void Schedule();
    void RunDue();

    Platform::TWindowHandle m_Handle = 0;
    std::vector<TKivTimerItem*> m_Items;  // owned, each freed once it ran or was removed
    uint64_t m_NextSequence = 0;
    bool m_Armed = false;
    // Cleared by the destructor: a callback may free the timer's owner.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
