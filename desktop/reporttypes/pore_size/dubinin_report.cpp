#include "desktop/reporttypes/pore_size/dubinin_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

constexpr size_t kDubNameBytes = 16;

bool InUnit(double low, double high) {
    return std::isfinite(low) && std::isfinite(high) && low >= 0 && high > low && high <= 1;
}

CStr DubUnitLabel(const CUnitsType& type) {
    CStr unit;
    CBaseUnits::Instance().FormatUnitsText(unit, CUnitsTypeList::CUnitsTypeListOf(type), true);
    return unit;
}

double DubToDisplay(const CUnitsType& type, double value) {
    return CBaseUnits::Instance().ConvertToDisplay(value, CUnitsTypeList::CUnitsTypeListOf(type));
}

CStr DubNumberText(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return CStr::FromUtf8(text);
}

// The value formatter of the columns whose numbers are shown as their value kind shows them.
const TFormatter<double>* DubColumnFormatter(uint16_t code) {
    switch (code) {
        case DUB_COL_REL_PRESSURE:
            return &DPressureRel::Formatter();
        case DUB_COL_ABS_PRESSURE:
            return &DPressureAbs::Formatter();
        case DUB_COL_QUANTITY:
            return &DVolumeAds::Formatter();
        default:
            return nullptr;
    }
}

}  // namespace

CDubininReportType::CDubininReportType() : CReportType(0) {
    SetDefaults();
}

CDubininReportType::CDubininReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    SetDefaults();
}

CStr CDubininReportType::GetTitle() const {
    return Text(kTxtDubTitle);
}

CStr CDubininReportType::GetReportName() const {
    return Text(kTxtDubName);
}

std::unique_ptr<CReportTypeBase> CDubininReportType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CDubininReportType>(parent);
}

void CDubininReportType::SetDefaults() {
    flags = {1, 0, 1};
    reports = {1, 0, 0, 0};
    fixedExponent = 2;
    drLow = daLow = 0.0001;
    drHigh = daHigh = 0.05;
    columns = {2, 1, 3, 4, 5, 6};
    isoPlot.SetDefaults();
    isoPlot.m_xMax = 100;
    isoPlot.m_yMin = -3;
    isoPlot.m_yMax = 3;
    distPlot.SetDefaults();
    distPlot.m_xMin = 3;
    distPlot.m_xMax = 30;
    distPlot.m_yMax = 1;
    adsorbates.SetDefaults();
    adsorbates.At(0) = AdsData(CStr(u"N2"), 0.33, 0);
    adsorbates.At(1) = AdsData(CStr(u"Ar"), 0.267, 0);
    adsorbates.At(2) = AdsData(CStr(u"CO2"), 0.461, 0);
    pressureRange.Set(0, 1, 1);
}

uint32_t CDubininReportType::GetDataSize() const {
    COutStream range;
    pressureRange.Write(range);
    return static_cast<uint32_t>(1 + 6 + 8 + 8 + 32 + 2 + 12 + 8 * (kDubNameBytes + 8) +
                                 range.Bytes().size() + isoPlot.GetDataSize() +
                                 distPlot.GetDataSize());
}

uint16_t CDubininReportType::WriteData(COutStream& out) const {
    for (uint16_t f : flags) out.PutU16(f);
    for (uint16_t r : reports) out.PutU16(r);
    out.PutF64(fixedExponent);
    for (double v : {drLow, drHigh, daLow, daHigh}) out.PutF64(v);
    out.PutU16(0);
    for (uint16_t c : columns) out.PutU16(c);
    for (const AdsData& a : adsorbates.Entries()) {
        const std::string name = a.m_name.ToUtf8();
        for (size_t i = 0; i < kDubNameBytes; ++i)
            out.PutU8(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
        out.PutF64(a.m_value0);
    }
    pressureRange.Write(out);
    sa::WritePlot(out, isoPlot);
    sa::WritePlot(out, distPlot);
    return 1;
}

uint16_t CDubininReportType::ReadData(CInStream& in) {
    for (uint16_t& f : flags) f = in.GetU16() != 0 ? 1 : 0;
    for (uint16_t& r : reports) r = in.GetU16() != 0 ? 1 : 0;
    const double exponent = in.GetF64();
    if (std::isfinite(exponent) && exponent > 0 && exponent <= 10) fixedExponent = exponent;
    double r[4];
    for (double& v : r) v = in.GetF64();
    // A damaged fit range keeps what the record had.
    if (InUnit(r[0], r[1])) drLow = r[0], drHigh = r[1];
    if (InUnit(r[2], r[3])) daLow = r[2], daHigh = r[3];
    in.GetU16();
    // Codes are taken as stored: one no table knows shows as no column.
    for (uint16_t& c : columns) c = in.GetU16();
    for (size_t e = 0; e < AdsParameters::kEntryCount; ++e) {
        std::string s;
        for (size_t i = 0; i < kDubNameBytes; ++i) {
            const uint8_t c = in.GetU8();
            if (c != 0 && c < 0x80) s.push_back(static_cast<char>(c));
        }
        const double v = in.GetF64();
        adsorbates.At(e) = AdsData(CStr::FromUtf8(s), std::isfinite(v) ? v : 0, 0);
    }
    CPressureRange range;
    if (!range.Read(in)) return 0;
    if (InUnit(range.GetLow(), range.GetHigh()))
        pressureRange.Set(range.GetLow(), range.GetHigh(), range.GetFlag());
    // Records before version 6 have no plot options: the plots keep their defaults.
    if (GetVersionByte() >= 6) {
        qvx::CPlotData iso, dist;
        if (!sa::ReadPlot(in, iso) || !sa::ReadPlot(in, dist)) return 0;
        isoPlot = iso;
        distPlot = dist;
    }
    return in.Ok() ? 1 : 0;
}

double CDubininReportType::TransformExponent(int mode) const {
    if (mode != kModeAstakhov) return 2;
    const qvx::SDubininResult* r = GetResult(0);
    return r && r->daExponent > 0 && std::isfinite(r->daExponent) ? r->daExponent : 2;
}

double CDubininReportType::PressureToPlotX(double relativePressure, int mode) const {
    const double p = std::max(relativePressure, 1e-9);
    const double d = -std::log10(p);
    // Pressures above 1 have no place on the axis; they meet it at its origin.
    return d > 0 ? std::pow(d, TransformExponent(mode)) : 0;
}

double CDubininReportType::PlotXToPressure(double x, int mode) const {
    if (!(x > 0)) return 1;
    return std::pow(10.0, -std::pow(x, 1.0 / TransformExponent(mode)));
}

void CDubininReportType::SetFitRange(double low, double high, int mode) {
    if (low > high) std::swap(low, high);
    if (!InUnit(low, high)) return;
    if (mode == kModeAstakhov) {
        daLow = low;
        daHigh = high;
    } else {
        drLow = low;
        drHigh = high;
    }
}

bool CDubininReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                               std::shared_ptr<GADList> dataSets, int index) {
    if ((index == kModeRadushkevich || index == kModeAstakhov) &&
        psd::OpenInteractiveEditor(*this, parent, dataSets, index))
        return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

double CDubininReportType::GetAffinity(const CStr& adsorptive) const {
    const std::string n = adsorptive.ToUtf8();
    for (const AdsData& a : adsorbates.Entries()) {
        const std::string name = a.m_name.ToUtf8();
        if (!name.empty() && psd::SameName(name, n)) return a.m_value0;
    }
    return 0;
}

qvx::SDubininInput CDubininReportType::MakeInput(const GAD& d) const {
    const auto* own = dynamic_cast<const CDubininReportType*>(d.FindReportType(kCode));
    if (!own) own = this;
    qvx::SDubininInput in;
    CXYPoints points;
    d.GetReportPoints(points, GAD::kRelative, kCode);
    for (const SXYPoint& p : points) {
        in.x1.push_back(p.x);
        in.y1.push_back(p.y);
    }
    in.y3 = in.y1;
    in.hasTwoPoints = in.x1.size() > 1;
    in.densityConversion = d.m_densityConversionFactor;
    in.crossSectionNm2 = d.m_crossSectionNm2;
    in.temperatureK = d.m_analysisTemperatureK;
    in.beta = own->GetAffinity(d.m_adsorptiveName);
    in.drLow = own->drLow;
    in.drHigh = own->drHigh;
    in.daLow = own->daLow;
    in.daHigh = own->daHigh;
    return in;
}

const qvx::SDubininResult* CDubininReportType::GetResult(size_t i) const {
    return i < results.size() && valid[i] ? &results[i] : nullptr;
}

double CDubininReportType::GetAstakhovSurfaceArea() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->daSurfaceArea : 0;
}

double CDubininReportType::GetAstakhovPoreVolume() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->daV0 : 0;
}

double CDubininReportType::GetRadushkevichPoreVolume() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->drV0 : 0;
}

double CDubininReportType::GetRadushkevichSurfaceArea() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->drSurfaceArea : 0;
}

bool CDubininReportType::PrepareDataSets(GADList& list, int count) {
    inputs.clear();
    absolutePressures.clear();
    results.clear();
    valid.clear();
    skipped.clear();
    for (int i = 0; i < count; ++i) {
        const GAD* d = list.GetAt(static_cast<size_t>(i));
        if (!d) d = list.GetAt(0);
        if (i == 0) {
            AddErrorRes(kTxtPrimaryNote);
        } else {
            AddErrorRes(kTxtOverlayHeading);
            AddError(Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54));
        }
        // Each data set is reduced with the ranges and methods of its own sample's report.
        if (!dynamic_cast<const CDubininReportType*>(d->FindReportType(kCode))) return false;
        inputs.push_back(MakeInput(*d));
        CXYPoints absolute;
        d->GetReportPoints(absolute, GAD::kAbsolute, kCode);
        absolutePressures.emplace_back();
        for (const SXYPoint& p : absolute) absolutePressures.back().push_back(p.x);
        const size_t points = inputs.back().x1.size();
        if (points > 1) {
            results.emplace_back(points);
            valid.push_back(false);
            skipped.push_back(false);
            continue;
        }
        results.emplace_back(0);
        valid.push_back(false);
        skipped.push_back(true);
        AddErrorRes(kTxtDubTooFewPoints);
        if (i == 0) {
            AddErrorRes(kTxtDubSampleFailed);
            return false;
        }
    }
    return true;
}

bool CDubininReportType::CalculateDataSet(const GAD& dataSet, const qvx::SDubininInput& in,
                                          qvx::SDubininResult& result) {
    const auto* own = dynamic_cast<const CDubininReportType*>(dataSet.FindReportType(kCode));
    if (!own) return false;
    qvx::CDubininCalc calc;
    calc.m_wantDA = own->flags[kAstakhov] != 0;
    calc.m_wantDR = own->flags[kRadushkevich] != 0;
    calc.m_optimiseExponent = flags[kOptimiseExponent] != 0;
    calc.m_fixedExponent = fixedExponent;
    calc.m_lastExponent = lastExponent;
    const bool ok = calc.CalcDataSet(in, result);
    lastExponent = calc.m_lastExponent;
    for (const qvx::SDubininMessage& m : calc.m_messages) {
        if (m.id == 0)
            AddError(CStr::FromUtf8(m.text));
        else
            AddErrorRes(static_cast<unsigned>(m.id));
        if (m.id != 0 && !m.text.empty()) AddError(CStr::FromUtf8(m.text));
    }
    return ok;
}

bool CDubininReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    failed = false;
    if (!PrepareDataSets(list, count)) {
        failed = true;
        valid.assign(results.size(), false);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<size_t>(i);
        if (skipped[n]) {
            failed = true;
            continue;
        }
        const GAD* d = list.GetAt(n);
        if (!d) d = list.GetAt(0);
        valid[n] = CalculateDataSet(*d, inputs[n], results[n]);
        if (valid[n]) {
            AddErrorRes(kTxtOverlayCalculated);
            continue;
        }
        failed = true;
        AddErrorRes(kTxtDubFailed);
        if (i == 0) return false;
    }
    return true;
}

int CDubininReportType::GetSelectedOutputCount() const {
    return psd::SelectedOutputCount(failed, std::span(reports).first(3));
}

int CDubininReportType::GetOutputKind(int output) const {
    return psd::OutputKind(output, failed, std::span(reports).first(3), kKindError);
}

CStr CDubininReportType::GetDefaultTitle(int output) const {
    static const unsigned ids[] = {kTxtDubTabular, kTxtDubIsoPlot, kTxtDubDistPlot,
                                   kTxtDubErrorPage};
    return Text(ids[GetOutputKind(output)]);
}

CReportDataItemBase* CDubininReportType::GenerateReport(int output, CReportModel& model,
                                                        CReportTypeData& section, GADList& dataSets,
                                                        CReportDataItemBase* after) {
    const int kind = GetOutputKind(output);
    const psd::SPageStart start =
        psd::StartPage(*this, kind == kKindError, model, section, dataSets, after);
    if (start.done) return start.item;
    CReportDataItemBase* item = start.item;
    if (kind == kKindTabular) return AddTabular(section, model, item);
    return AddPlot(kind == kKindDistPlot, section, model, dataSets, item);
}

CReportDataItemBase* CDubininReportType::AddTabular(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase* after) {
    const qvx::SDubininResult* r = GetResult(0);
    CReportDataItemBase* last = after;
    if (!r) return last;
    const bool columnsMade = GenerateColumns();
    if (flags[kRadushkevich]) {
        COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtDubRadushkevich), kLeft, kRight, model);
        t.AddValueErrorRow(Text(kTxtDubMicroporeVolume), DPoreVolume(r->drMicroporeVolume),
                           DPoreVolume(r->drMicroporeVolumeError));
        t.AddValueRowRes(kTxtDubCapacity, 4, r->drV0);
        t.AddValueRowRes(kTxtDubArea, 4, r->drSurfaceArea);
        t.AddValueRowRes(kTxtDubEnergy, 4, r->drEnergyKJPerMol);
        t.AddValueRowRes(kTxtDubCorrelation, 6, r->drCorrelation);
        t.AddValueRowRes(kTxtDubFitPoints, 0, static_cast<double>(r->drFitCount));
        t.FitHeight();
        last = t.GetTable();
        if (columnsMade) last = AddDataTable(true, section, model, last);
    }
    if (flags[kAstakhov]) {
        COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtDubAstakhov), kLeft, kRight, model);
        t.AddValueRowRes(kTxtDubMicroporeVolume, 6, r->daV0);
        t.AddValueRowRes(kTxtDubArea, 4, r->daSurfaceArea);
        t.AddValueRowRes(kTxtDubEnergy, 4, r->daEnergyKJPerMol);
        t.AddValueRowRes(kTxtDubExponent, 4, r->daExponent);
        t.AddValueRowRes(kTxtDubCorrelation, 6, r->daCorrelation);
        t.AddValueRowRes(kTxtDubFitPoints, 0, static_cast<double>(r->daFitCount));
        t.FitHeight();
        last = t.GetTable();
        if (columnsMade) last = AddDataTable(false, section, model, last);
    }
    return last;
}

void CDubininReportType::GetColumnNames(std::vector<CStr>& list) {
    for (uint16_t code = DUB_COL_NONE; code <= DUB_COL_PORE_WIDTH; ++code) {
        const unsigned id = kTxtDubColumnName0 + code;
        list.push_back(code == DUB_COL_TRANSFORMED
                           ? sa::Label(id, DubUnitLabel(GasInvRelativePressure_T::Instance()))
                           : Text(id));
    }
}

CStr CDubininReportType::GetColumnTitle(uint16_t code, bool radushkevich) const {
    switch (code) {
        case DUB_COL_REL_PRESSURE:
            return sa::Label(kTxtDubHeadRelative, DPressureRel::Formatter().GetUnitsText());
        case DUB_COL_ABS_PRESSURE:
            return sa::Label(kTxtDubHeadAbsolute, DPressureAbs::Formatter().GetUnitsText());
        case DUB_COL_QUANTITY:
            return sa::Label(kTxtDubHeadQuantity, DVolumeAds::Formatter().GetUnitsText());
        case DUB_COL_LOG_QUANTITY:
            return Text(kTxtDubHeadLogQuantity);
        case DUB_COL_TRANSFORMED: {
            const double n = TransformExponent(radushkevich ? kModeRadushkevich : kModeAstakhov);
            return sa::Label(kTxtDubHeadTransformed,
                             DubUnitLabel(GasInvRelativePressure_T::Instance()),
                             DubNumberText("%.4g", n));
        }
        case DUB_COL_DISTRIBUTION:
            return radushkevich ? CStr()
                                : sa::Label(kTxtDubHeadDistribution,
                                            DubUnitLabel(SmallLength_T::Instance()));
        case DUB_COL_PORE_WIDTH:
            return radushkevich
                       ? CStr()
                       : sa::Label(kTxtDubHeadWidth, DubUnitLabel(SmallLength_T::Instance()));
        default:
            return CStr();
    }
}

std::array<uint16_t, 6> CDubininReportType::BuildRadushkevichColumns(
    const std::array<uint16_t, 6>& columns) {
    std::array<uint16_t, 6> out{};
    size_t next = 0;
    // The distribution and the pore widths are the Astakhov method's alone; the table has
    // room for five columns.
    for (uint16_t code : columns)
        if (code < DUB_COL_DISTRIBUTION && next < out.size() - 1) out[next++] = code;
    return out;
}

bool CDubininReportType::GenerateColumn(std::vector<double>& out, uint16_t code,
                                        bool radushkevich) const {
    out.clear();
    const qvx::SDubininResult* r = GetResult(0);
    if (!r || inputs.empty()) return false;
    const size_t n = inputs[0].x1.size();
    // The result's per-point vectors hold one spare element past the last point.
    const auto points = [&](const std::vector<double>& v) {
        out.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    };
    switch (code) {
        case DUB_COL_NONE:
            out.assign(1, 0.0);
            return true;
        case DUB_COL_REL_PRESSURE:
            points(inputs[0].x1);
            return true;
        case DUB_COL_ABS_PRESSURE:
            if (!absolutePressures.empty()) points(absolutePressures[0]);
            return true;
        case DUB_COL_QUANTITY:
            points(inputs[0].y1);
            return true;
        case DUB_COL_LOG_QUANTITY:
            points(r->logQuantity);
            return true;
        case DUB_COL_TRANSFORMED:
            points(radushkevich ? r->drX : r->daX);
            return true;
        case DUB_COL_DISTRIBUTION:
        case DUB_COL_PORE_WIDTH: {
            // The Astakhov method's alone: the Radushkevich table gives them no values.
            if (radushkevich) {
                out.assign(1, 0.0);
                return true;
            }
            const bool width = code == DUB_COL_PORE_WIDTH;
            points(width ? r->daWidth : r->daDistribution);
            const CUnitsType& unit = width
                                         ? static_cast<const CUnitsType&>(SmallLength_T::Instance())
                                         : SmallLength_Inv_T::Instance();
            for (double& v : out) v = DubToDisplay(unit, v);
            return true;
        }
        default:
            // A code no table knows gives no values and no column.
            return true;
    }
}

bool CDubininReportType::GenerateColumns() {
    for (auto& v : astakhovValues) v.clear();
    for (auto& v : radushkevichValues) v.clear();
    if (!GetResult(0) || inputs.empty() || inputs[0].x1.size() < 2) {
        AddError(
            CStr(u"1018-  INTERNAL: Cannot make Radushkevich tab rept cols: lessthan 2 points."));
        return false;
    }
    bool ok = true;
    if (flags[kAstakhov])
        for (size_t k = 0; k < columns.size(); ++k)
            ok = GenerateColumn(astakhovValues[k], columns[k], false) && ok;
    if (flags[kRadushkevich]) {
        radushkevichColumns = BuildRadushkevichColumns(columns);
        for (size_t k = 0; k < radushkevichColumns.size(); ++k)
            ok = GenerateColumn(radushkevichValues[k], radushkevichColumns[k], true) && ok;
    }
    if (!ok)
        AddError(
            CStr(u"1019-  INTERNAL: Cannot make Radushkevich tab rept: One or more column "
                 u"generators failed."));
    return ok;
}

CReportDataItemBase* CDubininReportType::AddDataTable(bool radushkevich, CReportTypeData& section,
                                                      CReportModel& model,
                                                      CReportDataItemBase* after) {
    const std::array<uint16_t, 6>& slotCodes = radushkevich ? radushkevichColumns : columns;
    const std::array<std::vector<double>, 6>& values = ColumnValues(radushkevich);
    // Empty slots and codes this table cannot show leave no gap: columns are numbered over the
    // slots that show something.
    std::vector<size_t> shown;
    for (size_t k = 0; k < slotCodes.size(); ++k)
        if (!GetColumnTitle(slotCodes[k], radushkevich).IsEmpty()) shown.push_back(k);
    CReportDataItemBase* last = after;
    CTabularTableBuilder table = CTabularTableBuilder::ConstructAfter(
        &section, last, static_cast<uint16_t>(shown.size()), CStr(), kLeft, kRight, model);
    const size_t rows = inputs.empty() ? 0 : inputs[0].x1.size();
    for (size_t c = 0; c < shown.size(); ++c) {
        const uint16_t code = slotCodes[shown[c]];
        STableColumnInfo* info =
            table.AddColumn(static_cast<uint16_t>(c), GetColumnTitle(code, radushkevich));
        if (!info) continue;
        info->m_flags = static_cast<uint8_t>((info->m_flags | 4) & ~2);
        if (const TFormatter<double>* f = DubColumnFormatter(code))
            ApplyColumnFormat(*info, f->GetDisplayFormat());
        else if (code == DUB_COL_LOG_QUANTITY)
            ApplyColumnFormat(*info, FixedFormat(0, 4));
        else if (code == DUB_COL_DISTRIBUTION || code == DUB_COL_PORE_WIDTH)
            ApplyColumnFormat(*info, FixedFormat(0, 6));
    }
    for (size_t j = 0; j < rows; ++j)
        for (size_t c = 0; c < shown.size(); ++c) {
            const uint16_t code = slotCodes[shown[c]];
            const std::vector<double>& v = values[shown[c]];
            const auto col = static_cast<uint16_t>(c);
            const double x = j < v.size() ? v[j] : 0.0;
            if (code == DUB_COL_TRANSFORMED) {
                table.AddText(col, DubNumberText("%0.7g", x));
            } else if (const TFormatter<double>* f = DubColumnFormatter(code)) {
                // The Radushkevich table shows these as they are entered, the Astakhov table as
                // numbers in the column's format.
                if (radushkevich)
                    table.AddText(col, f->FormatEditText(x));
                else
                    table.AddNumber(col, f->ToDisplayUnits(x));
            } else {
                table.AddNumber(col, x);
            }
        }
    table.FitHeight();
    return table.GetTable();
}

CReportDataItemBase* CDubininReportType::AddPlot(bool distribution, CReportTypeData& section,
                                                 CReportModel& model, GADList& dataSets,
                                                 CReportDataItemBase* after) {
    CReportGraphData* graph = section.AddGraph();
    if (after) {
        graph->SetRect({kLeft, 0, kRight, 630}, true);
        graph->PlaceBelow(after, 6);
    } else {
        graph->SetRect({kLeft, 0, kRight, 650}, true);
        graph->ClearAttachments();
    }
    graph->SetTitle(Text(distribution ? kTxtDubDistPlot : kTxtDubIsoPlot));
    CRSGraphAxisData* x =
        graph->AddAxis(0, 1, Text(distribution ? kTxtDubAxisWidth : kTxtDubAxisLogX));
    CRSGraphAxisData* y =
        graph->AddAxis(2, 2, Text(distribution ? kTxtDubAxisDist : kTxtDubAxisLogV));
    const qvx::CPlotData& plot = distribution ? distPlot : isoPlot;
    if (x) sa::SetAxisRange(*x, plot.m_xAuto != 0, plot.m_xMin, plot.m_xMax, true);
    if (y) sa::SetAxisRange(*y, plot.m_yAuto != 0, plot.m_yMin, plot.m_yMax, false);
    graph->m_graphFlags = 2;
    // The sample, and with the plot's overlay switch every overlay sample; one whose calculation
    // failed keeps an empty curve.
    const size_t sets = plot.m_fifth ? dataSets.GetCount() : 1;
    for (size_t i = 0; i < sets; ++i) {
        std::vector<double> xs, ys;
        if (const qvx::SDubininResult* r = GetResult(i)) {
            const std::vector<double>& px = distribution ? r->daWidth : r->drX;
            const std::vector<double>& py = distribution ? r->daDistribution : r->logQuantity;
            // The result's vectors hold a spare element past the data set's last point.
            const size_t n = i < inputs.size() ? inputs[i].x1.size() : 0;
            for (size_t k = 0; k < n && k < px.size() && k < py.size(); ++k) {
                if (!std::isfinite(px[k]) || !std::isfinite(py[k])) continue;
                if (distribution && !(px[k] > 0)) continue;
                xs.push_back(px[k]);
                ys.push_back(py[k]);
            }
        }
        const GAD* d = dataSets.GetAt(i);
        psd::AddPointsCurve(model, *graph, d ? d->FormatTitle() : CStr(), xs, ys, 2,
                            static_cast<int>(i), distribution ? 1 : 2);
    }
    return graph;
}
