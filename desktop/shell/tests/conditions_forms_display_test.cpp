// The forms a sample's analysis conditions open, on a real X display in the main window the
// program opens (1000 x 700, no window manager): a sample opened with File > Open, its full form's
// conditions page, and every page its buttons open (preparation, free space, Po and temperature,
// equilibration, the pressure table, the adsorptive). Each page shows its Save and Close inside
// the main window's work area as it opens, maximised and restored: the page fits or scrolls.
// Offscreen lays text out otherwise than a display with the desktop's fonts does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <string>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

class ConditionsFormsDisplayTest : public ProgramTest {
protected:
    void SetUp() override {
        StartProgram(1000, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 10000)) << "the main window is shown";
        ASSERT_TRUE(WaitFor([&] { return frame->size() == QSize(1000, 700); }))
            << "the main window takes its size: " << frame->width() << "x" << frame->height();
    }
    // Pumps until `done` holds, for at most five seconds: an X server answers in its own time.
    static bool WaitFor(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000) return false;
            Pump();
        }
        return true;
    }
    // Save and Close of the window are inside the main window's work area (`what` names the
    // form), as it opens, maximised and restored.
    void ExpectSaveAndCloseReachable(CContainer& window, const std::string& what) {
        auto* area = frame->findChild<QMdiArea*>();
        ASSERT_NE(area, nullptr);
        QWidget* shown = area->viewport();
        QWidget* outer = window.Wnd()->Outer();
        for (const char* when : {"as it opens", "maximised", "restored"}) {
            const std::string step(when);
            if (step == "maximised") outer->showMaximized();
            if (step == "restored") outer->showNormal();
            Pump();
            WaitFor([&] { return step != "maximised" || outer->isMaximized(); });
            for (CMMButtonField* field : {window.SaveButton(), window.CloseButton()}) {
                ASSERT_NE(field, nullptr) << what;
                QWidget* b = field->GetControl();
                ASSERT_NE(b, nullptr) << what;
                const std::string name = b->property("text").toString().toStdString();
                EXPECT_TRUE(b->isVisible()) << what << ": " << name << " " << when;
                const QRect at(b->mapTo(shown, QPoint(0, 0)), b->size());
                EXPECT_TRUE(shown->rect().contains(at))
                    << what << ": " << name << " " << when << " at " << at.x() << "," << at.y()
                    << " " << at.width() << "x" << at.height() << " in " << shown->width() << "x"
                    << shown->height();
                // Nothing of the form lies over the button: a click there reaches it.
                QWidget* top = window.Wnd()->childAt(b->mapTo(window.Wnd(), b->rect().center()));
                EXPECT_TRUE(top == b || (top && b->isAncestorOf(top)))
                    << what << ": " << name << " " << when << " is covered by "
                    << (top ? top->metaObject()->className() : "nothing");
            }
        }
    }
};

TEST_F(ConditionsFormsDisplayTest, EveryConditionsFormFitsTheDefaultWindowOnADisplay) {
    const QString path = WriteNewSample(QStringLiteral("forms.SMP"), WithAPressureTable);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CGasAdsAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
    ASSERT_NO_FATAL_FAILURE(ExpectSaveAndCloseReachable(*sample, "the sample's conditions"));
    sample->Wnd()->Outer()->showNormal();
    Pump();

    int opened = 0;
    for (unsigned id : {kCtlTableButton, kCtlPressureOptButton, kCtlDosingButton, kCtlPrepButton,
                        kCtlFreeSpaceButton, kCtlPoTButton, kCtlEquilButton, kCtlBackfillButton,
                        kCtlAdsorptiveEditorButton}) {
        auto* button = Control<QAbstractButton>(conditions->GetWnd(), id);
        // What the analyzer's family is not offered stays out of sight.
        if (!button || !button->isVisible() || !button->isEnabled()) continue;
        const std::string what = button->text().remove(QLatin1Char('&')).toStdString();
        SCOPED_TRACE(what);
        CContainer* page = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenChildByButton(sample, conditions->GetWnd(), id, page));
        ASSERT_NO_FATAL_FAILURE(ExpectSaveAndCloseReachable(*page, what));
        ++opened;
        page->SetModified(false);
        for (int v = 0; v < page->ViewCount(); ++v) page->ViewAt(v)->SetModified(false);
        page->Close(true);
        Pump();
    }
    EXPECT_GE(opened, 6) << "the pressure table, preparation, free space, Po and temperature, "
                            "equilibration and the adsorptive";
    sample->SetModified(false);
    m_sink->Script({kAnsNo});
    Menu(kCmdClose);
}

// The same forms draw their texts whole, as they open and maximised: every label and button holds
// its text with the display's fonts, and the status line holds the hint of each value field
// (its range and the field's name) whole, however narrow the form's controls leave its window.
TEST_F(ConditionsFormsDisplayTest, EveryConditionsFormShowsItsTextsWholeOnADisplay) {
    const QString path = WriteNewSample(QStringLiteral("texts.SMP"), WithAPressureTable);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CGasAdsAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
    sample->Wnd()->Outer()->showNormal();
    Pump();
    EXPECT_EQ(CutTexts(conditions->GetWnd()).join(" | ").toStdString(), "");

    int hints = 0, values = 0;
    for (unsigned id : {kCtlTableButton, kCtlPressureOptButton, kCtlDosingButton, kCtlPrepButton,
                        kCtlFreeSpaceButton, kCtlPoTButton, kCtlEquilButton, kCtlBackfillButton,
                        kCtlAdsorptiveEditorButton}) {
        auto* button = Control<QAbstractButton>(conditions->GetWnd(), id);
        if (!button || !button->isVisible() || !button->isEnabled()) continue;
        const std::string what = button->text().remove(QLatin1Char('&')).toStdString();
        SCOPED_TRACE(what);
        CContainer* page = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenChildByButton(sample, conditions->GetWnd(), id, page));
        ASSERT_TRUE(page->GetActiveView());
        QWidget* form = page->GetActiveView()->GetWnd();
        QWidget* outer = page->Wnd()->Outer();
        for (const char* when : {"as it opens", "maximised"}) {
            if (std::string(when) == "maximised") {
                outer->showMaximized();
                WaitFor([&] { return outer->isMaximized(); });
            }
            Pump();
            EXPECT_EQ(CutTexts(form).join(" | ").toStdString(), "") << when;
        }
        outer->showNormal();
        Pump();
        if (id == kCtlFreeSpaceButton) {
            auto* status = page->Wnd()->findChild<QStatusBar*>();
            ASSERT_NE(status, nullptr);
            // Each type in turn enables its values: each value's hint, with the focus in it.
            for (unsigned type = kCtlFreeSpaceTypeFirst; type <= kCtlFreeSpaceTypeLast; ++type) {
                auto* radio = Control<QRadioButton>(form, type);
                if (!radio || !radio->isVisible() || !radio->isEnabled()) continue;
                // On its round button: a radio button takes clicks on its button and text only.
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
                Pump();
                EXPECT_TRUE(radio->isChecked()) << radio->text().toStdString();
                for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
                    if (!edit->isVisible() || !edit->isEnabled()) continue;
                    ++values;
                    QTest::mouseClick(edit, Qt::LeftButton);
                    Pump();
                    const QString hint = status->currentMessage();
                    EXPECT_FALSE(hint.isEmpty()) << "a value without its hint";
                    if (hint.isEmpty()) continue;
                    ++hints;
                    // The status bar keeps 6 pixels before its message and 12 after it.
                    EXPECT_LE(status->fontMetrics().horizontalAdvance(hint) + 18, status->width())
                        << "the hint is cut: " << hint.toStdString();
                }
            }
        }
        page->SetModified(false);
        for (int v = 0; v < page->ViewCount(); ++v) page->ViewAt(v)->SetModified(false);
        page->Close(true);
        Pump();
    }
    // The family's form has one value of its own, the entered free space.
    EXPECT_GE(values, 1) << "the free-space form opens no value to edit";
    EXPECT_EQ(hints, values) << "the free-space form's values show their hints";
    sample->SetModified(false);
    m_sink->Script({kAnsNo});
    Menu(kCmdClose);
}

}  // namespace
