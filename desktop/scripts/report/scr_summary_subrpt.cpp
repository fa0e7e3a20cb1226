/*
 * Computes one formula over the summary variables of a report, checks the value against two sets
 * of limits and gives the outcome as a report table or a verdict; it can also list its own
 * settings. The formula context turns variable names into nodes that carry the tables and the
 * recorded data. Evaluating a node works out its statistic and records its use or its failure in
 * the context. Callers therefore parse first, evaluate second, and read errors and used variables
 * from that same context last. Table and verdict share FormatResult, so both apply the limits
 * alike.
 */
#include "desktop/scripts/report/scr_summary_subrpt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

constexpr int32_t kSubRptLeft = 75;
constexpr int32_t kSubRptRight = 775;
constexpr double kSubRptReportShare = 0.33;

constexpr unsigned kMsgSubRptMinutes = 1452;
constexpr unsigned kMsgSubRptSet1Row = 1485;
constexpr unsigned kMsgSubRptSet2Row = 1486;
constexpr unsigned kMsgSubRptSet1Both = 1489;
constexpr unsigned kMsgSubRptSet1High = 1490;
constexpr unsigned kMsgSubRptSet1Low = 1491;
constexpr unsigned kMsgSubRptSet2Both = 1492;
constexpr unsigned kMsgSubRptSet2Low = 1493;
constexpr unsigned kMsgSubRptSet2High = 1494;
constexpr unsigned kMsgSubRptLimitsBoth = 1540;
constexpr unsigned kMsgSubRptLimitsLow = 1541;
constexpr unsigned kMsgSubRptLimitsHigh = 1542;
constexpr unsigned kMsgSubRptResultLabelRow = 2096;
constexpr unsigned kMsgSubRptChannelRow = 2110;
// Base of a run of ids: the statistic code of a one-dimensional variable is added to it, so the
// texts must stay consecutive and in the order of the codes. Code 3 gives 2114.
constexpr unsigned kMsgSubRptFirst1DStat = 2111;
constexpr unsigned kMsgSubRptSpreadStat = 2117;
constexpr unsigned kMsgSubRptXRow = 2121;
constexpr unsigned kMsgSubRptYRow = 2122;
// Base id for the two-dimensional statistics, indexed by code in the same way.
constexpr unsigned kMsgSubRptFirst2DStat = 2123;
constexpr unsigned kMsgSubRpt1DRow = 2153;
constexpr unsigned kMsgSubRpt2DRow = 2154;
constexpr unsigned kMsgSubRptRecordedTime = 2156;
constexpr unsigned kMsgSubRptElapsedTime = 2157;
constexpr unsigned kMsgSubRptNoSuchTable = 2204;
constexpr unsigned kMsgSubRptNoRows = 2210;
constexpr unsigned kMsgSubRptPassed = 2671;
constexpr unsigned kMsgSubRptSet1Violated = 2672;
constexpr unsigned kMsgSubRptSet2Violated = 2673;
constexpr unsigned kMsgSubRptVariableRow = 2674;
constexpr unsigned kMsgSubRptResult = 2675;
constexpr unsigned kMsgSubRptFormulaRow = 2684;
constexpr unsigned kMsgSubRptNotComputed = 2685;
constexpr unsigned kMsgSubRptFormulaFailed = 2686;
constexpr unsigned kMsgSubRptTitleRow = 2688;
constexpr unsigned kMsgSubRptUnitsRow = 2689;
constexpr unsigned kMsgSubRptDecimalsRow = 2690;
constexpr unsigned kMsgSubRptParseErrorRow = 2691;
constexpr unsigned kMsgSubRptEvalError = 2692;
constexpr unsigned kMsgSubRptTableRow = 2693;
constexpr unsigned kMsgSubRptLabelRow = 2694;
constexpr unsigned kMsgSubRptNameRow = 2695;
constexpr unsigned kMsgSubRptXRangeRow = 2696;
constexpr unsigned kMsgSubRptStatRow = 2697;
constexpr unsigned kMsgSubRptXRange = 2698;

CStr SubRptText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// A real as "%lf" prints it: six decimals.
CStr SubRptSixDecimals(double value) {
    // The largest double needs a sign, 309 digits, a point, six decimals and the terminator, 318
    // characters in all, so the text is not cut.
    char text[352];
    std::snprintf(text, sizeof text, "%lf", value);
    return CStr::FromUtf8(text);
}

// A value through the format facility's "%d": a real in its default notation.
CStr SubRptDefaultNotation(double value) {
    return CStr(MakeFormat(u"%d") % value);
}

CStr SubRptChannelText(uint32_t kind, uint16_t channel, bool unit) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    // A channel index beyond the library's list gives an empty text instead of an access past the
    // end.
    if (channel >= library.signalDescs.size()) return CStr();
    const SScrSignalDesc& desc = library.signalDescs[channel];
    return SubRptText(unit ? desc.unitCode : desc.nameId);
}

CStr SubRptTrimmed(CStr text) {
    text.Trim();
    return text;
}

// Formula text and variable names both pass through this conversion, so a name typed in a formula
// is compared with names converted in the same way.
std::string SubRptNarrow(const CStr& text) {
    return std::string(text.GetAsciiPtr());
}

}  // namespace

// ---- formula context ----

CSymExpressionContextScrFormula::CSymExpressionContextScrFormula(uint32_t kind,
                                                                 const Variables* variables,
                                                                 const CScrRecTableList* tables,
                                                                 CScrCollectedData* data)
    : m_kind(kind), m_variables(variables), m_data(data), m_tables(tables) {}

// Linear search by exact name. Returns -1 for no match, a null name or a missing variable list; if
// two variables share a name, the first one wins.
int32_t CSymExpressionContextScrFormula::FindVariable(const char* name) const {
    if (!m_variables || !name) return -1;
    for (size_t i = 0; i < m_variables->size(); ++i) {
        const CScrRptSummaryVar* v = (*m_variables)[i].get();
        if (v && SubRptNarrow(v->GetName()) == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Variables are looked up before the built-in constants, here and in GetConstant, so a variable
// hides a constant of the same name. Both methods must keep this order, or a name could be
// accepted as one thing and resolved as another.
bool CSymExpressionContextScrFormula::IsConstant(const char* name) {
    return FindVariable(name) >= 0 || CSymExpressionContext::IsConstant(name);
}

CSymExpression CSymExpressionContextScrFormula::GetConstant(const char* name) {
    const int32_t i = FindVariable(name);
    if (i < 0) return CSymExpressionContext::GetConstant(name);
    // The node takes its data and tables from the context that creates it, while its results are
    // recorded in the context that evaluates it.
    return CSymExpression(new CSymExpressionImpVar(m_kind, *(*m_variables)[static_cast<size_t>(i)],
                                                   m_data, m_tables));
}

// Appends one line for each recorded failure of a known kind. Callers take an empty text as the
// sign that no variable failed, so a new error kind needs a case here, or it would go unnoticed.
void CSymExpressionContextScrFormula::FormatErrors(CStr& text) const {
    for (const auto& [kind, table] : m_errors) {
        switch (kind) {
            case 0:
            case 1:
                text +=
                    CStr(MakeFormat(u"Error: %s : %s\n") %
                         SubRptText(kind == 0 ? kMsgSubRptNoSuchTable : kMsgSubRptNoRows).ToWide() %
                         table.ToWide());
                break;
            case 2:
                text += CStr(u"Error: The number of line points is 0.\n");
                break;
            case 3:
                text += CStr(u"Error: Unsupported statistic.\n");
                break;
            default:
                break;
        }
    }
}

// Builds "label = value units" with the variable's own decimals, not those of the sub-report. An
// index out of range or an entry without a variable gives an empty text.
CStr CSymExpressionContextScrFormula::FormatUsedVariable(size_t i) const {
    if (i >= m_used.size() || !m_used[i].variable) return CStr();
    const CScrRptSummaryVar& v = *m_used[i].variable;
    CStr text = v.GetLabel();
    text += CStr(u" = ");
    text += ScrFormatFixed(m_used[i].value, v.m_decimals);
    text += CStr(u" ");
    text += v.GetUnitsText();
    return text;
}

// ---- variable nodes ----

double CSymExpressionImpVar::Evaluate(CSymExpressionContext& context, bool& error) const {
    (void)error;
    // The error flag is left untouched. Failures of a variable reach the caller only through the
    // errors recorded in the context, which is why callers check those besides the flag.
    auto* formula = dynamic_cast<CSymExpressionContextScrFormula*>(&context);
    if (!formula) return kScrVariableFailed;
    return Compute(*formula);
}

// Finds the variable's table, gathers its rows and reduces them to one number. The early exits for
// a missing or empty table do not register the variable as used; a failure further down registers
// it with the failure value.
double CSymExpressionImpVar::Compute(CSymExpressionContextScrFormula& context) const {
    const CScrRptSummaryVar& v = m_variable;
    // Without data the variable counts as used with the value 0 and no table is looked up. The
    // options listing relies on this to learn which variables a formula refers to.
    if (!m_data) {
        context.AddUsed(&v, 0);
        return 0;
    }
    const CStr tableName = v.GetTableName();
    const CScrRecTable* found = m_tables ? m_tables->Find(tableName) : nullptr;
    if (!found) {
        context.RecordError(0, tableName);
        return kScrVariableFailed;
    }
    // Definitions and recorded data are matched by position: the index of the table in the list
    // also selects its data, so both must keep the same order.
    const uint16_t p = m_tables->IndexOf(tableName);
    const CScrRecTable* table = m_tables->At(p);
    CScrCollTableData& recorded = m_data->GetTable(p);
    if (!table || recorded.GetRowCount() == 0) {
        context.RecordError(1, tableName);
        return kScrVariableFailed;
    }
    double value = kScrVariableFailed;
    if (v.m_statKind == CScrRptSummaryVar::kOneDimensional) {
        const uint16_t c = ScrFindChannel(*table, v.m_1d.signal);
        // A channel that the table does not have is reported under the same error kind as a table
        // without rows, and the value stays at the failure mark.
        if (c >= table->GetChannelCount()) {
            context.RecordError(1, tableName);
        } else {
            CRunningStatistics stats;
            // The statistics object has no starting values of its own, so it must be reset before
            // rows are added; the same holds for the x and y pair below.
            stats.Reset();
            double spread = 0;
            AccumulateTable1D(stats, c, recorded, spread, v.m_1d.windowMinutes);
            bool ok = false;
            value = ComputeStatistic1D(v.m_stat1D, stats, recorded, spread, ok);
            // The statistic is computed on the recorded values first and converted afterwards,
            // using the variable's one-dimensional settings.
            value = ScaleStatistic1D(m_kind, v.m_stat1D, value, v.m_1d);
        }
    } else if (v.m_statKind == CScrRptSummaryVar::kTwoDimensional) {
        CRunningStatistics x;
        CRunningStatistics y;
        x.Reset();
        y.Reset();
        CNumLineFit first;
        // The fit takes two passes. This one produces the first line and the x and y statistics;
        // the second pass below needs that line and the y statistics as its input.
        FitTable2D(*table, recorded, first, x, y, v.m_2d);
        // Without points there is no line to refit, so the second pass is skipped and the value
        // stays at the failure mark.
        if (first.GetNumPoints() == 0) {
            context.RecordError(2, tableName);
        } else {
            CNumLineFit second;
            SScrFitExtras extras;
            RefitTable2D(*table, recorded, first, y, second, extras, v.m_2d);
            bool ok = false;
            bool needsFit = false;
            value = ComputeFitValue(v.m_stat2D, first, second, x, y, extras, ok, needsFit);
            // The mark of a value that cannot be computed must survive the unit conversion.
            if (value != CScrSummarySubRpt::kNotComputed)
                value = ScaleFitValue(m_kind, v.m_stat2D, value, v.m_2d);
        }
    } else {
        context.RecordError(3, tableName);
    }
    context.AddUsed(&v, value);
    return value;
}

// ---- the sub-report ----

CScrSummarySubRpt::CScrSummarySubRpt(uint32_t kind, CScrRptSummary* owner, CScrRecTableList* tables)
    : CScrRptItem(kind == 1 ? 1 : 0), m_owner(owner), m_tables(tables) {
    // The qualified name states that this class's own version runs, which is what a call from a
    // constructor does in any case. Above, a kind other than 1 is stored as 0.
    CScrSummarySubRpt::SetDefaults();
}

// Copies the settings but starts the copy's own counter at 0. Title and result label get new names
// built from the source's counter, while owner and table list are shared pointers to the same
// objects, not duplicates.
CScrSummarySubRpt::CScrSummarySubRpt(const CScrSummarySubRpt& source)
    : CScrRptItem(source.m_kind),
      m_copyCounter(0),
      m_resultLabel(MakeCopyName(source.m_resultLabel, source.m_copyCounter)),
      m_units(source.m_units),
      m_decimals(source.m_decimals),
      m_formula(source.m_formula),
      m_limitUsed(source.m_limitUsed),
      m_limitLabel(source.m_limitLabel),
      m_limit(source.m_limit),
      m_owner(source.m_owner),
      m_tables(source.m_tables) {
    m_showIf.m_always = source.m_showIf.m_always;
    m_showIf.m_entries = source.m_showIf.m_entries;
    m_title = MakeCopyName(source.m_title, source.m_copyCounter);
}

std::unique_ptr<CScrSummarySubRpt> CScrSummarySubRpt::Clone() {
    // Counting before copying gives each copy a different number to build its names from: the
    // first clone of a new sub-report sees 1, the second sees 2.
    ++m_copyCounter;
    return std::unique_ptr<CScrSummarySubRpt>(new CScrSummarySubRpt(*this));
}

void CScrSummarySubRpt::SetDefaults() {
    m_showIf.SetDefaults();
    m_copyCounter = 0;
    m_title = CStr(u"Title");
    m_resultLabel = CStr(u"Sub Report");
    m_units.Empty();
    m_decimals = kDefaultDecimals;
    m_formula.Empty();
    m_limitUsed = {};
    for (auto& label : m_limitLabel) label.Empty();
    m_limit = {};
}

uint32_t CScrSummarySubRpt::GetDataSize() const {
    uint32_t size = 43 + m_title.GetStreamSize() + m_resultLabel.GetStreamSize() +
                    m_formula.GetStreamSize() + m_units.GetStreamSize();
    for (const auto& label : m_limitLabel) size += label.GetStreamSize();
    return size + 4 + m_showIf.GetDataSize();
}

// Reads the fields in the exact order in which WriteData puts them; a change to one needs the same
// change in the other. m_version must be set before the call. Returns 1 on success and 0 on
// failure.
uint16_t CScrSummarySubRpt::ReadData(CInStream& in) {
    m_title.Read(in);
    m_resultLabel.Read(in);
    m_formula.Read(in);
    m_units.Read(in);
    in.Get(m_decimals);
    for (auto& used : m_limitUsed) in.Get(used);
    for (auto& limit : m_limit) in.Get(limit);
    for (auto& label : m_limitLabel) label.Read(in);
    in.Get(m_copyCounter);
    // Version 1 data ends with a single 32-bit value where later data holds the whole show-if
    // block. It is converted only if it could be read, and nothing after it is expected.
    if (m_version == 1) {
        uint32_t legacy = 0;
        if (in.Get(legacy)) m_showIf.ConvertLegacy(legacy);
        return in.Ok() ? 1 : 0;
    }
    const bool showIf = m_showIf.Read(in) != 0;
    return showIf && in.Ok() ? 1 : 0;
}

uint16_t CScrSummarySubRpt::WriteData(COutStream& out) const {
    m_title.Write(out);
    m_resultLabel.Write(out);
    m_formula.Write(out);
    m_units.Write(out);
    // The number of decimals takes 16 bits in the stream.
    out.PutU16(static_cast<uint16_t>(m_decimals));
    for (uint16_t used : m_limitUsed) out.PutU16(used);
    for (double limit : m_limit) out.PutF64(limit);
    for (const auto& label : m_limitLabel) label.Write(out);
    out.PutU32(m_copyCounter);
    m_showIf.Write(out);
    return 1;
}

const CSymExpressionContextScrFormula::Variables* CScrSummarySubRpt::GetVariables() const {
    // Without an owner there are no variables, and names in the formula can then match only the
    // built-in constants.
    return m_owner ? &m_owner->GetVariables() : nullptr;
}

// Returns the verdict code and puts its text in the message. With no limit enabled the message
// stays empty and the code is kNoLimits, which is distinct from a pass.
int32_t CScrSummarySubRpt::EvaluateLimits(double x, CStr& message) const {
    message.Empty();
    int32_t code = kNoLimits;
    bool anyEnabled = false;
    // Later hits overwrite earlier ones, so the order sets the priority: set 1 over set 2, and low
    // over high within a set. With upper limits of 12 in set 2 and 10 in set 1, the value 13 first
    // gives kSet2Violated, then ends as kSet1Violated.
    for (const int k : {kHigh2, kLow2, kHigh1, kLow1}) {
        if (m_limitUsed[k] == 0) continue;
        anyEnabled = true;
        const bool upper = k == kHigh1 || k == kHigh2;
        const bool set1 = k == kLow1 || k == kHigh1;
        // The comparison is strict, so a value equal to its limit does not violate it.
        const bool violated = upper ? x > m_limit[k] : x < m_limit[k];
        if (!violated) continue;
        // The user's own label for the limit takes precedence over the standard text of its set.
        message = !m_limitLabel[k].IsEmpty()
                      ? m_limitLabel[k]
                      : SubRptText(set1 ? kMsgSubRptSet1Violated : kMsgSubRptSet2Violated);
        code = set1 ? kSet1Violated : kSet2Violated;
    }
    // A pass is recognised by the message still being empty, so the texts used for a violation
    // must not be empty.
    if (anyEnabled && message.IsEmpty()) {
        message = SubRptText(kMsgSubRptPassed);
        code = kPassed;
    }
    return code;
}

// Appends exactly one label and one value, keeping the two lists the same length, and returns the
// verdict code. The value cell collects the limit text, the result and a description of the
// enabled limits.
int32_t CScrSummarySubRpt::FormatResult(std::vector<CStr>& labels, std::vector<CStr>& values,
                                        double v, const CStr& h) const {
    int32_t code = kPassed;
    CStr valueText;
    CStr unitText;
    // An exact comparison is right here, because kNotComputed is a mark that is passed along and
    // not the result of arithmetic.
    const bool notComputed = v == kNotComputed;
    if (notComputed) {
        valueText = SubRptText(kMsgSubRptNotComputed);
        code = kNoValue;
    } else {
        valueText = ScrFormatFixed(v, m_decimals);
        unitText = m_units;
    }
    unitText.Trim();
    CStr cell;
    // The limits are applied to the value before rounding. With an upper limit of 10 and two
    // decimals, 10.004 is a violation although it is printed as 10.00.
    const int32_t limitCode = EvaluateLimits(v, cell);
    // A value that was not computed keeps kNoValue, whatever the limit check returned.
    if (!notComputed) code = limitCode;
    const std::wstring result = SubRptText(kMsgSubRptResult).ToWide();
    // Two formats are used so that a result without units does not end in a stray space.
    if (unitText.IsEmpty())
        cell += CStr(MakeFormat(u",\n%s = %s") % result % valueText.ToWide());
    else
        cell +=
            CStr(MakeFormat(u",\n%s = %s %s") % result % valueText.ToWide() % unitText.ToWide());
    struct SSet {
        ELimit low;
        ELimit high;
        unsigned both;
        unsigned highOnly;
        unsigned lowOnly;
    };
    for (const SSet& s :
         {SSet{kLow1, kHigh1, kMsgSubRptSet1Both, kMsgSubRptSet1High, kMsgSubRptSet1Low},
          SSet{kLow2, kHigh2, kMsgSubRptSet2Both, kMsgSubRptSet2High, kMsgSubRptSet2Low}}) {
        // Limits are shown with six decimals, independent of the decimals chosen for the result.
        const std::wstring low = SubRptSixDecimals(m_limit[s.low]).ToWide();
        const std::wstring high = SubRptSixDecimals(m_limit[s.high]).ToWide();
        const std::wstring units = SubRptTrimmed(m_units).ToWide();
        const bool lowOn = m_limitUsed[s.low] != 0;
        const bool highOn = m_limitUsed[s.high] != 0;
        // Each message takes its arguments in a fixed order, low before high and units last. A set
        // with neither limit enabled adds nothing to the cell.
        if (highOn && lowOn)
            cell += CStr(LoadFormat(s.both) % low % high % units);
        else if (highOn)
            cell += CStr(LoadFormat(s.highOnly) % high % units);
        else if (lowOn)
            cell += CStr(LoadFormat(s.lowOnly) % low % units);
    }
    labels.push_back(h);
    values.push_back(cell);
    return code;
}

// Returns true on failure, with the reason in the messages. The context should be the one later
// passed to Evaluate, since the nodes created here record their use and errors in the context they
// are evaluated with.
bool CScrSummarySubRpt::ParseFormula(CSymExpression& expression,
                                     CSymExpressionContextScrFormula& context,
                                     CStr& messages) const {
    bool parseError = false;
    const std::string formula = SubRptNarrow(m_formula);
    ParseExpression(expression, formula.c_str(), context, parseError, messages);
    return parseError;
}

void CScrSummarySubRpt::FillResultTable(COptionTableBuilder& table, CScrCollectedData* data,
                                        const CScrRecTableList* tables) const {
    CSymExpressionContextScrFormula context(m_kind, GetVariables(), tables, data);
    CSymExpression expression;
    CStr messages;
    const bool parseError = ParseFormula(expression, context, messages);

    CStr h = m_resultLabel;
    // Gives the label a closing colon unless it has one: "Result" becomes "Result:", and "Result:"
    // stays as it is. The test for an empty label comes first because it has no last character to
    // look at.
    if (h.IsEmpty() || h.GetAt(h.GetLength() - 1) != u':') h += CStr(u":");
    // The formula itself forms the first row. Labels and values must grow in step from here on,
    // because the final loop reads both by one index.
    std::vector<CStr> labels{SubRptText(kMsgSubRptFormulaRow)};
    std::vector<CStr> values{m_formula};

    bool success = false;
    if (!parseError) {
        bool evalError = false;
        const double value = expression.Evaluate(context, evalError);
        // Drops any text left by the parser, so that the test below sees only failures from the
        // evaluation.
        messages.Empty();
        context.FormatErrors(messages);
        // Both tests are needed: the flag covers the expression itself, the messages cover
        // variables that failed without setting the flag.
        if (!evalError && messages.IsEmpty()) {
            success = true;
            // The returned code is not needed here, as the cell text already carries the verdict.
            FormatResult(labels, values, value, h);
            const auto& used = context.GetUsed();
            for (size_t i = 0; i < used.size(); ++i) {
                // Variables are listed only if they were used in the evaluation and are marked to
                // be shown.
                if (!used[i].variable || used[i].variable->m_showValue == 0) continue;
                labels.push_back(SubRptText(kMsgSubRptVariableRow));
                values.push_back(context.FormatUsedVariable(i));
            }
        }
    }
    // Rows are replaced, not added to. On failure the table holds one row with the messages, and
    // neither the formula nor a partial result.
    table.ClearRows();
    if (!success) {
        table.AddRow(h, messages);
        return;
    }
    for (size_t i = 0; i < labels.size(); ++i)
        table.AddRow(SubRptTrimmed(labels[i]), SubRptTrimmed(values[i]));
    table.AddBlankRow();
}

// Appends to the messages, so one text can collect the findings of several sub-reports; nothing is
// added when parsing and evaluation raise no error. Failures that variables record stay in the
// context for the caller to read.
void CScrSummarySubRpt::CheckFormula(CSymExpressionContextScrFormula& context,
                                     CStr& messages) const {
    CSymExpression expression;
    CStr parseMessages;
    const bool parseError = ParseFormula(expression, context, parseMessages);
    if (parseError) {
        messages += m_resultLabel;
        messages += CStr(u":\n");
        messages += parseMessages;
        messages += CStr(u"\n");
        messages += SubRptText(kMsgSubRptFormulaFailed);
        messages += CStr(u"\n");
        return;
    }
    bool evalError = false;
    (void)expression.Evaluate(context, evalError);
    if (evalError) {
        messages += SubRptText(kMsgSubRptFormulaFailed);
        messages += CStr(u"\n");
    }
}

CReportDataItemBase* CScrSummarySubRpt::AddResultTable(CReportTypeData& section,
                                                       CReportModel& model,
                                                       CReportDataItemBase* last,
                                                       const CScrRecTableList* tables,
                                                       CScrCollectedData* data) const {
    auto table = COptionTableBuilder::ConstructAfter(&section, last, m_title, kSubRptLeft,
                                                     kSubRptRight, model);
    table.SetLabelShare(kSubRptReportShare);
    FillResultTable(table, data, tables);
    return last;
}

CReportDataItemBase* CScrSummarySubRpt::AddToReport(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase* last,
                                                    const CScrRecTable& table,
                                                    CScrCollTableData& data,
                                                    const std::shared_ptr<CSampleLog>& log,
                                                    const CStr& reportTitle) {
    (void)log;
    (void)reportTitle;
    // The given table and its data serve only to reach their owners: a formula may combine
    // variables from several tables, so the complete lists are passed on.
    return AddResultTable(section, model, last, table.GetOwner(), data.GetOwner());
}

// Runs the same steps as the result table but returns flags after the title, in this order:
// passed, set 1 violated, set 2 violated, error. At most one of them is 1.
SScrRptStatusEntry CScrSummarySubRpt::GetVerdict(const CScrRecTableList* tables,
                                                 CScrCollectedData* data) const {
    CSymExpressionContextScrFormula context(m_kind, GetVariables(), tables, data);
    CSymExpression expression;
    CStr messages;
    const bool parseError = ParseFormula(expression, context, messages);
    if (parseError) return {m_title, 0, 0, 0, 1};
    bool evalError = false;
    const double value = expression.Evaluate(context, evalError);
    CStr errors;
    context.FormatErrors(errors);
    if (evalError || !errors.IsEmpty()) return {m_title, 0, 0, 0, 1};
    // These lists are filled and thrown away; only the code that FormatResult returns matters
    // here.
    std::vector<CStr> labels;
    std::vector<CStr> values;
    switch (FormatResult(labels, values, value, m_resultLabel)) {
        // A sub-report without enabled limits has nothing to judge, so it returns an empty entry
        // and does not count as passed.
        case kNoLimits:
            return {};
        case kPassed:
            return {m_title, 1, 0, 0, 0};
        case kSet1Violated:
            return {m_title, 0, 1, 0, 0};
        case kSet2Violated:
            return {m_title, 0, 0, 1, 0};
        // A value that could not be computed ends here and counts as an error.
        default:
            return {m_title, 0, 0, 0, 1};
    }
}

SScrRptStatusEntry CScrSummarySubRpt::GetStatus(const CScrRecTable& table,
                                                CScrCollTableData& data) {
    return GetVerdict(table.GetOwner(), data.GetOwner());
}

// ---- options listing ----

CReportDataItemBase* CScrSummarySubRpt::AddOptionSection(CReportTypeData& section,
                                                         CReportModel& model,
                                                         CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(&section, last, m_title, kSubRptLeft,
                                                     kSubRptRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgSubRptTitleRow, m_title);
    AddConditionRows(table);
    table.AddRowRes(kMsgSubRptResultLabelRow, m_resultLabel);
    table.AddRowRes(kMsgSubRptFormulaRow, m_formula);
    for (const bool set1 : {true, false}) {
        const ELimit lowK = set1 ? kLow1 : kLow2;
        const ELimit highK = set1 ? kHigh1 : kHigh2;
        const bool lowOn = m_limitUsed[lowK] != 0;
        const bool highOn = m_limitUsed[highK] != 0;
        const std::wstring low = SubRptDefaultNotation(m_limit[lowK]).ToWide();
        const std::wstring high = SubRptDefaultNotation(m_limit[highK]).ToWide();
        const std::wstring units = m_units.ToWide();
        CStr inner;
        // The text is built in two steps: the limits of the set go into an inner text, which is
        // then inserted into the row text for that set.
        if (lowOn && highOn)
            inner = CStr(LoadFormat(kMsgSubRptLimitsBoth) % low % high % units);
        else if (lowOn)
            inner = CStr(LoadFormat(kMsgSubRptLimitsLow) % low % units);
        else if (highOn)
            inner = CStr(LoadFormat(kMsgSubRptLimitsHigh) % high % units);
        CStr value;
        if (lowOn || highOn)
            value = CStr(LoadFormat(set1 ? kMsgSubRptSet1Row : kMsgSubRptSet2Row) % inner.ToWide());
        // The row is added even if the set has no enabled limit; its value is then empty.
        table.AddRow(CStr(), value);
    }
    table.AddRowRes(kMsgSubRptUnitsRow, m_units);
    table.AddRowRes(kMsgSubRptDecimalsRow, CStr(MakeFormat(u"%d") % m_decimals));

    // With null tables and data, each variable that is evaluated takes the no-data path in
    // Compute, which only registers its use.
    CSymExpressionContextScrFormula context(m_kind, GetVariables(), nullptr, nullptr);
    CSymExpression expression;
    CStr messages;
    const bool parseError = ParseFormula(expression, context, messages);
    if (parseError) {
        // A formula that cannot be parsed ends the listing with the parser's messages, since there
        // are no used variables to describe.
        table.AddRowRes(kMsgSubRptParseErrorRow, messages);
        return last;
    }
    bool evalError = false;
    (void)expression.Evaluate(context, evalError);
    if (evalError) {
        table.AddRow(CStr(), SubRptText(kMsgSubRptEvalError));
        return last;
    }
    table.AddBlankRow();
    for (const auto& used : context.GetUsed()) {
        // The pointer is not null, because Compute registers the address of the node's own
        // variable.
        const CScrRptSummaryVar& v = *used.variable;
        table.AddRowRes(kMsgSubRptTableRow, v.GetTableName());
        table.AddRowRes(kMsgSubRptNameRow, v.GetName());
        table.AddYesNoRowRes(kMsgSubRptVariableRow, v.m_showValue != 0);
        table.AddRowRes(kMsgSubRptLabelRow, v.GetLabel());
        table.AddRowRes(kMsgSubRptDecimalsRow, CStr(MakeFormat(u"%d") % v.m_decimals));
        if (v.m_statKind == CScrRptSummaryVar::kOneDimensional) {
            table.AddRowRes(kMsgSubRptChannelRow, SubRptChannelText(m_kind, v.m_1d.signal, false));
            table.AddRowRes(kMsgSubRptUnitsRow, SubRptChannelText(m_kind, v.m_1d.signal, true));
            table.AddYesNoRowRes(kMsgSubRpt1DRow, true);
            // Statistic 6 needs its own branch because its text has a place for the window length
            // in minutes; the others are plain texts found by adding the code to the base id.
            const CStr stat = v.m_stat1D == 6
                                  ? CStr(LoadFormat(kMsgSubRptSpreadStat) % v.m_1d.windowMinutes)
                                  : SubRptText(kMsgSubRptFirst1DStat + v.m_stat1D);
            table.AddRowRes(kMsgSubRptStatRow, stat);
        } else {
            CStr xName;
            CStr xUnit;
            // Kinds 0 and 1 put a time on the x axis, both in minutes, so no channel is looked up
            // for name or units. Other kinds take both from the x channel.
            if (v.m_2d.xKind == 0 || v.m_2d.xKind == 1) {
                xName =
                    SubRptText(v.m_2d.xKind == 0 ? kMsgSubRptRecordedTime : kMsgSubRptElapsedTime);
                xUnit = SubRptText(kMsgSubRptMinutes);
            } else {
                xName = SubRptChannelText(m_kind, v.m_2d.xSignal, false);
                xUnit = SubRptChannelText(m_kind, v.m_2d.xSignal, true);
            }
            table.AddYesNoRowRes(kMsgSubRpt2DRow, true);
            table.AddRowRes(kMsgSubRptXRow, xName);
            table.AddRowRes(kMsgSubRptUnitsRow, xUnit);
            table.AddRowRes(kMsgSubRptYRow, SubRptChannelText(m_kind, v.m_2d.ySignal, false));
            table.AddRowRes(kMsgSubRptUnitsRow, SubRptChannelText(m_kind, v.m_2d.ySignal, true));
            // The bounds are printed with the variable's decimals; an unlimited range is shown as
            // a plain "no" in the same row.
            if (v.IsXRangeLimited())
                table.AddRowRes(kMsgSubRptXRangeRow,
                                CStr(LoadFormat(kMsgSubRptXRange) %
                                     ScrFormatFixed(v.GetXLow(), v.m_decimals).ToWide() %
                                     ScrFormatFixed(v.GetXHigh(), v.m_decimals).ToWide()));
            else
                table.AddYesNoRowRes(kMsgSubRptXRangeRow, false);
            table.AddRowRes(kMsgSubRptStatRow, SubRptText(kMsgSubRptFirst2DStat + v.m_stat2D));
        }
        table.AddBlankRow();
    }
    return last;
}
