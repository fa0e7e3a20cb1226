// Report options a form offers, each run as the program runs it: a sample with its isotherm and
// its options saved, the report generated, shown in the report window and exported as text and
// PDF. Each case's numbers come from the isotherm's generating model, worked by hand; where the
// method cannot give a result, the window and the export say why instead of a number.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_energy_kernel.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/shared/value_formats.h"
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
    // Numbers the run must give by hand: given the reopened sample's options (the report types
    // hold the run's results), the report window's number cells and the text export.
    std::function<void(CReportOptionsBase&, const std::vector<double>&, const QString&)> check =
        nullptr;
};

// The report window's cells: the texts as the shared sheet keeps them, and every number.
struct SNumberCells : reportwin::SCells {
    std::vector<double> numbers;
    void SetCellNumber(int, int, double value) override { numbers.push_back(value); }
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

// Whether the text export shows a number within tolerance of the value.
bool ExportHasNumberNear(const QString& exported, double value, double tolerance) {
    static const QRegularExpression number(QStringLiteral("-?\\d+\\.\\d+"));
    for (auto it = number.globalMatch(exported); it.hasNext();)
        if (std::fabs(it.next().captured().toDouble() - value) <= tolerance) return true;
    return false;
}

// Nitrogen on 150 m2/g of patches binding the first layer with 8 kJ/mol and 50 m2/g with
// 12 kJ/mol, written from the BET equation: C = exp((E - 5.57 kJ/mol) / RT) at 77.35 K and a
// monolayer of 22414 / (0.162 nm2 x Avogadro's number) = 0.2297 cm3 STP/m2.
void EnergyPatchIsotherm(std::vector<double>& xs, std::vector<double>& qs) {
    const double rt = 8.314462618e-3 * 77.35;
    const double monolayer = 22414 / (0.162e-18 * 6.02214076e23);
    for (int i = 0; i < 24; ++i) xs.push_back(2e-7 * std::pow(0.04 / 2e-7, i / 23.0));
    for (int i = 0; i <= 20; ++i) xs.push_back(0.05 + 0.025 * i);
    for (double x : xs) {
        double q = 0;
        for (auto [area, energy] : {std::pair{150.0, 8.0}, std::pair{50.0, 12.0}}) {
            const double c = std::exp((energy - 5.57) / rt);
            q += area * monolayer * c * x / ((1 - x) * (1 - x + c * x));
        }
        qs.push_back(q);
    }
}

// Slits of two widths, 300 and 80 m2/g of wall, each filling where the Kelvin equation says
// over a BET film (the slit model's uptake per m2, checked by hand with the shipped model).
void SlitPoreIsotherm(std::vector<double>& xs, std::vector<double>& qs) {
    const qvx::SSlitKernel k = qvx::MakeSlitKernel();
    for (double x : k.pressures) {
        xs.push_back(x);
        qs.push_back(300 * qvx::SlitQuantity(x, k.widths[4]) +
                     80 * qvx::SlitQuantity(x, k.widths[20]));
    }
}

// The DFT run's total area: the known one, and the report window and the text export show it.
template <class T>
void CheckDftArea(CReportOptionsBase& o, const std::vector<double>& window, const QString& exported,
                  double known) {
    auto& dft = Type<T>(o, T::kCode);
    ASSERT_EQ(dft.calcs.size(), 1u);
    const double total = dft.calcs.front()->GetTotalArea();
    EXPECT_NEAR(total, known, 0.01 * known);
    EXPECT_TRUE(std::any_of(window.begin(), window.end(),
                            [&](double v) { return std::fabs(v - total) < 0.01; }))
        << total << " not among the report window's numbers";
    EXPECT_TRUE(ExportHasNumberNear(exported, total, 0.01)) << total << " not in the text export";
}

// A branch of cylinders of known sizes (psdtest::SGenerated: 0.40 cm3/g around 60 A) on the
// thickness curve a case selects, emptying (desorption) or filling (adsorption) where that case's
// Kelvin equation says: its meniscus and its correction's added width.
std::function<void(std::vector<double>&, std::vector<double>&)> GeneratedBranch(
    int curve, double shift, bool adsorption = false, double meniscus = 1) {
    return [=](std::vector<double>& xs, std::vector<double>& qs) {
        psdtest::SGenerated gen;
        gen.t = qvx::CThicknessFunction(curve);
        gen.shift = shift;
        gen.meniscus = meniscus;
        const std::vector<double> falling = gen.Pressures(40, 2000, 15);
        xs.assign(falling.rbegin(), falling.rend());
        if (!adsorption) xs.insert(xs.end(), falling.begin() + 1, falling.end());
        for (double x : xs) qs.push_back(gen.Quantity(x));
    };
}

std::function<void(CReportOptionsBase&)> BjhOptions(int curve, int correction,
                                                    uint16_t code = kCodeBjhDesorption,
                                                    double openFraction = 0) {
    return [=](CReportOptionsBase& o) {
        auto& bjh = Type<CBJHBaseReportType>(o, code);
        bjh.outputs.fill(0);
        bjh.outputs[0] = 1;  // the tabular page
        bjh.thicknessCurve = static_cast<uint16_t>(curve);
        bjh.correction = static_cast<uint16_t>(correction);
        bjh.poreFraction = openFraction;
    };
}

// The generated 0.40 cm3/g of pores: the run's cumulative volume, the same number in the report
// window and, as the page formats it, in the text export.
void CheckGeneratedVolume(CReportOptionsBase& o, const std::vector<double>& window,
                          const QString& exported) {
    auto& bjh = Type<CBJHBaseReportType>(
        o, o.IsSelected(kCodeBjhAdsorption) ? kCodeBjhAdsorption : kCodeBjhDesorption);
    const double total = bjh.GetCumulativePoreVolume();
    EXPECT_NEAR(total, psdtest::kTotalVolume, 0.015);
    // The tabular page's cumulative column, in cm3/g with six decimals; its last row the total.
    EXPECT_TRUE(std::any_of(window.begin(), window.end(),
                            [&](double v) { return std::fabs(v - total) < 1e-6; }))
        << total << " not among the report window's numbers";
    EXPECT_TRUE(exported.contains(QString::number(total, 'f', 6)))
        << total << " not in the text export";
}

TEST(ReportOptionCases, EachOptionGivesItsHandValueOrItsReasonInTheWindowAndTheExports) {
    reportwin::App();
    std::vector<SCase> cases = {
        {"BET, default fit range",
         kCodeBet,
         BetIsotherm,
         [](CReportOptionsBase&) {},
         {CStr(u"435.2")},
         {Text(kTxtFitRangeClipped), CStr(u"report's pressure range")}},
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
        {"BET, fit range below 0.05 partly cut by the pressure range",
         kCodeBet,
         BetIsotherm,
         [](CReportOptionsBase& o) {
             auto& bet = Type<CBETReportType>(o, kCodeBet);
             bet.SetFitRange(0.005, 0.05);
             bet.pressureRange.Set(0.02, 0.30, 1);
         },
         // The three points left still give the model's area; the page names both ranges.
         {CStr(u"435.2"), CStr(u"holds 5 points, but only 3 of them lie in the report's pressure "
                               u"range")},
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
    // Each thickness curve and each correction the BJH form offers, on the desorption branch its
    // own Kelvin equation generates.
    using Thick = qvx::CThicknessFunction;
    using Bjh = qvx::CBJHCalc;
    const struct {
        const char* what;
        int curve, correction;
        double shift;
    } bjhCases[] = {
        {"BJH, Harkins-Jura, standard", Thick::eHarkinsJura, Bjh::eStandard, 0},
        {"BJH, Harkins-Jura, Faas", Thick::eHarkinsJura, Bjh::eFaas, 0},
        {"BJH, Harkins-Jura, Kruk-Jaroniec-Sayari (d + 0.3 nm)", Thick::eHarkinsJura,
         Bjh::eKrukJaroniecSayari, 6},
        {"BJH, Halsey, standard", Thick::eHalsey, Bjh::eStandard, 0},
        {"BJH, Broekhoff-de Boer, standard", Thick::eBroekhoffDeBoer, Bjh::eStandard, 0},
        {"BJH, Kruk-Jaroniec-Sayari thickness, standard", Thick::eKrukJaroniecSayari,
         Bjh::eStandard, 0},
        {"BJH, carbon black thickness, standard", Thick::eCarbonBlack, Bjh::eStandard, 0},
    };
    // The adsorption form's fraction of pores open at both ends: 0 fills every pore through a
    // hemispherical meniscus, 1 through the cylindrical one at half the Kelvin radius.
    for (const double open : {0.0, 1.0})
        cases.push_back({open == 0 ? "BJH adsorption, no pores open at both ends"
                                   : "BJH adsorption, every pore open at both ends",
                         kCodeBjhAdsorption,
                         GeneratedBranch(Thick::eHarkinsJura, 0, true, 1 + open),
                         BjhOptions(Thick::eHarkinsJura, Bjh::eStandard, kCodeBjhAdsorption, open),
                         {},
                         {},
                         CheckGeneratedVolume});
    for (const auto& b : bjhCases)
        cases.push_back({b.what,
                         kCodeBjhDesorption,
                         GeneratedBranch(b.curve, b.shift),
                         BjhOptions(b.curve, b.correction),
                         {},
                         {},
                         CheckGeneratedVolume});
    // Each pore geometry the Horvath-Kawazoe form offers, nitrogen in "Carbon-Graphite (HK)".
    // By hand (a separate script of the published equations with CODATA constants and the
    // Kirkwood-Muller constants, N2 3.0 A, 2.574 A, 6.71e14 /cm2, 1.76e-24 cm3, 3.6e-29 cm3;
    // adsorbent 3.4 A, 2.918 A, 3.845e15 /cm2, 1.02e-24 cm3, 1.35e-28 cm3; the sample's 77.3 K):
    // - slit (Horvath-Kawazoe): at L = 12 A between nuclei ln(P/Po) = -9.099892;
    // - cylinder (Saito-Foley, the series to 200 terms): at L = 14 A ln(P/Po) = -14.927900;
    // - sphere (Cheng-Yang): the Lennard-Jones energy (sigma = d0) of a molecule inside a cavity
    //   of radius L = 20 A whose wall holds 4 pi L^2 adsorbent atoms and 4 pi (L - d0)^2
    //   adsorptive molecules, averaged over the cavity's volume by numerical quadrature
    //   (Simpson, 1000 x 1000 steps), not from the closed form: ln(P/Po) = -16.176935. The
    //   energy changes slowly with the width here, so the program's rounded Kirkwood-Muller
    //   constant (4.9098e-6 for 6 m c^2 = 4.9123e-6 erg) moves the width by 0.008 A: 0.01 A.
    // The report gives the effective width, L less the adsorbent's 3.4 A.
    const struct {
        const char* what;
        uint16_t geometry;
        double x, width;
        int16_t lengthUnit;  // 1 angstrom, 0 nanometre
        double tolerance = 0.005;
    } hkCases[] = {
        {"HK, slit", qvx::CHKCalc::eSlit, 1.1167782211366135e-4, 8.6, 1},
        {"HK, slit, widths in nm", qvx::CHKCalc::eSlit, 1.1167782211366135e-4, 8.6, 0},
        {"HK, cylinder", qvx::CHKCalc::eCylinder, 3.2877258271975767e-07, 10.6, 1},
        {"HK, sphere", qvx::CHKCalc::eSphere, 9.428583758275329e-08, 16.6, 1, 0.01},
    };
    for (const auto& h : hkCases)
        cases.push_back({h.what,
                         CHKReportType::kCode,
                         [x = h.x](std::vector<double>& xs, std::vector<double>& qs) {
                             double q = 50;
                             for (double p : {x / 100, x / 10, x, x * 10, x * 100, 0.15}) {
                                 xs.push_back(p);
                                 qs.push_back(q);
                                 q += 20;
                             }
                         },
                         [g = h.geometry, unit = h.lengthUnit](CReportOptionsBase& o) {
                             CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), unit);
                             auto& hk = Type<CHKReportType>(o, CHKReportType::kCode);
                             hk.reportOutputs = {1, 0, 0, 0};
                             hk.poreGeometry = g;
                             hk.physParams.selectedAdsorbent = 3;
                         },
                         {Text(h.geometry == qvx::CHKCalc::eSlit       ? kTxtHkSlit
                               : h.geometry == qvx::CHKCalc::eCylinder ? kTxtHkCylinder
                                                                       : kTxtHkSphere)},
                         {},
                         [width = h.width, hand = h.x, within = h.tolerance](
                             CReportOptionsBase& o, const std::vector<double>& window,
                             const QString& exported) {
                             auto& hk = Type<CHKReportType>(o, CHKReportType::kCode);
                             std::vector<double> x, widths;
                             ASSERT_TRUE(hk.GetColumnValues(x, CHKReportType::kColRelative, 0));
                             ASSERT_TRUE(hk.GetColumnValues(widths, CHKReportType::kColWidth, 0));
                             // The point nearest the hand pressure (the sample file keeps it to its
                             // own precision).
                             size_t at = 0;
                             for (size_t k = 1; k < x.size(); ++k)
                                 if (std::fabs(x[k] - hand) < std::fabs(x[at] - hand)) at = k;
                             ASSERT_LT(at, widths.size());
                             EXPECT_NEAR(x[at], hand, 1e-6 * hand);
                             EXPECT_NEAR(widths[at], width, within);
                             // The hand width in the unit the page shows, to its three decimals.
                             const double shown = DPoreWidth3::Formatter().ToDisplayUnits(width);
                             const double tolerance =
                                 DPoreWidth3::Formatter().ToDisplayUnits(within + 0.001);
                             EXPECT_TRUE(std::any_of(
                                 window.begin(), window.end(),
                                 [&](double v) { return std::fabs(v - shown) < tolerance; }))
                                 << shown << " not among the report window's numbers";
                             EXPECT_TRUE(ExportHasNumberNear(exported, shown, tolerance))
                                 << shown << " not in the text export";
                         }});
    // The DFT models the program ships, found as the program finds them in its models folder;
    // the options name none, so each report takes the model of the sample's gas.
    QTemporaryDir models;
    ASSERT_TRUE(models.isValid());
    ASSERT_TRUE(qvx::WriteSlitKernelFile(models.path().toStdString()));
    ASSERT_TRUE(qvx::WriteEnergyKernelFile(models.path().toStdString()));
    CDFTModelList::GetInstance().Clear();
    CDFTModelList::GetInstance().Load(models.path().toStdString());
    struct SClearModels {
        ~SClearModels() { CDFTModelList::GetInstance().Clear(); }
    } clearModels;
    cases.push_back({"DFT pore size, the shipped slit model",
                     CDFTPoreSizeReportType::kCode,
                     SlitPoreIsotherm,
                     [](CReportOptionsBase&) {},
                     {},
                     {},
                     [](CReportOptionsBase& o, const std::vector<double>& w, const QString& e) {
                         CheckDftArea<CDFTPoreSizeReportType>(o, w, e, 380);
                     }});
    cases.push_back({"DFT surface energy, the shipped energy model",
                     CDFTSurfaceEnergyReportType::kCode,
                     EnergyPatchIsotherm,
                     [](CReportOptionsBase&) {},
                     {},
                     {},
                     [](CReportOptionsBase& o, const std::vector<double>& w, const QString& e) {
                         CheckDftArea<CDFTSurfaceEnergyReportType>(o, w, e, 200);
                     }});
    const auto lengthUnit = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        struct SRestoreUnit {
            decltype(lengthUnit) unit;
            ~SRestoreUnit() { CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), unit); }
        } restoreUnit{lengthUnit};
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
            cond->AdsorptivePart(320).Data().densityConversionFactor = kNitrogenDensity;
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
        SNumberCells window;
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
        if (c.check) c.check(*options, window.numbers, exported);
        for (const CStr& a : c.absent) {
            EXPECT_FALSE(window.Has(a)) << a.ToUtf8();
            EXPECT_FALSE(exported.contains(a.ToQString().simplified())) << a.ToUtf8();
        }
    }
}

}  // namespace
