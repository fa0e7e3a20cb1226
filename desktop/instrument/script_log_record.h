// One entry of an instrument's script log, as the controller keeps it and sends it: u16 length
// (16 + 4 per argument), u16 log number, u32 milliseconds since the script started, u16 text
// number, u16 kind, u16 flags (bit 0 the sample log of port 0, bit 1 the program's message log,
// bit 2 the instrument log), two reserved bytes, then the 32-bit arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct SScriptLogRecord {
    static constexpr size_t kHeader = 16;
    static constexpr size_t kMaxArgs = 8;
    uint16_t size = 0;
    uint16_t logNumber = 0;
    uint32_t timeStamp = 0;
    uint16_t number = 0;
    uint16_t kind = 0;
    uint16_t flags = 0;
    std::array<uint32_t, kMaxArgs> args{};
    // The arguments that are really there: (size - 16) / 4, but never more than eight and never
    // beyond the bytes received.
    size_t argCount = 0;
};

// False when fewer than the 16 header bytes are there.
bool ParseScriptLogRecord(const char* data, size_t available, SScriptLogRecord& out);
