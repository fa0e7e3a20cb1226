// The f-plot options form: a chosen reference sample's adsorption points are copied into the
// options; a file that is no sample leaves the reference as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "desktop/editors/surface_area/f_plot_editor.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"

namespace {

template <typename W>
W* FpControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

}  // namespace

TEST(FPlotEditor, AChosenReferenceSampleGivesItsAdsorptionPoints) {
    reportwin::App();
    RegisterFPlotEditorTemplates();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFileManager manager{CStr(u"6573")};
    CFileManager* before = GetProgramFileManager();
    SetProgramFileManager(&manager);
    const reportwin::SRegisteredParts registered;
    const QString referencePath = dir.filePath("reference.smp");
    {
        CGasAdsSample sample(&manager, CFileSpec(CStr::FromQString(referencePath)),
                             kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, {0.05, 0.1, 0.2, 0.3},
                                                               {10, 12, 15, 18}));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    const QString junk = dir.filePath("junk.smp");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a sample file");
    }

    CFPlotReportType type;
    type.reference = {{0.5, 1.0}};
    CFPlotEditor ed(CFPlotReportType::kEditorTemplate, nullptr, type);
    ed.GetWnd()->show();
    EXPECT_FALSE(ed.TakeReference(junk));
    ASSERT_EQ(type.reference.size(), 1u) << "no sample: the reference stays";
    EXPECT_TRUE(type.referenceSample.GetFullPath().IsEmpty());

    const auto chooser = CFPlotEditor::Chooser();
    CFPlotEditor::Chooser() = [&referencePath](const QString&) { return QString(referencePath); };
    FpControl<QAbstractButton>(ed, kCtlFpBrowse)->click();
    ASSERT_EQ(type.reference.size(), 4u);
    EXPECT_NEAR(type.reference[0].m_x, 0.05, 1e-9);
    EXPECT_NEAR(type.reference[3].m_y, 18, 1e-9);
    EXPECT_EQ(type.referenceSample.GetFullPath().ToQString(), referencePath);
    EXPECT_EQ(FpControl<QLabel>(ed, kCtlFpReferencePath)->text(), referencePath);
    EXPECT_TRUE(ed.IsModified());

    // The overlay box and the axes follow the graph output.
    FpControl<QAbstractButton>(ed, kCtlFpGraph)->click();
    EXPECT_EQ(type.graphSelected, 0);
    EXPECT_FALSE(FpControl<QWidget>(ed, kCtlFpOverlay)->isEnabled());
    EXPECT_FALSE(FpControl<QWidget>(ed, kCtlFpXAuto)->isEnabled());
    CFPlotEditor::Chooser() = chooser;
    SetProgramFileManager(before);
}
