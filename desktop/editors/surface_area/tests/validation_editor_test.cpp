// The validation options form: each box the form has ticks the check of its report; a report
// the form has no box for keeps its stored flag.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "desktop/editors/surface_area/validation_editor.h"
#include "platform/desktop/dialog_template.h"

namespace {

// The templates must be registered before an editor is built from its template id, so each test
// starts here.
void ValidationEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterValidationEditorTemplates();
}

// A box's id is its report code; null means the form has no box for that report.
QAbstractButton* ValidationBox(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(id));
}

}  // namespace

TEST(ValidationEditor, EachBoxTicksTheCheckOfItsReport) {
    ValidationEditorApp();
    CValidationReportType type;
    type.flags.fill(0);
    // Flag i belongs to report code 100 + i, so this ticks code 103 and the loop below expects
    // just that box checked.
    type.flags[3] = 1;  // BET
    CValidationEditor ed(CValidationReportType::kEditorTemplate, nullptr, type);
    ed.GetWnd()->show();
    for (uint16_t code : CValidationReportType::ValidatableCodes()) {
        QAbstractButton* box = ValidationBox(ed, code);
        ASSERT_NE(box, nullptr) << code;
        EXPECT_EQ(box->isChecked(), code == 103) << code;
    }
    // A click writes straight through to the bound flag, 110 - 100 = 10, with no save step.
    ValidationBox(ed, 110)->click();  // MP
    EXPECT_EQ(type.flags[10], 1);
    EXPECT_TRUE(type.IsValidatedCode(110));
    ValidationBox(ed, 103)->click();
    EXPECT_EQ(type.flags[3], 0);
    EXPECT_TRUE(ed.IsModified());
    EXPECT_EQ(ValidationBox(ed, 111), nullptr) << "the reference isotherm has no check";
}

// The editor binds a flag only where its template has a control, so with boxes for 106 and 108
// alone, flag 7 gets no field.
TEST(ValidationEditor, AFormWithoutABoxLeavesItsFlag) {
    ValidationEditorApp();
    constexpr int kTemplate = 59356;
    RegisterDialogTemplate({kTemplate,
                            0,
                            "Validation",
                            {DlgItem(106, ECtlKind::Check, "BJH adsorption", 0, 0),
                             DlgItem(108, ECtlKind::Check, "Horvath-Kawazoe", 1, 0)}});
    CValidationReportType type;
    type.flags.fill(0);
    // Set to 1 so that clearing an unbound flag would show; it must precede the editor, whose
    // constructor takes the snapshot that Revert restores.
    type.flags[7] = 1;
    CValidationEditor ed(kTemplate, nullptr, type);
    EXPECT_EQ(ValidationBox(ed, 107), nullptr);
    ValidationBox(ed, 106)->click();
    ValidationBox(ed, 108)->click();
    EXPECT_EQ(type.flags[6], 1);
    EXPECT_EQ(type.flags[8], 1);
    EXPECT_EQ(type.flags[7], 1) << "no box: the stored flag stays";
    // Flag 6 goes from 1 back to its opening 0, while flag 7 was 1 throughout.
    ed.Revert();
    EXPECT_EQ(type.flags[6], 0) << "revert restores the state at opening";
    EXPECT_EQ(type.flags[7], 1);
}
