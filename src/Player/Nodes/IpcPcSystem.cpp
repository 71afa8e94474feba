#include "Player/Nodes/IpcPcSystem.h"

#include <algorithm>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"

TIpcPcSystem::TIpcPcSystem(TComponent* owner, std::unique_ptr<Platform::TMasterVolume> volume)
    : TIpcSystem(owner) {
    if (!volume)
        volume = Platform::OpenMasterVolume();
    if (IsOSVista()) {
        try {
            m_Controller = std::make_unique<TVistaVolumeController>(std::move(volume));
            m_Controller->OnChange = TNotifyEvent::Bind(this, &TIpcPcSystem::VolumeChanged);
        } catch (const std::exception&) {
            DWriteLn("!!!!! Exception in TVistaVolumeController.Create");
            m_Controller.reset();
        }
    } else {
        std::vector<std::unique_ptr<Platform::TMasterVolume>> mixers;
        mixers.push_back(std::move(volume));
        m_Mixer = std::make_unique<TKivAudioMixer>(std::move(mixers));
        if (m_Mixer->GetFound())
            m_Mixer->OnChange = TNotifyEvent::Bind(this, &TIpcPcSystem::VolumeChanged);
        else
            m_Mixer.reset();
    }
}

TIpcPcSystem::~TIpcPcSystem() = default;

// ---------------------------------------------------------------------------
// The device

bool TIpcPcSystem::ReadDevice(int& volume, int& balance, bool& muted) {
    balance = 0;
    if (m_Controller)
        return m_Controller->GetVolume(volume, muted);
    if (m_Mixer)
        return m_Mixer->GetVolume(volume, balance, muted);
    return false;
}

void TIpcPcSystem::WriteDevice(int volume, int balance, bool muted) {
    TMute mute = muted ? TMute::On : TMute::Off;
    if (m_Controller) {
        m_Controller->SetVolume(volume);
        m_Controller->SetMute(mute);
    } else if (m_Mixer) {
        m_Mixer->SetVolume(volume, balance, mute);
    }
}

void TIpcPcSystem::VolumeChanged(TObject*) {
    int volume = 0;
    int balance = 0;
    bool muted = false;
    if (!ReadDevice(volume, balance, muted))
        return;
    if (volume != m_Sound.Volume || muted != (m_Sound.Speaker == 1)) {
        m_Sound.Volume = volume;
        m_Sound.Speaker = muted ? 1 : 0;
        UpdateSound();
    }
}

// ---------------------------------------------------------------------------
// Life cycle and publishing

void TIpcPcSystem::DoOpen() {
    m_Sound.Bass = m_Sound.Treble = m_Sound.Balance = m_Sound.Loudness = m_Sound.Headphone = -1;
    int volume = 0;
    int balance = 0;
    bool muted = false;
    if (ReadDevice(volume, balance, muted)) {
        m_Sound.Volume = volume;
        m_Sound.Speaker = muted ? 1 : 0;
    } else {
        m_Sound.Volume = 0;
        m_Sound.Speaker = 1;
    }
    m_Option.Option = m_Option.Option2 = m_Option.Distribution = -1;
    std::fill(m_Option.Further, m_Option.Further + 5, -1);  // the first eight Int32
    m_Timer.Enable = -1;
    m_EnableCount = -1;
    TIpcSystem::DoOpen();
}

void TIpcPcSystem::UpdateOption() {
    // Peers of the PC node expect the record even while it says "not valid".
    LogOption();
    PublishOption();
}

// ---------------------------------------------------------------------------
// Commands

void TIpcPcSystem::IpcTimer(TObject*, PKivIpcMessage) {}
void TIpcPcSystem::IpcOption(TObject*, PKivIpcMessage) {}
void TIpcPcSystem::IpcDebugRavelbusReceive(TObject*, PKivIpcMessage) {}
void TIpcPcSystem::IpcDebugRavelbusTransmit(TObject*, PKivIpcMessage) {}

void TIpcPcSystem::IpcSound(TObject*, PKivIpcMessage message) {
    if (message->Size < sizeof(TSystemSound))
        return;
    if (HasDevice()) {
        int volume = 0;
        int balance = 0;
        bool muted = false;
        if (!ReadDevice(volume, balance, muted))
            return;
        TSystemSound wanted = RecordFromPayload<TSystemSound>(KivIpcLayout::MessagePayload(message));
        bool changed = false;
        if (wanted.Volume != -1 && wanted.Volume >= 0 && wanted.Volume <= VolumeMax &&
            wanted.Volume != m_Sound.Volume) {
            volume = wanted.Volume;
            changed = true;
        }
        if (wanted.Speaker != -1 && wanted.Speaker != m_Sound.Speaker) {
            muted = wanted.Speaker == 1;
            changed = true;
        }
        if (changed)
            WriteDevice(volume, balance, muted);
    }
    Answer(message, &m_Sound, sizeof m_Sound);
}

void TIpcPcSystem::IpcSoundKey(TObject*, PKivIpcMessage message) {
    if (message->Size < SoundKeyMinSize)
        return;
    std::string key = SoundKeyName(message);
    LogSoundKey(key, RecordFromPayload<TSystemSoundKey>(KivIpcLayout::MessagePayload(message)));
    int volume = 0;
    int balance = 0;
    bool muted = false;
    if (!ReadDevice(volume, balance, muted))
        return;
    if (key == "VolumeUp" || key == "VolumeDown") {
        if (!muted)
            volume = std::clamp(volume + (key == "VolumeUp" ? VolumeStep : -VolumeStep), 0, VolumeMax);
        WriteDevice(volume, balance, false);
    } else if (key == "MuteSpeaker") {
        WriteDevice(volume, balance, !muted);
    }
}
