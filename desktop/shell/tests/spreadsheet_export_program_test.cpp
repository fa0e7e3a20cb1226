// A report saved as a spreadsheet from its window (Save As with the ".XLS" extension), read back
// by a reader that shares no code with the writer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/tests/xls_readback.h"
#include "program_fixture.h"

namespace {

class SpreadsheetExportTest : public ProgramTest {};

// A sample's report saved from its window as ".XLS": the summary's values are numbers with their
// units in the cells beside them, and the isotherm's quantities are the numbers themselves, whole,
// under a number format with the decimals the report shows (so the sheet shows what the page
// shows and computes with the measured value).
TEST_F(SpreadsheetExportTest, TheSheetHoldsTheNumbersTheReportShowsWithTheirUnitsApart) {
    StartProgram();
    // A BET isotherm (monolayer 22.97 cm3/g STP, C = 100), its quantities measured in single
    // precision as the analyzer reports them.
    const QString path = WriteNewSample(QStringLiteral("bet.SMP"), [](CGasAdsSample& sample) {
        return MakeBetReportSample(sample, true);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    report->resize(1100, 900);
    Pump();
    // What the window draws: the summary's BET area row and the isotherm's first quantity.
    const QStringList pages = PageTitles(*report);
    auto* tabs = report->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QString areaShown;
    QStringList drawnAll;
    for (int t = 0; t < pages.size(); ++t) {
        tabs->setCurrentIndex(t);
        Pump();
        const QStringList drawn = DrawnTableTexts(report);
        drawnAll += drawn;
        const auto at = drawn.indexOf(QStringLiteral("BET Surface Area:"));
        if (at >= 0 && at + 1 < drawn.size() && areaShown.isEmpty()) areaShown = drawn[at + 1];
    }
    ASSERT_TRUE(areaShown.endsWith(QString::fromUtf8(" m²/g"))) << areaShown.toStdString();

    const QString xls = home.File(QStringLiteral("bet.XLS"));
    ASSERT_TRUE(report->View()->SaveToFile(CFileSpec(CStr::FromQString(xls))));
    const SXlsReadBack back = ReadXlsBack(xls, false, true);
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    const auto number = [&](int row, int column) -> std::optional<double> {
        auto it = back.cells.find({row, column});
        if (it == back.cells.end() || !std::holds_alternative<double>(it->second)) return {};
        return std::get<double>(it->second);
    };
    bool sawArea = false, sawQuantity = false;
    for (const auto& [cell, value] : back.cells) {
        const auto [row, column] = cell;
        if (back.HasText(row, column, QStringLiteral("BET Surface Area:"))) {
            sawArea = true;
            const auto area = number(row, column + 1);
            ASSERT_TRUE(area) << "the area is text: " << back.Text(row, column + 1).toStdString();
            EXPECT_EQ(*area, areaShown.section(' ', 0, 0).toDouble());
            EXPECT_EQ(back.Text(row, column + 2), QString::fromUtf8("m²/g"));
        }
        // The isotherm's table (its plots' data follow it, the pressures before the quantities).
        if (back.HasText(row, column, QString::fromUtf8("Quantity Adsorbed (cm³/g STP)")) &&
            back.HasText(row, column - 1, QStringLiteral("Absolute Pressure (mmHg)")) &&
            back.HasText(row, column - 2, QString::fromUtf8("Relative Pressure (p/p°)"))) {
            sawQuantity = true;
            // The column shows four decimals: each cell shows its number with them, as the
            // window draws it, and holds the measured number with all its digits.
            bool finer = false;
            for (int r = row + 1; number(r, column); ++r) {
                const double quantity = *number(r, column);
                EXPECT_EQ(back.formats.at({r, column}), QStringLiteral("0.0000"));
                EXPECT_TRUE(drawnAll.contains(QString::number(quantity, 'f', 4)))
                    << QString::number(quantity, 'f', 4).toStdString() << " is not drawn";
                finer = finer || std::fabs(quantity * 1e4 - std::round(quantity * 1e4)) > 1e-6;
            }
            EXPECT_TRUE(finer) << "every quantity was cut to the decimals shown";
        }
    }
    EXPECT_TRUE(sawArea);
    EXPECT_TRUE(sawQuantity);
}

// File > Export of an analysed sample to a spreadsheet file: the isotherm's quantities are the
// numbers themselves with every digit, shown with the decimals of the exported page.
TEST_F(SpreadsheetExportTest, TheSampleExportKeepsEveryDigitOfTheIsotherm) {
    StartProgram();
    // The same BET isotherm in double precision: q = vm C x / ((1 - x)(1 - x + C x)), the BET
    // equation with vm 22.97 cm3/g STP and C 100, none of whose values has few decimals.
    std::vector<double> expected;
    for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3})
        expected.push_back(22.97 * 100 * x / ((1 - x) * (1 - x + 100 * x)));
    const QString path = WriteNewSample(QStringLiteral("iso.SMP"), [](CGasAdsSample& sample) {
        sample.SetSampleState(kStateComplete);  // analysed: its collected data are exported
        return MakeBetReportSample(sample, false);
    });
    ASSERT_FALSE(path.isEmpty());
    frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
        return QStringList{path};
    };
    bool seen = false;
    OnNextModal(
        [&](QWidget* dialog) {
            seen = true;
            auto* file = Control<QAbstractButton>(dialog, kCtlDestScreen + 2);
            auto* folder = Control<QLineEdit>(dialog, kCtlDestFolder);
            auto* format = Control<QComboBox>(dialog, kCtlDestFormat);
            ASSERT_TRUE(file && folder && format);
            // The collected data's isotherm tables.
            auto* tables = Control<QAbstractButton>(dialog, 122);
            ASSERT_NE(tables, nullptr);
            if (!tables->isChecked()) QTest::mouseClick(tables, Qt::LeftButton);
            ASSERT_TRUE(tables->isChecked());
            QTest::mouseClick(file, Qt::LeftButton);
            folder->setText(home.Path());
            format->setCurrentIndex(CReportDest::kSpreadsheet);
            emit format->activated(CReportDest::kSpreadsheet);
            auto* ok = Control<QAbstractButton>(dialog, IDOK);
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        },
        [&] { Menu(kCmdExport); });
    ASSERT_TRUE(seen) << "File > Export shows its options";
    const SXlsReadBack back = ReadXlsBack(home.File(QStringLiteral("iso.XLS")), false, true);
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    bool sawColumn = false;
    for (const auto& [cell, value] : back.cells) {
        const auto [row, column] = cell;
        if (!back.Text(row, column).startsWith(QStringLiteral("Quantity adsorbed"))) continue;
        sawColumn = true;
        std::vector<double> read;
        for (int r = row + 1;; ++r) {
            auto it = back.cells.find({r, column});
            if (it == back.cells.end()) break;
            ASSERT_TRUE(std::holds_alternative<double>(it->second))
                << "a text: " << back.Text(r, column).toStdString();
            read.push_back(std::get<double>(it->second));
            // Shown with a fixed count of decimals, as the page shows it.
            EXPECT_TRUE(back.formats.at({r, column}).startsWith(QStringLiteral("0.")))
                << back.formats.at({r, column}).toStdString();
        }
        // The quantities of the model (the sample's non-ideality correction moves them by less
        // than 0.01), each with more digits than the page's decimals show.
        ASSERT_EQ(read.size(), expected.size());
        const int decimals = static_cast<int>(back.formats.at({row + 1, column}).size()) - 2;
        ASSERT_GT(decimals, 0);
        const double scale = std::pow(10.0, decimals);
        int finer = 0;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_NEAR(read[i], expected[i], 0.01) << "point " << i;
            finer += std::fabs(read[i] * scale - std::round(read[i] * scale)) > 1e-6;
        }
        EXPECT_EQ(finer, static_cast<int>(read.size())) << "quantities cut to the shown decimals";
    }
    EXPECT_TRUE(sawColumn) << "no isotherm column in the sheet";
}

// A full mesoporous report (isotherm table and plots, BET, Langmuir, t-plot, BJH and
// Dollimore-Heal of both branches) is wider than the format's 256 columns side by side: saved as
// ".XLS" it is whole, with no warning, every number of every page in the file.
TEST_F(SpreadsheetExportTest, AFullMesoporousReportFitsTheSheetWhole) {
    StartProgram();
    const QString path = WriteNewSample(QStringLiteral("meso.SMP"), [](CGasAdsSample& sample) {
        if (!MakeBetReportSample(sample, false)) return false;
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        if (!options) return false;
        for (uint16_t code : {104, 105, 106, 107, 120, 121}) {
            options->SelectReport(code);
            // The pore distributions with every table and plot they offer.
            if (auto* bjh = dynamic_cast<CBJHBaseReportType*>(options->FindReportType(code)))
                bjh->outputs.fill(1);
        }
        // A type IV isotherm: BET up to 0.3, a capillary step near 0.7, desorption closing the
        // loop at 0.45.
        std::vector<double> xs, qs;
        auto q = [](double x, bool desorbing) {
            const double mono =
                22.97 * 100 * std::min(x, 0.3) /
                ((1 - std::min(x, 0.3)) * (1 - std::min(x, 0.3) + 100 * std::min(x, 0.3)));
            const double centre = desorbing ? 0.6 : 0.72;
            return mono + 40 * (x - std::min(x, 0.3)) + 150 / (1 + std::exp(-(x - centre) / 0.03));
        };
        for (int i = 1; i <= 30; ++i) {
            const double x = 0.02 + i * 0.032;
            xs.push_back(x);
            qs.push_back(q(x, false));
        }
        for (int i = 1; i <= 25; ++i) {
            const double x = 0.98 - i * 0.03;
            xs.push_back(x);
            qs.push_back(q(x, true));
        }
        return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    // What the pages put in a sheet, each on its own: their widths side by side, and their
    // numbers.
    struct SCounting : CReportSheet {
        void SetCellText(int, int, const CStr&) override {}
        // A value that is not a number has no cell in the file.
        void SetCellNumber(int, int, double v) override { numbers += std::isfinite(v) ? 1 : 0; }
        bool ComputesWithCells() const override { return true; }
        size_t numbers = 0;
    };
    CReportModel& model = report->View()->GetReportModel();
    int sideBySide = 0;
    size_t numbers = 0;
    for (size_t i = 0; i < model.GetSectionCount(); ++i) {
        SCounting sheet;
        int rows = 0, columns = 0;
        model.GetSection(i)->ExportCells(sheet, rows, columns);
        sideBySide += columns + 1;
        numbers += sheet.numbers;
    }
    ASSERT_GT(sideBySide, 256) << "the report is wider than the sheet side by side: "
                               << PageTitles(*report).join(" | ").toStdString();

    m_sink->m_asked.clear();
    const QString xls = home.File(QStringLiteral("meso.XLS"));
    ASSERT_TRUE(report->View()->SaveToFile(CFileSpec(CStr::FromQString(xls))));
    for (const auto& asked : m_sink->m_asked) ADD_FAILURE() << asked.text.ToUtf8();
    const SXlsReadBack back = ReadXlsBack(xls);
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    EXPECT_LE(back.ncols, 256);
    size_t inFile = 0;
    for (const auto& [cell, value] : back.cells)
        if (std::holds_alternative<double>(value)) ++inFile;
    EXPECT_EQ(inFile, numbers) << "every number of every page";
}

}  // namespace
