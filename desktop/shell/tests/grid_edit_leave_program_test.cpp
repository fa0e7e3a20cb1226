// A value typed into a table's cell whose editor is still open is kept however the window is
// left, in the program started as main() starts it: every grid form a sample's user types into
// (the degas conditions' steps, the analysis pressure table, the saturation-pressure table of the
// Po form) with a cell still being typed in, then the window's Save button, File > Save and File
// > Close from the menu bar, Close All, Exit and the title bar's close. The window is marked
// changed, a close asks about it, and the file holds the typed value once saved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/p_table.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/gas/psat_table_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "desktop/ui/grid_field.h"
#include "platform/desktop/grid_ctrl.h"
#include "program_fixture.h"

namespace {

enum ELeave { kSaveButton, kFileSave, kFileClose, kCloseAll, kExit, kTitleBar };
const char* const kLeaveNames[] = {
    "the window's Save button", "File > Save", "File > Close", "Close All", "Exit",
    "the title bar's close"};

enum EForm { kDegasSteps, kPressureTable, kPoTable };
const char* const kFormNames[] = {"the degas steps", "the pressure table",
                                  "the saturation-pressure table"};

class GridEditLeaveProgram : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    // A sample with a pressure table (p/p° 0.05 to 0.30), a degas step at 90 °C and Po from a
    // saturation-pressure table of two rows (700 and 800 mmHg at 76 and 78 K).
    QString WriteSample(const QString& name) {
        return WriteNewSample(name, [](CGasAdsSample& sample) {
            auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
            auto* degas = PartOf<CDegasCond>(sample, kSubsetDegasConditions);
            if (!cond || !degas || !degas->DegasTable) return false;
            cond->AnalysisMode = 0;
            cond->AbsolutePressure = 0;
            cond->PressureTable.RemoveAll();
            cond->PressureTable.AppendSegment(0.05, 0.30, 0.05);
            // Po from the saturation-pressure table, the temperature from Po: the Po form offers
            // the table.
            cond->PoAndT.poOption = 2;
            cond->PoAndT.temperatureOption = 1;
            cond->PoAndT.psatVsT.Clear();
            cond->PoAndT.psatVsT.AddPoint(700, 76);
            cond->PoAndT.psatVsT.AddPoint(800, 78);
            degas->DegasTable->Entries[0].SoakTemp = 90;
            return true;
        });
    }

    // The value the saved file holds where the form's cell was typed in.
    static double SavedValue(const QString& path, EForm form) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        EXPECT_TRUE(sample.IsComplete()) << "the saved file is read whole";
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        auto* degas = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions));
        if (!cond || !degas || !degas->DegasTable) return -1;
        switch (form) {
            case kDegasSteps:
                return degas->DegasTable->Entries[0].SoakTemp;
            case kPressureTable:
                return cond->PressureTable.Items().empty()
                           ? -1
                           : cond->PressureTable.Items().front().ValueAt(1);
            case kPoTable:
                return cond->PoAndT.psatVsT.GetCount() ? cond->PoAndT.psatVsT.GetTemperatureAt(0)
                                                       : -1;
        }
        return -1;
    }

    // As the user: opens the sample and goes to the form's grid; `windows` gets the window the
    // grid is in and the windows it was opened from, innermost first (the sample's last).
    void OpenForm(const QString& path, EForm form, std::vector<CContainer*>& windows,
                  CGridCtrl*& grid) {
        windows.clear();
        grid = nullptr;
        CContainer* sample = nullptr;
        QWidget* page = nullptr;
        if (form == kDegasSteps) {
            CDegasCondEditor* degas = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, degas));
            page = degas->GetWnd();
            windows = {sample};
        } else {
            CGasAdsAnalysisCondEditor* conditions = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
            CContainer* child = nullptr;
            ASSERT_NO_FATAL_FAILURE(
                OpenChildByButton(sample, conditions->GetWnd(),
                                  form == kPressureTable ? kCtlTableButton : kCtlPoTButton, child));
            if (form == kPoTable) {
                CContainer* table = nullptr;
                ASSERT_NO_FATAL_FAILURE(
                    OpenChildByButton(child, child->Wnd(), kCtlPsatTable, table));
                windows = {table, child, sample};
            } else {
                windows = {child, sample};
            }
            page = windows.front()->Wnd();
        }
        grid = page ? page->findChild<CGridCtrl*>() : nullptr;
        ASSERT_NE(grid, nullptr) << kFormNames[form] << " has its grid";
        ASSERT_NE(GridFieldOf(*grid), nullptr);
    }

    // Types the text into the cell (data row and column) over what it shows, as the user does,
    // and leaves its editor open.
    static void TypeIntoCell(CContainer* window, CGridCtrl* grid, int row, int col,
                             const QString& text) {
        window->Wnd()->BringToTop();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->Wnd()->Outer(), 5000));
        const QRect cell = grid->visualRect(grid->model()->index(row + 1, col + 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        Pump();
        auto* edit = qobject_cast<QLineEdit*>(grid->OpenEditor());
        ASSERT_NE(edit, nullptr) << "the cell opens for editing";
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Pump();
        ASSERT_EQ(grid->OpenEditor(), edit) << "the cell is still being typed in";
    }

    // Whether windows[i] is still open: the sample among the program's windows, a page among
    // the pages of the window it was opened from.
    bool IsOpen(const std::vector<CContainer*>& windows, size_t i) const {
        const auto& open = frame->OpenContainers();
        if (i + 1 == windows.size())
            return std::find(open.begin(), open.end(), windows[i]) != open.end();
        if (!IsOpen(windows, i + 1)) return false;
        for (int c = 0; c < windows[i + 1]->ChildCount(); ++c)
            if (windows[i + 1]->GetChild(c) == windows[i]) return true;
        return false;
    }
    // Leaves the window the way named; the questions it asks are answered Yes.
    void Leave(CContainer* window, ELeave leave) {
        m_sink->m_asked.clear();
        m_sink->Script({kAnsYes, kAnsYes, kAnsYes, kAnsYes});
        switch (leave) {
            case kSaveButton: {
                auto* save = Control<QAbstractButton>(window->Wnd(), kSaveButtonId);
                ASSERT_NE(save, nullptr);
                ASSERT_TRUE(save->isEnabled());
                QTest::mouseClick(save, Qt::LeftButton);
                break;
            }
            case kFileSave:
            case kFileClose: {
                // From the menu bar: the menu opens over the window, its command is clicked.
                QAction* item =
                    MenuItem(QStringLiteral("File"),
                             leave == kFileSave ? QStringLiteral("Save") : QStringLiteral("Close"));
                ASSERT_NE(item, nullptr);
                ASSERT_TRUE(item->isEnabled());
                item->trigger();
                break;
            }
            case kCloseAll:
                Menu(kCmdCloseAll);
                break;
            case kExit:
                Menu(kCmdAppExit);
                for (int i = 0; i < 500 && frame->isVisible(); ++i) Pump();
                ASSERT_FALSE(frame->isVisible()) << "the program ends";
                break;
            case kTitleBar:
                window->Wnd()->Outer()->close();
                break;
        }
        Pump();
    }
};

TEST_F(GridEditLeaveProgram, ACellStillBeingTypedInIsKeptHoweverTheWindowIsLeft) {
    struct SForm {
        EForm form;
        int row, col;
        const char* typed;
        double was, expected;
    };
    // Each typed value is one the cell takes, in the unit the column shows by default (K for
    // the degas steps).
    const SForm forms[] = {
        // The soak temperature is stored in °C and shown in K: 400 K is 400 - 273.15 °C.
        {kDegasSteps, 0, 0, "400", 90, 126.85},
        {kPressureTable, 0, CPTable::kEnd, "0.5", 0.30, 0.5},
        {kPoTable, 0, 1, "76.5", 76, 76.5},
    };
    int n = 0;
    for (const SForm& f : forms) {
        for (ELeave leave : {kSaveButton, kFileSave, kFileClose, kCloseAll, kExit, kTitleBar}) {
            SCOPED_TRACE(::testing::Message()
                         << kFormNames[f.form] << ", left with " << kLeaveNames[leave]);
            if (!frame) StartProgram(1400, 1000);
            // The degas conditions are shown on the sample's form once the user asks for them.
            if (f.form == kDegasSteps && App().FileSubsystem()->m_showDegasConditions == 0)
                frame->Action(kCmdShowDegasConditions)->trigger();
            ASSERT_TRUE(f.form != kDegasSteps || App().FileSubsystem()->m_showDegasConditions);
            const QString path = WriteSample(QStringLiteral("grid%1.SMP").arg(++n));
            ASSERT_FALSE(path.isEmpty());
            ASSERT_NEAR(SavedValue(path, f.form), f.was, 1e-9);
            std::vector<CContainer*> windows;
            CGridCtrl* grid = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenForm(path, f.form, windows, grid));
            CContainer* window = windows.front();
            ASSERT_NO_FATAL_FAILURE(TypeIntoCell(window, grid, f.row, f.col, f.typed));
            ASSERT_NO_FATAL_FAILURE(Leave(window, leave));
            if (leave == kFileClose || leave == kCloseAll || leave == kExit || leave == kTitleBar) {
                EXPECT_FALSE(m_sink->m_asked.empty()) << "closing asks about the typed value";
            }
            if (leave != kExit) {
                // The windows it was opened from take what it handed them, each with its Save,
                // the sample's last, to its file.
                for (size_t i = 0; i < windows.size(); ++i) {
                    if (!IsOpen(windows, i) || !windows[i]->IsModified()) continue;
                    auto* save = Control<QAbstractButton>(windows[i]->Wnd(), kSaveButtonId);
                    ASSERT_NE(save, nullptr);
                    QTest::mouseClick(save, Qt::LeftButton);
                    Pump();
                }
                m_sink->Script({kAnsNo, kAnsNo, kAnsNo});
                Menu(kCmdCloseAll);
                Pump();
                ASSERT_TRUE(frame->OpenContainers().empty());
            }
            EXPECT_NEAR(SavedValue(path, f.form), f.expected, 1e-9) << "the typed value is saved";
            if (leave == kExit) {
                ProgramTest::TearDown();
                frame = nullptr;
            }
        }
    }
}

}  // namespace
