/*
 * Holds one table row, reads it from several stored layouts and writes it in the newest. ReadData
 * tells the layouts apart by probing copies of the reader. Report assignments exist twice: as
 * codes, which are what is stored, and as a mask by report index, which the flag methods use.
 * Reading fills only the codes and writing puts out only the codes, so the owner of the row must
 * call FlagsFromReportCodes after a read and ReportCodesFromFlags before a write, with the report
 * list that the mask bits index.
 */
#include "desktop/sample/pressure_data.h"

#include <cmath>
#include <limits>

CPressureData::CPressureData() = default;

CPressureData::CPressureData(double v0, double v1, double v4, double v2, uint16_t time) {
    m_values[0] = v0;
    m_values[1] = v1;
    m_values[2] = v2;
    m_values[3] = v0;
    m_values[4] = v4;
    m_time = time;
}

CPressureData::CPressureData(const CPressureData& other)
    : CBaseDataContainer(other), NMeta::IsDataContainer(other), AssignmentData() {
    Assign(other);
}

// m_currentReport and m_assignmentFlag are left out on purpose of the copy: the target row keeps
// the ones its own table gave it.
CPressureData& CPressureData::Assign(const CPressureData& other) {
    if (this == &other) return *this;
    m_time = other.m_time;
    m_values = other.m_values;
    m_codeCount = other.m_codeCount;
    m_codes = other.m_codes;
    m_preselect = other.m_preselect;
    m_mask = other.m_mask;
    m_startPressure = other.m_startPressure;
    m_derivedStart = other.m_derivedStart;
    m_step = other.m_step;
    m_doseIncrement = other.m_doseIncrement;
    m_equilibration = other.m_equilibration;
    m_codesCut = other.m_codesCut;
    return *this;
}

void CPressureData::SetDefaults() {
    m_time = 0;
    m_values.fill(0.0);
    m_codeCount = 0;
    m_codes = {};
    m_preselect = 0;
    m_mask = 0;
    m_startPressure = 0;
    // NaN equals nothing, so until a start is derived the comparison in WriteData fails and the
    // start pressure is written as it is.
    m_derivedStart = std::numeric_limits<double>::quiet_NaN();
    m_step = 0;
    m_doseIncrement = 0;
    m_equilibration = kDefaultEquilibrationInterval;
    m_codesCut = false;
}

uint16_t CPressureData::WriteData(COutStream& out) const {
    // The fixed fields add up to 66 bytes and each code takes two more, which GetDataSize must
    // match. The NaN after the tag is what ReadData checks to recognise this layout. Of the eleven
    // values only the first three are stored.
    out.PutU8(kRecordTag);
    out.PutF64(std::numeric_limits<double>::quiet_NaN());
    out.PutU16(kStoredVersion);
    out.PutF64(m_values[0]);
    out.PutF64(m_values[1]);
    out.PutF64(m_values[2]);
    out.PutU16(m_time);
    out.PutU16(m_codeCount);
    for (uint16_t i = 0; i < m_codeCount; ++i) out.PutU16(m_codes[i]);
    out.PutU8(m_preselect);
    // A row that took 0.3 from the row before it is stored with 0; once SetStartPressure has
    // changed it to 0.4, the two fields differ and 0.4 is stored.
    out.PutF64(m_startPressure == m_derivedStart ? 0.0 : m_startPressure);
    out.PutF64(m_step);
    out.PutF64(m_doseIncrement);
    out.PutU16(m_equilibration);
    return 1;
}

// Older files and damaged ones can carry more codes than a row holds (the headerless layout
// counts them in a byte). The first 31 are kept and the rest consumed, so that the fields
// after them are read from where they really are.
uint16_t CPressureData::ReadCodes(CInStream& in, uint16_t n) {
    if (!in.Has(2u * static_cast<size_t>(n))) {
        in.Skip(in.Remaining() + 1);  // marks the stream failed
        return 0;
    }
    m_codeCount = 0;
    // With n = 40, codes 0 to 30 are kept and nine more are read and dropped, so 80 bytes are
    // consumed in full.
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t code = in.GetU16();
        if (i < kMaxReportCodes) m_codes[m_codeCount++] = code;
    }
    m_codesCut = n > kMaxReportCodes;
    return in.Ok() ? 1 : 0;
}

uint16_t CPressureData::ReadData(CInStream& in) {
    // Fields that an older layout lacks keep these defaults, such as the equilibration interval of
    // 5 seconds for version 2.
    SetDefaults();
    if (!in.Has(1)) return 0;
    if (*in.Current() != kRecordTag) return ReadLegacy(in);

    // Every probe reads from a copy of the reader: a layout that does not fit leaves the real
    // reader where the row begins.
    CInStream head = in;
    head.GetU8();
    double probe = head.GetF64();
    uint16_t version = head.GetU16();
    if (head.Ok() && std::isnan(probe) && version >= 2) {
        in = head;
        m_values[0] = in.GetF64();
        m_values[1] = in.GetF64();
        m_values[2] = in.GetF64();
        m_time = in.GetU16();
        // Versions 2 and 3 have one more byte before the code count.
        if (version < 4) in.Skip(1);
        uint16_t n = in.GetU16();
        if (!in.Ok() || !ReadCodes(in, n)) return 0;
        m_preselect = in.GetU8();
        // The start pressure, present from version 5, lies before the settings that exist since
        // version 3, so these two tests must stay in this order.
        if (version >= 5) m_startPressure = in.GetF64();
        if (version >= 3) {
            m_step = in.GetF64();
            m_doseIncrement = in.GetF64();
            m_equilibration = in.GetU16();
        }
        return in.Ok() ? 1 : 0;
    }

    // Not the NaN form: perhaps the version-1 header (marker, u16 1). Its values must look like
    // pressures and amounts, else the marker was the first byte of a headerless row's double.
    CInStream v1 = in;
    v1.GetU8();
    if (v1.GetU16() == 1 && v1.Ok()) {
        double vals[3] = {v1.GetF64(), v1.GetF64(), v1.GetF64()};
        bool plausible = v1.Ok();
        for (double v : vals) {
            double a = std::fabs(v);
            // Zero passes, as does a magnitude between 1e-20 and 1e10; NaN and infinity fail both
            // conditions.
            if (!(v == 0.0 || (a > 1e-20 && a < 1e10))) plausible = false;
        }
        if (plausible) {
            in = v1;
            m_values[0] = vals[0];
            m_values[1] = vals[1];
            m_values[2] = vals[2];
            m_time = in.GetU16();
            in.Skip(1);
            uint16_t n = in.GetU16();
            if (!in.Ok() || !ReadCodes(in, n)) return 0;
            m_preselect = in.GetU8();
            return in.Ok() ? 1 : 0;
        }
    }
    return ReadLegacy(in);
}

// The headerless row takes 28 bytes before its codes: three doubles, the time, a one-byte code
// count and a byte that is skipped. It has no preselect flag or segment settings, so those keep
// their defaults.
uint16_t CPressureData::ReadLegacy(CInStream& in) {
    m_values[0] = in.GetF64();
    m_values[1] = in.GetF64();
    m_values[2] = in.GetF64();
    m_time = in.GetU16();
    uint8_t n = in.GetU8();
    in.Skip(1);
    if (!in.Ok()) return 0;
    return ReadCodes(in, n);
}

uint16_t CPressureData::ReadOldTableRow(CInStream& in) {
    uint16_t result = ReadData(in);
    // This byte replaces the flag that ReadData may have set from the row itself.
    m_preselect = in.GetU8();
    return result && in.Ok() ? 1 : 0;
}

bool CPressureData::IsAssigned() const {
    // The range check comes first, so an index of 31 or more counts as not assigned and the shift
    // stays within the mask.
    return m_currentReport < kMaxReportCodes && ((m_mask >> m_currentReport) & 1u) != 0;
}

void CPressureData::SetFlag(uint16_t i, bool on) {
    if (i >= kMaxReportCodes) return;
    if (on)
        m_mask |= 1u << i;
    else
        m_mask &= ~(1u << i);
}

// Builds the mask anew from the codes. A code that the list lacks sets no bit but stays among the
// codes, and since ReportCodesFromFlags visits listed codes only, it survives the next write.
void CPressureData::FlagsFromReportCodes(const CReportListBase& list) {
    m_mask = 0;
    for (uint16_t i = 0; i < m_codeCount; ++i) {
        int index = list.IndexOfCode(m_codes[i]);
        if (index >= 0 && index < kMaxReportCodes) m_mask |= 1u << index;
    }
}

void CPressureData::ReportCodesFromFlags(const CReportListBase& list) {
    for (int i = 0; i < list.GetCount(); ++i)
        SetReportCode(list.GetAt(i), HasFlag(static_cast<uint16_t>(i)) ? 1 : 0);
}

void CPressureData::SetReportCode(uint16_t code, uint16_t on) {
    // m_codeCount serves as "not found", so adding a code that is present changes nothing, and a
    // row with 31 codes takes no further one.
    uint16_t at = m_codeCount;
    for (uint16_t i = 0; i < m_codeCount; ++i)
        if (m_codes[i] == code) {
            at = i;
            break;
        }
    if (on == 1) {
        if (at == m_codeCount && m_codeCount < kMaxReportCodes) m_codes[m_codeCount++] = code;
        return;
    }
    if (at == m_codeCount) return;
    // Closes the gap and keeps the order: removing 7 from 5, 7, 9 leaves 5, 9, with the freed slot
    // set to 0.
    for (uint16_t i = at; i + 1 < m_codeCount; ++i) m_codes[i] = m_codes[i + 1];
    m_codes[--m_codeCount] = 0;
}
