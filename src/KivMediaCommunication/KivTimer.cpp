#include "KivMediaCommunication/KivTimer.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"

// One entry. It is a member of the observer list it was added with; when that
// list frees it, it takes itself out of the timer.
class TKivTimerItem : public TKivObject {
public:
    TKivTimerItem(TKivObjects* objects, TKivTimer* timer, int64_t due, const TKivTimerEvent& event,
                  intptr_t tag, uint64_t sequence)
        : TKivObject(objects), Timer(timer), Due(due), Event(event), Tag(tag), Sequence(sequence) {}
    ~TKivTimerItem() override {
        if (Timer)
            Timer->Unlink(this);
    }

    TKivTimer* Timer;  // non-owning; nullptr once unlinked
    int64_t Due;
    TKivTimerEvent Event;
    intptr_t Tag;
    uint64_t Sequence;  // order of adding, which breaks ties of Due
};

namespace {

// The platform timer's id on the window: the timer object itself, so several
// timers can share one window.
uintptr_t TimerId(const TKivTimer* timer) {
    return reinterpret_cast<uintptr_t>(timer);
}

}  // namespace

TKivTimer::TKivTimer(TComponent* owner) : TKivComponent(owner, nullptr) {}

TKivTimer::~TKivTimer() {
    *m_Alive = false;
    while (!m_Items.empty()) {
        TKivTimerItem* item = m_Items.back();
        Unlink(item);
        TObject::Free(item);
    }
    SetHandle(0);
}

void TKivTimer::SetHandle(Platform::TWindowHandle handle) {
    if (handle == m_Handle)
        return;
    if (m_Armed)
        Platform::KillTimer(m_Handle, TimerId(this));
    m_Armed = false;
    m_Handle = handle;
    Schedule();
}

void TKivTimer::WndProc(TObject*, Platform::TMessage& Msg, bool& Handled) {
    if (Msg.Msg != Platform::WM_TIMER || Msg.WParam != TimerId(this))
        return;
    Handled = true;
    Msg.Result = 0;
    RunDue();
}

void TKivTimer::Add(TKivObjects* Objects, int64_t DueTime, const TKivTimerEvent& Event, intptr_t Tag) {
    if (!Event)
        return;
    m_Items.push_back(new TKivTimerItem(Objects, this, DueTime, Event, Tag, m_NextSequence++));
    Schedule();
}

void TKivTimer::Remove(const TKivTimerEvent& Event) {
    std::vector<TKivTimerItem*> doomed;
    for (TKivTimerItem* item : m_Items)
        if (item->Event == Event)
            doomed.push_back(item);
    for (TKivTimerItem* item : doomed) {
        Unlink(item);
        TObject::Free(item);
    }
    Schedule();
}

bool TKivTimer::Contains(const TKivTimerEvent& Event) const {
    return std::any_of(m_Items.begin(), m_Items.end(),
                       [&](const TKivTimerItem* i) { return i->Event == Event; });
}

bool TKivTimer::Contains(const TKivTimerEvent& Event, intptr_t Tag) const {
    return std::any_of(m_Items.begin(), m_Items.end(),
                       [&](const TKivTimerItem* i) { return i->Event == Event && i->Tag == Tag; });
}

void TKivTimer::Unlink(TKivTimerItem* item) {
    item->Timer = nullptr;
    std::erase(m_Items, item);
}

void TKivTimer::Schedule() {
    if (m_Handle == 0)
        return;
    if (m_Items.empty()) {
        if (m_Armed)
            Platform::KillTimer(m_Handle, TimerId(this));
        m_Armed = false;
        return;
    }
    int64_t earliest = m_Items.front()->Due;
    for (const TKivTimerItem* item : m_Items) earliest = std::min(earliest, item->Due);
    int64_t now = static_cast<int64_t>(GetTickCount64());
    int64_t wait = std::clamp<int64_t>(earliest - now, 1, 0x7FFFFFFF);
    m_Armed = Platform::SetTimer(m_Handle, TimerId(this), static_cast<uint32_t>(wait));
}

// Runs the entries due now in due order. Each is taken out and freed before
// its event runs, so a callback may remove any entry (itself included), add
// new ones (they wait for the next pass) or free the entries' owners.
void TKivTimer::RunDue() {
    const uint64_t passEnd = m_NextSequence;
    std::shared_ptr<bool> alive = m_Alive;
    for (;;) {
        int64_t now = static_cast<int64_t>(GetTickCount64());
        TKivTimerItem* next = nullptr;
        for (TKivTimerItem* item : m_Items) {
            if (item->Sequence >= passEnd || item->Due > now)
                continue;
            if (next == nullptr || item->Due < next->Due ||
                (item->Due == next->Due && item->Sequence < next->Sequence))
                next = item;
        }
        if (next == nullptr)
            break;
        TKivTimerEvent event = next->Event;
        intptr_t tag = next->Tag;
        Unlink(next);
        TObject::Free(next);
        event(this, now, tag);
        if (!*alive)
            return;
    }
    Schedule();
}
