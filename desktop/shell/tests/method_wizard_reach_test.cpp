// The new-method wizard as a user reaches it: 6573's own application object and main window
// started as main() starts them, File > New Method, a microporous material and the micropore
// results chosen on the wizard's pages, and the method the wizard opens holding the report
// options the wizard planned for that material.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "desktop/conditions/method_wizard_window.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "program_fixture.h"

namespace {

class MethodWizardReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(); }
    static QWidget* WizardWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && HoldsControl(w, kCtlMaterialList)) return w;
        return nullptr;
    }
    // The control of the wizard's page that shows now (both pages have a Next button).
    template <class T>
    static T* Shown(QWidget* window, unsigned id) {
        for (T* c : window->findChildren<T*>(QStringLiteral("ctl%1").arg(id)))
            if (c->isVisible()) return c;
        return nullptr;
    }
    // Runs File > New Method to its second page, the results page; false when it did not show.
    static bool ToResultsPage(QWidget*& wizard) {
        wizard = WizardWindow();
        if (!wizard) return false;
        auto* next = Shown<QAbstractButton>(wizard, kCtlWizardNext);
        if (!next) return false;
        QTest::mouseClick(next, Qt::LeftButton);
        Pump();
        return Shown<QListWidget>(wizard, kCtlResultChoices) != nullptr;
    }
    // The page that shows now: the form window that holds the shown results list.
    static QWidget* ShownPage(QWidget* wizard) {
        auto* results = Shown<QListWidget>(wizard, kCtlResultChoices);
        return results ? results->parentWidget() : nullptr;
    }
    // Waits (bounded) for the method the wizard made to open in its window.
    CContainer* WaitForMethodWindow() {
        for (int i = 0; i < 250; ++i) {
            for (CContainer* c : frame->OpenContainers()) {
                auto* record = dynamic_cast<CShellContainerRecord*>(c->GetRecord());
                auto* method =
                    record ? dynamic_cast<CGasAdsSample*>(record->Document().Record()) : nullptr;
                if (method && method->GetSubsetId() == kSubsetMethod) return c;
            }
            QTest::qWait(CMainFrameBase::kReleasePollMs);
        }
        return nullptr;
    }
    // The method the frame opened after the wizard released it.
    CGasAdsSample* OpenedMethod() {
        for (CContainer* c : frame->OpenContainers()) {
            auto* record = dynamic_cast<CShellContainerRecord*>(c->GetRecord());
            if (!record) continue;
            if (auto* method = dynamic_cast<CGasAdsSample*>(record->Document().Record());
                method && method->GetSubsetId() == kSubsetMethod)
                return method;
        }
        return nullptr;
    }
};

TEST_F(MethodWizardReachTest, AMicroporousMaterialsChoicesReachTheNewMethodsHkOptions) {
    Menu(kCmdNewMethod);
    QWidget* wizard = WizardWindow();
    ASSERT_NE(wizard, nullptr) << "File > New Method opens the wizard on its first page";

    // A microporous material (the fourth of the list), not the carbon of slit pores.
    auto* materials = Shown<QListWidget>(wizard, kCtlMaterialList);
    ASSERT_NE(materials, nullptr);
    materials->setCurrentRow(3);
    Pump();
    ASSERT_TRUE(Shown<QListWidget>(wizard, kCtlMaterialList));
    auto* next = Shown<QAbstractButton>(wizard, kCtlWizardNext);
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    Pump();

    // The second page: only the micropore results.
    auto* results = Shown<QListWidget>(wizard, kCtlResultChoices);
    ASSERT_NE(results, nullptr) << "the result choices of the second page";
    for (int i = 0; i < results->count(); ++i)
        results->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    next = Shown<QAbstractButton>(wizard, kCtlWizardNext);
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    Pump();
    Pump();
    EXPECT_EQ(WizardWindow(), nullptr) << "the wizard closes once the method is made";

    // The frame opens the method once the wizard has let go of its file (bounded wait).
    CGasAdsSample* method = nullptr;
    for (int i = 0; i < 250 && !(method = OpenedMethod()); ++i)
        QTest::qWait(CMainFrameBase::kReleasePollMs);
    ASSERT_NE(method, nullptr) << "the new method opens in its editor within 5 s";
    auto* options = PartOf<CReportOptionsBase>(*method, kSubsetReportOptions);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->IsSelected(kCodeHorvathKawazoe));
    auto* hk = dynamic_cast<CHKReportType*>(options->FindReportType(kCodeHorvathKawazoe));
    ASSERT_NE(hk, nullptr);
    // The plan for this material: the cylinder model with the aluminosilicate walls; a new
    // report's own defaults are the slit model on graphite.
    EXPECT_EQ(hk->poreGeometry, qvx::CHKCalc::eCylinder);
    EXPECT_EQ(hk->physParams.selectedAdsorbent, 1);
    EXPECT_EQ(hk->physParams.GetAdsorbent().mnemonic, "Aluminosilicate");
}

// The wizard's first page opens at a size that shows its contents whole: every material of the
// list fits its width (no horizontal scroll bar), and the page lies inside the wizard's window.
TEST_F(MethodWizardReachTest, TheFirstPageOpensAtASizeThatShowsItsMaterialsWhole) {
    Menu(kCmdNewMethod);
    QWidget* wizard = WizardWindow();
    ASSERT_NE(wizard, nullptr) << "File > New Method opens the wizard";
    auto* materials = Shown<QListWidget>(wizard, kCtlMaterialList);
    ASSERT_NE(materials, nullptr);
    ASSERT_GT(materials->count(), 1);
    Pump();
    const QFontMetrics fm(materials->font());
    for (int i = 0; i < materials->count(); ++i) {
        const QString text = materials->item(i)->text();
        EXPECT_LE(fm.horizontalAdvance(text), materials->viewport()->width()) << text.toStdString();
    }
    EXPECT_FALSE(materials->horizontalScrollBar()->isVisible());
    QWidget* page = materials->parentWidget();
    ASSERT_NE(page, nullptr);
    QWidget* frameWindow = page->parentWidget();
    ASSERT_NE(frameWindow, nullptr);
    EXPECT_TRUE(frameWindow->rect().contains(page->geometry()));
    auto* next = Shown<QAbstractButton>(wizard, kCtlWizardNext);
    ASSERT_NE(next, nullptr);
    const QRect nextInFrame(next->mapTo(frameWindow, QPoint(0, 0)), next->size());
    EXPECT_TRUE(frameWindow->rect().contains(nextInFrame));
}

// The results page fills the wizard's window when it shows and after the user makes the window
// larger: its list, its fields and its Finish button follow the window's edges. Without that, the
// page kept the size it was first laid out at and the rest of the window stayed empty.
TEST_F(MethodWizardReachTest, TheResultsPageFillsTheWindowAsItGrows) {
    Menu(kCmdNewMethod);
    QWidget* wizard = nullptr;
    ASSERT_TRUE(ToResultsPage(wizard)) << "File > New Method, Next: the results page";
    QWidget* page = ShownPage(wizard);
    ASSERT_NE(page, nullptr);
    QWidget* frameWindow = page->parentWidget();
    ASSERT_NE(frameWindow, nullptr);
    EXPECT_EQ(page->geometry(), frameWindow->rect()) << "the page as it shows";

    auto* sub = qobject_cast<QMdiSubWindow*>(frameWindow->parentWidget());
    ASSERT_NE(sub, nullptr) << "the wizard is a window of the main window's area";
    auto* results = Shown<QListWidget>(wizard, kCtlResultChoices);
    auto* finish = Shown<QAbstractButton>(wizard, kCtlWizardNext);
    ASSERT_NE(finish, nullptr);
    const QSize listBefore = results->size();
    const int finishRightBefore = finish->geometry().right();
    sub->resize(sub->size() + QSize(200, 150));
    Pump();
    EXPECT_EQ(page->geometry(), frameWindow->rect())
        << "page " << page->width() << "x" << page->height() << " in a window of "
        << frameWindow->width() << "x" << frameWindow->height();
    EXPECT_GT(results->width(), listBefore.width()) << "the results list grows with the window";
    EXPECT_GT(results->height(), listBefore.height());
    EXPECT_GT(finish->geometry().right(), finishRightBefore) << "Finish keeps to the right edge";
    const QRect finishInFrame(finish->mapTo(frameWindow, QPoint(0, 0)), finish->size());
    EXPECT_TRUE(frameWindow->rect().contains(finishInFrame));
    // Back to the first page: it fills the grown window too.
    auto* back = Shown<QAbstractButton>(wizard, kCtlWizardBack);
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    Pump();
    auto* materials = Shown<QListWidget>(wizard, kCtlMaterialList);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->parentWidget()->geometry(), frameWindow->rect());
}

// The method the wizard makes opens as a new record that waits for its first save: its Save As
// button is offered. A new sample's Method list then offers it, and choosing it gives the sample
// the method's pressure table, whose desorption points measure the whole isotherm.
TEST_F(MethodWizardReachTest, TheNewMethodCanBeSavedAndANewSampleChoosesIt) {
    Menu(kCmdNewMethod);
    QWidget* wizard = WizardWindow();
    ASSERT_NE(wizard, nullptr);
    // Mesoporous materials (the second of the list), every result the page offers.
    auto* materials = Shown<QListWidget>(wizard, kCtlMaterialList);
    ASSERT_NE(materials, nullptr);
    materials->setCurrentRow(1);
    Pump();
    ASSERT_TRUE(ToResultsPage(wizard));
    QTest::mouseClick(Shown<QAbstractButton>(wizard, kCtlWizardNext), Qt::LeftButton);
    Pump();
    CContainer* methodWindow = WaitForMethodWindow();
    ASSERT_NE(methodWindow, nullptr) << "the new method opens in its window within 5 s";
    const QString methodPath = methodWindow->GetRecord()->GetFilePath();
    auto* saveAs = Control<QAbstractButton>(methodWindow->Wnd(), kSaveButtonId);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_TRUE(saveAs->isEnabled()) << saveAs->text().toStdString() << " is greyed";
    EXPECT_TRUE(methodWindow->IsNewRecord());
    // Saved under the name the wizard proposed.
    ASSERT_NO_FATAL_FAILURE(SaveWindowAs(methodWindow, methodPath));
    for (CContainer* c : std::vector<CContainer*>(frame->OpenContainers())) c->Close(true);
    Pump();
    ASSERT_TRUE(QFile::exists(methodPath));

    CContainer* sampleWindow = NewSample();
    ASSERT_NE(sampleWindow, nullptr) << "File > New opens a sample";
    auto* methods = Control<QComboBox>(sampleWindow->Wnd(), kCtlSimpleMethod);
    ASSERT_NE(methods, nullptr) << "the sample window's Method list";
    methods->showPopup();
    Pump();
    const QString stem = QFileInfo(methodPath).completeBaseName();
    int listed = -1;
    QStringList entries;
    for (int i = 0; i < methods->count(); ++i) {
        entries << methods->itemText(i);
        if (methods->itemText(i).contains(stem, Qt::CaseInsensitive)) listed = i;
    }
    methods->hidePopup();
    ASSERT_GE(listed, 0) << "no " << stem.toStdString() << " among "
                         << entries.join(QStringLiteral(", ")).toStdString();
    Choose(methods, methods->itemText(listed));
    auto* record = dynamic_cast<CShellContainerRecord*>(sampleWindow->GetRecord());
    ASSERT_NE(record, nullptr);
    auto* sample = dynamic_cast<CGasAdsSample*>(record->Document().Record());
    ASSERT_NE(sample, nullptr);
    auto* cond = PartOf<CGasAdsAnalysisCond>(*sample, kSubsetAnalysisConditions);
    ASSERT_NE(cond, nullptr);
    std::vector<double> targets;
    uint16_t adsorption = 0;
    cond->PressureTable.ExpandTargets(targets, adsorption);
    EXPECT_GT(adsorption, 5u) << "adsorption points up to the end rows";
    EXPECT_GT(targets.size(), adsorption) << "desorption points follow";
}

// The wizard's Finish then Save As under the user's name: only the saved method is on disk, a new
// sample's Method list offers it once beside one "(Default)", and the new sample's ID is a
// sample ID, not the method's file-name template, also once the sample takes the method.
TEST_F(MethodWizardReachTest, SaveAsKeepsOnlyTheSavedMethodAndANewSampleListsItOnce) {
    const QString folder =
        QDir(GetFileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString())
            .absolutePath();
    const QStringList before = QDir(folder).entryList({QStringLiteral("*.MTH")}, QDir::Files);
    Menu(kCmdNewMethod);
    QWidget* wizard = nullptr;
    ASSERT_TRUE(ToResultsPage(wizard));
    QTest::mouseClick(Shown<QAbstractButton>(wizard, kCtlWizardNext), Qt::LeftButton);
    Pump();
    CContainer* methodWindow = WaitForMethodWindow();
    ASSERT_NE(methodWindow, nullptr) << "the new method opens in its window within 5 s";

    const QString saved = folder + QStringLiteral("/MESO.MTH");
    ASSERT_NO_FATAL_FAILURE(SaveWindowAs(methodWindow, saved));
    for (CContainer* c : std::vector<CContainer*>(frame->OpenContainers())) c->Close(true);
    Pump();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.MTH")}, QDir::Files),
              before + QStringList{QStringLiteral("MESO.MTH")})
        << "only the method the user saved";

    CContainer* sampleWindow = NewSample();
    ASSERT_NE(sampleWindow, nullptr) << "File > New opens a sample";
    auto* methods = Control<QComboBox>(sampleWindow->Wnd(), kCtlSimpleMethod);
    ASSERT_NE(methods, nullptr);
    methods->showPopup();
    Pump();
    QStringList entries;
    for (int i = 0; i < methods->count(); ++i) entries << methods->itemText(i);
    methods->hidePopup();
    const std::string all = entries.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(entries.filter(QStringLiteral("(Default)")).size(), 1) << all;
    EXPECT_EQ(entries.filter(QStringLiteral("MESO"), Qt::CaseInsensitive).size(), 1) << all;
    EXPECT_TRUE(entries.filter(QStringLiteral("NewMethod"), Qt::CaseInsensitive).isEmpty()) << all;
    auto* id = Control<QLineEdit>(sampleWindow->Wnd(), 1012);
    ASSERT_NE(id, nullptr);
    // The new sample's ID, also once the sample takes the saved method.
    for (const QString& method : {QString(), QStringLiteral("MESO")}) {
        if (!method.isEmpty()) Choose(methods, method);
        EXPECT_FALSE(id->text().isEmpty()) << method.toStdString();
        EXPECT_FALSE(id->text().contains('$'))
            << method.toStdString() << ": " << id->text().toStdString();
    }
    sampleWindow->SetModified(false);
}

// The method the wizard opens shows the ID its samples will be given as the template it is: "$",
// which each sample made from the method replaces by its own ID. A method is no sample: it takes
// no ID of its own.
TEST_F(MethodWizardReachTest, TheNewMethodsWindowShowsItsSampleIdTemplate) {
    Menu(kCmdNewMethod);
    QWidget* wizard = nullptr;
    ASSERT_TRUE(ToResultsPage(wizard)) << "File > New Method, Next: the results page";
    QTest::mouseClick(Shown<QAbstractButton>(wizard, kCtlWizardNext), Qt::LeftButton);
    Pump();
    CContainer* methodWindow = WaitForMethodWindow();
    ASSERT_NE(methodWindow, nullptr) << "the new method opens in its window within 5 s";
    auto* id = Control<QLineEdit>(methodWindow->Wnd(), 1012);
    ASSERT_NE(id, nullptr) << "the method window's ID field";
    EXPECT_EQ(id->text(), QStringLiteral("$"));
    methodWindow->SetModified(false);
}

}  // namespace
