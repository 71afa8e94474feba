#pragma once
// The calling thread's scheduling priority, in the steps the suite's threads
// ask for. Linux schedules threads one by one, so the priority is that of the
// calling thread alone, never of the process.
//
// Lowest is SCHED_IDLE: the thread runs only when nothing else wants the CPU,
// as the background workers (the thumbnail worker) should. Where SCHED_IDLE is
// refused, nice 19 stands in. The other steps are nice values of SCHED_OTHER.
// Raising a thread above the priority it may reach without privilege
// (RLIMIT_NICE) is not an error: the thread keeps the highest it can get, and
// the answer says what is in force.

#include <cstdint>

namespace Platform {

enum class TThreadPriority : uint8_t { Lowest, BelowNormal, Normal, AboveNormal, Highest };

// Sets the calling thread's priority; answers the priority in force afterwards
// (the requested one, or the nearest one the system allowed).
TThreadPriority SetCurrentThreadPriority(TThreadPriority priority);
// The calling thread's priority: Lowest for SCHED_IDLE, else the step of its
// nice value (19 and above 10: Lowest; 1..10 BelowNormal; 0 Normal; -1..-10
// AboveNormal; below Highest).
TThreadPriority GetCurrentThreadPriority();

}  // namespace Platform
