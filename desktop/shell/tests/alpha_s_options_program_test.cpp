// The alpha-S options form of a new sample as the analyst reaches it: File > New, the full
// form's report options page, Alpha-S chosen (not ticked) and Edit. Opening and closing the form
// changes nothing of the sample's validity: no field is refused, no tab is marked, the form
// selector and Save As stay usable. No reference table ships with the program: the form starts
// on its single placeholder point and a standard area of 0, which means "not given".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include "desktop/editors/surface_area/alpha_s_editor.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/ui/tab_panel.h"
#include "program_fixture.h"

namespace {

class AlphaSOptionsProgram : public ProgramTest {};

TEST_F(AlphaSOptionsProgram, OpeningAndClosingTheFormOfANewSampleLeavesItValid) {
    StartProgram(1400, 1000);
    CContainer* sample = NewSample();
    ASSERT_NE(sample, nullptr);
    QWidget* window = sample->Wnd();
    auto* forms = Control<QComboBox>(window, kFormSelectorId);
    ASSERT_NE(forms, nullptr);
    Choose(forms, forms->itemText(1));
    auto* tabs = window->findChild<CTabPanel*>();
    ASSERT_NE(tabs, nullptr);
    CROBaseEditor* reports = nullptr;
    for (int i = 0; i < tabs->count() && !reports; ++i) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        Pump();
        reports = dynamic_cast<CROBaseEditor*>(sample->GetActiveView());
    }
    ASSERT_NE(reports, nullptr) << "the full form has the report options page";
    auto* list = Control<QListWidget>(reports->GetWnd(), kCtlReportList);
    ASSERT_NE(list, nullptr);
    const auto rows = list->findItems(QStringLiteral("Alpha-S Report"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    const Qt::CheckState ticked = rows.front()->checkState();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(rows.front()).center());
    Pump();
    EXPECT_EQ(rows.front()->checkState(), ticked) << "chosen, not ticked";
    auto* edit = Control<QAbstractButton>(reports->GetWnd(), kCtlEditReport);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    CContainer* child = sample->GetChild(0);
    ASSERT_NE(child, nullptr);
    auto* form = dynamic_cast<CAlphaSEditor*>(child->GetActiveView());
    ASSERT_NE(form, nullptr) << "Edit opens the alpha-S options form";

    // The placeholder point and no standard area: both as kept, neither refused.
    EXPECT_EQ(form->ReportType().reference.size(), 1u);
    auto* area = Control<QLineEdit>(child->Wnd(), kCtlAlsArea);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->text().trimmed().toDouble(), 0.0) << area->text().toStdString();
    EXPECT_NE(area->palette().color(QPalette::Base), QColor(255, 0, 0)) << "not drawn as refused";
    EXPECT_FALSE(form->HasErrorField());
    auto usable = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(forms->isEnabled()) << "the form selector";
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_FALSE(tabs->TabFlag(i)) << tabs->tabText(i).toStdString() << " marked";
        QAction* saveAs = MenuItem(QStringLiteral("File"), QStringLiteral("Save As..."));
        ASSERT_NE(saveAs, nullptr);
        EXPECT_TRUE(saveAs->isEnabled());
    };
    usable("with the form open");

    auto* close = Control<QAbstractButton>(child->Wnd(), kCloseButtonId);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    Pump();
    EXPECT_EQ(sample->ChildCount(), 0);
    usable("after the form was closed");
    EXPECT_EQ(rows.front()->checkState(), ticked);
}

}  // namespace
