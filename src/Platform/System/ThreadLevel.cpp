#include "Platform/System/ThreadLevel.h"

#include <errno.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

id_t CurrentTid() {
    return static_cast<id_t>(::syscall(SYS_gettid));
}

// The lowest nice value RLIMIT_NICE lets an unprivileged thread reach.
int32_t LowestAllowedNice() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0)
        return 20;
    if (limit.rlim_cur == RLIM_INFINITY)
        return -20;
    return 20 - static_cast<int32_t>(limit.rlim_cur > 40 ? 40 : limit.rlim_cur);
}

// Whether this process may raise a thread beyond its RLIMIT_NICE
// (CAP_SYS_NICE). A throw-away thread tries it, so no thread that does real
// work is ever moved by the question.
bool MayRaiseAnyThread() {
    static std::once_flag once;
    static bool answer = false;
    std::call_once(once, [] {
        std::thread probe([] {
            const id_t tid = CurrentTid();
            errno = 0;
            const int current = ::getpriority(PRIO_PROCESS, tid);
            if (errno != 0)
                return;
            if (current > -20)
                answer = ::setpriority(PRIO_PROCESS, tid, current - 1) == 0;
            else
                answer = true;
        });
        probe.join();
    });
    return answer;
}

std::atomic<bool> g_RaiseRefusalLogged{false};

}  // namespace

int32_t NiceOfThreadLevel(int32_t level) {
    if (level >= 2)
        return -10;
    switch (level) {
        case 1:
            return -5;
        case 0:
            return 0;
        case -1:
            return 5;
        case -2:
            return 10;
        default:
            return 19;
    }
}

int32_t CurrentThreadNice() {
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, CurrentTid());
    return errno == 0 ? value : 0;
}

bool MayReturnToLevel(int32_t level) {
    const int32_t nice = NiceOfThreadLevel(level);
    return nice >= LowestAllowedNice() || MayRaiseAnyThread();
}

bool SetCurrentThreadLevel(int32_t level) {
    const int32_t target = NiceOfThreadLevel(level);
    // PRIO_PROCESS with a thread id sets that one thread's nice value on Linux.
    if (::setpriority(PRIO_PROCESS, CurrentTid(), target) == 0)
        return CurrentThreadNice() == target;
    if (!g_RaiseRefusalLogged.exchange(true))
        std::fprintf(stderr, "thread priority: level %d (nice %d) refused, the thread keeps nice %d\n",
                     static_cast<int>(level), static_cast<int>(target),
                     static_cast<int>(CurrentThreadNice()));
    return false;
}

}  // namespace Platform
