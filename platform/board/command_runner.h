// System commands of the controller (ifconfig, ifup, ifdown, hwclock, date, sendmail, ping,
// mount, ...) go through this one runner. A command is an argument vector handed to execvp:
// never a shell, so no text from the operator, the link or a file can add a command.
//
// On the board the runner starts the program. In simulation (the default whenever the root prefix
// is not "/", or QVX_COMMANDS=record) it records the command instead of changing this machine: in
// memory, and as one line in the command log (kPathCommandLog under the root) so that a test can
// see the commands of every controller process. A recorded command answers with the reply set
// for its program (SetRecordedReply), else with the reply a simulator left for it under
// kPathRecordedReplies, else with exit status 0 and no output.
//
// Use:
//     qvx::board::InitCommandsFromEnvironment();       // after the root is set
//     auto r = qvx::board::RunCommand({"/sbin/hwclock", "--systohc"});
//     if (!r.started || r.exitStatus != 0) ...;
//     auto m = qvx::board::RunCommand({"/usr/sbin/sendmail", "-t"}, mailText);   // text on stdin
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx::board {

struct CommandResult {
    bool started = false;   // the program could be started (always true when recorded)
    int exitStatus = -1;    // its exit status; -1 when it did not end normally or timed out
    bool timedOut = false;  // stopped after the time limit
    std::string output;     // what it wrote on standard output and standard error
};

enum class CommandMode { Run, Record };

// Simulation: where a simulator leaves the replies of recorded commands (the network a ping
// reaches, say), one file per program named as the program's last path component: its exit
// status on the first line, its output after that. Read at every command, so a reply can change
// while the controller runs.
inline constexpr const char* kPathRecordedReplies = "/var/sim/replies";

// Chooses the mode: QVX_COMMANDS=run or record, else Record unless the root is "/".
void InitCommandsFromEnvironment();
void SetCommandMode(CommandMode mode);
CommandMode GetCommandMode();

// Runs (or records) one command. `input` is written to its standard input; the output is
// collected up to 64 KiB. A program that runs longer than `timeoutSeconds` (real time) is killed.
CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input = {},
                         double timeoutSeconds = 30.0);

// Simulation: the commands recorded by this process, oldest first, and the canned replies.
const std::vector<std::vector<std::string>>& RecordedCommands();
void ClearRecordedCommands();
void SetRecordedReply(const std::string& program, int exitStatus, const std::string& output);
void ClearRecordedReplies();

// The command log's line for a command: its arguments separated by single spaces, each argument
// that is empty or holds a space, quote or backslash put in double quotes with \" and \\.
std::string FormatCommandLine(const std::vector<std::string>& argv);

}  // namespace qvx::board
