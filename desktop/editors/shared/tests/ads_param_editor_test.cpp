// The adsorbate-parameter editor of the BJH options: rows chosen by mnemonic, one row per
// adsorptive, the first values as lengths in the user's unit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "desktop/editors/shared/ads_param_editor.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

QApplication& AdsApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

struct SAdsOwnerRecord {
    AdsParameters record;
};
class CAdsOwner : private SAdsOwnerRecord, public CMMIEditor {
public:
    CAdsOwner() : CMMIEditor(kTmplBjhAds, nullptr, &record, nullptr, QString()) {}
    ~CAdsOwner() override { DestroyParts(); }
    void OnOptionsChanged() override { ++changes; }
    int changes = 0;
};

QComboBox* ComboOf(AdsParamEditor& editor, int row) {
    return qobject_cast<QComboBox*>(FindControl(editor.GetWnd(), kCtlAdsCombo + row));
}

// Chooses the item of the text in a row's combo as the user does.
void Choose(AdsParamEditor& editor, int row, const QString& text) {
    QComboBox* combo = ComboOf(editor, row);
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    editor.Combo(row)->UserSelect(index);
}

class AdsParamEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdsApp();
        RegisterAdsParamTemplates();
        params.SetEntry(CStr(u"N2"), 9.53, 0);
        params.At(3) = AdsData(CStr(u"Xe9"), 1.5, 0);
        ownerEditor = std::make_unique<CAdsOwner>();
    }
    AdsParameters params;
    // Made once the application exists: it is a window.
    std::unique_ptr<CAdsOwner> ownerEditor;
};

TEST_F(AdsParamEditorTest, StoredNamesShowEvenWhenNoAdsorptiveHasThem) {
    BJHAdsEditor editor(kTmplBjhAds, params, nullptr, nullptr, QString(), ownerEditor.get());
    ASSERT_NE(editor.GetWnd(), nullptr);
    EXPECT_EQ(ComboOf(editor, 0)->currentText(), QStringLiteral("N2"));
    EXPECT_EQ(ComboOf(editor, 3)->currentText(), QStringLiteral("Xe9"));
    // The first values are lengths in the user's unit: 9.53 A = 0.953 nm.
    auto* first = qobject_cast<QLineEdit*>(editor.ValueField(0, 0)->GetControl());
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->text().toDouble(), 0.953, 1e-9) << first->text().toStdString();
    auto* unit = qobject_cast<QLabel*>(FindControl(editor.GetWnd(), kCtlAdsUnit));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->text().contains(QStringLiteral("nm"))) << unit->text().toStdString();
    // This form has no second column: its range call does nothing.
    EXPECT_EQ(editor.ValueField(1, 0), nullptr);
    editor.SetColumnRange(1, 0, 1);
}

TEST_F(AdsParamEditorTest, AMnemonicOfAnotherRowIsRefused) {
    BJHAdsEditor editor(kTmplBjhAds, params, nullptr, nullptr, QString(), ownerEditor.get());
    // The lists offer the mnemonics of the known adsorptives; here, as if N2 and Xe9 were among
    // them.
    for (int row = 0; row < AdsParamEditor::kRows; ++row)
        for (const char* name : {"N2", "Xe9"})
            editor.Combo(row)->AddText(QString::fromLatin1(name));
    Choose(editor, 2, QStringLiteral("N2"));
    EXPECT_EQ(editor.Message(), UiText(kTxtAdsNameUsed));
    EXPECT_TRUE(params.At(2).m_name.IsEmpty()) << "row 2 keeps its name";
    EXPECT_EQ(ComboOf(editor, 2)->currentText(), QStringLiteral("  "));
    EXPECT_EQ(params.IndexOf(CStr(u"N2")), 0u);

    // The row's own mnemonic, or one no row holds, is taken.
    Choose(editor, 3, QStringLiteral("N2"));
    EXPECT_EQ(params.At(3).m_name, CStr(u"Xe9"));
    Choose(editor, 2, QStringLiteral("Xe9"));
    EXPECT_EQ(params.At(2).m_name, CStr()) << "Xe9 belongs to row 3";
    const int before = ownerEditor->changes;
    Choose(editor, 0, QStringLiteral("  "));
    EXPECT_EQ(params.At(0).m_name, CStr(u"  ")) << "the two-blank entry is stored as it is";
    EXPECT_TRUE(editor.Message().isEmpty());
    EXPECT_GT(ownerEditor->changes, before);
}

TEST_F(AdsParamEditorTest, OpenedFromTheOwnerOnceForEachForm) {
    CMMIEditor* bjh = OpenBJHAdsEditor(*ownerEditor, params, false);
    ASSERT_NE(bjh, nullptr);
    ASSERT_NE(bjh->GetWnd(), nullptr);
    EXPECT_NE(FindControl(bjh->GetWnd(), kCtlAdsCombo + 7), nullptr) << "eight rows";
    delete bjh;
    CMMIEditor* dh = OpenBJHAdsEditor(*ownerEditor, params, true);
    ASSERT_NE(dh, nullptr);
    ASSERT_NE(dh->GetWnd(), nullptr);
    EXPECT_NE(FindControl(dh->GetWnd(), kCtlAdsFirst + 7), nullptr);
    delete dh;
}

}  // namespace
