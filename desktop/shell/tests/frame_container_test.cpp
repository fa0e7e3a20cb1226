// Record containers in the main window: they enter and leave its window lists themselves, and the
// document commands act on them.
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
#include "desktop/ui/tests/value_doc_fixture.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "shell_test_support.h"

namespace {

class FrameContainerTest : public ::testing::Test {
protected:
    FrameContainerTest() {
        RegisterValueDocTemplate();
        frame.InitFrame();
        frame.show();
        EXPECT_TRUE(WriteValueDoc(file, 5, CStr(u"6573")));
    }
    ~FrameContainerTest() override {
        for (CContainer* c : std::vector<CContainer*>(frame.OpenContainers())) {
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
        auto* c = new CContainer(NewValueDocRecord(doc), true);
        EXPECT_TRUE(c->CreateFrame(QRect(0, 0, 500, 300)));
        Pump();
        return c;
    }
    QLineEdit* Edit(CContainer* c, unsigned id) { return ValueDocEdit(c->ViewAt(0), id); }
    double Stored() { return StoredValueDoc(file, CStr(u"6573")); }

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
    EXPECT_EQ(frame.OpenContainers(), (std::vector<CContainer*>{c}));
    frame.RegisterWindow(c);
    frame.RegisterWindow(static_cast<CContainer*>(nullptr));
    EXPECT_EQ(frame.OpenContainers().size(), 1u) << "listed once";

    frame.Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c->Wnd()->Outer()));
    EXPECT_EQ(frame.GetActiveContainer(), c);
    frame.UpdateFileMenuState(false);
    for (int command : {kCmdSave, kCmdClose, kCmdSaveAll, kCmdCloseAll}) {
        EXPECT_TRUE(frame.Action(command)->isEnabled()) << command;
    }

    frame.OnCommand(kCmdClose);
    Pump();
    EXPECT_TRUE(frame.OpenContainers().empty()) << "it leaves the list as it closes";
    frame.UnregisterWindow(c);  // gone already: nothing changes
    frame.UpdateFileMenuState(false);
    EXPECT_FALSE(frame.Action(kCmdSaveAll)->isEnabled());
}

// The value typed into the field that has the focus is not in the record until the field commits:
// Save all commits it, so the file gets what the window shows.
TEST_F(FrameContainerTest, SaveAllCommitsTheFieldBeingEdited) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    QLineEdit* edit = Edit(c, kValueDocField);
    ASSERT_NE(edit, nullptr);
    c->Wnd()->window()->activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    Pump();
    ASSERT_EQ(c->GetActiveView()->m_current, c->ViewAt(0)->FindField(kValueDocField));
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
    EXPECT_TRUE(frame.OpenContainers().empty());
    docs.clear();

    // A modified container that the user keeps open (Cancel) keeps the main window open too.
    CValueDoc& again = NewDoc();
    ASSERT_TRUE(again.IsOpen());
    CContainer* c = Open(again);
    c->SetModified(true);
    sinks.Sink().Script({kAnsCancel});
    EXPECT_FALSE(frame.RunCloseSequence());
    EXPECT_EQ(frame.OpenContainers(), (std::vector<CContainer*>{c}));
    EXPECT_FALSE(frame.IsClosing());
}

// A menu that opens takes the text of the field being typed in, so Save writes what is shown.
TEST_F(FrameContainerTest, OpeningAMenuCommitsTheFieldBeingEditedBeforeSave) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    QLineEdit* edit = Edit(c, kValueDocField);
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
    EXPECT_EQ(frame.OpenContainers(), (std::vector<CContainer*>{c, page}));
    frame.OnCommand(kCmdSaveAll);
    Pump();
    EXPECT_EQ(c->ChildCount(), 1);
    EXPECT_EQ(frame.OpenContainers().size(), 2u);
    frame.UnregisterWindow(page);
}

// With the last analyzer gone the program ends even past a container that keeps its changes
// (Cancel); the reason is shown as the close begins. A plain close stops at that container.
TEST_F(FrameContainerTest, AForcedCloseEndsPastARefusingContainerAndSaysWhy) {
    CContainer* c = Open(NewDoc());
    c->SetModified(true);
    sinks.Sink().Script({kAnsCancel});
    frame.close();
    Pump();
    EXPECT_FALSE(frame.IsClosing());
    sinks.Sink().m_asked.clear();
    sinks.Sink().Script({kAnsCancel});
    frame.RequestClose(1990);
    Pump();
    EXPECT_TRUE(frame.IsClosing());
    EXPECT_FALSE(frame.isVisible());
    ASSERT_FALSE(sinks.Sink().m_asked.empty());
    EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(), UiText(1990));
}

// A page in a window of its own is the active window: Save and Close act on its container.
TEST_F(FrameContainerTest, APageActsForItsContainer) {
    CValueDoc& doc = NewDoc();
    CContainer* c = Open(doc);
    const int index = c->OpenChild(c->ViewAt(0));
    ASSERT_GE(index, 0);
    CContainer* page = c->GetChild(index);
    c->ShowChild(index);
    frame.Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(page->Wnd()->Outer()));
    ASSERT_EQ(frame.Client()->currentSubWindow(), page->Wnd()->Outer());
    EXPECT_EQ(frame.GetActiveContainer(), c);
    doc.value = 9;
    c->SetModified(true);
    frame.OnCommand(kCmdSave);
    EXPECT_EQ(Stored(), 9);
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
    EXPECT_EQ(StoredValueDoc(CFileSpec(CStr::FromQString(outcome.kept.front())), CStr(u"6573")),
              77);
}

}  // namespace
