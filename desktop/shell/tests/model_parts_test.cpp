// What the program registers with the sample library: the full form's conditions and report
// options tabs, the reader of another instrument's ".HIsh" files, and the finder of samples
// open in the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QRect>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/core/base_units.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/foreign_data_file.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/sample_record.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/model_6573.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/container.h"
#include "desktop/ui/editor.h"
#include "platform/desktop/windows.h"
#include "shell_test_support.h"

namespace {

class ModelPartsTest : public ::testing::Test {
protected:
    ModelPartsTest() {
        TestApp();
        SetProgramFileManager(&manager);
        RegisterModelServices(dir.FileSpec("user"));
    }
    ~ModelPartsTest() override {
        ReleaseModelServices();
        SetProgramFileManager(nullptr);
    }
    std::unique_ptr<CGasAdsSample> NewSample(const QString& name) {
        auto s = std::make_unique<CGasAdsSample>(&manager, CFileSpec(dir.FileSpec(name)),
                                                 kAccessExclusive, nullptr, kSubsetSample);
        EXPECT_NE(s->Create(CFileSpec()), 0);
        return s;
    }

    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
};

TEST_F(ModelPartsTest, TheFullFormHasTheConditionsAndReportOptionsEditors) {
    std::unique_ptr<CGasAdsSample> sample = NewSample("full.SMP");
    auto* record = new CSampleContainerRecord(*sample, SSimpleSampleContext{});
    auto* container = new CContainer(record, true);
    ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 800, 600)));
    ASSERT_TRUE(record->EditDialog(container)) << "every tab of the full form was made";
    std::vector<unsigned> views;
    for (int i = 1; i < container->ViewCount(); ++i)
        views.push_back(container->ViewAt(i)->GetDialogId());
    EXPECT_EQ(views, (std::vector<unsigned>{kSmpInfoTemplate, kCondEditorTemplate,
                                            kGasAdsReportOptTemplate}));
    container->SetModified(false);
    container->CloseFrame();
    Pump();
}

TEST_F(ModelPartsTest, AnHishFileIsReadByTheReportLibrarysReaderAndItsRefusalReachesTheUser) {
    std::unique_ptr<CGasAdsSample> sample = NewSample("imported.SMP");
    QFile file(dir.File("run.HIsh"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(400, '\0'));
    file.close();
    StringTable::Set(kMsgForeignUnreadable, CStr(u"Cannot read %s"));
    CStr errors;
    EXPECT_FALSE(sample->ImportOldFile(errors, CFileSpec(dir.FileSpec("run.HIsh"))));
    EXPECT_TRUE(errors.ToQString().contains("run.HIHe"))
        << "the reader names the missing companion: " << errors.ToUtf8();

    // Without the program's reader the same file is not read at all.
    RegisterForeignIsothermReader(nullptr);
    CStr without;
    EXPECT_FALSE(sample->ImportOldFile(without, CFileSpec(dir.FileSpec("run.HIsh"))));
    EXPECT_FALSE(without.ToQString().contains("run.HIHe")) << without.ToUtf8();
}

TEST_F(ModelPartsTest, AMethodOpenInTheMainWindowIsUsedAsItStandsForNewSampleIds) {
    const CFileSpec methodFile(dir.FileSpec("m.MTH"));
    {
        CGasAdsMethod method(&manager, methodFile, kAccessExclusive);
        ASSERT_NE(method.Create(CFileSpec()), 0);
    }
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    RegisterModelFileTypes(frame);
    FindOpenSamplesIn(&frame);
    ASSERT_TRUE(frame.OpenFiles({methodFile.GetFullPath().ToQString()}));
    ASSERT_EQ(frame.OpenContainers().size(), 1u);
    auto* method = dynamic_cast<CGasAdsSample*>(StoreRecordOf(frame.OpenContainers().front()));
    ASSERT_NE(method, nullptr);
    auto* ids = dynamic_cast<NewSampleIDControl*>(method->GetPart(kSubsetSampleIdControl));
    ASSERT_NE(ids, nullptr);
    // Changed in the window, not saved: only the open method knows the folder.
    ids->OwnIdSettings = 1;
    ids->Folder = dir.FileSpec("own");

    std::unique_ptr<CGasAdsSample> sample = NewSample("new.SMP");
    NewSampleIDControl control;
    CFileSpec made;
    sample->MakeNewSampleId(control, made, methodFile);
    EXPECT_TRUE(made.GetFullPath().ToQString().startsWith(dir.File("own/")))
        << made.GetFullPath().ToUtf8();

    FindOpenSamplesIn(nullptr);
    CFileSpec again;
    sample->MakeNewSampleId(control, again, methodFile);
    EXPECT_FALSE(again.GetFullPath().ToQString().startsWith(dir.File("own/")))
        << "the file as saved: " << again.GetFullPath().ToUtf8();
    frame.CloseAllContainers();
    Pump();
}

// Open shows each kind in its own forms: a sample and a method in the sample's simple form (the
// sample document's container record, with the full form behind it), the analysis conditions in
// their editor.
TEST_F(ModelPartsTest, OpenShowsEachKindOfTheModelInItsOwnForms) {
    NewSample("s.SMP");
    {
        CGasAdsMethod method(&manager, CFileSpec(dir.FileSpec("m.MTH")), kAccessExclusive);
        ASSERT_NE(method.Create(CFileSpec()), 0);
        std::unique_ptr<CCoordSubset> cond(CreateSubsetDocument(
            kSubsetAnalysisConditions, CFileSpec(dir.FileSpec("c.ANC")), kAccessExclusive, true));
        ASSERT_TRUE(cond && cond->Create(CFileSpec()) != 0);
    }
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    RegisterModelFileTypes(frame);
    struct SCase {
        const char* name;
        unsigned form;
        bool sample;
    };
    for (const SCase& c :
         {SCase{"s.SMP", kSimpleSampleTemplate, true}, SCase{"m.MTH", kSimpleMethodTemplate, true},
          SCase{"c.ANC", kCondEditorTemplate, false}}) {
        ASSERT_TRUE(frame.OpenFiles({dir.File(c.name)})) << c.name;
        CContainer* shown = frame.FindOpenContainer(dir.FileSpec(c.name));
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown, frame.GetActiveContainer()) << c.name;
        ASSERT_GE(shown->ViewCount(), 1) << c.name;
        EXPECT_EQ(shown->ViewAt(0)->GetDialogId(), c.form) << c.name;
        EXPECT_EQ(shown->GetRecord()->IsSample(), c.sample) << c.name;
        EXPECT_FALSE(shown->IsModified()) << c.name;
    }
    EXPECT_EQ(frame.OpenContainers().size(), 3u);
    EXPECT_TRUE(frame.CloseAllContainers());
    Pump();
}

// A new sample is shown in the sample's simple form as a new record; its first save asks for a
// name and the saved file takes its place in a container of its own.
TEST_F(ModelPartsTest, ANewSampleIsSavedUnderANameAndReopensInItsForms) {
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    frame.m_documentFolder = CStr::FromQString(dir.Path());
    RegisterModelFileTypes(frame);
    QStringList asked;
    frame.selectFiles = [&](const QString&, const QString&, const QStringList&, bool) {
        asked << "save";
        return QStringList{dir.File("named.SMP")};
    };
    frame.OnCommand(kCmdNew);
    Pump();
    ASSERT_EQ(frame.OpenContainers().size(), 1u);
    CContainer* fresh = frame.OpenContainers().front();
    EXPECT_TRUE(fresh->IsNewRecord());
    ASSERT_GE(fresh->ViewCount(), 1);
    EXPECT_EQ(fresh->ViewAt(0)->GetDialogId(), kSimpleSampleTemplate);
    frame.OnCommand(kCmdSave);
    Pump();
    EXPECT_EQ(asked.size(), 1);
    ASSERT_TRUE(QFile::exists(dir.File("named.SMP")));
    ASSERT_EQ(frame.OpenContainers().size(), 1u);
    CContainer* saved = frame.FindOpenContainer(dir.FileSpec("named.SMP"));
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->IsNewRecord());
    EXPECT_FALSE(saved->IsModified());
    ASSERT_GE(saved->ViewCount(), 1);
    EXPECT_EQ(saved->ViewAt(0)->GetDialogId(), kSimpleSampleTemplate);
    EXPECT_TRUE(frame.CloseAllContainers());
    Pump();
}

// What the sample does on opening ("$" in its descriptions becomes a sample ID) is shown in its
// container but is no change of the user's: closing asks nothing and the file keeps its "$"
// until the user saves a change.
TEST_F(ModelPartsTest, AnOpenedSamplesIdWaitsInItsContainerForTheSave) {
    {
        std::unique_ptr<CGasAdsSample> sample = NewSample("d.SMP");
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->SetDescription(1, CStr(u"Run $"));
        ASSERT_NE(sample->Create(CFileSpec()), 0);
    }
    auto descriptionOnDisk = [this]() {
        CFileManager reader{CStr(u"6573")};  // the file as written, not as open in the frame
        CGasAdsSample sample(&reader, CFileSpec(dir.FileSpec("d.SMP")), kAccessSharedRead, nullptr,
                             kSubsetSample);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
        return info ? info->GetDescription(1).ToQString() : QString();
    };
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    RegisterModelFileTypes(frame);
    frame.prepareOpenedSample = &PrepareOpenedSample;
    ASSERT_TRUE(frame.OpenFiles({dir.File("d.SMP")}));
    CContainer* shown = frame.FindOpenContainer(dir.FileSpec("d.SMP"));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->IsModified());
    EXPECT_EQ(descriptionOnDisk(), "Run $");
    shown->SetModified(true);  // as any edit of the user's does
    EXPECT_EQ(shown->Save(true), 1);
    EXPECT_FALSE(shown->IsModified());
    EXPECT_FALSE(descriptionOnDisk().contains('$')) << descriptionOnDisk().toStdString();
    EXPECT_TRUE(frame.CloseAllContainers());
    Pump();
}

}  // namespace

namespace {

// The export command hands a file to the exporter of its family's kind: the program's own samples
// and those of the sibling models are of kind 2, the exporter the program registers.
TEST(ModelFamilies, TheModelsFamiliesAreOfTheExportersKind) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    SetupModelFamilies(manager);
    CMainFrameBase frame(201, nullptr);
    struct SCase {
        const char16_t* family;
        int kind;
    };
    const SCase cases[] = {{u"6573", 2}, {u"Kestrin", 2}, {u"6571", 2}, {u"Halvicon", 0}};
    auto pathOf = [&dir](const SCase& c) {
        return dir.FileSpec(QString::fromStdU16String(c.family) + ".SMP");
    };
    // Written first: the folder's attributes are read once, with every file there.
    for (const SCase& c : cases) {
        CFileManager writer{CStr(c.family)};
        CGasAdsSample sample(&writer, CFileSpec(pathOf(c)), kAccessExclusive, nullptr,
                             kSubsetSample);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    for (const SCase& c : cases) {
        EXPECT_EQ(frame.GetFileFamilyKind(pathOf(c)), c.kind) << pathOf(c).ToUtf8();
    }
    SetProgramFileManager(nullptr);
}

}  // namespace

namespace {

CDialogWindow* OpenUnitsDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = dynamic_cast<CDialogWindow*>(w);
        if (d && d->TemplateId() == CBaseUnits::kSelectionTemplateId && d->isVisible()) return d;
    }
    return nullptr;
}

// Options > Units opens the unit selection over the main window, with a button for each unit of
// the standard groups.
TEST(UnitsCommand, OpensTheUnitSelectionWithTheStandardGroups) {
    TestApp();
    CSinkScope sinks;
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    RegisterUnitsCommand(&frame);
    RegisterUnitsCommand(&frame);
    EXPECT_EQ(CBaseUnits::Instance().GetSelectionGroups().size(),
              CBaseUnits::StandardSelectionGroups().size())
        << "registered once";
    frame.OnCommand(kCmdUnits);
    CDialogWindow* dialog = OpenUnitsDialog();
    ASSERT_NE(dialog, nullptr);
    for (unsigned id : {600u, 630u, 632u, 661u}) {
        EXPECT_NE(dialog->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id)), nullptr)
            << id;
    }
    dialog->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDCANCEL))->click();
    Pump();
    EXPECT_EQ(OpenUnitsDialog(), nullptr);

    RegisterUnitsCommand(nullptr);
    frame.OnCommand(kCmdUnits);
    EXPECT_EQ(OpenUnitsDialog(), nullptr) << "without the frame no dialog opens";
}

}  // namespace
