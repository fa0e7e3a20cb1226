// The libraries' record containers in the main window: they enter and leave its window lists
// themselves, and the document commands act on them beside the frame's own document windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/shell/end_request.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/editor.h"
#include "platform/desktop/dialog_template.h"
#include "shell_test_support.h"

namespace {

constexpr int kValueForm = 59401;
constexpr unsigned kValueField = 201;
constexpr unsigned kOtherField = 202;

// A record of the record store with one stored value.
class CValueDoc : public CCoordSubset {
public:
    CValueDoc(Hub* hub, const CFileSpec& file) : CCoordSubset(hub, file, kAccessExclusive, false) {
        Initialize();
    }
    uint16_t GetSubsetId() const override { return 300; }
    void SetDefaults() override { value = 1; }
    uint32_t GetDataSize() const override { return 1 + 8; }
    uint16_t ReadData(CInStream& in) override { return in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.Put(value);
        return 1;
    }
    double value = 1;
};

class CValueEditor : public CMMIEditor {
public:
    CValueEditor(CContainer* c, CValueDoc& doc)
        : CMMIEditor(kValueForm, c, &doc, UiHub(), QString()) {
        AddField(
            new CMMNumericEditField<double>(kValueField, &doc.value, 0, 0, {10, 2, 0}, 0, 1000));
        AddField(new CMMNumericEditField<double>(kOtherField, &m_other, 0, 0, {10, 2, 0}, 0, 1000));
        FinishConstruction();
        PushSnapshot();
    }

private:
    double m_other = 0;
};

class FrameContainerTest : public ::testing::Test {
protected:
    FrameContainerTest() {
        RegisterDialogTemplate({kValueForm,
                                0,
                                "Value",
                                {{210, ECtlKind::Static, 0, "Value", 0, 0},
                                 {kValueField, ECtlKind::Edit, 0, "", 0, 1},
                                 {kOtherField, ECtlKind::Edit, 0, "", 1, 1}}});
        frame.InitFrame();
        frame.show();
        CValueDoc first(&manager, file);
        first.value = 5;
        CCoordSubsetRecord record(first, nullptr);
        EXPECT_TRUE(record.Create());
    }
    ~FrameContainerTest() override {
        for (CContainer* c : std::vector<CContainer*>(frame.OpenRecordContainers())) {
            c->SetModified(false);
            c->Close(true);
        }
        Pump();
    }
    // The documents outlive the containers, which the fixture closes.
    CValueDoc& NewDoc() {
        docs.push_back(std::make_unique<CValueDoc>(&manager, file));
        return *docs.back();
    }
    // Opens the document in a container of the main window.
    CContainer* Open(CValueDoc& doc) {
        auto* record = new CCoordSubsetRecord(doc, [](CCoordSubset& d, CContainer* c) {
            new CValueEditor(c, static_cast<CValueDoc&>(d));
            return true;
        });
        auto* c = new CContainer(record, true);
        EXPECT_TRUE(c->CreateFrame(QRect(0, 0, 500, 300)));
        Pump();
        return c;
    }
    QLineEdit* Edit(CContainer* c, unsigned id) {
        return c->ViewAt(0)->GetWnd()->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id));
    }
    double Stored() {
        CFileManager reader(CStr(u"6573"));
        CValueDoc again(&reader, file);
        return again.value;
    }

    struct SApp {
        SApp() { TestApp(); }
    } app;
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    const CFileSpec file{dir.FileSpec("value.SMP")};
    CMainFrameBase frame{201, nullptr};
    std::vector<std::unique_ptr<CValueDoc>> docs;
};

TEST_F(FrameContainerTest, ContainersJoinTheListsAndTheCommandsOnce) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    EXPECT_EQ(frame.OpenRecordContainers(), (std::vector<CContainer*>{c}));
    frame.RegisterWindow(c);
    frame.RegisterWindow(static_cast<CContainer*>(nullptr));
    EXPECT_EQ(frame.OpenRecordContainers().size(), 1u) << "listed once";

    frame.Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c->Wnd()->Outer()));
    EXPECT_EQ(frame.GetActiveRecordContainer(), c);
    frame.UpdateFileMenuState(false);
    for (int command : {kCmdSave, kCmdClose, kCmdSaveAll, kCmdCloseAll}) {
        EXPECT_TRUE(frame.Action(command)->isEnabled()) << command;
    }

    frame.OnCommand(kCmdClose);
    Pump();
    EXPECT_TRUE(frame.OpenRecordContainers().empty()) << "it leaves the list as it closes";
    frame.UnregisterWindow(c);  // gone already: nothing changes
    frame.UpdateFileMenuState(false);
    EXPECT_FALSE(frame.Action(kCmdSaveAll)->isEnabled());
}

// The value typed into the field that has the focus is not in the record until the field commits:
// Save all commits it, so the file gets what the window shows.
TEST_F(FrameContainerTest, SaveAllCommitsTheFieldBeingEdited) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    QLineEdit* edit = Edit(c, kValueField);
    ASSERT_NE(edit, nullptr);
    c->Wnd()->window()->activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    Pump();
    ASSERT_EQ(c->GetActiveView()->m_current, c->ViewAt(0)->FindField(kValueField));
    edit->selectAll();
    QTest::keyClicks(edit, "42");
    ASSERT_EQ(doc.value, 5) << "not committed while the field has the focus";

    frame.OnCommand(kCmdSaveAll);
    EXPECT_EQ(doc.value, 42);
    EXPECT_EQ(edit->text(), "42.00") << "shown again from the record";
    EXPECT_FALSE(c->IsModified());
    EXPECT_EQ(Stored(), 42);
}

TEST_F(FrameContainerTest, CloseAllClosesTheContainersAndTheCloseSequenceWaitsForThem) {
    Open(NewDoc());
    EXPECT_TRUE(frame.CloseAllContainers());
    Pump();
    EXPECT_TRUE(frame.OpenRecordContainers().empty());
    docs.clear();

    // A modified container that the user keeps open (Cancel) keeps the main window open too.
    CValueDoc& again = NewDoc();
    ASSERT_TRUE(again.IsOpen());
    CContainer* c = Open(again);
    c->SetModified(true);
    sinks.Sink().Script({kAnsCancel});
    EXPECT_FALSE(frame.RunCloseSequence());
    EXPECT_EQ(frame.OpenRecordContainers(), (std::vector<CContainer*>{c}));
    EXPECT_FALSE(frame.IsClosing());
}

// A menu that opens takes the text of the field being typed in, so Save writes what is shown.
TEST_F(FrameContainerTest, OpeningAMenuCommitsTheFieldBeingEditedBeforeSave) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    QLineEdit* edit = Edit(c, kValueField);
    ASSERT_NE(edit, nullptr);
    c->Wnd()->window()->activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    edit->selectAll();
    QTest::keyClicks(edit, "17");
    ASSERT_EQ(doc.value, 5);
    frame.OnMenuAboutToShow(frame.FileMenu());
    EXPECT_EQ(doc.value, 17);
    frame.Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c->Wnd()->Outer()));
    frame.OnCommand(kCmdSave);
    EXPECT_EQ(Stored(), 17);
}

// A library may list a page (a child container) beside its root: Save all leaves it open.
TEST_F(FrameContainerTest, SaveAllLeavesAListedPageOpen) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    const int index = c->OpenChild(c->ViewAt(0));
    ASSERT_GE(index, 0);
    CContainer* page = c->GetChild(index);
    frame.RegisterWindow(page);
    EXPECT_EQ(frame.OpenRecordContainers(), (std::vector<CContainer*>{c, page}));
    frame.OnCommand(kCmdSaveAll);
    Pump();
    EXPECT_EQ(c->ChildCount(), 1);
    EXPECT_EQ(frame.OpenRecordContainers().size(), 2u);
    frame.UnregisterWindow(page);
}

// An end request without dialogs keeps a modified container's changes as a recovery copy; its
// own file stays as it was on disk.
TEST_F(FrameContainerTest, AnEndRequestKeepsAContainersChangesAsARecoveryCopy) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    doc.value = 77;
    c->SetModified(true);
    const QString folder = dir.File("recovered");
    const SUnsavedOutcome outcome = KeepUnsavedDocuments(frame, folder, false);
    ASSERT_EQ(outcome.kept, QStringList{folder + "/value.SMP"});
    EXPECT_FALSE(c->IsModified()) << "the close can go on";
    EXPECT_EQ(Stored(), 5) << "its own file is untouched";
    CFileManager reader(CStr(u"6573"));
    CValueDoc copy(&reader, CFileSpec(CStr::FromQString(outcome.kept.front())));
    EXPECT_EQ(copy.value, 77);
}

}  // namespace
