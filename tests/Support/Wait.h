#pragma once
// Waiting on outcomes instead of sleeping: a test that must see something happen
// in another thread or process polls for it with a generous bound, so a loaded
// machine only makes the test slower, never red.

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <string>

namespace KivTestSupport {

// Generous default bound for outcomes in another process or thread.
constexpr int OutcomeBoundMs = 20000;

// Polls condition every pollMs (real time) until it answers true or boundMs pass;
// answers the last value of condition.
bool WaitUntil(const std::function<bool()>& condition, int boundMs = OutcomeBoundMs, int pollMs = 2);

// Whether every thread of the process is asleep in the kernel (state S or D in
// /proc). Together with the peer's own report that it is about to wait, this
// proves the peer is blocked, rather than guessing from a sleep that it must be.
bool ProcessIsBlocked(pid_t pid);

// Waits until ProcessIsBlocked(pid) holds on two readings in a row.
bool WaitUntilBlocked(pid_t pid, int boundMs = OutcomeBoundMs);

}  // namespace KivTestSupport
