// Formatted values, the value types, dates and times, the controller's string class, the polling
// timer and the event group.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controller/cstr.h"
#include "controller/date_and_time.h"
#include "controller/eventgroup.h"
#include "controller/setup_values.h"
#include "controller/timer.h"
#include "controller/value_types.h"
#include "linklib/semaphore.h"
#include "platform/board/command_runner.h"

namespace {

// Puts the default units back at the end of the scope, also when an ASSERT leaves the test early.
// Without it a changed unit would reach later tests, as the units are one shared instance.
struct SUnitsReset {
    ~SUnitsReset() { SUnits::Instance() = SUnits(); }
};

// The value is held in mmHg and converted only for the text. The format index is the unit's
// distance from 3008: 3009 picks format 1, while 3011 would be 3, past the three units, and falls
// back to 0.
TEST(FormattedValues, PressureFollowsTheUnitSetting) {
    SUnitsReset reset;
    DPressure p(760.0, 0.0, 1000.0);
    struct Case {
        int unit;
        const char* text;
    } cases[] = {{3008, "760.00 mmHg"},
                 {3009, "101.33 kPa"},
                 {3010, "1013.3 mbar"},
                 {3011, "760.00 mmHg"},   // outside the list: format 0
                 {3007, "760.00 mmHg"}};  // below the first unit: format 0
    // The same object is printed for every unit, which shows that the setting is read at each call
    // and not when the value is made.
    for (const auto& c : cases) {
        SUnits::Instance().ePressure = NNamedValues::EValue(c.unit);
        EXPECT_EQ(p.GetValueString(true, false, 0), c.text) << c.unit;
    }
    SUnits::Instance().ePressure = NNamedValues::EValue(3009);
    DPressure hundred(100.0, 0.0, 1000.0);
    EXPECT_EQ(hundred.GetValueString(true, false, 0), " 13.33 kPa");
    DPressure copy = hundred;  // a copy follows the same setting
    SUnits::Instance().ePressure = NNamedValues::EValue(3008);
    EXPECT_EQ(copy.GetValueString(false, false, 0), "100.00");
}

// The second argument replaces a value outside its range by marks: plus signs above the maximum,
// minus signs below the minimum. The first argument adds the unit, to the marks as well.
TEST(FormattedValues, RangeMarksAndRangeText) {
    ISeconds s(1200);
    EXPECT_EQ(s.GetValueString(false, true, 0), " +++");
    EXPECT_EQ(s.GetValueString(true, true, 0), " +++ s");
    ISeconds low(-1);
    EXPECT_EQ(low.GetValueString(false, true, 0), " ---");
    EXPECT_EQ(IRawCounts(5).GetRangeString(), "      0 -> 9999999");
    // Comparisons with NaN are false, so the range test must be written so that NaN ends up
    // outside.
    DMass m(std::nan(""));
    EXPECT_FALSE(m.IsInRange());
    EXPECT_TRUE(DMass(1.0).IsInRange());
    // The last argument asks for extra decimals: a mass has 4 with 0 and 5 with 1, and the field
    // grows by the same amount.
    EXPECT_EQ(DMass(1.0).GetValueString(true, false, 1), "  1.00000 g");
}

// For an int value the factor itself is cut to an int before multiplying. 0.5 becomes 0, so 7
// gives 0 and not 3; 2.9 becomes 2, so 7 gives 14 and not 20.
TEST(FormattedValues, IntFactorIsTruncated) {
    TFormattedValue<int> v(7, 0, 10, 3, 0, "", NNamedValues::kNone, nullptr);
    v.Formats()[0].dFactor = 0.5;
    EXPECT_EQ(v.ConvertUnits(7), 0);
    v.Formats()[0].dFactor = 2.9;
    EXPECT_EQ(v.ConvertUnits(7), 14);
}

TEST(FormattedValues, QuantityDecimalsPerUnitAndSignFormat) {
    SUnitsReset reset;
    // The 2 sets the decimals for cm3/g STP. In mmol/g the text has 4, because the number is about
    // 22 times smaller: 10 / 22.4141 = 0.4461.
    DQuantityAdsorbed q(10.0, 0.0, 100.0, 2);
    EXPECT_EQ(q.GetValueString(true, false, 0), "  10.00 cm3/g STP");
    SUnits::Instance().eQuantity = NNamedValues::EValue(3001);
    EXPECT_EQ(q.GetValueString(true, false, 0), " 0.4461 mmol/g");
    DEquilibrationRate r(1.5);
    // The sign is a property of the format, so it is set on the format in use, here the first.
    r.Formats()[0].fSign = true;
    EXPECT_EQ(r.GetValueString(false, false, 0), "+1.500");
    EXPECT_EQ(DInteractionParameter(3.49e-43).GetValueString(false, false, 0), "3.49e-43");
}

// With true, trailing blanks are trimmed and the width is ignored, so "AB CD" stays whole at width
// 4. With false, the text is cut to the width. A text of blanks alone is left as it is.
TEST(FormattedValues, TextValueTrimmedOrCut) {
    TFormattedValue<std::string> t("AB CD   ", 4, '.');
    EXPECT_EQ(t.GetValueString(true), "AB CD");
    EXPECT_EQ(t.GetValueString(false), "AB C");
    TFormattedValue<std::string> blank("   ", 5, '.');
    EXPECT_EQ(blank.GetValueString(true), "   ");
}

// The ring starts with all 11 places at 5.0. One 16.0 makes the mean (50 + 16) / 11 = 6 and the
// squares 10 * 1 + 100 = 110. Divided by 10, one less than the number of points, that is 11, hence
// the root of 11.
TEST(ValueTypes, StandardDeviationOfTheRing) {
    TCircularBuffer<double, 11> b(5.0);
    TStandardDeviationFunctor<11> sd(5.0);
    EXPECT_EQ(sd(b), 0.0);
    b.AddPoint(16.0);
    EXPECT_NEAR(sd(b), std::sqrt(11.0), 1e-12);
    for (int i = 0; i < 11; ++i) b.AddPoint(5.0);  // the odd value is replaced
    EXPECT_EQ(sd(b), 0.0);
}

// One summary is passed through several calls. Each call returns the message for its own result
// and updates the summary, where the first failure stays.
TEST(ValueTypes, ResultSummaryKeepsTheFirstFailure) {
    auto yes = NNamedValues::EValue(101), pf = NNamedValues::EValue(102);
    std::pair<CMessage, bool> summary;
    TFormattedValue<double> inRange(50.0, 10.0, 100.0, 9, 4, "m2/g", NNamedValues::kNone, nullptr);
    TFormattedValue<double> outRange(500.0, 10.0, 100.0, 9, 4, "m2/g", NNamedValues::kNone,
                                     nullptr);
    auto label = NNamedValues::EValue(2300);
    CMessage r1 = FormatResultMessage(summary, label, inRange, true, pf, yes, NNamedValues::kNone);
    EXPECT_EQ(r1.FirstLine(), "BET Mt-pt Area: Pass");
    EXPECT_EQ(summary.first.FirstLine(), "Analysis Passed");
    FormatResultMessage(summary, label, outRange, true, pf, yes, NNamedValues::kNone);
    EXPECT_EQ(summary.first.FirstLine(), "* Analysis Failed *");
    EXPECT_EQ(summary.first.SecondLine(), "BET Mt-pt Area: Fail");
    // A result that passes after a failure must not replace the failure's text, so the label of
    // the earlier result, 2300, is still shown.
    FormatResultMessage(summary, NNamedValues::EValue(2301), inRange, true, pf, yes,
                        NNamedValues::kNone);
    EXPECT_FALSE(summary.second);
    EXPECT_EQ(summary.first.SecondLine(), "BET Mt-pt Area: Fail");
    // Not valid with Pass/Fail counts as failed; with Yes it reads "Insufficient data".
    std::pair<CMessage, bool> s2;
    CMessage nv = FormatResultMessage(s2, label, inRange, false, pf, yes, NNamedValues::kNone);
    EXPECT_EQ(nv.SecondLine(), "Insufficient data");
    EXPECT_FALSE(s2.second);
    // With 101 in place of Pass/Fail the value itself is shown, in the width of 9 and the 4
    // decimals given to its constructor.
    CMessage shown = FormatResultMessage(s2, label, inRange, true, yes, yes, NNamedValues::kNone);
    EXPECT_EQ(shown.SecondLine(), "  50.0000 m2/g");
    // 100 as the sixth argument switches the result off: the message is empty although the value
    // is valid and in range.
    EXPECT_TRUE(FormatResultMessage(s2, label, inRange, true, yes, NNamedValues::EValue(100),
                                    NNamedValues::kNone)
                    .FirstLine()
                    .empty());
}

// The two checks answer different questions, and a caller needs both. IsValid() is about the form:
// "29/02/23" reads well but is no calendar day. IsInRange() is about the numbers held: "08-11-19"
// does not read, yet leaves a date that is in range. Year 00 counts as a leap year.
TEST(DateAndTime, ParsingRangesAndTexts) {
    struct Case {
        const char* text;
        bool valid;
        bool inRange;
    } dates[] = {{"29/02/00", true, true},  {"29/02/24", true, true},  {"29/02/23", true, false},
                 {"31/04/19", true, false}, {"08-11-19", false, true}, {"08/11/19x", false, true},
                 {"1/13/19", true, false}};
    for (const auto& c : dates) {
        CDate d(c.text);
        EXPECT_EQ(d.IsValid(), c.valid) << c.text;
        EXPECT_EQ(d.IsInRange(), c.inRange) << c.text;
    }
    EXPECT_EQ(CDate("08/11/19").GetValueString(), "08/11/19");
    CTime t("14:05");
    EXPECT_TRUE(t.IsValid());
    EXPECT_EQ(t.GetValueString(true, true), "14:05:00");
    EXPECT_FALSE(CTime("14-05").IsValid());
    // An hour too large to be held makes the time invalid instead of wrapping to some other hour.
    EXPECT_FALSE(CTime("99999999999:00").IsValid());
    // 90,061,000 ms are 25 h 1 min 1 s. The hours of an interval are not folded into a day, so the
    // result lies outside the range of a clock time.
    CTime interval(CTimeInterval(90061000));
    EXPECT_EQ(interval.Hour(), 25);
    EXPECT_FALSE(interval.IsInRange());
    // The difference wraps at midnight: 10 s less 86,390 s is -86,380 s, and a day of 86,400 s
    // added gives 20 s.
    EXPECT_EQ((CTime(0, 0, 10) - CTime(23, 59, 50)).GetValueString(true, true), "00:00:20");
    // With false as the first argument the hour is padded with blanks to three places, which
    // leaves room for intervals of 100 hours and more. The second argument adds the seconds.
    EXPECT_EQ(CTime(9, 5, 7).GetValueString(false, true), "  9:05:07");
    EXPECT_EQ(CTime(9, 5, 7).GetValueString(true, false), "09:05");
}

TEST(DateAndTime, SettingTheClockGoesThroughTheCommandRunner) {
    // The mode must be set before SetSystemTime() is called, as the test reads the commands back
    // from the record.
    qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
    qvx::board::ClearRecordedCommands();
    CTime(10, 11, 12).SetSystemTime();
    const auto& cmds = qvx::board::RecordedCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0][0], "/bin/date");
    EXPECT_EQ(cmds[0][1], "-s");
    // The argument is one leading character followed by seconds since 1970, so the first character
    // is cut off. Converting back to local time lets the test hold in whatever zone it runs.
    time_t t = std::stoll(cmds[0][2].substr(1));
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_hour, 10);
    EXPECT_EQ(tm.tm_min, 11);
    EXPECT_EQ(tm.tm_sec, 12);
    // hwclock copies the system time to the hardware clock, so it has to come after date; the
    // other way round it would store the old time.
    EXPECT_EQ(cmds[1], (std::vector<std::string>{"/sbin/hwclock", "--systohc"}));
    qvx::board::ClearRecordedCommands();
}

// Copies share one buffer until one of them changes. The changing string must take its own buffer
// first, or the other copy would change with it, as "abc" and "MiXeD" check.
TEST(ControllerString, CopyOnWriteAndBuffers) {
    CStr a("abc");
    CStr b(a);
    EXPECT_EQ(a.ShareCount(), 2u);
    b.Append('d');
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abcd");
    CStr c("xyz");
    // SetSize() makes room for 10 characters and drops the text that was there.
    c.SetSize(10);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.Capacity(), 10u);
    // The search begins at the given index, that place included: 'o' is at 4 and is missed from 5,
    // while 'l' at 3 is found from 3.
    EXPECT_EQ(CStr("hello").Find('o', 5), -1);
    EXPECT_EQ(CStr("hello").Find('l', 3), 3);
    CStr d("q");
    const char* p = "zz";
    d.Append(p, p);
    EXPECT_EQ(d, "q");
    // A string that was given no text must behave like "" in comparisons and still write a
    // terminator when copied out.
    CStr never;
    EXPECT_TRUE(never == "");
    EXPECT_TRUE(never == CStr(""));
    EXPECT_TRUE(CStr("a") < "b");
    EXPECT_EQ(CStr("ab") + "cd", "abcd");
    CStr e("MiXeD");
    CStr f(e);
    f.ConvertToLower();
    EXPECT_EQ(e, "MiXeD");
    EXPECT_EQ(f, "mixed");
    EXPECT_TRUE(CStr(" \t").IsBlank());
    CStr self("ab");
    // Source and target are the same string, so the old characters must still be readable while
    // the buffer grows.
    self.Append(self);
    EXPECT_EQ(self, "abab");
    char buf[8];
    never.CopyToBuf(buf);
    EXPECT_EQ(buf[0], 0);
}

// Sleep() moves the manual clock on, so the loop ends without real waiting. 22 steps of 450 ms
// make 9,900 ms, still short of the interval; the 23rd reaches 10,350 ms.
TEST(PollingTimer, StepsAndExpiry) {
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    CTimer t(10.0, 0.5, 0.1);
    EXPECT_DOUBLE_EQ(t.Step(), 0.45);
    EXPECT_EQ(t.Interval(), 10000u);
    int rounds = 0;
    while (!t.IsExpired()) {
        t.Sleep();
        ++rounds;
    }
    EXPECT_EQ(rounds, 23);  // 23 steps of 450 ms pass 10,000 ms (sleeps round up to whole ms)
    // The call that reported the expiry also began a new interval, counted from that moment.
    // Counted from the nominal end, the 350 ms already passed would make the timer expire here.
    clock.Advance(9999);
    EXPECT_FALSE(t.IsExpired());
    clock.Advance(1);
    EXPECT_TRUE(t.IsExpired());  // right at the interval
}

// Wait handler that notes each timeout it is given and leaves the rest to action, which must be
// set before the first wait: calling an empty std::function throws.
class CScriptedWait : public CEventGroupArmImp {
public:
    std::vector<unsigned long> timeouts;
    std::function<unsigned long()> action;
    unsigned long WaitHandleEvents(unsigned long ms) override {
        timeouts.push_back(ms);
        return action();
    }
};

TEST(EventGroup, RetrieveClearsOnlyWhatItReturns) {
    CTimeManualClock clock(0);
    CTimeScopedClock scoped(clock);
    CSemaphore sem;
    CEventGroup g(sem);
    unsigned long got = 0;
    // With neither the flag nor a handler to wait with, the call gives up and returns 0.
    EXPECT_EQ(g.RetrieveMS(1, &got, 100), 0);  // no handler
    g.SetFlags(0x5);
    // Only the flags in the mask are handed out and cleared: 0x5 less 0x1 leaves 0x4 for a later
    // call.
    EXPECT_EQ(g.RetrieveMS(0x1, &got, 100), 1);
    EXPECT_EQ(got, 0x1u);
    EXPECT_EQ(g.Flags(), 0x4u);
    // A handler that handles keys but never sees the flags: the spent timeout reaches it as 0.
    CScriptedWait w;
    int calls = 0;
    // Each call uses 60 of the 100 ms, so the timeouts are 100, 40 and then 0; 120 ms spent must
    // not wrap an unsigned remainder. A return of 1 makes the group look again, and the 0 of the
    // third call ends the wait.
    w.action = [&]() -> unsigned long {
        clock.Advance(60);
        return ++calls < 3 ? 1 : 0;
    };
    // The group works with w itself, so the action put in further down takes effect without
    // setting the handler again.
    g.SetWaitHandler(&w);
    EXPECT_EQ(g.RetrieveMS(0x2, &got, 100), 0);
    ASSERT_EQ(w.timeouts.size(), 3u);
    EXPECT_EQ(w.timeouts[0], 100u);
    EXPECT_EQ(w.timeouts[1], 40u);
    EXPECT_EQ(w.timeouts[2], 0u);
    // Flags set while waiting are found on the next look.
    w.action = [&]() -> unsigned long {
        g.SetFlags(0x2);
        return 1;
    };
    EXPECT_EQ(g.RetrieveMS(0x2, &got, 100), 1);
    EXPECT_EQ(got, 0x2u);
}

}  // namespace

namespace {

// Each result type in its first unit and in the unit a setting selects. Expected texts worked by
// hand: M = 22.4141 cm3 STP per mmol, K = 0.13332239 kPa per mmHg.
TEST(FormattedValues, ResultTypesFollowTheirUnitSetting) {
    struct SCase {
        const char* name;
        // A function and not a finished text: the table is built before any unit is set, and the
        // value must be formatted afterwards.
        std::function<std::string()> text;
        // Names the one setting the case changes, so a single loop can serve settings of different
        // kinds.
        NNamedValues::EValue SUnits::*setting;
        int unit;
        // A slope per cm3 STP is multiplied by M: 0.0123 * 22.4141 = 0.27569. A constant per mmHg
        // is divided by K: 100 / 0.13332239 = 750.06. A pore size of 40 A is 20 A as a radius.
        // Some texts are split after \xB7 because a following A or c is a hex digit and would be
        // read as part of the escape.
        const char* expected;
    } cases[] = {
        {"slope, first unit", [] { return DSlope(0.0123).GetValueString(true, false, 0); },
         &SUnits::eQuantity, 3000, " 0.012300 g/cm3 STP"},
        {"slope per mmol", [] { return DSlope(0.0123).GetValueString(true, false, 0); },
         &SUnits::eQuantity, 3001, "    0.27569 g/mmol"},
        {"BET intercept per mmol", [] { return DYIntBET(0.0123).GetValueString(true, false, 0); },
         &SUnits::eQuantity, 3001, "    0.27569 g/mmol"},
        {"t intercept in mmol/g", [] { return DYIntTMethod(0.2).GetValueString(true, false, 0); },
         &SUnits::eQuantity, 3001, "  0.0089230 mmol/g"},
        {"C per kPa", [] { return DCConstant(100.0).GetValueString(true, false, 0); },
         &SUnits::ePressure, 3009, "750.061561 1/kPa"},
        {"C per mbar", [] { return DCConstant(0.05).GetValueString(true, false, 0); },
         &SUnits::ePressure, 3010, " 0.0375031 1/mbar"},
        {"Qm in mmol/g", [] { return DMonolayerQuantity(2.5).GetValueString(true, false, 0); },
         &SUnits::eQuantity, 3001, " 0.1115 mmol/g"},
        {"dV/dD per nm", [] { return DDiffPoreVolume(0.0123).GetValueString(true, false, 0); },
         &SUnits::eLength, 3003, "    0.123 cm3/g\xB7nm"},
        {"dV/dD, length 3004 outside the list",
         [] { return DDiffPoreVolume(0.0123).GetValueString(true, false, 0); }, &SUnits::eLength,
         3004,
         "   0.0123 cm3/g\xB7"
         "A"},
        {"Langmuir intercept has no unit choice",
         [] { return DYIntLangmuir(0.123456).GetValueString(true, false, 0); }, &SUnits::ePressure,
         3009, "  0.123456 mmHg\xB7g/cm3 STP"},
        {"t slope has no unit choice",
         [] { return DSlopeTMethod(1.5).GetValueString(true, false, 0); }, &SUnits::eLength, 3003,
         " 1.500000 A\xB7"
         "cm3/g STP"},
        {"surface area ignores the settings",
         [] { return DSurfaceArea(12.5).GetValueString(true, false, 0); }, &SUnits::eQuantity, 3001,
         "  12.5000 m2/g"},
        {"pore volume ignores the settings",
         [] { return DPoreVolume(0.25).GetValueString(true, false, 0); }, &SUnits::eLength, 3003,
         "   0.2500 cm3/g"},
        {"pore size in angstrom", [] { return DPoreSize(40.0).GetValueString(true, false, 0); },
         &SUnits::ePoreDimension, 3005, "   40.0 A"},
        {"pore size in nm", [] { return DPoreSize(40.0).GetValueString(true, false, 0); },
         &SUnits::eLength, 3003, "   4.00 nm"},
        {"pore size as a radius", [] { return DPoreSize(40.0).GetValueString(true, false, 0); },
         &SUnits::ePoreDimension, 3007, "   20.0 A"},
        {"pore width has no radius rule",
         [] { return DPoreWidth(15.5).GetValueString(true, false, 0); }, &SUnits::ePoreDimension,
         3007, "   15.500 A"},
        {"pore width in nm", [] { return DPoreWidth(15.5).GetValueString(true, false, 0); },
         &SUnits::eLength, 3003, "   1.5500 nm"},
        {"thickness range joined by the word",
         [] { return DThickness(4.0, 3.5, 5.0).GetRangeString(); }, &SUnits::eLength, 3002,
         " 3.500and 5.000"},
        {"thickness range in nm", [] { return DThickness(4.0, 3.5, 5.0).GetRangeString(); },
         &SUnits::eLength, 3003, " 0.350and 0.500"},
        {"relative pressure, second symbol",
         [] { return DRelativePressure(0.25, 0.0001, 1.0).GetValueString(true, false, 0); },
         &SUnits::ePressureSymbol, 3012, "0.2500 p/p\xB0"},
        {"specific volume ignores the settings",
         [] { return DSpecificVolume(0.0123).GetValueString(true, false, 0); }, &SUnits::eLength,
         3003, "  0.012300 cm3/g"},
        {"correlation in scientific notation",
         [] { return DCorrelationCoef(0.5).GetValueString(true, false, 0); }, &SUnits::eQuantity,
         3001, " 5.0000e-01"},
    };
    for (const SCase& c : cases) {
        // Made anew for each case, so a case starts from the default units with only its own
        // setting changed.
        SUnitsReset reset;
        SUnits::Instance().*c.setting = NNamedValues::EValue(c.unit);
        EXPECT_EQ(c.text(), c.expected) << c.name;
    }
}

}  // namespace
