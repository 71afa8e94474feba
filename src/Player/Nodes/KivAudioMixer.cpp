#include "Player/Nodes/KivAudioMixer.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int64_t ChannelMax = Platform::MasterLevelMax;

}  // namespace

TKivAudioMixer::TKivAudioMixer(std::vector<std::unique_ptr<Platform::TMasterVolume>> mixers) {
    for (size_t i = 0; i < mixers.size(); ++i) {
        int level = 0;
        int balance = 0;
        bool muted = false;
        if (mixers[i] && ReadVolume(*mixers[i], Range, level, balance, muted)) {
            m_Volume = std::move(mixers[i]);
            m_Destination = static_cast<int>(i);
            break;
        }
    }
    if (m_Volume)
        m_Volume->OnChange = [this] {
            if (OnChange)
                OnChange(this);
        };
}

TKivAudioMixer::~TKivAudioMixer() {
    if (m_Volume)
        m_Volume->OnChange = nullptr;
}

bool TKivAudioMixer::ReadVolume(Platform::TMasterVolume& volume, int range, int& level, int& balance,
                                bool& muted) {
    Platform::TMasterState state;
    if (!volume.Found() || !volume.Read(state))
        return false;
    int64_t a = state.HasLeft ? state.Left : state.Right;
    int64_t b = state.HasRight ? state.Right : state.Left;
    int64_t lvl = 0;
    int64_t bal = 0;
    if (state.HasLeft || state.HasRight) {
        if (a < b) {
            lvl = b;
            bal = a * 10000 / b - 10000;
        } else {
            lvl = a;
            bal = a == 0 ? 0 : 10000 - b * 10000 / a;
        }
        lvl = lvl * range / ChannelMax;
    }
    level = static_cast<int>(lvl);
    balance = static_cast<int>(bal);
    muted = state.MuteValue >= 0 && ((state.MuteValue != 0) != state.MuteInverted);
    return true;
}

bool TKivAudioMixer::GetVolume(int& level, int& balance, bool& muted) {
    return m_Volume && ReadVolume(*m_Volume, Range, level, balance, muted);
}

bool TKivAudioMixer::SetVolume(int level, int balance, TMute mute) {
    Platform::TMasterState state;
    if (!m_Volume || !m_Volume->Read(state) || !state.HasLeft || Range <= 0)
        return false;
    int64_t v = int64_t(std::clamp(level, 0, Range)) * ChannelMax / Range;
    int64_t bal = balance;
    int64_t a = v;
    int64_t b = v;
    if (bal < 0) {
        b = std::max<int64_t>(v, 255);
        a = (bal + 10000) * b / 10000;
    } else if (bal > 0) {
        a = std::max<int64_t>(v, 255);
        b = a * (10000 - bal) / 10000;
    }
    a = std::clamp<int64_t>(a, 0, ChannelMax);
    b = std::clamp<int64_t>(b, 0, ChannelMax);

    // Silence comes before the new levels and sound after them, whichever way
    // the control counts: a switch (inverted) is turned off first, on last.
    bool muteOn = mute == TMute::On;
    bool hasControl = state.MuteValue >= 0;
    bool mutedNow = hasControl && ((state.MuteValue != 0) != state.MuteInverted);
    int32_t wanted = muteOn != state.MuteInverted ? 1 : 0;
    if (hasControl && muteOn && !mutedNow)
        m_Volume->SetMuteValue(wanted);
    bool written = m_Volume->SetLevel(Platform::TMasterChannel::Left, static_cast<uint32_t>(a));
    if (state.HasRight)
        written = m_Volume->SetLevel(Platform::TMasterChannel::Right, static_cast<uint32_t>(b)) && written;
    if (hasControl && !muteOn && mutedNow)
        m_Volume->SetMuteValue(wanted);
    return written;
}
