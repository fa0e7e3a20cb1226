// The conditions' forms and the forms of other libraries that use the same numbers: each library
// builds its own controls whichever registered last.
#include <gtest/gtest.h>

#include <QWidget>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/sample/editors/coll_po_t_editor.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Builds the dialog forms of three libraries that share form numbers and checks that each form has
// its own library's controls in both orders of registration. A form identifier carries an owner
// beside its number, which keeps two forms numbered 5217 apart. FormHas builds a form on a
// throwaway widget and looks for one control, and RegisterAll sets the order. The last test opens
// the real editor and its Po page after the other libraries have registered.
bool FormHas(unsigned form, int control) {
    const SDlgTemplate* t = FindDialogTemplate(static_cast<int>(form));
    // A form that is not found counts as lacking the control, so a false row in the table proves
    // something only beside a true row for the same form.
    if (!t) return false;
    QWidget host;
    BuildTemplateControls(*t, &host);
    return FindControl(&host, control) != nullptr;
}

void RegisterAll(bool conditionsLast) {
    // Exactly one of the two conditions calls runs, before or after the other libraries.
    if (!conditionsLast) RegisterAnalysisCondTemplates();
    RegisterCollPoAndTTemplates();
    qvx::RegisterAdsorptiveTemplates();
    if (conditionsLast) RegisterAnalysisCondTemplates();
}

TEST(FormOwnerTest, EachLibraryBuildsItsOwnFormWhicheverRegisteredLast) {
    ctest::App();
    struct Case {
        unsigned form;
        int control;
        bool present;
        const char* what;
    };
    const Case cases[] = {
        // The sample's collected Po form 5217 offers six choices; the conditions' offers ten
        // and the Po interval.
        {kPoTTemplateInterval, 11715, true, "collected Po: last choice"},
        {kPoTTemplateInterval, 11719, false, "collected Po: no tenth choice"},
        {kPoTTemplateInterval, kCtlPoInterval, false, "collected Po: no interval"},
        {kCombinedPoTTemplate, 11719, true, "conditions' Po: tenth choice"},
        {kCombinedPoTTemplate, kCtlPoInterval, true, "conditions' Po: interval"},
        {kSeparatePoTTemplate, kCtlPoSepEditPsat, true, "conditions' separate Po form"},
        // The adsorptive forms use 5180 as the conditions' full editor does.
        {5180, qvx::CAdsorptiveDataEditor::kName, true, "adsorptive form 5180"},
        {5180, kCtlModeTargets, false, "adsorptive form 5180: no analysis mode"},
        {kCondEditorTemplate, kCtlModeTargets, true, "conditions' full editor"},
        {kCondEditorTemplate, kCtlAdsorptiveEditorButton, true, "conditions' full editor"},
    };
    // Registrations add up: the second pass registers all three again, now with the conditions at
    // the end.
    for (bool conditionsLast : {false, true}) {
        RegisterAll(conditionsLast);
        for (const Case& c : cases)
            EXPECT_EQ(FormHas(c.form, c.control), c.present)
                << c.what << (conditionsLast ? " (conditions last)" : " (conditions first)");
    }
}

TEST(FormOwnerTest, TheConditionsFormsKeepTheirNumbers) {
    // The number is the same for both identifiers, and the owner alone tells them apart.
    EXPECT_EQ(FormNumber(kCombinedPoTTemplate), 5217u);
    EXPECT_EQ(FormOwner(kCombinedPoTTemplate), EFormOwner::Conditions);
    EXPECT_EQ(FormNumber(kPoTTemplateInterval), 5217u);
    EXPECT_EQ(FormOwner(kPoTTemplateInterval), EFormOwner::Program);
}

// The full editor and its Po page as the user opens them after every library registered.
TEST(FormOwnerTest, ConditionsEditorOpensItsPoPageAfterTheSampleRegistered) {
    ctest::App();
    ctest::CScriptedMessages messages;
    // The conditions register first, the order in which a later library could take over their
    // numbers.
    RegisterAll(false);
    CGasAdsAnalysisCond cond;
    auto* record = new CCoordSubsetRecord(cond, [](CCoordSubset& doc, CContainer* c) {
        new CGasAdsAnalysisCondEditor(kCondEditorTemplate, c,
                                      static_cast<CGasAdsAnalysisCond&>(doc), nullptr, QString());
        return true;
    });
    auto* container = new CContainer(record, true);
    ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 640, 480)));
    auto& ed = *static_cast<CGasAdsAnalysisCondEditor*>(container->ViewAt(0));
    ASSERT_NE(ctest::Control(ed, kCtlPoTButton), nullptr);
    ASSERT_TRUE(ed.OpenPoAndTemperaturePage());
    Editor* page = ed.FindPage(kCombinedPoTTemplate);
    ASSERT_NE(page, nullptr);
    // The tenth choice and the interval are missing from the collected Po form, so finding them
    // shows whose form was built.
    EXPECT_NE(ctest::Control(*page, 11719), nullptr);
    EXPECT_NE(ctest::Control(*page, kCtlPoInterval), nullptr);
    // Cleared so that closing asks no question, and closed here because the editor still refers to
    // the local record.
    for (int i = 0; i < container->ChildCount(); ++i) container->GetChild(i)->SetModified(false);
    container->SetModified(false);
    container->CloseFrame();
    ctest::Pump();
}

}  // namespace
