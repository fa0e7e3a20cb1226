/*
 * Stores a pressure interval as bytes and reads it back, replacing the range only once the whole
 * record proves valid.
 */
#include "desktop/report/pressure_range.h"

void CPressureRange::Write(qvx::CByteWriter& out) const {
    out.PutU8(kVersion);
    out.PutF64(m_low);
    out.PutF64(m_high);
    out.PutU16(m_flag);
}

bool CPressureRange::Read(qvx::CByteReader& in) {
    uint8_t v = in.GetU8();
    double low = in.GetF64();
    double high = in.GetF64();
    uint16_t flag = 0;
    if (v == 1) {
        // A high of 1.5 gives 1, a high of 760 gives 0.
        flag = high > 1.5 ? 0 : 1;
        in.GetU16();
        in.GetU16();
    } else {
        flag = in.GetU16();
    }
    if (!in.Ok() || v < 1 || v > kVersion) return false;
    Set(low, high, flag);
    return true;
}
