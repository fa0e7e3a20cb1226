/*
 * Runs a command or merely records it, depending on a process-wide mode. RunCommand turns away an
 * empty vector or program name, then passes the rest to Record or Execute, which fill the same
 * kind of result. Record logs the command and looks for a reply, first in memory and then in a
 * file. Execute forks, feeds the input and drains the output in one poll loop under a deadline,
 * then reaps the child. The mode, the recorded list and the replies are globals without a lock.
 */
#include "platform/board/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/board/paths.h"
#include "platform/board/unique_fd.h"

namespace qvx::board {
namespace {

constexpr size_t kMaxOutput = 64 * 1024;

// Until a mode is chosen, commands are recorded and not run.
CommandMode g_mode = CommandMode::Record;
std::vector<std::vector<std::string>> g_recorded;
std::map<std::string, std::pair<int, std::string>> g_replies;

// Unscaled time, so the limit on a real program does not shrink with the clock factor.
int64_t RealNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void AppendToLog(const std::string& line) {
    if (!MakeParentDirs(kPathCommandLog)) return;
    CUniqueFd fd(
        open(BoardPath(kPathCommandLog).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd) return;
    std::string text = line + "\n";
    // One write per line: O_APPEND keeps lines of several processes whole.
    ssize_t n = write(fd.get(), text.data(), text.size());
    (void)n;
}

// The reply a simulator left for the program; false when there is none or it is not one.
bool ReplyFromFile(const std::string& program, CommandResult& r) {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole name is kept;
    // "/bin/ping" gives "ping".
    std::string name = program.substr(program.rfind('/') + 1);
    if (name.empty() || name[0] == '.') return false;
    CUniqueFd fd(open((BoardPath(kPathRecordedReplies) + "/" + name).c_str(),
                      O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return false;
    std::string text;
    char buf[4096];
    ssize_t n;
    // The 16 spare bytes leave room for the status line ahead of a full-sized output.
    while (text.size() < kMaxOutput + 16 && (n = read(fd.get(), buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    size_t end = text.find('\n');
    // The status line must have one to four characters, which also keeps the sum below far from
    // overflowing.
    if (end == std::string::npos || end == 0 || end > 4) return false;
    int status = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        status = status * 10 + (text[i] - '0');
    }
    if (status > 255) return false;
    // The result is touched only after all checks, so a refused file leaves the caller's status 0
    // and empty output in place.
    r.exitStatus = status;
    r.output = text.substr(end + 1, kMaxOutput);
    return true;
}

CommandResult Record(const std::vector<std::string>& argv) {
    g_recorded.push_back(argv);
    AppendToLog(FormatCommandLine(argv));
    CommandResult r;
    r.started = true;
    r.exitStatus = 0;
    // Matches the full text of argv[0], unlike the reply file: a reply set for "ping" does not
    // answer "/bin/ping".
    auto it = g_replies.find(argv[0]);
    if (it != g_replies.end()) {
        r.exitStatus = it->second.first;
        r.output = it->second.second;
    } else {
        ReplyFromFile(argv[0], r);
    }
    return r;
}

CommandResult Execute(const std::vector<std::string>& argv, std::string_view input,
                      double timeoutSeconds) {
    CommandResult r;
    CUniqueFd childIn, inFd, outFd, childOut;
    if (!MakePipe(childIn, inFd) || !MakePipe(outFd, childOut)) return r;
    // Built before the fork, so the child has nothing to allocate. The pointers refer to argv's
    // own strings, which must stay unchanged until execvp.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        dup2(childIn.get(), 0);
        dup2(childOut.get(), 1);
        dup2(childOut.get(), 2);
        // The controller's own signal handlers must not run in the command.
        signal(SIGTERM, SIG_DFL);
        signal(SIGUSR1, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. The status 127
        // tells the parent that execvp failed.
        _exit(127);
    }
    // The child's ends are its own now: without closing them here the output would never end.
    childIn.reset();
    childOut.reset();
    // Neither end may block: a child that stops reading its input until its output is drained
    // would otherwise deadlock with this loop.
    fcntl(inFd.get(), F_SETFL, O_NONBLOCK);
    fcntl(outFd.get(), F_SETFL, O_NONBLOCK);

    size_t written = 0;
    // With no input, closing at once lets the child see end of file instead of waiting.
    if (input.empty()) inFd.reset();
    int64_t deadline = RealNowMs() + static_cast<int64_t>(timeoutSeconds * 1000.0);
    while (outFd || inFd) {
        int64_t left = deadline - RealNowMs();
        if (left <= 0) {
            r.timedOut = true;
            break;
        }
        pollfd fds[2];
        int n = 0;
        if (outFd) fds[n++] = {outFd.get(), POLLIN, 0};
        if (inFd) fds[n++] = {inFd.get(), POLLOUT, 0};
        // Waits at most a second at a time; a poll that returns nothing goes back to the deadline
        // check.
        int rc = poll(fds, static_cast<nfds_t>(n), static_cast<int>(left > 1000 ? 1000 : left));
        if (rc < 0 && errno != EINTR) break;
        if (rc <= 0) continue;
        for (int i = 0; i < n; ++i) {
            if (fds[i].fd == outFd.get() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[4096];
                ssize_t got = read(outFd.get(), buf, sizeof buf);
                if (got > 0) {
                    // Output past the limit is still read but dropped, so the child does not stall
                    // on a full pipe. With 65,000 bytes held, a read of 4,096 adds 536.
                    size_t room = kMaxOutput - r.output.size();
                    r.output.append(
                        buf, static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room);
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    outFd.reset();
                }
            } else if (fds[i].fd == inFd.get() &&
                       (fds[i].revents & (POLLOUT | POLLHUP | POLLERR))) {
                ssize_t put = (fds[i].revents & POLLOUT) ? write(inFd.get(), input.data() + written,
                                                                 input.size() - written)
                                                         : -1;
                // A write may take just part of the input; the next one continues from this
                // offset.
                if (put > 0) written += static_cast<size_t>(put);
                if (put < 0 && errno == EAGAIN) continue;
                if (put < 0 || written == input.size()) inFd.reset();
            }
        }
    }
    inFd.reset();
    outFd.reset();
    if (r.timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that exits with 127 counts as not started, though exitStatus still receives 127. One
    // ended by a signal counts as started and keeps -1.
    r.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    if (!r.timedOut && WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    return r;
}

}  // namespace

void InitCommandsFromEnvironment() {
    const char* env = std::getenv("QVX_COMMANDS");
    if (env != nullptr && std::strcmp(env, "run") == 0) {
        g_mode = CommandMode::Run;
    } else if (env != nullptr && std::strcmp(env, "record") == 0) {
        g_mode = CommandMode::Record;
    } else {
        // An unset variable or any other text falls back to the choice by root.
        g_mode = IsBoardRoot() ? CommandMode::Run : CommandMode::Record;
    }
}

void SetCommandMode(CommandMode mode) {
    g_mode = mode;
}
CommandMode GetCommandMode() {
    return g_mode;
}

CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input,
                         double timeoutSeconds) {
    if (argv.empty() || argv[0].empty()) return CommandResult{};
    if (g_mode == CommandMode::Record) return Record(argv);
    return Execute(argv, input, timeoutSeconds);
}

const std::vector<std::vector<std::string>>& RecordedCommands() {
    return g_recorded;
}
void ClearRecordedCommands() {
    g_recorded.clear();
}

void SetRecordedReply(const std::string& program, int exitStatus, const std::string& output) {
    g_replies[program] = {exitStatus, output};
}
void ClearRecordedReplies() {
    g_replies.clear();
}

std::string FormatCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) line += ' ';
        const std::string& a = argv[i];
        // Quoting keeps argument borders visible: the arguments mail, a b and an empty one become
        // mail "a b" "".
        bool quote = a.empty() || a.find_first_of(" \t\"\\\n") != std::string::npos;
        if (!quote) {
            line += a;
            continue;
        }
        line += '"';
        for (char c : a) {
            if (c == '"' || c == '\\') line += '\\';
            // A newline is written as backslash and n, so a command stays on one line of the log.
            if (c == '\n') {
                line += "\\n";
                continue;
            }
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace qvx::board
