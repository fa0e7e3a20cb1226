// Table builders, the report-type bases, the gas-adsorption data set and the report generator on
// a real sample file.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include "desktop/calc/gas_compressibility.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/export_options.h"
#include "desktop/report/old_sample_block.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/table_builder.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"

namespace {

// ---- table builders

TEST(TableBuilder, OptionColumnWidthsAndAlignment) {
    // The expected widths follow from right - left, which is 700, 700 and 701. Halves give 350 and
    // 350. By sixteenths, 700 / 16 = 43.75 and 700 x 15 / 16 = 656.25, each cut to a whole number,
    // so the two columns add up to 699. A share of 0.3 of 701 is 210.3, cut to 210, and the value
    // column takes the remaining 491.
    struct {
        int32_t right;
        double share;
        bool sixteenths;
        int32_t label, value;
    } cases[] = {
        {775, 0.5, false, 350, 350}, {775, 0.5, true, 43, 656}, {776, 0.3, false, 210, 491}};
    for (auto c : cases) {
        CReportModel model;
        CReportTypeData* s = model.AddReportType(Utf("s"));
        COptionTableBuilder b(s, Utf("Options"), 75, c.right, model);
        b.SetLabelShare(c.share);
        b.SetSplitBySixteenths(c.sixteenths);
        b.AddRow(Utf("Mass:"), Utf("1 g"));
        CReportTableData* t = b.GetTable();
        ASSERT_EQ(t->GetColumnCount(), 2u);
        EXPECT_EQ(t->GetColumn(0)->m_width, c.label);
        EXPECT_EQ(t->GetColumn(1)->m_width, c.value);
        // The mask picks the alignment out of the flags, so other bits set on the column do not
        // disturb the comparison.
        EXPECT_EQ(t->GetColumn(0)->m_flags & STableColumnInfo::kAlignMask,
                  STableColumnInfo::kAlignRight);
        EXPECT_EQ(t->GetColumn(1)->m_flags & STableColumnInfo::kAlignMask,
                  STableColumnInfo::kAlignLeft);
        EXPECT_TRUE(t->IsOptionTable());
    }
}

TEST(TableBuilder, HiddenLabelsNotesAndStacking) {
    CReportModel model;
    CReportTypeData* s = model.AddReportType(Utf("s"));
    // last is the running end of the page: each ConstructAfter call places its table below the
    // item last points to and then moves last to the new table.
    CReportDataItemBase* last = nullptr;
    auto first = COptionTableBuilder::ConstructAfter(s, last, Utf("A"), 75, 775, model);
    first.AddRowWithNote(Utf("L"), Utf("V"), Utf("note"));
    // One row with a note takes three cell rows: label and value, then the note in the value
    // column, then a row of blanks. The label column is filled to the same count, so the rows of
    // both columns stay level.
    EXPECT_EQ(first.GetLabelColumn()->GetTexts().size(), 3u);
    EXPECT_EQ(first.GetValueColumn()->GetTexts()[1], Utf("note"));
    EXPECT_EQ(first.GetValueColumn()->GetTexts()[2], Utf("  "));
    auto hidden =
        COptionTableBuilder::ConstructAfterFlagged(false, s, last, Utf("B"), 75, 775, model);
    hidden.AddRow(Utf("secret"), Utf("42"));
    // With the flag false the label is replaced by a fixed resource text and the table's title is
    // not shown, while the value itself is still written.
    EXPECT_EQ(hidden.GetLabelColumn()->GetTexts()[0], CStr::CStrFromResource(kMsgHiddenLabel));
    EXPECT_EQ(hidden.GetValueColumn()->GetTexts()[0], Utf("42"));
    EXPECT_FALSE(hidden.GetTable()->GetTableFlags() & CReportTableData::kShowTitle);
    EXPECT_EQ(last, hidden.GetTable());
    // The second table hangs 12 units below the first. This holds only if the first call moved
    // last, since the second call is given no other link to the first table.
    const auto& a = hidden.GetTable()->GetAttachment(0);
    EXPECT_EQ(a.neighbourId, static_cast<int32_t>(first.GetTable()->GetId()));
    EXPECT_EQ(a.gap, 12);
}

TEST(TableBuilder, RangeAndValueErrorRowsWriteEditTextsAndTheUnitAsGiven) {
    // A number class whose display (width 9, 4 decimals) and edit (2 decimals) texts differ, and
    // which has no unit of its own; and the absolute pressure, which has one.
    const TFormatter<double> twoDecimals(-1e9, 1e9, 0, FixedFormat(9, 4), FixedFormat(0, 2));
    // Returns an owning pointer, which the cases dereference inside the call, as in *number(1.5).
    // The temporary lives until the end of that full expression, so the number is valid for the
    // whole row call.
    auto number = [&twoDecimals](double v) {
        auto n = std::make_unique<TFormattedNumeric<double>>(twoDecimals);
        n->SetValue(v);
        return n;
    };
    const CStr pressureUnit = DPressureAbs().GetUnitsText();
    // Without this the cases expecting pressureUnit and those expecting an empty unit would ask
    // for the same text and could not tell the two overloads apart.
    ASSERT_FALSE(pressureUnit.IsEmpty());
    CReportModel model;
    COptionTableBuilder b(nullptr, Utf("T"), 75, 775, model);
    // The rows are stored as functions and run one by one in the loop. They capture the builder by
    // reference, so the list is built before any row is added.
    struct SCase {
        const char* what;
        std::function<void()> add;
        CStr expected;
    };
    // Three ways to give the unit are told apart. A given text is written even if it is not the
    // values' own, an empty text leaves just the blank behind the number, and leaving the argument
    // out takes the unit of the first value. The order of a range is kept as passed, so 3.25 to
    // 1.50 is not sorted.
    const SCase cases[] = {
        {"range, unit given other than the values' own",
         [&] { b.AddRangeRow(Utf("r"), *number(1.5), *number(3.25), Utf("mmHg")); },
         Utf("1.50 to 3.25 mmHg")},
        {"range in the stored order, the larger first",
         [&] { b.AddRangeRow(Utf("r"), *number(3.25), *number(1.5), Utf("mmHg")); },
         Utf("3.25 to 1.50 mmHg")},
        {"range with an empty unit text ends in a blank",
         [&] { b.AddRangeRow(Utf("r"), *number(1.5), *number(3.25), CStr()); },
         Utf("1.50 to 3.25 ")},
        {"range without a unit takes the lower value's",
         [&] { b.AddRangeRow(Utf("r"), DPressureAbs(20), DPressureAbs(500)); },
         Utf("20.000000 to 500.000000 ") + pressureUnit},
        {"value and error without a unit take the value's",
         [&] { b.AddValueErrorRow(Utf("v"), DPressureAbs(760), DPressureAbs(1.5)); },
         Utf("760.000000 \u00b1 1.500000 ") + pressureUnit},
        {"value and error with an empty unit text end in a blank",
         [&] { b.AddValueErrorRow(Utf("v"), DPressureAbs(760), DPressureAbs(1.5), CStr()); },
         Utf("760.000000 \u00b1 1.500000 ")},
        {"value and error of a class without unit",
         [&] { b.AddValueErrorRow(Utf("v"), *number(1.5), *number(0.25)); },
         Utf("1.50 \u00b1 0.25 ")},
        {"value and error by decimals",
         [&] { b.AddValueErrorRowRes(1898, 3, 2.5, 0.125, Utf("g")); },
         Utf("2.500 \u00b1 0.125 g")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first means that the single row checked below was written by this case and not
        // by the one before it.
        b.ClearRows();
        c.add();
        ASSERT_EQ(b.GetValueColumn()->GetTexts().size(), 1u);
        EXPECT_EQ(b.GetValueColumn()->GetTexts()[0], c.expected)
            << b.GetValueColumn()->GetTexts()[0].ToUtf8();
    }
}

TEST(TableBuilder, TabularColumnsAreCappedToAnEvenShare) {
    CReportModel model;
    CTabularTableBuilder b(nullptr, 3, Utf("T"), 75, 674, model);  // rectangle width 600
    auto* wide = b.AddColumn(0, Utf("a"));
    // An even share of the 600 units among 3 columns is 200. The first column is widened beyond
    // that by hand, and the second column must still come out at its own default.
    wide->m_width = 500;
    auto* again = b.AddColumn(1, Utf("b"));
    EXPECT_EQ(again->m_width, 100);  // the default width is under the share
    b.AddNumber(2, 1.5);
    b.AddText(0, Utf("x"));
    EXPECT_EQ(b.GetColumn(2)->GetNumbers(), std::vector<double>{1.5});
    // TakeTable hands over the table of a builder that has no section. The builder's column
    // pointers still lead into that table, as the next check shows, so they are good only while t
    // lives.
    std::unique_ptr<CReportTableData> t = b.TakeTable();
    ASSERT_TRUE(t);  // stand-alone: the caller owns it
    EXPECT_EQ(b.GetColumnInfo(1), t->GetColumn(1));
    CReportModel m2;
    CTabularTableBuilder c(nullptr, 3, Utf("T"), 75, 674, m2);
    // This column enters through the table and not through the builder, and at 900 it is wider
    // than the whole rectangle. The entry that AddColumn returns next must still be 100 wide.
    c.GetTable()->InsertColumn(0, Utf("big"), nullptr)->Get()->m_width = 900;
    EXPECT_EQ(c.AddColumn(0, Utf("a"))->m_width, 100);
}

// ---- report-type bases

class CTestReportType : public CReportType {
public:
    // A report type whose answers are set from outside: canPlot false makes both plotting and page
    // generation fail, outputs is the number of pages it asks for, graph says whether a graph is
    // selected, and requiredOption is the option flag that IsAvailable depends on.
    explicit CTestReportType(uint16_t code, bool canPlot = true, int outputs = 1,
                             bool graph = false, unsigned requiredOption = 0)
        : CReportType(requiredOption),
          m_code(code),
          m_canPlot(canPlot),
          m_outputs(outputs),
          m_graph(graph) {}
    // Error texts name this string, not the C++ class, which is why the expected messages below
    // speak of CBETReportType.
    CStr GetClassName() const override { return CStr(u"CBETReportType"); }
    CStr GetTitle() const override { return CStr(u"Test Report"); }
    int GetSelectedOutputCount() const override { return m_outputs; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return CStr(u"Test"); }
    // Only the code is carried over; the new instance has the constructor's defaults for the
    // remaining settings.
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CTestReportType>(m_code);
    }
    bool IsAnyGraphSelected() const override { return m_graph; }
    bool DoPlotReport(GADList& sets, int count) override {
        // Keeps the count so that a test can tell whether plotting was asked for; -1 means it was
        // not.
        plotted = count;
        (void)sets;
        return m_canPlot;
    }
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& sets, CReportDataItemBase* after) override {
        // Failure is decided first: a type that cannot plot puts its error table on the page
        // whatever its code. Codes other than the isotherm's go to the base class, and only the
        // isotherm builds the page below.
        if (!m_canPlot) return DoError(section, model, after);
        if (m_code != kCodeIsotherm)
            return CReportType::GenerateReport(output, model, section, sets, after);
        // An isotherm page: a collected-data table and a graph of the adsorption branch.
        GAD* set = sets.GetAt(0);
        CXYPoints pts;
        // Fetches x as relative pressure and y as quantity, with the range and the excluded points
        // of this report's code already applied.
        set->GetReportPoints(pts, GAD::kRelative, m_code);
        CTabularTableBuilder table(&section, 2, Utf("Isotherm Tabular Report"), 75, 775, model);
        table.AddColumn(0, Utf("Relative Pressure"));
        table.AddColumn(1, Utf("Quantity Adsorbed"));
        for (const SXYPoint& p : pts) {
            table.AddNumber(0, p.x);
            table.AddNumber(1, p.y);
        }
        // The header, the table and the graph form a chain, each 6 units below the one before, so
        // the table must be placed before the graph is hung on it.
        table.GetTable()->PlaceBelow(section.GetHeader(), 6);
        CReportGraphData* g = section.AddGraph();
        g->AddAxis(0, 1, Utf("Relative Pressure (p/p\u00b0)"));
        g->AddAxis(2, 2, Utf("Quantity Adsorbed"));
        // This creates curve 0 together with its two columns, which is why the curve and its
        // columns can be fetched and filled directly afterwards.
        AddStyledCurve(*g, model, Utf("Adsorption"), 1, 2, 0, 0, false, 0);
        CRSGraphCurveData* c = g->GetCurve(0);
        // The graph is filled from the table's columns, so both show the same numbers in the same
        // order.
        c->GetColumn(0)->SetNumbers(table.GetColumn(0)->GetNumbers());
        c->GetColumn(1)->SetNumbers(table.GetColumn(1)->GetNumbers());
        g->PlaceBelow(table.GetTable(), 6);
        // The last item placed goes back to the caller, as the item behind which further content
        // can be put.
        return g;
    }
    int plotted = -1;

private:
    uint16_t m_code;
    bool m_canPlot;
    int m_outputs;
    bool m_graph;
};

TEST(ReportType, ErrorsAndTheErrorTable) {
    CTestReportType t(kCodeBet);
    // The result tells whether the error was stored. The message is put together from the number
    // 1001, a fixed text and the name from GetClassName.
    EXPECT_TRUE(t.AddNoDataError());
    EXPECT_EQ(t.errors.back(),
              CStr(u"1001-  INTERNAL ERROR: No sample data items passed to class CBETReportType"));
    // With collecting switched off, the error calls store nothing and return false, so the list
    // keeps its single entry from above.
    t.collectErrors = 0;
    EXPECT_FALSE(t.AddMemoryError());
    EXPECT_FALSE(t.AddErrorRes(5));
    EXPECT_EQ(t.errors.size(), 1u);

    CTestReportType empty(kCodeBet);
    CReportModel model;
    CReportTypeData* s = model.AddReportType(Utf("s"));
    // A failed report without any recorded error would give an empty table. DoError then writes an
    // internal error of its own, so the page still says something.
    CReportTableData* table = empty.DoError(*s, model, nullptr);
    ASSERT_EQ(table->GetColumnCount(), 1u);
    EXPECT_EQ(table->GetColumn(0)->GetCellText(0),
              CStr(u"9997- (INTERNAL) ::DoError called with no errors."));
    EXPECT_EQ(table->GetColumn(0)->m_width, 500);
    EXPECT_EQ(table->GetTitle(), Utf("Test Report"));
}

TEST(ReportType, DataSetCountFollowsGraphsAndOverlays) {
    GADList sets;
    CTestReportType t(kCodeBet);
    // An empty list gives 0, which is tested before the rule that a report without graphs uses one
    // data set.
    EXPECT_EQ(t.GetDataSetCount(sets), 0);
    for (int i = 0; i < 3; ++i)
        sets.InsertAt(sets.GetCount(), std::make_unique<GAD>(nullptr, nullptr));
    EXPECT_EQ(t.GetDataSetCount(sets), 1);
    CTestReportType g(kCodeBet, true, 1, true);
    // With a graph selected, each overlay counts, so the three sets give 3. Turning overlays off
    // on the interactive report brings it back to the sample's own set.
    EXPECT_EQ(g.GetDataSetCount(sets), 3);
    g.interactive = 1;
    g.EnableOverlays(false);
    EXPECT_EQ(g.GetDataSetCount(sets), 1);
}

TEST(ReportType, DefaultTitlesAndCurveStyles) {
    // The test sets the title string itself, so the expectation does not hang on the resource
    // texts loaded.
    StringTable::Set(5201, Utf("BET Report"));
    CTestReportType bet(kCodeBet);
    EXPECT_EQ(bet.GetDefaultTitle(0), Utf("BET Report"));
    // The output index counts from 0 and the suffix from 1, so index 2 reads "- 3". Index 0 gets
    // no suffix.
    EXPECT_EQ(bet.GetDefaultTitle(2), Utf("BET Report - 3"));
    CTestReportType none(115);
    // Code 115 has no title text. The first page's title is then empty, and later pages carry just
    // the suffix with its leading blank.
    EXPECT_TRUE(none.GetDefaultTitle(0).IsEmpty());
    EXPECT_EQ(none.GetDefaultTitle(1), Utf(" - 2"));
    // The colours repeat after 16 entries, so curve 16 looks like curve 0 again.
    EXPECT_EQ(CReportType::GetCurveColor(16), CReportType::GetCurveColor(0));
    EXPECT_EQ(CReportType::GetCurveColor(0), 224);
    EXPECT_EQ(CReportType::GetCurveMarker(10), 1);
    EXPECT_EQ(CReportType::GetCurveMarker(2304), 0x100);
}

TEST(ReportType, AvailabilityFollowsTheRequiredOptionFlag) {
    CTestReportType hk(kCodeHorvathKawazoe, true, 1, false, 1);
    CTestReportType bet(kCodeBet);
    // The flags are shared by the whole process, so the test sets the flag to a known state first.
    // The BET type asks for option 0, which means it requires none and stays available either way.
    CReportOptionFlags::Set(1, false);
    EXPECT_FALSE(hk.IsAvailable());
    EXPECT_TRUE(bet.IsAvailable());
    CReportOptionFlags::Set(1, true);
    EXPECT_TRUE(hk.IsAvailable());
}

// A validation report that checks the codes it was given; a report whose checks fail or pass.
class CCheckingValidation : public CTestReportType {
public:
    explicit CCheckingValidation(std::vector<uint16_t> checks)
        : CTestReportType(kCodeValidation), m_checks(std::move(checks)) {}
    // Answers from the list given to the constructor; an empty list is a validation report that
    // checks nothing.
    bool IsValidationCheckOn(uint16_t code) const override {
        return std::find(m_checks.begin(), m_checks.end(), code) != m_checks.end();
    }

private:
    std::vector<uint16_t> m_checks;
};
class CCheckedReport : public CTestReportType {
public:
    CCheckedReport(uint16_t code, bool fails) : CTestReportType(code), m_fails(fails) {}
    // True means that a check failed, not that the report passed.
    bool CalculateAndCheck(GADList&) override { return m_fails; }

private:
    bool m_fails;
};

TEST(ReportType, WarningsHeadingOnlyWhenValidationChecksAFailingReport) {
    StringTable::Set(8054, Utf("Validation warnings"));
    // The columns are the five conditions and the expected heading. The first row has them all on,
    // and each later row switches one off, so every condition is shown to be needed by itself; the
    // last row cannot select a validation report that is not offered.
    struct SCase {
        bool offerValidation, selectValidation, selectReport, checked, fails, heading;
    } cases[] = {
        {true, true, true, true, true, true},     // everything on and a check fails
        {true, true, true, true, false, false},   // every check passes
        {true, true, true, false, true, false},   // validation does not check this report
        {true, false, true, true, true, false},   // validation not selected
        {true, true, false, true, true, false},   // the report itself not selected
        {false, false, true, true, true, false},  // no validation report offered
    };
    for (const SCase& c : cases) {
        // New options for each case, so no report type or selection carries over. They own the
        // report types, and bet is only a view of the one added here.
        CReportOptionsBase options;
        auto* bet = static_cast<CCheckedReport*>(options.AddReportType(
            std::make_unique<CCheckedReport>(kCodeBet, c.fails), c.selectReport));
        if (c.offerValidation)
            options.AddReportType(
                std::make_unique<CCheckingValidation>(c.checked ? std::vector<uint16_t>{kCodeBet}
                                                                : std::vector<uint16_t>{}),
                c.selectValidation);
        GADList sets;
        // The heading code is given no options directly. It reaches them, and through them the
        // validation report, by way of the data set.
        sets.InsertAt(0, std::make_unique<GAD>(nullptr, &options));
        CReportModel model;
        CReportTypeData* s = model.AddReportType(Utf("s"));
        CReportDataItemBase* header = s->AddHeader();
        CReportDataItemBase* last = bet->AddWarningsHeading(sets, *s, header);
        // AddWarningsHeading returns the item to continue after. When it adds nothing it returns
        // the header it was given, so a changed pointer means that a heading was written.
        EXPECT_EQ(last != header, c.heading)
            << c.offerValidation << c.selectValidation << c.selectReport << c.checked << c.fails;
        if (c.heading) {
            auto* text = dynamic_cast<CReportTextData*>(last);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText(), Utf("Validation warnings"));
        }
    }
    CCheckedReport alone(kCodeBet, true);
    // The options are found through a data set, so an empty list must count as validation off and
    // not be reached into.
    GADList none;
    EXPECT_FALSE(alone.IsValidationOn(none)) << "no data set, no options";
}

TEST(ReportType, ColumnFormatFromAValueFormat) {
    struct SCase {
        int32_t notation;
        int32_t numberFormat;
    } cases[] = {
        {SNumberFormat::kFixed, STableColumnInfo::kFixed},
        {SNumberFormat::kScientific, STableColumnInfo::kExponential},
        {SNumberFormat::kSignificant, STableColumnInfo::kGeneral},
        {SNumberFormat::kAutomatic, STableColumnInfo::kAuto},
    };
    for (const SCase& c : cases) {
        STableColumnInfo entry;
        SNumberFormat f;
        f.width = 9;
        f.precision = 4;
        f.notation = c.notation;
        // The two limits and the automatic precision are filled in for each notation, but they are
        // expected in the entry for the automatic one alone, where they decide when the display
        // changes form.
        f.upperLimit = 1e4;
        f.lowerLimit = 1e-3;
        f.autoPrecision = 2;
        CReportType::ApplyColumnFormat(entry, f);
        EXPECT_EQ(entry.m_formatWidth, 9) << c.notation;
        EXPECT_EQ(entry.m_numberFormat, c.numberFormat) << c.notation;
        EXPECT_EQ(entry.m_digits, 4) << c.notation;
        if (c.notation == SNumberFormat::kAutomatic) {
            EXPECT_EQ(entry.m_upperLimit, 1e4);
            EXPECT_EQ(entry.m_lowerLimit, 1e-3);
            EXPECT_EQ(entry.m_expDigits, 2);
        }
    }
    // Another notation changes only the width.
    STableColumnInfo entry;
    const STableColumnInfo before = entry;
    SNumberFormat odd;
    odd.width = 12;
    odd.precision = 7;
    // 9 is meant to match none of the four notations above. The copy in before shows what must
    // stay: the number format and the digits.
    odd.notation = 9;
    CReportType::ApplyColumnFormat(entry, odd);
    EXPECT_EQ(entry.m_formatWidth, 12);
    EXPECT_EQ(entry.m_numberFormat, before.m_numberFormat);
    EXPECT_EQ(entry.m_digits, before.m_digits);
}

// ---- the data set

// A hand-made isotherm: five adsorption points, the top point shared with four desorption
// points, and a second cycle after them.
GAD MakeDataSet(const CReportOptionsBase* options) {
    // Nine rows go in as measured points and thirteen as the full list, so the branch tests see
    // the first cycle only and the cycle tests see both.
    GAD set(nullptr, options);
    const double rel[] = {0.05, 0.1, 0.2, 0.5, 0.95, 0.8, 0.5, 0.3, 0.1};
    std::vector<CPressureData> rows;
    for (size_t i = 0; i < std::size(rel); ++i) {
        CPressureData r;
        r.ValueAt(GAD::kRelative) = rel[i];
        r.ValueAt(GAD::kAbsolute) = rel[i] * 750;
        // The quantity is 10 + 100 x relative pressure, with 5 more from index 5 on, the rows that
        // belong to desorption alone. At 0.5 adsorption therefore holds 60 and desorption 65, so
        // the two branches can be told apart at the same pressure.
        r.ValueAt(GAD::kQuantity) = 10 + 100 * rel[i] + (i > 4 ? 5 : 0);
        rows.push_back(r);
    }
    set.AssignPoints(rows);
    set.SetCounts(5, 5);  // 5 + 5 != 9 rows: the top point belongs to both branches
    std::vector<CPressureData> all = rows;
    // The second cycle rises through 0.4 to 0.9 and falls through 0.6 to 0.2. These rows go into
    // the full list only and carry no absolute pressure.
    for (double x : {0.4, 0.9, 0.6, 0.2}) {
        CPressureData r;
        r.ValueAt(GAD::kRelative) = x;
        r.ValueAt(GAD::kQuantity) = 50;
        all.push_back(r);
    }
    set.SetAllPoints(all);
    return set;
}

std::vector<double> Xs(const CXYPoints& pts) {
    std::vector<double> v;
    for (const auto& p : pts) v.push_back(p.x);
    return v;
}

TEST(GasAdsData, BranchesShareTheTopPoint) {
    GAD set = MakeDataSet(nullptr);
    // The ends are exclusive. Adsorption covers rows 0 to 4 and desorption rows 4 to 8, because
    // the counts 5 + 5 exceed the 9 rows by one and row 4 is therefore used twice.
    EXPECT_EQ(set.GetBranchStart(true), 0u);
    EXPECT_EQ(set.GetBranchEnd(true), 5u);
    EXPECT_EQ(set.GetBranchStart(false), 4u);
    EXPECT_EQ(set.GetBranchEnd(false), 9u);
    CXYPoints pts;
    // The third argument chooses the scale: 1 reads the limits as relative pressure, 0 as absolute
    // pressure.
    CPressureRange all(0, 1, 1);
    set.SelectPoints(pts, GAD::kRelative, kCodeBet, all, GAD::kDesorption, true);
    EXPECT_EQ(Xs(pts), (std::vector<double>{0.95, 0.8, 0.5, 0.3, 0.1}));
    // Now 5 + 4 equals the 9 rows, so no row is shared and desorption starts one row later.
    set.SetCounts(5, 4);  // 9 rows: no shared point
    EXPECT_EQ(set.GetBranchStart(false), 5u);
}

TEST(GasAdsData, SelectionByRangeExclusionsAndSign) {
    CReportOptionsBase options;
    // Each report type carries its own pressure range and its own point selection. Two of them are
    // needed to show that an exclusion made for one leaves the other alone.
    options.AddReportType(std::make_unique<CTestReportType>(kCodeBet), true);
    auto* bjh = options.AddReportType(std::make_unique<CTestReportType>(kCodeBjhDesorption), true);
    bjh->pressureRange.Set(0.1, 0.9, 1);
    GAD set = MakeDataSet(&options);

    // Exclude the 0.2 point from BET only.
    std::vector<uint16_t> flags;
    set.GetPointSelection(true, kCodeBet, flags);
    // There is one flag for each row of the adsorption branch, and a nonzero flag excludes its
    // row. Index 2 is the point at 0.2.
    ASSERT_EQ(flags.size(), 5u);
    flags[2] = 1;
    set.SetPointSelection(true, kCodeBet, flags);
    CXYPoints pts;
    set.GetReportPoints(pts, GAD::kRelative, kCodeBet);
    EXPECT_EQ(Xs(pts), (std::vector<double>{0.05, 0.1, 0.5, 0.95}));
    set.GetReportPoints(pts, GAD::kRelative, kCodeBjhDesorption);
    // The range 0.1 to 0.9 includes its lower limit and drops 0.05 and the top point at 0.95. For
    // the desorption report the points come from both branches, and 0.2 is still there because it
    // was excluded for BET only.
    EXPECT_EQ(Xs(pts), (std::vector<double>{0.1, 0.2, 0.5, 0.8, 0.5, 0.3, 0.1}));

    // Absolute ranges select by absolute pressure.
    set.SelectPoints(pts, GAD::kRelative, kCodeBet, CPressureRange(100, 200, 0), GAD::kAdsorption,
                     true);
    EXPECT_TRUE(pts.empty());  // 0.2 x 750 = 150 is excluded for BET
    set.SelectPoints(pts, GAD::kRelative, kCodeIsotherm, CPressureRange(100, 200, 0),
                     GAD::kAdsorption, true);
    // The absolute pressures of the branch are 37.5, 75, 150, 375 and 712.5. Only 150 lies between
    // 100 and 200, and the isotherm has no exclusion for it.
    EXPECT_EQ(Xs(pts), std::vector<double>{0.2});
    // Read as absolute pressure the range ends at 0.3, far below the lowest point at 37.5. Read as
    // relative pressure by mistake, it would return three points.
    set.SelectPoints(pts, GAD::kRelative, kCodeIsotherm, CPressureRange(0, 0.3, 0),
                     GAD::kAdsorption, true);
    EXPECT_TRUE(pts.empty());

    // A negative quantity is never a report point.
    std::vector<CPressureData> rows(1);
    rows[0].ValueAt(GAD::kRelative) = 0.5;
    // The pressure is in range and nothing is excluded, so the sign of the quantity is the one
    // reason left for dropping the point.
    rows[0].ValueAt(GAD::kQuantity) = -1;
    GAD neg(nullptr, &options);
    neg.AssignPoints(rows);
    neg.SetCounts(1, 0);
    neg.GetReportPoints(pts, GAD::kRelative, kCodeBet);
    EXPECT_TRUE(pts.empty());
}

TEST(GasAdsData, QuantityAtPressure) {
    GAD set = MakeDataSet(nullptr);
    CPressureRange r(0, 1, 1);
    // p goes in as the wanted pressure and comes back as the pressure the quantity belongs to. The
    // last argument chooses between the nearest point (false) and a value between points (true).
    double p = 0.2, q = 0;
    EXPECT_TRUE(set.GetQuantityAtPressure(p, q, kCodeBet, r, GAD::kAdsorption, false));
    // There is a point at exactly 0.2, and its quantity is 10 + 100 x 0.2 = 30.
    EXPECT_DOUBLE_EQ(q, 30);
    p = 0.15;  // ties keep the earlier point (0.1)
    EXPECT_TRUE(set.GetQuantityAtPressure(p, q, kCodeBet, r, GAD::kAdsorption, false));
    EXPECT_DOUBLE_EQ(p, 0.1);
    p = 0.99;  // beyond the last point: its values
    EXPECT_TRUE(set.GetQuantityAtPressure(p, q, kCodeBet, r, GAD::kAdsorption, true));
    // Nothing is extrapolated: p comes back as the last adsorption pressure and q as its quantity,
    // 10 + 95 = 105.
    EXPECT_DOUBLE_EQ(p, 0.95);
    EXPECT_DOUBLE_EQ(q, 105);
    // 0.3 lies between the adsorption points 0.2 with 30 and 0.5 with 60. A straight line would
    // give 40, but the test asks only for a value strictly between the two, so the form of the
    // interpolation stays open.
    p = 0.3;
    EXPECT_TRUE(set.GetQuantityAtPressure(p, q, kCodeBet, r, GAD::kAdsorption, true));
    EXPECT_GT(q, 30);
    EXPECT_LT(q, 60);
}

TEST(GasAdsData, CyclesAfterTheFirst) {
    GAD set = MakeDataSet(nullptr);
    ASSERT_TRUE(set.HasCycles());
    EXPECT_EQ(set.GetCycleCount(), 2);
    // A start is the row of a cycle's top point and an end the row of its last desorption point.
    // In the 13 rows the tops, 0.95 and 0.9, are rows 4 and 10, and the branches end at rows 8 and
    // 12.
    EXPECT_EQ(set.GetCycleStarts(), (std::vector<uint32_t>{4, 10}));
    EXPECT_EQ(set.GetCycleEnds(), (std::vector<uint32_t>{8, 12}));
    CXYPoints rel, abs;
    set.GetCyclePoints(rel, abs, 1, 2);
    // The second cycle begins with the point where the first one ended, row 8 at 0.1, and then
    // takes rows 9 to 12.
    EXPECT_EQ(Xs(rel), (std::vector<double>{0.1, 0.4, 0.9, 0.6, 0.2}));
    set.GetCyclePoints(rel, abs, 0, 2);
    // An index without cycle points empties the output, so the points of the call before do not
    // remain in it.
    EXPECT_TRUE(rel.empty());
    GAD plain(nullptr, nullptr);
    // A data set without rows still counts as one cycle.
    EXPECT_EQ(plain.GetCycleCount(), 1);
}

// ---- the generator on a sample file

class ReportGenTest : public ::testing::Test {
protected:
    CFileSpec At(const std::string& name) { return CFileSpec(rtest::S(dir.File(name))); }
    // Writes a sample file with evenly spaced points: point i has pressure 50 x (i + 1) and
    // quantity 10 x (i + 1), so five points end at 250 and 50. The sample object closes on return,
    // and the tests open the file again with the access they need.
    void MakeSample(const std::string& name, int points) {
        CGasAdsSample s(&manager, At(name), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* cd = s.GetCollectedData();
        for (int i = 0; i < points; ++i)
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        // The points are worked through before the file is created, so the results are part of
        // what is stored.
        cd->RecalculateWithReportOptions();
        // Create reports success with a nonzero result, unlike Fill below, where 0 means success.
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    // Members are destroyed in reverse order, so the manager goes before the scratch directory
    // that holds its files. Keep the directory first.
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
};

TEST_F(ReportGenTest, HeaderCollectedDataTableAndIsothermGraph) {
    MakeSample("iso.smp", 6);
    CGasAdsSample sample(&manager, At("iso.smp"), kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    CReportOptionsBase options;
    options.SetHeaderTitle(Utf("Quorvane"));
    options.AddReportType(std::make_unique<CTestReportType>(kCodeIsotherm), true);
    auto model = std::make_shared<CReportModel>();
    {
        // The constructor does the whole run: it fills the data sets and writes the pages into the
        // model. The enclosing block ends the generator before the model is examined, so the
        // report must not depend on it.
        CGasAdsReportGen gen(&sample, &options, model.get(), &manager);
        EXPECT_TRUE(gen.GetRunErrors().empty());
        EXPECT_EQ(gen.GetCount(), 1u);
        EXPECT_EQ(gen.GetAt(0)->GetPointCount(), 6u);
    }
    ASSERT_EQ(model->GetSectionCount(), 1u);
    CReportTypeData* s = model->GetSection(0);
    // The three items are the header, the table and the graph, in the order in which the isotherm
    // page creates them.
    ASSERT_EQ(s->GetItemCount(), 3u);
    ASSERT_NE(s->GetHeader(), nullptr);
    EXPECT_EQ(s->GetHeader()->GetTitleItem()->GetText(), Utf("Quorvane"));
    auto* table = static_cast<CReportTableData*>(s->GetItem(1));
    EXPECT_EQ(table->GetColumn(0)->GetRowCount(), 6u);
    auto* graph = static_cast<CReportGraphData*>(s->GetItem(2));
    ASSERT_EQ(graph->GetCurveCount(), 1u);
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(1)->GetValueCount(), 6u);
    // The generated report survives its file.
    qvx::CByteWriter w;
    model->WriteFile(w);
    CReportModel back;
    qvx::CByteReader in(w.Bytes());
    ASSERT_EQ(back.ReadFile(in), EReportFileStatus::kOk);
    // The XML of both models is compared, which covers the contents without depending on object
    // addresses.
    EXPECT_EQ(XmlOf(back), XmlOf(*model));
}

// A report type with interactive graphs that records the editor it was asked to open.
class CInteractiveReportType : public CTestReportType {
public:
    CInteractiveReportType(uint16_t code, int graphs, bool opens)
        : CTestReportType(code), m_graphs(graphs), m_opens(opens) {}
    int GetInteractiveGraphCount() const override { return m_graphs; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> sets,
                               int index) override {
        // With opens false the call falls through to the base class, so the base's refusal can be
        // tested as part of a list of report types.
        if (!m_opens) return CReportType::OpenInteractiveEditor(parent, context, sets, index);
        opened = index;
        passedContext = context;
        dataSets = sets;
        return true;
    }
    int opened = -1;
    void* passedContext = nullptr;
    // Keeps a share of the data sets, as an open editor would, so they can still be examined after
    // the call returns.
    std::shared_ptr<GADList> dataSets;

private:
    int m_graphs;
    bool m_opens;
};

TEST_F(ReportGenTest, AnInteractiveEditorIndexCountsAcrossTheReportTypes) {
    MakeSample("int.smp", 4);
    CGasAdsSample sample(&manager, At("int.smp"), kAccessSharedRead);
    ASSERT_TRUE(sample.IsComplete());
    CReportOptionsBase options;
    // The graph counts are 0, 2 and 1, so the running index gives 0 and 1 to the second type and 2
    // to the third. A type without graphs uses up no index.
    auto* none = static_cast<CInteractiveReportType*>(options.AddReportType(
        std::make_unique<CInteractiveReportType>(kCodeIsotherm, 0, true), true));
    auto* two = static_cast<CInteractiveReportType*>(
        options.AddReportType(std::make_unique<CInteractiveReportType>(kCodeBet, 2, true), true));
    auto* base = static_cast<CInteractiveReportType*>(options.AddReportType(
        std::make_unique<CInteractiveReportType>(kCodeHorvathKawazoe, 1, false), true));
    // Only the address matters: it has to reach the editor unchanged.
    int context = 0;

    EXPECT_TRUE(OpenSampleInteractiveEditor(sample, &options, nullptr, &context, 1));
    EXPECT_EQ(none->opened, -1);
    EXPECT_EQ(two->opened, 1) << "the second graph of the first report type that has any";
    EXPECT_EQ(two->passedContext, &context);
    ASSERT_NE(two->dataSets, nullptr);
    ASSERT_GE(two->dataSets->GetCount(), 1);
    EXPECT_EQ(two->dataSets->GetAt(0)->GetPointCount(), 4u) << "the sample's points, filled";

    // Index 2 is the third report type's only graph: the base opens nothing and lets go of the
    // data sets it was given.
    EXPECT_FALSE(OpenSampleInteractiveEditor(sample, &options, nullptr, &context, 2));
    EXPECT_EQ(base->opened, -1);
    EXPECT_FALSE(OpenSampleInteractiveEditor(sample, &options, nullptr, &context, 3))
        << "past the last graph";
    // An index outside the range, on either side, is refused with false and opens no editor.
    EXPECT_FALSE(OpenSampleInteractiveEditor(sample, &options, nullptr, &context, -1));
}

TEST(ReportTypeBase, OpenInteractiveEditorReleasesItsShareAndOpensNothing) {
    CTestReportType t(kCodeBet);
    auto sets = std::make_shared<GADList>();
    std::weak_ptr<GADList> watch = sets;
    // The list is moved in, so the callee holds the only share left. The weak pointer can expire
    // only if the base class keeps none of it.
    EXPECT_FALSE(t.OpenInteractiveEditor(nullptr, nullptr, std::move(sets), 0));
    EXPECT_TRUE(watch.expired());
}

TEST_F(ReportGenTest, HeadersNoteWhatTheCollectedDataAsks) {
    MakeSample("n.smp", 4);
    CGasAdsSample sample(&manager, At("n.smp"), kAccessSharedRead);
    CReportOptionsBase options;
    // Two outputs give two pages, so the test can see that the note is on the second header as
    // well.
    options.AddReportType(std::make_unique<CTestReportType>(kCodeBet, true, 2), true);
    // The settings are shared by the whole process. They are put back directly after the run and
    // ahead of the assertions, because a failed ASSERT leaves the test and would hand the override
    // on to later tests.
    const SCollectedDataSettings saved = SCollectedDataSettings::Get();
    SCollectedDataSettings overridden = saved;
    overridden.overrideFSFactor = true;
    SCollectedDataSettings::Set(overridden);
    CReportModel model;
    { CGasAdsReportGen gen(&sample, &options, &model, &manager); }
    SCollectedDataSettings::Set(saved);
    ASSERT_EQ(model.GetSectionCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CDataSetColumn* notes =
            model.GetSection(i)->GetHeader()->GetHeaderColumn(CReportHeaderData::kNotesColumnId);
        ASSERT_NE(notes, nullptr);
        ASSERT_EQ(notes->GetTexts().size(), 1u) << "page " << i;
        // Only the beginning is compared, because the note may go on behind the resource text.
        EXPECT_EQ(notes->GetTexts()[0].Left(CStr::CStrFromResource(1496).GetLength()),
                  CStr::CStrFromResource(1496));
    }
    // The same sample and options with the settings restored: the note has to come from the
    // override and nothing else. A header without the column and one with an empty column both
    // count as having no note.
    CReportModel plain;
    { CGasAdsReportGen gen(&sample, &options, &plain, &manager); }
    const CDataSetColumn* none =
        plain.GetSection(0)->GetHeader()->GetHeaderColumn(CReportHeaderData::kNotesColumnId);
    EXPECT_TRUE(!none || none->GetTexts().empty());
}

// A gas whose Z falls with pressure and that is liquid below a saturation temperature.
class CStandInGas : public qvx::CGasCompressibilityBase {
public:
    explicit CStandInGas(double saturationK) : m_saturationK(saturationK) {}
    // -1 is the answer for a liquid. Above the saturation temperature the value is 1 - p / (100
    // t), which depends on both arguments, so a result shows which pressure and which temperature
    // were used.
    double GetCompressibility(double p, double t) override {
        return t < m_saturationK ? -1 : 1.0 - p / (100.0 * t);
    }
    bool GetSaturationPressure(double&, double, bool) override { return false; }
    // The saturation temperature is the same at any pressure, which keeps the expected shift a
    // plain difference of two temperatures.
    bool GetSaturationTemperature(double& t, double, bool) override {
        t = m_saturationK;
        return true;
    }
    double GetLiquidMolarVolume(double) override { return 0; }
    int GetNumberOfAtoms() override { return 2; }
    double GetMolarMass() override { return 28; }
    double GetCriticalTemperature() override { return 126; }
    double GetCriticalPressure() override { return 25000; }
    double GetTriplePointTemperature() override { return 63; }

private:
    double m_saturationK;
};

TEST_F(ReportGenTest, CompressibilityAtTheTopOfTheAdsorptionBranch) {
    MakeSample("z.smp", 5);
    CGasAdsSample sample(&manager, At("z.smp"), kAccessEditShared);
    GAD set(&sample, nullptr);
    // Fill copies the sample's points into the data set and returns 0 on success. It is called
    // again below, once the gas source has changed.
    ASSERT_EQ(set.Fill(), 0);
    ASSERT_EQ(set.GetAdsorptionCount(), 5u);
    // Starting from -1 shows that the call writes the shift itself, also when it is 0.
    double shift = -1;
    // The sample's own gas table holds no data: an ideal gas.
    EXPECT_EQ(set.GetCompressibilityAtTop(shift), 1.0);
    EXPECT_EQ(shift, 0.0);

    // An externally measured isotherm takes its gas from the property library.
    const CStr externalText = CStr::CStrFromResource(8620);
    StringTable::Set(8620, Utf("External isotherm"));
    CGasAdsCollectedData* cd = sample.GetCollectedData();
    // The sample counts as externally measured because its model id equals string 8620. That
    // string is set just above, and the old text is put back at the end of the test.
    cd->m_modelId = Utf("External isotherm");
    const double t = cd->GetAnalysisTemperature();
    ASSERT_GT(t, 10.0);
    cd->SetCompressibilitySource(std::make_unique<CStandInGas>(t - 20));
    ASSERT_EQ(set.Fill(), 0);
    // The saturation temperature lies 20 below t, so the gas is asked at t itself. At t = 77, for
    // example, the value would be 1 - 250 / 7700, about 0.968.
    EXPECT_DOUBLE_EQ(set.GetCompressibilityAtTop(shift), 1.0 - 250.0 / (100.0 * t))
        << "the last adsorption point, 250 mmHg";
    EXPECT_EQ(shift, 0.0);
    // Just across the saturation line the gas value at the saturation temperature is used.
    cd->SetCompressibilitySource(std::make_unique<CStandInGas>(t + 2));
    // Now t lies 2 below the saturation temperature and the gas answers -1. The value is then
    // taken at t + 2, and shift reports the 2 degrees added.
    EXPECT_DOUBLE_EQ(set.GetCompressibilityAtTop(shift), 1.0 - 250.0 / (100.0 * (t + 2)));
    EXPECT_NEAR(shift, 2.0, 1e-9);
    StringTable::Set(8620, externalText);

    GAD empty(nullptr, nullptr);
    shift = -1;
    // Without a sample there is no top point. The result is 0, which differs from the 1 of an
    // ideal gas, and the shift is reset.
    EXPECT_EQ(empty.GetCompressibilityAtTop(shift), 0.0);
    EXPECT_EQ(shift, 0.0);
}

TEST_F(ReportGenTest, ErrorPageComesFirstAndFailedReportsGetOnePage) {
    MakeSample("e.smp", 3);
    // An overlay that is not a sample file at all.
    rtest::WriteAll(dir.File("junk.smp"), std::vector<uint8_t>(64, 0x11));
    CGasAdsSample sample(&manager, At("e.smp"), kAccessSharedRead);
    CReportOptionsBase options;
    // The overlay slots need not be filled in order. Slot 3 names a file that does not exist, slot
    // 7 one that exists but cannot be opened as a sample.
    options.SetOverlayFile(3, Utf("missing.smp"));
    options.SetOverlayFile(7, Utf("junk.smp"));
    // This type asks for two pages but cannot plot, and the next one can plot but asks for none.
    // They are two different failures with different pages as their result.
    options.AddReportType(std::make_unique<CTestReportType>(kCodeBet, false, 2), true);
    options.AddReportType(std::make_unique<CTestReportType>(105, true, 0), true);
    CReportModel model;
    CGasAdsReportGen gen(&sample, &options, &model, &manager);
    // Missing overlay, unopenable overlay, report without outputs.
    ASSERT_EQ(gen.GetRunErrors().size(), 3u);
    // Overlays that could not be loaded take no place in the list, so only the sample's own data
    // set remains.
    EXPECT_EQ(gen.GetCount(), 1u);
    ASSERT_GE(model.GetSectionCount(), 2u);
    CReportTypeData* err = model.GetSection(0);
    EXPECT_EQ(err->GetName(), Utf("Error Report"));
    // Item 0 is the header and item 1 the error table, with one row for each of the three run
    // errors.
    auto* table = static_cast<CReportTableData*>(err->GetItem(1));
    EXPECT_EQ(table->GetColumn(0)->GetRowCount(), 3u);
    // The error column carries a fixed id, so it can be recognised without relying on its title.
    EXPECT_EQ(table->GetColumn(0)->m_column->GetId(), CGasAdsReportGen::kErrorColumnId);
    // The failed BET report gets one page titled with its title, showing its errors.
    CReportTypeData* bet = model.GetSection(1);
    // The failed report appears once although two outputs were asked for, since a second page
    // would only repeat the same errors.
    EXPECT_EQ(bet->GetName(), Utf("Test Report"));
    EXPECT_EQ(model.GetSectionCount(), 2u);  // the report without outputs makes no page
}

TEST_F(ReportGenTest, ErrorPageSaysWhyTheCollectedDataGaveNoReportData) {
    {
        CGasAdsSample s(&manager, At("nopo.smp"), kAccessExclusive);
        auto* cd = s.GetCollectedData();
        SCollectedConditions conditions;
        // Relative pressure is the pressure divided by Po, so an entered Po of 0 leaves the points
        // without one. The conditions are applied before the points are added.
        conditions.enteredPo = 0;  // no relative pressure can be formed
        cd->ApplyAnalysisConditions(conditions, false);
        for (int i = 0; i < 3; ++i)
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, At("nopo.smp"), kAccessSharedRead);
    CReportOptionsBase options;
    options.AddReportType(std::make_unique<CTestReportType>(kCodeBet), true);
    CReportModel model;
    CGasAdsReportGen gen(&sample, &options, &model, &manager);
    // The points exist but none is usable. The run must say so in a single error and still produce
    // the error page.
    ASSERT_EQ(gen.GetRunErrors().size(), 1u);
    EXPECT_EQ(gen.GetRunErrors()[0], CStr::CStrFromResource(6453) + u"\n")
        << "the run's own sample: no file line before the reason";
    EXPECT_EQ(model.GetSection(0)->GetName(), Utf("Error Report"));
}

TEST_F(ReportGenTest, RelativeOverlayPathsResolveBesideTheSample) {
    MakeSample("main.smp", 3);
    MakeSample("over.smp", 4);
    CGasAdsSample sample(&manager, At("main.smp"), kAccessSharedRead);
    CReportOptionsBase options;
    // The name has no directory, and the file exists only beside the main sample, so the overlay
    // loads only if the path is taken relative to that sample.
    options.SetOverlayFile(2, Utf("over.smp"));
    // Without a model the generator still fills its data sets and collects its errors, but has
    // nowhere to write pages.
    CGasAdsReportGen gen(&sample, &options, nullptr, &manager);
    EXPECT_TRUE(gen.GetRunErrors().empty());
    // Index 0 is the sample itself and the overlay follows at 1, whatever slot number it was set
    // in. Its 4 points tell it from the sample's 3.
    ASSERT_EQ(gen.GetCount(), 2u);
    EXPECT_EQ(gen.GetAt(1)->GetPointCount(), 4u);
}

// ---- the old sample block

TEST(OldSampleBlock, FullShortAndMissingFiles) {
    rtest::CScratchDir dir;
    std::vector<uint8_t> big(4000);
    // Multiplying by 7 gives neighbouring bytes different values and repeats only after 256 bytes,
    // so a read that starts a few bytes off would not match.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    rtest::WriteAll(dir.File("big.si"), big);
    SOldSampleFileBlock b(CFileSpec(rtest::S(dir.File("big.si"))));
    EXPECT_FALSE(b.Failed());
    // The comparison runs over the length of the block, not of the file: the file may be longer,
    // and its first bytes are what counts.
    EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), big.begin()));

    rtest::WriteAll(dir.File("short.si"), std::vector<uint8_t>(100, 1));
    SOldSampleFileBlock s(CFileSpec(rtest::S(dir.File("short.si"))));
    // A file shorter than the block is a failure, not a partial success. Byte 200 lies behind the
    // 100 bytes of the file and must read as 0.
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.bytes[200], 0);  // never stale memory

    SOldSampleFileBlock m(CFileSpec(rtest::S(dir.File("none.si"))));
    EXPECT_TRUE(m.Failed());
}

TEST(ReportResults, SeriesPairsOnlyWhatBothVectorsHold) {
    CNumVector<double> x, y;
    // With nothing in either vector the series is built without reaching for a first element, and
    // it holds no pairs.
    SReportResults empty = SReportResults::SReportResultsSeries(Utf("r"), Utf("t"), x, y);
    EXPECT_TRUE(empty.x.empty());
    SReportResults r(Utf("bet"));
    r.values["surface area"] = 1;
    r.values["bet constant"] = 2;
    // Writing a name a second time replaces its value, so three assignments leave two entries.
    // They are kept in order of name, which puts "bet constant" first.
    r.values["surface area"] = 3;
    EXPECT_EQ(r.values.size(), 2u);
    EXPECT_EQ(r.values.begin()->first, "bet constant");
}

// ---- the batch commands' report services

TEST_F(ReportGenTest, BatchGeneratesASamplesReportsIntoEachFileFormat) {
    ReportTestApp();
    MakeSample("batch.smp", 5);
    CReportOptionsBase options;
    options.AddReportType(std::make_unique<CTestReportType>(kCodeIsotherm), true);
    CReportBatchServices services(manager);
    const QString sample = QString::fromStdString(dir.File("batch.smp"));
    // No source of options is registered yet. The service must refuse with its own status and not
    // run with options it does not have.
    EXPECT_EQ(services.GenerateSampleReports(sample, CReportBatchServices::kFile,
                                             QString::fromStdString(dir.File("out.pdf"))),
              CReportBatchServices::kNoOptions);
    // The function returns the address of the local options, which are declared before the
    // services and so outlive them.
    services.optionsOf = [&](CGasAdsSample&) { return &options; };
    struct SCase {
        const char* file;
        const char* starts;
    };
    // The format follows from the extension, and the first bytes of the file show that the
    // matching writer was used, not merely that a file appeared.
    for (SCase c : {SCase{"out.pdf", "%PDF-"}, SCase{"out.xml", "<?xml"}}) {
        const QString out = QString::fromStdString(dir.File(c.file));
        ASSERT_EQ(services.GenerateSampleReports(sample, CReportBatchServices::kFile, out),
                  CReportBatchServices::kDone)
            << c.file;
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_TRUE(f.readAll().startsWith(c.starts)) << c.file;
    }
    // The ".REP" file opens again as the same report, handed to the viewer.
    const QString rep = QString::fromStdString(dir.File("out.rep"));
    ASSERT_EQ(services.GenerateSampleReports(sample, CReportBatchServices::kFile, rep),
              CReportBatchServices::kDone);
    // The file itself is good, but nothing is registered to show it. Once show is set, the same
    // call succeeds and hands the model over to the viewer.
    EXPECT_EQ(services.OpenReportFile(rep), CReportBatchServices::kNoViewer);
    std::unique_ptr<CReportModel> shown;
    services.show = [&](std::unique_ptr<CReportModel> m) { shown = std::move(m); };
    ASSERT_EQ(services.OpenReportFile(rep), CReportBatchServices::kDone);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetSectionCount(), 1u);
    EXPECT_EQ(shown->GetSection(0)->GetItemCount(), 3u) << "header, table and graph";

    EXPECT_EQ(services.GenerateSampleReports(sample, CReportBatchServices::kFile,
                                             QString::fromStdString(dir.File("out.doc"))),
              CReportBatchServices::kUnknownFormat);
    // The format is known here, but the directory does not exist, so the failure belongs to the
    // writing and not to the choice of format.
    EXPECT_EQ(services.GenerateSampleReports(sample, CReportBatchServices::kFile,
                                             QString::fromStdString(dir.File("no/dir/o.rep"))),
              CReportBatchServices::kWriteFailed);
}

TEST_F(ReportGenTest, BatchRefusesWhatIsNotASampleOrNotAReport) {
    rtest::WriteAll(dir.File("junk.smp"), std::vector<uint8_t>(300, 0x5A));
    rtest::WriteAll(dir.File("junk.rep"), std::vector<uint8_t>(300, 0x5A));
    CReportBatchServices services(manager);
    CReportOptionsBase options;
    // Options and viewer are both registered, so the refusals below can come only from the files
    // and not from a missing service.
    services.optionsOf = [&](CGasAdsSample&) { return &options; };
    services.show = [](std::unique_ptr<CReportModel>) {};
    EXPECT_EQ(services.GenerateSampleReports(QString::fromStdString(dir.File("junk.smp")),
                                             CReportBatchServices::kScreen, QString()),
              CReportBatchServices::kNotASample);
    EXPECT_EQ(services.OpenReportFile(QString::fromStdString(dir.File("junk.rep"))),
              CReportBatchServices::kUnreadable);
    EXPECT_EQ(services.OpenReportFile(QString::fromStdString(dir.File("none.rep"))),
              CReportBatchServices::kUnreadable);
    // A report file without a section is nothing to show.
    CReportModel empty;
    qvx::CByteWriter w;
    empty.WriteFile(w);
    rtest::WriteAll(dir.File("empty.rep"), w.Take());
    // The file reads without error but has no section. It gets the same status as a damaged file,
    // since there would be no page to show.
    EXPECT_EQ(services.OpenReportFile(QString::fromStdString(dir.File("empty.rep"))),
              CReportBatchServices::kUnreadable);
}

TEST_F(ReportGenTest, BatchListsFilesAsOneTable) {
    CReportBatchServices services(manager);
    std::unique_ptr<CReportModel> shown;
    services.show = [&](std::unique_ptr<CReportModel> m) { shown = std::move(m); };
    ASSERT_EQ(services.ListFiles("Files", {"/a/one.smp", "/a/two.smp"},
                                 CReportBatchServices::kScreen, QString()),
              CReportBatchServices::kDone);
    ASSERT_NE(shown, nullptr);
    SRecordingSheet sheet;
    int rows = 0, columns = 0;
    // The cells are collected in a sheet that records each text with its position; rows and
    // columns receive the extent.
    shown->GetSection(0)->ExportCells(sheet, rows, columns);
    bool one = false, two = false;
    // The search covers all cells, so the test does not depend on where headings and numbering put
    // the two names.
    for (const auto& [at, text] : sheet.texts) {
        one = one || text == u"/a/one.smp";
        two = two || text == u"/a/two.smp";
    }
    EXPECT_TRUE(one && two);
}

// A report sent to the printer is printed, never shown in its place; without a printer
// registered nothing is shown either.
TEST_F(ReportGenTest, BatchPrinterDestinationPrintsAndNeverShows) {
    CReportBatchServices services(manager);
    int shown = 0, printed = 0;
    // A viewer is registered on purpose: without a printer the service must answer kNoViewer and
    // not turn to the screen.
    services.show = [&](std::unique_ptr<CReportModel>) { ++shown; };
    EXPECT_EQ(
        services.ListFiles("Files", {"/a/one.smp"}, CReportBatchServices::kPrinter, QString()),
        CReportBatchServices::kNoViewer);
    // Counts only a call that really brings a model, so printing an empty pointer would show up as
    // 0.
    services.print = [&](std::unique_ptr<CReportModel> m) { printed += m ? 1 : 0; };
    EXPECT_EQ(
        services.ListFiles("Files", {"/a/one.smp"}, CReportBatchServices::kPrinter, QString()),
        CReportBatchServices::kDone);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(shown, 0);
}

// With a file writer set, a file destination goes to it whatever the file's extension says (the
// default "*.RPT" name included); without one an extension that names no format is refused.
TEST_F(ReportGenTest, BatchFileDestinationGoesToTheWriterOfItsFormat) {
    CReportBatchServices services(manager);
    const QString target = QString::fromStdString(dir.File("list.RPT"));
    EXPECT_EQ(services.ListFiles("Files", {"/a/one.smp"}, CReportBatchServices::kFile, target),
              CReportBatchServices::kUnknownFormat);
    QString written;
    // The writer captures this flag by reference, so changing it later makes the same registered
    // function fail.
    bool writes = true;
    services.writeFile = [&](std::unique_ptr<CReportModel> m, const QString& to) {
        // The path is kept only if a model came with it, so one comparison checks both arguments.
        if (m) written = to;
        return writes;
    };
    EXPECT_EQ(services.ListFiles("Files", {"/a/one.smp"}, CReportBatchServices::kFile, target),
              CReportBatchServices::kDone);
    EXPECT_EQ(written, target);
    // A file the writer could not write is no report delivered.
    writes = false;
    EXPECT_EQ(services.ListFiles("Files", {"/a/one.smp"}, CReportBatchServices::kFile, target),
              CReportBatchServices::kWriteFailed);
}

TEST_F(ReportGenTest, ExportWritesEachSamplesPartsAndListsTheFilesLeftOut) {
    RegisterSampleParts();
    RegisterDegasCondPart();
    // The part registry is the process's: emptied again however the test ends.
    struct SClearParts {
        // The destructor also runs when a failed ASSERT leaves the test early, which a plain call
        // at the end would not survive.
        ~SClearParts() { ClearSamplePartFactories(); }
    } clearParts;
    MakeSample("e1.smp", 3);
    MakeSample("e2.smp", 3);
    rtest::WriteAll(dir.File("junk.smp"), std::vector<uint8_t>(300, 0x5A));
    const QString e1 = QString::fromStdString(dir.File("e1.smp"));
    const QString e2 = QString::fromStdString(dir.File("e2.smp"));
    const QString junk = QString::fromStdString(dir.File("junk.smp"));
    CReportBatchServices services(manager);
    std::vector<std::unique_ptr<CReportModel>> shown;
    services.show = [&](std::unique_ptr<CReportModel> m) { shown.push_back(std::move(m)); };
    CExportOptions options;
    QStringList skipped;
    // A file that is no sample is put on the skipped list and the run goes on. The result is still
    // kDone, because the other two samples were delivered, each as a model of its own.
    EXPECT_EQ(services.ExportSamples({e1, junk, e2}, options, CReportBatchServices::kScreen,
                                     QString(), &skipped),
              CReportBatchServices::kDone);
    EXPECT_EQ(skipped, QStringList{junk});
    ASSERT_EQ(shown.size(), 2u);
    const size_t withParameters = shown[0]->GetSection(0)->GetItemCount();
    EXPECT_GE(withParameters, 3u) << "information, tube and degas tables";
    SRecordingSheet sheet;
    int rows = 0, columns = 0;
    shown[1]->GetSection(0)->ExportCells(sheet, rows, columns);
    bool family = false;
    // "6573" is the text the fixture gave its file manager; finding it shows that values reached
    // the tables and not only labels.
    for (const auto& [at, text] : sheet.texts) family = family || text == u"6573";
    EXPECT_TRUE(family) << "the sample information's family row";

    // Without the parameter tables the report must get shorter. The first count is kept for this
    // comparison, because its exact value depends on the parts registered.
    options.parameters = 0;
    shown.clear();
    ASSERT_EQ(
        services.ExportSamples({e1}, options, CReportBatchServices::kScreen, QString(), nullptr),
        CReportBatchServices::kDone);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LT(shown[0]->GetSection(0)->GetItemCount(), withParameters);

    // A sample with data gets its measured Po values as a table, even without parameters.
    {
        CGasAdsSample d(&manager, At("d.smp"), kAccessExclusive);
        auto* cd = d.GetCollectedData();
        SCollectedConditions conditions;
        // Po is measured for each point in this mode, so each point gets a Po entry of its own:
        // 755, 756 and 757.
        conditions.poOption = CGasCollPoAndT::kMeasureEach;
        cd->ApplyAnalysisConditions(conditions, false);
        for (int i = 0; i < 3; ++i) {
            cd->AddPoPoint(static_cast<uint16_t>(i), 755.0 + i, static_cast<uint16_t>(i));
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        }
        d.SetSampleState(kStateComplete);
        ASSERT_NE(d.Create(CFileSpec()), 0);
    }
    shown.clear();
    ASSERT_EQ(services.ExportSamples({QString::fromStdString(dir.File("d.smp"))}, options,
                                     CReportBatchServices::kScreen, QString(), nullptr),
              CReportBatchServices::kDone);
    ASSERT_EQ(shown.size(), 1u);
    // The Po table first, then the collected data's own sections (up to its isotherm).
    ASSERT_GT(shown[0]->GetSection(0)->GetItemCount(), 1u);
    auto* po = static_cast<CReportTableData*>(shown[0]->GetSection(0)->GetItem(0));
    EXPECT_EQ(po->GetTitle(), CStr::CStrFromResource(6370));
    // One row for each Po entry added above. The title is compared with the resource text, so the
    // test does not repeat the wording.
    EXPECT_EQ(po->GetColumn(0)->GetRowCount(), 3u);
    // With the parameters already off, clearing both groups of table switches leaves nothing to
    // write. The sample still produces a model, with a section that has no items.
    options.dataTablesA = options.dataTablesB = 0;
    shown.clear();
    services.ExportSamples({QString::fromStdString(dir.File("d.smp"))}, options,
                           CReportBatchServices::kScreen, QString(), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->GetSection(0)->GetItemCount(), 0u) << "no switch, no table";

    // A file destination: each page beside it, named after its sample.
    const QString out = QString::fromStdString(dir.File("export.rep"));
    // The given path supplies the directory and the format, while the samples supply the names: e1
    // and e2 give e1.rep and e2.rep beside export.rep. The pages have no tables at this point, but
    // they do have a section, so the file opens below.
    ASSERT_EQ(services.ExportSamples({e1, e2}, options, CReportBatchServices::kFile, out, nullptr),
              CReportBatchServices::kDone);
    shown.clear();
    EXPECT_EQ(services.OpenReportFile(QString::fromStdString(dir.File("e2.rep"))),
              CReportBatchServices::kDone);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(services.ExportSamples({e1}, options, CReportBatchServices::kFile,
                                     QString::fromStdString(dir.File("no/dir/x.rep")), nullptr),
              CReportBatchServices::kWriteFailed);
}

}  // namespace

// A data set's curve title names its sample by file name and description; a description that
// only repeats the name (or is empty) is not written twice: a legend reading "MESO-01 MESO-01"
// names nothing more.
TEST_F(ReportGenTest, ACurveTitleNamesTheSampleOnce) {
    // The third row has blanks around the name, so the comparison has to ignore them. In the last
    // row the description says something new and follows the name after one blank.
    struct SCase {
        const char16_t* description;
        const char16_t* title;
    } cases[] = {
        {u"", u"MESO-01"},
        {u"MESO-01", u"MESO-01"},
        {u" MESO-01 ", u"MESO-01"},
        {u"silica lot 7", u"MESO-01 silica lot 7"},
    };
    MakeSample("MESO-01.smp", 3);
    for (const SCase& c : cases) {
        SCOPED_TRACE(CStr(c.description).ToUtf8());
        // The sample is opened again for each case, and the description is changed in memory only;
        // the file keeps its state.
        CGasAdsSample sample(&manager, At("MESO-01.smp"), kAccessSharedRead);
        // The sample information's first description where the sample has that part, else
        // the sample's own.
        if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation)))
            info->SetDescription(1, CStr(c.description));
        else
            sample.SetDescription(CStr(c.description));
        // Checks that the description arrived exactly as set, blanks included. A repeated name
        // missing from the title is then the work of FormatTitle and not of a lost description.
        ASSERT_EQ(sample.GetSampleDescription().ToUtf8(), CStr(c.description).ToUtf8());
        GAD set(&sample, nullptr);
        EXPECT_EQ(set.FormatTitle().ToUtf8(), CStr(c.title).ToUtf8());
    }
}
