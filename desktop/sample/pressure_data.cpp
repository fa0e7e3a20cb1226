#include "desktop/sample/pressure_data.h"

#include <cmath>
#include <limits>

CPressureData::CPressureData() = default;

CPressureData::CPressureData(double v0, double v1, double v4, double v2, uint16_t time)
    : m_time(time) {
    m_values[0] = v0;
    m_values[1] = v1;
    m_values[2] = v2;
    m_values[3] = v0;
    m_values[4] = v4;
}

CPressureData::CPressureData(const CPressureData& other)
    : CBaseDataContainer(other), NMeta::IsDataContainer(other), AssignmentData() {
    Assign(other);
}

CPressureData& CPressureData::Assign(const CPressureData& other) {
    if (this == &other) return *this;
    m_time = other.m_time;
    m_values = other.m_values;
    m_codeCount = other.m_codeCount;
    m_codes = other.m_codes;
    m_preselect = other.m_preselect;
    m_mask = other.m_mask;
    m_startPressure = other.m_startPressure;
    m_step = other.m_step;
    m_doseIncrement = other.m_doseIncrement;
    m_equilibration = other.m_equilibration;
    return *this;
}

void CPressureData::SetDefaults() {
    m_time = 0;
    m_values.fill(0.0);
    m_codeCount = 0;
    m_codes.fill(0);
    m_preselect = 0;
    m_mask = 0;
    m_startPressure = 0;
    m_step = 0;
    m_doseIncrement = 0;
    m_equilibration = kDefaultEquilibrationS;
}

bool CPressureData::IsAssigned() const {
    return m_currentReport < 31 && (m_mask >> m_currentReport & 1u) != 0;
}

void CPressureData::SetFlag(uint16_t i, bool on) {
    if (i > 30) return;
    if (on)
        m_mask |= 1u << i;
    else
        m_mask &= ~(1u << i);
}

void CPressureData::FlagsFromReportCodes(const CReportListBase& list) {
    m_mask = 0;
    for (uint16_t k = 0; k < m_codeCount; ++k) {
        int index = list.IndexOfCode(m_codes[k]);
        if (index >= 0 && index < 31) m_mask |= 1u << index;
    }
}

void CPressureData::ReportCodesFromFlags(const CReportListBase& list) {
    for (int i = 0; i < list.GetCount(); ++i)
        SetReportCode(list.GetCodeAt(i), HasFlag(static_cast<uint16_t>(i)) ? 1 : 0);
}

void CPressureData::SetReportCode(uint16_t code, uint16_t on) {
    uint16_t at = m_codeCount;
    for (uint16_t k = 0; k < m_codeCount; ++k)
        if (m_codes[k] == code) {
            at = k;
            break;
        }
    if (on == 1) {
        if (at == m_codeCount && m_codeCount < kMaxCodes) m_codes[m_codeCount++] = code;
        return;
    }
    if (at == m_codeCount) return;
    for (uint16_t k = at; k + 1 < m_codeCount; ++k) m_codes[k] = m_codes[k + 1];
    m_codes[--m_codeCount] = 0;
}

bool CPressureData::ReadCodes(CInStream& in, uint32_t count) {
    // The count comes from the file: the row holds at most 31 codes; the rest are passed over.
    if (!in.Has(static_cast<size_t>(count) * 2)) {
        in.Skip(static_cast<size_t>(count) * 2);  // latches the failure
        return false;
    }
    m_codeCount = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint16_t code = in.GetU16();
        if (m_codeCount < kMaxCodes) m_codes[m_codeCount++] = code;
    }
    return in.Ok();
}

bool CPressureData::ReadLegacy(CInStream& in) {
    in.Get(m_values[0]);
    in.Get(m_values[1]);
    in.Get(m_values[2]);
    in.Get(m_time);
    uint8_t count = in.GetU8();
    in.Skip(1);
    if (!in.Ok()) return false;
    return ReadCodes(in, count);
}

namespace {
bool PlausibleVersion1Value(double v) {
    double a = std::fabs(v);
    return v == 0.0 || (a > 1e-20 && a < 1e10);
}
}  // namespace

uint16_t CPressureData::ReadData(CInStream& in) {
    SetDefaults();
    if (!in.Has(1)) return 0;
    if (*in.Current() != kRecordTag) return ReadLegacy(in) ? 1 : 0;
    const size_t start = in.Pos();
    uint8_t tag = 0;
    double marker = 0;
    uint16_t version = 0;
    in.Get(tag);
    in.Get(marker);
    in.Get(version);
    if (in.Ok() && std::isnan(marker) && version >= 2) {
        in.Get(m_values[0]);
        in.Get(m_values[1]);
        in.Get(m_values[2]);
        in.Get(m_time);
        if (version < 4) in.Skip(1);
        uint16_t count = in.GetU16();
        if (!in.Ok() || !ReadCodes(in, count)) return 0;
        in.Get(m_preselect);
        if (version >= 5) in.Get(m_startPressure);
        if (version >= 3) {
            in.Get(m_step);
            in.Get(m_doseIncrement);
            in.Get(m_equilibration);
        }
        return in.Ok() ? 1 : 0;
    }
    // Perhaps the first tagged layout: tag and a u16 version 1 without the NaN.
    CInStream probe = in;
    probe.Seek(start);
    uint8_t tag1 = probe.GetU8();
    uint16_t version1 = probe.GetU16();
    if (probe.Ok() && tag1 == kRecordTag && version1 == 1) {
        double v[3] = {};
        probe.Get(v[0]);
        probe.Get(v[1]);
        probe.Get(v[2]);
        if (probe.Ok() && PlausibleVersion1Value(v[0]) && PlausibleVersion1Value(v[1]) &&
            PlausibleVersion1Value(v[2])) {
            m_values[0] = v[0];
            m_values[1] = v[1];
            m_values[2] = v[2];
            probe.Get(m_time);
            probe.Skip(1);
            uint16_t count = probe.GetU16();
            if (!probe.Ok() || !ReadCodes(probe, count)) {
                in = probe;
                return 0;
            }
            probe.Get(m_preselect);
            in = probe;
            return in.Ok() ? 1 : 0;
        }
    }
    // Neither tagged layout: the bytes are a headerless row.
    in.Seek(start);
    SetDefaults();
    return ReadLegacy(in) ? 1 : 0;
}

uint16_t CPressureData::ReadOldTableRow(CInStream& in) {
    uint16_t result = ReadData(in);
    if (!in.Get(m_preselect)) return 0;
    return result;
}

uint16_t CPressureData::WriteData(COutStream& out) const {
    out.PutU8(kRecordTag);
    out.PutF64(std::numeric_limits<double>::quiet_NaN());
    out.PutU16(kStoredVersion);
    out.PutF64(m_values[0]);
    out.PutF64(m_values[1]);
    out.PutF64(m_values[2]);
    out.PutU16(m_time);
    out.PutU16(m_codeCount);
    for (uint16_t k = 0; k < m_codeCount; ++k) out.PutU16(m_codes[k]);
    out.PutU8(m_preselect);
    out.PutF64(m_startPressure);
    out.PutF64(m_step);
    out.PutF64(m_doseIncrement);
    out.PutU16(m_equilibration);
    return 1;
}
