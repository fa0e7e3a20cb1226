// A log record the controller's script channel sends: its size (u32 at 0), the instrument's time
// stamp (4), a message number (u16 at 8), flags (byte at 10), a kind (u16 at 12) and up to eight
// u32 arguments from 16.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct SScriptLogRecord {
    static constexpr size_t kHeader = 16;
    static constexpr size_t kMaxArgs = 8;
    uint32_t size = 0;
    uint32_t timeStamp = 0;
    uint16_t number = 0;
    uint8_t flags = 0;
    uint16_t kind = 0;
    std::array<uint32_t, kMaxArgs> args{};
    // The arguments that are really there: (size - 16) / 4, but never more than eight and never
    // beyond the bytes received.
    size_t argCount = 0;
};

// False when fewer than the 16 header bytes are there.
bool ParseScriptLogRecord(const char* data, size_t available, SScriptLogRecord& out);
