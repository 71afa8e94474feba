#include "Player/Nodes/VistaVolumeController.h"

#include <algorithm>
#include <cmath>

#include "KivMediaCommunication/KivException.h"

TVistaVolumeController::TVistaVolumeController(std::unique_ptr<Platform::TMasterVolume> volume)
    : m_Volume(std::move(volume)) {
    if (!m_Volume || !m_Volume->Found())
        throw EKivFailed("TVistaVolumeController.Create: no master volume");
    m_Volume->OnChange = [this] {
        if (OnChange)
            OnChange(this);
    };
}

TVistaVolumeController::~TVistaVolumeController() {
    m_Volume->OnChange = nullptr;
}

bool TVistaVolumeController::SetVolume(int level) {
    Platform::TMasterState state;
    if (MaxLevel <= 0 || !m_Volume->Read(state))
        return false;
    float scalar = std::clamp(static_cast<float>(level) / static_cast<float>(MaxLevel), 0.0f, 1.0f);
    auto target = static_cast<uint32_t>(std::lround(scalar * static_cast<float>(Platform::MasterLevelMax)));
    uint32_t loudest = std::max(state.HasLeft ? state.Left : 0u, state.HasRight ? state.Right : 0u);
    // Every channel by the same factor; from silence there is no balance to keep.
    auto scaled = [&](uint32_t channel) {
        if (loudest == 0)
            return target;
        return static_cast<uint32_t>((uint64_t(channel) * target + loudest / 2) / loudest);
    };
    bool written = true;
    if (state.HasLeft)
        written = m_Volume->SetLevel(Platform::TMasterChannel::Left, scaled(state.Left)) && written;
    if (state.HasRight)
        written = m_Volume->SetLevel(Platform::TMasterChannel::Right, scaled(state.Right)) && written;
    return written;
}

bool TVistaVolumeController::GetVolume(int& level, bool& muted) {
    Platform::TMasterState state;
    if (!m_Volume->Read(state))
        return false;
    uint32_t loudest = std::max(state.HasLeft ? state.Left : 0u, state.HasRight ? state.Right : 0u);
    float scalar = static_cast<float>(loudest) / static_cast<float>(Platform::MasterLevelMax);
    level = static_cast<int>(std::lround(static_cast<float>(MaxLevel) * scalar));
    muted = state.MuteValue >= 0 && ((state.MuteValue != 0) != state.MuteInverted);
    return true;
}

bool TVistaVolumeController::SetMute(TMute mute) {
    Platform::TMasterState state;
    if (!m_Volume->Read(state) || state.MuteValue < 0)
        return false;
    bool on = (mute == TMute::On) != state.MuteInverted;
    return m_Volume->SetMuteValue(on ? 1 : 0);
}
