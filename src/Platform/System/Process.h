#pragma once
// Starting programs and waiting for them.
//
// Programs start from an argument vector with posix_spawn, never through a
// shell. A start either fails (the program could not be executed; the error
// says why) or hands back a TProcess: a pidfd, which turns readable when the
// process ends, so it can take part in waits together with events
// (WaitObjects.h).
//
// "Until input idle": a starter that asks for it passes the child a socket in
// the environment variable KIV_READY_FD; the child's message loop writes one
// byte to it when it first runs out of work (ReportProcessReady). A child that
// never runs a loop is waited for until it ends or the bounded wait passes.
//
// Time-outs here run on the real monotonic clock, as every wait on another
// process does (see WaitObjects.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/System/WaitObjects.h"

namespace Platform {

// A started child process. Owns its pidfd. The child is reaped when its exit
// code is first asked for after it ended, or when the handle goes; a child
// still running then is reaped by a background thread once it ends.
class TProcess : public IWaitable {
public:
    TProcess(int pid, int pidfd) : m_Pid(pid), m_Fd(pidfd) {}
    ~TProcess() override;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    int Pid() const { return m_Pid; }
    // The pidfd, for poll-based waits that combine processes with other objects.
    int Fd() const { return m_Fd; }

    // True once the process has ended (timeoutMs 0 checks, WaitInfinite waits).
    bool Wait(int timeoutMs);
    bool IsRunning() { return !Wait(0); }
    // The exit status once ended: the code passed to exit, or 128 + the signal
    // that killed it. False while the process runs.
    bool GetExitCode(int& code);
    // Sends a signal (SIGKILL to end it at once). False when it has ended.
    bool Signal(int signal);
    // Ends it at once (SIGKILL).
    bool Terminate();

    TWaitFd BeginWait() override;
    bool TryWait(bool consume) override;

private:
    int m_Pid;
    int m_Fd;
    bool m_Reaped = false;
    int m_ExitCode = 0;
};

struct TStartOptions {
    // Wait until the child's loop first goes idle, it ends, or IdleTimeoutMs.
    bool WaitForIdle = false;
    uint32_t IdleTimeoutMs = 30000;
    // Working folder of the child; empty: ours.
    std::string Directory;
};

// Starts argv[0] (resolved by ResolveProgram) with argv. Null with *error set
// (when given) when it could not be started, e.g. the file is missing or not
// executable.
std::unique_ptr<TProcess> StartProcess(const std::vector<std::string>& argv,
                                       const TStartOptions& options = {}, std::string* error = nullptr);

// The native file of a program name: a path as it stands when it names an
// executable file; a bare "Name.exe" or "Name" the executable beside the
// running one. A trailing ".exe" is dropped when only the name without it
// exists, and components that do not exist as written are matched without
// regard to ASCII case, so "/OPT/KIV/KIVPHOTO.EXE" finds "/opt/kiv/KivPhoto".
// Empty when nothing matches.
std::string ResolveProgram(const std::string& file);

// The calling process's and thread's ids, as the kernel numbers them.
int CurrentProcessId();
int CurrentThreadId();

// The running program's executable file and its folder.
std::string ExecutablePath();
std::string ExecutableFolder();

// Splits a command line into arguments as the suite's programs expect:
// blanks separate, double quotes group (a doubled quote inside quotes is one
// quote). No shell syntax is interpreted.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Tells a starter waiting "until input idle" that this process is ready; only
// the first call does something. The message loop calls it.
void ReportProcessReady();

}  // namespace Platform
