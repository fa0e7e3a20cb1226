/*
 * Decodes one script log entry from received bytes into fixed fields, reading only as many
 * arguments as the entry's own length field, the bytes at hand and the array all allow.
 */
#include "desktop/instrument/script_log_record.h"

#include <algorithm>

#include "linklib/bytestream.h"

bool ParseScriptLogRecord(const char* data, size_t available, SScriptLogRecord& out) {
    if (!data || available < SScriptLogRecord::kHeader) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    SScriptLogRecord r;
    r.size = qvx::CByteReader::Decode<uint16_t>(p);
    r.logNumber = qvx::CByteReader::Decode<uint16_t>(p + 2);
    r.timeStamp = qvx::CByteReader::Decode<uint32_t>(p + 4);
    r.number = qvx::CByteReader::Decode<uint16_t>(p + 8);
    r.kind = qvx::CByteReader::Decode<uint16_t>(p + 10);
    r.flags = qvx::CByteReader::Decode<uint16_t>(p + 12);
    const size_t claimed =
        r.size > SScriptLogRecord::kHeader ? (r.size - SScriptLogRecord::kHeader) / 4 : 0;
    const size_t present = (available - SScriptLogRecord::kHeader) / 4;
    // With size 24 and 20 bytes available, claimed is 2 and present is 1, so one argument is read.
    // A size below 16 claims none.
    r.argCount = std::min({claimed, present, SScriptLogRecord::kMaxArgs});
    for (size_t i = 0; i < r.argCount; ++i)
        r.args[i] = qvx::CByteReader::Decode<uint32_t>(p + SScriptLogRecord::kHeader + 4 * i);
    out = r;
    return true;
}
