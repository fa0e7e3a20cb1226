// The folder field on a real form: checked as it is typed (red with its reason while the folder
// cannot be used, white once mended without leaving the line), OK refused while it is wrong, the
// folder taken when the line is left or OK pressed, browsing through the installed folder chooser,
// and Cancel putting back what leaving the line wrote.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "desktop/ui/dir_select_edit_field.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_dialog.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"
#include "test_support.h"

namespace {

enum { kFolderTmpl = 9180, kFolderLine = 181, kNextLine = 182 };

void RegisterFolderTemplate() {
    RegisterDialogTemplate({kFolderTmpl,
                            0,
                            "Folder",
                            {DlgItem(0, ECtlKind::Static, "Folder:", 0, 0),
                             DlgItem(kFolderLine, ECtlKind::Edit, "", 0, 1, 2),
                             DlgItem(kNextLine, ECtlKind::Edit, "", 1, 1, 2),
                             DlgItem(IDOK, ECtlKind::DefButton, "OK", 2, 1),
                             DlgItem(IDCANCEL, ECtlKind::Button, "Cancel", 2, 2)}});
}

// A modeless form with a help-text line, the folder field bound to `bound` and a second line to
// move the focus to. It deletes itself once closed; `gone` tells.
class CFolderDlg : public CMessageFormDlg, public CMMFormDialog::IObserver {
public:
    explicit CFolderDlg(QString& bound) : CMessageFormDlg(nullptr, kFolderTmpl) {
        AddObserver(this);
        field = new CMMDirSelectEditField(kFolderLine, bound);
        AddField(field);
        AddField(new CMMTextEditField(kNextLine, &other, 0, 0, 0, 0));
        field->Subscribe(kEvCommitted, this, [this](zEvent* e) {
            committed.push_back(e->id);
            return 0;
        });
    }
    void OnDialogGone(CMMFormDialog*) override { *gone = true; }
    QLineEdit* Line(int id) { return qobject_cast<QLineEdit*>(FindControl(GetWnd(), id)); }
    QWidget* Ok() { return FindControl(GetWnd(), IDOK); }

    CMMDirSelectEditField* field;
    QString other;
    std::vector<int> committed;
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
};

class DirSelectEditFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        RegisterFolderTemplate();
        ASSERT_TRUE(QDir(dir.path()).mkdir("good"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
        good = dir.filePath("good");
        otherFolder = dir.filePath("other");
    }
    void TearDown() override {
        if (dlg && !*gone) dlg->OnCancel();
        Pump();
        SetFolderBrowser(nullptr);
    }
    // Opens the form over `bound`.
    void Open() {
        dlg = new CFolderDlg(bound);
        gone = dlg->gone;
        ASSERT_TRUE(dlg->CreateModeless(nullptr));
        line = dlg->Line(kFolderLine);
        ASSERT_NE(line, nullptr);
    }
    void Retype(const QString& text) {
        line->selectAll();
        QTest::keyClicks(line, text);
    }
    static QColor Base(QLineEdit* l) {
        return l->palette().color(QPalette::Active, QPalette::Base);
    }

    CScopedSink sink;
    QTemporaryDir dir;
    QString good, otherFolder, bound;
    CFolderDlg* dlg = nullptr;
    std::shared_ptr<bool> gone;
    QLineEdit* line = nullptr;
    const QColor red{255, 0, 0}, white{255, 255, 255};
};

}  // namespace

TEST_F(DirSelectEditFieldTest, TypedWrongItIsRedWithItsReasonAndOkIsRefusedUntilMended) {
    bound = good;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(line->text(), good);
    EXPECT_EQ(Base(line), white) << "the bound folder is usable";
    EXPECT_TRUE(dlg->Ok()->isEnabled());

    FocusOn(line);
    const QString reason = UiText(1709);
    // A missing folder, one below a missing folder, a relative path and nothing at all.
    for (const QString& wrong :
         {dir.filePath("missin"), dir.filePath("gone/deeper"), QStringLiteral("good"), QString()}) {
        SCOPED_TRACE(wrong.toStdString());
        Retype(wrong.isEmpty() ? QStringLiteral("x") : wrong);
        if (wrong.isEmpty()) QTest::keyClick(line, Qt::Key_Backspace);
        EXPECT_EQ(Base(line), red) << "red as soon as it is typed";
        EXPECT_EQ(dlg->field->GetCode(), CMMDirSelectEditField::kMissingFolder);
        EXPECT_EQ(dlg->field->GetMessage(), reason);
        EXPECT_EQ(line->toolTip(), reason) << "the reason goes with the colour";
        EXPECT_EQ(dlg->StatusText(), reason) << "and is the field's help text";
        EXPECT_FALSE(dlg->Ok()->isEnabled());
        dlg->OnOK();
        EXPECT_FALSE(*gone) << "OK with a folder that cannot be used is refused";
        EXPECT_EQ(bound, good) << "nothing wrong is taken";
    }

    Retype(otherFolder);
    EXPECT_EQ(Base(line), white) << "mended without leaving the line";
    EXPECT_EQ(dlg->field->GetCode(), 0);
    EXPECT_TRUE(line->toolTip().isEmpty());
    EXPECT_TRUE(dlg->StatusText().isEmpty());
    EXPECT_TRUE(dlg->Ok()->isEnabled());
    dlg->OnOK();
    EXPECT_TRUE(*gone) << "a usable folder is confirmed";
    EXPECT_EQ(bound, otherFolder) << "the typed folder is taken on OK";
}

// Leaving the line takes a usable folder and reports the change once; a folder that cannot be
// used stays typed, untaken and unreported; Cancel puts back what leaving wrote.
TEST_F(DirSelectEditFieldTest, LeavingTheLineTakesOnlyAUsableFolderAndCancelPutsItBack) {
    bound = good;
    ASSERT_NO_FATAL_FAILURE(Open());
    QLineEdit* next = dlg->Line(kNextLine);
    FocusOn(line);
    Retype(dir.filePath("missing"));
    FocusOn(next);
    EXPECT_EQ(bound, good);
    EXPECT_TRUE(dlg->committed.empty());
    EXPECT_EQ(Base(line), red) << "still red after leaving";

    FocusOn(line);
    Retype(otherFolder + "/");
    FocusOn(next);
    EXPECT_EQ(bound, otherFolder + "/");
    EXPECT_EQ(dlg->committed, std::vector<int>{kFolderLine});

    dlg->OnCancel();
    EXPECT_TRUE(*gone);
    EXPECT_EQ(bound, good) << "Cancel leaves the folder as the form found it";
}

TEST_F(DirSelectEditFieldTest, ADisabledFieldIsValidWhateverItsText) {
    bound = dir.filePath("missing");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Base(line), red) << "a bound folder that is missing shows at once";
    EXPECT_FALSE(dlg->Ok()->isEnabled());
    // Disabled by the field or by whoever owns the form's controls: the same.
    for (const bool throughField : {true, false}) {
        SCOPED_TRACE(throughField);
        if (throughField)
            dlg->field->Disable();
        else
            line->setEnabled(false);
        EXPECT_EQ(dlg->field->GetCode(), 0);
        EXPECT_TRUE(dlg->Ok()->isEnabled());
        EXPECT_FALSE(dlg->field->BrowseButton()->isEnabled()) << "the browse button goes with it";
        if (throughField)
            dlg->field->Enable(true);
        else
            line->setEnabled(true);
        EXPECT_EQ(dlg->field->GetCode(), CMMDirSelectEditField::kMissingFolder);
        EXPECT_FALSE(dlg->Ok()->isEnabled());
    }
}

TEST_F(DirSelectEditFieldTest, TheSameFolderWrittenAnotherWayChangesNothing) {
    bound = good;
    ASSERT_NO_FATAL_FAILURE(Open());
    dlg->field->SetModified(false);
    dlg->field->SetDirectoryText(good + "/");
    EXPECT_EQ(bound, good);
    EXPECT_FALSE(dlg->field->IsModified());
    dlg->field->SetDirectoryText(otherFolder);
    EXPECT_EQ(bound, otherFolder);
    EXPECT_EQ(line->text(), otherFolder);
    EXPECT_TRUE(dlg->field->IsModified());
}

// The browse button asks the program's folder chooser, starting from the bound folder; the chosen
// folder is taken and reported; a chooser of the field's own goes first; a cancelled choice
// changes nothing.
TEST_F(DirSelectEditFieldTest, BrowsingTakesTheFolderTheChooserGives) {
    bound = good;
    QStringList asked;
    SetFolderBrowser([&](const QString& from, QWidget* parent) {
        asked << from;
        EXPECT_NE(parent, nullptr) << "the chooser belongs to the form";
        return otherFolder;
    });
    ASSERT_NO_FATAL_FAILURE(Open());
    QToolButton* browse = dlg->field->BrowseButton();
    ASSERT_NE(browse, nullptr);
    EXPECT_TRUE(browse->isVisible());
    EXPECT_EQ(browse->parentWidget(), line) << "the button sits in the line";
    browse->click();
    EXPECT_EQ(asked, QStringList{good});
    EXPECT_EQ(bound, otherFolder);
    EXPECT_EQ(line->text(), otherFolder);
    EXPECT_EQ(dlg->committed, std::vector<int>{kFolderLine});

    bool own = false;
    dlg->field->SetBrowser([&](const QString&, QWidget*) {
        own = true;
        return QString();  // cancelled
    });
    browse->click();
    EXPECT_TRUE(own);
    EXPECT_EQ(asked.size(), 1) << "the field's own chooser goes first";
    EXPECT_EQ(bound, otherFolder);
    EXPECT_EQ(dlg->committed.size(), 1u);
}
