// Script files read into the script list: the encoding told by the byte-order mark, line ends
// made CR LF, the text up to its first NUL, and a code for what was refused or noticed.
#pragma once

#include <vector>

#include "desktop/core/str.h"

struct SScriptFileImport {
    // 0 all read; 1 a UTF-8 text that does not convert (refused); 2 characters beyond ASCII in a
    // UTF-8 or UTF-16 file (taken); 3 a big-endian UTF-16 or UTF-32 file (refused); 4 a file
    // larger than 1 GiB (refused); 5 the user cancelled.
    int code = 0;
    std::vector<CStr> names;
    std::vector<CStr> texts;
};

enum EScriptImportMessage : unsigned {
    kMsgUDRImportBadUtf8 = 3050,
    kMsgUDRImportNonAscii = 3051,
    kMsgUDRImportBigEndian = 3052,
    kMsgUDRImportTooLarge = 3053,
    kMsgUDRImportAddTitle = 3055,
    kMsgUDRImportReplaceTitle = 3056,
};

// With more than one free place at most that many files are read. A file that cannot be opened
// is skipped.
SScriptFileImport ReadScriptFiles(const std::vector<CStr>& paths, int freePlaces);
// The warning of an import's code (0 for none).
unsigned ScriptImportWarning(int code);
// Whether the code rejects the whole import.
bool ScriptImportRefused(int code);
