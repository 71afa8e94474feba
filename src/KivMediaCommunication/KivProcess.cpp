#include "KivMediaCommunication/KivProcess.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"

TKivProcess::TKivProcess(std::unique_ptr<Platform::TProcess> process, int processId)
    : m_Process(std::move(process)), m_ProcessId(processId) {}

std::unique_ptr<TKivProcess> TKivProcess::Start(const std::string& File, const std::string& Params,
                                                bool KeepHandle, bool WaitForIdle, uint32_t IdleTimeoutMs) {
    std::vector<std::string> argv = Platform::SplitCommandLine(Params);
    argv.insert(argv.begin(), KivNativePath(File));
    Platform::TStartOptions options;
    options.WaitForIdle = WaitForIdle;
    options.IdleTimeoutMs = std::min(IdleTimeoutMs, KIV_MAX_IDLE_WAIT_MS);
    std::string error;
    auto process = Platform::StartProcess(argv, options, &error);
    if (!process) {
        DWriteLn("TKivProcess.Execute: " + error);
        return nullptr;
    }
    int pid = process->Pid();
    if (!KeepHandle)
        process.reset();
    return std::unique_ptr<TKivProcess>(new TKivProcess(std::move(process), pid));
}

std::unique_ptr<TKivProcess> TKivProcess::Execute(const std::string& File, const std::string& Params, bool,
                                                  uint32_t, int, bool KeepHandle, uint32_t IdleTimeoutMs) {
    return Start(File, Params, KeepHandle, true, IdleTimeoutMs);
}

std::unique_ptr<TKivProcess> TKivProcess::ExecuteAsync(const std::string& File, const std::string& Params,
                                                       bool, uint32_t, int, bool KeepHandle) {
    return Start(File, Params, KeepHandle, false, 0);
}

bool TKivProcess::Wait(int TimeoutMs) {
    return !m_Process || m_Process->Wait(TimeoutMs);
}

bool TKivProcess::GetExitCode(int& ExitCode) {
    return m_Process && m_Process->GetExitCode(ExitCode);
}

bool TKivProcess::Terminate() {
    return m_Process && m_Process->Terminate();
}

Platform::TWaitFd TKivProcess::BeginWait() {
    return m_Process ? m_Process->BeginWait() : Platform::TWaitFd();
}

bool TKivProcess::TryWait(bool consume) {
    return !m_Process || m_Process->TryWait(consume);
}

bool KivWinExec(const std::string& CmdLine, int) {
    std::vector<std::string> argv = Platform::SplitCommandLine(CmdLine);
    if (argv.empty())
        return false;
    argv[0] = KivNativePath(argv[0]);
    std::string error;
    auto process = Platform::StartProcess(argv, {}, &error);
    if (!process)
        DWriteLn("KivWinExec: " + error);
    return process != nullptr;
}
