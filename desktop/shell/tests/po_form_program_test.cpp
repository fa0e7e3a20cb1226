// The Po form of a sample's conditions in the program started as main() starts it, for the
// analyzer's own family: each choice whose Po the analyzer measures (in its Po tube, with each
// point) shows no entered Po open to edit, and where the form shows the entered Po beside such a
// choice, the note beside it says the value is not used and what the analyzer does instead. "Po
// measured at intervals" offers no interval, which this analyzer never takes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

class PoFormProgram : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1280, 900); }
};

TEST_F(PoFormProgram, AChoiceWhosePoTheAnalyzerMeasuresOffersNoEnteredPoOrInterval) {
    const QString path = WriteNewSample(QStringLiteral("po.SMP"), WithAPressureTable);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CGasAdsAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
    CContainer* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenChildByButton(sample, conditions->GetWnd(), kCtlPoTButton, page));
    QWidget* form = page->Wnd();

    const std::string notUsed = "not used: the analyzer measures Po with each point";
    struct Case {
        const char* choice;  // the button's text
        uint16_t po;         // the Po option stored
        bool entered;        // the entered Po is shown
        bool open;           // ... and open to edit
        const char* note;    // the note beside it ("" where none is shown)
        bool interval;       // the Po interval is shown
    };
    const Case cases[] = {
        {"Po from the saturation-pressure table, temperature from Po", 2, false, false, "", false},
        {"Po measured at intervals, temperature from Po", 1, false, false, "", true},
        {"Po from the entered temperature", 7, false, false, "", false},
        {"Po measured at intervals", 1, true, false, "-", false},
        {"Po and temperature entered", 0, true, true, "as entered", false},
        {"Po measured over the sample", 4, true, false, "-", false},
        {"Po measured in the Po tube", 3, false, false, "", false},
        {"Po measured for each point", 5, true, false, "-", false},
        // Back to the measured one after the entered one: the note and the grey follow.
        {"Po measured at intervals", 1, true, false, "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        QRadioButton* radio = nullptr;
        for (QRadioButton* r : form->findChildren<QRadioButton*>())
            if (r->isVisibleTo(form) && r->text().toStdString() == c.choice) radio = r;
        ASSERT_NE(radio, nullptr) << "the form offers the choice";
        // On its round button, as the user clicks it.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        Pump();
        ASSERT_TRUE(radio->isChecked());
        auto* entered = Control<QLineEdit>(form, kCtlEnteredPo);
        auto* note = Control<QLabel>(form, kCtlEnteredPoNote);
        auto* interval = Control<QLineEdit>(form, kCtlPoInterval);
        ASSERT_TRUE(entered && note && interval);
        EXPECT_EQ(entered->isVisibleTo(form), c.entered);
        if (c.entered) {
            EXPECT_EQ(entered->isEnabled(), c.open);
        }
        const std::string expectedNote = std::string(c.note) == "-" ? notUsed : c.note;
        EXPECT_EQ(note->isVisibleTo(form) ? note->text().toStdString() : "", expectedNote);
        // Shown whole: the form makes room for the note's text.
        if (note->isVisibleTo(form)) {
            EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text()))
                << "the note is cut";
        }
        EXPECT_EQ(interval->isVisibleTo(form), c.interval);
    }

    // The choice is saved as the run will carry it out.
    ASSERT_NO_FATAL_FAILURE(SavePageAndCloseSample(page, sample));
    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
    auto* cond = PartOf<CGasAdsAnalysisCond>(saved, kSubsetAnalysisConditions);
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(cond->PoAndT.poOption, cases[std::size(cases) - 1].po);
}

}  // namespace
