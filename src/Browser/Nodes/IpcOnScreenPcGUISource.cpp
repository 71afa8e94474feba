#include "Browser/Nodes/IpcOnScreenPcGUISource.h"

#include <cstring>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"

namespace {

int32_t g_MaxKeyAge = 250;
// Whether the setting was read (or a value set): the first node reads it.
bool g_MaxKeyAgeKnown = false;
constexpr int MaxKeyAgeSetting = 25;

std::vector<uint8_t> CopyMessage(PKivIpcMessage message) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(message);
    return std::vector<uint8_t>(bytes, bytes + KivIpcLayout::MessageRecordSize(message->Size));
}

PKivIpcMessage AsMessage(std::vector<uint8_t>& copy) {
    return reinterpret_cast<PKivIpcMessage>(copy.data());
}

// The key record of a stored copy, which always holds 16 payload bytes.
TIpcSourceKey KeyOf(std::vector<uint8_t>& copy) {
    return CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(AsMessage(copy)));
}
void SetKeyOf(std::vector<uint8_t>& copy, const TIpcSourceKey& key) {
    std::memcpy(copy.data() + KivIpcLayout::MessagePayloadOffset, &key, sizeof key);
}

int64_t NowTicks() {
    return static_cast<int64_t>(GetTickCount64());
}

}  // namespace

int32_t GetMaxKeyAge() {
    return g_MaxKeyAge;
}

void SetMaxKeyAge(int32_t ms) {
    g_MaxKeyAge = ms;
    g_MaxKeyAgeKnown = true;
}

void LoadMaxKeyAge() {
    g_MaxKeyAgeKnown = true;
    int32_t value = 0;
    if (TKivLinkMediaRegistry().ReadValue(MaxKeyAgeSetting, value) && value >= 0)
        g_MaxKeyAge = value;
}

TIpcOnScreenPcGUISource::TIpcOnScreenPcGUISource(TComponent* owner) : TIpcPcSource(owner) {
    if (!g_MaxKeyAgeKnown)
        LoadMaxKeyAge();
    TKivIpcClient* client = GetClient();
    auto bind = [this](void (TIpcOnScreenPcGUISource::*method)(TObject*, PKivIpcMessage)) {
        return TKivIpcDispatchEvent::Bind(this, method);
    };
    client->AddCommand("OnDisplayTimeout", bind(&TIpcOnScreenPcGUISource::IpcOnDisplayTimeout));
    client->AddCommand("Minimize", bind(&TIpcOnScreenPcGUISource::IpcMinimize));
    client->AddCommand("SwitchDisplayOutput", bind(&TIpcOnScreenPcGUISource::IpcSwitchDisplayOutput));
    client->AddCommand("AcknowledgeSwitchDisplay",
                       bind(&TIpcOnScreenPcGUISource::IpcAcknowledgeSwitchDisplay));
    m_TimerWindow = new TKivMessageWindow(nullptr);
    m_TimerWindow->Open();
    m_Timer = new TKivTimer(nullptr);
    m_Timer->SetHandle(m_TimerWindow->GetHandle());
    m_TimerWindow->OnMessage = TKivMessageEvent::Bind(m_Timer, &TKivTimer::WndProc);
}

void TIpcOnScreenPcGUISource::BeforeDestruction() {
    for (const TKivTimerEvent& event :
         {RepeatEvent(), DeferredEvent(), SingleEvent(), MenuExitEvent(), ClearDigitEvent()})
        m_Timer->Remove(event);
    TIpcPcSource::BeforeDestruction();
}

TIpcOnScreenPcGUISource::~TIpcOnScreenPcGUISource() {
    m_TimerWindow->OnMessage = TKivMessageEvent();
    TObject::Free(m_Timer);
    TObject::Free(m_TimerWindow);
}

// ---------------------------------------------------------------------------
// Life cycle and the display timeout

void TIpcOnScreenPcGUISource::DoCreate() {
    TIpcPcSource::DoCreate();
    m_DisplayTimeout = {};
    GetProperty(NameId("ZeVovodadez"), NameId("DisplayTimeout"), &m_DisplayTimeout, sizeof m_DisplayTimeout);
    SetProperty(OwnId(), NameId("SoundProcessing"), &m_SoundProcessing, sizeof m_SoundProcessing);
}

void TIpcOnScreenPcGUISource::SetSoundProcessing(int32_t value) {
    if (value == m_SoundProcessing)
        return;
    m_SoundProcessing = value;
    SetPropertyAndNotify(OwnId(), NameId("SoundProcessing"), NameId("OnSoundProcessing"), &m_SoundProcessing,
                         sizeof m_SoundProcessing);
}

uint32_t TIpcOnScreenPcGUISource::AttachedNavigatorId() {
    uint32_t id = NameId("ZeVovodadez");
    return id != 0 && GetAttached() && GetIpc()->IsClientAttached(id) ? id : 0;
}

void TIpcOnScreenPcGUISource::ResetDisplayTimeout() {
    bool was = m_DisplayTimeout.Active == 1;
    m_DisplayTimeout.Active = 0;
    m_DisplayTimeout.Reset = 1;
    // Only the navigator itself: id 0 would tell every client.
    if (uint32_t navigator = AttachedNavigatorId())
        GetClient()->Notify(navigator, NameId("DisplayTimeoutChanged"), &m_DisplayTimeout,
                            sizeof m_DisplayTimeout);
    if (was && OnDisplayTimeout)
        OnDisplayTimeout(this, false);
}

void TIpcOnScreenPcGUISource::IpcOpen(TObject* sender, PKivIpcMessage message) {
    TIpcPcSource::IpcOpen(sender, message);
    int32_t mode = GetInt32(m_ActivationRecord.data());
    // DoOpen has reset the record when it opened; the mode came with the message.
    if (message->Size >= ActivationRecordSize)
        mode = GetInt32(KivIpcLayout::MessagePayload(message).data());
    if (IsRemoteSender(mode))
        ResetDisplayTimeout();
}

void TIpcOnScreenPcGUISource::DoReactivate(TObject* sender, PKivIpcMessage message) {
    if (message->Size < ReactivateSize)
        return;
    TIpcPcSource::DoReactivate(sender, message);
    if (message->Size == ReactivateSize &&
        IsRemoteSender(GetInt32(KivIpcLayout::MessagePayload(message).data() + 4)))
        ResetDisplayTimeout();
}

void TIpcOnScreenPcGUISource::IpcOnDisplayTimeout(TObject*, PKivIpcMessage message) {
    if (message->Size < sizeof(TIpcDisplayTimeout))
        return;
    m_DisplayTimeout = CopyRecord<TIpcDisplayTimeout>(KivIpcLayout::MessagePayload(message));
    if (m_DisplayTimeout.Reset == 0 && OnDisplayTimeout)
        OnDisplayTimeout(this, m_DisplayTimeout.Active == 1);
}

void TIpcOnScreenPcGUISource::IpcMinimize(TObject*, PKivIpcMessage) {
    if (OnMinimize)
        OnMinimize(this);
}

void TIpcOnScreenPcGUISource::IpcSwitchDisplayOutput(TObject*, PKivIpcMessage message) {
    if (message->Size != 1)
        return;
    if (OnSwitchDisplayOutput)
        OnSwitchDisplayOutput(nullptr, KivIpcLayout::MessagePayload(message)[0]);
}

void TIpcOnScreenPcGUISource::IpcAcknowledgeSwitchDisplay(TObject*, PKivIpcMessage) {
    if (OnAcknowledgeSwitchDisplay)
        OnAcknowledgeSwitchDisplay(this);
}

// ---------------------------------------------------------------------------
// Key tables

bool TIpcOnScreenPcGUISource::IsDeferredKey(uint32_t c) {
    for (const char* name :
         {"ControlRed", "ControlYellow", "ControlGreen", "ControlBlue", "Play", "Stop", "Menu", "Exit"})
        if (c == NameId(name))
            return true;
    return !NoDeferWind && (c == NameId("Rewind") || c == NameId("Wind"));
}

bool TIpcOnScreenPcGUISource::GetCombinedValue(uint32_t c, int32_t& value) {
    if (c == NameId("StepUp") || c == NameId("Play")) {
        value = 1;
        return true;
    }
    if (c == NameId("StepDown")) {
        value = 0;
        return true;
    }
    return false;
}

bool TIpcOnScreenPcGUISource::IsToggleKey(uint32_t c) {
    return c == NameId("Random") || c == NameId("Repeat");
}

bool TIpcOnScreenPcGUISource::DropsOtherKeys(uint32_t) {
    return true;
}

void TIpcOnScreenPcGUISource::MarkSinglePress(std::vector<uint8_t>& message) {
    TIpcSourceKey key = KeyOf(message);
    key.Extra = 1;
    SetKeyOf(message, key);
}

int TIpcOnScreenPcGUISource::RepeatInterval(int32_t count, uint32_t c) {
    if (c == NameId("StepUp") || c == NameId("StepDown"))
        return RepeatBaseMs - KivAccelerate(count, 25, 120);
    return RepeatBaseMs;
}

// ---------------------------------------------------------------------------
// The key machine

void TIpcOnScreenPcGUISource::After(int ms, const TKivTimerEvent& event, intptr_t tag) {
    m_Timer->Add(nullptr, NowTicks() + ms, event, tag);
}

void TIpcOnScreenPcGUISource::StopRepeat() {
    m_RepeatCount = 0;
    m_Timer->Remove(RepeatEvent());
}

void TIpcOnScreenPcGUISource::Send(std::vector<uint8_t>& message) {
    if (message.empty())
        return;
    AsMessage(message)->Tick = static_cast<uint32_t>(NowTicks());
    TIpcPcSource::DispatchKey(this, AsMessage(message));
}

void TIpcOnScreenPcGUISource::FireDeferred(intptr_t tag) {
    m_Timer->Remove(DeferredEvent());
    DeferredTick(m_Timer, NowTicks(), tag);
}

void TIpcOnScreenPcGUISource::DispatchKey(TObject* sender, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourceKey))
        return;
    const uint32_t c = message->Command;
    TIpcSourceKey r = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
    const int64_t now = NowTicks();

    // 1. Stale messages stop a running repeat.
    if (static_cast<int32_t>(static_cast<uint32_t>(now) - message->Tick) > g_MaxKeyAge) {
        StopRepeat();
        return;
    }
    // 2. Repeats and releases belong to the key pressed last.
    m_LastKeyTick = static_cast<int32_t>(message->Tick);
    if (r.Key == 0) {
        m_CurrentKey = c;
    } else if (c != m_CurrentKey) {
        StopRepeat();
        return;
    }
    if (!m_RepeatMessage.empty() && AsMessage(m_RepeatMessage)->Command == c)
        m_LastHeldTick = now;

    // 3. Menu and Exit.
    const uint32_t menu = NameId("Menu");
    if (m_Timer->Contains(MenuExitEvent())) {
        if (c == NameId("Exit")) {
            if (r.Key != 0)
                return;
            ++m_ExitCount;
            m_Timer->Remove(MenuExitEvent());
            if (m_ExitCount == 1) {
                m_ExitMessage = CopyMessage(message);
                After(MenuExitWaitMs, MenuExitEvent(), 1);
            }
            return;
        }
        // The release of the waiting Menu itself keeps the wait.
        if (c == menu && r.Key == 2)
            return;
        m_Timer->Remove(MenuExitEvent());
        if (c == menu && r.Key == 1) {
            m_MenuMessage.clear();
            m_ExitMessage.clear();
            m_DeferredKey = c;
            m_DeferredMessage = CopyMessage(message);
            FireDeferred(1);
            return;
        }
        Send(m_MenuMessage);
        m_MenuMessage.clear();
        m_ExitMessage.clear();
    }
    if (c == menu && r.Key == 0) {
        After(MenuExitWaitMs, MenuExitEvent(), 0);
        m_ExitCount = 0;
        m_MenuMessage = CopyMessage(message);
        if (IsRemoteSender(r.Sender))
            ResetDisplayTimeout();
        return;
    }

    // 4. Digits: a lone "0" is Menu.
    const uint32_t digit = NameId("Digit");
    if (c == digit && r.Extra == 0 && m_DigitText.empty()) {
        std::vector<uint8_t> asMenu = CopyMessage(message);
        AsMessage(asMenu)->Command = menu;
        r.Extra = -1;
        SetKeyOf(asMenu, r);
        Send(asMenu);
        return;
    }
    if (r.Key == 0 && r.Extra != 0 && !m_DigitText.empty() && m_Timer->Contains(ClearDigitEvent()))
        m_DigitText.clear();
    if (c == digit && r.Key == 0 && r.Extra != 0) {
        m_DigitText = std::to_string(r.Extra);
        m_Timer->Remove(ClearDigitEvent());
        After(DigitKeepMs, ClearDigitEvent(), 0);
    }

    // 5. Toggle keys wait for a partner; only their press counts.
    if (IsToggleKey(c)) {
        if (r.Key == 0) {
            m_Timer->Remove(SingleEvent());
            m_SingleMessage = CopyMessage(message);
            After(SingleWaitMs, SingleEvent(), 0);
        }
        return;
    }
    if (m_Timer->Contains(SingleEvent())) {
        m_Timer->Remove(SingleEvent());
        int32_t value = 0;
        std::vector<uint8_t> single = std::move(m_SingleMessage);
        m_SingleMessage.clear();
        if (GetCombinedValue(c, value) && !single.empty()) {
            std::vector<uint8_t> combined = CopyMessage(message);
            AsMessage(combined)->Command = AsMessage(single)->Command;
            r.Key = 0;
            r.Extra = value;
            SetKeyOf(combined, r);
            Send(combined);
            return;
        }
        if (DropsOtherKeys(c))
            return;
    }

    // 6. Keys with a short and a long meaning.
    if (r.Key == 0) {
        if (IsDeferredKey(c)) {
            if (m_Timer->Contains(DeferredEvent())) {
                bool same = m_DeferredKey == c;
                FireDeferred(0);
                if (same) {
                    std::vector<uint8_t> again = CopyMessage(message);
                    Send(again);
                    return;
                }
            }
            m_DeferredKey = c;
            m_DeferredDone = false;
            m_DeferredMessage = CopyMessage(message);
            After(DeferWaitMs, DeferredEvent(), 0);
            if (IsRemoteSender(r.Sender))
                ResetDisplayTimeout();
            return;
        }
        if (m_Timer->Contains(DeferredEvent()))
            FireDeferred(0);
        else
            m_DeferredKey = 0;
    } else if (r.Key == 2) {
        if (m_DeferredKey != 0 && c == m_DeferredKey) {
            if (m_Timer->Contains(DeferredEvent()))
                FireDeferred(0);
            m_DeferredKey = 0;
            m_DeferredDone = false;
            m_DeferredMessage.clear();
            return;
        }
        StopRepeat();
        if (IsDeferredKey(c))
            return;
    } else if (r.Key == 1) {
        if (m_DeferredKey != 0 && c == m_DeferredKey && !m_DeferredDone) {
            FireDeferred(1);
            return;
        }
        if (IsDeferredKey(c))
            return;
        if (AutoRepeat) {
            if (!m_Timer->Contains(RepeatEvent())) {
                m_RepeatMessage = CopyMessage(message);
                m_RepeatCount = 1;
                m_LastHeldTick = now;
                After(RepeatBaseMs + InitialRepeatDelay(), RepeatEvent(), 0);
            }
        } else {
            ++m_RepeatCount;
        }
    }

    // 7. Everything else goes to the form.
    if (IsRemoteSender(r.Sender))
        ResetDisplayTimeout();
    TIpcPcSource::DispatchKey(sender, message);
}

// ---------------------------------------------------------------------------
// Timer callbacks

void TIpcOnScreenPcGUISource::DeferredTick(TObject*, int64_t, intptr_t tag) {
    if (m_DeferredMessage.empty())
        return;
    std::vector<uint8_t> message = std::move(m_DeferredMessage);
    m_DeferredMessage.clear();
    TIpcSourceKey key = KeyOf(message);
    key.Key = tag != 0 ? 3 : 0;
    SetKeyOf(message, key);
    m_DeferredDone = true;
    Send(message);
}

void TIpcOnScreenPcGUISource::SingleTick(TObject*, int64_t, intptr_t) {
    std::vector<uint8_t> message = std::move(m_SingleMessage);
    m_SingleMessage.clear();
    if (message.empty())
        return;
    MarkSinglePress(message);
    Send(message);
}

void TIpcOnScreenPcGUISource::MenuExitTick(TObject*, int64_t, intptr_t tag) {
    std::vector<uint8_t> menu = std::move(m_MenuMessage);
    std::vector<uint8_t> exit = std::move(m_ExitMessage);
    m_MenuMessage.clear();
    m_ExitMessage.clear();
    Send(menu);
    if (tag == 1)
        Send(exit);
}

void TIpcOnScreenPcGUISource::ClearDigit(TObject*, int64_t, intptr_t) {
    m_DigitText.clear();
}

void TIpcOnScreenPcGUISource::RepeatTick(TObject*, int64_t, intptr_t) {
    if (m_RepeatMessage.empty() || m_RepeatCount <= 0)
        return;
    // A release that never came must not repeat the key forever.
    if (NowTicks() - m_LastHeldTick > LostReleaseMs) {
        m_RepeatCount = 0;
        return;
    }
    uint32_t command = AsMessage(m_RepeatMessage)->Command;
    Send(m_RepeatMessage);
    ++m_RepeatCount;
    After(RepeatInterval(m_RepeatCount, command), RepeatEvent(), 0);
}
