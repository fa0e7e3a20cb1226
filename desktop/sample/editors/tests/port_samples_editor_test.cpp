// The port rows of an analysis driven through their controls: the files and descriptions they
// show, files brought in by browsing (too many refused), a description typed into the sample's
// file, removing a user's sample without deleting it, and new and edited samples in the main
// frame's editors.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/editors/port_samples_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

using namespace rtest;
using namespace etest;

namespace {

constexpr uint32_t kMask = kStateNoData | kStatePrepDone;

// Stands in for the main frame the port rows call. A test sets the public fields as the user's
// answers and afterwards reads what the rows asked for; no dialog or editor window is opened.
class FakeFrame : public IPortSampleHost {
public:
    // An empty files list plays the user cancelling the dialog: the result is false and no file is
    // chosen. The port and the several flag are recorded even then.
    bool ChooseSampleFiles(uint32_t port, bool several, std::vector<CFileSpec>& chosen) override {
        lastPort = port;
        lastSeveral = several;
        chosen = files;
        return !files.empty();
    }
    bool OpenSampleEditor(uint32_t, const std::shared_ptr<CGasAdsSample>& sample) override {
        // Shares the list's own sample instead of loading another, so whatever a test changes
        // through edited is what the port's sample holds. The path is copied now because a later
        // Save As may give the sample another file.
        edited = sample;
        editedFile = sample->GetFileSpec();
        return true;
    }
    // Only names the file. The test plays the editor by writing that file before it reports the
    // closing, or by leaving it unwritten for an editor closed without saving.
    CFileSpec OpenNewSampleEditor(uint32_t) override { return newFile; }
    // The editor's window is known by the file it was opened on.
    bool IsEditorOpen(const CFileSpec& f) const override {
        // The path in editedFile stays behind after edited is reset, so the pointer is tested
        // first; otherwise a closed editor would still count as open.
        return edited && editedFile.GetFullPath() == f.GetFullPath();
    }
    void PortSelectionChanged() override { ++changes; }
    // The user answers the editor's question on closing: keep it open, or save and close.
    bool CloseEditor(const CFileSpec&) override {
        // Counted before the refusal, so that a test can see the question was put even when the
        // user kept the editor open.
        ++closeAsked;
        if (!closes) return false;
        // An empty file specification saves the sample to the file it already has. This must come
        // before the reset, which drops the frame's hold on the sample.
        if (edited) edited->Create(CFileSpec());
        edited.reset();
        return true;
    }
    NewSampleIDControl* SampleIdGenerator() override { return generator; }
    CStr NewSampleFolder() override { return folder; }

    std::vector<CFileSpec> files;
    CFileSpec newFile;
    std::shared_ptr<CGasAdsSample> edited;
    CFileSpec editedFile;
    NewSampleIDControl* generator = nullptr;
    CStr folder;
    // Neither port of the two-port lists used here, so it can't be mistaken for a port that was
    // really asked for.
    uint32_t lastPort = 99;
    bool lastSeveral = false;
    int changes = 0;
    bool closes = true;
    int closeAsked = 0;
};

class PortSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterSampleParts();
        RegisterPortSamplesTemplate();
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
    }
    // The settings and the part factories outlive a single test, so what SetUp switched on is
    // undone here.
    void TearDown() override {
        UiSettings().logDlgSizeError = 0;
        ClearSamplePartFactories();
    }
    // Builds a path in the scratch folder and creates nothing; some tests need the name of a file
    // that does not exist yet or never will.
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Writes a real sample file whose first description is the given text. The sample object is
    // local, so its exclusive access has ended by the time the caller hands the file to a list.
    CFileSpec UserSample(const std::string& name, const char* description) {
        CGasAdsSample s(&manager, At(name), kAccessExclusive);
        dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation))
            ->SetDescription(1, CStr::FromUtf8(description));
        // An EXPECT, because the fatal ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_NE(s.Create(CFileSpec()), 0);
        return At(name);
    }
    // Reads through a second sample opened on the file, so the answer is what was saved and not
    // what a row or the list holds in memory.
    std::string StoredDescription(const CFileSpec& f) {
        CGasAdsSample s(&manager, f, kAccessSharedRead);
        return dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation))
            ->GetDescription(1)
            .ToUtf8();
    }
    // False for a control the form lacks as well as for a disabled one, so only a true answer also
    // shows that the control exists.
    bool Enabled(CMMBaseView& view, unsigned id) {
        QWidget* w = Control<QWidget>(view, id);
        return w && w->isEnabled();
    }
    // Qt ignores click() on a disabled button, so a locked row does nothing here. The ASSERT
    // leaves only this helper; the calling test goes on.
    void Click(CMMBaseView& view, unsigned id) {
        auto* b = Control<QAbstractButton>(view, id);
        ASSERT_NE(b, nullptr) << id;
        b->click();
        Pump();
    }

    stest::CMessageCapture capture;
    // A reference into capture, which must therefore be declared first.
    std::shared_ptr<CScriptedMessageSink>& messages = capture.sink;
    QTemporaryDir fitFolder;
    CScratchDir dir;
    CFileManager manager{S("6573")};
    // Declared after the manager and so destroyed before it: a sample still held in edited at the
    // end of a test is released while its file manager exists.
    FakeFrame frame;
};

}  // namespace

TEST_F(PortSamplesTest, BrowsingFillsThePortsAndTooManyFilesChangeNothing) {
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    CAnalysisSamplesView view(list, &frame);
    view.GetWnd()->show();
    Pump();
    // Only the list's two ports have rows; an empty row can only take a sample.
    EXPECT_TRUE(Control<QWidget>(view, kCtlPortBrowse + 1)->isVisibleTo(view.GetWnd()));
    // A row's control ids are the base id plus the port number, so with ports 0 and 1 the id at +
    // 2 belongs to the first row without a port.
    EXPECT_FALSE(Control<QWidget>(view, kCtlPortBrowse + 2)->isVisibleTo(view.GetWnd()));
    EXPECT_TRUE(Enabled(view, kCtlPortBrowse));
    EXPECT_FALSE(Enabled(view, kCtlPortRemove));
    EXPECT_FALSE(Enabled(view, kCtlPortEdit));
    EXPECT_FALSE(Enabled(view, kCtlPortDescription));

    frame.files = {UserSample("A.SMP", "alumina"), UserSample("B.SMP", "carbon"),
                   UserSample("C.SMP", "zeolite")};
    Click(view, kCtlPortBrowse);
    EXPECT_TRUE(frame.lastSeveral) << "port 0 of two may take several files";
    EXPECT_EQ(messages->m_asked.size(), 1u) << "three files for two ports";
    // The choice is refused as a whole: the two files that would have fitted are not taken either.
    EXPECT_EQ(list->GetSampleCount(), 0u);

    // Drops C.SMP, leaving as many files as ports. They are placed in the order chosen, from the
    // clicked port on: A.SMP in port 0 and B.SMP in port 1.
    frame.files.pop_back();
    Click(view, kCtlPortBrowse);
    ASSERT_EQ(list->GetSampleCount(), 2u);
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription)->text(), "alumina");
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription + 1)->text(), "carbon");
    EXPECT_TRUE(Control<QLineEdit>(view, kCtlPortFile)->text().endsWith("A.SMP"));
    EXPECT_FALSE(Enabled(view, kCtlPortFile)) << "the file is shown, not typed";
    EXPECT_TRUE(Enabled(view, kCtlPortRemove));
    // The total over both browses: filling two ports told the frame once, not once for each port.
    EXPECT_EQ(frame.changes, 1);

    // Port 1 alone takes one file; the one port 0 holds is refused there.
    frame.files = {At("A.SMP")};
    Click(view, kCtlPortBrowse + 1);
    EXPECT_FALSE(frame.lastSeveral);
    EXPECT_EQ(list->GetPortFileSpec(1).GetFileName().ToUtf8(), "B.SMP");
    // The picture only: the file column is still too narrow for a long path (text-fit check).
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    // QPixmap::save does not create missing folders, so the folder has to exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(view.GetWnd()->window()->grab().save(folder + "/analysis_port_samples.png"));
}

TEST_F(PortSamplesTest, ATypedDescriptionIsSavedAndRemovingKeepsTheUsersFile) {
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    const CFileSpec mine = UserSample("MINE.SMP", "as received");
    ASSERT_TRUE(list->SetSampleFile(0, mine));
    CAnalysisSamplesView view(list, &frame);
    Type(view, kCtlPortDescription, "washed", kCtlPortDescription + 1);
    // Must come before the list lets its samples go, so that the typed text is in the sample by
    // then. The test makes no save call of its own, yet the file holds the text after these two
    // steps.
    view.Rows().CommitAllRows();
    list->ClearAllSamples();
    EXPECT_EQ(StoredDescription(mine), "washed");

    // Reading the list again shows the same row.
    list->LoadSample(0, mine, kAccessExclusive, true);
    // The sample was loaded straight into the list, past the rows, so they have to be told to read
    // it again.
    view.Rows().Refresh();
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription)->text(), "washed");

    Click(view, kCtlPortRemove);
    EXPECT_EQ(list->GetSampleCount(), 0u);
    EXPECT_TRUE(list->GetPortFileSpec(0).GetFullPath().IsEmpty());
    EXPECT_TRUE(mine.FileExists()) << "a sample the user brought in is never deleted";
    EXPECT_TRUE(Control<QLineEdit>(view, kCtlPortFile)->text().isEmpty());
}

TEST_F(PortSamplesTest, NewAndEditedSamplesLockTheirRowWhileTheirEditorIsOpen) {
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    CAnalysisSamplesView view(list, &frame);
    frame.newFile = At("NEW.SMP");
    // Port 1's row locks although the port holds no sample and NEW.SMP has not been written: the
    // lock comes from the open editor, not from the port's contents.
    Click(view, kCtlPortNew + 1);
    EXPECT_FALSE(Enabled(view, kCtlPortBrowse + 1)) << "the new sample is in its editor";
    EXPECT_FALSE(Enabled(view, kCtlPortNew + 1));
    EXPECT_TRUE(Enabled(view, kCtlPortBrowse));

    // The editor saved the new sample and closed: the port takes it.
    UserSample("NEW.SMP", "fresh");
    view.Rows().OnNewSampleEditorClosed(1);
    ASSERT_TRUE(list->GetSample(1));
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription + 1)->text(), "fresh");
    EXPECT_TRUE(Enabled(view, kCtlPortBrowse + 1));

    // A new sample's editor closed without saving leaves the port empty.
    frame.newFile = At("GONE.SMP");
    Click(view, kCtlPortNew);
    // GONE.SMP was never written. The rows are given only the port number and find no file to
    // load, so the port stays empty and its New button opens again.
    view.Rows().OnNewSampleEditorClosed(0);
    EXPECT_FALSE(list->GetSample(0));
    EXPECT_TRUE(Enabled(view, kCtlPortNew));

    Click(view, kCtlPortEdit + 1);
    // The editor gets the very object the port holds, not a second sample opened on the same file.
    EXPECT_EQ(frame.edited, list->GetSample(1));
    EXPECT_FALSE(Enabled(view, kCtlPortRemove + 1)) << "its editor is open";
    EXPECT_FALSE(Enabled(view, kCtlPortDescription + 1));
}

TEST_F(PortSamplesTest, AMethodStartsEveryPortAndTheRowsMassesGoIntoTheSamples) {
    {
        // The block closes the method before the view is made, so its exclusive access does not
        // stand in the way when the method is applied.
        CGasAdsMethod m(&manager, At("BET.MTH"), kAccessExclusive);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(m.GetPart(kSubsetSampleInformation));
        info->SetDescription(1, CStr(u"Batch $"));
        info->Mass.SampleMass = 0.3;
        ASSERT_NE(m.Create(CFileSpec()), 0);
    }
    NewSampleIDControl generator;
    frame.generator = &generator;
    frame.folder = S(dir.Path());
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    SPortRowsOptions options;
    options.massFields = true;
    options.methodFolders = {QString::fromStdString(dir.Path())};
    CAnalysisSamplesView view(list, &frame, kPortSamplesMassTemplate, options);
    EXPECT_FALSE(Enabled(view, kCtlPortMass)) << "no sample, no mass";

    auto* combo = Control<QComboBox>(view, kCtlPortMethod);
    ASSERT_NE(combo, nullptr);
    // Searches for part of the text, so the entry may show more than the bare name. findText gives
    // -1 when nothing matches, which the next check stops on.
    const int index = combo->findText("BET", Qt::MatchContains);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user; setCurrentIndex from code does not
    // send it. Without this line the rows would not learn of the method.
    emit combo->activated(index);
    Pump();
    // One method chosen once fills both ports, and the frame hears of it once. Its mass of 0.3 is
    // carried into the samples and shown with four decimals, as 0.3000.
    ASSERT_EQ(list->GetSampleCount(), 2u);
    EXPECT_EQ(frame.changes, 1);
    EXPECT_TRUE(Control<QLineEdit>(view, kCtlPortDescription + 1)->text().startsWith("Batch "));
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortMass)->text().trimmed(), "0.3000");
    EXPECT_TRUE(Enabled(view, kCtlPortMass));
    EXPECT_FALSE(Enabled(view, kCtlPortEmptyTube)) << "the mass is entered, not weighed";

    // A mass the field refuses keeps the sample's editor closed.
    Type(view, kCtlPortMass + 1, "5000", kCtlPortDescription);
    Click(view, kCtlPortEdit + 1);
    EXPECT_FALSE(frame.edited) << "the row holds an error";
    // An accepted value clears the row's error, so the second click on Edit gets through where the
    // first was stopped.
    Type(view, kCtlPortMass + 1, "0.4125", kCtlPortDescription);
    Type(view, kCtlPortDensity + 1, "2.5", kCtlPortDescription);
    Click(view, kCtlPortEdit + 1);
    ASSERT_EQ(frame.edited, list->GetSample(1));
    EXPECT_FALSE(Enabled(view, kCtlPortMass + 1)) << "its editor is open";
    // Noted now, because clearing the list also empties the port's file.
    const CFileSpec second = list->GetPortFileSpec(1);
    list->ClearAllSamples();
    // The list and the frame share the sample, so both have to let go of it before the file is
    // opened again to see what was stored.
    frame.edited.reset();
    CGasAdsSample saved(&manager, second, kAccessSharedRead);
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(saved.GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    // 0.4125 has no exact binary form, so a small tolerance is allowed; 2.5 has one and is
    // compared exactly.
    EXPECT_NEAR(info->Mass.SampleMass, 0.4125, 1e-12);
    EXPECT_EQ(info->Mass.Density, 2.5);
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(view.GetWnd()->window()->grab().save(folder + "/analysis_port_samples_mass.png"));
}

TEST_F(PortSamplesTest, ARowFollowsItsSamplesEditorThroughSaveRenameAndClose) {
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    const CFileSpec a = UserSample("A.SMP", "alumina");
    const CFileSpec b = UserSample("B.SMP", "carbon");
    ASSERT_TRUE(list->SetSampleFile(0, a));
    ASSERT_TRUE(list->SetSampleFile(1, b));
    CAnalysisSamplesView view(list, &frame);

    // Port 1's sample is edited and saved in its editor: the row shows what was saved, and
    // stays locked until the editor closes.
    Click(view, kCtlPortEdit + 1);
    ASSERT_TRUE(frame.edited);
    // Plays the user typing in the editor: the change is made in the shared sample, then saved,
    // and only then are the rows told.
    dynamic_cast<CGasAdsSmpInfo*>(frame.edited->GetPart(kSubsetSampleInformation))
        ->SetDescription(1, CStr(u"activated carbon"));
    ASSERT_NE(frame.edited->Create(CFileSpec()), 0);
    view.Rows().OnEditorSaved(b);
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription + 1)->text(), "activated carbon");
    EXPECT_FALSE(Enabled(view, kCtlPortRemove + 1));
    // The frame gives up the editor before the rows are told of the closing, so that IsEditorOpen
    // already answers no if they ask.
    frame.edited.reset();
    view.Rows().OnEditorClosed(b);
    EXPECT_TRUE(Enabled(view, kCtlPortRemove + 1));
    EXPECT_EQ(StoredDescription(b), "activated carbon");

    // Port 0's sample is saved under another name in its editor: the port takes the new file
    // when the editor closes; the old file stays the user's.
    Click(view, kCtlPortEdit);
    ASSERT_TRUE(frame.edited);
    view.Rows().OnSampleRenamed(a, At("A-washed.txt"));
    EXPECT_EQ(frame.changes, 0) << "only a sample or method name counts";
    dynamic_cast<CGasAdsSmpInfo*>(frame.edited->GetPart(kSubsetSampleInformation))
        ->SetDescription(1, CStr(u"washed alumina"));
    const CFileSpec renamed = At("A-washed.SMP");
    ASSERT_NE(frame.edited->Create(renamed), 0) << "Save As in the sample's editor";
    // The test did not report this rename itself: saving under the new name was enough for the
    // rows to hear of it and tell the frame.
    EXPECT_EQ(frame.changes, 1);
    frame.edited.reset();
    // IsEditorOpen answers no by now, yet the row stays locked; it is OnEditorClosed with the new
    // name that frees it and moves the port to the new file.
    EXPECT_FALSE(Enabled(view, kCtlPortRemove)) << "locked while the renamed editor is open";
    view.Rows().OnEditorClosed(renamed);
    EXPECT_EQ(list->GetPortFileSpec(0).GetFileName().ToUtf8(), "A-washed.SMP");
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription)->text(), "washed alumina");
    EXPECT_TRUE(Enabled(view, kCtlPortRemove));
    EXPECT_TRUE(a.FileExists());
}

TEST_F(PortSamplesTest, SavingAllWaitsForTheSamplesEditorsToClose) {
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    const CFileSpec a = UserSample("A.SMP", "alumina");
    ASSERT_TRUE(list->SetSampleFile(0, a));
    CAnalysisSamplesView view(list, &frame);
    Click(view, kCtlPortEdit);
    ASSERT_TRUE(frame.edited);

    // The user keeps the editor open: nothing is saved.
    frame.closes = false;
    // The sample in the list is the one in the editor, so this counts as an unsaved change there.
    dynamic_cast<CGasAdsSmpInfo*>(list->GetSample(0)->GetPart(kSubsetSampleInformation))
        ->SetDescription(1, CStr(u"changed in the editor"));
    EXPECT_FALSE(view.Rows().SaveAll());
    EXPECT_EQ(frame.closeAsked, 1);
    EXPECT_FALSE(Enabled(view, kCtlPortRemove)) << "still in its editor";

    frame.closes = true;
    // This time CloseEditor saves the sample and drops it. SaveAll frees the row itself, with no
    // OnEditorClosed call from the test.
    EXPECT_TRUE(view.Rows().SaveAll());
    EXPECT_TRUE(Enabled(view, kCtlPortRemove)) << "the row is free again";
    EXPECT_EQ(Control<QLineEdit>(view, kCtlPortDescription)->text(), "changed in the editor");
    list->ClearAllSamples();
    EXPECT_EQ(StoredDescription(a), "changed in the editor");
    ASSERT_TRUE(list->SetSampleFile(0, a));
    view.Rows().Refresh();

    // Switching a port off disables its buttons even though it holds a sample; switching it on
    // again brings back the buttons that sample allows.
    view.Rows().EnablePort(0, false);
    EXPECT_FALSE(Enabled(view, kCtlPortBrowse));
    EXPECT_FALSE(Enabled(view, kCtlPortEdit));
    view.Rows().EnablePort(0, true);
    EXPECT_TRUE(Enabled(view, kCtlPortEdit));
    EXPECT_TRUE(Enabled(view, kCtlPortRemove));
}

TEST_F(PortSamplesTest, TheFormShowsTheInformationOfThePortSamples) {
    // A form with one row and the four information controls.
    constexpr unsigned kInfoForm = 59640;
    std::vector<SDlgItem> items;
    auto add = [&](unsigned id, ECtlKind kind, int row, int col) {
        SDlgItem item;
        item.id = static_cast<int>(id);
        item.kind = kind;
        item.row = row;
        item.col = col;
        items.push_back(item);
    };
    for (unsigned n = 0; n < 2; ++n) {
        add(kCtlPortFile + n, ECtlKind::Edit, static_cast<int>(n), 0);
        add(kCtlPortDescription + n, ECtlKind::Edit, static_cast<int>(n), 1);
        add(kCtlPortNew + n, ECtlKind::Button, static_cast<int>(n), 2);
        add(kCtlPortBrowse + n, ECtlKind::Button, static_cast<int>(n), 3);
        add(kCtlPortEdit + n, ECtlKind::Button, static_cast<int>(n), 4);
        add(kCtlPortRemove + n, ECtlKind::Button, static_cast<int>(n), 5);
    }
    add(kCtlPortInfoComment, ECtlKind::Static, 2, 0);
    add(kCtlPortInfoDescription2, ECtlKind::Static, 2, 1);
    add(kCtlPortInfoNumber, ECtlKind::Static, 2, 2);
    add(kCtlPortInfoMark, ECtlKind::Static, 2, 3);
    // The view looks its form up by id, so the template must be registered before the view is
    // made.
    RegisterDialogTemplate({static_cast<int>(kInfoForm), 0, "Ports", items});

    // Writes a sample file with the four values the information controls show. The two samples
    // differ in each of them, so every text tells which sample is on display.
    auto fill = [&](const std::string& name, const char* comment, const char* second,
                    uint16_t number, uint16_t entered) {
        CGasAdsSample s(&manager, At(name), kAccessExclusive);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        info->Comment = CStr::FromUtf8(comment);
        info->SetDescription(2, CStr::FromUtf8(second));
        info->ReservedWord = number;
        info->EnteredData = entered;
        EXPECT_NE(s.Create(CFileSpec()), 0);
        return At(name);
    };
    frame.files = {fill("P.SMP", "dried 2 h", "lot 7", 12, 1),
                   fill("Q.SMP", "as is", "lot 8", 3, 0)};
    auto list = std::make_shared<CAnalysisSamplesData>(kSubsetSample, 2, kMask, 0, &manager);
    CAnalysisSamplesView view(list, &frame, kInfoForm);
    auto text = [&](unsigned id) { return Control<QLabel>(view, id)->text().toStdString(); };
    Click(view, kCtlPortBrowse);
    ASSERT_EQ(list->GetSampleCount(), 2u);
    // Every port sample is shown in turn: the last one stays.
    EXPECT_EQ(text(kCtlPortInfoComment), "as is");
    EXPECT_EQ(text(kCtlPortInfoDescription2), "lot 8");
    EXPECT_EQ(text(kCtlPortInfoNumber), "3");
    // Q.SMP was stored with EnteredData 0, so the mark is blank; P.SMP has 1 and gets the text
    // checked at the end.
    EXPECT_EQ(QString::fromStdString(text(kCtlPortInfoMark)).trimmed().toStdString(), "");
    // After a sample editor closes the first port sample is shown.
    view.Rows().OnEditorClosed(At("Q.SMP"));
    // The editor reported closed was Q.SMP's, in port 1, but the form goes to P.SMP in port 0: the
    // first sample is shown, not the one just edited.
    EXPECT_EQ(text(kCtlPortInfoComment), "dried 2 h");
    EXPECT_EQ(text(kCtlPortInfoDescription2), "lot 7");
    EXPECT_EQ(text(kCtlPortInfoNumber), "12");
    EXPECT_EQ(QString::fromStdString(text(kCtlPortInfoMark)), UiText(2168));
}
