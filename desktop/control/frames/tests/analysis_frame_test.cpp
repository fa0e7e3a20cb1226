// The analysis window driven as the analyst drives it: the menu entry opens it on the sample page,
// the page's fields and the bar's buttons start the run, the close box of a running analysis asks
// through the cancel prompt, the header's view choices swap the page, and the prompt's port boxes.
#include "desktop/control/frames/analysis_frame.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "../../tests/control_test_support.h"
#include "desktop/control/sample_selection.h"
#include "desktop/core/base_units.h"
#include "desktop/core/profile.h"
#include "desktop/core/units.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/sample/editors/port_samples_editor.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/ui/views.h"
#include "frames_test_support.h"
#include "platform/desktop/dialog_template.h"

using namespace ctest;

namespace {

class AnalysisFrameTest : public ::testing::Test {
protected:
    AnalysisFrameTest()
        : profile(CStr::FromUtf8(dir.File("6573.ini"))),
          status(OperState(0, 0), nullptr),
          unit(1, profile, dir.Path(), "6573") {
        FramesApp();
        LoadFrameTexts();
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        RegisterSampleParts();
        {
            CGasAdsSample s(&manager, dir.FileSpecOf("w.smp"), kAccessExclusive);
            EXPECT_NE(s.Create(CFileSpec()), 0);
        }
        CGasAdsAnalysisCond cond;
        cond.PressureTable.AppendSegment(0.05, 0.15, 0.05);
        EXPECT_TRUE(StoreConditions(dir.FileSpecOf("w.smp"), cond));
        services.chooseSample = [this](CFileSpec& sampleFile) {
            sampleFile = dir.FileSpecOf("w.smp");
            return true;
        };
    }
    ~AnalysisFrameTest() override { PumpEvents(); }

    CAnalysisWizardNormal::SContext Context() {
        CAnalysisWizardNormal::SContext c;
        c.hub = &manager;
        c.config = &unit;
        c.settingsFile = dir.File("unit1.set");
        c.links.status = &status;
        c.links.requests = &requests;
        c.links.analyzer = &analyzer;
        c.showError = [this](const CStr& text) { errors.push_back(text.ToUtf8()); };
        c.sampleFolder = dir.Path();
        return c;
    }
    static CAnalysisFrame* Frame(CAnalysisControllerBase& c) {
        return dynamic_cast<CAnalysisFrame*>(c.GetFrame());
    }
    static QPushButton* BarButton(CAnalysisControllerBase& c, int n) {
        CAnalysisFrame* f = Frame(c);
        return f && f->Bar() ? f->Bar()->Button(n) : nullptr;
    }
    static bool Shown(QPushButton* b) { return b && b->isVisibleTo(b->window()); }
    static CSelectSamplesPage* SelectPage(CAnalysisControllerBase& c) {
        CAnalysisFrame* f = Frame(c);
        return f ? dynamic_cast<CSelectSamplesPage*>(f->View()->Content()) : nullptr;
    }
    static void Type(QWidget* page, int id, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(page, id));
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Opens the normal analysis window, chooses w.smp and starts the run.
    void StartRun(CAnalysisControllerBase& c) {
        ASSERT_TRUE(OpenStartAnalysis(c, services));
        CSelectSamplesPage* page = SelectPage(c);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(
            Click(qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kBrowse))));
        ASSERT_TRUE(Click(BarButton(c, 1)));
        ASSERT_EQ(c.Wizard()->GetStateId(), 2);
    }

    ScratchDir dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CProfileFile profile;
    CStatusSource status;
    FakeRequests requests;
    SAnalyzerProfile analyzer;
    CInstConfigBase unit;
    SAnalysisFrameServices services;
    std::vector<std::string> errors;
};

TEST_F(AnalysisFrameTest, TheSamplePageStartsTheRunThroughTheBar) {
    CStr opened;
    services.openSample = [&opened](const CFileSpec& sampleFile) {
        opened = sampleFile.GetFullPath();
    };
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr) << "the window opens on the sample page";
    // State 1: Start and Cancel; Start waits for a sample.
    EXPECT_FALSE(Shown(BarButton(c, 0)));
    EXPECT_FALSE(Shown(BarButton(c, 2)));
    ASSERT_TRUE(Shown(BarButton(c, 1)));
    EXPECT_EQ(BarButton(c, 1)->text(), QStringLiteral("Start"));
    EXPECT_FALSE(BarButton(c, 1)->isEnabled());
    EXPECT_TRUE(BarButton(c, 3)->isEnabled());

    ASSERT_TRUE(Click(qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kBrowse))));
    auto* file = qobject_cast<QLineEdit*>(FindControl(page, CSelectSamplesPage::kFile));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->text().endsWith(QStringLiteral("w.smp")));
    EXPECT_TRUE(BarButton(c, 1)->isEnabled());

    // A Po beyond its range (999,999 mmHg) holds the start back until it is mended.
    Type(page, CSelectSamplesPage::kPo, QStringLiteral("1000000"));
    EXPECT_FALSE(BarButton(c, 1)->isEnabled());
    Type(page, CSelectSamplesPage::kPo, QStringLiteral("771.5"));
    EXPECT_TRUE(BarButton(c, 1)->isEnabled());
    Type(page, CSelectSamplesPage::kBath, QStringLiteral("87.25"));

    ASSERT_TRUE(Click(BarButton(c, 1)));
    EXPECT_EQ(c.Wizard()->GetStateId(), 2);
    EXPECT_EQ(requests.Count("start"), 1);
    EXPECT_DOUBLE_EQ(c.Wizard()->m_dPoPressure, 771.5) << "the typed Po goes with the run";
    // The typed values are in the start record and in the sample's own conditions.
    auto floatAt = [this](size_t at) {
        float f = 0;
        std::memcpy(&f, requests.lastStart.data() + at, sizeof f);
        return f;
    };
    EXPECT_FLOAT_EQ(floatAt(92), 771.5f);
    EXPECT_FLOAT_EQ(floatAt(96), 87.25f);
    {
        auto sample = c.Wizard()->Samples().GetSample(0);
        ASSERT_NE(sample, nullptr);
        CGasAdsAnalysisCond cond;
        ASSERT_TRUE(ReadSampleConditions(*sample, cond));
        EXPECT_DOUBLE_EQ(cond.PoAndT.GetPoValue().GetValue(), 771.5);
        EXPECT_DOUBLE_EQ(cond.PoAndT.bathTemperature.GetValue(), 87.25);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The run's page and buttons: Finish usable, Cancel shown but not usable.
    PumpEvents();
    EXPECT_NE(dynamic_cast<CAnalysisLivePage*>(Frame(c)->View()->Content()), nullptr);
    EXPECT_FALSE(Shown(BarButton(c, 1)));
    EXPECT_TRUE(Shown(BarButton(c, 2)) && BarButton(c, 2)->isEnabled());
    EXPECT_TRUE(Shown(BarButton(c, 3)));
    EXPECT_FALSE(BarButton(c, 3)->isEnabled());
    QPushButton* port = Frame(c)->AnalysisHeader()->PortButton(0);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(Shown(port));
    ASSERT_TRUE(Click(port));
    EXPECT_TRUE(opened.ToUtf8().ends_with("w.smp")) << "the port button opens the port's file";
    EXPECT_TRUE(Frame(c)->AnalysisHeader()->LiveGraphButton()->isEnabled());
}

// A sample open in a window of its own holds its file: Browse asks that window to close before
// the port opens the file, so the port takes it at the first try; a window that stays open (its
// user cancelled) leaves the port without it.
TEST_F(AnalysisFrameTest, BrowseClosesTheWindowOpenOnTheChosenSampleBeforeTakingIt) {
    auto window =
        std::make_unique<CGasAdsSample>(&manager, dir.FileSpecOf("w.smp"), kAccessExclusive);
    ASSERT_TRUE(window->IsOpen());
    bool refuse = true;
    int asked = 0;
    CAnalysisWizardNormal::SContext context = Context();
    context.closeSampleEditor = [&](const CFileSpec& file) {
        ++asked;
        EXPECT_TRUE(file.IsEqual(dir.FileSpecOf("w.smp")));
        if (refuse) return false;
        window.reset();
        return true;
    };
    CAnalysisControllerBase c(&unit, kModeNormal, context);
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    auto* browse = qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kBrowse));
    ASSERT_TRUE(Click(browse));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c.Wizard()->Samples().GetSample(0), nullptr) << "the window stayed open";
    EXPECT_FALSE(BarButton(c, 1)->isEnabled());

    refuse = false;
    ASSERT_TRUE(Click(browse));
    EXPECT_EQ(asked, 2);
    EXPECT_NE(c.Wizard()->Samples().GetSample(0), nullptr) << "the window closed: the port has it";
    EXPECT_TRUE(BarButton(c, 1)->isEnabled());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The main window's side of the port rows: its file selector gives w.smp; an editor may be open
// on a file and refuse to close.
class FakePortHost : public IPortSampleHost {
public:
    bool ChooseSampleFiles(uint32_t, bool, std::vector<CFileSpec>& chosen) override {
        chosen = {file};
        return true;
    }
    bool OpenSampleEditor(uint32_t, const std::shared_ptr<CGasAdsSample>&) override {
        return false;
    }
    CFileSpec OpenNewSampleEditor(uint32_t) override { return {}; }
    bool IsEditorOpen(const CFileSpec& f) const override { return editorOpen && f.IsEqual(file); }
    bool CloseEditor(const CFileSpec&) override {
        ++closeAsked;
        return !refuse;
    }
    void PortSelectionChanged() override { ++changes; }
    CFileSpec file;
    bool editorOpen = false, refuse = false;
    int changes = 0, closeAsked = 0;
};

TEST_F(AnalysisFrameTest, ThePortRowsOfTheMainWindowChooseTheSampleAndItsEditorMustClose) {
    FakePortHost host;
    host.file = dir.FileSpecOf("w.smp");
    services.portHost = &host;
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TubeView(), nullptr) << "only the quick start chooses a tube here";
    ASSERT_NE(page->PortRows(), nullptr) << "a registered host shows the port rows";
    QWidget* rows = page->PortRows()->GetWnd();
    EXPECT_FALSE(BarButton(c, 1)->isEnabled());

    auto* browse = rows->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(kCtlPortBrowse));
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(Click(browse));
    EXPECT_EQ(host.changes, 1) << "the main window hears of the new port sample";
    auto sample = c.Wizard()->Samples().GetSample(0);
    ASSERT_NE(sample, nullptr) << "the row's sample is the run's";
    sample.reset();  // the run opens the file for itself
    EXPECT_TRUE(c.Wizard()->Samples().GetFileSpec(0).IsEqual(host.file));
    EXPECT_TRUE(BarButton(c, 1)->isEnabled());

    // An editor open on the sample that will not close keeps the page.
    host.editorOpen = host.refuse = true;
    ASSERT_TRUE(Click(BarButton(c, 1)));
    EXPECT_EQ(host.closeAsked, 1);
    EXPECT_EQ(c.Wizard()->GetStateId(), 1);
    EXPECT_EQ(requests.Count("start"), 0);
    host.refuse = false;
    ASSERT_TRUE(Click(BarButton(c, 1)));
    EXPECT_EQ(c.Wizard()->GetStateId(), 2);
    EXPECT_EQ(requests.Count("start"), 1);

    // The registration serves windows that bring no host of their own.
    services.portHost = nullptr;
    SetAnalysisPortSampleHost(&host);
    EXPECT_EQ(GetAnalysisPortSampleHost(), &host);
    SetAnalysisPortSampleHost(nullptr);
}

TEST_F(AnalysisFrameTest, TheDestinationButtonEditsBothReportDestinationsAndTheyAreKept) {
    bool accept = false;
    int asked = 0;
    services.editReportDestinations = [&](CReportDest& first, CReportDest& second) {
        ++asked;
        first.kind = CReportDest::kFile;
        first.reportOutput = 1;
        second.kind = CReportDest::kPrinter;
        second.copies = 3;
        return accept;
    };
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    auto* button =
        qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kReportDestinations));
    ASSERT_TRUE(Click(button));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c.Wizard()->m_ReportDest1.kind, CReportDest::kScreen) << "cancelled: unchanged";
    accept = true;
    ASSERT_TRUE(Click(button));
    EXPECT_EQ(c.Wizard()->m_ReportDest1.kind, CReportDest::kFile);
    EXPECT_EQ(c.Wizard()->m_ReportDest2.copies, 3);
    // The wizard's record keeps them: a wizard made anew (the program restarted) has them.
    CAnalysisWizardNormal again(kModeNormal, Context());
    EXPECT_EQ(again.m_ReportDest1.kind, CReportDest::kFile);
    EXPECT_EQ(again.m_ReportDest1.reportOutput, 1);
    EXPECT_EQ(again.m_ReportDest2.kind, CReportDest::kPrinter);
    EXPECT_EQ(again.m_ReportDest2.copies, 3);
}

TEST_F(AnalysisFrameTest, PoIsShownAndTypedInTheChosenPressureUnit) {
    // kPa (code 32): 760 mmHg shows as 101.325.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    struct SRestore {
        ~SRestore() { CBaseUnits::Instance().ResetToDefaults(); }
    } restore;
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Click(qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kBrowse))));
    auto* po = qobject_cast<QLineEdit*>(FindControl(page, CSelectSamplesPage::kPo));
    ASSERT_NE(po, nullptr);
    EXPECT_NEAR(po->text().toDouble(), 101.325, 0.001);
    auto* units = qobject_cast<QLabel*>(FindControl(page, CSelectSamplesPage::kPoUnits));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->text(), QStringLiteral("kPa"));
    // 100 kPa typed is 750.06 mmHg in the run.
    Type(page, CSelectSamplesPage::kPo, QStringLiteral("100"));
    ASSERT_TRUE(Click(BarButton(c, 1)));
    ASSERT_EQ(c.Wizard()->GetStateId(), 2);
    EXPECT_NEAR(c.Wizard()->m_dPoPressure, 100.0 / 0.1333224, 1e-3);
}

TEST_F(AnalysisFrameTest, ClosingARunningWindowAsksThroughTheCancelPrompt) {
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    StartRun(c);
    CAnalysisFrame* frame = Frame(c);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->Window()->Outer()->close()) << "a running analysis keeps its window";
    PumpEvents();
    ASSERT_EQ(c.GetFrame(), frame);
    EXPECT_EQ(requests.Count("cancel"), 0) << "nothing is cancelled before the analyst says so";
    CAnalysisStatePromptDialog* prompt = frame->AnalysisHeader()->Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->windowTitle().contains(QString::fromStdString(unit.GetName())));
    ASSERT_TRUE(Click(prompt->OkButton()));
    EXPECT_EQ(requests.Count("cancel"), 1);
}

// The program ends with an analysis window open: the controllers go first (their windows are
// deleted from the event loop), then the program's files, then the main window with whatever
// widgets are still waiting to be deleted. Neither the header nor a page replaced earlier may be
// the last holder of the run's samples then: a sample released after its file manager has gone
// reads freed memory.
TEST_F(AnalysisFrameTest, AWindowDeletedAfterTheFilesHaveGoneHoldsNoSample) {
    auto files = std::make_unique<CFileManager>(CStr::FromUtf8("6573"));
    QPointer<CWizardHeader> header;
    std::weak_ptr<CGasAnalysisSamplesData> samples;
    {
        CAnalysisWizardNormal::SContext context = Context();
        context.hub = files.get();
        CAnalysisControllerBase c(&unit, kModeNormal, std::move(context));
        ASSERT_NO_FATAL_FAILURE(StartRun(c));
        PumpEvents();
        header = Frame(c)->AnalysisHeader();
        ASSERT_NE(header->PortButton(0), nullptr);
        samples = c.Wizard()->SharedSamples();
    }
    ASSERT_FALSE(header.isNull()) << "the window waits for the event loop to be deleted";
    EXPECT_TRUE(samples.expired()) << "the run's samples went with the controller";
    files.reset();
    PumpEvents();
    EXPECT_TRUE(header.isNull());
}

TEST_F(AnalysisFrameTest, TheHeaderButtonsOfARunCarryTheirOwnImages) {
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    StartRun(c);
    CWizardHeader* header = Frame(c)->AnalysisHeader();
    ASSERT_NE(header, nullptr);
    for (int id : {CWizardHeader::kSkip, CWizardHeader::kSuspend, CWizardHeader::kResume}) {
        ASSERT_NE(header->ActionButton(id), nullptr) << id;
        EXPECT_FALSE(header->ActionButton(id)->icon().isNull()) << id;
    }
    ASSERT_NE(header->PortButton(0), nullptr);
    EXPECT_FALSE(header->PortButton(0)->icon().isNull());
    // Each image is its own, and an id without one gives none.
    const unsigned ids[] = {2051, 2052, 2053, 2061, 2062, kLiveGraphIcon};
    for (unsigned a : ids) {
        const QImage image = MakeHeaderIcon(a, 16);
        ASSERT_FALSE(image.isNull()) << a;
        for (unsigned b : ids) {
            if (b == a) continue;
            EXPECT_TRUE(image != MakeHeaderIcon(b, 16)) << a << " " << b;
        }
    }
    EXPECT_TRUE(MakeHeaderIcon(2054, 16).isNull());
}

TEST_F(AnalysisFrameTest, CancelOnTheSamplePageEndsTheWizardAndClosesTheWindow) {
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    ASSERT_TRUE(Click(BarButton(c, 3)));
    EXPECT_EQ(c.Wizard()->GetStateId(), -1);
    PumpEvents();
    EXPECT_EQ(c.GetFrame(), nullptr) << "the window closes after the click";
    EXPECT_FALSE(c.IsOpenFlag());
    // The command opens it again, on a new sample page.
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    EXPECT_EQ(c.Wizard()->GetStateId(), 1);
    EXPECT_NE(SelectPage(c), nullptr);
    EXPECT_TRUE(Shown(BarButton(c, 1)));
}

// A window the user sized opens at that size again (the default size overrode it); one never
// placed opens at the default size.
TEST_F(AnalysisFrameTest, TheWindowOpensAtTheSizeTheUserLeftItAt) {
    CAnalysisControllerBase fresh(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(fresh, services));
    const QFontMetrics fm(GetDialogFont());
    EXPECT_EQ(Frame(fresh)->Window()->Outer()->size(),
              QSize(130 * fm.averageCharWidth() + 80, 44 * fm.lineSpacing()));
    ASSERT_TRUE(Click(BarButton(fresh, 3)));
    PumpEvents();

    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    c.StorePlacement(40, 30, 40 + 700, 30 + 500, 1);
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    EXPECT_EQ(Frame(c)->Window()->Outer()->geometry(), QRect(40, 30, 700, 500));
}

TEST_F(AnalysisFrameTest, TheHeaderChoicesSwapThePageAndTheButtons) {
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CAnalysisFrame* frame = Frame(c);
    EXPECT_FALSE(frame->AddHeaderEntry(CStr(u"Other"), CAnalysisFrame::kKeyLog, true));
    EXPECT_EQ(frame->HeaderEntries().size(), 3u);
    EXPECT_EQ(frame->HeaderEntries()[1].name.ToUtf8(), "Instrument log");

    QComboBox* list = frame->AnalysisHeader()->Choices();
    ASSERT_EQ(list->count(), 3);
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(frame->CurrentKey(), CAnalysisFrame::kKeyLog);
    EXPECT_EQ(SelectPage(c), nullptr);
    // Outside the wizard's own view only the way out is offered.
    EXPECT_FALSE(Shown(BarButton(c, 1)));
    EXPECT_TRUE(Shown(BarButton(c, 3)));
    EXPECT_FALSE(Shown(BarButton(c, 2)));

    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_NE(SelectPage(c), nullptr);
    EXPECT_TRUE(Shown(BarButton(c, 1)));
}

// A stand-in analysis that records the actions it is asked for.
class FakeActions : public CAnalysisStateInterface {
public:
    bool IsPortInStatus(int, uint16_t port) const override { return port == 1; }
    void Suspend() override { actions.push_back("suspend"); }
    void ResumeAnalysis() override { actions.push_back("resume"); }
    std::vector<std::string> actions;
};

TEST_F(AnalysisFrameTest, ThePromptOffersThePortsTheActionSuitsAndLogsEachTickedOne) {
    struct SCase {
        int32_t kind;
        std::vector<uint16_t> states;  // per port; every port holds a sample
        std::vector<bool> enabled;     // the boxes of the first six ports
    };
    const std::vector<SCase> cases = {
        {CAnalysisStatePromptBase::kResume,
         {1, 2, 2, 0, 5, 2, 2},
         {false, true, true, false, false, true}},
        {CAnalysisStatePromptBase::kSuspend,
         {1, 2, 1, 0, 5, 1, 1},
         {true, false, true, false, false, true}},
    };
    std::vector<std::shared_ptr<CGasAdsSample>> held;
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.kind);
        CGasAnalysisSamplesData samples(&manager, static_cast<uint16_t>(k.states.size()));
        for (uint16_t p = 0; p < k.states.size(); ++p) {
            const std::string name = "p" + std::to_string(p) + ".smp";
            auto s =
                std::make_shared<CGasAdsSample>(&manager, dir.FileSpecOf(name), kAccessExclusive);
            s->Create(CFileSpec());
            samples.SetSample(p, s);
            samples.SetPortState(p, k.states[p]);
        }
        FakeActions actions;
        CInstLog log(&unit);
        auto* prompt = new CAnalysisStatePromptDialog(nullptr, CStr(u"Sure?"), k.kind, &actions,
                                                      samples, &log);
        for (int n = 0; n < 6; ++n) {
            ASSERT_NE(prompt->Box(n), nullptr);
            EXPECT_EQ(prompt->Box(n)->isEnabled(), k.enabled[static_cast<size_t>(n)]) << n;
        }
        EXPECT_EQ(FindControl(prompt, CAnalysisStatePromptDialog::kFirstBox + 6), nullptr)
            << "a seventh port gets no box";
        // Port 1 is ticked by default where it may be; untick every box: OK does nothing.
        for (int n = 0; n < 6; ++n) prompt->Box(n)->setChecked(false);
        QPointer<CAnalysisStatePromptDialog> alive(prompt);
        prompt->OnOK();
        EXPECT_TRUE(actions.actions.empty());
        EXPECT_TRUE(prompt->Logged().empty());
        PumpEvents();
        EXPECT_TRUE(alive.isNull()) << "the prompt closes after its OK";

        prompt = new CAnalysisStatePromptDialog(nullptr, CStr(u"Sure?"), k.kind, &actions, samples,
                                                &log);
        prompt->Box(2)->setChecked(true);
        prompt->Box(5)->setChecked(true);
        prompt->Box(1)->setChecked(false);
        prompt->Box(0)->setChecked(k.enabled[0]);
        prompt->OnOK();
        ASSERT_EQ(actions.actions.size(), 1u);
        const size_t expectLines = 2u + (k.enabled[0] ? 1u : 0u);
        ASSERT_EQ(prompt->Logged().size(), expectLines);
        EXPECT_NE(prompt->Logged().back().ToUtf8().find("p5.smp"), std::string::npos);
        EXPECT_NE(prompt->Logged().back().ToUtf8().find("port 6"), std::string::npos);
        PumpEvents();
        for (uint16_t p = 0; p < samples.GetPortCount(); ++p) held.push_back(samples.GetSample(p));
        samples.RemoveSamples();
    }
}

TEST_F(AnalysisFrameTest, AQuickStartWindowOpensOnItsNewSample) {
    CAnalysisControllerBase c(&unit, kModeQuickStart, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    auto* browse = qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kBrowse));
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(browse->isVisibleTo(page)) << "the quick start makes its own sample";
    auto* file = qobject_cast<QLineEdit*>(FindControl(page, CSelectSamplesPage::kFile));
    EXPECT_TRUE(file->text().startsWith(QString::fromStdString(dir.Path())));
    EXPECT_TRUE(BarButton(c, 1)->isEnabled());
    // The new sample's tube is chosen on the page.
    ASSERT_NE(page->TubeView(), nullptr);
    EXPECT_NE(page->TubeView()->GetWnd()->findChild<QWidget*>(
                  QStringLiteral("ctl%1").arg(CSelectSamplesPage::kTubeControl)),
              nullptr);
}

TEST_F(AnalysisFrameTest, AWindowPickedUpAtStartOpensOnTheRunningAnalysis) {
    {
        CAnalysisControllerBase c(&unit, kModeNormal, Context());
        StartRun(c);
        status.Update(OperState(1, 1));
        // The program ends here with the analysis running.
    }
    PumpEvents();
    status.Update(OperState(1, 1));
    // The controller reopens its window at once, before the program's window maker is known.
    CAnalysisControllerBase again(&unit, kModeNormal, Context());
    ASSERT_EQ(again.Wizard()->GetStateId(), 2);
    ASSERT_NE(again.GetFrame(), nullptr);
    EXPECT_EQ(Frame(again), nullptr);
    ASSERT_TRUE(OpenStartAnalysis(again, services));
    ASSERT_NE(Frame(again), nullptr) << "the stand-in gives way to the real window";
    EXPECT_NE(dynamic_cast<CAnalysisLivePage*>(Frame(again)->View()->Content()), nullptr);
    EXPECT_TRUE(Shown(BarButton(again, 2)));
    EXPECT_EQ(again.Wizard()->GetStateId(), 2) << "opening the window does not restart the wizard";
}

TEST_F(AnalysisFrameTest, TheReferencePageNamesItsSampleAfterTheAnalyzerAndTheKind) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("pcp"));
    for (const char* t : {"TMPL-NB.TPL", "TMPL-VB.TPL"})
        fs::copy_file(dir.File("w.smp"), dir.File(std::string("pcp/") + t));
    analyzer.serialNumber = "KL523071";
    auto context = Context();
    context.referenceFolder = dir.File("pcp");
    CAnalysisControllerBase c(&unit, kModeReference, context, {}, [] { return true; });
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    auto file = [&] { return c.Wizard()->Samples().GetFileSpec(0).GetStem().ToUtf8(); };
    // The default kind 2 (letter B) from its template, named by the analyzer's serial number.
    EXPECT_EQ(file(), "BKL52-0");
    auto* serial = FindControl(page, CSelectSamplesPage::kSerial);
    ASSERT_NE(serial, nullptr);
    EXPECT_FALSE(serial->isEnabled()) << "only the kind with its own cell takes a serial text";

    // Kind 3: the reference cell's serial and volume go into the sample's third description.
    auto* kind3 =
        qobject_cast<QRadioButton*>(FindControl(page, CSelectSamplesPage::kFirstKind + 3));
    ASSERT_TRUE(Click(kind3));
    EXPECT_EQ(file(), "VKL52-0");
    EXPECT_TRUE(serial->isEnabled());
    Type(page, CSelectSamplesPage::kSerial, QStringLiteral("S123"));
    Type(page, CSelectSamplesPage::kVolume, QStringLiteral("42"));
    ASSERT_TRUE(page->Apply());
    auto sample = c.Wizard()->Samples().GetSample(0);
    ASSERT_NE(sample, nullptr);
    auto* info = dynamic_cast<CSampleInformationBase*>(sample->GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetDescription(3).ToUtf8(), "S/N S123  42.00 cm3");

    // A kind without its template: no sample, and Start cannot be pressed.
    auto* kind1 =
        qobject_cast<QRadioButton*>(FindControl(page, CSelectSamplesPage::kFirstKind + 1));
    ASSERT_TRUE(Click(kind1));
    EXPECT_EQ(c.Wizard()->Samples().GetSample(0), nullptr);
    EXPECT_FALSE(BarButton(c, 1)->isEnabled());
}

// The run's page draws the points the sample holds, while the run goes on and in the review that
// follows it (both pages start while the run reloads its samples): the curve holds the points'
// pressures, and the curve's colour is on the screen.
TEST_F(AnalysisFrameTest, TheLiveGraphDrawsThePointsWhileRunningAndInTheReview) {
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    StartRun(c);
    Frame(c)->Window()->Outer()->resize(900, 600);
    PumpEvents();
    // The page follows the samples on its timer: one tick, as the event loop would run it.
    const auto followed = [&c]() -> CGasAnalysisStateGraphView* {
        auto* page = dynamic_cast<CAnalysisLivePage*>(Frame(c)->View()->Content());
        if (!page) return nullptr;
        for (QTimer* t : page->findChildren<QTimer*>()) QMetaObject::invokeMethod(t, "timeout");
        PumpEvents();
        return page->Graph();
    };
    // Three points at 77, 154 and 231 mmHg under a Po of 770 mmHg: p/p0 0.1, 0.2 and 0.3.
    const std::vector<double> absolute = {77, 154, 231}, relative = {0.1, 0.2, 0.3};
    const auto expectCurve = [&](CGasAnalysisStateGraphView* graph, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(graph, nullptr);
        const SGraphCurve* curve = graph->Graph().Curve(0);
        ASSERT_NE(curve, nullptr);
        const std::vector<double>* xs = graph->Graph().Column(curve->xColumn);
        ASSERT_NE(xs, nullptr);
        ASSERT_EQ(xs->size(), 3u) << "every point is on the curve";
        const auto& expected =
            graph->GetMode() == CGasAnalysisStateGraphView::eRelative ? relative : absolute;
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR((*xs)[i], expected[i], 1e-3);
        ASSERT_NE(graph->GetWnd(), nullptr);
        const QImage shot = graph->GetWnd()->grab().toImage();
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)) == LiveGraphColour(0)) ++inked;
        EXPECT_GT(inked, 20) << "the curve is drawn";
    };
    status.Update(OperState(1, 3));
    ASSERT_NE(c.Wizard()->RunState(), nullptr);
    c.Wizard()->RunState()->RcvAnalysisData(
        AnalysisData({{77, 5, 770, 1}, {154, 8, 770, 2}, {231, 9, 770, 3}}));
    expectCurve(followed(), "running");
    status.Update(OperState(2, 3));
    status.Update(OperState(0, 0));
    ASSERT_EQ(c.Wizard()->GetStateId(), 3);
    expectCurve(followed(), "review");
}

TEST_F(AnalysisFrameTest, ScreenshotOfTheStartWindow) {
    CAnalysisControllerBase c(&unit, kModeNormal, Context());
    ASSERT_TRUE(OpenStartAnalysis(c, services));
    CSelectSamplesPage* page = SelectPage(c);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Click(qobject_cast<QPushButton*>(FindControl(page, CSelectSamplesPage::kBrowse))));
    QWidget* w = Frame(c)->Window()->Outer();
    w->resize(900, 600);
    PumpEvents();
    const QImage shot = w->grab().toImage();
    // Not a blank picture: the page, the header and the bar drew something.
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (qGray(shot.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 50);
    ASSERT_TRUE(SaveScreenshot(shot, "analysis_start_window.png"));
}

}  // namespace
