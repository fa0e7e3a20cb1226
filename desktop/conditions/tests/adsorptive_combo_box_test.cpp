// The saturation-pressure adsorptive combo of the separate Po and temperature page over a real
// adsorptive folder: which entry it preselects, what it opens, and putting the stored adsorptive
// back.
#include <gtest/gtest.h>

#include "desktop/conditions/adsorptive_combo_box.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/subset_options.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/tests/gas_test_support.h"
#include "platform/desktop/wnd.h"

namespace {

using gtest_gas::S;

// Each test saves real adsorptive files, opens a page over cond.PoAndT and drives its combo.
// Comparing the serialized bytes of PoAndT before and after shows whether a step stored something.
class PsatComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
        // Save joins this and the file name directly and adds no separator.
        folder = program.AdsorptiveFolder();
        // Files list under the program's family, as the program's start-up sets it.
        program.Manager().AddFamilyName(qvx::CAdsorptiveDataSubset::kSubsetId, S("6573"));
        program.Manager().SetFamilyFilters({SFileAttrFilter(kAttrFamily, S("6573"), 1)});
    }
    // Saves an adsorptive file whose saturation-pressure table has one point.
    void Save(const std::string& file, const std::string& name, const std::string& description,
              double psat) {
        // Writes a complete file through the program's own record class. The manifold pressure is
        // 800 in every saved file, so a test that stores another value can tell which source the
        // conditions took theirs from.
        qvx::CAdsorptiveDataSubset record(&program.Manager(), CFileSpec(S(folder + file)),
                                          kAccessExclusive, qvx::CAdsorptiveDataSubset::kSubsetId,
                                          S("none"));
        record.SetAdsorptiveName(S(name));
        record.SetDescription(S(description));
        record.Data().psatVsT.Clear();
        record.Data().psatVsT.AddPoint(psat, 77.35);
        record.Data().manifoldPressure = 800;
        ASSERT_NE(record.SaveToFile(record.GetRootFile()), 0) << file;
    }
    // The page edits the fixture's cond.PoAndT in place, so the conditions must be set up before
    // this call and the tests read the results straight from cond.
    std::unique_ptr<CSeparatePoAndTEditor> Open() {
        return std::make_unique<CSeparatePoAndTEditor>(kSeparatePoTTemplate, nullptr, cond.PoAndT,
                                                       options, false, nullptr, QString(), false);
    }
    // Gives the item position, or -1 if no item shows the text. A position is not an index into
    // Entries(): the item data links the two, with -1 for the stored adsorptive.
    int IndexOfText(CAdsorptiveComboBox& combo, const QString& text) {
        for (int i = 0; i < combo.GetCount(); ++i)
            if (combo.GetItemText(i) == text) return i;
        return -1;
    }

    // The order of these members matters: program is initialized from dir.Path(), so dir must be
    // declared, and so constructed, before it.
    gtest_gas::CScratch dir;
    gtest_gas::CQuietSink quiet;
    gtest_gas::CProgram program{dir.Path()};
    std::string folder;
    CGasAdsAnalysisCond cond;
    CSubsetOptions options;
};

TEST_F(PsatComboTest, TheStoredDescriptionSelectsTheLastMatchingFile) {
    Save("a.ADP", "Ar", "Argon", 200);
    Save("b.ADP", "Ar", "Argon", 210);
    Save("c.ADP", "Kr", "Krypton", 2);
    cond.PoAndT.psatGasDescription = S("Argon");
    auto page = Open();
    CAdsorptiveComboBox& combo = *page->PsatCombo();
    ASSERT_EQ(combo.GetCount(), 3) << "no entry for the stored adsorptive: a file carries it";
    int last = -1;
    // There is no break, so last ends on the final match. The expected entry is looked up in the
    // combo's own list because the listing order need not be the order in which the files were
    // saved.
    for (size_t i = 0; i < combo.Entries().size(); ++i)
        if (combo.Entries()[i].m_description.ToQString() == "Argon") last = static_cast<int>(i);
    ASSERT_GE(last, 0);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), last);
}

// The file's description is empty too, so a plain text comparison would match it. The stored
// adsorptive must get its own entry instead.
TEST_F(PsatComboTest, AnEmptyDescriptionMatchesNoFile) {
    Save("a.ADP", "Ar", "", 200);
    cond.PoAndT.psatGasDescription = CStr();
    auto page = Open();
    CAdsorptiveComboBox& combo = *page->PsatCombo();
    // One item for the file plus the stored adsorptive's own item at position 0.
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetItemData(0), -1);
    EXPECT_TRUE(combo.GetItemText(0).isEmpty());
    EXPECT_EQ(combo.GetSelectedAdsorptive(), nullptr);
}

TEST_F(PsatComboTest, ChoosingAFileTakesItsTableAndTheStoredEntryPutsItBack) {
    Save("ar.ADP", "Ar", "Argon", 200);
    Save("broken.ADP", "Xe", "Xenon", 1);
    // Overwrites the file just saved with text that is no subset file, so opening it has to fail.
    dir.Write("param/broken.ADP", "not a subset file");
    cond.PoAndT.psatGasName = S("N2");
    cond.PoAndT.psatGasDescription = S("Nitrogen, our own");
    cond.PoAndT.psatVsT.Clear();
    cond.PoAndT.psatVsT.AddPoint(760, 77.35);
    cond.PoAndT.psatManifoldPressure = 900;
    // Taken before the page opens. It covers the name, the description, the 760 point and the
    // manifold pressure of 900, all different from what the Argon file holds (200 and 800).
    const auto before = ctest::Bytes(cond.PoAndT);
    auto page = Open();
    CAdsorptiveComboBox& combo = *page->PsatCombo();
    const int argon = IndexOfText(combo, "Argon");
    ASSERT_GE(argon, 0);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), -1) << "the stored adsorptive is selected";
    EXPECT_EQ(ctest::Bytes(cond.PoAndT), before) << "opening stores nothing";

    combo.UserSelect(argon);
    EXPECT_EQ(cond.PoAndT.psatGasName.ToQString(), "Ar");
    EXPECT_EQ(cond.PoAndT.psatGasDescription.ToQString(), "Argon");
    ASSERT_EQ(cond.PoAndT.psatVsT.GetCount(), 1u);
    EXPECT_DOUBLE_EQ(cond.PoAndT.psatVsT.GetPsatAt(0), 200);
    EXPECT_DOUBLE_EQ(cond.PoAndT.psatManifoldPressure, 800);
    qvx::CGasAdsAdsorptiveData* opened = combo.GetSelectedAdsorptive();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(combo.GetSelectedAdsorptive(), opened) << "the same file is opened once";

    // A file that cannot be read gives nothing and changes nothing.
    const auto withArgon = ctest::Bytes(cond.PoAndT);
    const int broken = IndexOfText(combo, "Xenon");
    // Whether the damaged file is still listed is left open; the failed choice is checked only if
    // an item with its description exists.
    if (broken >= 0) {
        combo.UserSelect(broken);
        EXPECT_EQ(combo.GetSelectedAdsorptive(), nullptr);
        EXPECT_EQ(ctest::Bytes(cond.PoAndT), withArgon);
    }

    // Position 0 is the stored adsorptive. The full byte comparison shows that name, description,
    // table and manifold pressure all return, although the Argon file had replaced them.
    combo.UserSelect(0);
    EXPECT_EQ(combo.GetSelectedAdsorptive(), nullptr);
    EXPECT_EQ(ctest::Bytes(cond.PoAndT), before) << "back to the adsorptive held at opening";
}

}  // namespace

namespace {

// The combined page lists the same files: a file that carries the stored description is
// preselected, but its table replaces the stored one only when the user chooses it.
TEST_F(PsatComboTest, TheCombinedPageStoresAFileOnlyWhenChosen) {
    Save("ar.ADP", "Ar", "Argon", 200);
    Save("n2.ADP", "N2", "Nitrogen", 750);
    // The pair 2 and 1 is what the combined page stores for its first Po choice.
    cond.PoAndT.poOption = 2;
    cond.PoAndT.temperatureOption = 1;
    cond.PoAndT.psatGasDescription = S("Nitrogen");
    cond.PoAndT.psatVsT.Clear();
    // The stored point is 760 while the Nitrogen file has 750, so the byte comparison below would
    // fail if preselecting the file also took its table.
    cond.PoAndT.psatVsT.AddPoint(760, 77.35);
    const auto before = ctest::Bytes(cond.PoAndT);
    CCombinedPoAndTEditor page(kCombinedPoTTemplate, nullptr, cond.PoAndT, options, nullptr,
                               QString(), false);
    CAdsorptiveComboBox* combo = page.PsatCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetItemText(combo->GetCurSel()), "Nitrogen");
    EXPECT_EQ(ctest::Bytes(cond.PoAndT), before) << "opening stores nothing";
    EXPECT_FALSE(page.IsModified());

    // Choosing a different file must do everything at once: store its name and table, show the
    // name on the page and mark the page changed.
    combo->UserSelect(IndexOfText(*combo, "Argon"));
    EXPECT_EQ(cond.PoAndT.psatGasName.ToQString(), "Ar");
    ASSERT_EQ(cond.PoAndT.psatVsT.GetCount(), 1u);
    EXPECT_DOUBLE_EQ(cond.PoAndT.psatVsT.GetPsatAt(0), 200);
    EXPECT_EQ(GetWindowText(ctest::Control(page, kCtlPsatName)), "Ar");
    EXPECT_TRUE(page.IsModified());
}

}  // namespace
