// A method made by the new-method wizard for mesoporous materials, as a user makes and uses it:
// 6573's own application object and main window started as main() starts them, File > New
// Method with every result of the material ticked, a new sample taking that method, an isotherm
// of both branches measured into it, and File > Reports of Samples drawing the BJH pages the
// wizard's choices asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>

#include "desktop/conditions/method_wizard_window.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class MethodWizardBjhPagesTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // The control of the wizard's page that shows now (both pages have a Next button).
    template <class T>
    static T* Shown(unsigned id) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            for (T* c : w->findChildren<T*>(QStringLiteral("ctl%1").arg(id)))
                if (c->isVisible()) return c;
        }
        return nullptr;
    }
    static CGasAdsSample* SampleOf(CContainer* c) {
        auto* record = c ? dynamic_cast<CShellContainerRecord*>(c->GetRecord()) : nullptr;
        return record ? dynamic_cast<CGasAdsSample*>(record->Document().Record()) : nullptr;
    }
    // Waits (bounded) for the method the wizard made to open in its window.
    CContainer* WaitForMethodWindow() {
        for (int i = 0; i < 250; ++i) {
            for (CContainer* c : frame->OpenContainers())
                if (CGasAdsSample* s = SampleOf(c); s && s->GetSubsetId() == kSubsetMethod)
                    return c;
            QTest::qWait(CMainFrameBase::kReleasePollMs);
        }
        return nullptr;
    }
    // File > New Method: mesoporous materials, Next, every offered result ticked, Finish; the
    // method is saved under the name the wizard proposed, its window closed again and its file
    // path handed back.
    void MakeMesoporousMethod(QString& methodPath) {
        Menu(kCmdNewMethod);
        auto* materials = Shown<QListWidget>(kCtlMaterialList);
        ASSERT_NE(materials, nullptr) << "File > New Method opens the wizard";
        materials->setCurrentRow(1);
        Pump();
        auto* next = Shown<QAbstractButton>(kCtlWizardNext);
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton);
        Pump();
        auto* results = Shown<QListWidget>(kCtlResultChoices);
        ASSERT_NE(results, nullptr) << "Next shows the results page";
        QStringList offered;
        for (int i = 0; i < results->count(); ++i) {
            offered << results->item(i)->text();
            EXPECT_EQ(results->item(i)->checkState(), Qt::Checked) << offered.back().toStdString();
        }
        ASSERT_TRUE(offered.join(' ').contains(QStringLiteral("BJH"), Qt::CaseInsensitive))
            << offered.join(" | ").toStdString();
        auto* finish = Shown<QAbstractButton>(kCtlWizardNext);
        ASSERT_NE(finish, nullptr);
        QTest::mouseClick(finish, Qt::LeftButton);
        Pump();
        CContainer* methodWindow = WaitForMethodWindow();
        ASSERT_NE(methodWindow, nullptr) << "the new method opens in its window within 5 s";
        methodPath = methodWindow->GetRecord()->GetFilePath();
        // Saved under the name the wizard proposed: the method stays for the samples.
        ASSERT_NO_FATAL_FAILURE(SaveWindowAs(methodWindow, methodPath));
        for (CContainer* c : std::vector<CContainer*>(frame->OpenContainers())) c->Close(true);
        Pump();
    }
};

// The numbers among a page's drawn texts.
QList<double> NumbersAmongTexts(const QStringList& texts) {
    QList<double> numbers;
    for (const QString& t : texts) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        if (ok) numbers << v;
    }
    return numbers;
}

// Without the wizard giving the BJH reports their outputs, the report listed a summary with the
// BJH areas and not one BJH page.
TEST_F(MethodWizardBjhPagesTest, AMesoporousMethodsSampleReportsBothBjhBranchesWithTheirTables) {
    QString methodPath;
    ASSERT_NO_FATAL_FAILURE(MakeMesoporousMethod(methodPath));
    ASSERT_FALSE(methodPath.isEmpty());

    // File > New, the sample takes the method from its Method list.
    CContainer* sampleWindow = NewSample();
    ASSERT_NE(sampleWindow, nullptr) << "File > New opens a sample";
    auto* methods = Control<QComboBox>(sampleWindow->Wnd(), kCtlSimpleMethod);
    ASSERT_NE(methods, nullptr) << "the sample window's Method list";
    const QString stem = QFileInfo(methodPath).completeBaseName();
    int listed = -1;
    for (int i = 0; i < methods->count() && listed < 0; ++i)
        if (methods->itemText(i).contains(stem, Qt::CaseInsensitive)) listed = i;
    ASSERT_GE(listed, 0) << stem.toStdString() << " is not in the Method list";
    Choose(methods, methods->itemText(listed));
    CGasAdsSample* sample = SampleOf(sampleWindow);
    ASSERT_NE(sample, nullptr);
    auto* options = PartOf<CReportOptionsBase>(*sample, kSubsetReportOptions);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->IsSelected(kCodeBjhAdsorption)) << "the method's report choice";
    EXPECT_TRUE(options->IsSelected(kCodeBjhDesorption));

    // The analysis: adsorption up to the top, desorption back down, on an isotherm generated
    // from a known distribution of cylindrical pores (psd_test_support.h).
    const psdtest::SGenerated gen;
    const std::vector<double> falling = gen.Pressures(22, 2000, 15);
    std::vector<double> xs(falling.rbegin(), falling.rend()), qs;
    xs.insert(xs.end(), falling.begin() + 1, falling.end());
    for (double x : xs) qs.push_back(gen.Quantity(x));
    ASSERT_TRUE(sample->GetCollectedData()->ReplaceIsotherm(true, xs, qs));
    sampleWindow->SetModified(true);
    const QString path = home.File(QStringLiteral("MESO-1.SMP"));
    frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
        return QStringList{path};
    };
    Menu(kCmdSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path)) << "File > Save As writes the sample";
    // The saved sample's window (Save As of a new record puts a window on the saved file in
    // place of the first) lets go of the file.
    for (CContainer* c : frame->OpenContainers())
        if (c->GetRecord() && c->GetRecord()->IsSample()) c->Close(true);
    Pump();

    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const QStringList pages = PageTitles(*report);
    const std::string pageList = pages.join(" | ").toStdString();
    // A selected report without an output is a problem of the run, listed on its error page.
    EXPECT_FALSE(pages.contains(QStringLiteral("Error Report"))) << pageList;
    CBJHAdReportType adsorption;
    CBJHDesReportType desorption;
    const std::array<const CBJHBaseReportType*, 2> branches{&adsorption, &desorption};
    for (const CBJHBaseReportType* branch : branches) {
        // The table, the cumulative and the dV/dlog(D) pore-volume plots.
        for (int kind : {int(CBJHBaseReportType::kKindTabular), 1, 3})
            EXPECT_TRUE(pages.contains(branch->GetOutputTitle(kind).ToQString()))
                << branch->GetOutputTitle(kind).ToUtf8() << " not among " << pageList;
        EXPECT_FALSE(
            pages.contains(branch->GetOutputTitle(CBJHBaseReportType::kKindError).ToQString()))
            << pageList;
        const QString table = branch->GetOutputTitle(CBJHBaseReportType::kKindTabular).ToQString();
        if (!pages.contains(table)) continue;
        const QList<double> numbers = NumbersAmongTexts(PageTexts(*report, table));
        // The table's intervals with their pore diameters and volumes.
        EXPECT_GT(numbers.size(), 20) << table.toStdString();
        EXPECT_TRUE(std::any_of(numbers.begin(), numbers.end(), [](double v) { return v > 0; }))
            << table.toStdString();
    }
}

}  // namespace
