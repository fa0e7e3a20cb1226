// The simple forms of a sample, a method and the default sample, driven through their controls:
// which part editors they show, the locks by the sample's state, a method chosen in the method
// field, the set-up of another sample copied in, the log button, the conditions' change notice
// that refreshes the form only when it arrives, and the sample-ID fields of the method's form.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "desktop/core/log.h"
#include "desktop/core/subset_options.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/sample_record.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

using namespace rtest;
using namespace etest;

namespace {

// Drives the simple editors through their Qt controls and compares what the controls show with
// what the sample's parts hold. The fixture registers part factories, templates and option sets;
// the tests then build samples on its file manager and editors over them, with Context supplying
// the hub and method folder and the tests adding callbacks in place of dialogs. Changes run both
// ways: clicks and typed text reach the parts, while state changes and hub notices reach the form,
// the latter only after Pump. The last tests open forms in a container and look at its views.
// Enabled also returns false for a control that does not exist.
bool Enabled(CMMBaseView& view, unsigned id) {
    QWidget* w = Control<QWidget>(view, id);
    return w && w->isEnabled();
}

// A part editor another library would register: one static field on its control.
class CFakePartEditor : public CSubEditor {
public:
    explicit CFakePartEditor(CMMBaseView* view) : CSubEditor(view) {}
};

class SimpleEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterSampleParts();
        RegisterDegasCondPart();
        RegisterSmpInfoTemplates();
        RegisterSimpleSampleTemplates();
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
        // The two option sets differ only in the sample tube flag. A test picks one by passing its
        // name to SetOptionFlags.
        auto withTube = std::make_shared<CSubsetOptions>();
        withTube->SetFlag(kOptSampleTube, true);
        RegisterSubsetOptions(S("simple-with-tube"), withTube);
        RegisterSubsetOptions(S("simple-without-tube"), std::make_shared<CSubsetOptions>());
    }
    void TearDown() override {
        // The registries outlast a single test, so what it registered is taken out here, above all
        // callbacks that hold references to the test's locals.
        ClearSimplePartEditors();
        ClearSamplePartFactories();
        UiSettings().logDlgSizeError = 0;
    }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // The cast gives null when the part is absent or of another type. Callers use the result
    // unchecked, so the sample parts must be registered before the sample is made.
    CGasAdsSmpInfo* Info(CGasAdsSample& s) {
        return dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    }
    // A method file whose prompts and descriptions say where they came from.
    CFileSpec MakeMethod(const std::string& name, const char* prompt1, const char* description1) {
        // The method object ends with this function, so the caller gets the spec of a written file
        // and no open document.
        CGasAdsMethod m(&manager, At(name), kAccessExclusive);
        Info(m)->SetPrompt(1, CStr::FromUtf8(prompt1));
        Info(m)->SetPrompt(2, CStr(u"Operator"));
        Info(m)->SetDescription(1, CStr::FromUtf8(description1));
        EXPECT_NE(m.Create(CFileSpec()), 0);
        return At(name);
    }
    SSimpleSampleContext Context() {
        SSimpleSampleContext c;
        c.hub = &manager;
        // MakeMethod writes into this same folder, which is how its files come to be listed in the
        // method field.
        c.methodFolders = {QString::fromStdString(dir.Path())};
        return c;
    }

    stest::CMessageCapture capture;
    QTemporaryDir fitFolder;
    CScratchDir dir;
    // Declared after the folder and the message capture, so it is destroyed before either of them.
    CFileManager manager{S("6573")};
};

}  // namespace

TEST_F(SimpleEditorTest, TheFormShowsThePartsTheFamilyAndTheSettingsAskFor) {
    struct Case {
        const char* family;
        bool showDegas;
        bool conditionsRegistered;
        bool tubeShown, degasShown;
    };
    // Tube flag, degas setting and conditions registration vary independently. The third row keeps
    // the tube while the degas setting is off, and the second does the reverse, so neither group
    // can be following the other.
    const Case cases[] = {
        {"simple-with-tube", true, true, true, true},
        {"simple-without-tube", true, false, false, true},
        {"simple-with-tube", false, false, true, false},
        {"simple-without-tube", false, true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The factory registered below holds asked by reference, and asked ends with the round, so
        // a factory from the round before must not be called again.
        ClearSimplePartEditors();
        std::vector<unsigned> asked;
        if (c.conditionsRegistered)
            RegisterSimplePartEditor(kCtlSimpleConditions,
                                     [&](CMMIEditor& view, CGasAdsSample&, unsigned id) {
                                         asked.push_back(id);
                                         return new CFakePartEditor(&view);
                                     });
        // A library may have nothing to show for a sample.
        RegisterSimplePartEditor(kCtlSimpleReports,
                                 [](CMMIEditor&, CGasAdsSample&, unsigned) { return nullptr; });
        CGasAdsSample s(&manager, At("parts" + std::to_string(n++) + ".smp"), kAccessExclusive);
        s.SetOptionFlags(S(c.family));
        SSimpleSampleContext context = Context();
        context.showDegasConditions = c.showDegas;
        CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, context);
        EXPECT_EQ(Visible(ed, kCtlSimpleTube), c.tubeShown);
        EXPECT_EQ(Visible(ed, kCtlSimpleTubeGroup), c.tubeShown);
        EXPECT_EQ(Visible(ed, kCtlSimpleDegas), c.degasShown);
        EXPECT_EQ(Visible(ed, kCtlSimpleDegasGroup), c.degasShown);
        EXPECT_EQ(Visible(ed, kCtlSimpleConditions), c.conditionsRegistered);
        // The factory runs exactly once, with the id of the control it was registered for, or not
        // at all.
        EXPECT_EQ(asked, c.conditionsRegistered ? std::vector<unsigned>{kCtlSimpleConditions}
                                                : std::vector<unsigned>{});
        EXPECT_FALSE(Visible(ed, kCtlSimpleReports)) << "no editor, no control";
        EXPECT_FALSE(Visible(ed, kCtlSimpleAdsorptive));
        EXPECT_TRUE(Visible(ed, kCtlSimpleMethod));
        if (c.tubeShown && c.degasShown)
            Screenshot(ed, "simple_sample_editor_all_parts", fitFolder);
    }
}

TEST_F(SimpleEditorTest, TheSampleStateLocksTheMethodFieldAndTheCopyButton) {
    // Each inner pair is the method field first and the copy button second. kStatePrepTaken is the
    // one state here that splits them: the method is fixed but a set-up can still be copied.
    const std::pair<uint16_t, std::pair<bool, bool>> cases[] = {
        {kStateComplete, {false, false}}, {kStateRunning, {false, false}},
        {kStateEntered, {false, false}},  {kStatePrepTaken, {false, true}},
        {kStateNoData, {true, true}},     {kStatePrepDone, {true, true}},
    };
    for (const auto& [state, enabled] : cases) {
        SCOPED_TRACE(state);
        CGasAdsSample s(&manager, At("state" + std::to_string(state) + ".smp"), kAccessExclusive);
        s.SetSampleState(state);
        CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, Context());
        EXPECT_EQ(ed.CachedState(), state);
        EXPECT_EQ(Enabled(ed, kCtlSimpleMethod), enabled.first);
        EXPECT_EQ(Enabled(ed, kCtlCopySetup), enabled.second);
        EXPECT_TRUE(Enabled(ed, kCtlLogEntry));
    }
    // A state another holder announces later locks the form as it arrives.
    CGasAdsSample s(&manager, At("later.smp"), kAccessExclusive);
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, Context());
    EXPECT_TRUE(Enabled(ed, kCtlSimpleMethod));
    // No Pump follows, so the state has to reach the editor within this call; the cached state and
    // both locks are checked right after it.
    s.SetSampleState(kStateRunning);
    EXPECT_EQ(ed.CachedState(), kStateRunning);
    EXPECT_FALSE(Enabled(ed, kCtlSimpleMethod));
    EXPECT_FALSE(Enabled(ed, kCtlCopySetup));
}

TEST_F(SimpleEditorTest, AChosenMethodSetsUpTheSampleAndCanBeChosenAgain) {
    const CFileSpec method = MakeMethod("Silica.MTH", "Lot", "silica lot 7");
    CGasAdsSample s(&manager, At("new.smp"), kAccessExclusive);
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, Context());
    EXPECT_FALSE(ed.IsModified());
    auto* combo = Control<QComboBox>(ed, kCtlSimpleMethod);
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText("Silica", Qt::MatchContains);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    // In Qt, setCurrentIndex does not emit activated, which is reserved for a choice made by the
    // user, so the test emits it by hand.
    emit combo->activated(index);
    Pump();
    EXPECT_EQ(Info(s)->GetDescription(1).ToUtf8(), "silica lot 7");
    // The file is Silica.MTH, and the sample keeps its name without the extension.
    EXPECT_EQ(Info(s)->MethodText.ToUtf8(), "Silica");
    EXPECT_EQ(Control<QLabel>(ed, kCtlPrompt1)->text(), "Lot") << "the method's prompts head";
    EXPECT_EQ(Control<QLabel>(ed, kCtlPrompt2)->text(), "Operator");
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlDescription1)->text(), "silica lot 7");
    EXPECT_TRUE(ed.IsModified());

    // The user changes the description; the same method again puts its set-up back.
    Type(ed, kCtlDescription1, "my own", kCtlDescription2);
    EXPECT_EQ(Info(s)->GetDescription(1).ToUtf8(), "my own");
    // The path equals the one already chosen. If the editor skipped it as unchanged, the
    // description would stay "my own".
    ASSERT_TRUE(ed.OnMethodChanged(method.GetFullPath().ToQString()));
    EXPECT_EQ(Info(s)->GetDescription(1).ToUtf8(), "silica lot 7");

    // The default method is named by the default document's text.
    ASSERT_TRUE(ed.OnMethodChanged(method.GetFullPath().ToQString()));
    SSimpleSampleContext context = Context();
    // With this path as the default method, choosing the very same file stores resource text 1833
    // where the first sample got "Silica".
    context.defaultMethodPath = method.GetFullPath().ToQString();
    CGasAdsSample other(&manager, At("other.smp"), kAccessExclusive);
    CGasAdsSimpleSampleEditor ed2(kSimpleSampleTemplate, nullptr, other, context);
    ASSERT_TRUE(ed2.OnMethodChanged(method.GetFullPath().ToQString()));
    EXPECT_EQ(Info(other)->MethodText, CStr::CStrFromResource(1833));
}

TEST_F(SimpleEditorTest, AMethodOrSetupThatCannotBeTakenShowsTheFileErrorAndChangesNothing) {
    MakeMethod("Silica.MTH", "Lot", "silica lot 7");
    CGasAdsSample s(&manager, At("done.smp"), kAccessExclusive);
    Info(s)->SetDescription(1, CStr(u"measured"));
    s.SetSampleState(kStateComplete);  // a sample with data takes no set-up
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, Context());
    // Emptied here so that the count of 2 below covers just the two refused calls and nothing
    // raised while the form was built.
    capture.Clear();
    EXPECT_FALSE(ed.OnMethodChanged(QString::fromStdString(dir.File("Silica.MTH"))));
    EXPECT_FALSE(ed.OnCopySample(QString::fromStdString(dir.File("Silica.MTH"))));
    EXPECT_EQ(capture.Count(), 2u) << "the file error, each time";
    EXPECT_EQ(Info(s)->GetDescription(1).ToUtf8(), "measured");
    EXPECT_FALSE(ed.IsModified());
}

TEST_F(SimpleEditorTest, TheCopyButtonTakesTheSetupOfTheChosenSample) {
    {
        // The source has a block of its own, so the object is gone before the button makes the
        // editor take the set-up from its file.
        CGasAdsSample source(&manager, At("source.smp"), kAccessExclusive);
        Info(source)->SetDescription(2, CStr(u"from the source"));
        Info(source)->Mass.SampleMass = 0.125;
        ASSERT_NE(source.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("copy.smp"), kAccessExclusive);
    SSimpleSampleContext context = Context();
    int asked = 0;
    // Takes the place of the file dialog and counts its calls, since one click must ask exactly
    // once.
    context.chooseSampleFile = [&](QWidget*) {
        ++asked;
        return QString::fromStdString(dir.File(asked == 1 ? "source.smp" : ""));
    };
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, context);
    Control<QAbstractButton>(ed, kCtlCopySetup)->click();
    Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Info(s)->GetDescription(2).ToUtf8(), "from the source");
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlDescription2)->text(), "from the source");
    // The field shows four decimals, so 0.125 reads 0.1250.
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlSampleMass)->text().trimmed(), "0.1250");
    EXPECT_TRUE(ed.IsModified());
}

TEST_F(SimpleEditorTest, TheLogButtonAddsAnEntryOnlyWhenOneWasTyped) {
    CGasAdsSample s(&manager, At("log.smp"), kAccessExclusive);
    auto* log = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog));
    ASSERT_NE(log, nullptr);
    SSimpleSampleContext context = Context();
    // The callback reads typed by reference, so the test changes the answer between two clicks.
    // Left unset, it acts as a cancelled dialog.
    QString typed;
    context.askLogText = [&](QWidget*) { return typed; };
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, context);
    // A new sample's log is not assumed to be empty, so the checks compare against this count and
    // not against zero.
    const size_t before = log->Entries().size();
    Control<QAbstractButton>(ed, kCtlLogEntry)->click();
    EXPECT_EQ(log->Entries().size(), before) << "cancelled";
    EXPECT_FALSE(ed.IsModified());
    typed = "tube cracked, re-weighed";
    Control<QAbstractButton>(ed, kCtlLogEntry)->click();
    ASSERT_EQ(log->Entries().size(), before + 1);
    EXPECT_TRUE(ed.IsModified());
}

TEST_F(SimpleEditorTest, AConditionsNoticeRefreshesTheFormWhenItArrivesNotAtOnce) {
    CGasAdsSample s(&manager, At("notice.smp"), kAccessExclusive);
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, Context());
    const QString shown = Control<QLineEdit>(ed, kCtlDescription1)->text();
    // Writing to the part directly does not touch the form. The field keeps its old text until a
    // notice has been handled.
    Info(s)->SetDescription(1, CStr(u"changed elsewhere"));
    // A second participant on the hub, needed only as the sender of the notice: it ignores notices
    // and declines requests.
    struct CPeer : CBaseMMI {
        using CBaseMMI::CBaseMMI;
        void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
        int32_t OnHubRequest(const SHubKey&, CBaseRequest&) override { return kHubNotConcerned; }
    } other(&manager);
    // The key joins the conditions subset with the sample's own path, so the notice concerns the
    // very document that the editor shows.
    const SHubKey key = manager.Attach(&other, kSubsetAnalysisConditions,
                                       s.GetFileSpec().GetFullPath(), kAccessDocument);
    CBaseRequest notice(7, 1, 0);
    manager.Notify(&other, key, notice);
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlDescription1)->text(), shown) << "not yet";
    // The refresh does not run inside Notify; it waits until the pending events are processed
    // here.
    Pump();
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlDescription1)->text(), "changed elsewhere");
    // The peer is a local, while the manager belongs to the fixture and outlives it, so the peer
    // must be detached before it goes out of scope.
    manager.DetachAll(&other);
}

TEST_F(SimpleEditorTest, TheMethodFormsIdFieldsEnableEachOther) {
    CGasAdsMethod m(&manager, At("ids.MTH"), kAccessExclusive);
    auto* id = dynamic_cast<NewSampleIDControl*>(m.GetPart(kSubsetSampleIdControl));
    ASSERT_NE(id, nullptr);
    // Both options start off so that the chain can be followed: own settings unlock the folder and
    // the own-sequence box, and only own sequence unlocks the sequence field.
    id->OwnIdSettings = 0;
    id->OwnSequence = 0;
    std::unique_ptr<CGasAdsSimpleSampleEditor> ed(
        new CGasAdsSimpleMethodEditor(kSimpleMethodTemplate, nullptr, m, Context()));
    EXPECT_FALSE(Visible(*ed, kCtlSimpleMethod)) << "a method has no method field";
    EXPECT_FALSE(Enabled(*ed, kCtlIdFolder));
    EXPECT_FALSE(Enabled(*ed, kCtlOwnSequence));
    EXPECT_FALSE(Enabled(*ed, kCtlIdSequence));
    Control<QAbstractButton>(*ed, kCtlOwnIdSettings)->click();
    EXPECT_TRUE(Enabled(*ed, kCtlIdFolder));
    EXPECT_TRUE(Enabled(*ed, kCtlOwnSequence));
    EXPECT_FALSE(Enabled(*ed, kCtlIdSequence));
    Control<QAbstractButton>(*ed, kCtlOwnSequence)->click();
    EXPECT_TRUE(Enabled(*ed, kCtlIdSequence));
    // The clicks have to reach the part as well as the locks on the form.
    EXPECT_EQ(id->OwnIdSettings, 1);
    EXPECT_EQ(id->OwnSequence, 1);
    Screenshot(*ed, "simple_method_editor", fitFolder);
}

TEST_F(SimpleEditorTest, EachFormOpensInItsContainerAndChangesNothingByOpening) {
    struct Case {
        const char* name;
        // Makes the row's kind of document over a file. It is called twice per row, first to write
        // the file and then to open it again.
        std::function<std::unique_ptr<CGasAdsSample>(const CFileSpec&)> make;
        unsigned templateId;
    };
    const Case cases[] = {
        {"sample",
         [&](const CFileSpec& f) {
             return std::make_unique<CGasAdsSample>(&manager, f, kAccessExclusive);
         },
         kSimpleSampleTemplate},
        {"method",
         [&](const CFileSpec& f) {
             return std::make_unique<CGasAdsMethod>(&manager, f, kAccessExclusive);
         },
         kSimpleMethodTemplate},
        {"default sample",
         [&](const CFileSpec& f) {
             return std::make_unique<CGasAdsDefaultSample>(&manager, f, kAccessExclusive);
         },
         kSimpleDefSampleTemplate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CFileSpec file = At(std::string(c.name) + ".smp");
        {
            // This object ends with the block, so the document under test is a fresh one opened on
            // the written file.
            auto s = c.make(file);
            // Values the form cannot show: a mass past its limits, a tube option it ignores.
            Info(*s)->Mass.SampleMass = 1e9;
            ASSERT_NE(s->Create(CFileSpec()), 0);
        }
        auto s = c.make(file);
        const std::vector<uint8_t> before = Bytes(*Info(*s));
        // As the main frame opens it: a container over the document, its form made by the
        // document's kind.
        auto* record = new CCoordSubsetRecord(*s, [this](CCoordSubset& doc, CContainer* box) {
            return EditSampleSimple(dynamic_cast<CGasAdsSample&>(doc), box, Context());
        });
        auto* container = new CContainer(record, true);
        ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 700, 600)));
        ASSERT_GE(container->ViewCount(), 1);
        auto* view = dynamic_cast<CGasAdsSimpleSampleEditor*>(container->ViewAt(0));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetDialogId(), c.templateId);
        // The sequence field appears for the method and the default sample, the folder field for
        // the method alone.
        EXPECT_EQ(Visible(*view, kCtlIdSequence), c.templateId != kSimpleSampleTemplate);
        EXPECT_EQ(Visible(*view, kCtlIdFolder), c.templateId == kSimpleMethodTemplate);
        // An editor that wrote limited or defaulted values back while filling its fields would
        // change these bytes. The mass of 1e9 is there to reveal that.
        EXPECT_EQ(Bytes(*Info(*s)), before);
        EXPECT_FALSE(view->IsModified());
        // The method's form is left out because the test of its ID fields already takes a picture
        // of it.
        if (c.templateId != kSimpleMethodTemplate)
            Screenshot(*view, QString("simple_%1_editor").arg(c.templateId), fitFolder);
        container->SetModified(false);
        container->CloseFrame();
        Pump();
    }
}

namespace {

// Analysis conditions as far as the simple form needs them: a part holding the adsorptive.
class CConditionsWithAdsorptive : public CRawSamplePart {
public:
    // The base is built before the member, so the adsorptive can be handed this part in its
    // constructor.
    explicit CConditionsWithAdsorptive(CCoordSubset* sample)
        : CRawSamplePart(sample, kSubsetAnalysisConditions),
          adsorptive(this, qvx::CAdsorptiveDataSubset::kSubsetId, CStr(u"N2")) {}
    qvx::CAdsorptiveDataSubset adsorptive;
};

}  // namespace

TEST_F(SimpleEditorTest, TheAdsorptiveOfTheConditionsIsShownOnTheForm) {
    // Registered before the sample is made, so that GetPart gives this class for the conditions.
    // TearDown removes the factory again.
    RegisterSamplePartFactory(kSubsetAnalysisConditions, [](CCoordSubset& sample) {
        return std::make_unique<CConditionsWithAdsorptive>(&sample);
    });
    CGasAdsSample s(&manager, At("ads.smp"), kAccessExclusive);
    auto* conditions =
        dynamic_cast<CConditionsWithAdsorptive*>(s.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(conditions, nullptr);
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, Context());
    ASSERT_TRUE(Visible(ed, kCtlSimpleAdsorptive));
    // The caption's id is the field's id plus 10000.
    EXPECT_TRUE(Visible(ed, kCtlSimpleAdsorptive + 10000)) << "with its caption";
    EXPECT_TRUE(dynamic_cast<CComboAddBrowseCtrl*>(ed.FindField(kCtlSimpleAdsorptive)));
    EXPECT_FALSE(ed.IsModified()) << "opening changes nothing";
}

namespace {

// The editor of a part another library builds, on a one-field form of its own.
class CFakeFullFormView : public CMMIEditor {
public:
    // The container takes up the view during construction, which is why the callbacks below create
    // one and do not keep the pointer. FinishConstruction comes last, once the field has been
    // added.
    CFakeFullFormView(unsigned templateId, CContainer* container, CGasAdsSample& sample)
        : CMMIEditor(templateId, container, &sample, nullptr, QString()) {
        AddField(new CMMStaticField(1));
        FinishConstruction();
    }
    // Called here while the object is still of this class; from a base destructor, virtual calls
    // would no longer reach it.
    ~CFakeFullFormView() override { DestroyParts(); }
};

}  // namespace

TEST_F(SimpleEditorTest, TheFullFormPutsEveryPartsEditorOnItsTabsInOrder) {
    RegisterDegasCondTemplates();
    for (unsigned id : {59302u, 59304u}) {
        // The item's id 1 matches the static field that the fake view adds, so the field has a
        // control to attach to.
        SDlgItem text;
        text.id = 1;
        text.text = "part";
        RegisterDialogTemplate({static_cast<int>(id), 0, "Part", {text}});
    }
    struct Case {
        const char* name;
        bool method, showDegas, reportsRegistered;
        bool opens;
        // Template ids in the order of the tabs, without the simple form that the container opens
        // first.
        std::vector<unsigned> views;
    };
    // A temporary part is asked for its template id, so the expected lists follow the part and not
    // a number repeated here.
    const unsigned degasForm = CDegasCond().GetFormTemplateId();
    const Case cases[] = {
        {"sample", false, true, true, true, {kSmpInfoTemplate, degasForm, 59302, 59304}},
        {"sample without degas", false, false, true, true, {kSmpInfoTemplate, 59302, 59304}},
        {"method", true, true, true, true, {kDefSmpInfoTemplate, degasForm, 59302, 59304}},
        // Without the report options' editor the form stops there and is not shown.
        {"no report editor", false, true, false, false, {kSmpInfoTemplate, degasForm, 59302}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the last row would still find the report editor registered by the rows
        // before it.
        ClearFullFormPartEditors();
        RegisterFullFormPartEditor(kSubsetAnalysisConditions,
                                   [](CContainer* box, CGasAdsSample& s) {
                                       new CFakeFullFormView(59302, box, s);
                                       return true;
                                   });
        if (c.reportsRegistered)
            RegisterFullFormPartEditor(kSubsetReportOptions, [](CContainer* box, CGasAdsSample& s) {
                new CFakeFullFormView(59304, box, s);
                return true;
            });
        const CFileSpec file = At(std::string(c.name) + (c.method ? ".MTH" : ".smp"));
        std::unique_ptr<CGasAdsSample> s =
            c.method ? std::make_unique<CGasAdsMethod>(&manager, file, kAccessExclusive)
                     : std::make_unique<CGasAdsSample>(&manager, file, kAccessExclusive);
        ASSERT_NE(s->Create(CFileSpec()), 0);
        SSimpleSampleContext context = Context();
        context.showDegasConditions = c.showDegas;
        auto* record = new CSampleContainerRecord(*s, context);
        auto* container = new CContainer(record, true);
        ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 700, 600)));
        // A false result does not take back the views made so far: the last row ends with its
        // three part editors in place.
        EXPECT_EQ(record->EditDialog(container), c.opens);
        std::vector<unsigned> views;
        // View 0 is the simple form that came with the frame, so the part editors start at 1.
        for (int i = 1; i < container->ViewCount(); ++i)
            views.push_back(container->ViewAt(i)->GetDialogId());
        EXPECT_EQ(views, c.views);
        if (c.opens) {
            // Chosen in the form selector, the full form replaces the simple one, on tabs.
            container->SetForm(1);
            // In the first row the container goes from 1 + 4 = 5 views to 4, because the simple
            // form leaves.
            EXPECT_EQ(container->ViewCount(), static_cast<int>(c.views.size()));
            EXPECT_NE(container->TabPanel(), nullptr);
        }
        // The container works on the sample held by s, so it is closed and its events are handled
        // before s ends with the round.
        container->SetModified(false);
        container->CloseFrame();
        Pump();
    }
    // TearDown clears the simple part editors and the part factories but not this registry, so the
    // test empties it itself.
    ClearFullFormPartEditors();
}
