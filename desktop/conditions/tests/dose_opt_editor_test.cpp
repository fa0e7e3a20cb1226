// The dosing page: where a new point goes, which edits keep the points rising then falling,
// deleting a point between two equal ones, and the entry dialog driven through its controls.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <cmath>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/dose_opt_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"

namespace {

using ctest::Control;

// Clearing first makes the group hold exactly the listed pressures, whatever a default-constructed
// group starts with. The other fields of each entry keep their defaults.
CGasAdsDoseOpt Points(std::initializer_list<double> pressures) {
    CGasAdsDoseOpt dose;
    dose.Entries.clear();
    for (double p : pressures) {
        CGasAdsDoseOptEntry e;
        e.RelativePressure = p;
        dose.Entries.push_back(e);
    }
    return dose;
}

// Reduces the group to its pressures so that one exact comparison covers values, order and count
// together.
std::vector<double> PressuresOf(const CGasAdsDoseOpt& dose) {
    std::vector<double> out;
    for (const auto& e : dose.Entries) out.push_back(e.RelativePressure);
    return out;
}

TEST(DosePoints, NewPointJoinsTheRunOfTheSelectedLine) {
    // Three points rise, the top included, so index 3 is the first falling point. Selection 4 is
    // one past the last entry and stands for the blank line.
    const CGasAdsDoseOpt dose = Points({0.1, 0.5, 0.9, 0.4});
    ASSERT_EQ(NDosePoints::AscendingCount(dose), 3);
    struct Case {
        double p;
        int selection;
        bool found;
        int index;
    };
    // The selected line picks the run to search, and index 3 can come out of either. 0.95 from the
    // rising run lands there as the new top, while 0.7 from the falling run lands there as the
    // first point after 0.9.
    const Case cases[] = {
        {0.3, 1, true, 1},    // rising run: before the first greater pressure
        {0.95, 0, true, 3},   // rising run, above all of it: at its end
        {0.7, 4, true, 3},    // the blank last line: the falling run, before 0.4
        {0.2, 4, true, 4},    // below every falling point: at the end
        {0.5, 1, false, -1},  // shows like a point the search passes
        {0.4, 4, false, -1},
    };
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(NDosePoints::FindInsertPosition(dose, c.p, c.selection, index), c.found) << c.p;
        // A refused point has no position to check; the -1 in those cases is just a filler.
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.p;
        }
    }
}

TEST(DosePoints, SequenceMustRiseThenFall) {
    // Each case asks whether the sequence would still hold with the entry at the index replaced by
    // p. The group is const, so the cases don't build on each other: {1, 0.6} is judged as 0.1 0.6
    // 0.9 0.4.
    const CGasAdsDoseOpt dose = Points({0.1, 0.5, 0.9, 0.4});
    struct Case {
        int index;
        double p;
        bool valid;
    };
    const Case cases[] = {
        // 0.1 0.95 0.9 0.4 rises and falls, but 0.9 would silently become a desorption point
        {1, 0.95, false}, {2, 0.3, false},  // 0.1 0.5 0.3 0.4: rises again after falling
        {1, 0.6, true},                     // within the rise
        {2, 0.95, true},                    // the top stays the top
        {3, 0.2, true},                     // within the fall
        {3, 0.95, false},  // 0.1 0.5 0.9 0.95: the desorption point would join the rise
        {3, 0.9, false},   // equal neighbours
        {0, 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NDosePoints::IsSequenceValid(dose, c.index, c.p), c.valid)
            << c.index << " " << c.p;
    // With no neighbours there is no order to break, so a large jump is accepted.
    EXPECT_TRUE(NDosePoints::IsSequenceValid(Points({0.3}), 0, 0.9)) << "one point";
}

TEST(DosePoints, DeletingBetweenEqualPressuresRemovesTheSecond) {
    // Taking out 0.9 would leave 0.5 next to 0.5, and equal neighbours are not a valid sequence,
    // so the second 0.5 goes as well and two points remain out of four.
    CGasAdsDoseOpt dose = Points({0.1, 0.5, 0.9, 0.5});
    ASSERT_TRUE(NDosePoints::DeletePoint(dose, 2));
    EXPECT_EQ(PressuresOf(dose), (std::vector<double>{0.1, 0.5}));
    // Here the neighbours 0.5 and 0.4 differ, so just the chosen point goes.
    dose = Points({0.1, 0.5, 0.9, 0.4});
    ASSERT_TRUE(NDosePoints::DeletePoint(dose, 2));
    EXPECT_EQ(PressuresOf(dose), (std::vector<double>{0.1, 0.5, 0.4}));
    dose = Points({0.2});
    EXPECT_FALSE(NDosePoints::DeletePoint(dose, 0)) << "the last point stays";
}

// Opens the page on the fixture's own group, so a test reads the effect of a click straight from
// dose. The page is a local of the test and is therefore destroyed before the group and options it
// was given.
class DosePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
    }
    // The page takes up dose as it stands at this call, so a test that needs another sequence must
    // assign it before opening.
    std::unique_ptr<CGasAdsDoseOptEditor> Open(bool absolute = false) {
        return std::make_unique<CGasAdsDoseOptEditor>(kDosePageTemplate, nullptr, dose, options,
                                                      nullptr, QString(), absolute);
    }
    QListWidget* List(CGasAdsDoseOptEditor& page) {
        return Control<QListWidget>(page, kCtlDoseList);
    }
    // A failed ASSERT in a helper returns from the helper alone; the calling test carries on.
    void Select(CGasAdsDoseOptEditor& page, int row) {
        List(page)->setCurrentRow(row);
        ctest::Pump();
        ASSERT_EQ(page.Selection(), row);
    }
    // Records the messages the page raises. The list grows over the whole test, so the counts
    // checked are running totals.
    ctest::CScriptedMessages messages;
    CGasAdsDoseOpt dose = Points({0.1, 0.5, 0.9, 0.4});
    CSubsetOptions options;
};

TEST_F(DosePageTest, AddThroughTheEntryDialog) {
    auto page = Open();
    ASSERT_EQ(List(*page)->count(), 5) << "four points and the blank line";
    Select(*page, 1);
    // The answer is set up before the click, because the click opens the dialog and the results
    // are checked as soon as it returns.
    ctest::AnswerNextDialog(
        [](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryPressure, "0.3"); });
    Control<QAbstractButton>(*page, kCtlDoseAdd)->click();
    EXPECT_EQ(PressuresOf(dose), (std::vector<double>{0.1, 0.3, 0.5, 0.9, 0.4}));
    // The new point took index 1, which pushed the previously selected 0.5 down to row 2, and the
    // selection is there afterwards.
    EXPECT_EQ(page->Selection(), 2);

    // A point that shows like its neighbour is dropped without a word.
    Select(*page, 5);
    // Row 5 is now the blank line, so 0.4 is looked up in the falling run and meets the 0.4
    // already there.
    ctest::AnswerNextDialog(
        [](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryPressure, "0.4"); });
    Control<QAbstractButton>(*page, kCtlDoseAdd)->click();
    EXPECT_EQ(dose.Entries.size(), 5u);
    EXPECT_TRUE(messages.sink->m_asked.empty());

    // Cancel adds nothing.
    ctest::AnswerNextDialog([](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryPressure, "0.2"); },
                            false);
    // 0.2 would fit either run, between 0.1 and 0.3 or after 0.4, so the unchanged count comes
    // from the cancel and not from a refused position.
    Control<QAbstractButton>(*page, kCtlDoseAdd)->click();
    EXPECT_EQ(dose.Entries.size(), 5u);
}

TEST_F(DosePageTest, EditOutOfOrderIsRefusedAndUndone) {
    auto page = Open();
    // Changing the top from 0.9 to 0.3 would give 0.1 0.5 0.3 0.4, which rises again after
    // falling. The warning must leave the group with its old value.
    Select(*page, 2);
    ctest::AnswerNextDialog(
        [](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryPressure, "0.3"); });
    Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
    ASSERT_EQ(messages.sink->m_asked.size(), 1u);
    EXPECT_EQ(messages.sink->m_asked[0].kind, kMsgWarning);
    EXPECT_EQ(PressuresOf(dose), (std::vector<double>{0.1, 0.5, 0.9, 0.4}));

    // 0.6 still lies above both neighbours, 0.5 and 0.4, so it stays the top. The edit is stored
    // and the message count remains at one.
    ctest::AnswerNextDialog(
        [](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryPressure, "0.6"); });
    Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
    EXPECT_DOUBLE_EQ(dose.Entries[2].RelativePressure, 0.6);
    EXPECT_EQ(messages.sink->m_asked.size(), 1u);

    // Raising point 1 above 0.6 would turn 0.6 into a desorption point: refused, 0.5 kept.
    Select(*page, 1);
    ctest::AnswerNextDialog(
        [](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryPressure, "0.95"); });
    Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
    EXPECT_EQ(messages.sink->m_asked.size(), 2u);
    EXPECT_EQ(PressuresOf(dose), (std::vector<double>{0.1, 0.5, 0.6, 0.4}));
}

TEST_F(DosePageTest, TheFirstPointOffersNoDoseValue) {
    auto page = Open();
    Select(*page, 0);
    // Starts as true so that the test fails if the dialog never opens and the lambda never runs.
    bool valueOffered = true;
    ctest::AnswerNextDialog([&](QWidget* dlg) {
        auto* b = dlg->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlEntryValueChoice));
        valueOffered = b && b->isEnabled();
    });
    Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
    EXPECT_FALSE(valueOffered);
}

TEST_F(DosePageTest, AbsolutePointsAreListedAndEditedTimesAThousand) {
    // A stored 0.5 is listed as 500, and a typed 250 must come back as 0.25: the factor applies
    // both ways.
    dose = Points({0.5});
    auto page = Open(true);
    EXPECT_TRUE(List(*page)->item(0)->text().startsWith("500"))
        << List(*page)->item(0)->text().toStdString();
    Select(*page, 0);
    QString shown;
    // The text is read before it is overwritten, so one dialog checks both what is shown and what
    // is stored.
    ctest::AnswerNextDialog([&](QWidget* dlg) {
        shown = dlg->findChild<QLineEdit*>(QString("ctl%1").arg(kCtlEntryPressure))->text();
        ctest::SetEditText(dlg, kCtlEntryPressure, "250");
    });
    Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
    EXPECT_EQ(shown.trimmed().toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(dose.Entries[0].RelativePressure, 0.25);
}

TEST_F(DosePageTest, DeleteAndClear) {
    dose = Points({0.1, 0.5, 0.9, 0.5});
    auto page = Open();
    Select(*page, 2);
    Control<QAbstractButton>(*page, kCtlDoseDelete)->click();
    EXPECT_EQ(PressuresOf(dose), (std::vector<double>{0.1, 0.5}));
    // Two points went at once, so row 2 is now the blank line; the selection steps back to a real
    // point instead of resting there.
    EXPECT_EQ(page->Selection(), 1) << "moved to the last point";

    // Clearing asks first, so the reply has to be queued before the click. No leaves both points
    // in place.
    messages.sink->Script({kAnsNo});
    Control<QAbstractButton>(*page, kCtlDoseClear)->click();
    EXPECT_EQ(dose.Entries.size(), 2u);
    messages.sink->Script({kAnsYes});
    Control<QAbstractButton>(*page, kCtlDoseClear)->click();
    // A confirmed clear leaves one default point, not an empty group, and the list shows it with
    // the blank line below.
    ASSERT_EQ(dose.Entries.size(), 1u) << "one default point";
    EXPECT_EQ(List(*page)->count(), 2);

    // The only point cannot be deleted.
    Select(*page, 0);
    // The two clear questions are already in the record, so the refusal is measured against the
    // count so far.
    const size_t asked = messages.sink->m_asked.size();
    Control<QAbstractButton>(*page, kCtlDoseDelete)->click();
    EXPECT_EQ(dose.Entries.size(), 1u);
    EXPECT_EQ(messages.sink->m_asked.size(), asked + 1);
}

TEST_F(DosePageTest, ButtonsFollowTheSelectionAndTheCount) {
    dose = Points({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95});
    auto page = Open();
    // Row 10 is the blank line under ten points. The number of points disables Add, while the
    // blank line disables Edit and Delete.
    Select(*page, 10);
    EXPECT_FALSE(Control(*page, kCtlDoseAdd)->isEnabled()) << "ten points";
    EXPECT_FALSE(Control(*page, kCtlDoseEdit)->isEnabled()) << "the blank line";
    EXPECT_FALSE(Control(*page, kCtlDoseDelete)->isEnabled());
    Select(*page, 3);
    EXPECT_TRUE(Control(*page, kCtlDoseEdit)->isEnabled());
    EXPECT_TRUE(Control(*page, kCtlDoseDelete)->isEnabled());
}

TEST_F(DosePageTest, AnEmptyGroupShowsOneDefaultPoint) {
    // Opening the page on an empty group writes to the group itself: the default point is in dose,
    // not just in the list.
    dose.Entries.clear();
    auto page = Open();
    EXPECT_EQ(dose.Entries.size(), 1u);
    EXPECT_EQ(List(*page)->count(), 2);
}

// The dose increment is a quantity adsorbed: the entry dialog shows and takes it in the unit the
// page lists it in, and OK on an untouched dialog keeps the stored value to the last bit.
TEST_F(DosePageTest, TheDoseIncrementIsShownAndTypedInTheQuantityUnit) {
    CBaseUnits& units = CBaseUnits::Instance();
    const CUnitsType& amount = GasAmountAdsorbed_T::Instance();
    // The selected unit belongs to a shared singleton and would carry over into later tests, so it
    // is remembered here and put back at the end.
    const int16_t was = units.GetSelectedUnit(amount);
    // cm3/g STP per unit: 22.414 cm3 STP is one mmol (ideal gas at 0 degC and 1 atm).
    struct Case {
        int16_t code;
        double perCm3;  // the shown number of one cm3/g STP
    };
    // For the stored 2.345678 the three units should show about 0.10465, 2.345678 and 104.65.
    const Case cases[] = {{26, 1 / 22.4141}, {27, 1.0}, {28, 1000 / 22.4141}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        units.SetUnit(amount, c.code);
        dose = Points({0.1, 0.5});
        dose.Entries[0].DoseIncrement = 2.345678;
        auto page = Open();
        Select(*page, 0);
        // Within the rounding of the decimals shown (fewer for the smaller unit).
        auto rounding = [](const QString& text) {
            const QString t = text.trimmed();
            const qsizetype dot = t.indexOf('.');
            // Half a unit of the last decimal shown, with a little slack. "0.105" has three
            // decimals, giving 0.00051; a text without a point gives 0.51.
            return 0.51 * std::pow(10.0, dot < 0 ? 0.0 : -static_cast<double>(t.size() - dot - 1));
        };
        // The second space-separated part of the row is the increment; the pressure comes first.
        const QString listedText = List(*page)->item(0)->text().section(' ', 1, 1);
        EXPECT_NEAR(listedText.toDouble(), 2.345678 * c.perCm3, rounding(listedText)) << "the list";
        QString shown, unit;
        ctest::AnswerNextDialog([&](QWidget* dlg) {
            shown = dlg->findChild<QLineEdit*>(QString("ctl%1").arg(kCtlEntryIncrement))->text();
            // If the unit label is missing, unit stays empty and the comparison with the unit's
            // name reports it.
            if (auto* l = dlg->findChild<QLabel*>(QString("ctl%1").arg(kCtlEntryIncrementUnit)))
                unit = l->text();
        });
        Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
        EXPECT_NEAR(shown.trimmed().toDouble(), 2.345678 * c.perCm3, rounding(shown))
            << "the dialog";
        CStr label;
        amount.GetUnitName(label, c.code, true);
        EXPECT_EQ(unit, label.ToQString()) << "the dialog names the unit";
        // Compared exactly on purpose: converting a rounded text back would shift the value, as
        // 0.105 times 22.4141 is 2.353 and not 2.345678.
        EXPECT_EQ(dose.Entries[0].DoseIncrement, 2.345678) << "OK without a change";

        ctest::AnswerNextDialog(
            [](QWidget* dlg) { ctest::SetEditText(dlg, kCtlEntryIncrement, "0.05"); });
        Control<QAbstractButton>(*page, kCtlDoseEdit)->click();
        // Typing 0.05 stores about 1.1207 under the first unit, 0.05 under the second and 0.00112
        // under the third, while the list shows 0.05 each time.
        EXPECT_NEAR(dose.Entries[0].DoseIncrement, 0.05 / c.perCm3, 1e-9)
            << "typed as shown, stored in cm3/g STP";
        EXPECT_NEAR(List(*page)->item(0)->text().section(' ', 1, 1).toDouble(), 0.05, 1e-9);
    }
    units.SetUnit(amount, was);
}

}  // namespace
