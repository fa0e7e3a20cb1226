/*
 * Keeps the settings of one summary variable: defaults, renamed copies, stream form and the unit
 * text of the chosen statistic, with two helpers for copy names and fixed decimals. ReadData and
 * WriteData must go through the same fields in the same order. A new field also needs its place in
 * GetDataSize, SetDefaults and the copy constructor.
 */
#include "desktop/scripts/report/scr_summary_var.h"

#include <cstdio>

namespace {

// The unit lookup takes a channel selection, so a temporary one is filled with just the channel.
CStr SummaryVarUnitName(uint32_t kind, uint16_t channel, uint16_t unit) {
    CScr1DComboBoxData choice;
    choice.signal = channel;
    return CStr::CStrFromResource(GetSignalUnitText(choice, kind, unit));
}

}  // namespace

CStr MakeCopyName(const CStr& text, uint32_t counter) {
    CStr name = text;
    name += CStr(u"-Copy");
    if (counter > 0) name += CStr::FromUtf8(std::to_string(counter));
    return name;
}

// The range check comes first because n sets the length of the output: 2.5 with n = 2 gives
// "2.50", while n = 10 gives the placeholder.
CStr ScrFormatFixed(double value, int n) {
    if (n < 0 || n > 9) return CStr(kScrFixedPlaceholder);
    // Large values print in full: 309 digits, a sign, a point and nine decimals fit.
    char text[352];
    std::snprintf(text, sizeof text, "%.*lf", n, value);
    return CStr::FromUtf8(text);
}

// A kind other than 1 is stored as 0.
CScrRptSummaryVar::CScrRptSummaryVar(uint32_t kind, CScrRptSummary* owner, CScrRecTableList* tables)
    : m_kind(kind == 1 ? 1 : 0), m_owner(owner), m_tables(tables) {
    CScrRptSummaryVar::SetDefaults();
}

CScrRptSummaryVar::CScrRptSummaryVar(const CScrRptSummaryVar& source)
    : CDataContainer(source),
      C2DCommonDataInterface(source),
      m_copyCounter(0),
      m_tableName(source.m_tableName),
      m_name(MakeCopyName(source.m_name, source.m_copyCounter)),
      m_label(MakeCopyName(source.m_label, source.m_copyCounter)),
      m_decimals(source.m_decimals),
      m_showValue(source.m_showValue),
      m_1d(source.m_1d),
      m_2d(source.m_2d),
      m_statKind(source.m_statKind),
      m_stat1D(source.m_stat1D),
      m_stat2D(source.m_stat2D),
      m_kind(source.m_kind),
      m_owner(source.m_owner),
      m_tables(source.m_tables) {}

std::unique_ptr<CScrRptSummaryVar> CScrRptSummaryVar::Clone() {
    // The copy constructor builds the names from this counter, so it must be raised first. From a
    // counter of 0, "Speed" yields "Speed-Copy1" and then "Speed-Copy2", while each copy starts
    // again at 0.
    ++m_copyCounter;
    return std::unique_ptr<CScrRptSummaryVar>(new CScrRptSummaryVar(*this));
}

void CScrRptSummaryVar::SetDefaults() {
    m_1d.SetDefaults();
    m_2d.SetDefaults();
    m_tableName = CStr(u"Continuous");
    m_name = CStr(u"Variable");
    m_label.Empty();
    m_decimals = kDefaultDecimals;
    m_showValue = 0;
    m_statKind = kOneDimensional;
    m_copyCounter = 0;
    m_stat1D = 0;
    m_stat2D = 0;
}

uint32_t CScrRptSummaryVar::GetDataSize() const {
    return 17 + m_tableName.GetStreamSize() + m_name.GetStreamSize() + m_label.GetStreamSize() +
           m_1d.GetDataSize() + m_2d.GetDataSize();
}

uint16_t CScrRptSummaryVar::ReadData(CInStream& in) {
    m_tableName.Read(in);
    m_name.Read(in);
    m_label.Read(in);
    in.Get(m_decimals);
    in.Get(m_showValue);
    // A selection record of a version it cannot read fails the whole variable.
    bool ok = m_1d.Read(in) != 0;
    // The read stands to the left of the && so that it runs even when the first selection failed.
    // On a failure the fields read so far keep their new values.
    ok = m_2d.Read(in) != 0 && ok;
    in.Get(m_statKind);
    in.Get(m_copyCounter);
    in.Get(m_stat1D);
    in.Get(m_stat2D);
    return ok && in.Ok() ? 1 : 0;
}

uint16_t CScrRptSummaryVar::WriteData(COutStream& out) const {
    m_tableName.Write(out);
    m_name.Write(out);
    m_label.Write(out);
    out.PutU16(static_cast<uint16_t>(m_decimals));
    out.PutU16(m_showValue);
    m_1d.Write(out);
    m_2d.Write(out);
    out.PutU32(m_statKind);
    out.PutU32(m_copyCounter);
    out.PutU16(m_stat1D);
    out.PutU16(m_stat2D);
    return 1;
}

CStr CScrRptSummaryVar::GetUnitsText() const {
    if (m_statKind == kOneDimensional) {
        // The relative standard deviation is a ratio and the duration a time, in any unit.
        if (m_stat1D == 2) return CStr();
        if (m_stat1D == 5) return CStr::CStrFromResource(kMsgMinutes);
        return SummaryVarUnitName(m_kind, m_1d.signal, m_1d.unit);
    }
    if (m_statKind != kTwoDimensional) return CStr();
    CStr units = SummaryVarUnitName(m_kind, m_2d.ySignal, m_2d.yUnit);
    units += CStr(u"/");
    // Both time axes, kinds 0 and 1, are given in minutes; only kind 2 has a channel whose unit
    // can be looked up.
    units += m_2d.xKind == 2 ? SummaryVarUnitName(m_kind, m_2d.xSignal, m_2d.xUnit)
                             : CStr::CStrFromResource(kMsgMinutes);
    return units;
}
