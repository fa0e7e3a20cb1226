// The new-method wizard's window driven through its controls: from the first page to a saved
// method file that the sample model opens, the result choices of a krypton adsorptive, and the
// wizard that does not open without a nitrogen file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <filesystem>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/method_wizard_window.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/gas/tests/gas_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

namespace {

using ctest::Control;
using gtest_gas::S;

// Runs a real wizard window over a scratch program folder. A test first saves the adsorptive files
// it needs and then calls Open, because the wizard looks for a nitrogen file while it is being
// created.
class WizardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is built, so this comes first.
        ctest::App();
        RegisterMethodWizardTemplates();
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
        adsorptives = program.AdsorptiveFolder();
        // Files list under the program's family, as the program's start-up sets it.
        program.Manager().AddFamilyName(qvx::CAdsorptiveDataSubset::kSubsetId, S("6573"));
        program.Manager().SetFamilyFilters({SFileAttrFilter(kAttrFamily, S("6573"), 1)});
        methods = dir.Path() + "/methods";
        std::filesystem::create_directories(methods);
    }
    void TearDown() override {
        // A wizard still open is destroyed here, while the manager, the pick source and the
        // counters it refers to are alive. Pumping events then lets pending deletions finish
        // before the part factories are cleared.
        if (wizard) wizard->DestroyFrame();
        ctest::Pump();
        ClearSamplePartFactories();
    }
    // Creates the wizard and answers whether its frame opened. The document side passes to the
    // wizard, while the pick source stays with the fixture. After a failure the pointer is null
    // again, so TearDown does not touch a frame that is gone.
    bool Open() {
        auto side = std::make_unique<CMethodFileSide>(program.Manager(), S(methods));
        side->openInEditor = [this](CGasAdsSample& m) {
            ++opened;
            return m.GetSubsetId() == kSubsetMethod;
        };
        side->advanceSampleId = [this] { ++advanced; };
        wizard = new CGasMethodWizard(std::move(side),
                                      {QString::fromStdString(adsorptives), QString()}, &pick);
        if (wizard->Create(QRect(0, 0, 480, 420))) return true;
        wizard = nullptr;  // a frame that failed is gone with its views
        return false;
    }
    QAbstractButton* PageButton(int page, unsigned id) {
        auto* b = Control<QAbstractButton>(*wizard->Page(page), id);
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    QListWidget* Results() { return Control<QListWidget>(*wizard->Page(1), kCtlResultChoices); }
    // Reads the choice number stored with each row. Rows and choice numbers differ once a choice
    // is left out: in the list 1, 3, 4, 5 the second row is choice 3.
    std::vector<int> Offered() {
        std::vector<int> out;
        for (int i = 0; i < wizard->ResultList()->GetCount(); ++i)
            out.push_back(wizard->ResultList()->GetItemData(i));
        return out;
    }

    // The order of these members matters: the program is built from the scratch folder's path and
    // the pick source from the program's manager, and C++ initialises members in the order they
    // are declared.
    gtest_gas::CScratch dir;
    gtest_gas::CQuietSink quiet;
    gtest_gas::CProgram program{dir.Path()};
    CFileManagerPickSource pick{program.Manager()};
    ctest::CScriptedMessages messages;
    std::string adsorptives, methods;
    // Not owned here, as the window deletes itself on closing. It must be set to null once that
    // has happened, or TearDown would destroy it a second time.
    CGasMethodWizard* wizard = nullptr;
    int opened = 0, advanced = 0;
};

TEST_F(WizardWindowTest, FromTheFirstPageToASavedMethod) {
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "N2.ADP", "N2", 0.162, "Nitrogen");
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "Ar.ADP", "Ar", 0.142, "Argon");
    ASSERT_TRUE(Open());
    // Both pages exist from the start and just one is shown, which is why tests can reach controls
    // of the second page before going there.
    EXPECT_TRUE(wizard->Page(0)->GetWnd()->isVisible());
    EXPECT_FALSE(wizard->Page(1)->GetWnd()->isVisible());

    // Page 1: a microporous material (index 3) sets a lower degas temperature.
    Control<QListWidget>(*wizard->Page(0), kCtlMaterialList)->setCurrentRow(3);
    ctest::Pump();
    EXPECT_EQ(wizard->GetMaterialIndex(), 3);
    EXPECT_DOUBLE_EQ(wizard->Model().SoakTemperature, 190.0);
    PageButton(0, kCtlWizardNext)->click();
    ctest::Pump();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    EXPECT_TRUE(wizard->Page(1)->GetWnd()->isVisible());
    EXPECT_EQ(Control<QComboBox>(*wizard->Page(1), kCtlWizardAdsorptive)->currentText(), "Nitrogen")
        << "the nitrogen file is chosen for the user";

    // Page 2: every result offered; keep micropores (0) and the full isotherm (4).
    ASSERT_EQ(Offered(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The choice is taken from the row's data, so the loop does not depend on the order in which
    // the list shows its rows.
    for (int i = 0; i < Results()->count(); ++i) {
        const int n = wizard->ResultList()->GetItemData(i);
        Results()->item(i)->setCheckState(n == 0 || n == 4 ? Qt::Checked : Qt::Unchecked);
    }
    // On the last page the Next button finishes the wizard: it validates, saves the method, hands
    // it to the editor and closes the window.
    PageButton(1, kCtlWizardNext)->click();
    ctest::Pump();
    EXPECT_TRUE(messages.sink->m_asked.empty());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(advanced, 1);
    const std::string file = methods + "/NewMethod001.MTH";
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    wizard = nullptr;  // it closed and deletes itself
    // Lets the closed window finish its deletion before the file it wrote is opened again.
    ctest::Pump();

    CGasAdsSample method(&program.Manager(), CFileSpec(S(file)), kAccessSharedRead, nullptr,
                         kSubsetMethod);
    ASSERT_TRUE(method.IsComplete());
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(method.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(cond, nullptr);
    std::vector<double> ends;
    for (const auto& r : cond->PressureTable.Items()) ends.push_back(r.ValueAt(1));
    // The same nine ends as in the model's own test for material 3 with choices 0 and 4, here
    // after a trip through the controls and the saved file.
    EXPECT_EQ(ends, (std::vector<double>{0.001, 0.01, 0.1, 0.3, 0.8, 0.95, 0.99, 0.995, 0.998}));
    EXPECT_DOUBLE_EQ(cond->PressureTable.GetAt(0).GetDoseIncrement(), 10.0);
    // The list shows the gas as Nitrogen, while the conditions store its short name N2. The one
    // chosen file fills both of these adsorptive parts.
    EXPECT_EQ(cond->AdsorptivePart(320).GetAdsorptiveName().ToQString(), "N2");
    EXPECT_EQ(cond->AdsorptivePart(334).GetAdsorptiveName().ToQString(), "N2");
    EXPECT_EQ(cond->PoAndT.poOption, 5);
    EXPECT_EQ(cond->PoAndT.temperatureOption, 1);
    EXPECT_EQ(cond->FreeSpace.Type, 2);
}

TEST_F(WizardWindowTest, KryptonOnANonPorousMaterialOffersOnlyTheSurfaceArea) {
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "N2.ADP", "N2", 0.162, "Nitrogen");
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "Kr.ADP", "Kr", 0.202, "Krypton");
    // Argon is saved as well, so its absence from the list below comes from the material and not
    // from a missing file.
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "Ar.ADP", "Ar", 0.142, "Argon");
    ASSERT_TRUE(Open());
    ASSERT_EQ(wizard->GetMaterialIndex(), 0);
    auto* combo = Control<QComboBox>(*wizard->Page(1), kCtlWizardAdsorptive);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->findText("Argon"), -1) << "material 0 lists nitrogen and krypton only";
    // Row 1 here holds choice 3, so taking the check off that row is what the later question about
    // choice 3 tests.
    EXPECT_EQ(Offered(), (std::vector<int>{1, 3, 4, 5}));
    // A check taken off survives the list being rebuilt.
    Results()->item(1)->setCheckState(Qt::Unchecked);
    wizard->AdsorptiveCombo()->UserSelect(combo->findText("Krypton"));
    ctest::Pump();
    EXPECT_EQ(wizard->GetAdsorptiveKind(), kAdsorptiveKr);
    // Krypton removes choices 3, 4 and 5 from the list. When nitrogen brings them back, each has
    // its earlier state: 3 unchecked, 4 still checked.
    EXPECT_EQ(Offered(), (std::vector<int>{1}));
    wizard->AdsorptiveCombo()->UserSelect(combo->findText("Nitrogen"));
    ctest::Pump();
    EXPECT_EQ(Offered(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_FALSE(wizard->IsResultChecked(3));
    EXPECT_TRUE(wizard->IsResultChecked(4));

    // Back and another material: the argon file is offered again.
    PageButton(0, kCtlWizardNext)->click();
    PageButton(1, kCtlWizardBack)->click();
    EXPECT_EQ(wizard->CurrentPage(), 0);
    Control<QListWidget>(*wizard->Page(0), kCtlMaterialList)->setCurrentRow(2);
    ctest::Pump();
    // The pointer taken at the beginning is still used, since changing the material refills the
    // same combo box.
    EXPECT_NE(combo->findText("Argon"), -1);
}

// With every row unchecked, validation stops the last Next before any file is made, so neither the
// editor nor the sample ID sequence is reached.
TEST_F(WizardWindowTest, NoResultCheckedKeepsTheWizardOpen) {
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "N2.ADP", "N2", 0.162, "Nitrogen");
    ASSERT_TRUE(Open());
    PageButton(0, kCtlWizardNext)->click();
    for (int i = 0; i < Results()->count(); ++i) Results()->item(i)->setCheckState(Qt::Unchecked);
    PageButton(1, kCtlWizardNext)->click();
    ctest::Pump();
    EXPECT_EQ(wizard->CurrentPage(), 1) << "the wizard stays on its last page";
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(advanced, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(methods + "/NewMethod001.MTH")));
}

TEST_F(WizardWindowTest, WithoutANitrogenFileTheWizardDoesNotOpen) {
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "Ar.ADP", "Ar", 0.142, "Argon");
    EXPECT_FALSE(Open());
    // Exactly one message explains the refusal, so the user is neither left without a reason nor
    // told twice.
    EXPECT_EQ(messages.sink->m_asked.size(), 1u);
}

// This wizard is opened by the program's own command, so the fixture holds no pointer to it. The
// test has to find the window and close it itself, because TearDown will not.
TEST_F(WizardWindowTest, TheMainFramesCommandOpensTheWizardOnTheProgramsFolders) {
    EXPECT_FALSE(OpenNewMethodWizard({}, {})) << "no nitrogen file yet";
    ctest::Pump();
    gtest_gas::SaveAdsorptive(program.Manager(), adsorptives + "N2.ADP", "N2", 0.162, "Nitrogen");
    ASSERT_TRUE(OpenNewMethodWizard({}, {}));
    // The wizard's window is open with its first page; closing it creates nothing.
    QWidget* frame = nullptr;
    // The window is recognised by its material list, whose object name is built from the control
    // number. It must also be visible and be the list's own window, which passes over hidden
    // frames.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QWidget* list = w->findChild<QWidget*>(QString("ctl%1").arg(kCtlMaterialList));
            w->isVisible() && list && list->window() == w)
            frame = w;
    ASSERT_NE(frame, nullptr);
    frame->close();
    ctest::Pump();
}

}  // namespace
