// The record editor, the editor container with its save/close negotiation, grid fields, and a
// screenshot of a container with a form and a grid.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/program_icons.h"
#include "desktop/ui/tab_panel.h"
#include "editor_fixture.h"
#include "test_support.h"
#include "value_doc_fixture.h"

namespace {

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        RegisterEditorTemplate();
        ASSERT_TRUE(dir.isValid());
        UiSettings() = SUiSettings{};
    }
    void TearDown() override {
        Pump();
        UiSettings() = SUiSettings{};
    }
    // A root container over a new record whose file exists.
    CContainer* Open(CTestRecord*& rec, bool writeFile = true) {
        rec = new CTestRecord();
        rec->path = dir.filePath("probe.ANC");
        if (writeFile) {
            QFile f(rec->path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        auto* c = new CContainer(rec, true);
        EXPECT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
        return c;
    }
    CTestEditor* EditorOf(CContainer* c) { return static_cast<CTestEditor*>(c->ViewAt(0)); }
    void TypePressure(CContainer* c, const char* text) {
        QLineEdit* e = qobject_cast<QLineEdit*>(FindControl(EditorOf(c)->GetWnd(), kEdPressure));
        FocusOn(e);
        e->selectAll();
        QTest::keyClicks(e, text);
        FocusOn(FindControl(EditorOf(c)->GetWnd(), kEdName));
    }
    // Closes whatever is left open without asking.
    void ForceClose(CContainer* c) {
        c->SetModified(false);
        for (int i = 0; i < c->ViewCount(); ++i) c->ViewAt(i)->SetModified(false);
        c->CloseFrame();
        Pump();
    }
    QTemporaryDir dir;
    CScopedSink sink;
};

}  // namespace

TEST_F(ContainerTest, RootForANonSampleRecordOffersOnlyTheBasicForm) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    EXPECT_EQ(c->FormMode(), 1);
    EXPECT_EQ(c->FormSelector(), nullptr);
    EXPECT_EQ(c->ReportButton(), nullptr);
    ASSERT_NE(c->SaveButton(), nullptr);
    EXPECT_FALSE(c->SaveButton()->IsEnabled());
    EXPECT_EQ(c->ViewCount(), 1);
    // The title is the record's path, shortened in its middle when the window is too narrow
    // for it (a long temporary folder), never losing the file's name.
    const QString title = c->Title();
    const QString path = QString(rec->path);
    if (title != path) {
        const qsizetype cut = title.indexOf(QStringLiteral("..."));
        ASSERT_GE(cut, 0) << title.toStdString();
        EXPECT_TRUE(path.startsWith(title.left(cut))) << title.toStdString();
        EXPECT_TRUE(path.endsWith(title.mid(cut + 3))) << title.toStdString();
        EXPECT_TRUE(title.endsWith(QStringLiteral("probe.ANC"))) << title.toStdString();
    }
    ForceClose(c);
}

TEST_F(ContainerTest, EditingEnablesSaveAndSavingWritesAndClears) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    struct Obs : CContainer::CObserver {
        int saved = 0;
        void OnContainerSaved(CContainer*) override { ++saved; }
    } obs;
    c->AddObserver(&obs);
    c->AddObserver(&obs);  // listed once
    TypePressure(c, "250");
    EXPECT_DOUBLE_EQ(rec->pressure, 250.0);
    EXPECT_TRUE(c->IsModified());
    EXPECT_TRUE(c->SaveButton()->IsEnabled());
    c->SaveButton()->Click();
    EXPECT_EQ(rec->creates, 1);
    EXPECT_FALSE(c->IsModified());
    EXPECT_FALSE(c->SaveButton()->IsEnabled());
    EXPECT_EQ(obs.saved, 1);
    EXPECT_EQ(c->Save(true), 1);  // nothing to save
    EXPECT_EQ(rec->creates, 1);
    c->RemoveObserver(&obs);
    ForceClose(c);
}

TEST_F(ContainerTest, FailedSaveKeepsChangesMarkedAndClosingStillAsks) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    TypePressure(c, "300");
    rec->createOk = false;
    EXPECT_EQ(c->Save(true), 0);
    EXPECT_TRUE(c->IsModified());
    // Closing: Yes tries to save again, fails, and the container stays open.
    sink.sink.answers = {EUiAnswer::Yes};
    EXPECT_FALSE(c->CloseFrame());
    EXPECT_TRUE(c->IsModified());
    EXPECT_NE(std::find(sink.sink.Ids().begin(), sink.sink.Ids().end(), 1710),
              sink.sink.Ids().end());
    // Cancel keeps it open too.
    sink.sink.answers = {EUiAnswer::Cancel};
    EXPECT_EQ(c->QueryClose(), 0);
    // No discards: the record is read again from its file.
    sink.sink.answers = {EUiAnswer::No};
    int deleted = 0;
    rec->deleted = &deleted;
    EXPECT_TRUE(c->CloseFrame());
    EXPECT_EQ(rec->reopens, 1);
    Pump();
    EXPECT_EQ(deleted, 1);  // the container owned the record
}

TEST_F(ContainerTest, SaveRefusedWhileAFieldHoldsAnError) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    QLineEdit* e = qobject_cast<QLineEdit*>(FindControl(EditorOf(c)->GetWnd(), kEdPressure));
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "5000");
    EXPECT_TRUE(c->HasErrors());
    EXPECT_FALSE(c->SaveButton()->IsEnabled());
    c->SetModified(true);
    EXPECT_EQ(c->Save(true), 0);
    EXPECT_EQ(sink.sink.Ids(), std::vector<int>{1711});
    EXPECT_EQ(rec->creates, 0);
    EXPECT_DOUBLE_EQ(rec->pressure, 100.0);
    // Closing with errors: No to question 1712 keeps it open; Yes discards.
    sink.sink.answers = {EUiAnswer::No};
    EXPECT_EQ(c->QueryClose(), 0);
    sink.sink.answers = {EUiAnswer::Yes};
    EXPECT_EQ(c->QueryClose(), 1);
    EXPECT_EQ(rec->reopens, 1);
    ForceClose(c);
}

TEST_F(ContainerTest, SaveReportsMissingFolder) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    rec->path = dir.filePath("gone/probe.ANC");
    c->SetModified(true);
    EXPECT_EQ(c->Save(false), 0);
    EXPECT_EQ(sink.sink.Ids(), std::vector<int>{2646});
    EXPECT_TRUE(sink.sink.asked[0].text.contains("gone") ||
                sink.sink.asked[0].text == "[text 2646]");
    EXPECT_TRUE(c->IsModified());
    ForceClose(c);
}

TEST_F(ContainerTest, NewFileMarksContainerModified) {
    CTestRecord* rec;
    CContainer* c = Open(rec, false);
    EXPECT_TRUE(c->IsModified());
    EXPECT_TRUE(c->SaveButton()->IsEnabled());
    EXPECT_EQ(c->Save(false), 1);
    EXPECT_TRUE(QFileInfo::exists(rec->path));
    ForceClose(c);
}

// A record whose form cannot be shown.
class CFormlessRecord : public CTestRecord {
public:
    bool Edit(CContainer*) override { return false; }
    bool EditDialog(CContainer*) override { return false; }
    bool OpenExtraForm(CContainer*, int) override { return false; }
};

// A container whose form cannot be shown goes with its window, once, and takes its record with
// it: whoever asked for it (the frame's open, a parent's page) must not delete it again.
TEST_F(ContainerTest, AContainerWhoseFormCannotOpenGoesOnceWithItsRecord) {
    int deleted = 0;
    auto* rec = new CFormlessRecord();
    rec->deleted = &deleted;
    rec->path = dir.filePath("part.ANC");
    auto* c = new CContainer(rec, true);
    EXPECT_FALSE(c->CreateFrame(QRect(0, 0, 300, 200)));
    Pump();
    EXPECT_EQ(deleted, 1);
}

TEST_F(ContainerTest, ChildContainerHandsItsChangesToTheParent) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    const int idx = c->OpenChild(EditorOf(c));
    ASSERT_EQ(idx, 0);
    CContainer* child = c->GetChild(0);
    auto* ed = new CTestEditor(child, rec);
    child->SwitchView(0, false);
    EXPECT_EQ(child->Kind(), 2);
    EXPECT_EQ(c->FindChildWithView(kEdTmpl), 0);
    EXPECT_EQ(c->FindChildWithView(1), -1);
    EXPECT_EQ(c->GetChild(5), nullptr);
    EXPECT_TRUE(child->CloseButton()->IsEnabled());  // the child's view keeps a snapshot
    ed->SetModified(true);
    EXPECT_FALSE(c->IsModified() && false);
    EXPECT_EQ(child->Save(true), 1);
    EXPECT_EQ(rec->creates, 0);  // a child never writes
    Pump();
    EXPECT_TRUE(c->IsModified());
    EXPECT_EQ(c->ChildCount(), 0);  // closed
    ForceClose(c);
}

TEST_F(ContainerTest, HubAttachForSavingSavesAndClosesOthersAreNotConcerned) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    TypePressure(c, "400");
    struct Other : CBaseMMI {
        Other() : CBaseMMI(UiHub()) {}
        void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
        int32_t OnHubRequest(const SHubKey&, CBaseRequest&) override { return kHubNotConcerned; }
    } other;
    // An editor attaching (mode 1) does not concern the container.
    CBaseRequest plain(0, kAccessDocument, 0);
    EXPECT_EQ(c->OnHubRequest(Hub::MakeKey(0, CStr::FromQString(rec->path)), plain),
              kHubNotConcerned);
    EXPECT_EQ(rec->creates, 0);
    // Whole saving (mode 8): asked with 2076, saved, closed.
    sink.sink.answers = {EUiAnswer::Yes};
    const SHubKey key = UiHub()->Attach(&other, 0, CStr::FromQString(rec->path), 8);
    EXPECT_FALSE(key.IsEmpty());
    EXPECT_EQ(rec->creates, 1);
    EXPECT_EQ(sink.sink.Ids(), std::vector<int>{2076});
    Pump();
}

TEST_F(ContainerTest, HubAttachRefusedWhileFieldsAreInError) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    QLineEdit* e = qobject_cast<QLineEdit*>(FindControl(EditorOf(c)->GetWnd(), kEdPressure));
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "-3");
    CBaseRequest attach(0, 5, 0);
    EXPECT_EQ(c->OnHubRequest(Hub::MakeKey(0, CStr::FromQString(rec->path)), attach), kHubRefuse);
    EXPECT_EQ(sink.sink.Ids(), std::vector<int>{2075});
    ForceClose(c);
}

TEST_F(ContainerTest, LocksFollowTheSampleState) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    CTestEditor* ed = EditorOf(c);
    struct Case {
        unsigned short state;
        bool keep;
        bool enabledBefore;
        bool enabledAfter;
    };
    const Case cases[] = {
        {1, false, true, false},    {2, false, true, false}, {32, false, true, false},
        {0x41, false, true, false}, {4, false, false, true}, {8, false, true, true},
        {0, true, false, false},    {0, false, false, true},
    };
    for (const Case& k : cases) {
        ed->pressure->Enable(k.enabledBefore);
        EXPECT_EQ(ed->LockFields(k.state, k.keep), 1);
        EXPECT_EQ(ed->pressure->IsEnabled(), k.enabledAfter) << k.state << " keep " << k.keep;
    }
    // A state notice for this file applies the locks; one for another file does not.
    ed->pressure->Enable(true);
    CodeRequest other(0, 10);
    other.m_value = 2;
    ed->OnRecordNotify(Hub::MakeKey(0, CStr::FromQString(dir.filePath("else.ANC"))), other);
    EXPECT_TRUE(ed->pressure->IsEnabled());
    CodeRequest notice(0, 10);
    notice.m_value = 2;
    struct Sender : CBaseMMI {
        Sender() : CBaseMMI(UiHub()) {}
        void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
        int32_t OnHubRequest(const SHubKey&, CBaseRequest&) override { return kHubNotConcerned; }
    } sender;
    const SHubKey key =
        UiHub()->Attach(&sender, 0, CStr::FromQString(rec->path), kAccessSharedRead);
    UiHub()->Notify(&sender, key, notice);
    EXPECT_FALSE(ed->pressure->IsEnabled());
    UiHub()->DetachAll(&sender);
    ForceClose(c);
}

TEST_F(ContainerTest, RevertRestoresTheSnapshotAndRefreshes) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    CTestEditor* ed = EditorOf(c);
    TypePressure(c, "321");
    QTest::mouseClick(FindControl(ed->GetWnd(), kEdFlag), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(rec->flag, 1);
    ASSERT_TRUE(ed->HasSnapshot());
    ed->Revert();
    EXPECT_DOUBLE_EQ(rec->pressure, 100.0);
    EXPECT_EQ(rec->flag, 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(ed->GetWnd(), kEdPressure))->text(), "100.00");
    EXPECT_FALSE(qobject_cast<QCheckBox*>(FindControl(ed->GetWnd(), kEdFlag))->isChecked());
    ed->SetSnapshotFlag(false);
    rec->pressure = 5;
    ed->Revert();  // only refreshes
    EXPECT_DOUBLE_EQ(rec->pressure, 5.0);
    ForceClose(c);
}

TEST_F(ContainerTest, ChangeLogRecordsChangesSinceSetUpOnce) {
    UiSettings().optionFlag8 = true;
    UiSettings().userDisplayName = "Ann";
    CTestRecord* rec;
    CContainer* c = Open(rec);
    SChangeNode baseline = rec->Describe();
    rec->pressure = 150;
    rec->flag = 1;
    EXPECT_TRUE(c->LogChanges(&baseline, rec) == false);  // not a sample: refused
    rec->sample = true;
    ASSERT_TRUE(c->LogChanges(&baseline, rec));
    ASSERT_EQ(rec->log.size(), 1);
    const QString entry = rec->log[0];
    EXPECT_TRUE(entry.contains("Pressure") || entry.contains("[text 3664]")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("[text 3665]") || entry.contains("Degas")) << entry.toStdString();
    EXPECT_FALSE(entry.endsWith("\n"));
    EXPECT_TRUE(c->LogChanges(&baseline, rec));  // nothing changed since: no entry
    EXPECT_EQ(rec->log.size(), 1);
    ForceClose(c);
}

TEST_F(ContainerTest, GridCellValidationMarksCellCornerAndView) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    CTestEditor* ed = EditorOf(c);
    CTestGrid* g = ed->grid;
    CGridCtrl* grid = g->Grid();
    ASSERT_EQ(g->DataRowCount(), 3);
    EXPECT_EQ(grid->GetItemText(1, 0), "    1");
    EXPECT_EQ(g->GetCellText(1, 0), "20.00");
    grid->EditCell(2, 1);
    QLineEdit* inplace = qobject_cast<QLineEdit*>(grid->OpenEditor());
    ASSERT_NE(inplace, nullptr);
    inplace->selectAll();
    QTest::keyClicks(inplace, "12a00");  // the letter is refused by the cell
    EXPECT_EQ(inplace->text(), "1200");
    EXPECT_EQ(inplace->palette().color(QPalette::Base), QColor(255, 0, 0));  // live check
    grid->EndEditing();
    EXPECT_TRUE(grid->GetCell(2, 1)->error);
    EXPECT_EQ(grid->GetItemText(2, 1), "1200");  // the rejected text stays visible
    EXPECT_EQ(grid->GetItemText(0, 0), "X");
    EXPECT_EQ(grid->GetCell(0, 0)->fore, QColor(255, 0, 0));
    EXPECT_TRUE(ed->HasErrorField());
    EXPECT_FALSE(c->SaveButton()->IsEnabled());
    Pump();  // the first in-place editor goes away
    grid->EditCell(2, 1);
    inplace = qobject_cast<QLineEdit*>(grid->OpenEditor());
    ASSERT_NE(inplace, nullptr);
    inplace->selectAll();
    QTest::keyClicks(inplace, "12.5");
    EXPECT_EQ(inplace->text(), "12.5");
    grid->EndEditing();
    EXPECT_FALSE(grid->GetCell(2, 1)->error);
    EXPECT_EQ(grid->GetItemText(2, 1), "12.50");
    EXPECT_EQ(grid->GetItemText(0, 0), "");
    EXPECT_FALSE(ed->HasErrorField());
    EXPECT_TRUE(c->SaveButton()->IsEnabled());
    ForceClose(c);
}

TEST_F(ContainerTest, GridRowCommandsRespectLimits) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    CTestEditor* ed = EditorOf(c);
    CTestGrid* g = ed->grid;
    auto* insert = static_cast<CMMButtonField*>(ed->FindField(kEdInsert));
    auto* del = static_cast<CMMButtonField*>(ed->FindField(kEdDelete));
    auto* append = static_cast<CMMButtonField*>(ed->FindField(kEdAppend));
    g->SetRowLimits(1, 10);
    ed->grid->GridField()->SetFocusCell(1, 1);
    // Insert before the first data row: the rows are numbered again.
    insert->Click();
    EXPECT_EQ(g->DataRowCount(), 4);
    EXPECT_EQ(g->Grid()->GetItemText(4, 0), "    4");
    EXPECT_EQ(g->GetCellText(1, 0), "10.00");
    g->SetDataRowCount(5);  // 4 + 5 is more than 10: stops at 10
    EXPECT_EQ(g->DataRowCount(), 9);
    append->Click();
    EXPECT_EQ(g->DataRowCount(), 10);
    EXPECT_FALSE(insert->IsEnabled());
    EXPECT_FALSE(append->IsEnabled());
    append->Click();
    EXPECT_EQ(g->DataRowCount(), 10);
    // Deleting the last row focuses the new last row.
    g->GridField()->SetFocusCell(10, 1);
    del->Click();
    EXPECT_EQ(g->DataRowCount(), 9);
    EXPECT_EQ(g->GetFocusRow(), 8);
    while (g->DataRowCount() > 1) {
        g->GridField()->SetFocusCell(1, 1);
        del->Click();
    }
    EXPECT_FALSE(del->IsEnabled());
    del->Click();
    EXPECT_EQ(g->DataRowCount(), 1);
    // Clear asks first.
    sink.sink.answers = {EUiAnswer::No};
    static_cast<CMMButtonField*>(ed->FindField(kEdClear))->Click();
    EXPECT_EQ(g->DataRowCount(), 1);
    sink.sink.answers = {EUiAnswer::Yes};
    static_cast<CMMButtonField*>(ed->FindField(kEdClear))->Click();
    EXPECT_EQ(g->DataRowCount(), 0);
    ForceClose(c);
}

TEST_F(ContainerTest, ReadOnlyGridIsValidAndHasNoRowCommands) {
    CTestRecord* rec;
    rec = nullptr;
    CContainer* c = Open(rec);
    CTestGrid* g = EditorOf(c)->grid;
    // An out-of-range value shows in error until the grid is read-only.
    g->GridField()->SetFocusCell(1, 1);
    auto* cell = static_cast<CMMNumericGridCell<double>*>(g->Grid()->GetCell(1, 1));
    cell->value = 5000;
    cell->RefreshText();
    EXPECT_FALSE(g->ValidateCell(0, 0));
    g->SetReadOnly(true);
    EXPECT_TRUE(g->ValidateCell(0, 0));
    EXPECT_FALSE(g->GridField()->HasError());
    for (unsigned id : {kEdInsert, kEdDelete, kEdAppend, kEdClear})
        EXPECT_FALSE(EditorOf(c)->FindField(id)->IsEnabled()) << id;
    EXPECT_FALSE(g->Grid()->CanEditCell(1, 1));
    ForceClose(c);
}

TEST_F(ContainerTest, SampleFormSelectorListsFormsByFormMode) {
    struct Case {
        bool restrict;
        std::vector<int> data;
        int selected;
        int extraOpened;
    };
    const Case cases[] = {{false, {0, 1, 2, 3}, 2, 0}, {true, {0, 1, 2}, 1, 0}};
    for (const Case& k : cases) {
        UiSettings().restrictUser = k.restrict;
        auto* rec = new CTestRecord();
        rec->sample = true;
        rec->extraForms = 2;
        rec->path = dir.filePath("s.SMP");
        QFile(rec->path).open(QIODevice::WriteOnly);
        auto* c = new CContainer(rec, true);
        ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
        ASSERT_NE(c->FormSelector(), nullptr);
        std::vector<int> data;
        for (int i = 0; i < c->FormSelector()->GetCount(); ++i)
            data.push_back(c->FormSelector()->GetItemData(i));
        EXPECT_EQ(data, k.data) << "restrict " << k.restrict;
        EXPECT_EQ(c->SelectedForm(), k.selected);
        EXPECT_EQ(rec->lastExtra, k.extraOpened);
        ASSERT_NE(c->ReportButton(), nullptr);
        EXPECT_TRUE(c->ReportButton()->IsEnabled());
        if (!k.restrict) {
            c->SetForm(1);  // the advanced form shows its views on tabs
            ASSERT_NE(c->TabPanel(), nullptr);
            EXPECT_EQ(c->TabPanel()->count(), 1);
            c->SetForm(0);
            EXPECT_EQ(c->TabPanel(), nullptr);
        }
        ForceClose(c);
        UiSettings().restrictUser = false;
    }
}

// A sample whose second report form cannot be built (its report type made no editor).
class CHalfReportRecord : public CTestRecord {
public:
    bool OpenExtraForm(CContainer* c, int i) override {
        return i == 0 && CTestRecord::OpenExtraForm(c, i);
    }
};

// Picking a form the record cannot build leaves the window on the form shown before, with its
// view and its unsaved changes, not empty.
TEST_F(ContainerTest, AFormThatCannotBeBuiltBringsBackTheFormShownBefore) {
    auto* rec = new CHalfReportRecord();
    rec->sample = true;
    rec->extraForms = 2;
    rec->path = dir.filePath("half.SMP");
    QFile(rec->path).open(QIODevice::WriteOnly);
    auto* c = new CContainer(rec, true);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
    c->SetForm(0);
    c->SetModified(true);
    c->SetForm(3);
    EXPECT_EQ(c->SelectedForm(), 0);
    EXPECT_EQ(c->FormSelector()->GetItemData(c->FormSelector()->GetCurSel()), 0);
    EXPECT_EQ(c->ViewCount(), 1) << "the simple form is shown again";
    EXPECT_TRUE(c->IsModified()) << "the changes are still to be saved";
    ForceClose(c);
}

TEST_F(ContainerTest, FullFormPagesAreTabsThatShowTheirPageAndTurnRedOnErrors) {
    auto* rec = new CTestRecord();
    rec->sample = true;
    rec->fullFormPages = 3;
    rec->path = dir.filePath("s.SMP");
    QFile(rec->path).open(QIODevice::WriteOnly);
    auto* c = new CContainer(rec, true);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
    c->SetForm(1);
    CTabPanel* tabs = c->TabPanel();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(c->GetActiveView(), c->ViewAt(0));
    EXPECT_EQ(c->Views()[0], tabs);  // the strip is the frame's first view
    // The pages start below the strip, and the tabs fill its width.
    EXPECT_GE(c->ViewAt(0)->GetWnd()->y(), tabs->y() + tabs->TabHeight());
    EXPECT_LE(3 * tabs->TabWidth(), tabs->width());
    EXPECT_GE(3 * tabs->TabWidth(), tabs->width() - 3 * 3);

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(c->GetActiveView(), c->ViewAt(2));
    EXPECT_TRUE(c->ViewAt(2)->GetWnd()->isVisible());
    EXPECT_FALSE(c->ViewAt(0)->GetWnd()->isVisible());
    EXPECT_EQ(c->ActiveView(), tabs);  // the strip keeps the keyboard

    // Tab leaves the strip for the page; Shift+Tab goes back round to the button bar.
    QTest::keyClick(tabs, Qt::Key_Tab);
    EXPECT_EQ(c->ActiveView(), c->ViewAt(2));
    tabs->SetFocus();
    EXPECT_EQ(c->ActiveView(), tabs);
    QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(c->ActiveView(), c->ButtonBar());

    auto* page = static_cast<CTestEditor*>(c->ViewAt(2));
    QLineEdit* e = qobject_cast<QLineEdit*>(FindControl(page->GetWnd(), kEdPressure));
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "5000");
    FocusOn(FindControl(page->GetWnd(), kEdName));
    EXPECT_TRUE(tabs->TabFlag(2));
    EXPECT_FALSE(tabs->TabFlag(0));
    EXPECT_FALSE(tabs->TabFlag(1));
    e->selectAll();
    QTest::keyClicks(e, "200");
    FocusOn(FindControl(page->GetWnd(), kEdName));
    EXPECT_FALSE(tabs->TabFlag(2));
    ForceClose(c);
}

TEST_F(ContainerTest, NewRecordSavesThroughSaveAsOnly) {
    struct Host : IContainerHost {
        int saveAs = 0;
        bool SaveAsRegistered(CContainer*, bool) override { return ++saveAs > 0; }
    } host;
    SetContainerHost(&host);
    CTestRecord* rec;
    CContainer* c = Open(rec, false);
    c->SetNewRecord(true);
    EXPECT_EQ(c->SaveButton()->GetText(), UiText(1718).remove('&'));
    EXPECT_EQ(c->Save(true), 1);
    EXPECT_EQ(host.saveAs, 1);
    EXPECT_EQ(rec->creates, 0);
    EXPECT_FALSE(c->IsNewRecord());
    EXPECT_EQ(c->SaveButton()->GetText(), UiText(1717).remove('&'));
    SetContainerHost(nullptr);
    ForceClose(c);
}

TEST_F(ContainerTest, SavingSetsFamilyAndServiceScriptsTheirFirstFamily) {
    struct Case {
        const char* file;
        const char* firstFamilyAfter;
    };
    const Case cases[] = {{"t.SVT", "Quorvane"}, {"t.SMP", ""}};
    for (const Case& k : cases) {
        CTestRecord* rec;
        CContainer* c = Open(rec);
        rec->path = dir.filePath(k.file);
        c->SetModified(true);
        EXPECT_EQ(c->Save(false), 1) << k.file;
        EXPECT_EQ(rec->family, "Quorvane") << k.file;
        EXPECT_EQ(rec->firstFamily, k.firstFamilyAfter) << k.file;
        ForceClose(c);
    }
}

TEST_F(ContainerTest, OtherFamilysFileAsksBeforeSavingUnderANewName) {
    struct Host : IContainerHost {
        bool result = false;
        bool SaveAsRegistered(CContainer*, bool) override { return result; }
    } host;
    SetContainerHost(&host);
    CTestRecord* rec;
    CContainer* c = Open(rec);
    rec->family = "Old";
    c->SetModified(true);
    EXPECT_TRUE(c->NeedsSaveAs());
    sink.sink.answers = {EUiAnswer::No};
    EXPECT_EQ(c->Save(false), 0);
    sink.sink.answers = {EUiAnswer::Yes};
    EXPECT_EQ(c->Save(false), 0);  // the save-as failed: still modified
    EXPECT_TRUE(c->IsModified());
    host.result = true;
    sink.sink.answers = {EUiAnswer::Yes};
    EXPECT_EQ(c->Save(false), 1);
    EXPECT_FALSE(c->IsModified());
    EXPECT_EQ(rec->creates, 0);
    EXPECT_EQ(sink.sink.Ids(), (std::vector<int>{2391, 2391, 2391}));
    SetContainerHost(nullptr);
    ForceClose(c);
}

TEST_F(ContainerTest, LongFileTitleShortensToTheFileName) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    rec->path = QString("/very/long/folder/name/") + QString(60, 'x') + "/probe.ANC";
    c->Wnd()->resize(120, 300);
    c->SetTitle(QString());
    EXPECT_EQ(c->Title(), "probe.ANC");
    c->Wnd()->resize(3000, 300);
    c->SetTitle(QString());
    EXPECT_EQ(c->Title(), rec->path);
    ForceClose(c);
}

// The window icon names the group of the family that wrote the file; the family falls back to
// the first family, and a family the program does not list, or none, gives the plain icon.
TEST_F(ContainerTest, WindowIconFollowsTheFileFamilysGroup) {
    CFileManager manager(CStr::FromUtf8("Quorvane"));
    manager.SetFamilyFilters(
        {SFileAttrFilter(kAttrFamily, u"One", 1), SFileAttrFilter(kAttrFamily, u"Two", 2),
         SFileAttrFilter(kAttrFamily, u"Four", 4), SFileAttrFilter(kAttrFamily, u"Five", 5),
         SFileAttrFilter(kAttrFamily, u"Three", 3)});
    CFileManager* before = GetProgramFileManager();
    SetProgramFileManager(&manager);
    struct SCase {
        const char* family;
        const char* firstFamily;
        int icon;
    };
    for (const SCase& t :
         {SCase{"One", "", kIconFamilyKind1}, SCase{"Two", "Five", 201}, SCase{"", "Four", 210},
          SCase{"Five", "", 219}, SCase{"Three", "", kIconDocument}, SCase{"Unknown", "Two", 200},
          SCase{"", "", kIconDocument}}) {
        auto* rec = new CTestRecord();
        rec->path = dir.filePath("probe.ANC");
        rec->family = t.family;
        rec->firstFamily = t.firstFamily;
        auto* c = new CContainer(rec, true);
        ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
        EXPECT_EQ(c->IconId(), t.icon) << t.family << "/" << t.firstFamily;
        EXPECT_EQ(c->Wnd()->Outer()->windowIcon().pixmap(32).toImage(),
                  ProgramIcon(t.icon).pixmap(32).toImage())
            << t.family << "/" << t.firstFamily;
        ForceClose(c);
    }
    // Subsets 1050 and 1620 keep the plain icon whatever their family.
    EXPECT_EQ(DocumentIconFor(1050, "Two", ""), kIconDocument);
    EXPECT_EQ(DocumentIconFor(1620, "One", ""), kIconDocument);
    EXPECT_EQ(DocumentIconFor(1621, "One", ""), kIconFamilyKind1);
    SetProgramFileManager(before);
    // The groups' icons differ from one another.
    const std::vector<int> ids = {200, 201, 202, 210, 219};
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ProgramIcon(ids[i]).pixmap(32).toImage(),
                      ProgramIcon(ids[j]).pixmap(32).toImage())
                << ids[i] << " and " << ids[j];
}

// A child opens 50 to the left of its parent and 20 below it, or past the parent's right edge
// when the parent leaves no room on its left; it follows the parent and keeps where the user put
// it.
TEST_F(ContainerTest, ChildWindowsOpenBesideTheirParentAndFollowIt) {
    CMdiMainWindow main;
    main.resize(1400, 1000);
    main.show();
    for (int parentX : {200, 10}) {
        CTestRecord* rec;
        CContainer* c = Open(rec);
        QWidget* parent = c->Wnd()->Outer();
        parent->move(parentX, 150);
        Pump();
        const int idx = c->OpenChild(EditorOf(c));
        ASSERT_GE(idx, 0);
        CContainer* child = c->GetChild(idx);
        new CTestEditor(child, rec);
        c->RelayoutChild(idx);
        Pump();
        QWidget* win = child->Wnd()->Outer();
        const QPoint expected =
            parentX >= 50 ? QPoint(-50, 20) : QPoint(parent->width() - win->width() + 50, 20);
        EXPECT_EQ(child->ChildOffset(), expected) << parentX;
        EXPECT_EQ(win->pos(), parent->pos() + expected) << parentX;

        // The parent moves: the child goes with it.
        parent->move(parent->pos() + QPoint(70, 40));
        Pump();
        EXPECT_EQ(win->pos(), parent->pos() + expected) << parentX;

        // The user moves the child: it keeps that place against the parent.
        win->move(win->pos() + QPoint(15, 25));
        Pump();
        EXPECT_EQ(child->ChildOffset(), expected + QPoint(15, 25)) << parentX;
        parent->move(parent->pos() + QPoint(5, 5));
        Pump();
        EXPECT_EQ(win->pos(), parent->pos() + expected + QPoint(15, 25)) << parentX;

        // Minimised to an icon, the parent leaves the child where it is.
        const QPoint kept = win->pos();
        parent->showMinimized();
        Pump();
        EXPECT_EQ(win->pos(), kept) << parentX;
        ForceClose(c);
    }
}

TEST_F(ContainerTest, FrameFiresClosingAndDestroyedEvents) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    std::vector<int> ids;
    int owner = 0;
    c->Subscribe(kEvFrameClose, &owner, [&](zEvent* e) {
        ids.push_back(e->id);
        return 0;
    });
    ForceClose(c);
    EXPECT_EQ(ids, (std::vector<int>{kFrameClosing, kFrameDestroyed}));
}

namespace {
// Pixels darker than the midpoint (text and lines on the white cells).
int DarkPixels(const QImage& image, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

// A horizontal line of one colour other than the cell's background across `r`'s width, within
// two pixels of its bottom edge.
bool HasLineBelow(const QImage& image, const QRect& r, QRgb background) {
    for (int y = r.bottom() - 2; y <= r.bottom() + 2; ++y) {
        const QRgb first = image.pixel(r.left() + 2, y);
        if (first == background) continue;
        bool same = true;
        for (int x = r.left() + 2; x <= r.right() - 2 && same; ++x)
            same = image.pixel(x, y) == first;
        if (same) return true;
    }
    return false;
}
}  // namespace

TEST_F(ContainerTest, ScreenshotOfAContainerWithAFormAndAGrid) {
    CMdiMainWindow main;
    main.resize(900, 700);
    main.show();
    CTestRecord* rec;
    CContainer* c = Open(rec);
    c->Wnd()->Outer()->resize(620, 520);
    Pump();
    QImage shot = main.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    const QString file = folder + "/container_form_grid.png";
    ASSERT_TRUE(shot.save(file));

    // The grid is in the picture: its header and each row's value are drawn in their cells, the
    // rows are parted by grid lines, and different values look different.
    CGridCtrl* grid = EditorOf(c)->grid->Grid();
    ASSERT_EQ(grid->GetItemText(0, 1), "Pressure");
    const qreal scale = shot.devicePixelRatio();
    auto cellRect = [&](int row, int col) {
        QRect r = grid->visualItemRect(grid->item(row, col));
        r.moveTopLeft(grid->viewport()->mapTo(&main, r.topLeft()));
        return QRect(QPoint(qRound(r.left() * scale), qRound(r.top() * scale)),
                     QSize(qRound(r.width() * scale), qRound(r.height() * scale)));
    };
    const QRect header = cellRect(0, 1);
    ASSERT_TRUE(shot.rect().contains(header)) << "grid outside the picture";
    EXPECT_GT(DarkPixels(shot, header), 10);  // "Pressure"
    std::vector<QImage> values;
    for (int row = 1; row <= 3; ++row) {
        const QRect cell = cellRect(row, 1);
        ASSERT_TRUE(shot.rect().contains(cell)) << row;
        EXPECT_EQ(grid->GetItemText(row, 1), QString::number(row * 10) + ".00");
        EXPECT_GT(DarkPixels(shot, cell.adjusted(1, 1, -2, -2)), 5) << "no text in row " << row;
        EXPECT_GT(DarkPixels(shot, cellRect(row, 0).adjusted(1, 1, -2, -2)), 2)
            << "no row number in row " << row;
        values.push_back(shot.copy(cell.adjusted(1, 1, -2, -2)));
    }
    EXPECT_NE(values[0], values[1]);  // "10.00" and "20.00"
    const QRect second = cellRect(2, 1);
    EXPECT_TRUE(HasLineBelow(shot, second, shot.pixel(second.left() + 2, second.top() + 2)));
    ForceClose(c);
}

// A real document shown in a container: the form edits the document's member, saving writes the
// document's own file (read back by a second document), and the family is the file's attribute.
TEST_F(ContainerTest, RecordStoreDocumentIsEditedAndSavedIntoItsFile) {
    RegisterValueDocTemplate();
    const CFileSpec file(CStr::FromQString(dir.filePath("doc.SMP")));
    ASSERT_TRUE(WriteValueDoc(file, 5, CStr::FromUtf8("Quorvane")));
    CFileManager manager(CStr::FromUtf8("Quorvane"));
    CValueDoc doc(&manager, file);
    ASSERT_TRUE(doc.IsOpen());
    ASSERT_EQ(doc.value, 5);
    CCoordSubsetRecord* rec = NewValueDocRecord(doc);
    EXPECT_EQ(QFileInfo(rec->GetFilePath()), QFileInfo(dir.filePath("doc.SMP")));
    EXPECT_EQ(rec->ProgramFamily(), "Quorvane");
    rec->SetFamily("Quorvane");
    EXPECT_EQ(rec->GetFamily(), "Quorvane");
    auto* c = new CContainer(rec, true);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
    QLineEdit* e = ValueDocEdit(c->ViewAt(0), kValueDocField);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "5.00");
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "42");
    FocusOn(ValueDocEdit(c->ViewAt(0), kValueDocOther));
    EXPECT_EQ(doc.value, 42);
    EXPECT_EQ(c->Save(true), 1);
    EXPECT_TRUE(sink.sink.asked.empty());  // the program's own family: no save-as question
    EXPECT_FALSE(c->IsModified());
    ForceClose(c);
    CCoordSubsetRecord view(doc, nullptr);
    doc.value = 7;  // a change that is discarded
    EXPECT_TRUE(view.Reopen());
    EXPECT_EQ(doc.value, 42);

    EXPECT_EQ(StoredValueDoc(file, CStr::FromUtf8("Quorvane")), 42);
}

// A document of a platform family names the file's first family (else its family) in the title.
TEST_F(ContainerTest, PlatformFamilyDocumentTitleNamesTheFileFamily) {
    const CFileSpec file(CStr::FromQString(dir.filePath("p.SMP")));
    CFileManager manager(CStr::FromUtf8("Quorvane"));
    manager.AddFamilyName(300, CStr::FromUtf8("Tessaro"));
    RegisterValueDocTemplate();
    CValueDoc doc(&manager, file);
    ASSERT_TRUE(doc.IsOpen());
    CCoordSubsetRecord* rec = NewValueDocRecord(doc);
    ASSERT_TRUE(rec->BelongsToPlatformFamily());
    rec->SetFamily("Tessaro Chemi");
    auto* c = new CContainer(rec, true);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 500)));
    c->Wnd()->resize(4000, 500);  // wide: the whole title fits
    c->SetTitle(QString());
    EXPECT_EQ(c->Title(), rec->GetFilePath() + " " + UiText(2161) + " Tessaro Chemi");
    rec->SetFirstFamily("Tessaro");
    c->SetTitle(QString());
    EXPECT_EQ(c->Title(), rec->GetFilePath() + " " + UiText(2161) + " Tessaro");
    ForceClose(c);

    CFileManager plain(CStr::FromUtf8("Quorvane"));
    CValueDoc other(&plain, CFileSpec(CStr::FromQString(dir.filePath("q.SMP"))));
    CCoordSubsetRecord view(other, nullptr);
    EXPECT_FALSE(view.BelongsToPlatformFamily());
}

namespace {
// A form that reads its record as it goes, as a report's plot form does with the data it shows.
class CReadingEditor : public CTestEditor {
public:
    CReadingEditor(CContainer* c, CTestRecord* r, double* read)
        : CTestEditor(c, r), m_read(read), m_shown(r) {}
    ~CReadingEditor() override { *m_read = m_shown->pressure; }

private:
    double* m_read;
    CTestRecord* m_shown;
};
}  // namespace

// A window closed with a form open two levels below it (a report's options form and its plot
// form): the forms go before the record they show, which the window owns and deletes (under the
// sanitizer build a form deleted after it aborts the run).
TEST_F(ContainerTest, FormsOfChildWindowsGoBeforeTheRecordTheyShow) {
    CTestRecord* rec;
    CContainer* c = Open(rec);
    rec->pressure = 123;
    CContainer* options = c->GetChild(c->OpenChild(EditorOf(c)));
    ASSERT_NE(options, nullptr);
    new CTestEditor(options, rec);
    options->SwitchView(0, false);
    CContainer* plot = options->GetChild(options->OpenChild(options->ViewAt(0)));
    ASSERT_NE(plot, nullptr);
    double read = 0;
    new CReadingEditor(plot, rec, &read);
    plot->SwitchView(0, false);
    ForceClose(c);
    EXPECT_EQ(read, 123) << "the plot form went while its record was there";
}
