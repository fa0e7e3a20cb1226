// A report saved as a spreadsheet from its window (Save As with the ".XLS" extension), read back
// by a reader that shares no code with the writer.
#include <gtest/gtest.h>

#include <QFile>
#include <QTabBar>
#include <cmath>
#include <optional>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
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

}  // namespace
