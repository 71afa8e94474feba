#include "Platform/System/ThreadPriority.h"

#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

int NiceOf(TThreadPriority priority) {
    switch (priority) {
        case TThreadPriority::Lowest:
            return 19;
        case TThreadPriority::BelowNormal:
            return 10;
        case TThreadPriority::Normal:
            return 0;
        case TThreadPriority::AboveNormal:
            return -10;
        case TThreadPriority::Highest:
            return -20;
    }
    return 0;
}

pid_t CurrentTid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool IsIdlePolicy() {
    return ::sched_getscheduler(0) == SCHED_IDLE;
}

// PRIO_PROCESS with a thread id sets that one thread's nice value on Linux.
int CurrentNice() {
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentTid()));
    return errno == 0 ? value : 0;
}

bool SetPolicy(int policy) {
    sched_param param{};
    param.sched_priority = 0;
    return ::sched_setscheduler(0, policy, &param) == 0;
}

// Moves the nice value towards target as far as the system lets this thread
// go: an unprivileged thread may only lower itself below its RLIMIT_NICE.
void SetNiceAtMost(int target) {
    const id_t tid = static_cast<id_t>(CurrentTid());
    if (::setpriority(PRIO_PROCESS, tid, target) == 0)
        return;
    const int current = CurrentNice();
    for (int nice = target + 1; nice < current; ++nice)
        if (::setpriority(PRIO_PROCESS, tid, nice) == 0)
            return;
}

}  // namespace

TThreadPriority SetCurrentThreadPriority(TThreadPriority priority) {
    // A thread some other code put into SCHED_IDLE comes back to the normal
    // class first; when that is refused it stays idle, the nearest step the
    // system allows.
    if (IsIdlePolicy() && !SetPolicy(SCHED_OTHER))
        return GetCurrentThreadPriority();
    SetNiceAtMost(NiceOf(priority));
    return GetCurrentThreadPriority();
}

TThreadPriority GetCurrentThreadPriority() {
    if (IsIdlePolicy())
        return TThreadPriority::Lowest;
    const int nice = CurrentNice();
    if (nice > 10)
        return TThreadPriority::Lowest;
    if (nice > 0)
        return TThreadPriority::BelowNormal;
    if (nice == 0)
        return TThreadPriority::Normal;
    if (nice >= -10)
        return TThreadPriority::AboveNormal;
    return TThreadPriority::Highest;
}

}  // namespace Platform
