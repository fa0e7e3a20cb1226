#include "desktop/reporttypes/surface_area/sa_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/calc/plot_data.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/bet_report.h"

namespace {

CUnitsTypeList One(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

}  // namespace

// makeFormatter is the formatter's parenthesised argument list, and Name a class name in a
// declaration: neither can take parentheses of its own.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DEFINE_SA_VALUE_CLASS(Name, makeFormatter)                                     \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_DEFINE_SA_VALUE_CLASS(DBETTransform, (0.0, 99.999999, 1.0, FixedFormat(9, 6), FixedFormat(0, 6),
                                          One(GasAmountAdsorbedInv_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DMonolayerCapacity,
                          (0.0001, 999.9999, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                           One(GasAmountAdsorbed_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DSurfaceArea, (0.0001, 9999.9999, 1.0, FixedFormat(9, 4),
                                         FixedFormat(0, 4), One(SurfaceArea_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DSurfaceArea0, (0.0, 9999.9999, 0.0, FixedFormat(9, 4), FixedFormat(0, 4),
                                          One(SurfaceArea_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DPoreVolume, (0.0, 99.999999, 1.0, FixedFormat(9, 6), FixedFormat(0, 6),
                                        One(Volume_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DInversePressure, (0.0, 99.999999, 1.0, FixedFormat(9, 6),
                                             FixedFormat(0, 6), One(GasPressureInv_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DInverseVolume,
                          (0.0, 99.999999, 1.0, FixedFormat(9, 6), FixedFormat(0, 6),
                           One(GasAmountAdsorbedInv_T::Instance())))
// The compound label reads pressure first, then the inverse quantity.
QVX_DEFINE_SA_VALUE_CLASS(DLangmuirTransform,
                          (0.0, 99999.999, 1.0, FixedFormat(9, 3), FixedFormat(0, 3),
                           CUnitsTypeList::Combine(GasPressure_T::Instance(),
                                                   GasAmountAdsorbedInv_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DHeatOfAdsorption, (0.001, 1000.0, 1.0, FixedFormat(8, 3),
                                              FixedFormat(0, 3), One(MolarEnergy_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DGeneric4,
                          (std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                           0.0, FixedFormat(12, 4), FixedFormat(0, 4), CUnitsTypeList()))
QVX_DEFINE_SA_VALUE_CLASS(DLnPressureAbs, (-12.0, 7.0, 0.0, FixedFormat(8, 5), FixedFormat(0, 5),
                                           One(GasLnPressure_T::Instance())))

namespace sa {

CStr Label(unsigned id, const CStr& a, const CStr& b) {
    CWideFormat f = LoadFormat(id);
    f % a.ToWide() % b.ToWide();
    return CStr(f);
}

bool FormatterHolds(const TFormatter<double>& f, double value) {
    return std::isfinite(value) &&
           Inside(f.RoundedDisplayValue(value), f.RoundedDisplayValue(f.GetMinimum()),
                  f.RoundedDisplayValue(f.GetMaximum()));
}

bool WritePlot(COutStream& out, const qvx::CPlotData& plot) {
    out.PutU8(qvx::CPlotData::kVersion);
    return plot.WriteData(out);
}

bool ReadPlot(CInStream& in, qvx::CPlotData& plot) {
    in.GetU8();
    return plot.ReadData(in) && in.Ok();
}

void CheckRow(COptionTableBuilder* table, unsigned label, bool failed, unsigned result,
              unsigned note) {
    if (!table) return;
    table->AddRowWithNote(Text(label), Text(failed ? result : kTxtCheckPassed),
                          failed ? Text(note) : CStr());
}

}  // namespace sa

namespace sa {

void PlaceBelow(CReportDataItemBase* item, CReportDataItemBase* after, int32_t gap) {
    if (after)
        item->PlaceBelow(after, gap);
    else
        item->ClearAttachments();
}

void SetAxisRange(CRSGraphAxisData& axis, bool autoScale, double low, double high,
                  bool swapReversed) {
    if (autoScale) {
        axis.m_options[1] = 0;
        axis.m_options[2] = 1;
        axis.m_storedMin = 0;
        return;
    }
    axis.m_options[1] = axis.m_options[2] = 0;
    if (swapReversed && !(low < high)) {
        std::swap(low, high);
        axis.m_furtherBytes[0] = 1;  // reversed range
    }
    axis.m_storedMin = low;
    axis.m_storedMax = high;
}

void CPlotStepNotes::Primary(CReport& report) {
    const CStr note = Text(kTxtPrimaryNote);
    if (note == m_primary) return;
    report.AddError(note);
    m_primary = note;
}

void CPlotStepNotes::Overlay(CReport& report, const GAD& dataSet) {
    const CStr heading = Text(kTxtOverlayNote) + dataSet.GetSampleFileSpec().GetCompactPath(54);
    if (std::find(m_overlays.begin(), m_overlays.end(), heading) != m_overlays.end()) return;
    report.AddErrorRes(kTxtOverlayHeading);
    report.AddError(heading);
    // With every place taken the heading is not remembered, and is recorded again next time.
    for (CStr& slot : m_overlays)
        if (slot.IsEmpty()) {
            slot = heading;
            break;
        }
}

void CPlotStepNotes::Completed(CReport& report) {
    const CStr note = Text(kTxtOverlayCalculated);
    if (note == m_completed) return;
    report.AddError(note);
    m_completed = note;
}

}  // namespace sa
