#pragma once
// The one way tests start a child process: from an argument vector, with the
// child's standard input and output on pipes so a test can steer a peer program
// line by line. Every read and wait is bounded, so a test never hangs on a peer
// that stopped answering; the destructor kills (SIGKILL) and reaps a child that
// is still running, so no test leaves a process behind.

#include <sys/types.h>
#include <string>
#include <vector>

namespace KivTestSupport {

class TChildProcess {
public:
    struct TOptions {
        bool PipeStdin = true;     // else /dev/null
        bool PipeStdout = true;    // else inherited
        bool QuietStderr = false;  // stderr to /dev/null
    };

    // Starts argv[0] with argv; raises std::runtime_error when it cannot start.
    explicit TChildProcess(const std::vector<std::string>& argv);
    TChildProcess(const std::vector<std::string>& argv, TOptions options);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Sends one line (a newline is added); raises when the child's input is closed.
    void Send(const std::string& line);
    // The next line of the child's output, "<no answer>" after timeoutMs, "<eof>" at its end.
    std::string ReadLine(int timeoutMs = 20000);
    // Send + ReadLine.
    std::string Ask(const std::string& line, int timeoutMs = 20000);
    // Reads lines until one holds part; answers it, or "" when the bound passes or output ends.
    std::string WaitForLine(const std::string& part, int timeoutMs = 20000);

    // Closes the child's standard input (a peer reading commands sees its end).
    void CloseInput();
    // Waits for the child to end on its own; answers whether it did within timeoutMs.
    bool Wait(int timeoutMs = 20000);
    // SIGKILL and reap: every lock and mapping of the child is gone afterwards.
    void Kill();
    // Sends a signal without waiting.
    void Signal(int signal);

    pid_t Pid() const { return m_Pid; }
    bool Running() const { return m_Pid > 0; }
    // The exit status (as waitpid gives it) once the child was reaped, else -1.
    int Status() const { return m_Status; }
    // Exit code when the child exited normally, else -1.
    int ExitCode() const;

private:
    void Start(const std::vector<std::string>& argv, TOptions options);

    pid_t m_Pid = -1;
    int m_In = -1;
    int m_Out = -1;
    int m_Status = -1;
    std::string m_Buffer;
};

}  // namespace KivTestSupport
