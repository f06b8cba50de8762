/*
 * Runs a child program with its three standard streams connected to this process, and reads its
 * output line by line against deadlines. Start spawns the child and makes this side's descriptors
 * non-blocking, so that the other methods can wait with a limit. m_nPid is positive until the
 * child has been reaped; IsRunning or Kill does that, sets it to 0 and keeps the status. ReadLine
 * and WaitForExit also empty the standard error, because a child that fills that pipe would stop
 * and wait. zRunProgram puts these parts together for a complete run with captured output.
 */
#include "platform/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "quendle/base/log.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Gives 0 and not a negative number once the deadline has passed, because poll takes a negative
// timeout as waiting without end. Part milliseconds are dropped, so 0.9 ms left counts as 0.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Marks the descriptor as closed. Closing the same number twice could hit another file that
    // has been given that number since.
    fd = -1;
}

}  // namespace

// A child that still runs is killed and reaped, so it does not outlive its object or remain as a
// zombie.
zcChildProcess::~zcChildProcess()
{
    Kill();
}

bool zcChildProcess::Start(const std::vector<std::string>& argv, std::string& error)
{
    if (argv.empty() || argv[0].empty()) {
        error = "no program given";
        return false;
    }
    // IsRunning also reaps a previous child that has ended, so the object can be used again
    // without a call to Kill.
    if (m_nPid > 0 && IsRunning()) {
        error = "a child already runs";
        return false;
    }
    CloseAll();
    m_sOut.clear();
    m_sError.clear();
    m_nStatus = -1;

    // Standard input is a socket pair so a write to an ended child can ask for no SIGPIPE.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        // The text is made before the descriptors are closed, since close can change errno. Those
        // that were never opened are still -1 and are skipped.
        error = std::string("cannot make pipes: ") + std::strerror(errno);
        for (int* p : {in, out, err}) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
        return false;
    }
    // The child's half of the input is read-only for it.
    ::shutdown(in[1], SHUT_WR);

    // Holds pointers into the strings of argv, which have to stay unchanged until the spawn call
    // returns. The list ends with a null pointer, as exec requires.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives copies without the close-on-exec flag, so 0, 1 and 2 stay open in the new program
    // while the originals close.
    posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Actions run in the order they were added, so this one comes last: earlier, it would close
    // the descriptors that the dup2 steps copy. It keeps files this program opened without
    // close-on-exec out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with default signal handling whatever this program ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives exec too. A SIGTERM blocked by the calling thread would stay
    // blocked in the child, and the request from Terminate would have no effect.
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (m_bOwnGroup) {
        // Group 0 makes the child the leader of a new group whose number is its own pid, which is
        // why Kill and Terminate can signal the group with -pid.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself, so the
    // message below uses rc and not errno.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends have to be closed here. While this process held a write end of the output
    // pipes, reading them would never come to an end of file.
    CloseFd(in[1]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (rc != 0) {
        error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        CloseFd(in[0]);
        CloseFd(out[0]);
        CloseFd(err[0]);
        return false;
    }
    m_nPid = pid;
    m_fdIn = in[0];
    m_fdOut = out[0];
    m_fdErr = err[0];
    ::shutdown(m_fdIn, SHUT_RD);
    // Affects this side only; the child's ends are separate open files and keep blocking as
    // programs expect.
    for (int fd : {m_fdIn, m_fdOut, m_fdErr})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool zcChildProcess::IsRunning()
{
    if (m_nPid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_nPid, &status, WNOHANG);
    if (r == 0)
        return true;
    if (r == m_nPid)
        m_nStatus = status;
    // After reaping, the system may give the pid to another process, so it must not be signalled
    // or waited for again. If waitpid failed, the status stays at the -1 that Start set.
    m_nPid = 0;
    return false;
}

// Sends all bytes or returns false; after false, a part of them may already have reached the
// child. The limit covers the whole call and not each send, and empty input succeeds if the input
// is open.
bool zcChildProcess::Write(std::string_view bytes, int timeoutMs)
{
    if (m_fdIn < 0)
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!bytes.empty()) {
        const ssize_t n = ::send(m_fdIn, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The socket buffer is full. The rest waits until the child has read some: if 60000 of
        // 100000 bytes went out, the loop goes on with the last 40000.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_fdIn, POLLOUT, 0};
            const int left = MsLeft(deadline);
            if (left == 0 || ::poll(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP)))
                return false;
            continue;
        }
        return false;  // EPIPE and the like: the child's input is gone
    }
    return true;
}

// The child reads an end of file after the bytes already sent, and later calls of Write return
// false.
void zcChildProcess::CloseInput()
{
    CloseFd(m_fdIn);
}

void zcChildProcess::DrainError()
{
    char buffer[4096];
    while (m_fdErr >= 0) {
        const ssize_t n = ::read(m_fdErr, buffer, sizeof buffer);
        if (n > 0) {
            // Bytes past the limit are still read, then dropped, so the child does not stall: with
            // 10 bytes of room and 4096 read, 10 are kept. The comparison keeps the unsigned
            // subtraction from wrapping.
            const size_t room = kMaxErrorBytes > m_sError.size() ? kMaxErrorBytes - m_sError.size() : 0;
            m_sError.append(buffer, std::min(room, static_cast<size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            CloseFd(m_fdErr);
        return;
    }
}

// Meant for use after zREAD_ENDED. Taken earlier, it could split a line whose rest is still to
// come. The swap empties the buffer, so the text is handed out once.
std::string zcChildProcess::TakeUnfinishedLine()
{
    std::string rest;
    rest.swap(m_sOut);
    return rest;
}

// The reference is to the member itself, so its text can grow with later reads and is cleared by
// the next Start.
const std::string& zcChildProcess::GetErrorText()
{
    DrainError();
    return m_sError;
}

zcChildProcess::eRead zcChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered come first, even with no time left or the output closed. From
        // "a\nbc" the call returns "a" and keeps "bc", which, if the output then ends, is left for
        // TakeUnfinishedLine.
        const size_t nl = m_sOut.find('\n');
        if (nl != std::string::npos) {
            line.assign(m_sOut, 0, nl);
            m_sOut.erase(0, nl + 1);
            return zREAD_LINE;
        }
        if (m_fdOut < 0)
            return zREAD_ENDED;
        pollfd p[2] = {{m_fdOut, POLLIN, 0}, {m_fdErr, POLLIN, 0}};
        const int r = ::poll(p, m_fdErr >= 0 ? 2 : 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return zREAD_TIMEOUT;
        if (m_fdErr >= 0 && p[1].revents)
            DrainError();
        // A closed pipe is reported here as well; the read then returns 0, the descriptor is
        // closed, and the next round returns zREAD_ENDED.
        if (p[0].revents) {
            char buffer[8192];
            const ssize_t n = ::read(m_fdOut, buffer, sizeof buffer);
            if (n > 0)
                m_sOut.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                CloseFd(m_fdOut);
        }
    }
}

// Looks at the child before the clock, so a timeout of 0 is a single check. Only the standard
// error is read meanwhile; a child blocked on a full output pipe would use up the time, so
// zRunProgram calls this after the output has ended.
bool zcChildProcess::WaitForExit(int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!IsRunning())
            return true;
        DrainError();
        if (MsLeft(deadline) == 0)
            return false;
        // Sleeps in steps so an end is seen soon; a child has no descriptor to wait on.
        ::usleep(2000);
    }
}

void zcChildProcess::Kill()
{
    if (m_nPid > 0) {
        ::kill(m_bOwnGroup ? -m_nPid : m_nPid, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught or ignored, so this wait has no time limit; it is repeated when
        // a signal interrupts it.
        while (::waitpid(m_nPid, &status, 0) < 0 && errno == EINTR) {
        }
        m_nStatus = status;
        m_nPid = 0;
    }
    CloseAll();
}

void zcChildProcess::Terminate(int graceMs)
{
    // A copy, because WaitForExit sets m_nPid to 0 when it reaps the child, and the group number
    // is still needed after that.
    const pid_t pid = m_nPid;
    if (pid > 0 && IsRunning()) {
        ::kill(m_bOwnGroup ? -pid : pid, SIGTERM);
        // When the program itself ended, helpers of its group that ignored the request go too.
        if (WaitForExit(graceMs) && m_bOwnGroup)
            ::kill(-pid, SIGKILL);
    }
    Kill();
}

void zcChildProcess::CloseAll()
{
    CloseFd(m_fdIn);
    CloseFd(m_fdOut);
    CloseFd(m_fdErr);
}

namespace {

// Appends to `lines`. "a\r\nb" gives "a" and "b"; a closing newline adds no empty line, so "a\n"
// gives one line, and empty text gives none.
void SplitLines(const std::string& text, std::vector<std::string>& lines)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
}

std::string CommandForLog(const std::vector<std::string>& argv)
{
    std::string out;
    for (const std::string& a : argv) {
        if (!out.empty())
            out += ' ';
        out += '"' + a + '"';
    }
    return out;
}

}  // namespace

zsProgramRun zRunProgram(const std::vector<std::string>& argv, int timeoutMs)
{
    // An empty function as the hook means the run cannot be cancelled.
    return zRunProgram(argv, timeoutMs, zfnProgramWait());
}

// Blocks until the run is over. A failed start returns with bStarted unset and the reason in
// sStartError. Later, at most one of bCancelled and bTimedOut is set, and nExitCode is changed
// only when the program ended by itself with an exit code.
zsProgramRun zRunProgram(const std::vector<std::string>& argv, int timeoutMs, const zfnProgramWait& keepWaiting)
{
    zsProgramRun run;
    const std::string command = CommandForLog(argv);
    moLog("EXEC:%s", command.c_str());
    zcChildProcess child;
    // With a group of its own, a kill also reaches helpers the program started.
    child.SetOwnProcessGroup(true);
    if (!child.Start(argv, run.sStartError)) {
        moLogError("EXEC FAILED: %s", run.sStartError.c_str());
        return run;
    }
    run.bStarted = true;
    // A program that reads its standard input gets an end of file at once and does not wait for
    // input.
    child.CloseInput();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    bool ended = false;
    size_t kept = 0;
    Clock::time_point nextHook = Clock::now();
    for (;;) {
        // The hook runs on time, not per line, so a chatty program is no busier than a quiet one.
        if (keepWaiting && Clock::now() >= nextHook) {
            if (!keepWaiting()) {
                run.bCancelled = true;
                break;
            }
            nextHook = Clock::now() + std::chrono::milliseconds(50);
        }
        std::string line;
        // Short waits, so an ended program is noticed even while a helper keeps its output open.
        const zcChildProcess::eRead r = child.ReadLine(line, std::min(50, MsLeft(deadline)));
        if (r == zcChildProcess::zREAD_LINE) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Each line counts 32 bytes more than its text, so a flood of empty lines reaches the
            // limit too: 1000 of them count as 32000. The sum only grows, so after the first
            // dropped line all later ones here are dropped as well, though still read.
            kept += line.size() + 32;
            if (kept <= zsProgramRun::kMaxOutputBytes)
                run.asOutput.push_back(std::move(line));
            else
                run.bOutputCut = true;
            continue;
        }
        if (r == zcChildProcess::zREAD_ENDED) {
            std::string rest = child.TakeUnfinishedLine();
            if (!rest.empty())
                SplitLines(rest, run.asOutput);
            // The output can close before the program ends. It gets the time that is left, and if
            // it still runs then, the run counts as timed out.
            ended = child.WaitForExit(MsLeft(deadline));
            break;
        }
        if (!child.IsRunning()) {
            // Whatever arrived before the end, then stop waiting for the output to close.
            while (child.ReadLine(line, 0) == zcChildProcess::zREAD_LINE)
                SplitLines(line + "\n", run.asOutput);
            ended = true;
            break;
        }
        if (MsLeft(deadline) == 0)
            break;
    }
    if (run.bCancelled) {
        child.Terminate(2000);
        moLogError("EXEC CANCELLED, ended: %s", command.c_str());
    } else if (!ended) {
        run.bTimedOut = true;
        child.Kill();
        moLogError("EXEC TIMED OUT after %d ms, killed: %s", timeoutMs, command.c_str());
    }
    // After Kill or Terminate the descriptors are closed, so this gives what ReadLine and
    // WaitForExit had already collected.
    SplitLines(child.GetErrorText(), run.asErrors);
    const int status = child.GetExitStatus();
    // A program ended by a signal has no exit code, so nExitCode keeps its initial value.
    if (!run.bTimedOut && !run.bCancelled && status >= 0 && WIFEXITED(status))
        run.nExitCode = WEXITSTATUS(status);
    moLog("EXEC COMPLETED [RETURN CODE %d]", run.nExitCode);
    // The first lines of each stream: enough to tell what happened without flooding the log.
    constexpr size_t kLogged = 100;
    for (size_t i = 0; i < std::min(kLogged, run.asOutput.size()); ++i)
        moLog("EXEC_OUTPUT[%d]:%s", static_cast<int>(i), run.asOutput[i].c_str());
    if (run.asOutput.size() > kLogged)
        moLog("EXEC_OUTPUT: %zu more lines not logged", run.asOutput.size() - kLogged);
    for (size_t i = 0; i < std::min(kLogged, run.asErrors.size()); ++i)
        moLog("EXEC_ERRORS[%d]:%s", static_cast<int>(i), run.asErrors[i].c_str());
    if (run.asErrors.size() > kLogged)
        moLog("EXEC_ERRORS: %zu more lines not logged", run.asErrors.size() - kLogged);
    return run;
}
