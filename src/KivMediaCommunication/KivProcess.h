#pragma once
// Unit Kivprocess: starting the suite's programs. A started program is a
// waitable object (KivWaitForMultipleObjects), so a wait for a bus client can
// end when the program it started ends.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/Object.h"
#include "Platform/System/Process.h"
#include "Platform/System/WaitObjects.h"

// Accepted for the callers' sake; programs always start with normal priority
// and decide about their own windows.
constexpr uint32_t NORMAL_PRIORITY_CLASS = 0x20;
constexpr int SW_SHOWNORMAL = 1;
// A wait "until input idle" without limit is bounded to this.
constexpr uint32_t KIV_MAX_IDLE_WAIT_MS = 30000;

class TKivProcess : public TObject, public Platform::IWaitable {
public:
    // Starts File (a suite path or "Name.exe", resolved beside the running
    // program) with Params split into arguments (blanks, double quotes; no
    // shell), and waits until the program's loop is first idle, it ends, or
    // IdleTimeoutMs passes (at most KIV_MAX_IDLE_WAIT_MS). nullptr when it
    // could not be started. InheritHandles: the suite's descriptors are never
    // inherited, whatever it says. KeepHandle false: the answer is only
    // whether it started, and the object is not waitable (Wait answers true).
    static std::unique_ptr<TKivProcess> Execute(const std::string& File, const std::string& Params,
                                                bool InheritHandles, uint32_t PriorityClass, int ShowCmd,
                                                bool KeepHandle, uint32_t IdleTimeoutMs);
    // Execute without waiting for the program.
    static std::unique_ptr<TKivProcess> ExecuteAsync(const std::string& File, const std::string& Params,
                                                     bool InheritHandles, uint32_t PriorityClass, int ShowCmd,
                                                     bool KeepHandle);

    int GetProcessId() const { return m_ProcessId; }
    // True once the program has ended (0 checks, -1 waits without limit).
    bool Wait(int TimeoutMs);
    // The exit code once ended; false while it runs.
    bool GetExitCode(int& ExitCode);
    // Ends the program at once.
    bool Terminate();

    Platform::TWaitFd BeginWait() override;
    bool TryWait(bool consume) override;

private:
    TKivProcess(std::unique_ptr<Platform::TProcess> process, int processId);
    static std::unique_ptr<TKivProcess> Start(const std::string& File, const std::string& Params,
                                              bool KeepHandle, bool WaitForIdle, uint32_t IdleTimeoutMs);

    std::unique_ptr<Platform::TProcess> m_Process;
    int m_ProcessId;
};

// Starts the program of a command line (its first argument; the rest are
// its arguments), without waiting. True when it started.
bool KivWinExec(const std::string& CmdLine, int ShowCmd);
