#include "KivMediaCommunication/KivLinkPresence.h"

#include <utility>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Registry/Registry.h"

namespace {

constexpr uintptr_t BeatTimer = 1;

}  // namespace

const TGUID& KivLinkClientId() {
    static const TGUID id = CreateGUID();
    return id;
}

std::string KivLinkPcPresenceName() {
    static const std::string name = [] {
        std::string text;
        try {
            Platform::TRegistry reg;
            TGUID guid;
            if (reg.OpenKey(KivLinkMediaKey, true)) {
                if (!reg.TryReadString("LinkClientId", text) || !TryStringToGUID(text, guid)) {
                    text = GUIDToString(CreateGUID());
                    reg.WriteString("LinkClientId", text);
                }
            }
        } catch (const std::exception&) {
            // Without a store the name lasts for this run.
        }
        if (text.empty())
            text = GUIDToString(CreateGUID());
        return "pc-" + text.substr(1, text.size() - 2);
    }();
    return name;
}

TKivLinkHeartbeat::TKivLinkHeartbeat(std::string presenceName, TKivLinkRole role)
    : m_Name(std::move(presenceName)), m_Role(role) {}

TKivLinkHeartbeat::~TKivLinkHeartbeat() {
    m_Window.Destroy();
}

bool TKivLinkHeartbeat::Beat(TKivLinkPresenceState state) {
    TKivLinkShare share(m_Share);
    TKivLinkPresence current;
    // Continue from what is on the share, so a restarted participant's beats
    // still move forward for readers that remember the old number.
    if (m_Sequence == 0 && share.ReadPresence(m_Name, current))
        m_Sequence = current.Sequence;
    ++m_Sequence;
    return share.WritePresence(m_Name, KivLinkClientId(), state, m_Role, m_Sequence);
}

bool TKivLinkHeartbeat::Start(const std::string& shareFolder, uint32_t intervalMs) {
    Stop(TStopKind::Silent);
    m_Share = shareFolder;
    if (m_Window.Handle() == 0)
        m_Window.Create(*this);
    m_Running = true;
    Platform::SetTimer(m_Window.Handle(), BeatTimer, intervalMs);
    return Beat(TKivLinkPresenceState::Connected);
}

void TKivLinkHeartbeat::Stop(TStopKind kind) {
    if (!m_Running)
        return;
    m_Running = false;
    Platform::KillTimer(m_Window.Handle(), BeatTimer);
    if (kind == TStopKind::SayDisconnected)
        Beat(TKivLinkPresenceState::Disconnected);
}

void TKivLinkHeartbeat::HandleMessage(Platform::TMessage& message) {
    if (message.Msg != Platform::WM_TIMER || message.WParam != BeatTimer || !m_Running)
        return;
    Beat(TKivLinkPresenceState::Alive);
    if (OnBeat)
        OnBeat();
}

TKivLinkPresenceMonitor::TKivLinkPresenceMonitor(std::string presenceName, uint32_t boundMs)
    : m_Name(std::move(presenceName)), m_BoundMs(boundMs) {}

void TKivLinkPresenceMonitor::Reset() {
    m_Seen = false;
    m_Moved = false;
    m_LastSequence = 0;
    m_LastWriter = TGUID();
    m_LastMove = 0;
}

bool TKivLinkPresenceMonitor::Check(const TKivLinkShare& share, uint64_t nowTicks) {
    TKivLinkPresence presence;
    if (!share.ReadPresence(m_Name, presence)) {
        Reset();
        return false;
    }
    if (presence.State == TKivLinkPresenceState::Disconnected) {
        // A participant that said goodbye must beat again before it counts.
        m_Seen = true;
        m_Moved = false;
        m_LastSequence = presence.Sequence;
        m_LastWriter = presence.Writer;
        return false;
    }
    if (!m_Seen) {
        m_Seen = true;
        m_LastSequence = presence.Sequence;
        m_LastWriter = presence.Writer;
        return false;
    }
    if (presence.Sequence != m_LastSequence || !(presence.Writer == m_LastWriter)) {
        m_Moved = true;
        m_LastMove = nowTicks;
        m_LastSequence = presence.Sequence;
        m_LastWriter = presence.Writer;
    }
    return m_Moved && nowTicks - m_LastMove <= m_BoundMs;
}
