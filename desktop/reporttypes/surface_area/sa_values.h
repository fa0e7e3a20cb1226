// The value classes of the surface-area reports: each fixes the formatter (unit, formats, range)
// through which a report type shows, edits and range-checks one kind of value.
#pragma once

#include <memory>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/report/report_type.h"
#include "linklib/bytestream.h"

class COptionTableBuilder;
namespace qvx {
class CPlotData;
}

// A BET transform value 1/[Q(Po/P - 1)], in inverse quantity adsorbed.
QVX_DECLARE_VALUE_CLASS(DBETTransform, double)
QVX_DECLARE_VALUE_CLASS(DMonolayerCapacity, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceArea, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceArea0, double)
QVX_DECLARE_VALUE_CLASS(DPoreVolume, double)
QVX_DECLARE_VALUE_CLASS(DInversePressure, double)
QVX_DECLARE_VALUE_CLASS(DInverseVolume, double)
// A Langmuir transform value P/Q: pressure per quantity adsorbed.
QVX_DECLARE_VALUE_CLASS(DLangmuirTransform, double)
// A heat of adsorption, in energy per mole.
QVX_DECLARE_VALUE_CLASS(DHeatOfAdsorption, double)
// The natural logarithm of an absolute pressure.
QVX_DECLARE_VALUE_CLASS(DLnPressureAbs, double)

// What the surface-area report types share in laying out their pages.
namespace sa {
// Tables and graphs span the page from here to there (layout units).
constexpr int32_t kLeft = 75;
constexpr int32_t kRight = 775;
inline CStr Text(unsigned id) {
    return CStr::CStrFromResource(id);
}
// The format text filled with one or two unit labels.
CStr Label(unsigned id, const CStr& a, const CStr& b = CStr());
// Within low..high, both included; false for not-a-number.
inline bool Inside(double v, double low, double high) {
    return v >= low && v <= high;
}
// Whether a stored value, rounded as it is shown, lies within its value class's limits.
bool FormatterHolds(const TFormatter<double>& f, double value);

// A plot's options nested in a report type's record: its version byte, then its record.
bool WritePlot(COutStream& out, const qvx::CPlotData& plot);
bool ReadPlot(CInStream& in, qvx::CPlotData& plot);

// One row of a validation table: the check's label, then "passed" or the failure with its note.
// Without a table nothing is added.
void CheckRow(COptionTableBuilder* table, unsigned label, bool failed, unsigned result,
              unsigned note);

// What every surface-area report type repeats of its identity: the title and name texts and a
// new instance of its own kind as a part of a parent subset.
template <class Derived>
class TReportType : public CReportType {
public:
    TReportType(unsigned titleId, unsigned nameId)
        : CReportType(0), m_titleId(titleId), m_nameId(nameId) {}
    TReportType(CCoordSubset* parent, unsigned titleId, unsigned nameId)
        : CReportType(parent, 0), m_titleId(titleId), m_nameId(nameId) {}

    CStr GetTitle() const override { return Text(m_titleId); }
    CStr GetReportName() const override { return Text(m_nameId); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        return std::make_unique<Derived>(parent);
    }

private:
    unsigned m_titleId, m_nameId;
};
}  // namespace sa
