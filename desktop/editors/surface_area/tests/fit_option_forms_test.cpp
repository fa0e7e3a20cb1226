// The option forms of the BET, Langmuir, Freundlich and Temkin reports: what each box switches on
// and off, the limits of their numbers, and values that reach the report's options.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/editors/surface_area/bet_editor.h"
#include "desktop/editors/surface_area/freundlich_editor.h"
#include "desktop/editors/surface_area/langmuir_editor.h"
#include "desktop/editors/surface_area/temkin_editor.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

void FormsApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterBETEditorTemplates();
    RegisterLangmuirEditorTemplates();
    RegisterFreundlichEditorTemplates();
    RegisterTemkinEditorTemplates();
}

template <typename W>
W* FormControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Types the text into the number field and leaves it, as the user does.
void TypeInto(const CMMBaseView& view, unsigned id, const QString& text) {
    auto* edit = FormControl<QLineEdit>(view, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

void Click(const CMMBaseView& view, unsigned id) {
    auto* box = FormControl<QAbstractButton>(view, id);
    ASSERT_NE(box, nullptr) << id;
    ASSERT_TRUE(box->isEnabled()) << id;
    const bool was = box->isChecked();
    box->click();
    ASSERT_NE(box->isChecked(), was) << id;
}

// The reports' options with every box ticked, so that each click below clears one.
struct SReports {
    SReports() {
        bet.outputs = {1, 1, 1, 1};
        bet.plotSwitches = {0, 0, 1, 1, 0, 0};
        langmuir.resultsTable = langmuir.langmuirPlot = langmuir.isothermPlot = 1;
        langmuir.langmuirPlotOptions.xAuto = langmuir.isothermPlotOptions.xAuto = 0;
        langmuir.isothermPlotOptions.yAuto = 0;
        freundlich.logPlotSelected = freundlich.isothermPlotSelected = 1;
        freundlich.logPlot.m_xAuto = freundlich.isothermPlot.m_xAuto = 0;
        freundlich.isothermPlot.m_yAuto = freundlich.logPlot.m_yAuto = 0;
        temkin.temkinPlotSelected = temkin.isothermPlotSelected = 1;
        temkin.temkinPlot.m_xAuto = temkin.temkinPlot.m_yAuto = 0;
        temkin.isothermPlot.m_xAuto = 0;
    }
    CBETReportType bet;
    CLangmuirReportType langmuir;
    CFreundlichReportType freundlich;
    CTemkinReportType temkin;
};

std::unique_ptr<CMMIEditor> OpenForm(SReports& r, uint16_t code) {
    if (code == kCodeBet)
        return std::make_unique<CBETEditor>(CBETReportType::kEditorTemplate, nullptr, r.bet);
    if (code == CLangmuirReportType::kCode)
        return std::make_unique<CLangmuirEditor>(CLangmuirReportType::kEditorTemplate, nullptr,
                                                 r.langmuir);
    if (code == CFreundlichReportType::kCode)
        return std::make_unique<CFreundlichEditor>(CFreundlichReportType::kEditorTemplate, nullptr,
                                                   r.freundlich);
    return std::make_unique<CTemkinEditor>(CTemkinReportType::kEditorTemplate, nullptr, r.temkin);
}

bool Enabled(const CMMBaseView& view, unsigned id) {
    QWidget* w = view.GetWnd()->findChild<QWidget*>(QString("ctl%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w && w->isEnabled();
}

TEST(FitOptionForms, EachBoxSwitchesItsOwnFieldsOnlyOff) {
    FormsApp();
    struct SCase {
        uint16_t code;
        unsigned clicked;
        std::vector<unsigned> off, on;
    };
    const SCase cases[] = {
        // Each BET plot's box: its overlay, autoscale boxes and axis numbers go, the other
        // plot's stay.
        {kCodeBet,
         kCtlBetPlot,
         {kCtlBetOverlay, kCtlBetXAuto, kCtlBetYAuto, kCtlBetXMin, kCtlBetXMax, kCtlBetYMin,
          kCtlBetYMax},
         {kCtlBetIsoXAuto, kCtlBetIsoXMin}},
        {kCodeBet,
         kCtlBetIsotherm,
         {kCtlBetIsoOverlay, kCtlBetIsoXAuto, kCtlBetIsoYAuto, kCtlBetIsoXMin, kCtlBetIsoXMax,
          kCtlBetIsoYMin, kCtlBetIsoYMax},
         {kCtlBetXAuto, kCtlBetXMin}},
        // Autoscaling the isotherm's x axis: its x ends go, its y ends stay.
        {kCodeBet, kCtlBetIsoXAuto, {kCtlBetIsoXMin, kCtlBetIsoXMax}, {kCtlBetIsoYMin}},
        {CLangmuirReportType::kCode,
         kCtlLgIsoXAuto,
         {kCtlLgIsoXMin, kCtlLgIsoXMax},
         {kCtlLgIsoYMin, kCtlLgIsoYMax}},
        // The Freundlich log plot's numbers follow its output box; the isotherm plot's do not.
        {CFreundlichReportType::kCode, kCtlFrLogPlot, {kCtlFrXMin, kCtlFrXMax, kCtlFrXAuto}, {}},
        {CFreundlichReportType::kCode,
         kCtlFrIsotherm,
         {kCtlFrIsoXAuto, kCtlFrIsoOverlay},
         {kCtlFrIsoXMin, kCtlFrIsoXMax, kCtlFrIsoYMin}},
        {CTemkinReportType::kCode,
         kCtlTkPlot,
         {kCtlTkXMin, kCtlTkYMax, kCtlTkXAuto, kCtlTkOverlay},
         {kCtlTkIsoXMin}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " box " << c.clicked);
        SReports r;
        std::unique_ptr<CMMIEditor> form = OpenForm(r, c.code);
        form->GetWnd()->show();
        for (unsigned id : c.off) EXPECT_TRUE(Enabled(*form, id)) << id << " before";
        Click(*form, c.clicked);
        for (unsigned id : c.off) EXPECT_FALSE(Enabled(*form, id)) << id;
        for (unsigned id : c.on) EXPECT_TRUE(Enabled(*form, id)) << id;
    }
}

// Ticked again, a BET plot's axis numbers come back as their autoscale boxes say: the isotherm
// plot's x axis autoscaled keeps its numbers off, its y axis gets them back.
TEST(FitOptionForms, ABetPlotTickedAgainEnablesTheNumbersOfItsFixedAxesOnly) {
    FormsApp();
    SReports r;
    r.bet.plotSwitches[CBETReportType::kIsothermAutoX] = 1;
    CBETEditor form(CBETReportType::kEditorTemplate, nullptr, r.bet);
    form.GetWnd()->show();
    EXPECT_FALSE(Enabled(form, kCtlBetIsoXMin));
    Click(form, kCtlBetIsotherm);
    EXPECT_FALSE(Enabled(form, kCtlBetIsoYMin));
    Click(form, kCtlBetIsotherm);
    EXPECT_TRUE(Enabled(form, kCtlBetIsoXAuto));
    EXPECT_FALSE(Enabled(form, kCtlBetIsoXMin));
    EXPECT_FALSE(Enabled(form, kCtlBetIsoXMax));
    EXPECT_TRUE(Enabled(form, kCtlBetIsoYMin));
    EXPECT_TRUE(Enabled(form, kCtlBetIsoYMax));
}

TEST(FitOptionForms, NumbersOutsideTheirLimitsAreRefused) {
    FormsApp();
    struct SCase {
        uint16_t code;
        unsigned id;
        const char* typed;
        bool accepted;
    };
    const SCase cases[] = {
        {kCodeBet, kCtlBetFitHigh, "0.2", true},
        {kCodeBet, kCtlBetFitHigh, "1.5", false},
        {CLangmuirReportType::kCode, kCtlLgFitHigh, "1001", false},
        {CFreundlichReportType::kCode, kCtlFrCapacity, "0", false},
        {CFreundlichReportType::kCode, kCtlFrCapacity, "1000", false},
        {CFreundlichReportType::kCode, kCtlFrCapacity, "0.0001", true},
        {CFreundlichReportType::kCode, kCtlFrCapacity, "999.9999", true},
        {CFreundlichReportType::kCode, kCtlFrXMin, "-6", false},
        {CFreundlichReportType::kCode, kCtlFrXMin, "-5", true},
        {CFreundlichReportType::kCode, kCtlFrXMax, "3", true},
        // Four decimals fit the log plot's y ends.
        {CFreundlichReportType::kCode, kCtlFrYMin, "-3.2525", true},
        {CTemkinReportType::kCode, kCtlTkXMin, "-13", false},
        {CTemkinReportType::kCode, kCtlTkHeat, "0", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " field " << c.id << " " << c.typed);
        SReports r;
        r.freundlich.relativeToMonolayer = r.temkin.useHeat = 1;
        std::unique_ptr<CMMIEditor> form = OpenForm(r, c.code);
        form->GetWnd()->show();
        ASSERT_TRUE(Enabled(*form, c.id));
        TypeInto(*form, c.id, QString::fromLatin1(c.typed));
        EXPECT_EQ(!form->HasErrorField(), c.accepted);
    }
}

TEST(FitOptionForms, TypedValuesReachTheReportsOptions) {
    FormsApp();
    SReports r;
    {
        CBETEditor bet(CBETReportType::kEditorTemplate, nullptr, r.bet);
        bet.GetWnd()->show();
        TypeInto(bet, kCtlBetFitLow, "0.1");
        TypeInto(bet, kCtlBetFitHigh, "0.25");
    }
    EXPECT_DOUBLE_EQ(r.bet.fitLow, 0.1);
    EXPECT_DOUBLE_EQ(r.bet.fitHigh, 0.25);
    {
        CFreundlichEditor freundlich(CFreundlichReportType::kEditorTemplate, nullptr, r.freundlich);
        freundlich.GetWnd()->show();
        EXPECT_FALSE(Enabled(freundlich, kCtlFrCapacity)) << "the capacity follows its box";
        Click(freundlich, kCtlFrCapacityOn);
        TypeInto(freundlich, kCtlFrCapacity, "4");
    }
    EXPECT_EQ(r.freundlich.relativeToMonolayer, 1);
    EXPECT_DOUBLE_EQ(r.freundlich.monolayerCapacity, 4);
}

TEST(FitOptionForms, AHeatBelowItsRangeShowsAsTheLowestValue) {
    FormsApp();
    CTemkinReportType temkin;
    temkin.heatOfAdsorption = 0;
    temkin.useHeat = 1;
    CTemkinEditor form(CTemkinReportType::kEditorTemplate, nullptr, temkin);
    EXPECT_DOUBLE_EQ(temkin.heatOfAdsorption, DHeatOfAdsorption::Formatter().GetMinimum());
    auto* heat = FormControl<QLineEdit>(form, kCtlTkHeat);
    ASSERT_NE(heat, nullptr);
    EXPECT_EQ(heat->text().trimmed(), QStringLiteral("0.001"));
}

}  // namespace
