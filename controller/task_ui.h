// The front-panel-and-link process (TaskUI): how it opens the first serial port.
#pragma once

#include "platform/board/unique_fd.h"

// The first serial port as the link process reads it: read-only, never its controlling terminal,
// and non-blocking for good. The port has other users (the CPU quality test, a script of module
// 0, the pressure reference), and one of them may take the bytes that select() showed before
// they are read here: a blocking read would then wait for the next byte, and the front panel
// and the link with it.
qvx::board::CUniqueFd OpenSerialInput(const char* path);
