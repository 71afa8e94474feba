#include "Platform/System/WaitObjects.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/System/Clock.h"

namespace Platform {

namespace {

// How often an object that could not give a descriptor is checked again.
constexpr int RecheckSliceMs = 5;

}  // namespace

TWaitFd& TWaitFd::operator=(TWaitFd&& other) noexcept {
    if (this != &other) {
        if (m_Owned && m_Fd >= 0)
            close(m_Fd);
        m_Fd = other.m_Fd;
        m_Owned = other.m_Owned;
        m_Drain = other.m_Drain;
        other.m_Fd = -1;
    }
    return *this;
}

TWaitFd::~TWaitFd() {
    if (m_Owned && m_Fd >= 0)
        close(m_Fd);
}

void TWaitFd::Drain() {
    if (!m_Drain || m_Fd < 0)
        return;
    char buffer[4096];
    while (read(m_Fd, buffer, sizeof buffer) > 0) {
    }
}

bool TPidfdWaitable::TryWait(bool) {
    if (m_Fd < 0)
        return false;
    pollfd p{m_Fd, POLLIN, 0};
    for (;;) {
        int rc = poll(&p, 1, 0);
        if (rc >= 0)
            return rc > 0 && (p.revents & (POLLIN | POLLHUP));
        if (errno != EINTR)
            return false;
    }
}

uint32_t WaitForObjects(std::span<IWaitable* const> objects, bool waitAll, int timeoutMs) {
    if (objects.empty())
        return WaitFailed;
    for (IWaitable* o : objects)
        if (!o)
            return WaitFailed;

    const uint64_t start = MonotonicTicks();
    // Descriptors are taken before the first check so that no signal falls between.
    std::vector<TWaitFd> arms;
    arms.reserve(objects.size());
    for (IWaitable* o : objects) arms.push_back(o->BeginWait());

    std::vector<pollfd> polls;
    std::vector<size_t> pollIndex;
    for (;;) {
        polls.clear();
        pollIndex.clear();
        bool recheck = false;
        if (!waitAll) {
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i]->TryWait(true))
                    return WaitObject0 + uint32_t(i);
            for (size_t i = 0; i < objects.size(); ++i) {
                if (arms[i].Valid()) {
                    polls.push_back({arms[i].Fd(), POLLIN, 0});
                    pollIndex.push_back(i);
                } else {
                    recheck = true;
                }
            }
        } else {
            bool all = true;
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->TryWait(false))
                    continue;
                all = false;
                // Only objects still unsignalled are slept on: a signalled process or
                // manual event stays readable and would spin the loop.
                if (arms[i].Valid()) {
                    polls.push_back({arms[i].Fd(), POLLIN, 0});
                    pollIndex.push_back(i);
                } else {
                    recheck = true;
                }
            }
            if (all) {
                bool taken = true;
                for (IWaitable* o : objects) taken = o->TryWait(true) && taken;
                if (taken)
                    return WaitObject0;
                continue;
            }
        }

        int pollMs = -1;
        if (timeoutMs >= 0) {
            uint64_t elapsed = MonotonicTicks() - start;
            if (elapsed >= uint64_t(timeoutMs))
                return WaitTimeout;
            pollMs = int(uint64_t(timeoutMs) - elapsed);
        }
        if (recheck)
            pollMs = pollMs < 0 ? RecheckSliceMs : std::min(pollMs, RecheckSliceMs);
        int rc = poll(polls.data(), polls.size(), pollMs);
        if (rc < 0 && errno != EINTR)
            return WaitFailed;
        for (size_t k = 0; k < polls.size(); ++k)
            if (polls[k].revents)
                arms[pollIndex[k]].Drain();
    }
}

}  // namespace Platform
