// An independent check of a subset file as it lies on disk: what every state that a crash or a
// failed write leaves behind must satisfy.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/records/file_io.h"

struct SSubsetCheckResult {
    bool ok = false;
    // What is wrong, for a person (empty when ok).
    std::string problem;
};

// Checks that the header is valid and points at a whole directory, that every block the
// directory names lies inside the file and carries its id, that no two blocks (the header and
// the directory included) overlap, and that no free extent overlaps a used block or the header.
// Ids from `firstTemporaryId` on are segments (their length counts the block header).
SSubsetCheckResult CheckSubsetFileConsistency(IRecordFile& file, uint16_t firstTemporaryId = 2000);
SSubsetCheckResult CheckSubsetFileConsistency(const std::string& path,
                                              uint16_t firstTemporaryId = 2000);
