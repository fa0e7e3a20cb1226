// The sample's part editors as real windows driven through their controls: filling a sample's
// information, mass and tube and finding them again after a save; the ID fields of the method's
// editor; the log entry dialog; an editor opened on values it cannot show that changes nothing;
// and a screenshot of each editor with no caption too small for its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/sample_tube_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/sample/value_formats.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

// Font configuration keeps a cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer matches the pattern after "leak:" against the function, file and module names
    // in a leak's stack, so leaks that pass through fontconfig are dropped while a leaked editor
    // or sample still fails the run.
    return "leak:libfontconfig\n";
}

using namespace rtest;
using namespace etest;

namespace {

// Googletest builds a new fixture for each test, so the scratch folder, file manager and message
// sink start fresh, while the QApplication behind App() lives for the whole process. SetUp()
// points process-wide settings at members of this object. TearDown() therefore has to drop the
// sink, the part factories and the size check before the members are destroyed.
class EditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt allows no widget before a QApplication exists, so this comes ahead of anything that
        // could build a window.
        App();
        RegisterSmpInfoTemplates();
        RegisterSampleTubeTemplates();
        RegisterSampleParts();
        SetMessageSink(messages);
        // These two settings belong together: with the check on, misfits are logged to
        // FieldSizes.txt in the program folder, and Screenshot() looks for that file in fitFolder.
        // If the folders differed, Screenshot() would find no file and pass whatever the captions
        // look like.
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
    }
    void TearDown() override {
        ClearSamplePartFactories();
        SetMessageSink(nullptr);
        UiSettings().logDlgSizeError = 0;
    }
    // The same name gives the same path within one test, which is how a test reopens what it
    // saved.
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Gives null both when the sample has no such part and when the part is of another class, so
    // the tests check the result before they work with it. It also accepts a method, since
    // CGasAdsMethod converts to CGasAdsSample. Use the pointer only while the sample it came from
    // is in scope.
    template <typename T>
    T* Part(CGasAdsSample& s, uint16_t id) {
        return dynamic_cast<T*>(s.GetPart(id));
    }

    // Shared with the process-wide sink set in SetUp(). The tube test reads m_asked from here to
    // see whether a failure was reported.
    std::shared_ptr<CScriptedMessageSink> messages = std::make_shared<CScriptedMessageSink>();
    QTemporaryDir fitFolder;
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST_F(EditorsTest, AFilledSampleInformationComesBackAfterSaveAndReopen) {
    {
        // The inner block ends the exclusive access before the file is opened again for shared
        // reading below. The editor is declared after the sample, so it is destroyed first and
        // never outlives the part it edits.
        CGasAdsSample s(&manager, At("new.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
        ASSERT_NE(info, nullptr);
        info->SetPrompt(1, CStr(u"Sample"));
        info->SetPrompt(2, CStr(u"Operator"));
        info->SetPrompt(3, CStr(u"Batch"));
        // User parameter 0 is put in use and the next one is left alone, so the editor has one row
        // to show and one to hide. The prompts work the same way: 1 to 3 are set and 4 is not.
        info->UserParameters.At(0).Unused = 0;
        info->UserParameters.At(0).Prompt = CStr(u"Outgas hours");
        CGasAdsSmpInfoEditor ed(nullptr, *info);
        ASSERT_NE(Control<QLabel>(ed, kCtlPrompt2), nullptr);
        EXPECT_EQ(Control<QLabel>(ed, kCtlPrompt2)->text(), "Operator");
        // The window has not been shown yet, so isVisible() would be false for all its controls.
        // isVisibleTo() asks whether the control would appear once the window does.
        EXPECT_FALSE(Control<QLineEdit>(ed, kCtlDescription4)->isVisibleTo(ed.GetWnd()))
            << "an unused prompt's description is hidden";
        EXPECT_FALSE(Control<QLabel>(ed, kCtlUserPrompt + 1)->isVisibleTo(ed.GetWnd()));

        // The last argument is the control that takes the focus afterwards, so that the field sees
        // the user leave it. It has to exist and be enabled, because Qt gives no focus to a
        // disabled control.
        Type(ed, kCtlDescription1, "Silica gel 60", kCtlDescription2);
        Type(ed, kCtlDescription2, "M. Curie", kCtlComment);
        Type(ed, kCtlComment, "degassed 4 h at 200 C", kCtlDescription1);
        // Weighing: the sample mass is the difference of the two masses.
        Control<QAbstractButton>(ed, kCtlMassWeighed)->click();
        // With weighing chosen the mass is a result, not an input. The steps below therefore leave
        // for the density field and not for the sample mass, which could no longer take the focus.
        EXPECT_FALSE(Control<QLineEdit>(ed, kCtlSampleMass)->isEnabled());
        EXPECT_TRUE(Control<QLineEdit>(ed, kCtlEmptyTube)->isEnabled());
        Type(ed, kCtlEmptyTube, "10.0000", kCtlTubePlusSample);
        Type(ed, kCtlTubePlusSample, "10.2500", kCtlDensity);
        // 10.2500 - 10.0000 = 0.2500, seen in three places: the record, the disabled mass field
        // and the label with its unit.
        EXPECT_NEAR(info->Mass.SampleMass, 0.25, 1e-9);
        EXPECT_EQ(Control<QLineEdit>(ed, kCtlSampleMass)->text().trimmed(), "0.2500");
        EXPECT_EQ(Control<QLabel>(ed, kCtlMassDisplay)->text(), "0.2500 g");
        Type(ed, kCtlDensity, "2.2", kCtlUserValue);
        Type(ed, kCtlUserValue, "4", kCtlDescription1);
        EXPECT_TRUE(ed.IsModified());
        Screenshot(ed, "sample_information_editor", fitFolder);
        // An empty file spec saves the sample under its own name, which is why the reopen below
        // finds the data in new.smp. A result of 0 means failure.
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("new.smp"), kAccessSharedRead);
    auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetDescription(1).ToUtf8(), "Silica gel 60");
    EXPECT_EQ(info->GetDescription(2).ToUtf8(), "M. Curie");
    EXPECT_EQ(info->Comment.ToUtf8(), "degassed 4 h at 200 C");
    EXPECT_EQ(info->Mass.MassType, CSampleMass::kMassByWeighing);
    EXPECT_NEAR(info->Mass.SampleMass, 0.25, 1e-9);
    EXPECT_EQ(info->Mass.EmptyTubeMass, 10.0);
    EXPECT_EQ(info->Mass.Density, 2.2);
    EXPECT_EQ(info->UserParameters[0].Value, 4.0);
    // The sample's own description is not typed anywhere; it has to follow the information's first
    // description.
    EXPECT_EQ(s.GetSampleDescription().ToUtf8(), "Silica gel 60");
}

// The three masses must stay consistent when the mass is typed directly. The empty tube is kept
// and the full one is recalculated: 12.0 + 0.75 = 12.75 in place of the former 12.5.
TEST_F(EditorsTest, TypingASampleMassMovesTheTubeWithSampleNotTheEmptyTube) {
    CGasAdsSmpInfo info;
    info.Mass.EmptyTubeMass = 12.0;
    info.Mass.TubePlusSampleMass = 12.5;
    info.Mass.SampleMass = 0.5;
    CGasAdsSmpInfoEditor ed(nullptr, info);
    Type(ed, kCtlSampleMass, "0.7500", kCtlDensity);
    EXPECT_EQ(info.Mass.EmptyTubeMass, 12.0);
    EXPECT_NEAR(info.Mass.TubePlusSampleMass, 12.75, 1e-9);
    // Out of its range the typed mass is refused.
    Type(ed, kCtlSampleMass, "1000", kCtlDensity);
    // 1000 is above the upper limit of 999.9999, so the record keeps 0.75 from the entry before
    // it.
    EXPECT_NEAR(info.Mass.SampleMass, 0.75, 1e-9);
}

// Checks that a bad pair of weighings is marked at once, cannot be saved and leaves the record as
// it was, then that a good pair clears the marks. It needs the whole container and not just the
// editor, because the status bar and the Save button belong to the frame around the form.
TEST_F(EditorsTest, WeighingsThatGiveNoPositiveMassAreRefusedInTheSampleWindow) {
    const CFileSpec file = At("weighed.smp");
    {
        CGasAdsSample s(&manager, file, kAccessExclusive);
        auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
        ASSERT_NE(info, nullptr);
        // The stored masses agree with each other, 10.25 - 10.0 = 0.25, so the bytes taken after
        // reopening describe a valid state that the refused entries can be compared with.
        info->Mass.MassType = CSampleMass::kMassByWeighing;
        info->Mass.EmptyTubeMass = 10.0;
        info->Mass.TubePlusSampleMass = 10.25;
        info->Mass.SampleMass = 0.25;
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, file, kAccessExclusive);
    auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
    ASSERT_NE(info, nullptr);
    const std::vector<uint8_t> stored = Bytes(*info);
    // The sample window: a container over the sample with the information's form.
    auto* record = new CCoordSubsetRecord(s, [info](CCoordSubset&, CContainer* box) {
        // The pointer is not kept: the editor attaches itself to the container it is given, and
        // ViewAt(0) finds it there later.
        new CGasAdsSmpInfoEditor(box, *info);
        return true;
    });
    auto* container = new CContainer(record, true);
    ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 700, 600)));
    ASSERT_GE(container->ViewCount(), 1);
    Editor& ed = *container->ViewAt(0);
    auto* full = Control<QLineEdit>(ed, kCtlTubePlusSample);
    ASSERT_NE(full, nullptr);
    // The status bar is searched for from the top-level window, since it is outside the editor's
    // own widget.
    auto* status = ed.GetWnd()->window()->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    const QColor red(255, 0, 0);

    struct Case {
        const char* typed;  // the tube with the sample, over an empty tube of 10 g
        const char* mass;   // the mass they give, as the message names it
    };
    // One case on each side of the edge: 9.5 - 10 = -0.5 is negative, and 10 - 10 = 0 is not
    // negative but still below the smallest mass of 0.0001.
    for (const Case& c : {Case{"9.5000", "-0.5000"}, Case{"10.0000", "0.0000"}}) {
        SCOPED_TRACE(c.typed);
        // Type() is not used here because it also leaves the field, and the mark and the message
        // have to be checked while the focus is still in it.
        FocusOn(full);
        full->selectAll();
        QTest::keyClicks(full, c.typed);
        Pump();
        // Said while it is typed, in the field and in the status bar.
        EXPECT_EQ(full->palette().color(QPalette::Base), red);
        const QString said = status->currentMessage();
        EXPECT_TRUE(said.contains(QString(c.mass) + " g")) << said.toStdString();
        EXPECT_TRUE(said.contains("0.0001") && said.contains("999.9999")) << said.toStdString();
        FocusOn(Control<QWidget>(ed, kCtlDensity));
        EXPECT_EQ(full->palette().color(QPalette::Base), red) << "still marked after leaving";
        EXPECT_FALSE(container->SaveButton()->IsEnabled());
        EXPECT_NEAR(info->Mass.SampleMass, 0.25, 1e-12) << "the mass keeps its last good value";
        // Called directly because the button is disabled: the refusal must hold for a save that
        // comes by another way too. The record's bytes are compared whole, so a change in a field
        // not named here would show as well.
        container->Save(true);
        EXPECT_EQ(Bytes(*info), stored);
    }
    // The file is read through a second sample, since the record in memory could be right while a
    // wrong mass had been written.
    CGasAdsSample onDisk(&manager, file, kAccessSharedRead);
    EXPECT_NEAR(Part<CGasAdsSmpInfo>(onDisk, kSubsetSampleInformation)->Mass.SampleMass, 0.25,
                1e-12)
        << "nothing was saved";

    // Weighings read in the other order: the empty tube first makes the mass negative for a
    // while; the tube with the sample then puts both right.
    Type(ed, kCtlTubePlusSample, "12.0000", kCtlDensity);
    // 12 - 10 = 2: a good weighing after the refused ones is taken, and this becomes the value to
    // keep during the next bad one.
    EXPECT_NEAR(info->Mass.SampleMass, 2.0, 1e-12);
    Type(ed, kCtlEmptyTube, "13.0000", kCtlDensity);
    // 12 - 13 = -1, so this time the mark is on the empty tube, the field just typed, and the mass
    // stays at 2.0.
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlEmptyTube)->palette().color(QPalette::Base), red);
    EXPECT_NEAR(info->Mass.SampleMass, 2.0, 1e-12);
    Type(ed, kCtlTubePlusSample, "13.4000", kCtlDensity);
    // The correction was typed in the other field, yet the mark here has to go too, because the
    // error was in the pair. 13.4 - 13.0 = 0.4 shows that the 13 typed earlier was not lost.
    EXPECT_NE(Control<QLineEdit>(ed, kCtlEmptyTube)->palette().color(QPalette::Base), red);
    EXPECT_EQ(info->Mass.EmptyTubeMass, 13.0);
    EXPECT_NEAR(info->Mass.SampleMass, 0.4, 1e-9);
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlSampleMass)->text().trimmed(), "0.4000");
    EXPECT_TRUE(container->SaveButton()->IsEnabled());
    // The modified state is cleared first so that the frame closes with no changes pending, and
    // Pump() then lets the posted events run.
    container->SetModified(false);
    container->CloseFrame();
    Pump();
}

// Nothing is typed into the density field, yet its message must already carry its own caption,
// unit and number of decimals. The last check guards against text carried over from the mass field
// that was just refused.
TEST_F(EditorsTest, AFieldsRangeMessageNamesTheFieldItIsAbout) {
    CGasAdsSmpInfo info;
    CGasAdsSmpInfoEditor ed(nullptr, info);
    Type(ed, kCtlSampleMass, "5000", kCtlDensity);
    const QString mass = ed.FindField(kCtlSampleMass)->GetMessage();
    EXPECT_TRUE(mass.contains("Sample mass (g)")) << mass.toStdString();
    EXPECT_TRUE(mass.contains("0.0001 to 999.9999")) << mass.toStdString();
    const QString density = ed.FindField(kCtlDensity)->GetMessage();
    EXPECT_TRUE(density.contains("Density (g/cm3)")) << density.toStdString();
    EXPECT_TRUE(density.contains("0.000 to 99.999")) << density.toStdString();
    EXPECT_FALSE(density.contains("Sample mass")) << density.toStdString();
}

// Filling the controls must not write back what they cannot represent. Each record is written to
// bytes before an editor opens and again afterwards, so a value quietly corrected to the nearest
// choice or limit would show as a difference.
TEST_F(EditorsTest, OpeningEditorsOnValuesTheyCannotShowChangesNothing) {
    CGasAdsSmpInfo info;
    info.Mass.MassType = 7;
    info.EnteredData = 5;
    info.Mass.SampleMass = 5000;  // beyond the field's range
    info.PromptUnused = {5, 0, 1};
    info.UserParameters.At(2).Unused = 9;
    const auto before = Bytes(info);
    {
        CGasAdsSmpInfoEditor ed(nullptr, info);
        // Filling the form a second time covers the refresh as well as the first display, since
        // either could store a control's state back into the record.
        ed.RefreshFields();
        EXPECT_FALSE(Control<QAbstractButton>(ed, kCtlMassEntered)->isChecked());
        EXPECT_FALSE(Control<QAbstractButton>(ed, kCtlMassWeighed)->isChecked())
            << "a mode the form has no button for is shown as no choice";
        EXPECT_EQ(Bytes(info), before);
    }
    NewSampleIDControl generator;
    generator.OwnSequence = 3;
    const auto generatorBefore = Bytes(generator);
    {
        CGasAdsDefSmpInfoEditor ed(nullptr, info, generator);
        ed.RefreshFields();
        // The first entry of PromptUnused belongs to prompt 2. Its value here is 5, and anything
        // but 0 reads as unused, so the box is checked although the stored 5 must not become 1.
        EXPECT_TRUE(Control<QAbstractButton>(ed, kCtlUnused2)->isChecked());
    }
    // Compared after the editor is gone, so that a write made while it closes would be caught too.
    EXPECT_EQ(Bytes(info), before);
    EXPECT_EQ(Bytes(generator), generatorBefore);

    CScratchDir here;
    CSampleTube tube(&manager, CFileSpec(S(here.File("odd.STB"))), kAccessExclusive);
    tube.Data().m_tubeType = CSampleTubeData::kFromGeometry;
    // The form has stem buttons for 0 to 2, so 9 must leave all three unchecked.
    tube.Data().m_stemSize = 9;
    tube.Data().m_auxiliaryOption = 4;
    const auto tubeBefore = Bytes(tube);
    {
        CSampleTubeEditor ed(nullptr, tube);
        ed.RefreshFields();
        for (unsigned id = kCtlTubeStem0; id <= kCtlTubeStem0 + 2; ++id)
            EXPECT_FALSE(Control<QAbstractButton>(ed, id)->isChecked());
        // The user's choice is stored.
        Control<QAbstractButton>(ed, kCtlTubeStem0 + 1)->click();
        EXPECT_EQ(tube.Data().m_stemSize, 1);
    }
    // The click was meant to change the stem. Putting 9 back undoes that one change, and equal
    // bytes then prove that the click touched nothing else, such as the auxiliary option of 4.
    tube.Data().m_stemSize = 9;
    EXPECT_EQ(Bytes(tube), tubeBefore);
}

TEST_F(EditorsTest, TheMethodEditorsIdFieldsFollowTheirRules) {
    CGasAdsSmpInfo info;
    NewSampleIDControl generator;
    generator.Sequence = 41;
    CGasAdsDefSmpInfoEditor ed(nullptr, info, generator);
    // The field joins the ID template and the sequence, so 41 is padded with a zero to fill three
    // digits.
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlIdSequence)->text(), "000-041");
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlIdSequence)->isEnabled())
        << "the sequence follows the own-sequence switch";
    Control<QAbstractButton>(ed, kCtlOwnIdSettings)->click();
    Control<QAbstractButton>(ed, kCtlOwnSequence)->click();
    // click() does nothing on a disabled button, so the stored values confirm that both switches
    // really took the click before the field is used.
    EXPECT_EQ(generator.OwnIdSettings, 1);
    EXPECT_EQ(generator.OwnSequence, 1);
    ASSERT_TRUE(Control<QLineEdit>(ed, kCtlIdSequence)->isEnabled());
    Type(ed, kCtlIdSequence, "AB-0042", kCtlNameTemplate);
    // The typed ID is split: the digits at the end become the sequence and their places become
    // tildes in the template. "AB-0042" gives four tildes and 42, so the leading zeros survive as
    // the width.
    EXPECT_EQ(generator.IdTemplate.ToUtf8(), "AB-~~~~");
    EXPECT_EQ(generator.Sequence, 42u);
    Type(ed, kCtlIdSequence, "AB-1", kCtlNameTemplate);
    EXPECT_EQ(generator.Sequence, 42u) << "fewer than three digits are refused";
    Type(ed, kCtlNameTemplate, "Sample", kCtlDescription1);
    // "Sample" holds no $ sign, the place where the ID goes, so the template keeps its former
    // value; "Batch $" below is accepted.
    EXPECT_EQ(generator.NameTemplate.ToUtf8(), "$") << "a name template needs the ID";
    Type(ed, kCtlNameTemplate, "Batch $", kCtlDescription1);
    EXPECT_EQ(generator.NameTemplate.ToUtf8(), "Batch $");
    Control<QAbstractButton>(ed, kCtlUnused2)->click();
    EXPECT_EQ(info.PromptUnused[0], 1);
    // This editor disables the description of an unused prompt, while the sample's editor hides
    // it.
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlDescription2)->isEnabled());
    Screenshot(ed, "method_sample_information_editor", fitFolder);
}

TEST_F(EditorsTest, TheLogButtonAddsTheTypedEntry) {
    CGasAdsSample s(&manager, At("log.smp"), kAccessExclusive);
    auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
    auto* log = Part<CSampleLog>(s, kSubsetSampleLog);
    ASSERT_TRUE(info && log);
    SSmpInfoEditorContext context;
    bool screenshotTaken = false;
    QString answer = "tube cracked, replaced";
    // The editor asks for the text through this hook. The real dialog still runs, and the inner
    // function fills it and closes it in the user's place, so the test does not wait for input.
    context.askLogText = [&](QWidget* parent) {
        return AskSampleLogEntry(parent, [&](CMMFormDialog& dlg) {
            auto* edit = dlg.GetWnd()->findChild<QLineEdit*>(QString("ctl%1").arg(kCtlLogText));
            ASSERT_NE(edit, nullptr);
            edit->setText(answer);
            // The hook runs once per click of the button, and one picture is enough.
            if (!screenshotTaken) {
                screenshotTaken = true;
                Screenshot(dlg, "sample_log_entry_dialog", fitFolder);
            }
            // The answer is captured by reference, so clearing it before the second click turns
            // the same hook into a user who cancels.
            answer.isEmpty() ? dlg.OnCancel() : dlg.OnOK();
        });
    };
    CGasAdsSmpInfoEditor ed(nullptr, *info, context);
    Control<QAbstractButton>(ed, kCtlLogEntry)->click();
    ASSERT_EQ(log->Entries().size(), 1u);
    // The entry may hold more than the typed words, so the text is searched and not compared
    // whole.
    EXPECT_NE(log->Entries()[0].Text.ToUtf8().find("tube cracked, replaced"), std::string::npos);
    EXPECT_TRUE(ed.IsModified());
    answer.clear();
    Control<QAbstractButton>(ed, kCtlLogEntry)->click();
    EXPECT_EQ(log->Entries().size(), 1u) << "a cancelled dialog adds nothing";
}

TEST_F(EditorsTest, TheTubeEditorShowsTheFieldsOfItsTypeAndTakesATubeFile) {
    // A tube file to choose.
    {
        // The block closes the tube file before the editor reads it. Its values differ from those
        // typed below, 44.25 against 40.5, so the load can be told from the typing.
        CSampleTube file(&manager, At("wide.STB"), kAccessExclusive);
        file.Data().m_tubeType = CSampleTubeData::kBlankTubeEntered;
        file.Data().m_ambientFreeSpace = 15.5;
        file.Data().m_analysisFreeSpace = 44.25;
        ASSERT_NE(file.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("tube.smp"), kAccessExclusive);
    auto* tube = Part<CSampleTube>(s, kSubsetSampleTube);
    ASSERT_NE(tube, nullptr);
    tube->Data().m_tubeType = CSampleTubeData::kBlankTubeEntered;
    CSampleTubeEditor ed(nullptr, *tube, nullptr, {}, S(dir.Path()).ToQString());
    // The tube's type decides which form the editor opens.
    EXPECT_EQ(ed.GetDialogId(), kTubeEnteredTemplate);
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlTubeNonIdeality)->isVisibleTo(ed.GetWnd()))
        << "the factor needs its option";
    Type(ed, kCtlTubeAnalysis, "40.5", kCtlTubeAmbient);
    EXPECT_EQ(tube->Data().m_analysisFreeSpace, 40.5);
    Control<QAbstractButton>(ed, kCtlTubeSeal0 + 2)->click();
    // The buttons of a group have consecutive ids, and the distance from the first is the stored
    // value: kCtlTubeSeal0 + 2 stores 2.
    EXPECT_EQ(tube->Data().m_sealType, 2);

    // A file that cannot be read leaves the tube as it was and says so.
    const auto before = Bytes(*tube);
    EXPECT_FALSE(ed.OnTubeFileChosen(S(dir.File("missing.STB")).ToQString()));
    EXPECT_EQ(Bytes(*tube), before);
    // One of the two is enough: the failure may arrive as a message or as a recorded file error.
    EXPECT_FALSE(messages->m_asked.empty() && sink.fileErrors.empty());

    ASSERT_TRUE(ed.OnTubeFileChosen(S(dir.File("wide.STB")).ToQString()));
    EXPECT_EQ(tube->Data().m_analysisFreeSpace, 44.25);
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlTubeAnalysis)->text().trimmed(), "44.2500");
    // No description was set in this test; it comes from the chosen file's name without its
    // extension.
    EXPECT_EQ(tube->Data().m_description.ToUtf8(), "wide");
    Screenshot(ed, "sample_tube_editor_blank", fitFolder);
}

TEST_F(EditorsTest, TheGeometryTubeEditorAndTheBlankFreeSpaceImport) {
    CScratchDir here;
    CSampleTube tube(&manager, CFileSpec(S(here.File("geo.STB"))), kAccessExclusive);
    tube.Data().m_tubeType = CSampleTubeData::kFromGeometry;
    {
        // The form is picked from the tube's type when the editor is built, so the type is changed
        // after this block and a second editor is opened for it.
        CSampleTubeEditor ed(nullptr, tube);
        EXPECT_EQ(ed.GetDialogId(), kTubeGeometryTemplate);
        Type(ed, kCtlTubeVolume, "2.5", kCtlTubeAuxiliary);
        EXPECT_EQ(tube.Data().m_tubeVolume, 2.5);
        Control<QAbstractButton>(ed, kCtlTubeStem0 + 2)->click();
        EXPECT_EQ(tube.Data().m_stemSize, 2);
        Screenshot(ed, "sample_tube_editor_geometry", fitFolder);
    }
    tube.Data().m_tubeType = CSampleTubeData::kBlankTube;
    CSampleTubeEditor ed(nullptr, tube);
    EXPECT_EQ(ed.GetDialogId(), kTubeBlankOlderTemplate);
    // The hooks replace the file dialog and the reading of a sample, so no such file has to exist.
    // The path returned below ends in the expected name; another one would return false, as an
    // unreadable file does.
    ed.DataEditor()->readBlankFreeSpace = [](const QString& file, SBlankFreeSpace& blank) {
        if (!file.endsWith("analysed.smp")) return false;
        blank = {16.25, 47.5, 7e-5};
        return true;
    };
    ed.DataEditor()->chooseSampleFile = [] { return QString("/data/analysed.smp"); };
    Control<QAbstractButton>(ed, kCtlTubeImport)->click();
    EXPECT_EQ(tube.Data().m_ambientFreeSpace, 16.25);
    EXPECT_EQ(tube.Data().m_nonIdealityFactor, 7e-5);
    // The import has to refresh the form as well as the record.
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlTubeAmbient)->text().trimmed(), "16.2500");
    EXPECT_TRUE(ed.IsModified());
}

// The entered-data switch moves the sample's state through its file's holders; a sample that
// already holds data asks first, and No keeps everything as it was.
TEST_F(EditorsTest, TheEnteredDataSwitchSetsTheSampleState) {
    stest::CMessageCapture capture;
    CGasAdsSample s(&manager, At("state.smp"), kAccessExclusive);
    auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
    ASSERT_NE(info, nullptr);
    SSmpInfoEditorContext context;
    // The file manager and the file key let the editor reach the open sample; the information part
    // alone does not carry its state.
    context.hub = &manager;
    context.fileKey = s.GetFileKey();
    CGasAdsSmpInfoEditor ed(nullptr, *info, context);
    Control<QAbstractButton>(ed, kCtlEnteredData)->click();
    EXPECT_EQ(info->EnteredData, 1);
    EXPECT_EQ(s.GetSampleState(), kStateEntered);
    EXPECT_EQ(capture.Count(), 0u) << "a sample without data changes without a question";

    capture.sink->Script({1});  // No
    Control<QAbstractButton>(ed, kCtlMeasuredData)->click();
    EXPECT_EQ(capture.Count(), 1u) << "question 1820";
    // Entered data counts as data, so going back to measured asks first. The click has already
    // moved the button by then, so after No the editor must also check the former one again.
    EXPECT_EQ(info->EnteredData, 1) << "No keeps the switch";
    EXPECT_EQ(s.GetSampleState(), kStateEntered);
    EXPECT_TRUE(Control<QAbstractButton>(ed, kCtlEnteredData)->isChecked());

    capture.sink->Script({0});  // Yes
    Control<QAbstractButton>(ed, kCtlMeasuredData)->click();
    EXPECT_EQ(info->EnteredData, 0);
    EXPECT_EQ(s.GetSampleState(), kStateNoData);
}

TEST_F(EditorsTest, TheCopyButtonTakesTheSetupOfAMethodWhileTheSampleHasNoData) {
    {
        CGasAdsMethod m(&manager, At("setup.MTH"), kAccessExclusive);
        // The method's prompt and comment are values the new sample does not have, so finding them
        // there shows that the set-up was copied.
        Part<CGasAdsSmpInfo>(m, kSubsetSampleInformation)->SetPrompt(1, S("Batch"));
        Part<CGasAdsSmpInfo>(m, kSubsetSampleInformation)->Comment = S("from the method");
        ASSERT_NE(m.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("copy.smp"), kAccessExclusive);
    auto* info = Part<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
    ASSERT_NE(info, nullptr);
    SSmpInfoEditorContext context;
    QString chosen = QString::fromStdString(dir.File("setup.MTH"));
    context.chooseSetupFile = [&](QWidget*) { return chosen; };
    CGasAdsSmpInfoEditor ed(nullptr, *info, context);
    Control<QAbstractButton>(ed, kCtlCopySetup)->click();
    EXPECT_EQ(info->GetPrompt(1).ToUtf8(), "Batch");
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlComment)->text(), "from the method");
    EXPECT_TRUE(ed.IsModified());

    // A sample that holds data takes no set-up: nothing changes.
    ed.SetModified(false);
    // The state and the comment are set behind the editor's back after its modified flag was
    // cleared. If the copy still ran, the comment would turn back into "from the method" and the
    // flag would be set.
    s.SetSampleState(kStateComplete);
    info->Comment = S("mine");
    Control<QAbstractButton>(ed, kCtlCopySetup)->click();
    EXPECT_EQ(info->Comment.ToUtf8(), "mine");
    EXPECT_FALSE(ed.IsModified());
}

namespace {

constexpr unsigned kLimitsTemplate = 59410;
constexpr unsigned kLimitsEdit = 1001;
constexpr unsigned kLimitsOther = 1002;

// Refers to the class's formatter without copying it, so the limits and units checked are the ones
// the fields use.
struct SValueClass {
    const char* name;
    const TFormatter<double>& formatter;
};

}  // namespace

// A range message shows each limit rounded to the field's format and unit; typing the limit as it
// reads there is taken, and what is stored lies within the stored limits.
TEST_F(EditorsTest, EveryValueClassTakesItsShownLimitsInEveryUnit) {
    // A form of two plain edits: the first takes the value and the second is there to receive the
    // focus when the first is left.
    RegisterDialogTemplate({static_cast<int>(kLimitsTemplate),
                            0,
                            "Limits",
                            {DlgItem(kLimitsEdit, ECtlKind::Edit, "", 0, 0),
                             DlgItem(kLimitsOther, ECtlKind::Edit, "", 1, 0)}});
    const SValueClass classes[] = {
        {"DPressureAbs", DPressureAbs::Formatter()},
        {"DPoPress", DPoPress::Formatter()},
        {"DPressureRel", DPressureRel::Formatter()},
        {"DVolumeAds", DVolumeAds::Formatter()},
        {"DBathTemp", DBathTemp::Formatter()},
        {"DSoakTemp", DSoakTemp::Formatter()},
        {"DSampleMass", DSampleMass::Formatter()},
        {"DEvacuationTime", DEvacuationTime::Formatter()},
        {"DPressure2", DPressure2::Formatter()},
        {"DSampleDensity", DSampleDensity::Formatter()},
        {"DFreespaceVolume", DFreespaceVolume::Formatter()},
        {"DQuantityDosed", DQuantityDosed::Formatter()},
        {"DAmbientTemperature", DAmbientTemperature::Formatter()},
        {"DPrepRampRate", DPrepRampRate::Formatter()},
        {"DHLEvacRate", DHLEvacRate::Formatter()},
        {"DHLUnresEvac", DHLUnresEvac::Formatter()},
        {"DHLHoldPress", DHLHoldPress::Formatter()},
        {"DHLVacSet", DHLVacSet::Formatter()},
    };
    CBaseUnits& units = CBaseUnits::Instance();
    for (const SValueClass& c : classes) {
        const TFormatter<double>& f = c.formatter;
        // A class with no units, or with just one, gets a single pass under kNoUnitCode; otherwise
        // the list is replaced by the codes of the unit table up to its end row.
        std::vector<int16_t> codes{kNoUnitCode};
        const CUnitsType* type = f.Units().IsEmpty() ? nullptr : f.Units().Types().front();
        if (type && !type->IsSingleUnit()) {
            codes.clear();
            for (const SUnitConversion* r = type->Rows(); r->code != kEndOfUnitTable; ++r)
                codes.push_back(r->code);
        }
        // The selected unit is shared by the whole process, so it is remembered here and put back
        // after the class's passes.
        const int16_t chosen = type ? units.GetSelectedUnit(*type) : kNoUnitCode;
        for (int16_t code : codes) {
            // The unit has to be set before the limit is formatted, because the shown text depends
            // on it.
            if (type && code != kNoUnitCode) units.SetUnit(*type, code);
            for (const bool top : {false, true}) {
                const double limit = top ? f.GetMaximum() : f.GetMinimum();
                const QString shown = f.FormatEditText(limit).ToQString().trimmed();
                SCOPED_TRACE(std::string(c.name) + " unit " + std::to_string(code) + " typed " +
                             shown.toStdString());
                // The field writes into this value through a pointer, so it is declared before the
                // dialog and the dialog is cancelled before it goes out of scope.
                TFormattedNumeric<double> value(f);
                auto* dlg = new CMMFormDialog(nullptr, kLimitsTemplate);
                auto* field = new CMMNumericEditField<double>(kLimitsEdit, &value);
                dlg->AddField(field);
                dlg->AddField(new CMMTextEditField(kLimitsOther, nullptr, 10, 0, 0, 0));
                ASSERT_TRUE(dlg->CreateModeless(nullptr));
                auto* edit = qobject_cast<QLineEdit*>(FindControl(dlg->GetWnd(), kLimitsEdit));
                ASSERT_NE(edit, nullptr);
                FocusOn(edit);
                edit->selectAll();
                QTest::keyClicks(edit, shown);
                FocusOn(FindControl(dlg->GetWnd(), kLimitsOther));
                EXPECT_EQ(field->GetCode(), 0)
                    << field->GetMessage().toStdString() << " shown " << edit->text().toStdString();
                // Rounding can carry the shown text past the limit. A maximum of 1.26 shown with
                // one decimal reads 1.3; typing 1.3 must be accepted, yet the stored value may not
                // exceed 1.26.
                EXPECT_GE(value.GetValue(), f.GetMinimum());
                EXPECT_LE(value.GetValue(), f.GetMaximum());
                // What was stored must still read as it was typed: 1.26 shows as 1.3 again.
                EXPECT_EQ(f.FormatEditText(value.GetValue()).ToQString().trimmed(), shown);
                dlg->OnCancel();
                Pump();
            }
        }
        if (type && chosen != kNoUnitCode) units.SetUnit(*type, chosen);
    }
}
