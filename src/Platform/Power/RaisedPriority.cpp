// Scheduling priority raised for a short piece of work (the start view).
//
// Linux keeps the nice value per thread: the process's priority is that of its
// main thread (whose id is the process id), the calling thread's is set by its
// own id. Real-time policies through pthread_setschedparam would need rights
// a desktop program does not have, and a real-time UI thread could starve the
// machine, so both raises are nice values.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Power/Power.h"
#include "Platform/System/Process.h"

namespace Platform {
namespace {

// The high priority class, and the highest thread priority two steps above it.
constexpr int HighProcessNice = -5;
constexpr int HighestThreadNice = -7;

// Reads a nice value; false when it cannot be read (-1 is a valid value).
bool ReadNice(int id, int& nice) {
    errno = 0;
    int value = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    if (value == -1 && errno != 0)
        return false;
    nice = value;
    return true;
}

// Lowers the nice value to target; a refusal leaves it as it was.
bool Raise(int id, int current, int target) {
    return target < current && setpriority(PRIO_PROCESS, static_cast<id_t>(id), target) == 0;
}

}  // namespace

TRaisedPriority::TRaisedPriority() : m_ThreadId(CurrentThreadId()) {
    int process = CurrentProcessId();
    bool processKnown = ReadNice(process, m_ProcessNice);
    bool threadKnown = ReadNice(m_ThreadId, m_ThreadNice);
    m_ProcessRaised = processKnown && Raise(process, m_ProcessNice, HighProcessNice);
    int threadNow = m_ThreadNice;
    m_ThreadRaised =
        threadKnown && ReadNice(m_ThreadId, threadNow) && Raise(m_ThreadId, threadNow, HighestThreadNice);
}

TRaisedPriority::~TRaisedPriority() {
    // In the reverse order, so that on the main thread (the process's own
    // thread) the value it had before comes back last.
    if (m_ThreadRaised)
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_ThreadId), m_ThreadNice);
    if (m_ProcessRaised)
        setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentProcessId()), m_ProcessNice);
}

}  // namespace Platform
