// The curve, axis, legend and title dialogs: what they enable, what OK writes and that Cancel
// (and a window closed under them) leaves the graph alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/graph_dialogs.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/tests/viewer_test_support.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Null comes back both when the dialog has no control with this id and when the control is of
// another class. Where either is possible the pointer has to be asserted before use, as the font
// dialog step of the axis test does.
template <typename T>
T* Ctl(QWidget* dlg, int id) {
    return qobject_cast<T*>(FindControl(dlg, id));
}

// The id must exist, since the result of the lookup is used unchecked. QWidget::isEnabled() does
// not depend on visibility, so this also works on the dialogs below that are built but never
// shown.
bool Enabled(QWidget* dlg, int id) {
    return FindControl(dlg, id)->isEnabled();
}

// Runs `act` on the modal dialog that `open` shows, as soon as it is there (at most 5 s); false
// when none came.
bool OnModal(const std::function<void(QWidget*)>& act, const std::function<void()>& open) {
    bool seen = false;
    // Counts only the ticks that found no dialog: 250 ticks of 20 ms make the 5 seconds. On the
    // 250th the timer stops and `seen` stays false.
    int tries = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++tries < 250) return;
        // Stopped before `act` runs, because `act` may spin the event loop itself and a further
        // tick would then run it a second time on the same dialog.
        timer.stop();
        if (!modal) return;
        seen = true;
        act(modal);
        // A dialog that `act` left open, on purpose or because an ASSERT returned early from it,
        // is rejected here. Otherwise its event loop would keep running and open() would not
        // return.
        if (modal->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    // Must start before open(): a modal dialog blocks inside open(), and the ticks are delivered
    // by the event loop that the dialog runs.
    timer.start(20);
    open();
    timer.stop();
    return seen;
}

}  // namespace

TEST(GraphCurveDialog, TheGraphTypeDecidesWhichControlsApply) {
    ViewerTestApp();
    // The style defaults are shared by the whole process. They are reset here so that earlier
    // tests do not matter, and again at the end because this test changes the default line width.
    ResetReportStyleDefaults();
    CRSGraphCurveData curve;
    curve.SetGraphType(3);
    // The line width, which the dialog shows in kCtlWidth. At 2 the line style has to be off; the
    // text "1" below turns it on.
    curve.SetStyleNumber42(2);
    curve.SetStyleByte41(0);
    curve.SetStyleByte40(0);
    CRSGraphCurveDlg dlg(curve, nullptr);
    EXPECT_TRUE(Enabled(&dlg, kCtlMarker));
    EXPECT_TRUE(Enabled(&dlg, kCtlSmoothing));
    EXPECT_FALSE(Enabled(&dlg, kCtlLineStyle)) << "styled pens are drawn at width 1 only";
    EXPECT_FALSE(Enabled(&dlg, kCtlHatch));
    EXPECT_FALSE(Enabled(&dlg, kCtlLabelAnchor)) << "no point labels";
    Ctl<QLineEdit>(&dlg, kCtlWidth)->setText("1");
    // Called by hand after typing the width. The check box and combo box changes further down have
    // no such call, so those controls must update the enabling by themselves.
    dlg.ApplyEnabling();
    EXPECT_TRUE(Enabled(&dlg, kCtlLineStyle));
    // With the default width ticked, the default's width counts.
    SCurveDefaults defaults = GetCurveDefaults();
    // The default is 1 and the typed width 5, so the two give opposite answers: the line style
    // stays enabled only if the dialog reads the default's width once the box is ticked. The
    // default is set before the ticking because that is what triggers the new evaluation.
    defaults.lineWidth = 1;
    SetCurveDefaults(defaults);
    Ctl<QLineEdit>(&dlg, kCtlWidth)->setText("5");
    Ctl<QCheckBox>(&dlg, kCtlDefaultWidth)->setChecked(true);
    EXPECT_TRUE(Enabled(&dlg, kCtlLineStyle));
    EXPECT_FALSE(Enabled(&dlg, kCtlWidth));
    // Bars: only the fill controls.
    Ctl<QComboBox>(&dlg, kCtlGraphType)->setCurrentIndex(0);
    for (int id : {kCtlLineStyle, kCtlMarker, kCtlWidth, kCtlCurveColour, kCtlSmoothing})
        EXPECT_FALSE(Enabled(&dlg, id)) << id;
    for (int id : {kCtlDefaultFill, kCtlHatch, kCtlSecondColour})
        EXPECT_TRUE(Enabled(&dlg, id)) << id;
    // Ticking the default fill takes the hatch out of the user's hands, just as the default width
    // does with the width field.
    Ctl<QCheckBox>(&dlg, kCtlDefaultFill)->setChecked(true);
    EXPECT_FALSE(Enabled(&dlg, kCtlHatch));
    ResetReportStyleDefaults();
}

TEST(GraphCurveDialog, OkWritesTheStyleIntoTheCurveAndItsLinkedCurvesCancelDoesNot) {
    ViewerTestApp();
    CRSGraphCurveData curve;
    curve.SetTitle(CStr(u"Adsorption"));
    // The curve takes over ownership of the linked one; the test reaches it again through
    // GetLinked().
    curve.LinkCurve(std::make_unique<CRSGraphCurveData>());
    curve.SetLineStyle(7);  // unknown to the list
    curve.m_styleByte44 = 6;
    {
        CRSGraphCurveDlg dlg(curve, nullptr);
        // A style that the list does not know is shown as index 0. Showing it must not alter the
        // curve: 7 is still there after Cancel, and only OK replaces it with 0.
        EXPECT_EQ(Ctl<QComboBox>(&dlg, kCtlLineStyle)->currentIndex(), 0);
        Ctl<QComboBox>(&dlg, kCtlGraphType)->setCurrentIndex(2);
        dlg.reject();
    }
    // The type was never set in this test, so 1 is what a new curve starts with. The combo box
    // stood at 2 when the dialog was rejected.
    EXPECT_EQ(curve.m_graphType, 1);
    EXPECT_EQ(curve.m_lineStyle, 7) << "Cancel changes nothing";

    CRSGraphCurveDlg dlg(curve, nullptr);
    // Stands in for the colour dialog, so that the click below opens no modal window. Returning
    // true means that a colour was chosen.
    dlg.chooseColour = [](QColor& c) {
        c = QColor(0x10, 0x20, 0x30);
        return true;
    };
    Ctl<QLineEdit>(&dlg, kCtlCurveTitle)->setText("Desorption");
    Ctl<QComboBox>(&dlg, kCtlGraphType)->setCurrentIndex(2);
    Ctl<QComboBox>(&dlg, kCtlMarker)->setCurrentIndex(5);
    Ctl<QComboBox>(&dlg, kCtlHatch)->setCurrentIndex(2);
    // With this box ticked the default's width would count and the field would be disabled, so it
    // is cleared before the 4 is typed.
    Ctl<QCheckBox>(&dlg, kCtlDefaultWidth)->setChecked(false);
    Ctl<QLineEdit>(&dlg, kCtlWidth)->setText("4");
    Ctl<QPushButton>(&dlg, kCtlCurveColour)->click();
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(curve.GetTitle(), CStr(u"Desorption"));
    EXPECT_EQ(curve.m_marker, 5);
    EXPECT_EQ(curve.m_lineStyle, 0) << "saved as solid";
    EXPECT_EQ(curve.m_styleNumber32, 4) << "index 2 is the cross hatch";
    EXPECT_EQ(curve.m_styleNumber42, 4);
    // Red sits in the lowest byte: 0x10, 0x20 and 0x30 for red, green and blue become 0x302010,
    // the reverse of how QColor's arguments read.
    EXPECT_EQ(curve.m_color, 0x302010);
    EXPECT_EQ(curve.m_styleByte44, 6) << "the anchor goes back unchanged";
    EXPECT_EQ(curve.GetLinked()->m_marker, 5) << "linked curves follow";
    EXPECT_EQ(curve.GetLinked()->m_graphType, 2);

    // Each pair is checked in both directions, so a stored hatch is shown at the index that writes
    // the same hatch back. Index 0 has to be -1 because 0 is itself a hatch, listed at index 5.
    struct SCase {
        int index;
        int32_t hatch;
    } table[] = {{0, -1}, {1, 2}, {2, 4}, {3, 5}, {4, 3}, {5, 0}, {6, 1}};
    for (const auto& c : table) {
        EXPECT_EQ(HatchOfIndex(c.index), c.hatch);
        EXPECT_EQ(HatchIndex(c.hatch), c.index);
    }
}

TEST(GraphAxisDialog, AutoscaledEndsShowTheDrawnLimitsAndOkMakesThemManual) {
    ViewerTestApp();
    CRSGraphAxisData axis(0, 1);
    // The axis record holds the stored limits and the view the drawn ones. The tick choice widens
    // 7.3 to 7.4, so a 7.4 in the dialog can only have come from the view.
    CRSGraphAxisView view(&axis);
    view.SetAutoRange(0, 7.3);
    view.ChooseTicks(10);  // 0 to 7.4
    CRSGraphAxisDlg dlg(axis, &view, nullptr);
    EXPECT_EQ(Ctl<QLineEdit>(&dlg, kCtlMaximum)->text().toDouble(), 7.4);
    EXPECT_FALSE(Ctl<QLineEdit>(&dlg, kCtlMaximum)->isEnabled());
    Ctl<QCheckBox>(&dlg, kCtlAutoMax)->setChecked(false);
    EXPECT_TRUE(Ctl<QLineEdit>(&dlg, kCtlMaximum)->isEnabled()) << "at once";
    // Ticked again so that OK is tested with autoscaling still on: the limit must be stored even
    // though the box is set.
    Ctl<QCheckBox>(&dlg, kCtlAutoMax)->setChecked(true);
    Ctl<QComboBox>(&dlg, kCtlMinorGrid)->setCurrentIndex(2);
    Ctl<QRadioButton>(&dlg, kCtlScaleLog)->setChecked(true);
    // The label font's own dialog: its own font rather than the default style, in red.
    ASSERT_TRUE(OnModal(
        [](QWidget* fonts) {
            auto* own = Ctl<QCheckBox>(fonts, CRptFontDialog::kCtlUseDefault);
            auto* colour = Ctl<QComboBox>(fonts, CFontColorDialog::kCtlColour);
            // A failed ASSERT returns only from this lambda. The dialog is then still visible and
            // OnModal rejects it, so the test fails without hanging.
            ASSERT_TRUE(own && colour);
            // The box means "use the default style", so clearing it gives the label its own font.
            // The colour list is enabled only after that, which is why the order matters.
            own->setChecked(false);
            ASSERT_TRUE(colour->isEnabled());
            colour->setCurrentIndex(colour->findText(QStringLiteral("Red")));
            static_cast<QDialog*>(fonts)->accept();
        },
        [&] { Ctl<QPushButton>(&dlg, kCtlLabelFont)->click(); }))
        << "the label font button opens the font dialog";
    dlg.accept();
    EXPECT_EQ(axis.m_options[2], 1) << "still autoscaled";
    EXPECT_EQ(axis.m_storedMax, 7.4) << "and the drawn limit is now the manual one";
    EXPECT_EQ(axis.m_storedMin, 0);
    EXPECT_EQ(axis.m_options[0], 0) << "logarithmic";
    EXPECT_EQ(axis.m_furtherBytes[2], 2);
    EXPECT_EQ(axis.m_tickFont.m_red, 255);
    EXPECT_EQ(axis.m_furtherNumber, 0x0000FF) << "a red label font turns the axis red";

    CRSGraphAxisData other(2, 2);
    // The view may be null, for an axis that is not drawn at the moment. Cancel must leave the
    // title empty.
    CRSGraphAxisDlg cancelled(other, nullptr, nullptr);
    Ctl<QLineEdit>(&cancelled, kCtlAxisTitle)->setText("changed");
    cancelled.reject();
    EXPECT_TRUE(other.m_title.IsEmpty());
}

TEST(GraphLegendAndTitleDialogs, OkWritesThePositionTitleAndFonts) {
    ViewerTestApp();
    CReportGraphData graph;
    graph.SetLegendMode(4);
    graph.SetTitle(CStr(u"Isotherm"));
    {
        CRSGraphLegendDlg dlg(graph, nullptr);
        EXPECT_TRUE(OnModal(
            [](QWidget* fonts) {
                // This lambda does not close the font dialog; OnModal rejects it afterwards.
                EXPECT_EQ(FindControl(fonts, CFontColorDialog::kCtlColour), nullptr)
                    << "the legend's font has no colour to choose";
            },
            [&] { Ctl<QPushButton>(&dlg, kCtlLegendFont)->click(); }));
        // The position buttons have consecutive ids, and the offset from the first one is the
        // legend mode: mode 4 ticks the fifth button and offset 0 gives the hidden legend.
        EXPECT_TRUE(Ctl<QRadioButton>(&dlg, kCtlLegendPosition + 4)->isChecked());
        Ctl<QRadioButton>(&dlg, kCtlLegendPosition + 0)->setChecked(true);
        dlg.accept();
    }
    EXPECT_EQ(graph.GetLegendMode(), 0) << "hidden";

    CRSGraphTitleDlg dlg(*graph.GetTitleItem(), nullptr);
    EXPECT_EQ(Ctl<QLineEdit>(&dlg, kCtlAxisTitle)->text(), "Isotherm");
    // Replaces the font dialog, as chooseColour does for the curve. The changed size must reach
    // the title item through OK.
    dlg.chooseFont = [](SReportFont& f) {
        f.m_size = 40;
        f.m_usesDefaultStyle = false;
        return true;
    };
    Ctl<QPushButton>(&dlg, kCtlTitleFont)->click();
    Ctl<QLineEdit>(&dlg, kCtlAxisTitle)->setText("BET Surface Area Plot");
    dlg.accept();
    EXPECT_EQ(graph.GetTitleItem()->GetText(), CStr(u"BET Surface Area Plot"));
    EXPECT_EQ(graph.GetTitleItem()->GetFont().m_size, 40);
}

TEST(GraphDialogs, ClosingTheWindowUnderAnOpenDialogEndsItWithThree) {
    ViewerTestApp();
    CReportGraphData graph;
    graph.SetTitle(CStr(u"Isotherm"));
    auto* window = new CReportGraphWin(CStr(u"g"), nullptr);
    window->AttachItem(&graph);
    window->resize(300, 200);
    // The report closes while the title dialog is open.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(window->OpenDialog(), nullptr);
        window->AttachItem(nullptr);
        delete window;
        window = nullptr;
    });
    // OnCommand blocks in the dialog's event loop, and the queued lambda runs there and deletes
    // the window whose method is still executing. After the dialog ends, OnCommand may therefore
    // not touch its members. It still returns true, and the null pointer checked next proves that
    // the lambda ran.
    EXPECT_TRUE(window->OnCommand(CReportGraphWin::kCmdTitleDialog));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(graph.GetTitleItem()->GetText(), CStr(u"Isotherm"));
}
