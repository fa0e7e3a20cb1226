// The text table, operator messages and the message queue.
#include <gtest/gtest.h>

#include <vector>

#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/setup_options.h"
#include "controller/units.h"

namespace {

// The current language (the setup's language setting) and the units for one test, restored
// afterwards.
void SetLanguage(int lang) {
    // The setting is shared by the whole test program, so a language set here stays for later
    // tests unless something puts it back.
    SSystemOptions::s_sGlobals.cLanguage.SetValue(NNamedValues::EValue(lang));
}
// Guard for one scope. Its destructor sets 2900 and default units, not what was there before, so
// an inner guard that ends leaves the rest of an outer one in English. It also undoes units a test
// changed directly through SUnits::Instance().
struct SLanguage {
    explicit SLanguage(int lang) { SetLanguage(lang); }
    ~SLanguage() {
        SetLanguage(2900);
        SUnits::Instance() = SUnits();
    }
};

// Ids without a row, 5613 and 10, give an empty text. A language outside 2900 to 2904, such as
// 2907 or 0, still gives a text, and a row without a translation falls back to English: 2900 asked
// for in French is "English".
TEST(NamedValues, LookupsWithFallbackAndLanguageChoice) {
    struct Case {
        int id, lang;
        const char* text;
    } cases[] = {{100, 2901, "Nein"},      {101, 2904, "Si"},
                 {300, 2901, "best."},     {3000, 2901, "cm3 STP"},
                 {3000, 2902, "cm3 TPN"},  {2900, 2902, "English"},
                 {1502, 2900, ""},         {5610, 2900, ""},
                 {100, 2907, "No"},        {100, 0, "No"},
                 {5613, 2900, ""},         {10, 2900, ""},
                 {3805, 2903, "ERR_IMP:"}, {4200, 2901, "Starten [ENTER]"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NNamedValues::String(c.id, c.lang), c.text) << c.id << " " << c.lang;
    }
    // Latin-1 bytes, one per character.
    EXPECT_EQ(NNamedValues::String(2903, 2900), "Espa\xF1ol");
}

TEST(NamedValues, CurrentLanguageAndPlaceholders) {
    SLanguage german(2901);
    // 5610 in the language place asks for the current language, here German.
    EXPECT_EQ(NNamedValues::String(101, 5610), "Ja");
    SUnits::Instance().ePressureSymbol = NNamedValues::EValue(3011);
    EXPECT_EQ(NNamedValues::String(3424, 2900), "Fill Po Tube ");
    SUnits::Instance().ePressureSymbol = NNamedValues::EValue(3012);
    EXPECT_EQ(NNamedValues::String(3424, 2900), "Fill p\xB0 Tube ");
    // The replacement comes in the current language, whatever language was asked for.
    SUnits::Instance().ePoreDimension = NNamedValues::EValue(3007);
    // Row 1600 itself is read in French, but the word for 3007 is filled in from German, the
    // current language. Once 2902 is current, the same call gives "Rayon".
    EXPECT_EQ(NNamedValues::String(1600, 2902), "Radius minimum:");
    // A plain call is enough here: the guard above still sets 2900 when the test ends.
    SetLanguage(2902);
    EXPECT_EQ(NNamedValues::String(1600, 2902), "Rayon minimum:");
}

// How many rows carry which languages: all five, English only, English and French (3000 alone),
// or nothing at all (the five empty ids). A translation added to a row that is English only
// (digits, units, language names, status texts, the quality-test screens) changes the counts.
TEST(NamedValues, RowsCarryTheirLanguages) {
    // Each row lands in exactly one group, so the expected counts must add up to the table: 411 +
    // 126 + 5 + 1 = 543 rows. Adding a row means raising one of them.
    unsigned all = 0, englishOnly = 0, empty = 0;
    std::vector<int> other;
    for (unsigned row = 0; row < NNamedValues::RowCount(); ++row) {
        unsigned translated = 0;
        // Column 0 is English and is left out; each filled cell adds 1, so a full row reaches 4.
        for (unsigned col = 1; col < 5; ++col) translated += !NNamedValues::Cell(row, col).empty();
        if (NNamedValues::Cell(row, 0).empty() && translated == 0) {
            ++empty;
        } else if (translated == 4) {
            ++all;
        } else if (translated == 0) {
            ++englishOnly;
        } else {
            // Reached with one to three translations. The id is kept instead of a count, so a
            // failure names the row.
            other.push_back(NNamedValues::RowId(row));
        }
    }
    EXPECT_EQ(all, 411u);
    EXPECT_EQ(englishOnly, 126u);
    EXPECT_EQ(empty, 5u);
    EXPECT_EQ(other, std::vector<int>{3000});
    SLanguage german(2901);
    // German is current, yet these ids give their English text: the fallback works cell by cell
    // and not for the language as a whole. Row 4519 below has a German cell and uses it.
    for (int id : {4700, 4701, 4811, 4902, 5001, 5101, 5202, 5302, 5401, 5503}) {
        EXPECT_EQ(NNamedValues::String(id, 5610), NNamedValues::String(id, 2900)) << id;
    }
    EXPECT_EQ(NNamedValues::String(5607, 5610), "\n\n\nDetail Report");
    EXPECT_EQ(NNamedValues::String(4519, 5610), "Vakuum nach erster Evakuierung");
}

// The rate words of the diagnostics, as the diagnostic reports print them in each language.
TEST(NamedValues, DiagnosticRateWords) {
    struct Case {
        int id;
        const char* text[5];
    } cases[] = {
        {4529,
         {"Base Rate", "Aend. Basislinie", "Niveau Base", "Tasa cambio base", "Variaz. di vuoto"}},
        {4530, {"Leak Rate", "Leckrate", "Taux de Fuite", "Tasa de fuga", "Grado di perdita"}},
        {4531,
         {"Outgas Rate", "Ausgasrate", "Taux de Degaz.", "Tasa de desgas.", "Vel. di evacuaz."}},
        {5600, {"and", "und", "et", "y", "e"}}};
    for (const auto& c : cases) {
        // The texts stand in the order of the language numbers, so column 3 is asked for as 2903.
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(NNamedValues::String(c.id, 2900 + col), c.text[col]) << c.id << " " << col;
        }
    }
}

// The enumerator turns an id into its row index. An id without a row gives 543 or 544, both
// outside the 543 rows, so an index must be compared with RowCount() before it is used to read a
// cell.
TEST(NamedValues, MapWalkMatchesTheTable) {
    EXPECT_EQ(cNamedValuesEnumerator.Size(), 544u);
    EXPECT_EQ(cNamedValuesEnumerator[5613], 543u);
    EXPECT_EQ(cNamedValuesEnumerator[10], 544u);
    ASSERT_EQ(NNamedValues::RowCount(), 543u);
    for (unsigned row = 0; row < NNamedValues::RowCount(); ++row) {
        EXPECT_EQ(cNamedValuesEnumerator[NNamedValues::RowId(row)], row)
            << NNamedValues::RowId(row);
    }
    // The status number is the id less 3411: 3412 gives 1 and 3426 gives 15. An id below that
    // wraps in 16 bits: 3400 gives -11, which reads as 65536 - 11 = 65525.
    EXPECT_EQ(NNamedValues::ConvertToFrontEndStatusID(3412), 1);
    EXPECT_EQ(NNamedValues::ConvertToFrontEndStatusID(3426), 15);
    EXPECT_EQ(NNamedValues::ConvertToFrontEndStatusID(3400), 65525);
}

// Every translated line of a display text fits the 20 display columns, placeholders filled in as
// shown. (Texts whose English is longer than that are report lines, printed in 76 columns.)
TEST(NamedValues, TranslationsKeepTheLengthLimits) {
    // Splits at line ends and keeps empty pieces: "a\n" gives "a" and "", and an empty text gives
    // one empty line. The line counts compared below rely on this.
    auto lines = [](const std::string& s) {
        std::vector<std::string> v;
        size_t start = 0;
        while (true) {
            size_t nl = s.find('\n', start);
            v.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return v;
    };
    for (unsigned row = 0; row < NNamedValues::RowCount(); ++row) {
        const std::string& en = NNamedValues::Cell(row, 0);
        // The limit belongs to the row: one English line over 20 characters makes it 76 for every
        // line of its translations.
        size_t limit = 20;
        for (const auto& l : lines(en)) {
            if (l.size() > 20) limit = 76;
        }
        for (unsigned col = 1; col < 5; ++col) {
            // An empty cell would be shown in English, so there is no translation to measure.
            if (NNamedValues::Cell(row, col).empty()) continue;
            // The language is made current, not just asked for, because placeholders are filled in
            // the current language. The length is then that of the text as displayed.
            SLanguage lang(static_cast<int>(2900 + col));
            const std::string t = NNamedValues::String(NNamedValues::RowId(row), 5610);
            // A translation may break into two lines where the English has one; beyond two it may
            // not have more lines than the English.
            EXPECT_LE(lines(t).size(), std::max<size_t>(lines(en).size(), 2))
                << NNamedValues::RowId(row) << " " << col;
            for (const auto& l : lines(t)) {
                EXPECT_LE(l.size(), limit)
                    << NNamedValues::RowId(row) << " col " << col << " \"" << l << "\"";
            }
        }
    }
}

// The text is cut at its first line end, and the second line runs to the next one. What follows is
// dropped: "one\ntwo\nthree" keeps "one" and "two".
TEST(Messages, SplittingIntoTwoLines) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {{" Sample\npressure underrange", " Sample", "pressure underrange"},
                 {"Diagnostic Complete\n", "Diagnostic Complete", ""},
                 {"\nNo data to review", "", "No data to review"},
                 {"one\ntwo\nthree", "one", "two"},
                 {"alone", "alone", ""}};
    for (const auto& c : cases) {
        CMessage m;
        m.SplitMessage(c.text);
        EXPECT_EQ(m.FirstLine(), c.first) << c.text;
        EXPECT_EQ(m.SecondLine(), c.second) << c.text;
    }
    CMessage two(NNamedValues::EValue(3800), NNamedValues::EValue(4012));
    EXPECT_EQ(two.FirstLine(), "USR_ERR:");
    EXPECT_EQ(two.SecondLine(), " Operator");
    // The first text has two lines itself, so its second line fills the display and the text of
    // 3800 does not appear.
    CMessage pushed(NNamedValues::EValue(4000), NNamedValues::EValue(3800));
    EXPECT_EQ(pushed.FirstLine(), " Sample");
    EXPECT_EQ(pushed.SecondLine(), "pressure underrange");
    // CError joins the texts of both ids on the first line and puts the free text on the second.
    CError e(NNamedValues::EValue(3804), NNamedValues::EValue(4023), "C:1234 AM:9999", true);
    EXPECT_EQ(e.FirstLine(), "SYS_ERR: SN Mismatch");
    EXPECT_EQ(e.SecondLine(), "C:1234 AM:9999");
    EXPECT_TRUE(e.Beep());
    EXPECT_TRUE(CMessage("", "").FirstLine().empty());
}

// The queue is a single shared instance, so it is emptied on both sides of a test; messages left
// over would change what the next one steps through.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { q.Clear(); }
    void TearDown() override { q.Clear(); }
    CMessageQueue& q = CMessageQueue::Instance();
};

TEST_F(QueueTest, SteppingPassesOverEmptyQueues) {
    q.GoToFirstMessage();
    EXPECT_TRUE(q.OffEnd());
    EXPECT_EQ(q.GetCurrentMessage(), nullptr);
    q.Add(CMessageQueue::eErrors, CMessage("e", ""));
    q.Add(CMessageQueue::eResults, CMessage("r", ""));
    q.GoToFirstMessage();
    // GoToFirstMessage() stands ahead of the first message, so one step is needed to reach "e".
    q.GoToNextMessage();
    EXPECT_EQ(q.GetCurrentMessage()->FirstLine(), "e");
    q.GoToNextMessage();
    EXPECT_EQ(q.GetCurrentMessage()->FirstLine(), "r");
    q.GoToNextMessage();
    EXPECT_TRUE(q.OffEnd());
}

TEST_F(QueueTest, ClearingTheCurrentMessageMovesToTheNext) {
    q.Add(CMessageQueue::eErrors, CMessage("e", ""));
    q.Add(CMessageQueue::eOutput, CMessage("o1", ""));
    q.Add(CMessageQueue::eOutput, CMessage("o2", ""));
    q.GoToFirstMessage();
    q.GoToNextMessage();
    // "e" is the only error, so the position moves on into the next queue that holds something, to
    // "o1".
    q.ClearCurrentMessage();
    ASSERT_NE(q.GetCurrentMessage(), nullptr);
    EXPECT_EQ(q.GetCurrentMessage()->FirstLine(), "o1");
    // This removes the queue the position is standing in.
    q.Clear(CMessageQueue::eOutput);
    EXPECT_EQ(q.GetCurrentMessage(), nullptr);  // never a position past the end
    EXPECT_FALSE(q.HasMessage());
}

TEST_F(QueueTest, LastErrorAndErrorsBecomePlainMessages) {
    EXPECT_EQ(q.GetLastError(), nullptr);
    for (const char* t : {"a", "b", "c"}) {
        q.Add(CMessageQueue::eErrors,
              CError(NNamedValues::EValue(3800), NNamedValues::EValue(3900), t, true));
    }
    ASSERT_NE(q.GetLastError(), nullptr);
    EXPECT_EQ(q.GetLastError()->SecondLine(), "c");
    // The errors were added with the beep on, but the queue hands back plain messages: the texts
    // survive and the beep does not.
    EXPECT_FALSE(q.GetLastError()->Beep());
    // The stepping test meets errors before results, and ++ leads from results back to errors. The
    // values form a ring, so a loop over them needs its own end condition.
    CMessageQueue::EQueue e = CMessageQueue::eResults;
    EXPECT_EQ(++e, CMessageQueue::eErrors);
}

}  // namespace
