// Helpers of the degas unit's script tests: the records of written byte code, little-endian
// fields of a payload, and a record's stored bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/scripts/steps/scr_script_base.h"

struct SHLVRecord {
    uint32_t opcode;
    std::vector<uint8_t> payload;
};

// Splits byte code into its records; fails the test on a record that runs past the end.
inline std::vector<SHLVRecord> HLVRecords(const CScrScriptBase& script) {
    std::vector<SHLVRecord> out;
    const uint8_t* p = script.GetBuffer();
    const uint32_t end = script.GetWritePosition();
    uint32_t at = 0;
    while (at + 8 <= end) {
        uint32_t op = 0;
        uint32_t len = 0;
        std::memcpy(&op, p + at, 4);
        std::memcpy(&len, p + at + 4, 4);
        EXPECT_LE(at + 8 + len, end) << "record at " << at;
        if (at + 8 + len > end) break;
        out.push_back({op, std::vector<uint8_t>(p + at + 8, p + at + 8 + len)});
        at += 8 + len;
    }
    EXPECT_EQ(at, end);
    return out;
}

template <typename T>
T HLVAt(const std::vector<uint8_t>& payload, size_t offset) {
    T v{};
    EXPECT_LE(offset + sizeof(T), payload.size());
    if (offset + sizeof(T) <= payload.size()) std::memcpy(&v, payload.data() + offset, sizeof(T));
    return v;
}

inline std::vector<uint32_t> HLVWords(const std::vector<uint8_t>& payload) {
    std::vector<uint32_t> words(payload.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), payload.data(), 4 * words.size());
    return words;
}

inline std::vector<uint8_t> HLVBytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

#include "desktop/prep/hlv_steps.h"
#include "desktop/scripts/scr_library.h"

// The unit's library, built once for the test program (it is program-wide).
inline const SScrLibrary& HalviconLibrary() {
    SScrLibrary& library = GetScriptLibrary(1);
    if (library.GetStepCount() == 0) InitHalviconScriptLibrary();
    return library;
}

// A new step of the kind, made as the script editor makes it.
template <typename T = CScrAnlStep>
std::unique_ptr<T> NewHLVStep(uint16_t kind) {
    std::unique_ptr<CScrAnlStep> step = HalviconLibrary().GetPrototype(kind)->Clone();
    EXPECT_NE(dynamic_cast<T*>(step.get()), nullptr) << kind;
    return std::unique_ptr<T>(dynamic_cast<T*>(step.release()));
}
