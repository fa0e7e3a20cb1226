// The heat-of-adsorption report as the analyst makes it: the program's own application object and
// main window, the File menu's heat-of-adsorption command, the editor's buttons and the quantity
// list dialog, the header's logo and the report's destination, and the report window that opens
// with the isostere table and both graphs (or the report file written instead).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/editors/isotherm/hoa_report_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/sample/coll_po_and_t.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_container.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

// Langmuir isotherms whose affinity follows K(T) = K0 exp(Q / RT): at a fixed quantity
// ln P = ln(q / (qm - q)) - ln K0 - Q / RT, so every isostere has the slope -Q/R and the
// isosteric heat is Q itself (Clausius-Clapeyron), 10 kJ/mol here.
constexpr double kHeatKJ = 10.0;
constexpr double kR = 0.00831441;  // kJ/(mol K)
constexpr double kQm = 100, kK0 = 1e-8;

double Langmuir(double pMmHg, double temperatureK) {
    const double k = kK0 * std::exp(kHeatKJ / (kR * temperatureK));
    return kQm * k * pMmHg / (1 + k * pMmHg);
}

struct SCells : CReportSheet {
    std::u16string all;
    std::vector<double> numbers;
    void SetCellText(int, int, const CStr& text) override { all += text.Text() + u"|"; }
    void SetCellNumber(int, int, double v) override { numbers.push_back(v); }
};

class HoaProgram : public ProgramTest {
protected:
    void SetUp() override {
        StartProgram();
        // The editor keeps its state beside the program: here, in the test's own folder.
        SetProgramFilePath(CStr::FromQString(home.File("6573")));
    }
    // The editor the menu command opened, with the sample files added through its Add button.
    static CHOAReportEditor* EditorWith(QWidget* modal, const std::vector<std::string>& files) {
        auto* editor = dynamic_cast<CHOAReportEditor*>(modal);
        if (!editor) return nullptr;
        editor->SetFileChooser([files](QWidget*) { return files; });
        editor->Button(CHOAReportEditor::kAddSamples)->click();
        return editor;
    }
    // A sample file holding the model's isotherm at the temperature (its first `points` points).
    std::string MakeSample(const QString& name, double temperatureK, int points = 40) {
        CFileManager manager{CStr(u"6573")};
        const CFileSpec file(CStr::FromQString(home.File(name)));
        CGasAdsSample sample(&manager, file, kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        // The bath temperature as an analysis stores it: in the conditions and in the data.
        if (auto* cond =
                dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions)))
            cond->PoAndT.bathTemperature.SetValue(temperatureK);
        CGasAdsCollectedData* data = sample.GetCollectedData();
        data->GetPoAndT().m_enteredTemperature = temperatureK;
        sample.SetSampleState(kStateComplete);
        std::vector<double> p, q;
        for (int i = 0; i < points; ++i) {
            p.push_back(0.5 * std::pow(1400.0, i / 39.0));  // 0.5 to 700 mmHg
            q.push_back(Langmuir(p.back(), temperatureK));
        }
        EXPECT_TRUE(data->ReplaceIsotherm(false, p, q));
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return file.GetFullPath().ToUtf8();
    }
    // File > Heat of Adsorption Report...: `use` gets the editor that opens, the files added to it.
    void UseEditorWith(const std::vector<std::string>& files,
                       const std::function<void(CHOAReportEditor&)>& use) {
        OnNextModal(
            nullptr,
            [&](QWidget* modal) {
                CHOAReportEditor* editor = EditorWith(modal, files);
                ASSERT_NE(editor, nullptr);
                use(*editor);
            },
            [&] { frame->Action(kCmdHeatOfAdsorption)->trigger(); });
    }
    // Two isotherms at one temperature, the button `press` picks pressed in the editor: whether
    // the editor stayed open, and what it said.
    void PressOverOneTemperature(const std::function<QAbstractButton*(CHOAReportEditor&)>& press,
                                 bool& stayedOpen, CStr& said) {
        const std::string a = MakeSample(QStringLiteral("a.smp"), 77.35);
        const std::string b = MakeSample(QStringLiteral("b.smp"), 77.35);
        UseEditorWith({a, b}, [&](CHOAReportEditor& editor) {
            press(editor)->click();
            stayedOpen = editor.isVisible();
            said = editor.LastError();
            editor.reject();
        });
    }
    // The report window the report opened in: its pages, the first titled as the isostere
    // table.
    void ShownReport(CReportFrame*& report, QTabBar*& tabs) {
        report = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        ASSERT_NE(report, nullptr);
        Pump();
        tabs = report->View()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(CStr::FromQString(tabs->tabText(0)), CStr::CStrFromResource(kTxtHoaTableTitle));
    }
    // The isosteric heats of the report's table, one an isostere; `cells` holds the table.
    static std::vector<double> TableHeats(CReportModel& model, SCells& cells) {
        int rows = 0, columns = 0;
        model.GetSection(0)->ExportCells(cells, rows, columns);
        std::vector<double> heats;
        for (size_t i = 0; i + 4 < cells.numbers.size(); i += 5)
            heats.push_back(cells.numbers[i + 3]);
        return heats;
    }
};

TEST_F(HoaProgram, TheMenuCommandMakesTheHeatReportOfIsothermsAtTwoTemperatures) {
    QImage logo(40, 10, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(home.File("lab.png")));
    const std::string warm = MakeSample(QStringLiteral("warm.smp"), 87.3);
    const std::string cold = MakeSample(QStringLiteral("cold.smp"), 77.35);
    QAction* command = frame->Action(kCmdHeatOfAdsorption);
    ASSERT_NE(command, nullptr) << "the File menu offers the heat-of-adsorption report";
    bool generated = false;
    QStringList headers;
    OnNextModal(
        nullptr,
        [&](QWidget* modal) {
            CHOAReportEditor* editor = EditorWith(modal, {warm, cold});
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(editor->Grid()->rowCount(), 2);
            // Listed by bath temperature, whatever the order chosen.
            EXPECT_EQ(editor->Grid()->item(0, 0)->text(), QStringLiteral("cold"));
            EXPECT_NEAR(editor->GetBathTemperature(0), 77.35, 1e-9);
            // The quantities at which the isosteres are formed, typed into the list dialog.
            OnNextModal(
                editor,
                [](QWidget* list) {
                    auto* table = list->findChild<QTableWidget*>(QStringLiteral("hoaQuantities"));
                    ASSERT_NE(table, nullptr);
                    // Appended rows continue the step of the last two; each typed quantity
                    // replaces the one shown.
                    auto* append = list->findChild<QPushButton*>(QStringLiteral("ctl2160"));
                    ASSERT_NE(append, nullptr);
                    append->click();
                    append->click();
                    ASSERT_EQ(table->rowCount(), 3);
                    const char* typed[] = {"20", "40", "60"};
                    for (int r = 0; r < 3; ++r)
                        table->item(r, 0)->setText(QString::fromLatin1(typed[r]));
                    list->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                },
                [&] { editor->Button(CHOAReportEditor::kEditQuantities)->click(); });
            ASSERT_EQ(editor->GetQuantityCount(), 3u);
            EXPECT_EQ(editor->GetQuantities().front(), 20);
            EXPECT_TRUE(editor->IsIsostereUsed(2)) << "new quantities are used by every sample";
            for (int c = 0; c < editor->Grid()->columnCount(); ++c)
                headers << editor->Grid()->horizontalHeaderItem(c)->text();
            // The lab's own logo, three inches wide.
            editor->SetLogoChooser([&](QWidget*) { return home.File("lab.png"); });
            qobject_cast<QPushButton*>(editor->Control(CHOAReportEditor::kBrowseLogo))->click();
            auto* width = qobject_cast<QLineEdit*>(editor->Control(CHOAReportEditor::kLogoWidth));
            editor->activateWindow();
            QApplication::processEvents();
            width->setFocus();
            width->selectAll();
            QTest::keyClicks(width, QStringLiteral("3"));
            editor->Button(CHOAReportEditor::kGenerate)->click();
            generated = !editor->isVisible();
        },
        [&] { command->trigger(); });
    ASSERT_TRUE(generated) << "the editor closes once its report is made";
    EXPECT_EQ(headers.size(), 5);
    ASSERT_FALSE(frame->ReportFrames().empty()) << "the report opens in a report window";
    CReportFrame* report = nullptr;
    QTabBar* tabs = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShownReport(report, tabs));
    EXPECT_EQ(CStr::FromQString(tabs->tabText(1)), CStr::CStrFromResource(kTxtHoaIsostereGraph));
    EXPECT_EQ(CStr::FromQString(tabs->tabText(2)), CStr::CStrFromResource(kTxtHoaHeatGraph));
    // The table: three isosteres, each with the model's 10 kJ/mol (within 0.05 kJ/mol, the
    // inversion of a 40-point isotherm by its spline).
    CReportModel* model = report->GetModel();
    ASSERT_NE(model, nullptr);
    SCells cells;
    const std::vector<double> heats = TableHeats(*model, cells);
    ASSERT_EQ(heats.size(), 3u) << CStr(cells.all).ToUtf8();
    for (double h : heats) EXPECT_NEAR(h, kHeatKJ, 0.05);
    // Every page's header shows the chosen logo at the size typed (inches, hundredths on the
    // page).
    for (size_t k = 0; k < 3; ++k) {
        CReportHeaderData* header = model->GetSection(k)->GetHeader();
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(header->m_showLogo) << k;
        EXPECT_EQ(header->GetLogo()->GetRect().right - header->GetLogo()->GetRect().left, 300) << k;
    }
    // The heat graph is drawn at the report window's size.
    tabs->setCurrentIndex(2);
    Pump();
    const QImage shot = report->grab().toImage();
    EXPECT_EQ(shot.size(), report->size());
    // The editor's content is kept beside the program for the next report.
    QFile state(home.File("hoastate"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    SHOAListState kept;
    ASSERT_TRUE(ReadHOAList(state.readAll().toStdString(), kept));
    EXPECT_EQ(kept.samples.size(), 2u);
    EXPECT_EQ(kept.quantities, (std::vector<double>{20, 40, 60}));
    state.close();
    OnNextModal(
        nullptr,
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<CHOAReportEditor*>(modal);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->Grid()->rowCount(), 2) << "the samples of the last report";
            EXPECT_EQ(editor->GetQuantityCount(), 3u);
            editor->reject();
        },
        [&] { command->trigger(); });
}

TEST_F(HoaProgram, OkWithTheScreenAsDestinationShowsTheReport) {
    const std::string warm = MakeSample(QStringLiteral("warm.smp"), 87.3);
    const std::string cold = MakeSample(QStringLiteral("cold.smp"), 77.35);
    bool closed = false;
    bool onScreen = false;
    UseEditorWith({warm, cold}, [&](CHOAReportEditor& editor) {
        editor.SetQuantities({20, 40});
        onScreen = qobject_cast<QRadioButton*>(editor.Control(kCtlDestScreen))->isChecked();
        editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        closed = !editor.isVisible();
    });
    EXPECT_TRUE(onScreen) << "the screen is the first destination";
    ASSERT_TRUE(closed);
    Pump();
    ASSERT_EQ(frame->ReportFrames().size(), 1u) << "the report opens in a report window";
    CReportFrame* report = nullptr;
    QTabBar* tabs = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShownReport(report, tabs));
    // Both isosteres carry the model's 10 kJ/mol (Clausius-Clapeyron on the Langmuir model).
    SCells cells;
    const std::vector<double> heats = TableHeats(*report->GetModel(), cells);
    ASSERT_EQ(heats.size(), 2u) << CStr(cells.all).ToUtf8();
    for (double h : heats) EXPECT_NEAR(h, kHeatKJ, 0.05);
}

TEST_F(HoaProgram, SamplesItCannotUseAreLeftOutEachWithItsWarning) {
    const std::string warm = MakeSample(QStringLiteral("warm.smp"), 87.3);
    const std::string cold = MakeSample(QStringLiteral("cold.smp"), 77.35);
    // A third isotherm, open in its window with its quantities doubled and not saved: the report
    // reads the files, so it is left out (with it, the isosteres would leave the model's heat).
    const std::string open = MakeSample(QStringLiteral("open.smp"), 82.0);
    CContainer* window = OpenWithFileOpen(QString::fromStdString(open));
    ASSERT_NE(window, nullptr);
    auto* edited = dynamic_cast<CGasAdsSample*>(StoreRecordOf(window));
    ASSERT_NE(edited, nullptr);
    std::vector<double> p, q;
    for (int i = 0; i < 40; ++i) {
        p.push_back(0.5 * std::pow(1400.0, i / 39.0));
        q.push_back(2 * Langmuir(p.back(), 82.0));
    }
    ASSERT_TRUE(edited->GetCollectedData()->ReplaceIsotherm(false, p, q));
    window->SetModified(true);
    // A fourth with a single adsorption point.
    const std::string single = MakeSample(QStringLiteral("single.smp"), 92.0, 1);
    bool closed = false;
    UseEditorWith({warm, cold, open, single}, [&](CHOAReportEditor& editor) {
        editor.SetQuantities({20, 40});
        editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        closed = !editor.isVisible();
    });
    ASSERT_TRUE(closed) << "the report is made from the two usable samples";
    Pump();
    std::vector<CStr> warnings;
    for (const auto& a : m_sink->m_asked) warnings.push_back(a.text);
    const CStr changed = CStr::CStrFromResource(kTxtHoaSampleChanged);
    CWideFormat few = LoadFormat(kTxtHoaSampleLowPoints);
    few % CFileSpec(CStr::FromUtf8(single)).GetFullPath().ToWide();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), changed), warnings.end());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), CStr(few)), warnings.end());
    ASSERT_EQ(frame->ReportFrames().size(), 1u);
    CReportFrame* report = nullptr;
    QTabBar* tabs = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShownReport(report, tabs));
    SCells cells;
    const std::vector<double> heats = TableHeats(*report->GetModel(), cells);
    ASSERT_EQ(heats.size(), 2u) << CStr(cells.all).ToUtf8();
    for (double h : heats) EXPECT_NEAR(h, kHeatKJ, 0.05) << "from the saved files only";
    m_sink->Script({kAnsNo});
    window->Close(true);
    Pump();
}

TEST_F(HoaProgram, OkOverIsothermsAtOneTemperatureSaysWhyAndStaysOpen) {
    bool stayedOpen = false;
    CStr said;
    ASSERT_NO_FATAL_FAILURE(PressOverOneTemperature(
        [](CHOAReportEditor& editor) -> QAbstractButton* {
            return editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        },
        stayedOpen, said));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(said, CStr::CStrFromResource(kTxtHoaOneTemperature));
    EXPECT_TRUE(frame->ReportFrames().empty());
}

TEST_F(HoaProgram, IsothermsAtOneTemperatureAreRefusedWithAMessage) {
    bool stayedOpen = false;
    CStr said;
    ASSERT_NO_FATAL_FAILURE(PressOverOneTemperature(
        [](CHOAReportEditor& editor) -> QAbstractButton* {
            return editor.Button(CHOAReportEditor::kGenerate);
        },
        stayedOpen, said));
    EXPECT_TRUE(stayedOpen) << "nothing to report: the editor stays open";
    EXPECT_EQ(said, CStr::CStrFromResource(kTxtHoaOneTemperature));
    EXPECT_TRUE(frame->ReportFrames().empty());
}

TEST_F(HoaProgram, AReportSentToAFileIsWrittenThereUnderTheReportsName) {
    const std::string warm = MakeSample(QStringLiteral("warm.smp"), 87.3);
    const std::string cold = MakeSample(QStringLiteral("cold.smp"), 77.35);
    const QString out = home.File("out");
    ASSERT_TRUE(QDir().mkpath(out));
    bool generated = false;
    UseEditorWith({warm, cold}, [&](CHOAReportEditor& editor) {
        editor.SetQuantities({20, 40});
        qobject_cast<QRadioButton*>(editor.Control(kCtlDestScreen + 2))->click();
        auto* folder = qobject_cast<QLineEdit*>(editor.Control(kCtlDestFolder));
        folder->setFocus();
        QTest::keyClicks(folder, out);
        editor.Button(CHOAReportEditor::kGenerate)->click();
        generated = !editor.isVisible();
    });
    ASSERT_TRUE(generated);
    Pump();
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/HOAReport.REP")))
        << "the report file is named after the report";
    EXPECT_TRUE(frame->ReportFrames().empty()) << "nothing opens on the screen";
    // The destination's kind is kept for the next report.
    QFile state(home.File("hoastate"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    SHOAListState kept;
    ASSERT_TRUE(ReadHOAList(state.readAll().toStdString(), kept));
    EXPECT_EQ(kept.kind, CReportDest::kFile);
}

}  // namespace
