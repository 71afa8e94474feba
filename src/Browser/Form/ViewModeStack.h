#pragma once
// The history of the browser form's view modes: every change of view mode
// pushes the mode it leaves, so that toggling a mode off returns to the one
// before it. The form empties it whenever the view mode returns to 0.
//
// The modes are kept by value (a mode is one byte); there is no record to
// free per entry.
//
// Thread: main thread, like the form that owns it.

#include <cstdint>
#include <vector>

#include "Platform/Classes/Object.h"

class TMusicViewModeStack : public TObject {
public:
    TMusicViewModeStack() = default;
    ~TMusicViewModeStack() override { ClearModes(); }

    void PushMode(uint8_t mode) { m_Modes.push_back(mode); }
    // The top mode, removed; 0 when the stack is empty.
    uint8_t PopMode();
    // The top mode; 0 when the stack is empty.
    uint8_t PeekMode() const { return m_Modes.empty() ? 0 : m_Modes.back(); }
    void ClearModes() { m_Modes.clear(); }

    int Count() const { return static_cast<int>(m_Modes.size()); }
    // The modes bottom first.
    const std::vector<uint8_t>& Modes() const { return m_Modes; }

private:
    std::vector<uint8_t> m_Modes;
};
