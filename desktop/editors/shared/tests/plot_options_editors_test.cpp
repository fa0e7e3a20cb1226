// The isotherm graphs' plot-option editors: the limits follow the automatic-scaling boxes, each
// axis takes its own range, and the linked pairs refuse a minimum above the maximum.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "desktop/editors/shared/plot_options_editors.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Qt keeps references to argc and argv for the application's whole life, so they are static rather
// than locals. An application that already exists in the process is reused, because Qt allows only
// one.
QApplication& PlotApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// Keyboard focus only takes effect in an active window, so the window is shown and activated
// first. The wait is capped at 200 ms and its result ignored, so a slow window manager delays a
// test but does not stop it here.
void FocusOnWidget(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class PlotOptionsEditors : public ::testing::Test {
protected:
    void SetUp() override {
        PlotApp();
        RegisterPlotOptionsTemplates();
    }
    // Types into the field as the user does and leaves it for another; the field's code.
    static int Type(CPlotOptionsEditor& editor, unsigned id, unsigned leaveTo, const char* text) {
        // Works on the real Qt line edit behind the field, so the keystrokes take the same path as
        // a user's.
        auto* edit = qobject_cast<QLineEdit*>(editor.Field(id)->GetControl());
        if (!edit) return -1;
        FocusOnWidget(edit);
        // With the old text selected, the first key replaces it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Leaving the field makes it take and check the text, so the focus has to move before the
        // code is read.
        FocusOnWidget(editor.Field(leaveTo)->GetControl());
        return editor.Field(id)->GetCode();
    }
    // The assertions return from this helper alone; a calling test runs on after a failure here.
    static void Untick(CPlotOptionsEditor& editor, unsigned id) {
        auto* box = qobject_cast<QCheckBox*>(editor.Field(id)->GetControl());
        ASSERT_NE(box, nullptr);
        if (box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_FALSE(box->isChecked());
    }
};

TEST_F(PlotOptionsEditors, LimitsFollowTheirAutomaticBoxes) {
    qvx::CPlotData plot;
    CLinearPlotOptionsEditor editor(plot, nullptr, nullptr, QString());
    const SPlotOptionsForm& f = editor.Form();
    ASSERT_NE(editor.GetWnd(), nullptr);
    editor.GetWnd()->show();
    // Both axes start automatic: no limit can be typed.
    for (unsigned id : {f.xMin, f.xMax, f.yMin, f.yMax})
        EXPECT_FALSE(editor.Field(id)->IsEnabled()) << id;
    // The click reaches the plot through the editor, which works on the caller's record: m_xAuto
    // drops to 0 and both x limits open together.
    Untick(editor, f.xAuto);
    EXPECT_EQ(plot.m_xAuto, 0);
    EXPECT_TRUE(editor.Field(f.xMin)->IsEnabled());
    EXPECT_TRUE(editor.Field(f.xMax)->IsEnabled());
    EXPECT_FALSE(editor.Field(f.yMin)->IsEnabled()) << "y follows its own box";
}

TEST_F(PlotOptionsEditors, EachAxisTakesItsOwnRange) {
    struct {
        const char* what;
        std::function<std::unique_ptr<CPlotOptionsEditor>(qvx::CPlotData&)> make;
        // A number just outside what this editor's x minimum accepts, such as 0 on a logarithmic
        // axis.
        const char* xBelowRange;
        bool xLinked;
    } cases[] = {
        {"linear",
         [](qvx::CPlotData& p) {
             return std::make_unique<CLinearPlotOptionsEditor>(p, nullptr, nullptr, QString());
         },
         "-0.1", true},
        {"log",
         [](qvx::CPlotData& p) {
             return std::make_unique<CLogPlotOptionsEditor>(p, nullptr, nullptr, QString());
         },
         "0", true},
        {"absolute",
         [](qvx::CPlotData& p) {
             return std::make_unique<CAbsLinearPlotOptionsEditor>(p, nullptr, nullptr, QString());
         },
         "-1", false},
        {"absolute log",
         [](qvx::CPlotData& p) {
             return std::make_unique<CAbsLogPlotOptionsEditor>(p, nullptr, nullptr, QString());
         },
         "0", false},
        {"composition",
         [](qvx::CPlotData& p) {
             return std::make_unique<CPressCompPlotOptionsEditor>(p, nullptr, nullptr, QString());
         },
         "1", true},
    };
    for (auto& c : cases) {
        qvx::CPlotData plot;
        // Scaling is switched off before the editor is built, so that the limit fields accept
        // typing.
        plot.m_xAuto = plot.m_yAuto = 0;
        plot.m_xMin = 0.5;
        plot.m_xMax = 0.6;
        if (std::string(c.what) == "composition") {
            plot.m_xMin = 10;
            plot.m_xMax = 20;
        }
        auto editor = c.make(plot);
        const SPlotOptionsForm& f = editor->Form();
        EXPECT_NE(Type(*editor, f.xMin, f.yMin, c.xBelowRange), kFieldValid) << c.what;
        // A y limit of -10000 is the bound of quantities adsorbed; -10001 is past it.
        if (f.yUnit != nullptr && std::string(c.what) != "composition") {
            EXPECT_EQ(Type(*editor, f.yMin, f.xMax, "-10000"), kFieldValid) << c.what;
            EXPECT_NE(Type(*editor, f.yMin, f.xMax, "-10001"), kFieldValid) << c.what;
        }
        // A minimum above the maximum is flagged only where the pair is linked.
        const char* above = std::string(c.what) == "composition" ? "30" : "0.7";
        // 0.7 is above the maximum of 0.6 (30 is above 20 for composition) yet within the field's
        // own range, so only the link between the pair can refuse it.
        const int code = Type(*editor, f.xMin, f.yMin, above);
        // Comparing two booleans checks both directions: linked pairs must refuse the value and
        // unlinked ones must accept it.
        EXPECT_EQ(code != kFieldValid, c.xLinked) << c.what;
    }
}

TEST_F(PlotOptionsEditors, TheRecordTravelsThroughItsStoredForm) {
    qvx::CPlotData plot;
    plot.m_xMax = 0.8;
    CPlotDataRecord record(plot);
    COutStream out;
    record.Write(out);
    EXPECT_EQ(out.Size(), record.GetDataSize());
    // Overwritten after the write, so the 0.8 checked below can only have come from the stream.
    plot.m_xMax = 0.2;
    CInStream in(out.Bytes());
    ASSERT_NE(record.Read(in), 0);
    EXPECT_EQ(plot.m_xMax, 0.8);
}

}  // namespace
