#pragma once
// The calling thread's scheduling priority, in the steps the suite's threads
// ask for. Linux schedules threads one by one, so the priority is that of the
// calling thread alone, never of the process.
//
// Lowest is nice 19: the thread gets the CPU only in a small share next to
// any busy thread, as the background workers (the thumbnail worker) should.
// Not SCHED_IDLE: Linux never lifts a starved idle-class thread, so on a busy
// machine a worker of that class could wait without end; the suite's workers
// expect to be slow there, never stopped. The other steps are nice values too.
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
