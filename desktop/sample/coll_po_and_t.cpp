/*
 * Holds the saturation pressure Po and bath temperature of an analysis, records Po readings as
 * they arrive, and builds the qvx::CPoAndT source that calculations use. m_poOption chooses the
 * table: AddMeasuredPo fills it, GetPoPoints lists it with fallbacks, and CreatePoSource joins
 * those points with a temperature that is entered or derived from gas tables or a saturation
 * curve. CreatePoSource returns null when data it needs are absent, and callers have to check for
 * that. The combined index merges the Po and temperature options into one choice for editing, and
 * DescribeAsTable turns the result into report tables.
 */
#include "desktop/sample/coll_po_and_t.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "desktop/core/formatted_value.h"
#include "desktop/sample/value_formats.h"

using qvx::CPoAndT;

// Linear interpolation between the neighbouring points, with the end values held outside the
// table. With 760 at minute 0 and 766 at minute 60, minute 15 gives 761.5. The points must be in
// ascending time; an empty table gives 0.
double InterpolatePoAtTime(double minutes, const PoTable& table) {
    const auto& p = table.Items();
    if (p.empty()) return 0;
    if (minutes <= p.front().m_minutes) {
        // Several points at the first time: the last of them.
        size_t i = 0;
        // The walk applies when the minute asked for is exactly the first time. An earlier minute
        // gets the very first point.
        while (i + 1 < p.size() && p[i + 1].m_minutes == p.front().m_minutes &&
               minutes == p.front().m_minutes)
            ++i;
        return p[i].m_po;
    }
    // At or beyond the last time the last reading holds; nothing is extrapolated.
    if (minutes >= p.back().m_minutes) return p.back().m_po;
    for (size_t i = 1; i < p.size(); ++i) {
        // The first point later than the minute ends the search, so the point before it is at or
        // before the minute. Where several points share that earlier time, the last of them is the
        // base.
        if (p[i].m_minutes > minutes) {
            const double t0 = p[i - 1].m_minutes, t1 = p[i].m_minutes;
            if (t1 == t0) return p[i].m_po;
            return p[i - 1].m_po + (p[i].m_po - p[i - 1].m_po) * (minutes - t0) / (t1 - t0);
        }
    }
    return p.back().m_po;
}

// ---- CGasCollPoAndT ----

CGasCollPoAndT::CGasCollPoAndT(CCollectedPartsHost* host) : m_host(host) {
    CGasCollPoAndT::SetDefaults();
}

// Without a host the options count as off, which selects the fixed ambient temperature and the
// saturation curve instead of the gas tables.
bool CGasCollPoAndT::IsOption(int32_t id) const {
    return m_host && m_host->GetPartOptions().IsEnabled(id);
}

void CGasCollPoAndT::SetDefaults() {
    m_enteredPo = kDefaultPo;
    m_poOverSample = kDefaultPo;
    m_enteredTemperature = kDefaultBathK;
    m_ambientTemperature = kDefaultAmbientK;
    for (PoTable* t : {&m_interval, &m_port3, &m_psat, &m_eachPoint, &m_overSource}) t->Clear();
    m_poOption = 0;
    m_havePoOverSample = 0;
    m_temperatureOption = 0;
    m_ownPsat.Clear();
}

uint32_t CGasCollPoAndT::GetDataSize() const {
    // The fixed fields take 40 bytes, four doubles and four 16-bit values; the remaining byte is
    // not put by WriteData itself. The tables add their own sizes.
    uint32_t size = 41 + m_ownPsat.GetDataSize();
    for (const PoTable* t : {&m_interval, &m_port3, &m_psat, &m_eachPoint, &m_overSource})
        size += t->GetDataSize();
    return size;
}

// Reads in the order of WriteData, with m_version telling what the record holds. Version 2 added
// the minute of the Po over the sample, 3 the table for each point, 4 the ambient temperature, 6
// the own saturation table and 7 the over-source table. What an older record lacks is set to a
// default, emptied or derived here.
uint16_t CGasCollPoAndT::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    in.Get(m_enteredPo);
    in.Get(m_poOverSample);
    in.Get(m_enteredTemperature);
    // Once one table fails, the following ones and the option block are skipped, because the
    // stream position can no longer be relied on.
    bool ok = in.Ok();
    for (PoTable* t : {&m_interval, &m_port3, &m_psat})
        if (ok) ok = t->Read(in) != 0 && in.Ok();
    if (v >= 3 && ok)
        ok = m_eachPoint.Read(in) != 0 && in.Ok();
    else if (v < 3)
        m_eachPoint.Clear();
    if (ok && in.Ok()) {
        in.Get(m_poOption);
        in.Get(m_havePoOverSample);
        if (v >= 2)
            in.Get(m_poOverSampleMinutes);
        else
            m_poOverSampleMinutes = 0;
        in.Get(m_temperatureOption);
    }
    // Negative temperatures become 0, the value that free-space calculations take as unknown.
    if (m_enteredTemperature < 0) m_enteredTemperature = 0;
    if (v >= 4)
        in.Get(m_ambientTemperature);
    else
        m_ambientTemperature = kDefaultAmbientK;
    // Before version 5 one option covered both cases. Combined with an entered temperature it
    // meant Po calculated from that temperature, which now has its own option.
    if (v < 5 && m_poOption == kCalculateFromPsat && m_temperatureOption == 0)
        m_poOption = kCalculateFromT;
    // A table that is absent or cannot be read is empty, not the adsorptive table's defaults.
    if (v < 6 || !m_ownPsat.Read(in)) m_ownPsat.Clear();
    // Before version 7 the over-source option had no table of its own, so it starts with a copy of
    // the psat readings.
    if (v >= 7) {
        m_overSource.Clear();
        m_overSource.Read(in);
    } else {
        m_overSource = m_psat;
    }
    return in.Ok() ? 1 : 0;
}

// Stops at the first table that fails and returns 0, leaving the record incomplete. The field
// order must match ReadData. The analysis saturation curve and the psat gas name are not part of
// the record.
uint16_t CGasCollPoAndT::WriteData(COutStream& out) const {
    out.PutF64(m_enteredPo);
    out.PutF64(m_poOverSample);
    out.PutF64(m_enteredTemperature);
    for (const PoTable* t : {&m_interval, &m_port3, &m_psat, &m_eachPoint})
        if (!t->Write(out)) return 0;
    out.PutU16(m_poOption);
    out.PutI16(m_havePoOverSample);
    out.PutU16(m_poOverSampleMinutes);
    out.PutI16(m_temperatureOption);
    out.PutF64(m_ambientTemperature);
    if (!m_ownPsat.Write(out)) return 0;
    return m_overSource.Write(out);
}

// Adjusting needs the reading over the sample. Until there is one, the option acts as measuring at
// each point, so code that interprets readings should ask here and not use m_poOption.
uint16_t CGasCollPoAndT::GetEffectivePoOption() const {
    if (m_poOption == kMeasureAndAdjust && m_havePoOverSample == 0) return kMeasureEach;
    return m_poOption;
}

// Po for a freely chosen temperature, from the gas tables or the adsorptive's curve depending on
// the option. Returns 0 when there is no source or no usable value, so callers must treat 0 as "no
// Po".
double CGasCollPoAndT::PoAtTemperature(double temperatureK) const {
    using namespace qvx;
    const double ambient = AmbientInEffect();
    std::shared_ptr<CPoAndT> source;
    if (IsOption(kOptPsatFromGasTables)) {
        CGasCompressibilityBase* gas = m_host ? m_host->GetGasPropertySource() : nullptr;
        if (gas) source = std::make_shared<CPoFromT>(temperatureK, *gas, ambient);
    } else if (m_analysisPsat) {
        // Outside its table the adsorptive has no saturation pressure the data know: the
        // table's end value would stand for one.
        double po = 0;
        return m_analysisPsat->GetPsat(temperatureK, po) && std::isfinite(po) && po > 0 ? po : 0.0;
    }
    const double po = source ? source->GetMeanPo() : 0.0;
    // NaN, infinity and values of zero or below are turned into the single answer 0.
    return std::isfinite(po) && po > 0 ? po : 0.0;
}

// True for the options that rest on readings; an entered Po and one calculated from the
// temperature fall to the default.
bool CGasCollPoAndT::IsMeasuredByAnalyzer(uint16_t option) {
    switch (option) {
        case kMeasureInterval:
        case kCalculateFromPsat:
        case kMeasurePort3:
        case kMeasureSample:
        case kMeasureEach:
        case kMeasureAndAdjust:
        case kMeasureOverSource:
            return true;
        default:
            return false;
    }
}

// The table that new readings go to. It can use m_poOption directly, because measuring each point
// and adjusting share one table. Null for the single reading over the sample, which is kept in a
// field, and for options without readings.
PoTable* CGasCollPoAndT::MeasuredTable() {
    switch (m_poOption) {
        case kMeasureInterval:
            return &m_interval;
        case kCalculateFromPsat:
            return &m_psat;
        case kMeasurePort3:
            return &m_port3;
        case kMeasureEach:
        case kMeasureAndAdjust:
            return &m_eachPoint;
        case kMeasureOverSource:
            return &m_overSource;
        default:
            return nullptr;
    }
}

// Adds a reading to the table of the chosen option and ignores it if that option has no table.
void CGasCollPoAndT::AddMeasuredPo(double po, uint16_t minutes, double intervalMinutes) {
    PoTable* table = MeasuredTable();
    if (!table) return;
    const uint16_t count = static_cast<uint16_t>(table->GetCount());
    // With the interval option, readings that come too early are dropped: after one at minute 60
    // and an interval of 30, minute 89 is ignored and minute 90 is stored. The first reading is
    // stored in any case, and a negative interval counts as 0. Other options have no such limit.
    if (m_poOption == kMeasureInterval && count > 0 &&
        minutes < table->Items().back().m_minutes + std::max(intervalMinutes, 0.0))
        return;
    // The count is the index just past the last entry, so the reading goes to the end.
    table->SetAt(count, po, minutes);
}

// Lists the Po values with their times in milliseconds and returns their number. Options that use
// readings yield at least one point, with the entered Po at time 0 if nothing was measured.
// Entered and temperature-based options yield none.
size_t CGasCollPoAndT::GetPoPoints(std::vector<double>& values,
                                   std::vector<uint32_t>& timesMs) const {
    values.clear();
    timesMs.clear();
    const PoTable* table = nullptr;
    switch (GetEffectivePoOption()) {
        case kMeasureInterval:
            table = &m_interval;
            break;
        case kCalculateFromPsat:
            table = &m_psat;
            break;
        case kMeasurePort3:
            table = &m_port3;
            break;
        case kMeasureEach:
        case kMeasureAndAdjust:
            // Without readings of its own, this option falls back on the interval table, and if
            // that is empty too, on the entered Po below.
            table = m_eachPoint.GetCount() ? &m_eachPoint : &m_interval;
            break;
        case kMeasureOverSource:
            table = &m_overSource;
            break;
        case kMeasureSample:
            if (m_havePoOverSample) {
                values.push_back(m_poOverSample);
                // The largest minute, 65535, gives 3932100000 ms, which still fits in 32 bits.
                timesMs.push_back(m_poOverSampleMinutes * 60000u);
            } else {
                values.push_back(m_enteredPo);
                timesMs.push_back(0);
            }
            return 1;
        default:
            return 0;
    }
    if (table->GetCount() == 0) {
        values.push_back(m_enteredPo);
        timesMs.push_back(0);
        return 1;
    }
    for (const auto& p : table->Items()) {
        values.push_back(p.m_po);
        timesMs.push_back(p.m_minutes * 60000u);
    }
    return values.size();
}

// Tells where the temperature comes from: 0 is the entered one, 1 the gas tables, 2 the
// adsorptive's saturation curve. If a calculated temperature is chosen but neither of the last two
// is at hand, the entered one is used.
int CGasCollPoAndT::GetTemperatureSourceKind() const {
    if (m_temperatureOption == 0) return 0;
    if (IsOption(kOptPsatFromGasTables)) return 1;
    return m_analysisPsat ? 2 : 0;
}

double CGasCollPoAndT::AmbientInEffect() const {
    return IsOption(kOptUseAmbientTemperature) ? m_ambientTemperature : kFixedAmbientK;
}

// Joins the Po points with the temperature source into one object. The effective option picks the
// class and the source kind picks the constructor. Null means that a gas or curve the choice needs
// is absent, or that the option is unknown.
std::shared_ptr<CPoAndT> CGasCollPoAndT::CreatePoSource() const {
    using namespace qvx;
    std::vector<double> values;
    std::vector<uint32_t> times;
    GetPoPoints(values, times);
    const double ambient = AmbientInEffect();
    const int kind = GetTemperatureSourceKind();
    CGasCompressibilityBase* gas = m_host ? m_host->GetGasPropertySource() : nullptr;
    // The kind 1 branches below dereference gas, so this check has to come first.
    if (kind == 1 && !gas) return nullptr;
    if (kind == 2 && !m_analysisPsat) return nullptr;
    switch (GetEffectivePoOption()) {
        case kEnter:
            if (kind == 1) return std::make_shared<CEnteredPo>(m_enteredPo, *gas, ambient);
            if (kind == 2)
                return std::make_shared<CEnteredPo>(m_enteredPo, *m_analysisPsat, ambient);
            return std::make_shared<CEnteredPo>(m_enteredPo, m_enteredTemperature, ambient);
        case kCalculateFromPsat: {
            if (kind == 0 || kind == 2) {
                // The temperature is entered, yet the gas tables are switched on: the psat gas and
                // the analysis gas then take the place of the two curves, and both are required.
                if (kind == 0 && IsOption(kOptPsatFromGasTables)) {
                    CGasCompressibilityBase* psatGas =
                        m_host ? m_host->GetPsatGasSource() : nullptr;
                    if (!psatGas || !gas) return nullptr;
                    return std::make_shared<CPoFromPsat>(values, times, m_enteredTemperature,
                                                         psatGas, gas, ambient);
                }
                if (!m_analysisPsat) return nullptr;
                // A reading the tables do not reach has no temperature or Po of theirs: the one
                // measured is the Po, where a table's end would stand beside it unsaid.
                if (PsatReadingsOutsideTables())
                    return std::make_shared<CMeasuredPo>(values, times, m_enteredTemperature,
                                                         ambient);
                // PsatReadingsOutsideTables has just rebuilt m_ownPsatCurve from m_ownPsat.
                // Without that call ahead of these lines the curve could be empty or out of date.
                if (kind == 0)
                    return std::make_shared<CPoFromPsat>(values, times, m_enteredTemperature,
                                                         &m_ownPsatCurve, m_analysisPsat, ambient);
                return std::make_shared<CPoFromPsat>(values, times, &m_ownPsatCurve, m_analysisPsat,
                                                     ambient);
            }
            // Kind 1 is left here, so gas is already known to exist and just the psat gas needs
            // checking.
            CGasCompressibilityBase* psatGas = m_host ? m_host->GetPsatGasSource() : nullptr;
            if (!psatGas) return nullptr;
            return std::make_shared<CPoFromPsat>(values, times, psatGas, gas, ambient);
        }
        case kMeasureAndAdjust: {
            // The effective option guarantees that there is a reading over the sample, so its
            // value and minute can be used without a further check.
            const uint32_t at = m_poOverSampleMinutes * 60000u;
            if (kind == 1)
                return std::make_shared<CAdjustedPo>(values, times, m_poOverSample, at, *gas,
                                                     ambient);
            if (kind == 2)
                return std::make_shared<CAdjustedPo>(values, times, m_poOverSample, at,
                                                     *m_analysisPsat, ambient);
            return std::make_shared<CAdjustedPo>(values, times, m_poOverSample, at,
                                                 m_enteredTemperature, ambient);
        }
        case kCalculateFromT:
            // Tests the option itself instead of kind, because kind is 0 whenever the temperature
            // is entered, even with the gas tables on.
            if (IsOption(kOptPsatFromGasTables)) {
                if (!gas) return nullptr;
                return std::make_shared<CPoFromT>(m_enteredTemperature, *gas, ambient);
            }
            if (!m_analysisPsat) return nullptr;
            return std::make_shared<CPoFromT>(m_enteredTemperature, *m_analysisPsat, ambient);
        // These options differ in where GetPoPoints takes the readings from; from here on they are
        // handled alike.
        case kMeasureInterval:
        case kMeasurePort3:
        case kMeasureSample:
        case kMeasureEach:
        case kMeasureOverSource:
            if (kind == 1) return std::make_shared<CMeasuredPo>(values, times, *gas, ambient);
            if (kind == 2)
                return std::make_shared<CMeasuredPo>(values, times, *m_analysisPsat, ambient);
            return std::make_shared<CMeasuredPo>(values, times, m_enteredTemperature, ambient);
        default:
            return nullptr;
    }
}

// Tells whether a psat reading cannot be followed through both curves, from pressure to
// temperature on the own curve and from there to Po on the adsorptive's. False when the curves are
// not in use.
bool CGasCollPoAndT::PsatReadingsOutsideTables() const {
    if (GetEffectivePoOption() != kCalculateFromPsat) return false;
    const int kind = GetTemperatureSourceKind();
    if (kind == 1 || (kind == 0 && IsOption(kOptPsatFromGasTables)) || !m_analysisPsat)
        return false;
    // Rebuilds the shared curve although the method is const, and CreatePoSource depends on this.
    // Calls on the same object from several threads would therefore interfere with one another.
    m_ownPsatCurve.Clear();
    for (const auto& point : m_ownPsat.Points())
        m_ownPsatCurve.AddPoint(point.psat, point.temperatureK);
    // No table at all is not a reading beyond one: that source gives no Po, which the forms
    // refuse with their own word.
    if (m_ownPsatCurve.GetCount() == 0 || m_analysisPsat->GetCount() == 0) return false;
    std::vector<double> values;
    std::vector<uint32_t> times;
    GetPoPoints(values, times);
    // One reading that fails either step is enough. If nothing was measured, the value tested is
    // the entered Po, since GetPoPoints supplies that.
    for (double v : values) {
        double t = 0, po = 0;
        if (!m_ownPsatCurve.GetTemperature(v, t) || !m_analysisPsat->GetPsat(t, po)) return true;
    }
    return false;
}

// Replaces the readings by the Po that the source gives at the same times. If no source can be
// built, the readings are returned as they are.
size_t CGasCollPoAndT::GetSourcePoAtPoints(std::vector<double>& values,
                                           std::vector<uint32_t>& timesMs) const {
    size_t n = GetPoPoints(values, timesMs);
    auto source = CreatePoSource();
    if (!source) return n;
    for (size_t i = 0; i < n; ++i) values[i] = source->GetPo(timesMs[i]);
    return n;
}

// Copies the readings, including the one over the sample; AssignValues copies the options and
// entered values. The two together do not copy the own saturation table.
void CGasCollPoAndT::AssignTables(const CGasCollPoAndT& other) {
    m_interval = other.m_interval;
    m_port3 = other.m_port3;
    m_eachPoint = other.m_eachPoint;
    m_psat = other.m_psat;
    m_overSource = other.m_overSource;
    m_havePoOverSample = other.m_havePoOverSample;
    m_poOverSample = other.m_poOverSample;
    m_poOverSampleMinutes = other.m_poOverSampleMinutes;
}

void CGasCollPoAndT::AssignValues(const CGasCollPoAndT& other) {
    m_poOption = other.m_poOption;
    m_enteredPo = other.m_enteredPo;
    m_temperatureOption = other.m_temperatureOption;
    m_enteredTemperature = other.m_enteredTemperature;
    m_ambientTemperature = other.m_ambientTemperature;
}

namespace {
// One row of the table below; the position of a row is the combined index.
struct SCombined {
    uint16_t po;
    int16_t temperature;
};
// Index of the combined choice: the Po option and whether the temperature is calculated.
constexpr SCombined kCombined[CGasCollPoAndT::kCombinedChoices] = {
    {CGasCollPoAndT::kCalculateFromPsat, 1},
    {CGasCollPoAndT::kMeasureInterval, 1},
    {CGasCollPoAndT::kEnter, 1},
    {CGasCollPoAndT::kCalculateFromT, 0},
    {CGasCollPoAndT::kMeasureInterval, 0},
    {CGasCollPoAndT::kEnter, 0},
    {CGasCollPoAndT::kMeasureSample, 0},
    {CGasCollPoAndT::kMeasurePort3, 0},
    {CGasCollPoAndT::kMeasureEach, 0},
    {CGasCollPoAndT::kMeasureAndAdjust, 0},
    {CGasCollPoAndT::kCalculateFromPsat, 0}};
// The row for an entered Po with an entered temperature, which needs no readings.
constexpr int kCombinedFallback = 5;
}  // namespace

// Matches the stored options and not the effective ones. A pair that is not in the table is
// reported as the fallback, while the members keep their values.
int CGasCollPoAndT::GetCombinedIndex() const {
    for (int i = 0; i < kCombinedChoices; ++i)
        if (kCombined[i].po == m_poOption && kCombined[i].temperature == m_temperatureOption)
            return i;
    return kCombinedFallback;
}

// Sets both options at once so that they form a pair from the table. An index outside it changes
// nothing.
void CGasCollPoAndT::SetCombinedIndex(int index) {
    if (index < 0 || index >= kCombinedChoices) return;
    m_poOption = kCombined[index].po;
    m_temperatureOption = kCombined[index].temperature;
}

// Tells whether there are readings for a combined choice. The case numbers are positions in
// kCombined, so reordering that table means changing them here too. Choices 2, 3 and 5 rest on
// entered or calculated values and need no readings.
bool CGasCollPoAndT::IsChoiceAvailable(int combined) const {
    switch (combined) {
        case 0:
            return m_psat.GetCount() != 0;
        case 1:
        case 4:
            return m_interval.GetCount() != 0;
        case 2:
        case 3:
        case 5:
            return true;
        case 6:
            return m_havePoOverSample != 0;
        case 7:
            return m_port3.GetCount() != 0;
        case 8:
        case 9:
            return m_eachPoint.GetCount() != 0;
        default:
            return false;
    }
}

// The order of the tests is the priority: the first option that is on decides the template. In the
// first line the || binds before the ?, so either condition gives 5219.
uint16_t CGasCollPoAndT::GetEditorTemplateId(bool optionFlag21) const {
    if (IsOption(1049)) return IsOption(1054) || optionFlag21 ? 5219 : 5217;
    if (IsOption(kOptHidePoIntervalTable)) return 5030;
    if (IsOption(1024)) return 5222;
    if (IsOption(1044)) return 5510;
    return 5216;
}

// ---- the report page

namespace {

// Identifiers of text resources; a change here needs the matching change in the resources.
enum EPoReportText : unsigned {
    kPoTextOptionsTitle = 6230,
    kPoTextOption = 6231,
    kPoTextEntered = 6232,
    kPoTextMeanPo = 6238,
    kPoTextAmbient = 6252,
    kPoTextPsatGas = 6332,
    kPoTextTemperatureFromPo = 6333,
    kPoTextBathTemperature = 6335,
    kPoTextTemperatureOption = 8263,
    kPoTextPointsTitle = 6370,
    kPoTextPointsMinutes = 6371,
    kPoTextPointsValue = 6372,
};

// A text with the pressure unit's name where it has a place for it.
CStr PoWithPressureUnit(unsigned id) {
    return CStr(LoadFormat(id) % DPoPress::Formatter().GetUnitsText().ToWide());
}

// Takes the text by value, so trimming leaves the caller's copy untouched.
CStr PoTrimmed(CStr text) {
    text.Trim();
    return text;
}

// Trimming first leaves exactly one blank between the number and its unit.
CStr PoWithUnits(const TFormatter<double>& f, double value) {
    return PoTrimmed(f.FormatEditText(value)) + CStr(u" ") + f.GetUnitsText();
}

}  // namespace

// Returns no table if there is no source, one table with the options and mean Po, and a second one
// with the readings if the option has a table to show.
std::vector<SCollectedReportTable> CGasCollPoAndT::DescribeAsTable(bool shown) const {
    std::vector<SCollectedReportTable> tables;
    const std::shared_ptr<qvx::CPoAndT> source = CreatePoSource();
    if (!source) return tables;
    // Indexed by the number of the Po option, so the order has to follow that enumeration. A
    // number beyond the nine entries gives an empty text below.
    static constexpr unsigned kOptionTexts[] = {6232, 6330, 8260, 6236, 6235,
                                                6331, 8259, 6234, 8261};
    const uint16_t option = GetEffectivePoOption();
    SCollectedReportTable t;
    t.title = PoWithPressureUnit(kPoTextOptionsTitle);
    t.shown = shown;
    t.rows.emplace_back(PoWithPressureUnit(kPoTextOption),
                        option < 9 ? CStr::CStrFromResource(kOptionTexts[option]) : CStr());
    t.rows.emplace_back(PoWithPressureUnit(kPoTextMeanPo),
                        PoWithUnits(DPoPress::Formatter(), source->GetMeanPo()));
    if (option == kCalculateFromPsat)
        t.rows.emplace_back(CStr::CStrFromResource(kPoTextPsatGas), m_psatGasName);
    t.rows.emplace_back(CStr::CStrFromResource(kPoTextTemperatureOption),
                        m_temperatureOption == 0 ? CStr::CStrFromResource(kPoTextEntered)
                                                 : PoWithPressureUnit(kPoTextTemperatureFromPo));
    // The temperature comes from the source, not from the entered field, so a calculated one is
    // shown as calculated.
    t.rows.emplace_back(CStr::CStrFromResource(kPoTextBathTemperature),
                        PoWithUnits(DBathTemp::Formatter(), source->GetAnalysisTemperature()));
    // The ambient temperature is listed when it is in effect; otherwise the calculations use the
    // fixed one.
    if (IsOption(kOptUseAmbientTemperature))
        t.rows.emplace_back(CStr::CStrFromResource(kPoTextAmbient),
                            PoWithUnits(DAmbientTemperature::Formatter(), m_ambientTemperature));
    tables.push_back(std::move(t));

    // Picks the table as it was recorded, without the fallbacks of GetPoPoints: an empty table
    // gives a heading with no rows, not the entered Po.
    const PoTable* points = nullptr;
    switch (option) {
        case kMeasureInterval:
            // The option that hides the interval table in the editor also keeps it out of the
            // report.
            if (!IsOption(kOptHidePoIntervalTable)) points = &m_interval;
            break;
        case kCalculateFromPsat:
            points = &m_psat;
            break;
        case kMeasurePort3:
            points = &m_port3;
            break;
        case kMeasureEach:
        case kMeasureAndAdjust:
            points = &m_eachPoint;
            break;
        case kMeasureOverSource:
            points = &m_overSource;
            break;
        default:
            break;
    }
    if (!points) return tables;
    SCollectedReportTable p;
    p.title = CStr::CStrFromResource(kPoTextPointsTitle);
    p.shown = shown;
    p.columns = {CStr(u" "), CStr::CStrFromResource(kPoTextPointsMinutes),
                 PoWithPressureUnit(kPoTextPointsValue)};
    const auto& items = points->Items();
    // Rows are numbered from 1, and times stay in whole minutes as stored. The values have no unit
    // because the column heading names it.
    for (size_t i = 0; i < items.size(); ++i)
        p.grid.push_back(
            std::vector<CStr>{CStr::FromUtf8(std::to_string(i + 1)),
                              CStr::FromUtf8(std::to_string(items[i].m_minutes)),
                              PoTrimmed(DPoPress::Formatter().FormatEditText(items[i].m_po))});
    tables.push_back(std::move(p));
    return tables;
}
