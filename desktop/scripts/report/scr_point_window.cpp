/*
 * Turns the user's point settings into a start, end and step over the recorded rows. Select first
 * cuts by time, through ToRecordedTime, and then by count, so the count applies within the time
 * limits. Read and Write must keep the same field order, which differs from the order of the
 * members.
 */
#include "desktop/scripts/report/scr_point_window.h"

#include <algorithm>
#include <cmath>

#include "desktop/scripts/sample/scr_collected_data.h"

void SScrPointWindow::Read(CInStream& in) {
    in.Get(everyNth);
    in.Get(useStart);
    in.Get(startMinutes);
    in.Get(useEnd);
    in.Get(endMinutes);
    in.Get(countMode);
    in.Get(firstN);
    in.Get(lastN);
}

void SScrPointWindow::Write(COutStream& out) const {
    out.PutU16(everyNth);
    out.PutU16(useStart);
    out.PutF64(startMinutes);
    out.PutU16(useEnd);
    out.PutF64(endMinutes);
    out.PutU16(countMode);
    out.PutU16(firstN);
    out.PutU16(lastN);
}

uint32_t SScrPointWindow::ToRecordedTime(double minutes, uint32_t t0) const {
    const double ms = minutes * 60.0 * 1000.0;
    // A direct conversion of a value outside the 32-bit range is undefined; a damaged record
    // could hold one.
    uint32_t t = 0;
    // Not-a-number fails both tests and leaves t at 0; 1.5 minutes gives 90000.
    if (ms >= 4294967295.0)
        t = 0xFFFFFFFFu;
    else if (ms > 0)
        t = static_cast<uint32_t>(ms);
    if (timeBase == 1) t += t0;
    return t;
}

SScrPointWindow::SRange SScrPointWindow::Select(CScrCollTableData& data) const {
    SRange r;
    const uint32_t count = data.GetRowCount();
    const uint8_t* first = count ? data.GetPoint(0) : nullptr;
    const uint32_t t0 = first ? CScrCollTableData::PointTime(first) : 0;
    r.start = useStart ? data.FindTime(ToRecordedTime(startMinutes, t0)) : 0;
    r.end = useEnd ? data.FindTime(ToRecordedTime(endMinutes, t0)) : count;
    // An end before the start becomes an empty range.
    if (r.end < r.start) r.end = r.start;
    r.step = std::max<uint32_t>(everyNth, 1);
    if (countMode == 0) {
        // Start 100, step 5 and firstN 10 give end 150: points 100 to 145. The 64-bit sum cannot
        // wrap.
        const uint64_t limit = static_cast<uint64_t>(r.start) + uint64_t{r.step} * firstN;
        r.end = static_cast<uint32_t>(std::min<uint64_t>(limit, r.end));
    } else {
        // Counted back from the end: 1000 with step 5 and lastN 10 starts at 950, unless the start
        // time lies later.
        const uint64_t span = uint64_t{r.step} * lastN;
        if (r.end > span)
            r.start = std::max<uint32_t>(r.start, r.end - static_cast<uint32_t>(span));
    }
    return r;
}
