#pragma once
// The null master volume: a mixer that lives in memory. Made empty it finds no
// mixer, as a machine without a sound card; tests give it an element and play
// the outside world (another program turning the volume) through
// ChangeOutside. Writes through the interface change the state and, when a
// value really changed, report a change on the loop like a real mixer does.

#include <string>
#include <vector>

#include "Platform/Audio/MasterVolume.h"

namespace Platform {

enum class TNullReads { Succeed, Fail };

class TNullMasterVolume : public TMasterVolume {
public:
    TNullMasterVolume() = default;
    // An element with this state, without a change event.
    explicit TNullMasterVolume(const TMasterState& state);

    bool Found() const override { return m_Present; }
    bool Read(TMasterState& state) override;
    bool SetLevel(TMasterChannel channel, uint32_t level) override;
    bool SetMuteValue(int32_t value) override;

    // Another program changed the element: the state is replaced and one
    // change is reported on the loop (also when nothing differs, as a mixer
    // may report a write of the same value).
    void ChangeOutside(const TMasterState& state);
    void SetReads(TNullReads reads) { m_Reads = reads; }
    const TMasterState& State() const { return m_State; }
    // The writes in order: "left 65535", "right 0", "mute 1".
    const std::vector<std::string>& Writes() const { return m_Writes; }
    void ClearWrites() { m_Writes.clear(); }

private:
    TMasterState m_State;
    bool m_Present = false;
    TNullReads m_Reads = TNullReads::Succeed;
    std::vector<std::string> m_Writes;
};

}  // namespace Platform
