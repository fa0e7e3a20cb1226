// The options forms of the report types as a user reaches them: 6573's own application object and
// main window started as main() starts them, a sample opened from its file, a report type picked
// on its report options page and edited with the Edit button, the sample saved and its report
// drawn in the report window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/base_units.h"
#include "desktop/editors/surface_area/acceptance_band_editor.h"
#include "desktop/editors/surface_area/bet_editor.h"
#include "desktop/editors/surface_area/freundlich_editor.h"
#include "desktop/editors/surface_area/langmuir_editor.h"
#include "desktop/editors/surface_area/temkin_editor.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

// Qm = 10 cm3/g STP of nitrogen at 0.162 nm2 a molecule covers
// 10 x 6.02214e23 x 0.162e-18 / 22414 = 43.5258 m2/g.
constexpr double kMonolayerArea = 43.5258;

class FitOptionsReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    // A nitrogen sample with the report type of the code selected and the isotherm given (relative
    // or absolute pressures).
    QString WriteSample(const QString& name, uint16_t code, bool relative,
                        const std::vector<double>& ps, const std::vector<double>& qs) {
        return WriteNewSample(name, [&](CGasAdsSample& sample) {
            auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
            auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
            if (!options || !cond) return false;
            options->SelectReport(code);
            cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
            cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
            cond->AdsorptivePart(320).Data().densityConversionFactor = 0.0015468;
            cond->PoAndT.bathTemperature.SetValue(77.35);
            return sample.GetCollectedData()->ReplaceIsotherm(relative, ps, qs);
        });
    }
    // The number in the cell drawn after the label's cell on the page; NaN when there is none.
    static double ValueAfter(const QStringList& drawn, unsigned labelId) {
        const qsizetype at = drawn.indexOf(CStr::CStrFromResource(labelId).ToQString().trimmed());
        if (at < 0 || at + 1 >= drawn.size()) return std::nan("");
        bool ok = false;
        const double v = drawn[at + 1].section(' ', 0, 0).toDouble(&ok);
        return ok ? v : std::nan("");
    }
    // The texts the report's page of that title draws.
    QStringList Page(const QString& path, const QString& title) {
        CReportFrame* report = OpenSampleReport(path);
        return report ? PageTexts(*report, title) : QStringList{};
    }
    // The texts every page of the sample's report window draws, page after page.
    QStringList AllPages(const QString& path) {
        CReportFrame* report = OpenSampleReport(path);
        QStringList all;
        if (!report) return all;
        for (const QString& title : PageTitles(*report)) all += PageTexts(*report, title);
        report->close();
        Pump();
        return all;
    }
    // Types the text into a form's number field and leaves the field, as the user does.
    static void TypeInto(QWidget* form, unsigned id, const QString& text) {
        auto* edit = Control<QLineEdit>(form, id);
        ASSERT_NE(edit, nullptr) << "control " << id;
        ASSERT_TRUE(edit->isEnabled()) << "control " << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        Pump();
    }
    static void Tick(QWidget* form, unsigned id) {
        auto* box = Control<QAbstractButton>(form, id);
        ASSERT_NE(box, nullptr) << "control " << id;
        ASSERT_TRUE(box->isEnabled()) << "control " << id;
        QTest::mouseClick(box, Qt::LeftButton);
        Pump();
    }
};

// Every report type the report options list can be edited: its Edit button opens a form with
// controls (in a window of its own or as a dialog), never an empty window, and opening it changes
// nothing in the sample. Only the listings, which keep no options, leave the button disabled.
TEST_F(FitOptionsReachTest, EditOpensAFormForEveryReportTypeOfTheCatalogue) {
    struct SRow {
        QString name;
        bool hasOptions;
    };
    std::vector<SRow> rows;
    const QString path = WriteNewSample("catalogue.SMP", [&](CGasAdsSample& sample) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        if (!options) return false;
        const CReportTypeList& list = options->GetReportList();
        for (int i = 0; i < list.GetCount(); ++i)
            if (CReportTypeBase* t = list.GetTypeAt(i); t && t->IsAvailable())
                rows.push_back({t->GetReportName().ToQString(), t->HasOptionsEditor()});
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    ASSERT_GT(rows.size(), 15u) << "the catalogue's report types";

    CContainer* sample = nullptr;
    CROBaseEditor* reports = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, reports));
    auto* list = Control<QListWidget>(reports->GetWnd(), kCtlReportList);
    auto* edit = Control<QAbstractButton>(reports->GetWnd(), kCtlEditReport);
    ASSERT_TRUE(list && edit);
    EXPECT_FALSE(sample->IsModified()) << "the sample as opened";
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const auto found = list->findItems(row.name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.front()).center());
        Pump();
        EXPECT_EQ(edit->isEnabled(), row.hasOptions);
        if (!edit->isEnabled()) continue;
        // A form shown as a dialog of its own: its controls counted, then cancelled.
        int dialogControls = -1;
        OnNextModal(
            [&](QWidget* modal) {
                dialogControls = static_cast<int>(modal->findChildren<QWidget*>().size());
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            },
            [&] { QTest::mouseClick(edit, Qt::LeftButton); });
        if (dialogControls >= 0) {
            EXPECT_GT(dialogControls, 3);
            EXPECT_EQ(sample->ChildCount(), 0) << "a dialog leaves no window behind";
        } else {
            ASSERT_EQ(sample->ChildCount(), 1);
            CContainer* child = sample->GetChild(0);
            ASSERT_GT(child->ViewCount(), 0) << "an empty window";
            QWidget* form = child->ViewAt(0)->GetWnd();
            int controls = 0;
            for (QWidget* w : form->findChildren<QWidget*>())
                if (w->objectName().startsWith(QStringLiteral("ctl")) && w->isVisible()) ++controls;
            EXPECT_GT(controls, 0) << "the form draws its controls";
            EXPECT_FALSE(sample->IsModified()) << "the form as opened";
            // A second click shows the same window, it opens no other.
            QTest::mouseClick(edit, Qt::LeftButton);
            Pump();
            EXPECT_EQ(sample->ChildCount(), 1);
            child->Close(true);
            Pump();
            ASSERT_EQ(sample->ChildCount(), 0);
        }
        EXPECT_FALSE(sample->IsModified()) << "opening a form changes nothing";
    }
    sample->Close(true);
    Pump();
}

// For each fit report: the option form changed through Edit, the sample saved, and the report
// window calculating with the new options. Each isotherm comes from its model, so the expected
// results are the model's constants.
TEST_F(FitOptionsReachTest, AnEditedFitOptionReachesTheReportWindow) {
    struct SCase {
        QString reportName;
        uint16_t code = 0;
        bool relative = true;  // the pressures are relative, else absolute (mmHg)
        std::vector<double> ps, qs;
        unsigned labelBefore = 0;
        double before = 0;
        std::function<void(QWidget*)> edit;
        unsigned labelAfter = 0;
        double after = 0;
        double tolerance = 0;
    };
    const auto Case = [](const CReportTypeBase& type, bool relative) {
        SCase c;
        c.reportName = type.GetReportName().ToQString();
        c.code = type.GetReportTypeCode();
        c.relative = relative;
        return c;
    };
    std::vector<SCase> cases;
    {
        // BET: the BET equation (Qm 10, C 100) up to 0.2 P/Po, above it 20 % more per 0.1 P/Po:
        // the default fit up to 0.3 reads too much, a fit up to 0.2 the monolayer's area.
        SCase c = Case(CBETReportType(), true);
        for (int i = 0; i <= 12; ++i) {
            const double x = 0.05 + 0.025 * i;
            const double q = 10 * 100 * x / ((1 - x) * (1 - x + 100 * x));
            c.ps.push_back(x);
            c.qs.push_back(x <= 0.2001 ? q : q * (1 + 2 * (x - 0.2)));
        }
        c.labelBefore = c.labelAfter = kTxtBetSurfaceArea;
        c.before = std::nan("");
        c.edit = [](QWidget* form) { TypeInto(form, kCtlBetFitHigh, QStringLiteral("0.2")); };
        c.after = kMonolayerArea;
        c.tolerance = 0.05;
        cases.push_back(std::move(c));
    }
    {
        // Langmuir: q = Qm b P / (1 + b P), Qm 10, b 0.05 per mmHg, up to 100 mmHg; above it the
        // quantity rises by 0.4 % per mmHg more: the calculation up to 100 mmHg finds Qm.
        SCase c = Case(CLangmuirReportType(), false);
        for (double p : {5.0, 10.0, 20.0, 40.0, 60.0, 80.0, 100.0, 150.0, 200.0, 300.0, 400.0}) {
            const double q = 10 * 0.05 * p / (1 + 0.05 * p);
            c.ps.push_back(p);
            c.qs.push_back(p <= 100 ? q : q * (1 + 0.004 * (p - 100)));
        }
        c.labelBefore = c.labelAfter = kTxtLangmuirArea;
        c.before = std::nan("");
        c.edit = [](QWidget* form) { TypeInto(form, kCtlLgFitHigh, QStringLiteral("100")); };
        c.after = kMonolayerArea;
        c.tolerance = 0.05;
        cases.push_back(std::move(c));
    }
    {
        // Freundlich: q = K P^(1/n) with K 2 and n 2; relative to an entered monolayer capacity
        // of 4 the constant reads K / 4 = 0.5.
        SCase c = Case(CFreundlichReportType(), false);
        for (double p : {10.0, 20.0, 50.0, 100.0, 200.0, 400.0}) {
            c.ps.push_back(p);
            c.qs.push_back(2 * std::sqrt(p));
        }
        c.labelBefore = kTxtFreundlichConstant;
        c.before = 2;
        c.edit = [](QWidget* form) {
            Tick(form, kCtlFrCapacityOn);
            TypeInto(form, kCtlFrCapacity, QStringLiteral("4"));
        };
        c.labelAfter = kTxtFreundlichRelativeConstant;
        c.after = 0.5;
        c.tolerance = 0.001;
        cases.push_back(std::move(c));
    }
    {
        // Temkin: q = B ln P + A with B 3 cm3/g STP and A 1 at 77.35 K: RT/B =
        // 77.35 x 0.00831441 / 3 = 0.214373 kJ/mol, and scaled by an entered monolayer capacity
        // of 5, 1.071866.
        SCase c = Case(CTemkinReportType(), false);
        for (double p : {10.0, 20.0, 50.0, 100.0, 200.0, 400.0}) {
            c.ps.push_back(p);
            c.qs.push_back(3 * std::log(p) + 1);
        }
        c.labelBefore = kTxtTemkinResult;
        c.before = 0.214373;
        c.edit = [](QWidget* form) {
            Tick(form, kCtlTkCapacityOn);
            TypeInto(form, kCtlTkCapacity, QStringLiteral("5"));
        };
        c.labelAfter = kTxtTemkinResultHeat;
        c.after = 1.071866;
        c.tolerance = 0.0015;
        cases.push_back(std::move(c));
    }

    // The file keeps each quantity through its dosed amount, which the sample computes back to
    // within about 0.05 %: the results agree with the models' constants to 0.1 %.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.reportName.toStdString());
        const QString path =
            WriteSample(QString::number(c.code) + ".SMP", c.code, c.relative, c.ps, c.qs);
        ASSERT_FALSE(path.isEmpty());
        const QStringList before = AllPages(path);
        const double was = ValueAfter(before, c.labelBefore);
        if (!std::isnan(c.before))
            EXPECT_NEAR(was, c.before, 2 * c.tolerance) << before.join('|').toStdString();
        else
            EXPECT_GT(std::fabs(was - c.after), 10 * c.tolerance) << before.join('|').toStdString();

        CContainer* sample = nullptr;
        CContainer* child = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenOptionsForm(path, c.reportName, sample, child));
        ASSERT_GT(child->ViewCount(), 0);
        QWidget* form = child->ViewAt(0)->GetWnd();
        EXPECT_TRUE(form->isVisible());
        ASSERT_NO_FATAL_FAILURE(c.edit(form));
        EXPECT_TRUE(sample->IsModified());
        ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
        sample->Close(true);
        Pump();

        const QStringList after = AllPages(path);
        EXPECT_NEAR(ValueAfter(after, c.labelAfter), c.after, c.tolerance)
            << after.join('|').toStdString();
    }
}

// The acceptance band's reference quantity in mmol/g, through the program: the form shows the
// stored 400 cm3/g STP as 17.84591 mmol/g and names the unit; 18 typed is 18 mmol/g (403.45 cm3/g
// STP at 22.414 cm3 STP per mmol), which the sample keeps.
TEST_F(FitOptionsReachTest, TheAcceptanceBandTakesItsReferenceInTheAnalystsUnit) {
    std::vector<double> ps, qs;
    for (double x : {0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 0.9}) {
        ps.push_back(x);
        qs.push_back(100 * x);
    }
    const QString path = WriteSample("band.SMP", CManuIsothermReport::kCode, true, ps, qs);
    ASSERT_FALSE(path.isEmpty());
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    units.SetUnit(GasAmountAdsorbed_T::Instance(), 26);
    struct SRestore {
        int16_t code;
        ~SRestore() { CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), code); }
    } restore{was};

    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, CManuIsothermReport().GetReportName().ToQString(), sample, child));
    ASSERT_GT(child->ViewCount(), 0);
    QWidget* form = child->ViewAt(0)->GetWnd();
    auto* second = Control<QAbstractButton>(form, kCtlBandPlot2);
    ASSERT_NE(second, nullptr);
    if (!second->isChecked()) {
        ASSERT_NO_FATAL_FAILURE(Tick(form, kCtlBandPlot2));
    }
    auto* reference = Control<QLineEdit>(form, kCtlBandReference);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->text().trimmed(), QStringLiteral("17.84591"));
    auto* unit = Control<QLabel>(form, kCtlBandReferenceUnits);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), QStringLiteral("mmol/g"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(form, kCtlBandReference, QStringLiteral("18")));
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    sample->Close(true);
    Pump();

    // The sample as saved keeps the stored unit.
    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
    auto* options = PartOf<CReportOptionsBase>(saved, kSubsetReportOptions);
    ASSERT_NE(options, nullptr);
    auto* band =
        dynamic_cast<CManuIsothermReport*>(options->FindReportType(CManuIsothermReport::kCode));
    ASSERT_NE(band, nullptr);
    EXPECT_NEAR(band->referenceValue, 18 * 22.413969, 0.01);
    EXPECT_EQ(band->plotSelected[1], 1);
}

// The validation report checks the Langmuir report: an isotherm whose Langmuir line
// P/Q = 0.1 P - 1 has a negative intercept gives b = slope / intercept = -0.1 per mmHg, and its
// check table names the failed constant while the straight line passes its correlation check.
TEST_F(FitOptionsReachTest, TheValidationReportShowsANegativeLangmuirConstant) {
    std::vector<double> ps = {20, 30, 50, 100, 200}, qs;
    for (double p : ps) qs.push_back(p / (0.1 * p - 1));
    const QString path = WriteNewSample("negative_b.SMP", [&](CGasAdsSample& sample) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!options || !cond) return false;
        options->SelectReport(CLangmuirReportType::kCode);
        options->SelectReport(kCodeValidation);
        auto* validation =
            dynamic_cast<CValidationReportType*>(options->FindReportType(kCodeValidation));
        EXPECT_NE(validation, nullptr);
        if (!validation) return false;
        validation->flags.fill(0);
        validation->flags[CLangmuirReportType::kCode - 100] = 1;
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        return sample.GetCollectedData()->ReplaceIsotherm(false, ps, qs);
    });
    ASSERT_FALSE(path.isEmpty());
    const QStringList drawn = AllPages(path);
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString().trimmed(); };
    const qsizetype constant = drawn.indexOf(text(kTxtLangmuirCheckConstant));
    ASSERT_GE(constant, 0) << drawn.join('|').toStdString();
    ASSERT_LT(constant + 2, drawn.size());
    EXPECT_EQ(drawn[constant + 1], text(kTxtLangmuirConstantNegative));
    EXPECT_GT(drawn.indexOf(text(kTxtLangmuirConstantNegativeNote), constant), constant)
        << drawn.mid(constant, 12).join('|').toStdString();
    const qsizetype correlation = drawn.indexOf(text(kTxtCorrelation), constant);
    ASSERT_GE(correlation, 0);
    EXPECT_EQ(drawn[correlation + 1], text(kTxtCheckPassed));
}

// The options report lists the settings of every selected report type, also of those that had no
// section: Langmuir (its fit range as absolute pressures), Temkin (the fixed monolayer capacity
// entered) and Horvath-Kawazoe (its pore geometry and adsorbent).
TEST_F(FitOptionsReachTest, TheOptionsReportListsTheLangmuirTemkinAndHorvathKawazoeSettings) {
    const QString path = WriteNewSample("options.SMP", [&](CGasAdsSample& sample) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        if (!options) return false;
        for (uint16_t code : {uint16_t(kCodeOptions), CLangmuirReportType::kCode,
                              CTemkinReportType::kCode, uint16_t(kCodeHorvathKawazoe)})
            options->SelectReport(code);
        auto* langmuir =
            dynamic_cast<CLangmuirReportType*>(options->FindReportType(CLangmuirReportType::kCode));
        auto* temkin =
            dynamic_cast<CTemkinReportType*>(options->FindReportType(CTemkinReportType::kCode));
        EXPECT_TRUE(langmuir && temkin);
        if (!langmuir || !temkin) return false;
        langmuir->SetPressureRange(20, 300);
        temkin->useMonolayer = 1;
        temkin->monolayerCapacity = 7.5;
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    const QStringList drawn = AllPages(path);
    const std::string all = drawn.join('|').toStdString();
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString().trimmed(); };
    // Each row's value follows its label.
    const auto valueAfter = [&drawn](const QString& label, qsizetype from) {
        const qsizetype at = drawn.indexOf(label, from);
        return at >= 0 && at + 1 < drawn.size() ? drawn[at + 1] : QString();
    };
    // The options report's page comes last: its sections are the last of their titles.
    const qsizetype langmuir = drawn.lastIndexOf(text(kTxtLangmuirTitle));
    ASSERT_GE(langmuir, 0) << all;
    EXPECT_TRUE(valueAfter(text(kTxtOptFitRange), langmuir).contains(QStringLiteral("20.")))
        << valueAfter(text(kTxtOptFitRange), langmuir).toStdString();
    EXPECT_TRUE(valueAfter(text(kTxtOptFitRange), langmuir).contains(QStringLiteral("300.")));
    const qsizetype temkin = drawn.lastIndexOf(CTemkinReportType().GetTitle().ToQString());
    ASSERT_GE(temkin, 0) << all;
    EXPECT_EQ(valueAfter(text(kTxtTemkinOptMonolayer), temkin), text(1480)) << "yes";
    EXPECT_TRUE(valueAfter(text(kTxtTemkinOptMonolayerValue), temkin).startsWith("7.5000"))
        << valueAfter(text(kTxtTemkinOptMonolayerValue), temkin).toStdString();
    const qsizetype hk = drawn.lastIndexOf(text(kTxtHkName));
    ASSERT_GE(hk, 0) << all;
    EXPECT_EQ(valueAfter(text(kTxtHkGeometry), hk), text(kTxtHkSlit));
    EXPECT_GE(drawn.indexOf(text(kTxtHkAdsorbent), hk), 0);
}

}  // namespace
