// Summary variables and formula sub-reports over a small recorded run: the stored records byte
// for byte (and the older sub-report form), copy names, the variables' values and units, the
// verdicts at the limits, the result table and its error rows, and the formula check.
#include "desktop/scripts/report/scr_summary_subrpt.h"

#include <gtest/gtest.h>

#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/sample/tests/scr_test_support.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// Serializes a record with its own Write and takes the raw bytes. The tests use this as an
// equality check too: two records count as equal when their stored bytes match, so unstored state
// goes unnoticed.
std::vector<uint8_t> SubRptBytes(const CBaseDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// Text goes through the string's own Write, so an expected record fixes which texts are stored and
// in what order, not how a single string is encoded.
void SubRptAppendText(std::vector<uint8_t>& to, const CStr& text) {
    COutStream out;
    text.Write(out);
    const std::vector<uint8_t> bytes = out.Take();
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void SubRptAppendZeros(std::vector<uint8_t>& to, size_t n) {
    to.insert(to.end(), n, 0);
}

// Expected texts are looked up by resource id, so the assertions do not depend on the wording of
// the resources.
std::string SubRptRes(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}

// The column must exist, since the result of GetColumn is used without a check. The texts are
// copied, so they outlive the table.
std::vector<std::string> SubRptCells(const CReportTableData& table, size_t column) {
    std::vector<std::string> out;
    for (const CStr& t : table.GetColumn(column)->m_column->GetTexts()) out.push_back(t.ToUtf8());
    return out;
}

// A run whose script records channels 1 and 3 into "Continuous" (table 0), with an empty table
// "Quiet" (table 1): ten points 100 ms apart from 5,000 ms on, channel 1 holding 50 + i and
// channel 3 holding 50.1 + i (as floats).
double EvaluateIn(CSymExpressionContextScrFormula& context, const char* formula, bool& failed) {
    CSymExpression expression;
    bool parseError = false;
    CStr messages;
    ParseExpression(expression, formula, context, parseError, messages);
    // A parse error is recorded as a test failure but does not stop the caller, which then gets 0
    // with failed cleared. Evaluation is skipped because there is no valid expression to run.
    EXPECT_FALSE(parseError) << messages.ToUtf8();
    failed = false;
    return parseError ? 0 : expression.Evaluate(context, failed);
}

// GoogleTest builds a new fixture for each test, so variables, sub-reports and copy counters start
// afresh every time. The script library is the exception: it is shared.
class ScrSummarySubRptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SScrLibrary& library = GetScriptLibrary(0);
        // Filled only when still empty, because another suite in the same process may have set the
        // signals already.
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
    }
    void SetUp() override {
        // The order of the two Add calls matters: it makes "Continuous" table 0, the index under
        // which the recorded points are later fetched with GetTable(0).
        tables.Add(CStr(u"Continuous"))->Channels() = {1, 3};
        tables.Add(CStr(u"Quiet"))->Channels() = {2};
        const std::vector<uint8_t> block = scrtest::MakeBlock(0, 2, true, 0, 10, 50);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a block
        // that was refused.
        ASSERT_TRUE(data.AddBlock(block.data(), block.size()));
    }
    // Adds a one-dimensional variable; table name, decimals and the rest keep their defaults,
    // which means the table "Continuous". Tests hold on to the returned reference while adding
    // more variables, so AddVariable must not move the earlier ones.
    CScrRptSummaryVar& Variable(const char* name, uint16_t channel, uint16_t stat) {
        CScrRptSummaryVar& v = summary.AddVariable();
        v.m_name = CStr::FromUtf8(name);
        v.m_label = CStr::FromUtf8(name);
        v.m_1d.signal = channel;
        v.m_stat1D = stat;
        return v;
    }
    // The sub-report belongs to the fixture's summary. Apart from the formula it has default
    // values, so no limit is in use until a test switches one on.
    CScrSummarySubRpt& SubReport(const char* formula) {
        CScrSummarySubRpt& s = summary.AddSubReport();
        s.m_formula = CStr::FromUtf8(formula);
        return s;
    }
    // The rows of the result table of a sub-report for the run (label column, value column).
    std::pair<std::vector<std::string>, std::vector<std::string>> Rows(const CScrSummarySubRpt& s,
                                                                       bool withData = true) {
        // The model is declared before the builder that refers to it and so is destroyed after it.
        // The cells are copied to strings before both go away.
        CReportModel model;
        COptionTableBuilder builder(nullptr, CStr(u"T"), 75, 775, model);
        s.FillResultTable(builder, withData ? &data : nullptr, &tables);
        const CReportTableData& table = *builder.GetTable();
        return {SubRptCells(table, 0), SubRptCells(table, 1)};
    }

    CScrRecTableList tables{0};
    CScrCollectedData data{nullptr};
    CScrRptSummary summary{0};
};

// ---- stored records ----

TEST_F(ScrSummarySubRptTest, NewVariableStoresItsDefaultLayout) {
    CScrRptSummaryVar v(0, nullptr, nullptr);
    // The record starts with a single lead byte, followed by table name, name and label; the label
    // is empty by default.
    std::vector<uint8_t> expected = {1};
    SubRptAppendText(expected, CStr(u"Continuous"));
    SubRptAppendText(expected, CStr(u"Variable"));
    SubRptAppendText(expected, CStr());
    // The 9 is the default number of decimals, which is why an unformatted variable prints as
    // 54.500000000 in the result table test.
    expected.insert(expected.end(), {9, 0, 0, 0});
    // The two selections are written by their own classes. This test fixes only where they sit in
    // the record, not their inner layout.
    const std::vector<uint8_t> oneD = SubRptBytes(CScr1DComboBoxData());
    const std::vector<uint8_t> twoD = SubRptBytes(CScr2DComboBoxData());
    expected.insert(expected.end(), oneD.begin(), oneD.end());
    expected.insert(expected.end(), twoD.begin(), twoD.end());
    SubRptAppendZeros(expected, 12);
    EXPECT_EQ(SubRptBytes(v), expected);
    // GetDataSize must agree with the number of bytes Write produces, so a field added to one has
    // to be added to the other.
    EXPECT_EQ(v.GetDataSize(), expected.size());

    // A changed variable comes back whole; a cut record resets it to the defaults.
    v.m_name = CStr(u"rise");
    v.m_decimals = 3;
    v.m_showValue = 1;
    v.m_statKind = CScrRptSummaryVar::kTwoDimensional;
    v.m_2d.xKind = 2;
    v.m_2d.xMax = 7.5;
    // The copy counter is part of the stored record and survives a reload, so numbering of copies
    // continues after reading. A clone, in contrast, starts again at 0.
    v.m_copyCounter = 4;
    v.m_stat2D = 13;
    const std::vector<uint8_t> changed = SubRptBytes(v);
    CScrRptSummaryVar back(0, nullptr, nullptr);
    CInStream in(changed);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(SubRptBytes(back), changed);
    // Dropping just the last byte lets nearly the whole record be read before the failure. As back
    // still held the changed values, matching the defaults shows that neither old nor half-read
    // fields remain.
    std::vector<uint8_t> cut(changed.begin(), changed.end() - 1);
    CInStream cutIn(cut);
    EXPECT_EQ(back.Read(cutIn), 0);
    EXPECT_EQ(SubRptBytes(back), expected);
}

TEST_F(ScrSummarySubRptTest, NewSubReportStoresItsDefaultLayoutAndReadsTheOlderForm) {
    CScrSummarySubRpt s(0, nullptr, nullptr);
    // The lead byte is the version. Then come the title, the result label, and two texts that are
    // empty by default.
    std::vector<uint8_t> expected = {2};
    SubRptAppendText(expected, CStr(u"Title"));
    SubRptAppendText(expected, CStr(u"Sub Report"));
    SubRptAppendText(expected, CStr());
    SubRptAppendText(expected, CStr());
    expected.insert(expected.end(), {9, 0});
    // 8 bytes for the four limit switches and 32 for the four limits, 8 bytes each. The four empty
    // texts that follow are the limit labels.
    SubRptAppendZeros(expected, 8 + 32);
    for (int k = 0; k < 4; ++k) SubRptAppendText(expected, CStr());
    SubRptAppendZeros(expected, 4);
    // The show-if condition is the last part of the record. The older form below depends on that,
    // as it is made by cutting this tail off and appending a number.
    const std::vector<uint8_t> showIf = SubRptBytes(CScrShowIfData(0));
    expected.insert(expected.end(), showIf.begin(), showIf.end());
    EXPECT_EQ(SubRptBytes(s), expected);
    EXPECT_EQ(s.GetDataSize(), expected.size());

    // Version 1 kept a show-if button number in place of the condition.
    CScrShowIfData::SetVersionTable(0, {0, 3});
    std::vector<uint8_t> old(expected.begin(), expected.end() - static_cast<long>(showIf.size()));
    old[0] = 1;
    struct SCase {
        uint8_t legacy;
        uint16_t always;
        std::vector<uint16_t> entries;
    };
    // Number 0 means no button: always is 1 and no entry is singled out. Number 2 counts from 1,
    // so it clears always and sets the entry at index 1 to 0, while the others stay 2.
    for (const SCase& c : {SCase{0, 1, {2, 2, 2}}, SCase{2, 0, {2, 0, 2}}}) {
        std::vector<uint8_t> bytes = old;
        // The old button number takes four bytes, lowest byte first.
        bytes.insert(bytes.end(), {c.legacy, 0, 0, 0});
        CScrSummarySubRpt back(0, nullptr, nullptr);
        CInStream in(bytes);
        EXPECT_NE(back.Read(in), 0);
        EXPECT_EQ(back.ShowIf().m_always, c.always);
        EXPECT_EQ(back.ShowIf().m_entries, c.entries);
    }
    // The version table is set through a static function and so outlives this test's objects; it
    // is put back to zeros to keep the three-entry setup from reaching later code.
    CScrShowIfData::SetVersionTable(0, {0, 0});

    // Version 3 is refused and the record reset.
    std::vector<uint8_t> newer = expected;
    newer[0] = 3;
    CScrSummarySubRpt refused(0, nullptr, nullptr);
    // A formula that differs from the default makes the reset visible: without it an untouched
    // record would pass as well.
    refused.m_formula = CStr(u"a");
    CInStream in(newer);
    EXPECT_EQ(refused.Read(in), 0);
    EXPECT_TRUE(refused.m_formula.IsEmpty());
}

TEST_F(ScrSummarySubRptTest, CopiesAreNamedByTheSourcesCounter) {
    CScrRptSummaryVar& v = summary.AddVariable();
    // Clone changes its source: it raises the source's counter and builds the suffix from it. The
    // counter goes 0, 1, 2 here, giving -Copy1 and -Copy2.
    auto first = v.Clone();
    auto second = v.Clone();
    EXPECT_EQ(first->GetName().ToUtf8(), "Variable-Copy1");
    EXPECT_EQ(second->GetName().ToUtf8(), "Variable-Copy2");
    // The source label is empty, so the suffix alone becomes the label.
    EXPECT_EQ(first->GetLabel().ToUtf8(), "-Copy1");
    EXPECT_EQ(second->GetLabel().ToUtf8(), "-Copy2");
    EXPECT_EQ(first->GetTableName().ToUtf8(), "Continuous");
    EXPECT_EQ(v.m_copyCounter, 2u);
    EXPECT_EQ(first->m_copyCounter, 0u);
    // The clone's own counter starts at 0, so a copy of a copy appends a second -Copy1 instead of
    // continuing the first source's numbers.
    EXPECT_EQ(first->Clone()->GetName().ToUtf8(), "Variable-Copy1-Copy1");
    // A counter of 0 gives the suffix without a number.
    EXPECT_EQ(MakeCopyName(CStr(u"x"), 0).ToUtf8(), "x-Copy");

    CScrSummarySubRpt& s = SubReport("a * 2");
    s.m_limitUsed[2] = 1;
    s.m_limit[2] = 4;
    auto c1 = s.Clone();
    auto c2 = s.Clone();
    EXPECT_EQ(c1->GetName().ToUtf8(), "Title-Copy1");
    EXPECT_EQ(c2->GetName().ToUtf8(), "Title-Copy2");
    EXPECT_EQ(c1->m_resultLabel.ToUtf8(), "Sub Report-Copy1");
    EXPECT_EQ(c2->m_resultLabel.ToUtf8(), "Sub Report-Copy2");
    EXPECT_EQ(c2->m_formula.ToUtf8(), "a * 2");
    EXPECT_EQ(c2->m_limit[2], 4);
    EXPECT_EQ(s.m_copyCounter, 2u);
    // A clone keeps the owner of its source.
    EXPECT_EQ(c2->GetOwner(), &summary);
}

// ---- values and units ----

TEST_F(ScrSummarySubRptTest, VariablesTakeTheirStatisticsOfTheRun) {
    struct SCase {
        const char* what;
        uint32_t kind;
        uint16_t channel;  // 1-D channel, or the y channel of a fit over time
        uint16_t stat;
        double expected;
    };
    // Channel 1 holds 50 to 59, so its mean is 545 / 10 = 54.5 and its spread 59 - 50 = 9. The
    // minimum of channel 3 is compared with 50.1f because the points are stored as floats.
    for (const SCase& c : {
             SCase{"mean", 0, 1, 0, 54.5},
             SCase{"minimum", 0, 3, 3, static_cast<double>(50.1f)},
             SCase{"maximum", 0, 1, 4, 59},
             SCase{"mean of the other channel", 0, 3, 0, 54.6},
             SCase{"duration under 29 s", 0, 1, 5, 0},
             SCase{"spread within the hour", 0, 1, 6, 9},
             // 1 per 100 ms against minutes since the first point: 600 per minute.
             SCase{"slope over time", 1, 3, 0, 600},
             SCase{"largest y", 1, 1, 10, 59},
         }) {
        SCOPED_TRACE(c.what);
        // A summary of its own for each case keeps the context to one variable, so the check of
        // the used list is exact.
        CScrRptSummary local(0);
        CScrRptSummaryVar& v = local.AddVariable();
        v.m_name = CStr(u"a");
        v.m_statKind = c.kind;
        // Channel and statistic are set for both kinds; m_statKind decides which pair is read.
        v.m_1d.signal = c.channel;
        v.m_2d.ySignal = c.channel;
        v.m_stat1D = c.stat;
        v.m_stat2D = c.stat;
        bool failed = false;
        CSymExpressionContextScrFormula context(0, &local.GetVariables(), &tables, &data);
        // The points are floats: 50.1 is 50.099998...
        EXPECT_NEAR(EvaluateIn(context, "a", failed), c.expected, 1e-5);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(context.GetErrors().empty());
        // The context notes the variables it evaluates by pointer to the original, so the summary
        // must outlive the context.
        ASSERT_EQ(context.GetUsed().size(), 1u);
        EXPECT_EQ(context.GetUsed()[0].variable, &v);
    }
}

TEST_F(ScrSummarySubRptTest, TheRatioAndTheDurationOfAVariableTakeNoPressureUnit) {
    // Channel 1 holds 50 ... 59 mmHg over 900 ms; in umHg (unit 1, factor 1000) the mean is
    // 54500, while the relative standard deviation, sqrt(8.25) / 54.5 = 0.0527032 by hand, and
    // the duration, (900 + 29,000) / 60,000 = 0 whole minutes, stay as they are.
    struct SCase {
        uint16_t stat;
        double expected;
        std::string unit;
    };
    // The value 8.25 behind the relative deviation is the variance of ten consecutive whole
    // numbers divided by n, (100 - 1) / 12. Dividing by n - 1 would give about 0.0556 and fail the
    // tolerance.
    for (const SCase& c : {SCase{0, 54500, SubRptRes(1189)}, SCase{2, 0.0527032, ""},
                           SCase{5, 0, SubRptRes(1452)}}) {
        SCOPED_TRACE(c.stat);
        CScrRptSummary local(0);
        CScrRptSummaryVar& v = local.AddVariable();
        v.m_name = CStr(u"a");
        v.m_1d.signal = 1;
        v.m_1d.unit = 1;
        v.m_stat1D = c.stat;
        bool failed = false;
        CSymExpressionContextScrFormula context(0, &local.GetVariables(), &tables, &data);
        EXPECT_NEAR(EvaluateIn(context, "a", failed), c.expected, 1e-5);
        EXPECT_EQ(v.GetUnitsText().ToUtf8(), c.unit);
    }
}

TEST_F(ScrSummarySubRptTest, VariablesThatCannotBeEvaluatedNameTheirTables) {
    struct SCase {
        const char* what;
        const char* table;
        uint32_t kind;
        uint16_t channel;
        int32_t error;
        bool listed;
    };
    // The error number is the key in the context's error map and the table name its value. A
    // variable is listed as used once its table has recorded points, even if its statistic then
    // fails; a missing or empty table stops it earlier.
    for (const SCase& c : {
             SCase{"no such table", "Nowhere", 0, 1, 0, false},
             SCase{"nothing recorded", "Quiet", 0, 2, 1, false},
             SCase{"channel not recorded", "Continuous", 0, 2, 1, true},
             SCase{"no line points", "Continuous", 1, 2, 2, true},
             SCase{"unknown statistic kind", "Continuous", 7, 1, 3, true},
         }) {
        SCOPED_TRACE(c.what);
        CScrRptSummary local(0);
        CScrRptSummaryVar& v = local.AddVariable();
        v.m_name = CStr(u"a");
        v.m_tableName = CStr::FromUtf8(c.table);
        v.m_statKind = c.kind;
        v.m_1d.signal = c.channel;
        v.m_2d.ySignal = c.channel;
        bool failed = false;
        CSymExpressionContextScrFormula context(0, &local.GetVariables(), &tables, &data);
        // A variable that cannot be computed yields a sentinel value and leaves failed at false.
        // Callers must therefore look at GetErrors as well, or they would take the sentinel for a
        // result.
        EXPECT_EQ(EvaluateIn(context, "a", failed), kScrVariableFailed);
        EXPECT_FALSE(failed);
        ASSERT_EQ(context.GetErrors().size(), 1u);
        EXPECT_EQ(context.GetErrors().begin()->first, c.error);
        EXPECT_EQ(context.GetErrors().begin()->second.ToUtf8(), c.table);
        EXPECT_EQ(context.GetUsed().size(), c.listed ? 1u : 0u);

        // Without recorded data every variable is 0 and listed.
        CSymExpressionContextScrFormula dry(0, &local.GetVariables(), &tables, nullptr);
        // This holds even for the table that does not exist: without data the table is not
        // reported. The formula check builds on this to test formulas before a run.
        EXPECT_EQ(EvaluateIn(dry, "a", failed), 0);
        EXPECT_TRUE(dry.GetErrors().empty());
        EXPECT_EQ(dry.GetUsed().size(), 1u);
    }
}

TEST_F(ScrSummarySubRptTest, VariablesHideConstantsAndNamesCompareExactly) {
    // Statistic 4 is the maximum, 59, and statistic 3 the minimum, 50. The sum is compared exactly
    // because whole numbers of this size have no rounding error.
    CScrRptSummaryVar& pi = Variable("pi", 1, 4);
    Variable("exp", 1, 3);
    bool failed = false;
    CSymExpressionContextScrFormula context(0, &summary.GetVariables(), &tables, &data);
    EXPECT_EQ(EvaluateIn(context, "pi + exp", failed), 59 + 50);
    // Only the bare name is taken by the variable; followed by a parenthesis, exp is still the
    // function.
    EXPECT_NEAR(EvaluateIn(context, "exp(0)", failed), 1, 1e-12);
    // Lookup is case-sensitive and returns the index in the variable list, or -1 when nothing
    // matches.
    EXPECT_EQ(context.FindVariable("Pi"), -1);
    EXPECT_EQ(context.FindVariable("pi"), 0);
    // A name containing a blank must not be found by the part before the blank.
    pi.m_name = CStr(u"p i");
    EXPECT_EQ(context.FindVariable("p"), -1);
}

TEST_F(ScrSummarySubRptTest, UnitsOfTheValues) {
    CScrRptSummaryVar v(0, nullptr, nullptr);
    v.m_1d.signal = 10;
    EXPECT_EQ(v.GetUnitsText().ToUtf8(), SubRptRes(1100));
    v.m_statKind = CScrRptSummaryVar::kTwoDimensional;
    v.m_2d.ySignal = 12;
    v.m_2d.xKind = 1;
    // A fit's unit is the y unit over the x unit. With xKind 1 the x unit is the one a duration
    // has; with xKind 2 it comes from the x signal.
    EXPECT_EQ(v.GetUnitsText().ToUtf8(), SubRptRes(1189) + "/" + SubRptRes(1452));
    v.m_2d.xKind = 2;
    v.m_2d.xSignal = 0;
    EXPECT_EQ(v.GetUnitsText().ToUtf8(), SubRptRes(1189) + "/" + SubRptRes(1163));
    v.m_statKind = 5;
    EXPECT_TRUE(v.GetUnitsText().IsEmpty());
    // 2.5 is exact in binary, so this is a true tie and goes to the even digit. Nine decimals are
    // the most that get printed; ten give the placeholder.
    EXPECT_EQ(ScrFormatFixed(2.5, 0).ToUtf8(), "2");
    EXPECT_EQ(ScrFormatFixed(1.0 / 3, 9).ToUtf8(), "0.333333333");
    EXPECT_EQ(ScrFormatFixed(1, 10).ToUtf8(), CStr(kScrFixedPlaceholder).ToUtf8());
}

// ---- limits and results ----

TEST_F(ScrSummarySubRptTest, VerdictsAtTheLimits) {
    CScrSummarySubRpt& s = SubReport("a");
    struct SCase {
        double x;
        bool set2Upper;
        int32_t code;
        unsigned text;
    };
    // The lower limit of set 1 stays at its default 0, so set 1 allows 0 to 10. The upper limit of
    // set 2 is 8 but counts only in the cases that switch it on.
    s.m_limitUsed[CScrSummarySubRpt::kLow1] = 1;
    s.m_limitUsed[CScrSummarySubRpt::kHigh1] = 1;
    s.m_limit[CScrSummarySubRpt::kHigh1] = 10;
    s.m_limit[CScrSummarySubRpt::kHigh2] = 8;
    // A value equal to a limit passes, as 0, 10 and 8 show. 9 is within set 1 but above 8, which
    // gives code 3; 11 breaks both sets and set 1 wins with code 2.
    for (const SCase& c :
         {SCase{5, false, 1, 2671}, SCase{10, false, 1, 2671}, SCase{0, false, 1, 2671},
          SCase{-0.5, false, 2, 2672}, SCase{11, false, 2, 2672}, SCase{9, true, 3, 2673},
          SCase{8, true, 1, 2671}, SCase{11, true, 2, 2672}}) {
        SCOPED_TRACE(c.x);
        s.m_limitUsed[CScrSummarySubRpt::kHigh2] = c.set2Upper ? 1 : 0;
        CStr message;
        EXPECT_EQ(s.EvaluateLimits(c.x, message), c.code);
        EXPECT_EQ(message.ToUtf8(), SubRptRes(c.text));
    }
    // A label of the violated limit is its message; no limit enabled gives code 0 and nothing.
    s.m_limitLabel[CScrSummarySubRpt::kHigh1] = CStr(u"Too high");
    CStr message;
    EXPECT_EQ(s.EvaluateLimits(11, message), 2);
    EXPECT_EQ(message.ToUtf8(), "Too high");
    // Clears only the switches. The limit values and the label remain, yet have no effect.
    s.m_limitUsed = {};
    EXPECT_EQ(s.EvaluateLimits(11, message), 0);
    EXPECT_TRUE(message.IsEmpty());
}

TEST_F(ScrSummarySubRptTest, ResultTableOfADifferenceWithLimitsAndListedVariables) {
    Variable("a", 1, 0).m_showValue = 1;
    CScrRptSummaryVar& b = Variable("b", 3, 0);
    b.m_decimals = 2;
    b.m_showValue = 1;
    CScrSummarySubRpt& s = SubReport("b - a");
    s.m_decimals = 3;
    // The blanks around the unit are trimmed: the cell reads "0.100 mmHg (fail", with single
    // spaces.
    s.m_units = CStr(u" mmHg ");
    s.m_limitUsed[CScrSummarySubRpt::kLow1] = 1;
    s.m_limitUsed[CScrSummarySubRpt::kHigh1] = 1;
    s.m_limit[CScrSummarySubRpt::kHigh1] = 1;
    s.m_limitUsed[CScrSummarySubRpt::kLow2] = 1;
    s.m_limit[CScrSummarySubRpt::kLow2] = 0.5;
    const auto [labels, values] = Rows(s);
    const std::string unit = SubRptRes(1140);
    // One row for the formula, one for the result, one for each listed variable and a blank
    // closing row. The result label gets a colon added.
    EXPECT_EQ(labels, (std::vector<std::string>{SubRptRes(2684), "Sub Report:", SubRptRes(2674),
                                                SubRptRes(2674), "  "}));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], "b - a");
    // 0.1 lies inside set 1 but below the lower limit of set 2.
    EXPECT_EQ(values[1], SubRptRes(2673) + ",\n" + SubRptRes(2675) +
                             " = 0.100 mmHg (fail outside 0.000000 to 1.000000 mmHg)"
                             " (investigate below 0.500000 mmHg)");
    // Variables are listed in the order the formula uses them, b before a, not in the order they
    // were added. Each uses its own decimals, while the limits in the result cell show six
    // regardless of the sub-report's 3.
    EXPECT_EQ(values[2], "b = 54.60 " + unit);
    EXPECT_EQ(values[3], "a = 54.500000000 " + unit);
    // Verdict flags by position: index 1 is a broken set 1 limit, index 2 a broken set 2 limit,
    // index 3 a result that could not be computed.
    EXPECT_EQ(s.GetVerdict(&tables, &data).flags, (std::array<uint8_t, 4>{0, 0, 1, 0}));

    // A variable used twice is listed twice; without limits the cell starts with the comma and
    // the verdict raises nothing.
    CScrSummarySubRpt& twice = SubReport("a + a");
    twice.m_decimals = 1;
    const auto [labels2, values2] = Rows(twice);
    EXPECT_EQ(values2, (std::vector<std::string>{"a + a", ",\n" + SubRptRes(2675) + " = 109.0",
                                                 "a = 54.500000000 " + unit,
                                                 "a = 54.500000000 " + unit, "  "}));
    EXPECT_FALSE(twice.GetVerdict(&tables, &data).IsRaised());
    EXPECT_TRUE(twice.GetVerdict(&tables, &data).name.IsEmpty());
}

TEST_F(ScrSummarySubRptTest, FailuresGiveOneErrorRowAndNoResult) {
    Variable("a", 1, 0).m_tableName = CStr(u"Gone");
    Variable("b", 1, 0).m_tableName = CStr(u"Missing");
    Variable("c", 1, 0);
    struct SCase {
        const char* formula;
        std::string error;  // how the error text starts
    };
    // The cases fail at different stages: a missing table while evaluating a variable, an unknown
    // name while parsing, and the logarithm of c - c = 0 in the arithmetic of a formula that
    // parsed well.
    for (const SCase& c : {
             SCase{"a + b", "Error: " + SubRptRes(2204) + " : Gone\n"},
             SCase{"c + zz", "Unknown constant: 'zz'"},
             SCase{"log(c - c)", ""},
         }) {
        SCOPED_TRACE(c.formula);
        CScrSummarySubRpt& s = SubReport(c.formula);
        s.m_resultLabel = CStr(u"Drift:");
        const auto [labels, values] = Rows(s);
        EXPECT_EQ(labels, (std::vector<std::string>{"Drift:"}));
        ASSERT_EQ(values.size(), 1u);
        // rfind with position 0 tests whether the text starts with the expected error; what
        // follows is left open.
        EXPECT_EQ(values[0].rfind(c.error, 0), 0u) << values[0];
        EXPECT_EQ(s.GetVerdict(&tables, &data).flags, (std::array<uint8_t, 4>{0, 0, 0, 1}));
    }
    // A line fit with too few points in its band is printed as not available: no result.
    CScrRptSummaryVar& rise = Variable("rise", 0, 0);
    rise.m_statKind = CScrRptSummaryVar::kTwoDimensional;
    rise.m_2d.ySignal = 1;
    // The band is in minutes from the first point: 0.0001 minutes is 6 ms, while the second point
    // lies at 100 ms. One point remains, too few for a line.
    rise.m_2d.xRangeUsed = 1;
    rise.m_2d.xMax = 0.0001;  // only the first point
    rise.m_stat2D = 12;
    CScrSummarySubRpt& s = SubReport("rise");
    s.m_limitUsed[CScrSummarySubRpt::kHigh1] = 1;
    const auto [labels, values] = Rows(s);
    // The variable is not set to show its value, so there are just the formula, the result and the
    // closing row.
    ASSERT_EQ(values.size(), 3u);
    // The cell still carries the fail text for the upper limit of 0, but the verdict raises the
    // flag for a missing result and not the one for a broken limit. The two must not be derived
    // from each other.
    EXPECT_EQ(values[1], SubRptRes(2672) + ",\n" + SubRptRes(2675) + " = " + SubRptRes(2685) +
                             " (fail above 0.000000 )");
    EXPECT_EQ(s.GetVerdict(&tables, &data).flags, (std::array<uint8_t, 4>{0, 0, 0, 1}));
}

TEST_F(ScrSummarySubRptTest, FormulaCheckReportsWhatCannotBeComputedWithVariablesAtZero) {
    Variable("a", 1, 0);
    // With no data every variable is 0, so the check can run without a recorded run. The price is
    // that log(a) is refused, though it would work with a = 54.5.
    CSymExpressionContextScrFormula context(0, &summary.GetVariables(), &tables, nullptr);
    struct SCase {
        const char* formula;
        bool refused;
        bool parse;
    };
    for (const SCase& c : {SCase{"a * 2 - pi", false, false}, SCase{"log(a)", true, false},
                           SCase{"a +", true, true}, SCase{"b", true, true}}) {
        SCOPED_TRACE(c.formula);
        CScrSummarySubRpt& s = SubReport(c.formula);
        CStr messages;
        s.CheckFormula(context, messages);
        const std::string text = messages.ToUtf8();
        EXPECT_EQ(!text.empty(), c.refused);
        if (!c.refused) continue;
        // Parse errors are headed by the result label; a formula that parses but cannot be
        // evaluated gives a text without that heading. The closing message appears in both cases.
        EXPECT_EQ(text.rfind("Sub Report:\n", 0) == 0, c.parse);
        EXPECT_NE(text.find(SubRptRes(2686) + "\n"), std::string::npos);
    }
}

}  // namespace

namespace {

// A sub-report read from a file knows no recording-table list: its output and its verdict find
// the list through the recorded table they are given.
TEST_F(ScrSummarySubRptTest, ReportOutputAndVerdictFindTheirListThroughTheTable) {
    Variable("a", 1, 0);
    CScrSummarySubRpt& s = SubReport("a");
    s.SetTitle(CStr(u"Level"));
    s.m_decimals = 1;
    s.m_limitUsed[CScrSummarySubRpt::kHigh1] = 1;
    s.m_limit[CScrSummarySubRpt::kHigh1] = 50;
    // Makes sure the list is really unknown to the sub-report; otherwise the calls below could
    // succeed without going through the table's owner.
    ASSERT_EQ(s.GetRecTables(), nullptr);
    const CScrRecTable& continuous = *tables.Find(CStr(u"Continuous"));
    ASSERT_EQ(continuous.GetOwner(), &tables);

    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    // AddToReport returns the last item it added. Here that is the section's single item, the
    // result table.
    CReportDataItemBase* last =
        s.AddToReport(*section, model, nullptr, continuous, data.GetTable(0), nullptr, CStr());
    ASSERT_EQ(section->GetItemCount(), 1u);
    EXPECT_EQ(last, section->GetItem(0));
    const auto* table = dynamic_cast<const CReportTableData*>(last);
    ASSERT_NE(table, nullptr);
    const auto values = SubRptCells(*table, 1);
    // Rows after the second are not fixed here, but two must exist before they are indexed.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[0], "a");
    EXPECT_NE(values[1].find(" = 54.5"), std::string::npos) << values[1];
    // The mean of 54.5 is above the upper limit of 50 in set 1, hence the flag at index 1. Only
    // the recorded table and its points are passed in.
    EXPECT_EQ(s.GetStatus(continuous, data.GetTable(0)).flags,
              (std::array<uint8_t, 4>{0, 1, 0, 0}));
}

}  // namespace
