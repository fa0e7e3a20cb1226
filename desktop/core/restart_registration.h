// What the restart registration (the autostart entry of log.h's AcquireRunOnce) starts: the
// program file of the running process and the arguments the program sets for it.
#pragma once

#include <string>
#include <vector>

// The arguments the restart passes to the program (its home, so that the restarted program
// resumes in the home that held the run); none until the program sets them. An entry written
// already is rewritten with them.
void SetRunOnceArguments(std::vector<std::string> arguments);
// Which program the registration stands for: one user may run the program in several homes, each
// with its own runs, and each home's registration must outlive the others' starts and ends. A
// non-empty key (the home) gives the entry a name of its own; an entry held already moves to it.
void SetRunOnceEntryKey(const std::string& key);
// The program the restart starts: the file of the running process itself, not the name the
// program goes by in its home.
std::string GetRunOnceProgram();
// The program file named by the process's link to its own file: a program replaced on disk while
// it runs (an update) is named by the kernel with " (deleted)" after its path, and the restart
// starts the file now at that path.
std::string RunOnceProgramOfLink(const std::string& link);
