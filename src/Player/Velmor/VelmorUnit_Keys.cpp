// TVelmor continued: what the keys do.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/Process.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/IpcVelmor.h"
#include "Player/Velmor/VelmorUnit.h"
#include "SharedIpc/KivIPC.h"

namespace {

// xdg-open answers 3 when no program opens the file (the shell's "no
// association" result).
constexpr int NoAssociation = 3;
// How long the guide key waits for the opener to hand the file on.
constexpr int OpenerWaitMs = 10000;

// The first executable "xdg-open" on PATH, else the usual place.
std::string FindOpener() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            std::error_code error;
            const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-open";
            const auto status = std::filesystem::status(candidate, error);
            if (!error && std::filesystem::is_regular_file(status) &&
                (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
                return candidate.string();
        }
        start = end + 1;
    }
    return "/usr/bin/xdg-open";
}

// Runs the opener on target; its exit code, or -1 when it could not start.
int RunOpener(const std::string& target) {
    auto process = Platform::StartProcess({FindOpener(), target});
    if (!process)
        return -1;
    if (!process->Wait(OpenerWaitMs))
        return 0;  // still busy handing the file on: it was found
    int code = -1;
    process->GetExitCode(code);
    return code;
}

// The guide's language as part of a file name: 2 to 4 letters, else "EN".
std::string GuideLanguage() {
    std::string value;
    try {
        Platform::TRegistry registry;
        if (registry.OpenKeyReadOnly(TVelmorIpc::BehaviourKey))
            value = registry.ReadStringDef("GuideLanguage", "");
    } catch (const std::exception&) {
        value.clear();
    }
    bool letters = value.size() >= 2 && value.size() <= 4;
    for (char c : value) letters = letters && std::isalpha(static_cast<unsigned char>(c));
    return letters ? value : "EN";
}

}  // namespace

void TVelmor::BindKeys() {
    TKeys& k = m_Keys;
    for (TButtonAsset* key : std::initializer_list<TButtonAsset*>{
             k.Setup.get(),     k.SourcesKey.get(),  k.Exit.get(),       k.Stop.get(),
             k.Record.get(),    k.Info.get(),        k.Random.get(),     k.Scan.get(),
             k.Av.get(),        k.Sound.get(),       k.Language.get(),   k.PadTop.get(),
             k.PadBottom.get(), k.PadLeft.get(),     k.PadRight.get(),   k.PadStop.get(),
             k.PadLeftUp.get(), k.PadLeftDown.get(), k.PadRightUp.get(), k.PadRightDown.get()})
        key->OnClick = TNotifyEvent::Bind(this, &TVelmor::KeyClick);
    k.Logo->OnClick = TNotifyEvent::Bind(this, &TVelmor::LogoClick);
    k.Guide->OnClick = TNotifyEvent::Bind(this, &TVelmor::GuideClick);
    k.Config->OnClick = TNotifyEvent::Bind(this, &TVelmor::ConfigClick);
    k.Hold->OnClick = TNotifyEvent::Bind(this, &TVelmor::HoldClick);
    k.Standby->OnPress = TKeyMouseEvent::Bind(this, &TVelmor::StandbyPress);
    k.Standby->OnClick = TNotifyEvent::Bind(this, &TVelmor::StandbyClick);
    for (TButtonAsset* key : std::initializer_list<TButtonAsset*>{k.VolUp.get(), k.VolDown.get()}) {
        key->OnPress = TKeyMouseEvent::Bind(this, &TVelmor::VolumePress);
        key->OnClick = TNotifyEvent::Bind(this, &TVelmor::VolumeClick);
    }
    for (TSourceAsset* mute : {k.Mute.get(), k.MuteHP.get()}) {
        mute->OnClick = TNotifyEvent::Bind(this, &TVelmor::MuteClick);
        mute->OnLeftClick = TNotifyEvent::Bind(this, &TVelmor::MuteLeftClick);
        mute->OnRightClick = TNotifyEvent::Bind(this, &TVelmor::MuteRightClick);
    }
}

void TVelmor::KeyClick(TObject* sender) {
    TKeys& k = m_Keys;
    auto* key = dynamic_cast<TButtonAsset*>(sender);
    if (!key)
        return;
    key->SetActive(false);
    for (TButtonAsset* plain : std::initializer_list<TButtonAsset*>{
             k.Setup.get(), k.SourcesKey.get(), k.Exit.get(), k.Av.get(), k.Info.get(), k.Random.get(),
             k.Record.get(), k.Scan.get(), k.Sound.get()})
        if (key == plain)
            key->SetRollover(false);
    TSources* sources = m_Sources.get();
    TSource* active = sources ? sources->GetActiveSource() : nullptr;
    TVirtualDevice* device = active ? active->GetDevice() : nullptr;
    if (key == k.Setup.get())
        SelectPage(3);
    else if (key == k.SourcesKey.get())
        SelectPage(4);
    else if (key == k.Exit.get())
        SelectPage(2);
    else if (!sources)
        return;
    else if (key == k.Stop.get())
        sources->Stop();
    else if (key == k.PadTop.get())
        sources->StepUp();
    else if (key == k.PadBottom.get())
        sources->StepDown();
    else if (key == k.PadRight.get())
        sources->Wind();
    else if (key == k.PadLeft.get())
        sources->Rewind();
    else if (key == k.PadStop.get())
        sources->Play();
    else if (key == k.PadLeftUp.get())
        sources->ControlGreen();
    else if (key == k.PadRightUp.get())
        sources->ControlYellow();
    else if (key == k.PadLeftDown.get())
        sources->ControlRed();
    else if (key == k.PadRightDown.get())
        sources->ControlBlue();
    else if (!device)
        return;
    else if (key == k.Record.get())
        device->SendRecord();
    else if (key == k.Info.get())
        device->SendInfo();
    else if (key == k.Random.get())
        device->SendRandom();
    else if (key == k.Scan.get())
        device->SendScan();
    else if (key == k.Av.get())
        device->ToggleAudio();
    else if (key == k.Sound.get())
        device->SendSound();
}

void TVelmor::StandbyPress(TObject*, TMouseButton, int32_t, int32_t, TShiftState) {
    m_StandbyPressed = Platform::Clock().Ticks();
}

void TVelmor::StandbyClick(TObject*) {
    m_Keys.Standby->SetActive(false);
    const uint64_t held = Platform::Clock().Ticks() - m_StandbyPressed;
    if (!m_Sources)
        return;
    if (held > StandbyHoldMs)
        m_Sources->AllStandby();
    else if (m_Sources->GetActiveSource() || m_Sources->GetConfigActive())
        m_Sources->CloseActive();
    else
        SelectPage(5);
}

void TVelmor::VolumePress(TObject*, TMouseButton, int32_t, int32_t, TShiftState) {
    m_VolumeRepeated = false;
    m_VolumeRepeatTimer.Start();
}

void TVelmor::VolumeRepeat(TObject*) {
    m_VolumeRepeated = true;
    if (!m_Sources)
        return;
    if (!m_Keys.VolUp->GetPressed() && !m_Keys.VolDown->GetPressed()) {
        // A pressed key was let go elsewhere: nothing repeats any more.
        m_VolumeRepeatTimer.Stop();
        return;
    }
    // Only a held key still under the pointer steps: dragging off it pauses
    // the repeat, coming back resumes it, as a press that is let go elsewhere
    // sends nothing either.
    if (m_Keys.VolUp->GetPressed() && m_Keys.VolUp->GetRollover())
        m_Sources->VolumeUp();
    if (m_Keys.VolDown->GetPressed() && m_Keys.VolDown->GetRollover())
        m_Sources->VolumeDown();
}

void TVelmor::VolumeClick(TObject* sender) {
    auto* key = dynamic_cast<TButtonAsset*>(sender);
    if (key)
        key->SetActive(false);
    m_VolumeRepeatTimer.Stop();
    if (m_VolumeRepeated || !m_Sources)
        return;
    if (key == m_Keys.VolUp.get())
        m_Sources->VolumeUp();
    else if (key == m_Keys.VolDown.get())
        m_Sources->VolumeDown();
}

void TVelmor::MuteClick(TObject* sender) {
    if (auto* key = dynamic_cast<TSourceAsset*>(sender))
        key->SetActive(false);
    if (!m_Sources)
        return;
    if (sender == m_Keys.Mute.get())
        m_Sources->MuteSpeaker();
    else if (sender == m_Keys.MuteHP.get())
        m_Sources->MuteHeadphone();
}

void TVelmor::MuteLeftClick(TObject*) {
    SwapMute(-1);
}

void TVelmor::MuteRightClick(TObject*) {
    SwapMute(1);
}

void TVelmor::SwapMute(int direction) {
    TSourceAsset* current = m_Keys.CurrentMute;
    TSourceAsset* other = current == m_Keys.Mute.get() ? m_Keys.MuteHP.get() : m_Keys.Mute.get();
    m_Keys.CurrentMute = other;
    ReplaceWithRotation(current, other, direction);
    Invalidate();
}

void TVelmor::HoldClick(TObject*) {
    m_Keys.Hold->SetActive(false);
    if (m_Hold) {
        m_Hold = false;
        m_Keys.Hold->SetName("Hold");
        m_ForceHide = true;
        SlideAuto(TForce::No, TShow::No);
        m_ForceHide = false;
    } else {
        m_Hold = true;
        m_Keys.Hold->SetName("Hide");
    }
}

void TVelmor::ConfigClick(TObject*) {
    m_Keys.Config->SetActive(false);
    m_Keys.Config->SetRollover(false);
    TVelmorIpc* node = m_Host.Node();
    TKivIpc* bus = m_Host.Bus();
    if (!node || !bus || !node->GetClient())
        return;
    node->GetClient()->Notify(bus->NameToId("SourceControl"), bus->NameToId("Config"), nullptr, 0);
}

void TVelmor::LogoClick(TObject*) {
    if (m_Keys.Logo->GetName() != "Logo")
        return;
    // The maker's page is a setting; without one the key does nothing.
    const std::string address = ReadPlayerString("VelmorWebAddress");
    if (!address.empty())
        Platform::StartProcess({FindOpener(), address});
}

void TVelmor::GuideClick(TObject*) {
    try {
        TSource* active = m_Sources ? m_Sources->GetActiveSource() : nullptr;
        if (active && active->GetDevice())
            active->GetDevice()->Minimize();
        std::string folder;
        if (!Platform::ToNativePath(GetPlayerDataFolder(), folder))
            folder = GetPlayerDataFolder();
        const std::filesystem::path guides = std::filesystem::path(folder) / "Guide";
        std::filesystem::path file = guides / (GuideLanguage() + "-EN0904_KivPlayer.pdf");
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            file = guides / "Guide.pdf";
        const int result = RunOpener(file.string());
        if (result == NoAssociation)
            m_Host.ShowMessage(
                TMessageBoxKind::Information,
                "To open this Guide, you must have a PDF reader installed. A free reader can be "
                "found through your distribution's software centre.");
        else if (result != 0)
            m_Host.ShowMessage(
                TMessageBoxKind::Error,
                "Unable to open guide. Please try reinstalling your PDF reader; one can be found "
                "through your distribution's software centre.");
    } catch (const std::exception& e) {
        DLogMessage(this, std::string("The guide was not opened: ") + e.what());
    }
    m_Keys.Guide->SetActive(false);
    m_Keys.Guide->SetRollover(false);
}
