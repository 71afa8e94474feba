#include "KivMediaCommunication/KivLinkMediaPinger.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"

namespace {

constexpr uintptr_t PingTimer = 1;

char UpperLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

TKivLinkMediaPinger::TKivLinkMediaPinger(TComponent* owner) : TKivComponent(owner, nullptr) {
    m_Window.Create(*this);
}

TKivLinkMediaPinger::~TKivLinkMediaPinger() {
    m_Window.Destroy();
}

void TKivLinkMediaPinger::SetDrive(char Drive) {
    Drive = UpperLetter(Drive);
    m_Drive = Drive;
    m_Reachable = false;
    m_Centre.Reset();
    if (!Drive) {
        Platform::KillTimer(m_Window.Handle(), PingTimer);
        return;
    }
    Platform::SetTimer(m_Window.Handle(), PingTimer, KivLinkPingIntervalMs);
    Look();  // the first look only learns the heartbeat's number
}

bool TKivLinkMediaPinger::Look() {
    if (!m_Drive || !Platform::IsDriveReady(m_Drive))
        return false;
    std::string folder = KivLinkShareFolderOnDrive(m_Drive);
    if (folder.empty() || !Platform::IsNativeDirectory(folder)) {
        m_Centre.Reset();
        return false;
    }
    return m_Centre.Check(TKivLinkShare(folder), Platform::Clock().Ticks());
}

void TKivLinkMediaPinger::Check() {
    bool reachable = Look();
    if (reachable == m_Reachable)
        return;
    m_Reachable = reachable;
    if (reachable && OnProductReachable)
        OnProductReachable(this);
    else if (!reachable && OnDriveLost)
        OnDriveLost(this);
}

void TKivLinkMediaPinger::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == Platform::WM_TIMER && message.WParam == PingTimer && m_Drive)
        Check();
}
