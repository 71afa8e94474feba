#pragma once
// Unit PriorityManager: TPriorityManager lowers the main thread's priority
// while the browser animates its lists, but only while the photo view plays
// a video (it is enabled then), so that the video keeps its frames; it
// restores the priority when the outermost animation ends.
//
// Levels are Platform/System/ThreadLevel.h's: the normal one is 1 (above
// normal); an animation runs at -2 (lowest) on a music centre (product type
// 1), else at -15 (idle). A thread that could not come back up from the
// lowered level is not lowered at all: a main thread left slow would be
// worse than an animation that takes frames from the video.
//
// Contracts: Enter and Leave come in balanced pairs, the Leave also when the
// work between them fails. SetEnabled resets the nesting count even inside a
// bracket; that bracket's Leave then takes the count below 0, and the thread
// is lowered again only after the next change of SetEnabled.
//
// Thread: main thread only; the priority is always the calling thread's.

#include <cstdint>

class TPriorityManager {
public:
    static constexpr int32_t AboveNormal = 1;
    static constexpr int32_t Lowest = -2;
    static constexpr int32_t Idle = -15;

    // Stores priority as the normal one and applies it to the calling thread.
    explicit TPriorityManager(int32_t priority);

    void Enter();
    void Leave();
    void SetEnabled(bool value);

    bool Enabled() const { return m_Enabled; }
    int32_t Count() const { return m_Count; }
    int32_t NormalPriority() const { return m_NormalPriority; }

private:
    void Apply(int32_t level);

    bool m_Enabled = false;
    int32_t m_Count = 0;
    int32_t m_NormalPriority = 0;
};

// The process's one manager, made with the normal priority AboveNormal on
// the first call, which the program makes on its main thread at start.
TPriorityManager& PriorityManager();

// Enter ... Leave of the process's manager for a scope: the Leave also when
// the work in between raises.
class TPriorityBracket {
public:
    TPriorityBracket() { PriorityManager().Enter(); }
    ~TPriorityBracket() { PriorityManager().Leave(); }
    TPriorityBracket(const TPriorityBracket&) = delete;
    TPriorityBracket& operator=(const TPriorityBracket&) = delete;
};
