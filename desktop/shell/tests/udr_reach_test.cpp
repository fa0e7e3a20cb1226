// The user-defined Python reports as the analyst reaches them: 6573's own application object and
// main window started as main() starts them. A sample's report options offer the Python report,
// its options dialog imports a script and gives it to the first report, and the sample's report
// window shows the graph, table and summary the script made from the sample's isotherm. A user
// report file (".PYRPT") opens in a window of its own, whose Report button shows the reports its
// script declares, headed by the settings the script declared and the user changed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/python/editors/udr_controls_dialog.h"
#include "desktop/python/editors/udr_editor.h"
#include "desktop/python/editors/udr_file_form.h"
#include "desktop/python/editors/udr_interactive_edit.h"
#include "desktop/python/py_manager.h"
#include "desktop/python/udr_file.h"
#include "desktop/python/udr_type.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/shell_container.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/tests/pick_drag.h"
#include "program_fixture.h"

namespace {

// The BET isotherm of a monolayer of 10 cm3/g STP and C = 100 (Brunauer, Emmett and Teller 1938):
// q = vm C x / ((1 - x)(1 - x + C x)). Its BET transform x / (q (1 - x)) is exactly linear, so a
// straight-line fit over these points gives back vm = 1 / (slope + intercept) = 10.
constexpr double kMonolayer = 10.0, kBetC = 100.0;
double UdrBetQuantity(double x) {
    return kMonolayer * kBetC * x / ((1 - x) * (1 - x + kBetC * x));
}

// A script that reads the sample's isotherm and makes one graph, one table and one summary.
const char* const kIsothermScript =
    "p, q, n, warm, cold, mass, desc = isotherm()\n"
    "graph('Isotherm plot', 'Relative Pressure', 'Quantity Adsorbed')\n"
    "graph.add('adsorption', p, q)\n"
    "table('Isotherm table')\n"
    "table.addtable('Points')\n"
    "table.addcolumn('P/Po', ['%.2f' % v for v in p])\n"
    "table.addcolumn('Quantity', ['%.4f' % v for v in q])\n"
    "y = p / (q * (1.0 - p))\n"
    "slope, intercept = np.polyfit(p, y, 1)\n"
    "summary('Fit summary')\n"
    "summary.add('BET', ['Points', 'Monolayer'], [str(n), '%.3f' % (1.0 / (slope + "
    "intercept))])\n";

// A script of a user report file: it declares the settings of its pages' header in its second
// control set, keeps them in the file's state and reports the title it was given.
const char* const kHeaderScript =
    "control('values')\n"
    "control.add_numeric(id='scale', label='Scale', value=2.0, minval=0.0, maxval=10.0)\n"
    "control('header')\n"
    "control.add_textedit(id='report title', value='First title')\n"
    "control.add_checkbox(id='show title', value=True)\n"
    "control.done()\n"
    "summary('Header check')\n"
    "summary.add('Settings', ['title'], [control.getvalue('report title')])\n";

struct SUDRCells : CReportSheet {
    std::u16string all;
    void SetCellText(int, int, const CStr& text) override { all += text.Text() + u"|"; }
    void SetCellNumber(int, int, double) override {}
};

std::string SectionCells(CReportModel& model, int section) {
    SUDRCells cells;
    int rows = 0, columns = 0;
    model.GetSection(section)->ExportCells(cells, rows, columns);
    return CStr(cells.all).ToUtf8();
}

// The number in the cell that follows the label, NaN when there is none.
double CellAfter(const std::string& cells, const std::string& label) {
    const size_t at = cells.find(label);
    if (at == std::string::npos) return std::nan("");
    const size_t start = at + label.size();
    const size_t end = cells.find('|', start);
    try {
        return std::stod(cells.substr(start, end - start));
    } catch (...) {
        return std::nan("");
    }
}

class UDRReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    QString WriteScript(const QString& name, const char* text) {
        const QString path = home.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // As the user: the window's Options button opens the scripts editor, the script file is added
    // there, its named script given to the first report, and OK closes the editor.
    void AddScriptToTheFirstReport(QAbstractButton* options, const QString& file,
                                   const QString& script) {
        bool edited = false;
        OnNextModal(
            [&](QWidget* modal) {
                auto* editor = dynamic_cast<CUDREditor*>(modal);
                ASSERT_NE(editor, nullptr);
                editor->SetFileChooser(
                    [&](const CStr&, int) { return std::vector<CStr>{CStr::FromQString(file)}; });
                editor->Button(kCtlUDRAdd)->click();
                Choose(editor->ScriptCombo(0), script);
                editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                edited = !editor->isVisible();
            },
            [&] { QTest::mouseClick(options, Qt::LeftButton); });
        ASSERT_TRUE(edited);
    }

    // Puts the BET isotherm's points from 0.05 to 0.30 into the sample.
    static bool PutBetIsotherm(CGasAdsSample& sample) {
        std::vector<double> xs, qs;
        for (int i = 1; i <= 6; ++i) {
            xs.push_back(0.05 * i);
            qs.push_back(UdrBetQuantity(xs.back()));
        }
        return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
    }
    // A sample holding the BET isotherm, with no report of its own chosen.
    QString WriteSample() {
        const QString path = home.File("python.SMP");
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        EXPECT_NE(cond, nullptr);
        if (!cond) return {};
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        EXPECT_TRUE(PutBetIsotherm(sample));
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }

    // Opens the sample file; its window and the report options page of its full form.
    void OpenReportOptions(const QString& path, CContainer*& sample, CROBaseEditor*& reports) {
        ASSERT_TRUE(frame->OpenFiles({path}));
        Pump();
        ASSERT_EQ(frame->OpenContainers().size(), 1u);
        sample = frame->OpenContainers().front();
        reports = ReportOptionsPage(*sample);
        ASSERT_NE(reports, nullptr) << "the full form has the report options page";
    }
    // Clicks the Python report's row in the page's list of reports, ticking it with the space
    // key when `tick`; the row.
    void ClickPythonReportRow(CROBaseEditor& reports, bool tick, QListWidgetItem*& row) {
        auto* list = Control<QListWidget>(reports.GetWnd(), kCtlReportList);
        ASSERT_NE(list, nullptr);
        const ZEveZad::CUDRType names;
        const auto rows = list->findItems(names.GetReportName().ToQString(), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << "the report options offer the Python report";
        row = rows.front();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        Pump();
        if (!tick) return;
        QTest::keyClick(list->viewport(), Qt::Key_Space);
        Pump();
        ASSERT_EQ(row->checkState(), Qt::Checked);
    }
    // The sample's report (File > Reports of Samples) with the pages of a script's graph, table
    // and summary, each found by its title.
    struct SScriptPages {
        CReportFrame* report = nullptr;
        CReportModel* model = nullptr;
        int graph = -1, table = -1, summary = -1;
    };
    void OpenScriptPages(const QString& path, const QString& graph, const QString& table,
                         const QString& summary, SScriptPages& pages) {
        pages.report = OpenSampleReport(path);
        ASSERT_NE(pages.report, nullptr);
        const QStringList titles = PageTitles(*pages.report);
        const std::string all = titles.join(" | ").toStdString();
        pages.graph = PageWith(titles, graph);
        pages.table = PageWith(titles, table);
        pages.summary = PageWith(titles, summary);
        ASSERT_GE(pages.graph, 0) << all;
        ASSERT_GE(pages.table, 0) << all;
        ASSERT_GE(pages.summary, 0) << all;
        pages.model = pages.report->GetModel();
        ASSERT_NE(pages.model, nullptr);
    }
    // The options of the report chosen on the page, opened with its Edit button (found enabled):
    // `use` gets them while they are open.
    void EditReportOptions(CROBaseEditor& reports, const std::function<void(CUDREditor&)>& use) {
        auto* edit = Control<QAbstractButton>(reports.GetWnd(), kCtlEditReport);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        OnNextModal(
            [&](QWidget* modal) {
                auto* editor = dynamic_cast<CUDREditor*>(modal);
                ASSERT_NE(editor, nullptr) << "Edit opens the Python report's options";
                use(*editor);
            },
            [&] { QTest::mouseClick(edit, Qt::LeftButton); });
    }
    // The report options page of the sample's full form.
    CROBaseEditor* ReportOptionsPage(CContainer& sample) {
        QWidget* window = sample.Wnd();
        auto* forms = Control<QComboBox>(window, kFormSelectorId);
        EXPECT_NE(forms, nullptr);
        if (!forms) return nullptr;
        Choose(forms, forms->itemText(1));
        auto* tabs = window->findChild<QTabBar*>();
        EXPECT_NE(tabs, nullptr);
        CROBaseEditor* reports = nullptr;
        for (int i = 0; tabs && i < tabs->count() && !reports; ++i) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            Pump();
            reports = dynamic_cast<CROBaseEditor*>(sample.GetActiveView());
        }
        return reports;
    }
};

TEST_F(UDRReachTest, ThePythonReportChosenInTheReportOptionsDrawsTheScriptsPages) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    const QString script = WriteScript("bet_check.py", kIsothermScript);
    CContainer* sample = nullptr;
    CROBaseEditor* reports = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenReportOptions(path, sample, reports));

    // The Python report is offered in the list of reports: ticked and highlighted.
    QListWidgetItem* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(ClickPythonReportRow(*reports, true, row));
    auto* options = dynamic_cast<CReportOptionsBase*>(
        StoreRecordOf(sample) ? StoreRecordOf(sample)->FindChild(kSubsetReportOptions) : nullptr);
    if (!options) {
        auto* record = dynamic_cast<CGasAdsSample*>(StoreRecordOf(sample));
        options = record ? dynamic_cast<CReportOptionsBase*>(record->GetPart(kSubsetReportOptions))
                         : nullptr;
    }
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->IsSelected(ZEveZad::CUDRType::kCode));

    // Its options: the script imported from its file, given to the first report with a title.
    bool edited = false;
    ASSERT_NO_FATAL_FAILURE(EditReportOptions(*reports, [&](CUDREditor& editor) {
        editor.SetFileChooser(
            [&](const CStr&, int) { return std::vector<CStr>{CStr::FromQString(script)}; });
        editor.Button(kCtlUDRAdd)->click();
        ASSERT_EQ(editor.ScriptList()->count(), 1);
        EXPECT_EQ(editor.ScriptList()->item(0)->text(), QStringLiteral("bet_check"));
        Choose(editor.ScriptCombo(0), QStringLiteral("bet_check"));
        EXPECT_TRUE(editor.TitleEdit(0)->isEnabled());
        editor.TitleEdit(0)->selectAll();
        QTest::keyClicks(editor.TitleEdit(0), QStringLiteral("Isotherm check"));
        editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        edited = !editor.isVisible();
    }));
    ASSERT_TRUE(edited);
    Pump();
    EXPECT_TRUE(sample->IsModified());
    // The dialog leaves no empty window of the sample behind asking to be saved.
    EXPECT_EQ(sample->ChildCount(), 0);
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));

    // The sample's report: one page per output of the script, each drawn with its content.
    SScriptPages pages;
    ASSERT_NO_FATAL_FAILURE(OpenScriptPages(path, QStringLiteral("Isotherm check : Isotherm plot"),
                                            QStringLiteral("Isotherm check : Isotherm table"),
                                            QStringLiteral("Isotherm check : Fit summary"), pages));
    CReportFrame* report = pages.report;
    CReportModel* model = pages.model;
    // The sample's isotherm as the program hands it on (its own recalculation of the stored
    // points keeps them within 0.1 % of the model): the table shows it, the summary fits it.
    const std::string table = SectionCells(*model, pages.table);
    EXPECT_NE(table.find("|P/Po|Quantity|0.05|"), std::string::npos) << table;
    // q(0.30) = 10 * 100 * 0.3 / (0.7 * 30.7) = 13.960
    EXPECT_NEAR(CellAfter(table, "|0.30|"), UdrBetQuantity(0.30), 0.015) << table;
    EXPECT_NEAR(CellAfter(table, "|0.05|"), UdrBetQuantity(0.05), 0.01) << table;
    const std::string summary = SectionCells(*model, pages.summary);
    EXPECT_EQ(CellAfter(summary, "|Points|"), 6.0) << summary;
    EXPECT_NEAR(CellAfter(summary, "|Monolayer|"), kMonolayer, 0.01)
        << "the script fitted the sample's isotherm: " << summary;
    auto* tabs = report->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(pages.graph);
    Pump();
    const QImage shot = report->grab().toImage();
    EXPECT_EQ(shot.size(), report->size());
    const QString shots = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(shot.save(shots + "/udr_sample_graph.png"));
    sample->Close(true);
    Pump();
}

// The first of a sample's Python reports runs past the time limit the user set and is stopped; a
// thread its script started wakes only while the second report's script runs. The report window
// shows the first report's error page and the second report's own pages, not the stopped script's
// traceback in the second's place.
TEST_F(UDRReachTest, TheReportAfterAStoppedScriptShowsItsOwnPages) {
    // The limit the user sets here is the process's: the next test gets the one it had.
    struct SLimitBack {
        double limit = CPyManager::GetTimeLimit();
        ~SLimitBack() { CPyManager::SetTimeLimit(limit); }
    } limitBack;
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    const QString runaway = WriteScript(QStringLiteral("runaway.py"),
                                        "import threading, time\n"
                                        "def nap():\n"
                                        "    time.sleep(1.5)\n"
                                        "threading.Thread(target=nap, daemon=True).start()\n"
                                        "while True:\n"
                                        "    pass\n");
    // The second report takes a second, past the moment the first one's thread wakes.
    const std::string slow = std::string("import time\ntime.sleep(1.0)\n") + kIsothermScript;
    const QString check = WriteScript(QStringLiteral("bet_check.py"), slow.c_str());
    CContainer* sample = nullptr;
    CROBaseEditor* reports = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenReportOptions(path, sample, reports));
    QListWidgetItem* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(ClickPythonReportRow(*reports, true, row));
    bool edited = false;
    ASSERT_NO_FATAL_FAILURE(EditReportOptions(*reports, [&](CUDREditor& editor) {
        editor.SetFileChooser([&](const CStr&, int) {
            return std::vector<CStr>{CStr::FromQString(runaway), CStr::FromQString(check)};
        });
        editor.Button(kCtlUDRAdd)->click();
        ASSERT_EQ(editor.ScriptList()->count(), 2);
        Choose(editor.ScriptCombo(0), QStringLiteral("runaway"));
        editor.TitleEdit(0)->selectAll();
        QTest::keyClicks(editor.TitleEdit(0), QStringLiteral("Runaway"));
        Choose(editor.ScriptCombo(1), QStringLiteral("bet_check"));
        editor.TitleEdit(1)->selectAll();
        QTest::keyClicks(editor.TitleEdit(1), QStringLiteral("Isotherm check"));
        editor.TimeLimitField()->setValue(1);
        editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        edited = !editor.isVisible();
    }));
    ASSERT_TRUE(edited);
    Pump();
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));

    SScriptPages pages;
    ASSERT_NO_FATAL_FAILURE(OpenScriptPages(path, QStringLiteral("Isotherm check : Isotherm plot"),
                                            QStringLiteral("Isotherm check : Isotherm table"),
                                            QStringLiteral("Isotherm check : Fit summary"), pages));
    const QStringList titles = PageTitles(*pages.report);
    const QString error = CStr::CStrFromResource(kMsgUDRErrorOutputTitle).ToQString().trimmed();
    const auto errorPageOf = [&](const QString& report) {
        return std::any_of(titles.begin(), titles.end(), [&](const QString& t) {
            return t.startsWith(report + QStringLiteral(" :")) && t.contains(error);
        });
    };
    EXPECT_TRUE(errorPageOf(QStringLiteral("Runaway"))) << titles.join(" | ").toStdString();
    EXPECT_FALSE(errorPageOf(QStringLiteral("Isotherm check"))) << titles.join(" | ").toStdString();
    const std::string summary = SectionCells(*pages.model, pages.summary);
    EXPECT_NEAR(CellAfter(summary, "|Monolayer|"), kMonolayer, 0.01) << summary;
    sample->Close(true);
    Pump();
}

// The Report button of a sample whose Python report was just given its script, before Save: the
// report uses the options as the window shows them, so the script's page is there (not "no
// outputs" nor the page that says no script runs), and the sample stays unsaved; saved, the
// report reads the same.
TEST_F(UDRReachTest, AReportBeforeSaveUsesTheScriptsAsTheWindowShowsThem) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    const QString script = WriteScript("bet_check.py", kIsothermScript);
    CContainer* sample = nullptr;
    CROBaseEditor* reports = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenReportOptions(path, sample, reports));
    QListWidgetItem* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(ClickPythonReportRow(*reports, true, row));
    bool edited = false;
    ASSERT_NO_FATAL_FAILURE(EditReportOptions(*reports, [&](CUDREditor& editor) {
        editor.SetFileChooser(
            [&](const CStr&, int) { return std::vector<CStr>{CStr::FromQString(script)}; });
        editor.Button(kCtlUDRAdd)->click();
        Choose(editor.ScriptCombo(0), QStringLiteral("bet_check"));
        editor.TitleEdit(0)->selectAll();
        QTest::keyClicks(editor.TitleEdit(0), QStringLiteral("Isotherm check"));
        editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        edited = !editor.isVisible();
    }));
    ASSERT_TRUE(edited);
    Pump();
    ASSERT_TRUE(sample->IsModified());
    auto* reportButton = Control<QAbstractButton>(sample->Wnd(), kReportButtonId);
    ASSERT_NE(reportButton, nullptr);
    const auto report = [&]() -> std::string {
        const size_t before = frame->ReportFrames().size();
        QTest::mouseClick(reportButton, Qt::LeftButton);
        Pump();
        EXPECT_EQ(frame->ReportFrames().size(), before + 1) << "the report window opens";
        if (frame->ReportFrames().size() != before + 1) return {};
        auto* shown = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        CReportModel* model = shown ? shown->GetModel() : nullptr;
        std::string all;
        for (int i = 0; model && i < static_cast<int>(model->GetSectionCount()); ++i)
            all += SectionCells(*model, i) + "\n";
        return all;
    };
    const std::string unsaved = report();
    EXPECT_EQ(unsaved.find("No outputs"), std::string::npos) << unsaved;
    EXPECT_EQ(unsaved.find("runs a script"), std::string::npos) << unsaved;
    EXPECT_NE(unsaved.find("Isotherm check"), std::string::npos) << unsaved;
    EXPECT_TRUE(sample->IsModified()) << "a report does not save the sample";
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    const std::string saved = report();
    EXPECT_NE(saved.find("Isotherm check"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("runs a script"), std::string::npos) << saved;
    sample->Close(true);
    Pump();
}

// OK in the Python report's options without a change leaves the sample as it was saved.
TEST_F(UDRReachTest, OkInThePythonReportsOptionsWithoutAChangeLeavesTheSampleUnchanged) {
    // A sample whose Python report runs a script in its first row, with a title.
    const QString path = WriteNewSample("configured.SMP", [](CGasAdsSample& sample) {
        if (!UseNitrogen(sample, 0.0015468)) return false;
        auto* type = SelectReportType<ZEveZad::CUDRType>(sample, ZEveZad::CUDRType::kCode);
        if (!type) return false;
        auto state = type->GetGasAdsState();
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->Title = CStr(u"Counted");
        state->Configs[0]->ScriptId = state->Scripts->Add(
            CStr(u"count"), CStr(u"p, q, n, w, c, m, d = isotherm()\r\n"
                                 "summary('Used').add('Range', ['Points'], [str(n)])\r\n"));
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    ASSERT_FALSE(sample->IsModified()) << "opening it changes nothing";
    CROBaseEditor* reports = ReportOptionsPage(*sample);
    ASSERT_NE(reports, nullptr);
    QListWidgetItem* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(ClickPythonReportRow(*reports, false, row));
    ASSERT_FALSE(sample->IsModified()) << "highlighting the row is no change";
    bool closed = false;
    ASSERT_NO_FATAL_FAILURE(EditReportOptions(*reports, [&](CUDREditor& editor) {
        // The script looked at in its editor and left with OK, unchanged.
        ASSERT_EQ(editor.ScriptList()->count(), 1);
        editor.ScriptList()->setCurrentRow(0);
        bool looked = false;
        OnNextModal(
            &editor,
            [&](QWidget* dialog) {
                auto* script = dynamic_cast<CUDRScriptEditor*>(dialog);
                ASSERT_NE(script, nullptr) << "Edit... opens the script's editor";
                script->OkButton()->click();
                looked = !script->isVisible();
            },
            [&] { editor.Button(kCtlUDREdit)->click(); });
        EXPECT_TRUE(looked);
        editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        closed = !editor.isVisible();
    }));
    ASSERT_TRUE(closed);
    Pump();
    EXPECT_FALSE(sample->IsModified()) << "OK without a change changes nothing";
    EXPECT_EQ(sample->ChildCount(), 0);
    sample->Close(true);
    Pump();
}

TEST_F(UDRReachTest, AUserReportFileShowsItsReportsHeadedByTheSettingsTheUserChose) {
    // File > Open under a new name makes a new user report file.
    const QString path = home.File("study.PYRPT");
    const QString script = WriteScript("header.py", kHeaderScript);
    QStringList offered;
    frame->selectFiles = [path, &offered](const QString&, const QString&,
                                          const QStringList& filters, bool) {
        offered = filters;
        return QStringList{path};
    };
    frame->OnCommand(kCmdOpen);
    Pump();
    // The open choice lists user report files among the documents, on their own and in the
    // combined filter that comes first.
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_TRUE(offered.front().contains(QStringLiteral("*.PYRPT")) &&
                offered.front().contains(QStringLiteral("*.SMP")))
        << offered.join('\n').toStdString();
    EXPECT_EQ(offered.filter(QStringLiteral("*.PYRPT")).size(), 2)
        << offered.join('\n').toStdString();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    CContainer* container = frame->OpenContainers().front();
    ASSERT_NE(dynamic_cast<CUDRFile*>(StoreRecordOf(container)), nullptr)
        << "the window holds a user report file";
    // The name the user gave is the window's title, not "Untitled n", and the file its save
    // makes: Save writes it there without asking for another name.
    EXPECT_TRUE(container->Wnd()->windowTitle().contains(QStringLiteral("study.PYRPT")))
        << container->Wnd()->windowTitle().toStdString();
    EXPECT_FALSE(container->IsNewRecord());
    EXPECT_TRUE(container->IsModified()) << "a new file waits for its first save";
    bool askedForAName = false;
    frame->selectFiles = [&askedForAName](const QString&, const QString&, const QStringList&,
                                          bool) {
        askedForAName = true;
        return QStringList{};
    };
    frame->OnCommand(kCmdSave);
    Pump();
    EXPECT_FALSE(askedForAName);
    EXPECT_TRUE(QFileInfo::exists(path)) << "Save makes the file under the name given";
    EXPECT_FALSE(container->IsModified());
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    container = frame->OpenContainers().front();
    auto* reportButton = Control<QAbstractButton>(container->Wnd(), kReportButtonId);
    ASSERT_NE(reportButton, nullptr) << "the file's window has the Report button";
    ASSERT_TRUE(reportButton->isEnabled());
    auto* options = Control<QAbstractButton>(container->Wnd(), kCtlUDRFileOptions);
    ASSERT_NE(options, nullptr) << "the file's window has the options command";
    auto* settings = Control<QAbstractButton>(container->Wnd(), kCtlUDRFileControls);
    ASSERT_NE(settings, nullptr) << "the file's window has the settings command";
    // Before its script has run there are no settings to show: said, instead of an empty dialog.
    m_sink->m_asked.clear();
    // A dialog that does open is closed again at once, and the step fails.
    bool dialogOpened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogOpened = true;
            modal->close();
        }
    });
    closer.start(20);
    QTest::mouseClick(settings, Qt::LeftButton);
    Pump();
    closer.stop();
    EXPECT_FALSE(dialogOpened) << "no empty dialog";
    ASSERT_EQ(m_sink->m_asked.size(), 1u);
    EXPECT_NE(m_sink->m_asked[0].text.ToQString().indexOf("no settings yet"), -1)
        << m_sink->m_asked[0].text.ToUtf8();

    const QString shots = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(container->Wnd()->grab().save(shots + "/udr_file_window.png"));

    // Its first report runs the script imported in its options; the file is saved with it.
    ASSERT_NO_FATAL_FAILURE(AddScriptToTheFirstReport(options, script, QStringLiteral("header")));
    EXPECT_TRUE(container->IsModified());
    ASSERT_NO_FATAL_FAILURE(ClickSave(container));
    auto showReport = [&]() -> CReportFrame* {
        const size_t before = frame->ReportFrames().size();
        QTest::mouseClick(reportButton, Qt::LeftButton);
        Pump();
        EXPECT_EQ(frame->ReportFrames().size(), before + 1) << "the report window opens";
        if (frame->ReportFrames().size() != before + 1) return nullptr;
        return dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
    };
    CReportFrame* first = showReport();
    ASSERT_NE(first, nullptr);
    CReportModel* model = first->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetSectionCount(), 1) << PageTitles(*first).join(" | ").toStdString();
    EXPECT_NE(SectionCells(*model, 0).find("First title|"), std::string::npos)
        << SectionCells(*model, 0);
    CReportHeaderData* header = model->GetSection(0)->GetHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->GetTitleItem(), nullptr);
    EXPECT_EQ(header->GetTitleItem()->GetReadableText().ToUtf8(), "First title");
    // The script kept its settings beside the file, as data.
    const QString stateFile = home.File("study.pyrpt");
    QFile state(stateFile);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly)) << "the state file is written";
    const QString stateText = QString::fromUtf8(state.readAll());
    state.close();
    EXPECT_TRUE(stateText.contains(QStringLiteral("'report id': 'unified method'")))
        << stateText.toStdString();
    EXPECT_TRUE(stateText.contains(QStringLiteral("First title")));

    // The settings command shows the declared controls; a new title reaches the next report.
    bool changed = false;
    OnNextModal(
        [&](QWidget* modal) {
            auto* dialog = dynamic_cast<CUDRControlsDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* title = qobject_cast<QLineEdit*>(dialog->FieldOf(CStr(u"report title")));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), QStringLiteral("First title"));
            title->selectAll();
            QTest::keyClicks(title, QStringLiteral("Second title"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            changed = !dialog->isVisible();
        },
        [&] { QTest::mouseClick(settings, Qt::LeftButton); });
    ASSERT_TRUE(changed);
    CReportFrame* second = showReport();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetModel(), nullptr);
    ASSERT_EQ(second->GetModel()->GetSectionCount(), 1);
    CReportHeaderData* secondHeader = second->GetModel()->GetSection(0)->GetHeader();
    ASSERT_NE(secondHeader, nullptr);
    EXPECT_EQ(secondHeader->GetTitleItem()->GetReadableText().ToUtf8(), "Second title");
    EXPECT_NE(SectionCells(*second->GetModel(), 0).find("Second title|"), std::string::npos);
    container->Close(true);
    Pump();
    // The file keeps its report's script.
    {
        std::unique_ptr<CCoordSubset> saved(
            OpenSubsetDocument(CFileSpec(CStr::FromQString(path)), kAccessSharedRead, true));
        auto* file = dynamic_cast<CUDRFile*>(saved.get());
        ASSERT_NE(file, nullptr);
        const auto state = file->Type().GetGasAdsState();
        EXPECT_EQ(state->Configs[0]->Enabled, 1u) << "the file keeps its report's script";
        EXPECT_EQ(state->Scripts->GetName(state->Configs[0]->ScriptId).ToUtf8(), "header");
    }
}

// A new user report file given the shipped example: without a sample its report says that none
// is named and how to name one; the window's Sample... button names the sample (shown beside
// it), and the next report fits that sample's BET isotherm.
TEST_F(UDRReachTest, AUserReportFileRunsItsScriptsOnTheSampleItsWindowNames) {
    const QString path = home.File("bet.PYRPT");
    const QString example = home.File("scripts") + QStringLiteral("/example_bet_report.py");
    const QString samplePath = WriteSample();
    ASSERT_FALSE(samplePath.isEmpty());
    frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
        return QStringList{path};
    };
    frame->OnCommand(kCmdOpen);
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    CContainer* container = frame->OpenContainers().front();
    auto* options = Control<QAbstractButton>(container->Wnd(), kCtlUDRFileOptions);
    auto* sampleButton = Control<QAbstractButton>(container->Wnd(), kCtlUDRFileSample);
    auto* sampleName = Control<QLabel>(container->Wnd(), kCtlUDRFileSampleName);
    auto* reportButton = Control<QAbstractButton>(container->Wnd(), kReportButtonId);
    ASSERT_TRUE(options && sampleButton && sampleName && reportButton);
    EXPECT_TRUE(sampleName->text().contains(QStringLiteral("No sample")))
        << sampleName->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(
        AddScriptToTheFirstReport(options, example, QStringLiteral("example_bet_report")));
    auto report = [&]() -> std::string {
        const size_t before = frame->ReportFrames().size();
        QTest::mouseClick(reportButton, Qt::LeftButton);
        Pump();
        EXPECT_EQ(frame->ReportFrames().size(), before + 1) << "the report window opens";
        if (frame->ReportFrames().size() != before + 1) return {};
        auto* shown = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        CReportModel* model = shown ? shown->GetModel() : nullptr;
        if (!model) return {};
        std::string all;
        for (int i = 0; i < static_cast<int>(model->GetSectionCount()); ++i)
            all += SectionCells(*model, i) + "\n";
        return all;
    };
    const std::string without = report();
    EXPECT_NE(without.find("No sample data"), std::string::npos) << without;

    bool typed = false;
    OnNextModal(
        [&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr) << "Sample... opens the file dialog";
            typed = TypeInFileDialog(files, samplePath);
        },
        [&] { QTest::mouseClick(sampleButton, Qt::LeftButton); });
    ASSERT_TRUE(typed);
    Pump();
    EXPECT_EQ(QFileInfo(sampleName->text()).canonicalFilePath(),
              QFileInfo(samplePath).canonicalFilePath());
    const std::string with = report();
    // The BET isotherm of vm = 10 cm3/g STP and C = 100 (Brunauer, Emmett and Teller 1938).
    EXPECT_NEAR(CellAfter(with, "|Monolayer capacity (cm3/g STP)|"), kMonolayer, 0.01) << with;
    EXPECT_NEAR(CellAfter(with, "|C|"), kBetC, 2.0) << with;
    container->Close(true);
    Pump();
}

// The example report the program ships: the first start puts it, with the description of the
// qvx module, in the home's script folder; the script file dialog opens there; the example given
// to a report draws its pages from the sample's BET isotherm, and the report's interactive form
// is offered in the sample's window.
TEST_F(UDRReachTest, TheShippedExampleIsFoundWhereTheScriptDialogOpensAndDrawsItsPages) {
    const QString scripts = home.File("scripts");
    const QString example = scripts + QStringLiteral("/example_bet_report.py");
    ASSERT_TRUE(QFile::exists(example)) << "the first start installs the example";
    EXPECT_TRUE(QFile::exists(scripts + QStringLiteral("/qvx_reference.txt")));
    // The reports' interactive forms are offered unless the basic-reports option is set.
    ClearOptionKey(kOptionBasicReports);
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CROBaseEditor* reports = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenReportOptions(path, sample, reports));
    QListWidgetItem* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(ClickPythonReportRow(*reports, true, row));

    auto* edit = Control<QAbstractButton>(reports->GetWnd(), kCtlEditReport);
    ASSERT_NE(edit, nullptr);
    bool edited = false;
    QString openedIn;
    OnNextModal(
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<CUDREditor*>(modal);
            ASSERT_NE(editor, nullptr);
            // Add... opens the program's own file dialog, in the script folder.
            OnNextModal(
                editor,
                [&](QWidget* chooser) {
                    auto* files = qobject_cast<QFileDialog*>(chooser);
                    ASSERT_NE(files, nullptr) << "Add... opens the script file dialog";
                    openedIn = QDir(files->directory()).canonicalPath();
                    // As a user: the name typed into the dialog's name field and Open pressed
                    // (selectFile() leaves a focused name field alone, and a fast start has
                    // focused it).
                    EXPECT_TRUE(TypeInFileDialog(files, example)) << "the dialog takes the name";
                },
                [&] { editor->Button(kCtlUDRAdd)->click(); });
            ASSERT_EQ(editor->ScriptList()->count(), 1);
            const QString name = QStringLiteral("example_bet_report");
            EXPECT_EQ(editor->ScriptList()->item(0)->text(), name);
            // The report's script chooser shows the whole name.
            QComboBox* chooser = editor->ScriptCombo(0);
            Choose(chooser, name);
            EXPECT_GE(chooser->width(), chooser->fontMetrics().horizontalAdvance(name) + 20)
                << "the chooser is " << chooser->width() << " wide";
            editor->TitleEdit(0)->selectAll();
            QTest::keyClicks(editor->TitleEdit(0), QStringLiteral("Example"));
            editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            edited = !editor->isVisible();
        },
        [&] { QTest::mouseClick(edit, Qt::LeftButton); });
    EXPECT_EQ(openedIn, QDir(scripts).canonicalPath());
    ASSERT_TRUE(edited);
    Pump();
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));

    SScriptPages pages;
    ASSERT_NO_FATAL_FAILURE(OpenScriptPages(path, QStringLiteral("Example : BET transform"),
                                            QStringLiteral("Example : BET points"),
                                            QStringLiteral("Example : BET surface area"), pages));
    CReportModel* model = pages.model;
    // The BET isotherm of vm = 10 cm3/g STP and C = 100 (Brunauer, Emmett and Teller 1938): the
    // example fits it back from its points between 0.05 and 0.30.
    const std::string summary = SectionCells(*model, pages.summary);
    EXPECT_NEAR(CellAfter(summary, "|Monolayer capacity (cm3/g STP)|"), kMonolayer, 0.01)
        << summary;
    EXPECT_NEAR(CellAfter(summary, "|C|"), kBetC, 2.0) << summary;
    // The program's recalculation of the stored points may put the top one just above 0.30.
    EXPECT_GE(CellAfter(summary, "|Points|"), 5.0) << summary;
    // Its table's floats are short enough for their column: six significant digits at most.
    const std::string table = SectionCells(*model, pages.table);
    EXPECT_NE(table.find("|0.05|"), std::string::npos) << table;
    EXPECT_EQ(table.find("0000000"), std::string::npos) << table;

    // Each of the Python report's five reports has an interactive form in the sample's window.
    const ZEveZad::CUDRType names;
    auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
    ASSERT_NE(forms, nullptr);
    const QString first = names.GetTitle().ToQString() + QStringLiteral(" 1");
    int offered = 0;
    for (int i = 0; i < forms->count(); ++i)
        if (forms->itemText(i).startsWith(names.GetTitle().ToQString() + ' ')) ++offered;
    EXPECT_EQ(offered, 5);
    Choose(forms, first);
    auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
    ASSERT_NE(view, nullptr) << "the form of the first report opens";
    auto* interactive = dynamic_cast<CUDRInteractiveEdit*>(view->HostedEditor());
    ASSERT_NE(interactive, nullptr);
    EXPECT_EQ(interactive->GetIndex(), 0);
    sample->Close(true);
    Pump();
}

// A pressure range picked in a user report's form is the sample's change: closing asks to save it,
// and the saved sample opens with the range and the point left out, as the report's script then
// sees them.
TEST_F(UDRReachTest, ARangePickedInAUserReportsFormIsSavedWithTheSample) {
    ClearOptionKey(kOptionBasicReports);
    const ZEveZad::CUDRType names;
    const QString path = WriteNewSample("picked.SMP", [](CGasAdsSample& sample) {
        if (!UseNitrogen(sample, 0.0015468)) return false;
        EXPECT_TRUE(PutBetIsotherm(sample));
        auto* type = SelectReportType<ZEveZad::CUDRType>(sample, ZEveZad::CUDRType::kCode);
        if (!type) return false;
        auto state = type->GetGasAdsState();
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->ScriptId = state->Scripts->Add(
            CStr(u"count"), CStr(u"p, q, n, w, c, m, d = isotherm()\n"
                                 "summary('Used')\n"
                                 "summary.add('Range', ['Points'], [str(len(p))])\n"));
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    const QString form = names.GetTitle().ToQString() + QStringLiteral(" 1");
    // The sample's form of the first user report, opened as the user opens it.
    auto openForm = [&](CContainer*& sample) -> CUDRInteractiveEdit* {
        sample = OpenWithFileOpen(path);
        EXPECT_NE(sample, nullptr);
        if (!sample) return nullptr;
        auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
        EXPECT_NE(forms, nullptr);
        if (!forms) return nullptr;
        Choose(forms, form);
        auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
        EXPECT_NE(view, nullptr) << "the form opens";
        return view ? dynamic_cast<CUDRInteractiveEdit*>(view->HostedEditor()) : nullptr;
    };
    auto usedPoints = [](CUDRInteractiveEdit& editor) {
        const COptionTableBuilder* b = editor.ResultsBuilder();
        return b && b->GetValueColumn() && !b->GetValueColumn()->GetTexts().empty()
                   ? b->GetValueColumn()->GetTexts().back().ToUtf8()
                   : std::string();
    };

    CContainer* sample = nullptr;
    CUDRInteractiveEdit* editor = openForm(sample);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(sample->IsModified()) << "opening the form changes nothing";
    EXPECT_EQ(usedPoints(*editor), "6");
    CReportGraphRangeWin* range = editor->RangeWindow();
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(range->isVisible());
    range->grab();
    EXPECT_DOUBLE_EQ(range->Low(), 0.0);
    EXPECT_DOUBLE_EQ(range->High(), 1.0);

    // Each end is dragged with the mouse onto the isotherm's points: 0.05..0.30 are drawn. The
    // window lays its axes out anew after every pick: they are looked up for each position.
    auto at = [&](double v, double q = -1) {
        CRSGraphAxisView *x = nullptr, *y = nullptr;
        EXPECT_TRUE(range->GetXYAxisViews(x, y));
        const SPlotRect& plot = range->PlotRect();
        if (!x || !y) return QPoint();
        bool inX = false, inY = false;
        const int px = x->ValueToPixelChecked(v, inX);
        const int py = q < 0 ? (plot.top + plot.bottom) / 2 : y->ValueToPixelChecked(q, inY);
        // An end off the axis is taken at the margin beside the plot.
        if (!inX) return QPoint(v < x->Minimum() ? plot.left - 3 : plot.right + 3, py);
        return QPoint(px, py);
    };
    auto drag = [&](double from, double to, int end) {
        const QPoint start = at(from), stop = at(to);
        pickdrag::MoveMouse(range, start, Qt::NoButton);
        ASSERT_EQ(range->HitTest(start), end) << "the end at " << from;
        pickdrag::PressAndDrag(range, start, stop);
        QTest::mouseRelease(range, Qt::LeftButton, {}, stop);
        Pump();
    };
    ASSERT_NO_FATAL_FAILURE(drag(1.0, 0.27, 2));
    ASSERT_NO_FATAL_FAILURE(drag(0.0, 0.12, 1));
    const double low = range->Low(), high = range->High();
    ASSERT_GT(low, 0.10);
    ASSERT_LT(low, 0.15);
    ASSERT_GT(high, 0.25);
    ASSERT_LT(high, 0.30);
    EXPECT_EQ(usedPoints(*editor), "3") << "the script ran on 0.15, 0.20 and 0.25";
    EXPECT_TRUE(sample->IsModified()) << "the pick is a change of the sample";

    // Ctrl + click on the point at 0.20 leaves it out of the report.
    const QPoint point = at(0.20, UdrBetQuantity(0.20));
    pickdrag::MoveMouse(range, point, Qt::NoButton);
    QTest::mouseClick(range, Qt::LeftButton, Qt::ControlModifier, point);
    Pump();
    EXPECT_EQ(usedPoints(*editor), "2");

    // Closing asks to save; the user says Yes.
    m_sink->m_asked.clear();
    m_sink->Script({kAnsYes});
    Menu(kCmdClose);
    EXPECT_EQ(m_sink->m_asked.size(), 1u) << "closing asks to save the pick";
    EXPECT_TRUE(frame->OpenContainers().empty());

    // Opened again: the form's picker and the script's points are those picked.
    editor = openForm(sample);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->RangeWindow(), nullptr);
    EXPECT_DOUBLE_EQ(editor->RangeWindow()->Low(), low);
    EXPECT_DOUBLE_EQ(editor->RangeWindow()->High(), high);
    EXPECT_EQ(usedPoints(*editor), "2");
    std::vector<uint16_t> flags;
    const GAD* set = editor->DataSets() ? editor->DataSets()->GetAt(0) : nullptr;
    ASSERT_NE(set, nullptr);
    set->GetPointSelection(true, ZEveZad::CUDRType::kCode, flags);
    EXPECT_EQ(flags, (std::vector<uint16_t>{0, 0, 0, 1, 0, 0}));
    EXPECT_FALSE(sample->IsModified());
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    EXPECT_TRUE(frame->OpenContainers().empty()) << "an unchanged form closes quietly";
}

}  // namespace
