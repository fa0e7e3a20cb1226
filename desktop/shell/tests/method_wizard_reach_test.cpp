// The new-method wizard as a user reaches it: 6573's own application object and main window
// started as main() starts them, File > New Method, a microporous material and the micropore
// results chosen on the wizard's pages, and the method the wizard opens holding the report
// options the wizard planned for that material.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>

#include "desktop/conditions/method_wizard_window.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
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
            if (w->isVisible() && Control<QWidget>(w, kCtlMaterialList)) return w;
        return nullptr;
    }
    // The control of the wizard's page that shows now (both pages have a Next button).
    template <class T>
    static T* Shown(QWidget* window, unsigned id) {
        for (T* c : window->findChildren<T*>(QStringLiteral("ctl%1").arg(id)))
            if (c->isVisible()) return c;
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

}  // namespace
