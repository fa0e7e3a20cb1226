// The single-point results as the program shows them: 6573's own application object and main
// window started as main() starts them, a nitrogen sample with a measured adsorption isotherm,
// and its isotherm report's interactive editor opened through the sample (the opener the program
// registers at start-up). Below the picked value, the editor's results page lists each total pore
// volume with its pressure and the widest pore filled, and the single-point surface area.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/str.h"
#include "desktop/editors/isotherm/isotherm_interactive_editor.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "program_fixture.h"

namespace {

class SinglePointLinesProgramTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<CIsothermInteractiveEditor*>(w)) delete w;
        m_sample.reset();
        ProgramTest::TearDown();
    }
    // An isotherm generated from the BET equation with Qm 100 cm3/g STP and C 100, adsorption
    // only, on nitrogen: 0.162 nm2 per molecule, 0.0015468 cm3 liquid per cm3 STP.
    CGasAdsSample* WriteAndOpenSample() {
        const QString path = home.File("single.SMP");
        const CFileSpec file(CStr::FromQString(path));
        {
            CGasAdsSample sample(GetProgramFileManager(), file, kAccessExclusive);
            EXPECT_TRUE(sample.IsComplete());
            auto* cond =
                dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
            EXPECT_NE(cond, nullptr);
            if (cond) {
                auto& adsorptive = cond->AdsorptivePart(320).Data();
                adsorptive.adsorptiveName = CStr(u"N2");
                adsorptive.crossSectionalArea = 0.162;
                adsorptive.densityConversionFactor = 0.0015468;
            }
            std::vector<double> qs;
            for (double x : kPressures) qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs));
            EXPECT_NE(sample.Create(CFileSpec()), 0);
        }
        m_sample = std::make_unique<CGasAdsSample>(GetProgramFileManager(), file, kAccessExclusive);
        EXPECT_TRUE(m_sample->IsComplete());
        return m_sample.get();
    }
    static QString Text(unsigned id) { return CStr::CStrFromResource(id).ToQString(); }

    const std::vector<double> kPressures{0.06, 0.10, 0.14, 0.18, 0.22, 0.26, 0.30, 0.40, 0.60};
    std::unique_ptr<CGasAdsSample> m_sample;
};

TEST_F(SinglePointLinesProgramTest, TheIsothermEditorsResultsListTheSinglePointValues) {
    CGasAdsSample* sample = WriteAndOpenSample();
    ASSERT_NE(sample, nullptr);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto* summary = dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary));
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(options->FindReportType(kCodeBjhAdsorption), nullptr)
        << "the limiting width needs the sample's BJH adsorption report";
    summary->SetSinglePointPressure(CSummaryReportType::kAdsVolume, 0.40);
    summary->SetSinglePointPressure(CSummaryReportType::kSurfaceArea, 0.30);
    const int index = IsothermEditorIndex(*options);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(sample->OpenInteractiveEditor(frame, nullptr, index));
    Pump();
    CIsothermInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CIsothermInteractiveEditor*>(w)) editor = e;
    ASSERT_NE(editor, nullptr) << "the isotherm editor opens";
    QWidget* page = editor->GetPageWindow(CIsothermInteractiveEditor::kResults);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_GT(page->width(), 100);
    EXPECT_GT(page->height(), 100);

    const QStringList drawn = DrawnTableTexts(editor);
    const QString all = drawn.join(QLatin1Char('|'));
    // Each label followed by (the start of) its value, in the order they are drawn.
    // By hand: q(0.40) = 100 x 100 x 0.4 / (0.6 x 40.6) = 164.2036 cm3/g STP, whose liquid
    // volume is 0.0015468 x 164.2036 = 0.253990 cm3/g; the widest pore filled at 0.40 is
    // 2 x ((13.99 / (0.034 - log10 0.4))^0.5 + 9.53 / -ln 0.4) = 32.18 A = 3.22 nm by the
    // Harkins-Jura thickness and nitrogen's Kelvin term; q(0.30) = 139.600 cm3/g STP gives
    // (1 - 0.3) x 139.600 x 0.162e-18 x 6.02214129e23 / 22414 = 425.33 m2/g. No desorption
    // points: that branch has nothing to show.
    const QString width = CStr(LoadFormat(6184) % std::wstring(L"width")).ToQString();
    // The sample keeps its points as measured quantities and recalculates them: within 0.01 %.
    struct SLine {
        QString label;
        double number;  // 0: the text below
        QString text;
    };
    const std::vector<SLine> expected = {
        {Text(6181), 0, QString()},
        {Text(6182), 0.253990, QStringLiteral("cm")},
        {Text(6183), 0.40, QString()},
        {width, 3.22, QStringLiteral("nm")},
        {Text(6185), 0, QString()},
        {Text(6182), 0, Text(3140)},
        {Text(6183), 0, Text(5069)},
        {width, 0, Text(3140)},
        {Text(6171), 425.333, QStringLiteral("m")},
        {Text(6183), 0.30, QString()},
    };
    qsizetype at = 0;
    for (const SLine& line : expected) {
        at = drawn.indexOf(line.label, at);
        ASSERT_GE(at, 0) << "no line " << line.label.toStdString() << " in " << all.toStdString();
        ASSERT_LT(at + 1, drawn.size());
        const QString shown = drawn[at + 1];
        const std::string what = line.label.toStdString() + " shows " + shown.toStdString();
        if (line.number != 0) {
            bool ok = false;
            const double value = shown.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
            EXPECT_TRUE(ok) << what;
            EXPECT_NEAR(value, line.number, line.number * 1e-4 + 0.005) << what;
        }
        EXPECT_TRUE(shown.contains(line.text)) << what;
        ++at;
    }
    editor->close();
    Pump();
}

}  // namespace
