// The fixed 3072-byte block that sample files of the earlier programs begin with, read raw in
// one step; the importers take their fields from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CFileSpec;

constexpr size_t kOldSampleFileBlockSize = 3072;
// Byte 0 after a failed read.
constexpr uint8_t kOldSampleReadFailed = 127;

struct SOldSampleFileBlock {
    // The block starts zero-filled. A file that cannot be opened or is shorter than the block
    // is marked failed like a read error: there is no whole old record in it to import.
    explicit SOldSampleFileBlock(const CFileSpec& file);

    bool Failed() const { return bytes[0] == kOldSampleReadFailed; }
    std::array<uint8_t, kOldSampleFileBlockSize> bytes{};
};
