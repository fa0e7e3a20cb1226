// The diagnostic figures: value types per unit setting, criteria and verdicts, composed texts, the
// result builders and how a result reads in the diagnostic report.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "controller/analyzer_diagnostics.h"
#include "controller/diagnostic_report.h"
#include "controller/service_diagnostics.h"
#include "controller/setup_options.h"
#include "controller/units.h"

namespace {

using namespace NDiagnostics;

// Puts the process-wide unit settings in place for one block. The destructor restores the
// defaults, not the values found on entry, so an inner scope would also undo an outer one. Both
// settings are written each time: a test that names only a pressure unit still gets quantity 3000,
// whatever ran before it.
struct SUnitScope {
    explicit SUnitScope(int pressure, int quantity = 3000) {
        SUnits::Instance().ePressure = NNamedValues::EValue(pressure);
        SUnits::Instance().eQuantity = NNamedValues::EValue(quantity);
    }
    ~SUnitScope() { SUnits::Instance().SetDefaults(); }
};
// Works like the unit scope, on the language held in the global options. The end value is the
// fixed 2900, so the tests that follow, which compare English texts, don't depend on the order
// they run in.
struct SLanguageScope {
    explicit SLanguageScope(int lang) {
        SSystemOptions::s_sGlobals.cLanguage.SetValue(NNamedValues::EValue(lang));
    }
    ~SLanguageScope() { SSystemOptions::s_sGlobals.cLanguage.SetValue(NNamedValues::EValue(2900)); }
};

// Drops the blanks that right-align the number in its field, so the expected texts need not repeat
// the field width. A string of blanks alone would make substr throw std::out_of_range, which gtest
// reports as a failed test.
std::string Shown(const TFormattedValue<double>& v) {
    std::string s = v.GetValueString(true, false, 0);
    return s.substr(s.find_first_not_of(' '));
}

TEST(DiagValues, EachUnitSettingPicksItsFormat) {
    struct SCase {
        int unit;
        std::string mm, um, slopeMM, slopeUM;
    };
    // The same 760 goes in each time and is converted on output: 760 mmHg is 101.325 kPa or
    // 1013.25 mbar, and the micro types scale alike. Under 3009 the two pressure types show two
    // decimals although one is asked for, while the slopes keep the count passed: 0 gives 101 and
    // 1 gives 101.3.
    const SCase cases[] = {
        {3008, "760.0 mmHg", "760.0 umHg", "760 mmHg/min", "760.0 umHg/min"},
        {3009, "101.33 kPa", "101.33 Pa", "101 kPa/min", "101.3 Pa/min"},
        {3010, "1013.3 mbar", "1013.3 ubar", "1013 mbar/min", "1013.3 ubar/min"},
    };
    for (const SCase& c : cases) {
        SUnitScope units(c.unit);
        EXPECT_EQ(Shown(DDiagPressureMM(760.0, 0.0, 1000.0, 1)), c.mm) << c.unit;
        EXPECT_EQ(Shown(DDiagPressureUM(760.0, 0.0, 1000.0, 1)), c.um) << c.unit;
        EXPECT_EQ(Shown(DDiagPressureSlopeMM(760.0, 0.0, 1000.0, 0)), c.slopeMM) << c.unit;
        EXPECT_EQ(Shown(DDiagPressureSlopeUM(760.0, 0.0, 1000.0, 1)), c.slopeUM) << c.unit;
    }
    {
        // 22.4141 cm3 STP is one mmol, so the converted slope is exactly 1. It shows three
        // decimals although the call asks for two, because the mmol format needs a finer step for
        // its smaller numbers.
        SUnitScope units(3008, 3001);
        EXPECT_EQ(Shown(DDiagQuantityAdsorbedSlope(22.4141, 0.0, 0.0, 2)), "1.000 mmol/min");
    }
    EXPECT_EQ(IActionMinutes(60).GetValueString(true, false, 0), "60 min.");
    // A number too large for the format shows as plus signs instead of cut-off digits. Only the
    // text is affected: Value() still returns 1001.
    EXPECT_EQ(IActionMinutes(1001).GetValueString(false, true, 0), " +++");
    EXPECT_EQ(IActionMinutes(1001).Value(), 1001);
}

TEST(DiagCriteria, KindsCompareStrictlyExceptInRange) {
    struct SCase {
        EDiagnosticCriteria kind;
        double value;
        bool met;
    };
    // Limits are 10 and 20. A value equal to a limit counts as inside, so it meets InRange but
    // none of the other kinds. CriteriaNone and the raw value 3 are not met even at 99. NaN makes
    // each comparison false, so OutOfRange is not met by it either, and a caller can't rely on
    // that kind to catch a missing number.
    const SCase cases[] = {
        {CriteriaBelowMin, 10.0, false},       {CriteriaBelowMin, 9.99, true},
        {CriteriaAboveMax, 20.0, false},       {CriteriaAboveMax, 20.01, true},
        {CriteriaInRange, 10.0, true},         {CriteriaInRange, 20.0, true},
        {CriteriaInRange, 20.01, false},       {CriteriaOutOfRange, 10.0, false},
        {CriteriaOutOfRange, 9.99, true},      {CriteriaNone, 99.0, false},
        {EDiagnosticCriteria(3), 99.0, false}, {CriteriaOutOfRange, std::nan(""), false},
    };
    for (const SCase& c : cases) {
        const TFormattedValue<double> v = PlainDiagnosticValue(c.value, 10.0, 20.0, 6, 2, "");
        EXPECT_EQ(CheckCriteria(c.kind, v), c.met) << c.kind << " " << c.value;
    }
    // Judged in the displayed unit: both sides scale alike, so the verdict does not move.
    SUnitScope kpa(3009);
    // In Pa per minute 14.12 becomes about 1.883 and 14.1 about 1.880. Both would read 1.9 at one
    // decimal, yet the first is above its maximum, so the comparison must use the unrounded
    // numbers.
    EXPECT_TRUE(CheckCriteria(CriteriaAboveMax, DDiagPressureSlopeUM(14.12, 0.0, 14.1, 1)));
    EXPECT_FALSE(CheckCriteria(CriteriaAboveMax, DDiagPressureSlopeUM(14.1, 0.0, 14.1, 1)));
}

TEST(DiagCriteria, FailWinsOverInvestigateAndTheRecordKeepsTheRightLimits) {
    struct SCase {
        double failValue, investigateValue;
        EDiagnosticCriteria failKind, investigateKind;
        int status;
        EDiagnosticCriteria recorded;
        double storedMaximum;
    };
    // The fail maximum is 5 and the investigate maximum 3. At 6 the result fails and keeps 5; at 4
    // only the second check is met, so the record takes over 3, the limit that was broken; at 2 it
    // passes and goes back to 5. With no fail kind the investigate kind is recorded, but a pass
    // still carries the fail value's maximum. Two absent kinds give no verdict rather than a pass.
    const SCase cases[] = {
        {6.0, 6.0, CriteriaAboveMax, CriteriaAboveMax, eFail, CriteriaAboveMax, 5.0},
        {4.0, 4.0, CriteriaAboveMax, CriteriaAboveMax, eInvestigate, CriteriaAboveMax, 3.0},
        {2.0, 2.0, CriteriaAboveMax, CriteriaAboveMax, ePass, CriteriaAboveMax, 5.0},
        {4.0, 4.0, CriteriaNone, CriteriaAboveMax, eInvestigate, CriteriaAboveMax, 3.0},
        {2.0, 2.0, CriteriaNone, CriteriaAboveMax, ePass, CriteriaAboveMax, 5.0},
        {6.0, 6.0, CriteriaAboveMax, CriteriaNone, eFail, CriteriaAboveMax, 5.0},
        {6.0, 6.0, CriteriaNone, CriteriaNone, eNoVerdict, CriteriaNone, 5.0},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<SDiagnosticResult> r(CCollectedDiagnostics::CreateResult(
            "h", "n", "q", PlainDiagnosticValue(c.failValue, 0.0, 5.0, 6, 1, ""), c.failKind,
            PlainDiagnosticValue(c.investigateValue, 0.0, 3.0, 6, 1, ""), c.investigateKind));
        EXPECT_EQ(r->status, c.status) << c.failValue << " " << c.failKind << c.investigateKind;
        EXPECT_EQ(r->criteria, c.recorded);
        EXPECT_EQ(r->value.Maximum(), c.storedMaximum);
    }
    CCollectedDiagnostics results("SN", NNamedValues::EValue(4512));
    // A null result is dropped, which is why the list holds one entry after two calls. The second
    // call has no heading argument and stores an empty one; a result without criteria is kept all
    // the same.
    results.Add(nullptr);
    results.Add("n", "q", PlainDiagnosticValue(1.0, 0.0, 1.0, 1, 0, ""), CriteriaNone,
                PlainDiagnosticValue(1.0, 0.0, 1.0, 1, 0, ""), CriteriaNone);
    ASSERT_EQ(results.Results().size(), 1u);
    EXPECT_EQ(results.Results()[0]->heading, "");
}

TEST(DiagTexts, ComposedInTheSetupLanguage) {
    EXPECT_EQ(And("Sample Port", "Balance Port"), "Sample Port and Balance Port");
    // And joins its parts as they are, without checking for an empty one, so callers must pass two
    // real names. The rate helpers below do check: an empty name gives the bare label without
    // parentheses.
    EXPECT_EQ(And("", "x"), " and x");
    EXPECT_EQ(OutgasRate(And("Sample Port", "Balance Port")),
              "Sample Port and Balance Port (Outgas Rate)");
    EXPECT_EQ(OutgasRate(""), "Outgas Rate");
    EXPECT_EQ(LeakRate(""), "Leak Rate");
    EXPECT_EQ(LeakRate("Manifold"), "Manifold (Leak Rate)");
    EXPECT_EQ(BaseRate("Valve 6"), "Valve 6 (Base Rate)");
    // Paren supplies the leading blank as well as the parentheses, so the text in front of it must
    // not end in a blank.
    EXPECT_EQ("Valve 4s" + Paren(LeakRate("") + ", " + "Sample Servo"),
              "Valve 4s (Leak Rate, Sample Servo)");
    // The same call gave English a few lines up, so the texts are looked up on each call and not
    // kept from the first use.
    SLanguageScope french(2902);
    EXPECT_EQ(OutgasRate(""), "Taux de Degaz.");
    EXPECT_EQ(And("a", "b"), "a et b");
}

// Builds a series with one reading per minute, starting at minute 0. With two readings the slope
// per minute is therefore simply the second minus the first. An empty list gives a series without
// points.
CTransducerData Series(int id, std::initializer_list<double> readings) {
    CTransducerData s(STransducerId{id}, nullptr, nullptr);
    double t = 0.0;
    for (double r : readings) s.AddPoint(t++, r);
    return s;
}

TEST(DiagBuilders, LeakDiffJudgesTheSlopeAgainstItsLimits) {
    struct SCase {
        double slopeUm;  // per minute, in thousandths of a mmHg
        bool balance;
        int status;
    };
    // Without balance only the maxima count: 14.1 equals the fail limit and so drops to
    // investigate, 9.1 equals that limit and passes, and -50 passes because no minimum is judged.
    // With balance the fail range is -14.001 to 0.301 and investigate looks only below -9.001. So
    // -10 is investigated, while 0.2 passes although it is over the investigate maximum of 0.0.
    const SCase cases[] = {
        {14.1, false, eInvestigate}, {14.12, false, eFail}, {9.1, false, ePass},
        {-50.0, false, ePass},       {0.2, true, ePass},    {-10.0, true, eInvestigate},
        {0.4, true, eFail},          {0.301, true, ePass},  {-14.002, true, eFail},
        {0.0, true, ePass},
    };
    for (const SCase& c : cases) {
        const CTransducerData s = Series(0, {0.0, c.slopeUm / 1000.0});
        std::unique_ptr<SDiagnosticResult> r(
            c.balance ? LeakDiff(s, "Outgas Rate", "", 0.301, 0.0, -14.001, -9.001,
                                 CriteriaOutOfRange, CriteriaBelowMin)
                      : LeakDiff(s, "Outgas Rate", "", 14.1, 9.1, 0.0, 0.0, CriteriaAboveMax,
                                 CriteriaAboveMax));
        EXPECT_EQ(r->status, c.status) << c.slopeUm << (c.balance ? " balance" : "");
        if (c.balance && c.status == eInvestigate) {
            // The record keeps the fail kind, OutOfRange, although BelowMin was the check that was
            // met, and pairs it with the investigate limits. That is why both limits are printed,
            // with -9.001 rounded to -9.0.
            EXPECT_EQ(r->criteria, CriteriaOutOfRange);
            EXPECT_EQ(CriteriaString(r->criteria, r->value), "Minimum = -9.0, Maximum = 0.0");
        }
    }
    // Two series: the second slope is taken off, name and decimals from the first.
    std::unique_ptr<SDiagnosticResult> d(LeakDiff(Series(1, {0.0, 0.020}), Series(0, {}), "Q", "H",
                                                  14.1, 9.1, 0.0, 0.0, CriteriaAboveMax,
                                                  CriteriaAboveMax));
    // The empty second series counts as a slope of 0, leaving 0.020 mmHg, or 20 umHg, per minute
    // against a fail limit of 14.1.
    EXPECT_EQ(d->name, "Balance Port");
    EXPECT_EQ(d->value.CurrentFormat().iDecimals, 3);
    EXPECT_EQ(d->status, eFail);
    std::unique_ptr<SDiagnosticResult> q(LeakDiff(Series(3, {0.0, 0.5}), "Q", "", 14.1, 9.1, 0.0,
                                                  0.0, CriteriaAboveMax, CriteriaAboveMax));
    EXPECT_DOUBLE_EQ(q->value.Value(), 0.5);  // unscaled, cm3 STP per minute
    EXPECT_EQ(q->value.GetUnit(), "cm3 STP/min");
}

TEST(DiagBuilders, ReportedFiguresCarryNoVerdict) {
    std::unique_ptr<SDiagnosticResult> max(Max(Series(0, {3.0, 7.5}), "", "", 1));
    EXPECT_EQ(max->quantity, "Maximum");
    EXPECT_EQ(max->status, eNoVerdict);
    EXPECT_DOUBLE_EQ(max->value.Value(), 7.5);
    std::unique_ptr<SDiagnosticResult> min(Min(Series(1, {3.0, 7.5}), "Pressure", "", 3));
    EXPECT_EQ(min->quantity, "Pressure (Minimum)");
    EXPECT_EQ(min->value.GetUnit(), "mmHg");
    // A series without readings gives 0.0 instead of an error or an extreme start value. A
    // reported 0.0 therefore doesn't prove that something was measured.
    std::unique_ptr<SDiagnosticResult> cm3(Max(Series(3, {}), "Pressure", "", 1));
    EXPECT_EQ(cm3->value.GetUnit(), "cm3");
    EXPECT_EQ(cm3->value.Value(), 0.0);
    std::unique_ptr<SDiagnosticResult> slope(
        Slope(Series(0, {1.0, 1.0, 1.0}), "Base Rate", "H", 1));
    EXPECT_EQ(slope->value.Value(), 0.0);
    EXPECT_EQ(slope->heading, "H");
    EXPECT_EQ(slope->criteria, CriteriaNone);
}

TEST(DiagBuilders, VerdictMessageShowsTheValueOrOutOfRangeInTheDisplayedUnit) {
    struct SCase {
        int unit;
        double value;  // umHg per minute
        std::string text;
    };
    // The number is rounded and right-aligned in six columns. The size test uses the converted
    // number: 70000 umHg is about 9333 Pa and fits, while 10000 umHg does not. The -20000 row is
    // not above its maximum of 100, yet its text still opens with "Fail", so the caller must pass
    // in only results that deserve the message.
    const SCase cases[] = {
        {3008, 120.4, "Fail:    120 umHg/min"},
        {3008, 10000.0, "Fail: Out of range"},
        {3009, 70000.0, "Fail:   9333 Pa/min"},  // 9,332.6 Pa/min: below the bound once shown
        {3008, -20000.0, "Fail: Out of range"},
    };
    for (const SCase& c : cases) {
        SUnitScope units(c.unit);
        std::unique_ptr<SDiagnosticResult> r(CCollectedDiagnostics::CreateResult(
            "H", "Sample Port", "Leak Rate", DDiagPressureSlopeUM(c.value, 100.0, 100.0, 0),
            CriteriaAboveMax, PlainDiagnosticValue(0.0, 0.0, 1.0, 1, 0, ""), CriteriaNone));
        const CMessage m = VerdictMessage("Instr. to Gas Bottle", *r);
        EXPECT_EQ(m.FirstLine(), "Instr. to Gas Bottle");
        EXPECT_EQ(m.SecondLine(), c.text) << c.value;
    }
}

TEST(DiagReport, AResultReadsWithItsVerdictValueAndCriteria) {
    CCollectedDiagnostics results("SN", NNamedValues::EValue(4510));
    CDiagnosticReport report(results);
    // A rise of 0.010 mmHg in one minute is 10 umHg/min, between 9.1 and 14.1. The line therefore
    // quotes the investigate limit, 9.1, and not the fail limit.
    std::unique_ptr<SDiagnosticResult> r(LeakDiff(Series(0, {0.0, 0.010}), "Outgas Rate", "", 14.1,
                                                  9.1, 0.0, 0.0, CriteriaAboveMax,
                                                  CriteriaAboveMax));
    EXPECT_EQ(report.GetPassFailInvestigateResult(*r, 11, false),
              "* Investigate *,\nOutgas Rate = 10.0 umHg/min, Maximum = 9.1");
    // With the last argument true the method returns the bare verdict code used in the serial
    // form, without name, value or criteria.
    EXPECT_EQ(report.GetPassFailInvestigateResult(*r, 11, true), "2");
    // Too long for one line with the name: the criteria start a line of their own.
    const std::string wrapped = report.GetPassFailInvestigateResult(*r, 60, false);
    EXPECT_NE(wrapped.find("umHg/min, \nMaximum"), std::string::npos) << wrapped;
    // A result without a verdict loses the verdict line and the criteria, and its code is an empty
    // string rather than a number.
    std::unique_ptr<SDiagnosticResult> none(Slope(Series(0, {}), "Base Rate", "", 1));
    EXPECT_EQ(report.GetPassFailInvestigateResult(*none, 4, false), "Base Rate = 0.0 umHg/min");
    EXPECT_EQ(report.GetPassFailInvestigateResult(*none, 4, true), "");
    EXPECT_EQ(CriteriaString(EDiagnosticCriteria(5), DDiagPressureMM(1.0, 0.0, 2.0, 1)), "");
}

TEST(DiagReport, TextHelpersAlignAndCentre) {
    // The longest label has 10 characters; with the separator and one blank, values start after 12
    // columns. Blanks already behind a separator are dropped first, and a line without a separator
    // is indented to the same column. With no separator in the whole text, only the one blank
    // remains.
    EXPECT_EQ(DiagAlignStrings("a: x\nabcdefghij:   y\nz\n", ':'),
              "a:          x\nabcdefghij: y\n            z\n");
    EXPECT_EQ(DiagAlignStrings("no separator\n", ':'), " no separator\n");
    // The indent is 37 less half the length in whole numbers: 37 - 5 / 2 = 35. A trailing newline
    // counts as a character, so "Title\n" gets 37 - 6 / 2 = 34 and sits one column further left.
    EXPECT_EQ(DiagCenter("Title"), std::string(35, ' ') + "Title");
    EXPECT_EQ(DiagCenter("Title\n"), std::string(34, ' ') + "Title\n");
    EXPECT_EQ(DiagCenter(""), "");
}

TEST(DiagReport, PageWithoutResultsIsTheNoDataText) {
    CCollectedDiagnostics results("SN", NNamedValues::EValue(4512));
    CDiagnosticReport report(results);
    std::ostringstream page, serial;
    report.Print(page, false);
    EXPECT_EQ(page.str(), "No collected data to report.\n\f");
    report.SendSerialTransmission(serial);
    // The closing control character is sent even when there are no results, so a receiver can
    // still see the end of the transmission.
    EXPECT_EQ(serial.str().back(), '\x1a');
}

TEST(DiagReport, SerialDataListsValueAndVerdictCode) {
    CCollectedDiagnostics results("SN", NNamedValues::EValue(4512));
    results.Add("H", "a", "q", PlainDiagnosticValue(1.5, 0.0, 1.0, 1, 0, ""), CriteriaAboveMax,
                PlainDiagnosticValue(0.0, 0.0, 1.0, 1, 0, ""), CriteriaNone);
    results.Add("b", "q", PlainDiagnosticValue(2.0, 0.0, 1.0, 1, 0, ""), CriteriaNone,
                PlainDiagnosticValue(0.0, 0.0, 1.0, 1, 0, ""), CriteriaNone);
    CDiagnosticReport report(results);
    std::ostringstream serial;
    report.SendSerialTransmission(serial);
    const std::string s = serial.str();
    // The first result sends its value and then 0, the code for fail. The value reads 1.5 although
    // its format has no decimals, so the serial form bypasses the display format. The 2 is the
    // second result's value; having no verdict, it adds no code line before the end character.
    EXPECT_NE(s.find("\"4\"\r\n1.5\r\n0\r\n2\r\n\x1a"), std::string::npos) << s;
    std::ostringstream page;
    report.Print(page, false);
    EXPECT_NE(page.str().find("* Fail *,"), std::string::npos) << page.str();
    EXPECT_NE(page.str().find("Serial Number: SN"), std::string::npos);
}

// A long diagnostic printout: every page has its top margin, its number on line 5 ending in
// column 76, the title block and the header; pages break only between sections.
TEST(DiagReport, EveryPageOfALongReportHasItsMarginNumberAndTitleBlock) {
    CCollectedDiagnostics results("SN", NNamedValues::EValue(4510));
    // Only the first row of each section has a heading; an empty heading keeps a row in the
    // section above it. Twelve sections of six rows are enough to fill at least three pages.
    for (int section = 0; section < 12; ++section)
        for (int row = 0; row < 6; ++row)
            results.Add(row == 0 ? "Section " + std::to_string(section) : std::string(), "Row", "q",
                        PlainDiagnosticValue(1.0, 0.0, 2.0, 4, 1, ""), CriteriaNone,
                        PlainDiagnosticValue(0.0, 0.0, 1.0, 1, 0, ""), CriteriaNone);
    CDiagnosticReport report(results);
    std::ostringstream out;
    report.Print(out, false);
    const std::string text = out.str();
    // The split below drops text after the last form feed, so this check makes sure that there is
    // none.
    ASSERT_EQ(text.back(), '\f');
    std::vector<std::string> pages;
    for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos;
         start = end + 1)
        pages.push_back(text.substr(start, end - start));
    ASSERT_GE(pages.size(), 3u) << text;
    // Repeats the arithmetic of DiagCenter for a text without its newline.
    auto centred = [](const std::string& t) { return std::string(37 - t.size() / 2, ' ') + t; };
    for (size_t n = 0; n < pages.size(); ++n) {
        SCOPED_TRACE("page " + std::to_string(n + 1));
        std::vector<std::string> lines;
        std::istringstream in(pages[n]);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Must stop the test here, since the checks below index the lines directly.
        ASSERT_GT(lines.size(), 12u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i], "");
        // 70 blanks and the six characters of "Page 1" end in column 76. The fixed 70 holds for
        // one-digit page numbers only, so a report of ten or more pages would need a shorter
        // indent here.
        EXPECT_EQ(lines[4], std::string(70, ' ') + "Page " + std::to_string(n + 1));
        EXPECT_EQ(lines[5], centred(NNamedValues::ProductString()));
        EXPECT_EQ(lines[6], centred("Serial Number: SN"));
        EXPECT_NE(lines[7].find("Instrument ID:"), std::string::npos) << lines[7];
        EXPECT_EQ(lines[8], "");
        EXPECT_EQ(lines[9].rfind("Started:", 0), 0u) << lines[9];
        // After the header and the test's title, a whole section.
        const size_t first = pages[n].find_first_not_of(" \n", pages[n].find("Rev -") + 5);
        EXPECT_EQ(pages[n].compare(first, 8, "Section "), 0) << pages[n];
        // A page ends within a section's length past line 56.
        EXPECT_LE(lines.size(), 56u + 3u + 10u);
    }
    std::ostringstream continuous;
    // Prints the same report object again, so Print must leave the results in place. In continuous
    // form the form feeds and page numbers are both left out.
    report.Print(continuous, true);
    EXPECT_EQ(continuous.str().find('\f'), std::string::npos);
    EXPECT_EQ(continuous.str().find("Page "), std::string::npos);
}

}  // namespace
