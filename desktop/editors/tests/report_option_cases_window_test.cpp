// Report options a form offers, each run as the program runs it: a sample with its isotherm and
// its options saved, the report generated, shown in the report window and exported as text and
// PDF. Each case's numbers come from the isotherm's generating model, worked by hand; where the
// method cannot give a result, the window and the export say why instead of a number.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"

namespace {

constexpr double kNitrogenDensity = 0.0015468;  // cm3 liquid per cm3 STP

// The relative pressure at which the Harkins-Jura curve, t = (13.99 / (0.034 - log10 x))^0.5
// angstrom, gives the thickness t.
double PressureAtThickness(double t) {
    return std::pow(10.0, 0.034 - 13.99 / (t * t));
}

struct SCase {
    const char* what;
    uint16_t code;  // the report under test; the Summary is selected beside it
    std::function<void(std::vector<double>&, std::vector<double>&)> isotherm;
    std::function<void(CReportOptionsBase&)> options;
    std::vector<CStr> expected;  // texts the report window and the text export show
    std::vector<CStr> absent;    // texts neither shows
};

// An exact BET isotherm of monolayer 100 cm3/g STP and constant 200 from p/p° 0.005: by hand
// 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.26 m2/g, whatever part of it the fit takes.
void BetIsotherm(std::vector<double>& xs, std::vector<double>& qs) {
    for (double x : {0.005, 0.01, 0.02, 0.03, 0.04, 0.07, 0.15, 0.20, 0.25, 0.30}) {
        xs.push_back(x);
        qs.push_back(reportwin::BetQuantity(100, 200, x));
    }
}

// A mesoporous silica on the Harkins-Jura thickness: 0.05 cm3/g of micropores full before the
// first point, a film of 330 m2/g and 0.6 cm3/g of mesopores condensing at 9.5 A.
void CondensationIsotherm(std::vector<double>& xs, std::vector<double>& qs) {
    for (double t = 3.0; t <= 15.0; t += 0.5) {
        xs.push_back(PressureAtThickness(t));
        qs.push_back((0.05 + 330e-4 * t + (t >= 9.5 ? 0.6 : 0)) / kNitrogenDensity);
    }
}

template <class T>
T& Type(CReportOptionsBase& options, uint16_t code) {
    auto* type = dynamic_cast<T*>(options.FindReportType(code));
    EXPECT_NE(type, nullptr) << code;
    return *type;
}

CStr Text(unsigned id) {
    return CStr::CStrFromResource(id);
}

TEST(ReportOptionCases, EachOptionGivesItsHandValueOrItsReasonInTheWindowAndTheExports) {
    reportwin::App();
    const SCase cases[] = {
        {"BET, default fit range",
         kCodeBet,
         BetIsotherm,
         [](CReportOptionsBase&) {},
         {CStr(u"435.2")},
         {Text(kTxtFitRangeClipped)}},
        {"BET, fit range below 0.05 inside a widened pressure range",
         kCodeBet,
         BetIsotherm,
         [](CReportOptionsBase& o) {
             auto& bet = Type<CBETReportType>(o, kCodeBet);
             bet.SetFitRange(0.005, 0.05);
             bet.pressureRange.Set(0.005, 0.30, 1);
         },
         {CStr(u"435.2")},
         {Text(kTxtFitRangeClipped)}},
        {"BET, fit range below 0.05 emptied by the pressure range",
         kCodeBet,
         BetIsotherm,
         [](CReportOptionsBase& o) { Type<CBETReportType>(o, kCodeBet).SetFitRange(0.005, 0.05); },
         {Text(kTxtFitRangeClipped)},
         {CStr(u"435.2")}},
        {"t-plot, a thickness range no point reaches",
         CTPlotReportType::kCode,
         BetIsotherm,
         [](CReportOptionsBase& o) {
             auto& tplot = Type<CTPlotReportType>(o, CTPlotReportType::kCode);
             tplot.thicknessLow = 20;
             tplot.thicknessHigh = 30;
         },
         {Text(kTxtTPlotTooFewInRange)},
         {CStr(u"0.0000 m")}},
        {"MP, a sample whose mesopores condense",
         CMPMethodReportType::kCode,
         CondensationIsotherm,
         [](CReportOptionsBase&) {},
         {Text(kTxtMPNotApplicable)},
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        CFileManager manager{CStr(u"6573")};
        const reportwin::SRegisteredParts registered;
        const CFileSpec file(CStr::FromQString(dir.filePath("case.smp")));
        {
            CGasAdsSample sample(&manager, file, kAccessExclusive);
            ASSERT_TRUE(sample.IsComplete());
            auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
            ASSERT_NE(options, nullptr);
            options->SelectReport(c.code);
            options->SelectReport(kCodeSummary);
            c.options(*options);
            auto* cond =
                dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
            ASSERT_NE(cond, nullptr);
            cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
            cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
            std::vector<double> xs, qs;
            c.isotherm(xs, qs);
            ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
            ASSERT_NE(sample.Create(CFileSpec()), 0);
        }
        CGasAdsSample sample(&manager, file, kAccessSharedRead);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        auto model = std::make_shared<CReportModel>();
        { CGasAdsReportGen gen(&sample, options, model.get(), &manager); }
        ASSERT_GE(model->GetSectionCount(), 2u);

        // What the report window's pages hold.
        reportwin::SCells window;
        for (size_t s = 0; s < model->GetSectionCount(); ++s) {
            int rows = 0, columns = 0;
            model->GetSection(s)->ExportCells(window, rows, columns);
        }
        reportwin::COwner owner;
        auto* frame = new CReportFrame;
        ASSERT_TRUE(frame->OpenReport(&owner, model, false));
        frame->resize(1000, 800);
        frame->show();
        QApplication::processEvents();
        auto* tabs = frame->View()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(static_cast<size_t>(tabs->count()), model->GetSectionCount());

        // The text export and the PDF of the same report.
        const QString text = dir.filePath("case.txt");
        ASSERT_TRUE(frame->View()->SaveToFile(CFileSpec(CStr::FromQString(text))));
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The text export is UTF-16 with its byte-order mark.
        const QByteArray bytes = f.readAll();
        ASSERT_TRUE(bytes.startsWith("\xff\xfe"));
        const QString exported =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                               (bytes.size() - 2) / 2)
                .simplified();
        const QString pdf = dir.filePath("case.pdf");
        ASSERT_TRUE(frame->View()->SaveToFile(CFileSpec(CStr::FromQString(pdf))));
        QFile p(pdf);
        ASSERT_TRUE(p.open(QIODevice::ReadOnly));
        EXPECT_TRUE(p.readAll().startsWith("%PDF"));
        delete frame;

        for (const CStr& e : c.expected) {
            EXPECT_TRUE(window.Has(e)) << e.ToUtf8() << " not in the report window";
            EXPECT_TRUE(exported.contains(e.ToQString().simplified()))
                << e.ToUtf8() << " not in the text export";
        }
        for (const CStr& a : c.absent) {
            EXPECT_FALSE(window.Has(a)) << a.ToUtf8();
            EXPECT_FALSE(exported.contains(a.ToQString().simplified())) << a.ToUtf8();
        }
    }
}

}  // namespace
