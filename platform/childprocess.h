#pragma once
// zcChildProcess: a program started from an argument vector (no shell) with its standard input,
// output and error connected to this process, and ended by its own process ID.
//
// Contract: Start runs argv[0] (found on PATH when it has no "/") with argv as given; the child
// keeps none of this process's other descriptors. Writing to a child that has ended fails instead
// of raising a signal. ReadLine never waits longer than its limit. The standard error is collected
// as it comes (up to kMaxErrorBytes, the rest dropped) so a chatty child never blocks on it. The
// destructor ends a child still running (SIGKILL to its PID) and reaps it. Not thread-safe: one
// owner at a time.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class zcChildProcess
{
public:
    static constexpr size_t kMaxErrorBytes = 64 * 1024;

    enum eRead
    {
        zREAD_LINE,     ///< a whole line arrived (without its "\n")
        zREAD_TIMEOUT,  ///< nothing whole within the limit; the child still runs
        zREAD_ENDED,    ///< the child closed its output (ended or about to); see TakeUnfinishedLine
    };

    zcChildProcess() = default;
    zcChildProcess(const zcChildProcess&) = delete;
    zcChildProcess& operator=(const zcChildProcess&) = delete;
    ~zcChildProcess();

    /// With true before Start the child leads a process group of its own and Kill ends the whole
    /// group (programs that start helpers of their own leave none behind).
    void SetOwnProcessGroup(bool own) { m_bOwnGroup = own; }

    /// Starts the program. False with `error` set when argv is empty, a child already runs, or the
    /// program cannot be started (not found, not executable).
    bool Start(const std::vector<std::string>& argv, std::string& error);
    /// True while the started child has not ended (reaps it when it has).
    bool IsRunning();
    /// The child's process ID; 0 when none was started or it was reaped.
    pid_t GetPid() const { return m_nPid; }
    /// The exit status as waitpid gives it, once the child has ended and was reaped; -1 before.
    int GetExitStatus() const { return m_nStatus; }

    /// Writes all of `bytes` to the child's standard input within `timeoutMs`. False when the
    /// child's input is closed or full for longer than the limit.
    bool Write(std::string_view bytes, int timeoutMs);
    /// Closes the child's standard input (it then reads end of file).
    void CloseInput();
    /// The next line of the child's standard output, waiting at most `timeoutMs` (0: only what has
    /// arrived). A "\r" before the "\n" is kept.
    eRead ReadLine(std::string& line, int timeoutMs);
    /// Output read after the last whole line (a last line without "\n"); hands it over.
    std::string TakeUnfinishedLine();
    /// What the child wrote to its standard error so far.
    const std::string& GetErrorText();

    /// Waits up to `timeoutMs` for the child to end by itself; true when it has (and was reaped).
    bool WaitForExit(int timeoutMs);
    /// Ends the child now: SIGKILL to its own PID (to its group with SetOwnProcessGroup), then
    /// reaps it. Nothing when none runs.
    void Kill();
    /// Asks the child to end (SIGTERM, to its group with SetOwnProcessGroup), waits up to
    /// `graceMs` for it, then kills it as Kill does. Always leaves no child running.
    void Terminate(int graceMs);

private:
    void DrainError();
    void CloseAll();

    bool m_bOwnGroup = false;
    pid_t m_nPid = 0;
    int m_nStatus = -1;
    int m_fdIn = -1;
    int m_fdOut = -1;
    int m_fdErr = -1;
    std::string m_sOut;    ///< output read but not yet returned as lines
    std::string m_sError;
};

/// What one synchronous run of a program gave.
struct zsProgramRun
{
    /// Output kept at most (bytes, counting 32 a line for its keeping); the rest is read and dropped.
    static constexpr size_t kMaxOutputBytes = 8 * 1024 * 1024;

    bool bStarted = false;   ///< false: the program could not be started (sStartError says why)
    bool bTimedOut = false;  ///< the time limit was reached and the program was killed
    bool bCancelled = false; ///< the caller's wait hook asked to stop and the program was ended
    int nExitCode = -1;      ///< the exit code; -1 when it did not end by itself (signal, kill)
    std::vector<std::string> asOutput;  ///< standard output, one entry per line ("\r\n" ends too)
    bool bOutputCut = false;            ///< more output came than kMaxOutputBytes
    std::vector<std::string> asErrors;  ///< standard error likewise (at most kMaxErrorBytes of it)
    std::string sStartError;

    /// Started, ended by itself within the limit, exit code 0.
    bool Succeeded() const { return bStarted && !bTimedOut && !bCancelled && nExitCode == 0; }
};

/// Runs argv (no shell; argv[0] found on PATH when it has no "/") and waits for it, reading its
/// output as lines; its standard input is closed at once. After `timeoutMs` the program and every
/// process of its group are killed and the run counts as timed out. Output still held open by a
/// helper the program left running is not waited for once the program itself has ended. Logs the
/// command ("EXEC:"), its result and the first 100 lines of each stream. Safe on any thread (each
/// run has its own child).
zsProgramRun zRunProgram(const std::vector<std::string>& argv, int timeoutMs);

/// Called about every 50 ms while a program runs (a window keeps handling its events there);
/// returning false ends the program.
using zfnProgramWait = std::function<bool()>;

/// zRunProgram that calls `keepWaiting` while it waits. When the hook returns false the program
/// and its group get SIGTERM, then SIGKILL after two seconds; the run counts as cancelled (exit
/// code -1, no success). An empty hook makes it the plain zRunProgram.
zsProgramRun zRunProgram(const std::vector<std::string>& argv, int timeoutMs, const zfnProgramWait& keepWaiting);
