// Fixtures of the service-test sample's tests: recorded blocks as the analyzer sends them and a
// step library with two plain steps, so that scripts with steps can be stored and read back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace scrtest {

// A block of `points` points of `signalCount` signals: point i has time 100 × (first + i) ms and
// values first + i + s / 10.
inline std::vector<uint8_t> MakeBlock(uint16_t table, uint16_t signalCount, bool closed,
                                      uint16_t number, uint16_t points, uint32_t first = 0) {
    COutStream out;
    out.PutU16(table);
    out.PutU16(signalCount);
    out.PutU16(closed ? 1 : 0);
    out.PutU16(number);
    out.PutU16(points);
    out.PutU16(0);
    for (uint32_t i = 0; i < points; ++i) {
        out.PutU32(100 * (first + i));
        for (uint16_t s = 0; s < signalCount; ++s)
            out.PutF32(static_cast<float>(first + i) + static_cast<float>(s) / 10.0f);
    }
    return out.Take();
}

// The analyzer's library with two stop steps (kinds 0 and 1) under a model name of the tests.
// Set once: the library is program-wide.
inline void EnsureTestLibrary() {
    SScrLibrary& library = GetScriptLibrary(0);
    if (library.GetStepCount() != 0) return;
    std::vector<std::unique_ptr<CScrAnlStep>> steps;
    steps.push_back(std::make_unique<CScrAnlGroupStop>(0, false));
    steps.push_back(std::make_unique<CScrAnlGroupStop>(1, true));
    library.SetSteps(CStr(u"Test analyzer"), 1, std::move(steps));
}

// A script of n steps alternating the two kinds.
inline void FillScript(CScrAnlScript& script, uint16_t n) {
    EnsureTestLibrary();
    script.Clear();
    for (uint16_t i = 0; i < n; ++i)
        script.InsertStep(GetScriptLibrary(0).GetPrototype(i % 2)->Clone(), i);
}

}  // namespace scrtest
