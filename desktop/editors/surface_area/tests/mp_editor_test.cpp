// The MP option forms as real windows driven through their controls: the outputs list named by
// the plots' kinds, the column chooser that keeps the fixed columns, the plot form opened beside
// the options with its kind and second-curve lists and the display switch that stays on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include "desktop/editors/report_editors.h"
#include "desktop/editors/surface_area/mp_editor.h"
#include "desktop/editors/surface_area/surface_area_editors.h"
#include "desktop/ui/container.h"

namespace {

void MPEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterMPEditorTemplates();
}

void MPPump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename W>
W* MPControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// A container whose own form is the MP options form.
struct SMPOptionsRecord : IContainerRecord {
    explicit SMPOptionsRecord(CMPMethodReportType& t) : type(t) {}
    CMPMethodReportType& type;
    CMPEditor* editor = nullptr;
    int GetSubsetId() const override { return CMPMethodReportType::kSubsetId; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override {
        editor = new CMPEditor(kMpOptionsTemplate, c, type);
        return true;
    }
    bool Create() override { return true; }
};

void MPClose(CContainer* c) {
    c->SetModified(false);
    c->CloseFrame();
    MPPump();
}

}  // namespace

TEST(MPEditor, TheOutputsListTicksAndNamesTheOutputs) {
    MPEditorApp();
    CMPMethodReportType type;
    type.outputs = {1, 0, 1, 0, 0, 1};
    type.plots[3].kind = MPPlotData::kImported;  // no quantity of its own: not listed
    CMPEditor ed(kMpOptionsTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* list = MPControl<QListWidget>(ed, kCtlMpOutputs);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), CStr::CStrFromResource(kTxtMPTabular).ToQString());
    EXPECT_EQ(list->item(2)->text(),
              CStr::CStrFromResource(kTxtMPTabular + 2).ToQString())  // plot 2, kind 3
        << list->item(2)->text().toStdString();
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);

    list->setCurrentRow(1);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(type.outputs[1], 1);
    EXPECT_EQ(type.outputs[5], 1) << "the summary switch is not an output of the list";
    EXPECT_TRUE(ed.IsModified());

    // The thickness curve: Halsey is button 0.
    MPControl<QAbstractButton>(ed, kCtlMpThickness)->click();
    EXPECT_EQ(type.thicknessCurve, 0);
}

TEST(MPEditor, TheColumnChooserKeepsTheFixedColumnsAndCancelRestores) {
    MPEditorApp();
    CMPMethodReportType type;
    CMPEditor ed(kMpOptionsTemplate, nullptr, type);
    ed.editColumns = [](std::array<uint16_t, 6>& codes) {
        codes = {5, 5, 6, 0, 0, 0};
        return true;
    };
    ASSERT_TRUE(ed.OpenOutputEditor(0));
    EXPECT_EQ(type.columns.codes, (std::array<uint16_t, 6>{8, 9, 6, 0, 0, 0}));
    EXPECT_TRUE(ed.IsModified());
    ed.editColumns = [](std::array<uint16_t, 6>& codes) {
        codes = {8, 9, 1, 1, 1, 1};
        return false;
    };
    EXPECT_FALSE(ed.OpenOutputEditor(0));
    EXPECT_EQ(type.columns.codes, (std::array<uint16_t, 6>{8, 9, 6, 0, 0, 0}))
        << "a cancelled chooser leaves the columns";
}

TEST(MPEditor, ThePlotFormKeepsItsListsAndOneDisplaySwitchOn) {
    MPEditorApp();
    CMPMethodReportType type;
    type.outputs = {1, 1, 1, 1, 1, 0};
    SMPOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    ASSERT_NE(record.editor, nullptr);
    CMPEditor& ed = *record.editor;
    ASSERT_TRUE(ed.OpenOutputEditor(1));
    ASSERT_TRUE(ed.OpenOutputEditor(1));
    ASSERT_EQ(c->ChildCount(), 1) << "the open plot form comes to the top";
    EXPECT_FALSE(ed.OpenOutputEditor(5));
    auto* plot = dynamic_cast<CMPPlotEditor*>(c->GetChild(0)->ViewAt(0));
    ASSERT_NE(plot, nullptr);
    auto* kind = MPControl<QComboBox>(*plot, kCtlMpPlotKind);
    auto* overlay = MPControl<QComboBox>(*plot, kCtlMpOverlay);
    ASSERT_TRUE(kind && overlay);
    EXPECT_EQ(kind->count(), 4);
    // Kind 2: every second curve but its own, the imported ones included.
    EXPECT_EQ(overlay->count(), 6);

    // Choosing the second curve's kind as the plot's own resets the second curve.
    type.plots[0].overlay = MPPlotData::kCumArea;
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);  // pore volume distribution
    EXPECT_EQ(type.plots[0].overlay, MPPlotData::kCumArea)
        << "another kind: the second curve stays";
    QTest::keyClick(kind, Qt::Key_Down);  // cumulative surface area
    MPPump();
    EXPECT_EQ(type.plots[0].kind, MPPlotData::kCumArea);
    EXPECT_EQ(type.plots[0].overlay, MPPlotData::kNoOverlay);
    EXPECT_EQ(overlay->count(), 5) << "a surface-area plot offers no imported distributions";
    EXPECT_EQ(overlay->findText(CMPMethodReportType::GetOverlayName(6).ToQString()), -1);
    auto* list = MPControl<QListWidget>(ed, kCtlMpOutputs);
    EXPECT_EQ(list->item(1)->text(), CStr::CStrFromResource(kTxtMPTabular + 3).ToQString())
        << "the options form names the plot by its new kind";

    // Clearing the second display switch while the first is clear sets it again.
    auto* first = MPControl<QAbstractButton>(*plot, kCtlMpShowFirst);
    auto* second = MPControl<QAbstractButton>(*plot, kCtlMpShowSecond);
    ASSERT_TRUE(first && second);
    first->click();
    EXPECT_EQ(type.plots[0].plot.m_showFirst, 0);
    second->click();
    EXPECT_EQ(type.plots[0].plot.m_showSecond, 1);
    EXPECT_TRUE(second->isChecked());

    // Revert puts the plot back as it was when the form opened.
    plot->Revert();
    EXPECT_EQ(type.plots[0].kind, MPPlotData::kCumVolume);
    EXPECT_EQ(type.plots[0].plot.m_showFirst, 1);
    EXPECT_EQ(kind->currentText(), CMPMethodReportType::GetOverlayName(2).ToQString());
    plot->SetModified(false);
    ed.SetModified(false);
    MPClose(c);
}

TEST(MPEditor, TheReportTypeOpensItsRegisteredForm) {
    MPEditorApp();
    RegisterReportEditors();
    CMPMethodReportType type;
    SMPOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    const int child = c->OpenChild(record.editor);
    ASSERT_GE(child, 0);
    EXPECT_TRUE(type.OpenOptionsEditor(*c->GetChild(child)));
    ASSERT_EQ(c->GetChild(child)->ViewCount(), 1);
    EXPECT_NE(dynamic_cast<CMPEditor*>(c->GetChild(child)->ViewAt(0)), nullptr);
    MPClose(c);
}
