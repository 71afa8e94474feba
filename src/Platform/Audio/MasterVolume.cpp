#include "Platform/Audio/MasterVolume.h"

#include <cstdlib>
#include <cstring>

#include "Platform/Audio/NullMasterVolume.h"

namespace Platform {

namespace {

// The one message of the volume's own window: "the element changed".
constexpr uint32_t ChangeMessage = WM_USER + 1;

}  // namespace

TMasterVolume::TMasterVolume() {
    m_Window.Create(*this);
}

TMasterVolume::~TMasterVolume() = default;

void TMasterVolume::QueueChange() {
    if (m_ChangeQueued || m_Window.Handle() == 0)
        return;
    m_ChangeQueued = PostMessage(m_Window.Handle(), ChangeMessage, 0, 0);
}

void TMasterVolume::HandleMessage(TMessage& message) {
    if (message.Msg != ChangeMessage)
        return;
    // Cleared first: a change the handler itself causes is reported again.
    m_ChangeQueued = false;
    if (OnChange)
        OnChange();
}

std::unique_ptr<TMasterVolume> OpenMasterVolume() {
    const char* backend = std::getenv("KIV_AUDIO");
    if (backend && std::strcmp(backend, "null") == 0)
        return std::make_unique<TNullMasterVolume>();
    if (backend && std::strcmp(backend, "null-mixer") == 0) {
        TMasterState state;
        state.HasLeft = state.HasRight = true;
        state.Left = state.Right = MasterLevelMax / 2;
        state.MuteValue = 0;
        return std::make_unique<TNullMasterVolume>(state);
    }
    return OpenAlsaMasterVolume();
}

// ---------------------------------------------------------------------------
// The null backend

TNullMasterVolume::TNullMasterVolume(const TMasterState& state) : m_State(state), m_Present(true) {}

bool TNullMasterVolume::Read(TMasterState& state) {
    if (!m_Present || m_Reads == TNullReads::Fail)
        return false;
    state = m_State;
    return true;
}

bool TNullMasterVolume::SetLevel(TMasterChannel channel, uint32_t level) {
    bool left = channel == TMasterChannel::Left;
    if (!m_Present || !(left ? m_State.HasLeft : m_State.HasRight))
        return false;
    if (level > MasterLevelMax)
        level = MasterLevelMax;
    uint32_t& target = left ? m_State.Left : m_State.Right;
    m_Writes.push_back(std::string(left ? "left " : "right ") + std::to_string(level));
    if (target != level) {
        target = level;
        QueueChange();
    }
    return true;
}

bool TNullMasterVolume::SetMuteValue(int32_t value) {
    if (!m_Present || m_State.MuteValue < 0 || value < 0)
        return false;
    m_Writes.push_back("mute " + std::to_string(value));
    if (m_State.MuteValue != value) {
        m_State.MuteValue = value;
        QueueChange();
    }
    return true;
}

void TNullMasterVolume::ChangeOutside(const TMasterState& state) {
    m_State = state;
    m_Present = true;
    QueueChange();
}

}  // namespace Platform
