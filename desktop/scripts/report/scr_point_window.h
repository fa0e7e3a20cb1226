// Which recorded points the graph and table items present: every n-th point between an optional
// start and end time (minutes, from the first point or from the recording clock's start), and
// only the first or last N of them.
#pragma once

#include <cstdint>

#include "desktop/records/data_container.h"

class CScrCollTableData;

struct SScrPointWindow {
    uint16_t everyNth = 1;
    uint16_t useStart = 0;
    uint16_t useEnd = 0;
    double startMinutes = 0;
    double endMinutes = 10000;
    uint16_t countMode = 1;  // 0 first N, 1 last N
    uint16_t firstN = 2000;
    uint16_t lastN = 2000;
    uint16_t timeBase = 1;  // 1: times count from the first point

    struct SRange {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t step = 1;
    };
    // Points start, start + step, ... below end.
    SRange Select(CScrCollTableData& data) const;
    // A time in minutes as the recorded milliseconds it stands for, t0 added when the time base
    // is 1. Negative, not-a-number or huge times are held to the 32-bit range.
    uint32_t ToRecordedTime(double minutes, uint32_t t0) const;
    // The stored form the graph and table items share: every n-th, start, end and count, without
    // the time base.
    void Read(CInStream& in);
    void Write(COutStream& out) const;
};
