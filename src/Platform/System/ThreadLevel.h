#pragma once
// The numbered thread priority levels the photo browser's main thread moves
// between (1 above normal, 0 normal, -1 below normal, -2 lowest, -15 idle),
// as per-thread nice values of the calling thread: Linux schedules threads
// one by one, so a level is the calling thread's alone.
//
//   level  2 and above  nice -10
//   level  1            nice -5
//   level  0            nice 0
//   level -1            nice 5
//   level -2            nice 10
//   level -3 and below  nice 19 (idle, -15, included)
//
// Going up (a lower nice value) needs privilege or an RLIMIT_NICE that
// allows it; without it the thread keeps the value it has and one line on
// standard error says so, once per process. Going down is always allowed,
// but a thread that goes down without the right to come back stays slow:
// callers that lower a thread for a while ask MayReturnToLevel first.
//
// Thread: any; each call acts on the calling thread.

#include <cstdint>

namespace Platform {

// The nice value of a level.
int32_t NiceOfThreadLevel(int32_t level);

// Moves the calling thread to the level's nice value; true when the thread
// runs at it afterwards. A refused raise leaves the thread as it was.
bool SetCurrentThreadLevel(int32_t level);

// Whether the calling thread, once lowered, may come back up to the level's
// nice value: the RLIMIT_NICE allows it, or the process may raise threads
// (asked once per process of a throw-away thread).
bool MayReturnToLevel(int32_t level);

// The calling thread's nice value, read back with getpriority of its
// thread id.
int32_t CurrentThreadNice();

}  // namespace Platform
