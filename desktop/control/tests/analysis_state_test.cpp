// The run of an analysis against a stand-in of the analyzer: points and free space into the
// sample file, the end of the run, lost answers asked again, and the resume after a restart.
#include "desktop/control/analysis_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "control_test_support.h"
#include "desktop/calc/gas_ads_arithmetic.h"
#include "desktop/control/run_upload.h"
#include "desktop/core/subset_options.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "linklib/tmtimer.h"

using namespace ctest;

namespace {

class RunTest : public ::testing::Test {
protected:
    RunTest() : status(OperState(0, 0), nullptr), clockScope(clock) {
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        RegisterSampleParts();  // as the program does at its start
        {
            CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessExclusive);
            s.SetSampleState(kStateEntered);
            EXPECT_NE(s.Create(CFileSpec()), 0);
        }
        samples = std::make_shared<CGasAnalysisSamplesData>(&manager, 1);
        samples->SetFileSpec(0, dir.FileSpecOf("run.smp"));
        Put(start, 110, uint16_t{3});  // three adsorption points
        links.status = &status;
        links.requests = &requests;
        links.analyzer = &analyzer;
    }
    std::unique_ptr<CAnlysisState> MakeState() {
        return std::make_unique<CAnlysisState>(
            &wizard, samples, 0, 2, links, &start,
            [this](const std::shared_ptr<CGasAdsSample>&) { ++published; });
    }
    // The sample file as another program sees it.
    std::unique_ptr<CGasAdsSample> ReadBack() {
        return std::make_unique<CGasAdsSample>(&manager, dir.FileSpecOf("run.smp"),
                                               kAccessSharedRead);
    }
    void Advance(uint32_t ms) {
        for (; ms > 0; ms -= 100) {
            clock.Advance(100);
            CTimeOneShot::Tick();
        }
    }

    ScratchDir dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CStatusSource status;
    FakeRequests requests;
    KeyWizard wizard;
    SAnalyzerProfile analyzer;
    CAnlysisState::SLinks links;
    CAnalysisDataTypes::SStartAnalysis start;
    std::shared_ptr<CGasAnalysisSamplesData> samples;
    int published = 0;
    CTimeManualClock clock{1000};
    CTimeScopedClock clockScope;
};

std::vector<SPointIn> Points(int n) {
    std::vector<SPointIn> v;
    for (int i = 0; i < n; ++i)
        v.push_back({50.0f * (i + 1), 10.0f * (i + 1), 765.0f + i, static_cast<uint16_t>(i * 3)});
    return v;
}

TEST_F(RunTest, EnterMarksTheSampleAndSendsTheStartRecord) {
    auto run = MakeState();
    run->Enter();
    EXPECT_EQ(requests.log, std::vector<std::string>{"start"});
    EXPECT_EQ(run->GetAdsorptionCount(), 3);
    EXPECT_EQ(run->GetPreviousSampleState(), kStateEntered);
    EXPECT_EQ(ReadBack()->GetSampleState(), kStateRunning);
    EXPECT_TRUE(wizard.keys.empty());
}

TEST_F(RunTest, TheStatusViewsTakeTheMassOfTheRunningSampleAndABlankHasOneGram) {
    for (int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        {
            CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessExclusive);
            auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
            ASSERT_NE(info, nullptr);
            info->Mass.SampleMass = 0.5;
            s.SetSampleState(kStateEntered);
            ASSERT_NE(s.Create(CFileSpec()), 0);
        }
        auto run = std::make_unique<CAnlysisState>(&wizard, samples, mode, 2, links, &start);
        run->Enter();
        const double mass = mode == 2 ? 1.0 : 0.5;
        EXPECT_DOUBLE_EQ(status.GetMass(), mass);
        const auto back = ReadBack();
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(back->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_DOUBLE_EQ(info->Mass.SampleMass, mass) << "in the sample file";
        run->Leave();
        EXPECT_DOUBLE_EQ(status.GetMass(), 1.0) << "no sample once the run is left";
    }
}

TEST_F(RunTest, WithoutASampleNothingIsSentAndTheWizardGoesBack) {
    samples->SetFileSpec(0, dir.FileSpecOf("missing.smp"));
    auto run = MakeState();
    run->Enter();
    EXPECT_TRUE(requests.log.empty());
    EXPECT_EQ(wizard.keys, std::vector<int32_t>{3});
}

TEST_F(RunTest, NewPointsAreFetchedAppendedAndSavedOnlyOnce) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 0));
    EXPECT_EQ(samples->GetPortState(0), kPortRunning);
    status.Update(OperState(1, 3));
    ASSERT_EQ(requests.Count("data"), 1);
    status.Update(OperState(1, 4));  // ignored while the answer is awaited
    EXPECT_EQ(requests.Count("data"), 1);
    run->RcvAnalysisData(AnalysisData(Points(3)));
    EXPECT_EQ(requests.Count("data"), 2) << "the fourth point is asked for at once";
    EXPECT_EQ(ReadBack()->GetCollectedData()->GetPointCount(), 3);
    // The controller reports 5 and sends 5: points 3 and 4 only are appended.
    status.Update(OperState(1, 5));
    run->RcvAnalysisData(AnalysisData(Points(5)));
    EXPECT_EQ(requests.Count("data"), 2) << "nothing more to ask";
    auto back = ReadBack();
    auto& table = back->GetCollectedData()->GetPressureTable();
    ASSERT_EQ(back->GetCollectedData()->GetPointCount(), 5);
    EXPECT_EQ(back->GetCollectedData()->GetDesorptionStart(), 3)
        << "points below the start record's adsorption count are adsorption points";
    (void)table;
    // A block with fewer points than collected appends nothing and still saves.
    run->RcvAnalysisData(AnalysisData(Points(2)));
    EXPECT_EQ(ReadBack()->GetCollectedData()->GetPointCount(), 5);
}

TEST_F(RunTest, PointsReportedWithTheEndAreFetchedBeforeTheAnalyzerGoesIdle) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 2));
    run->RcvAnalysisData(AnalysisData(Points(2)));
    // The last two points and the end arrive in the same poll.
    status.Update(OperState(2, 4));
    EXPECT_EQ(samples->GetPortState(0), kPortFinished);
    EXPECT_EQ(requests.Count("done"), 0) << "done-to-idle before the last points";
    EXPECT_EQ(requests.log.back(), "data");
    run->RcvAnalysisData(AnalysisData(Points(4)));
    EXPECT_EQ(requests.Count("done"), 1);
    auto back = ReadBack();
    EXPECT_EQ(back->GetCollectedData()->GetPointCount(), 4);
    EXPECT_EQ(back->GetSampleState(), kStateComplete);
    auto* log = dynamic_cast<CSampleLog*>(back->GetPart(kSubsetSampleLog));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->Entries().size(), 2u) << "the start and the end in the sample's log";
    EXPECT_EQ(published, 1);
    // The analyzer goes idle: the wizard moves on; nothing is sent or finished twice.
    status.Update(OperState(0, 0));
    EXPECT_EQ(samples->GetPortState(0), kPortDone);
    EXPECT_EQ(wizard.keys, std::vector<int32_t>{1});
    run->Leave();
    EXPECT_EQ(requests.Count("done"), 1);
    EXPECT_EQ(published, 1);
}

TEST_F(RunTest, ALostAnswerIsAskedForAgainAfterTheTimeOut) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 2));
    ASSERT_EQ(requests.Count("data"), 1);
    ASSERT_TRUE(run->IsRequestPending());
    Advance(CAnlysisState::kRequestTimeoutMs - 100);
    EXPECT_EQ(requests.Count("data"), 1);
    Advance(200);
    EXPECT_EQ(requests.Count("data"), 2) << "asked again";
    EXPECT_EQ(requests.Count("forget"), 1) << "the old request is forgotten first";
    EXPECT_EQ(run->GetReasks(), 1u);
    run->RcvAnalysisData(AnalysisData(Points(2)));
    EXPECT_FALSE(run->IsRequestPending());
    Advance(CAnlysisState::kRequestTimeoutMs * 2);
    EXPECT_EQ(requests.Count("data"), 2) << "an answered request is not asked again";
}

// Po measured at intervals on a family whose collected data keep that choice as an entered Po
// where a sample without data takes its conditions over: the run's start reloads such a sample,
// and the run (the analyzer asked to measure) keeps the readings the analyzer sends with its
// points as measured Po, not the entered one.
TEST_F(RunTest, PoAtIntervalsIsTheAnalyzersMeasuredPoOnTheFamilyThatKeepsItAsEntered) {
    auto options = std::make_shared<CSubsetOptions>();
    options->SetFlag(1029, true);
    RegisterSubsetOptions(CStr(u"6573"), options);
    SelectSubsetOptions(CStr(u"6573"));
    struct SRestore {
        ~SRestore() { ResetSubsetOptions(); }
    } restore;
    {
        CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessExclusive);
        s.SetSampleState(kStateNoData);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsAnalysisCond cond;
    cond.PressureTable.AppendSegment(0.05, 0.15, 0.05);
    cond.PoAndT.poOption = CGasCollPoAndT::kMeasureInterval;
    cond.PoAndT.SetPoValue(700.0);
    ASSERT_TRUE(StoreConditions(dir.FileSpecOf("run.smp"), cond));
    // As the family's sample without data takes its conditions over: an entered Po.
    ASSERT_EQ(ReadBack()->GetCollectedData()->GetPoAndT().m_poOption, CGasCollPoAndT::kEnter);
    Put(start, 88, uint32_t{2});  // the analyzer measures Po
    auto run = MakeState();
    run->Enter();
    EXPECT_EQ(ReadBack()->GetCollectedData()->GetPoAndT().m_poOption,
              CGasCollPoAndT::kMeasureInterval);
    status.Update(OperState(1, 3));
    ASSERT_EQ(requests.Count("data"), 1);
    run->RcvAnalysisData(AnalysisData(Points(3)));
    auto back = ReadBack();
    CGasCollPoAndT& po = back->GetCollectedData()->GetPoAndT();
    EXPECT_EQ(po.m_poOption, CGasCollPoAndT::kMeasureInterval);
    std::vector<double> readings;
    std::vector<uint32_t> ms;
    po.GetPoPoints(readings, ms);
    ASSERT_FALSE(readings.empty()) << "the analyzer's readings are kept";
    EXPECT_NEAR(readings[0], 765.0, 1e-3);
    auto source = po.CreatePoSource();
    ASSERT_NE(source, nullptr);
    EXPECT_NEAR(source->GetPo(0), 765.0, 1e-3) << "not the entered 700 mmHg";
}

TEST_F(RunTest, CountsAboveTwoThousandAreRefused) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 2001));
    EXPECT_EQ(requests.Count("data"), 0);
    status.Update(OperState(1, 1));
    ASSERT_EQ(requests.Count("data"), 1);
    auto block = AnalysisData(Points(1), 770.0f, 2001);
    run->RcvAnalysisData(block);
    EXPECT_EQ(ReadBack()->GetCollectedData()->GetPointCount(), 0);
}

TEST_F(RunTest, FreeSpaceIsFetchedOnceAndStoredAsMeasured) {
    analyzer.volumeCorrection = 35.31;
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 0, 1));
    ASSERT_EQ(requests.Count("freespace"), 1);
    CComOperTypes::SFreespaceData fs;
    Put(fs, 0, uint16_t{1});
    Put(fs, 4, 0.02f);
    run->RcvFreespaceData(fs);
    status.Update(OperState(1, 0, 2));
    EXPECT_EQ(requests.Count("freespace"), 1);
    auto back = ReadBack();
    EXPECT_TRUE(back->GetCollectedData()->IsAnalysisFreeSpaceMeasured());
    EXPECT_NEAR(back->GetCollectedData()->GetFreespace().m_measuredAnalysis, 0.02 * 760.0, 1e-4);
    // The analyzer's volume correction is kept with the free space it measured.
    EXPECT_DOUBLE_EQ(back->GetCollectedData()->GetFreespace().m_referenceAnalysis, 35.31);
}

// The third measured form measures no free space in the run: the analyzer sends the one it kept
// (none on an analyzer that never measured one, 0). The sample's log names that value and where
// it came from; a free space the run measured adds no such line.
TEST_F(RunTest, TheStoredFreeSpaceOfTheThirdFormIsNamedInTheSamplesLog) {
    // The sample's log as another program reads it, one entry a line.
    auto logText = [this] {
        std::string text;
        const auto back = ReadBack();
        if (auto* log = dynamic_cast<CSampleLog*>(back->GetPart(kSubsetSampleLog)))
            for (const auto& e : log->Entries()) text += e.Text.ToUtf8() + "\n";
        return text;
    };
    for (uint32_t mode : {3u, 0u}) {
        SCOPED_TRACE(mode);
        Put(start, 80, mode);
        const size_t before = logText().size();
        auto run = MakeState();
        run->Enter();
        status.Update(OperState(1, 0, 1));
        CComOperTypes::SFreespaceData fs;
        Put(fs, 0, uint16_t{1});
        Put(fs, 4, -0.000929f);  // -0.70604 cm3 STP
        run->RcvFreespaceData(fs);
        const std::string added = logText().substr(before);
        EXPECT_EQ(added.find("kept from its last measurement, -0.7060 ") != std::string::npos,
                  mode == 3)
            << added;
        run->Leave();
    }
}

// The free space the analyzer measured reaches the report header in the unit the analyzer's
// own header gives it: it keeps cm3 STP per mmHg, -0.000929 here, and prints 760 times that,
// -0.70604 cm3 STP (-0.71 to two decimals); the header reads -0.7060 cm3 STP.
TEST_F(RunTest, TheReportHeaderShowsTheFreeSpaceTheAnalyzerMeasured) {
    {
        // A run whose free space the analyzer measures.
        CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessExclusive);
        s.GetCollectedData()->GetFreespace().m_type = CGasCollFreespace::kMeasured;
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 0, 1));
    ASSERT_EQ(requests.Count("freespace"), 1);
    CComOperTypes::SFreespaceData fs;
    Put(fs, 0, uint16_t{1});
    Put(fs, 4, -0.000929f);
    run->RcvFreespaceData(fs);
    auto back = ReadBack();
    CReportOptionsBase options;
    ReportHeaderFiller filler;
    filler.SetSample(back.get(), &options);
    CReportModel model;
    CReportHeaderData* header = model.AddReportType(CStr(u"s"))->AddHeader();
    filler.FillHeader(*header);
    CDataSetColumn* labels = header->GetHeaderColumn(0xFF0009);
    CDataSetColumn* values = header->GetHeaderColumn(0xFF000A);
    CDataSetColumn* labels0 = header->GetHeaderColumn(0xFF0007);
    CDataSetColumn* values0 = header->GetHeaderColumn(0xFF0008);
    ASSERT_TRUE(labels && values && labels0 && values0);
    const CStr label = CStr::CStrFromResource(8150);  // the measured cold free space
    const CStr expected = CStr(u"-0.7060 ") + CStr::CStrFromResource(1163);
    CStr shown;
    for (auto [l, v] : {std::pair{labels0, values0}, std::pair{labels, values}})
        for (size_t r = 0; r < l->GetTexts().size() && r < v->GetTexts().size(); ++r)
            if (l->GetTexts()[r] == label) shown = v->GetTexts()[r];
    EXPECT_EQ(shown.Left(expected.GetLength()), expected) << shown.ToUtf8();
}

TEST_F(RunTest, AnEndWithoutPointsGivesTheSampleItsStateBack) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 0));
    status.Update(OperState(3, 0));
    EXPECT_EQ(samples->GetPortState(0), kPortCancelled);
    EXPECT_EQ(requests.Count("done"), 1);
    EXPECT_EQ(ReadBack()->GetSampleState(), kStateEntered);
}

// Every option whose Po the analyzer measures keeps the readings in its own table: one for each
// point at the point's own time (no extra reading from the block's header, which the isotherm
// table would show as a row of its own), or one per interval for Po measured at intervals.
TEST_F(RunTest, EachMeasuredPoOptionKeepsTheReadingsItNames) {
    struct Case {
        uint16_t option;
        std::vector<double> po;
        std::vector<uint32_t> minutes;
    };
    // Points at minutes 0, 3, 6 and 9 with Po 765, 766, 767, 768; the interval is 5 minutes.
    const std::vector<double> all = {765, 766, 767, 768};
    const std::vector<uint32_t> allMinutes = {0, 3, 6, 9};
    const Case cases[] = {
        {CGasCollPoAndT::kMeasureInterval, {765, 767}, {0, 6}},
        {CGasCollPoAndT::kCalculateFromPsat, all, allMinutes},
        {CGasCollPoAndT::kMeasurePort3, all, allMinutes},
        {CGasCollPoAndT::kMeasureEach, all, allMinutes},
        {CGasCollPoAndT::kMeasureAndAdjust, all, allMinutes},
        {CGasCollPoAndT::kMeasureOverSource, all, allMinutes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Po option " << c.option);
        {
            // A sample without the points of the case before.
            CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessExclusive);
            s.GetCollectedData()->SetDefaults();
            s.SetSampleState(kStateEntered);
            s.GetCollectedData()->GetPoAndT().m_poOption = c.option;
            ASSERT_NE(s.Create(CFileSpec()), 0);
        }
        CGasAdsAnalysisCond cond;
        cond.PoAndT.poOption = c.option;
        cond.PoAndT.poInterval.SetValue(5);
        ASSERT_TRUE(StoreConditions(dir.FileSpecOf("run.smp"), cond));
        auto run = MakeState();
        run->Enter();
        status.Update(OperState(1, 4));
        run->RcvAnalysisData(AnalysisData(Points(2), 771.0f));
        run->RcvAnalysisData(AnalysisData(Points(4), 771.0f));
        auto back = ReadBack();
        std::vector<double> po;
        std::vector<uint32_t> times;
        back->GetCollectedData()->GetPoAndT().GetPoPoints(po, times);
        ASSERT_EQ(po.size(), c.po.size());
        for (size_t i = 0; i < po.size(); ++i) {
            EXPECT_NEAR(po[i], c.po[i], 1e-4) << i;
            EXPECT_EQ(times[i], c.minutes[i] * 60000u) << i;
        }
        EXPECT_NEAR(analyzer.lastPoMmHg, 768.0, 1e-4);
        run.reset();
    }
}

// Po measured for the sample: the analyzer measures it as for each point; the Po of the first
// point is the sample's one Po, for every point and for the instrument's last Po.
TEST_F(RunTest, PoMeasuredForTheSampleIsTheFirstPointsPo) {
    {
        CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessExclusive);
        s.GetCollectedData()->GetPoAndT().m_poOption = CAnlysisState::kPoMeasureSample;
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    analyzer.lastPoMmHg = 760.0;
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 3));
    run->RcvAnalysisData(AnalysisData(Points(1), 771.0f));
    run->RcvAnalysisData(AnalysisData(Points(3), 771.0f));
    auto back = ReadBack();
    CGasAdsCollectedData& cd = *back->GetCollectedData();
    EXPECT_EQ(cd.GetPoAndT().m_havePoOverSample, 1);
    EXPECT_NEAR(cd.GetPoAndT().m_poOverSample, 765.0, 1e-4) << "point 0's Po";
    ASSERT_EQ(cd.GetPointCount(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        const CPressureData& row = cd.GetPressureTable().Row(i);
        EXPECT_NEAR(row.ValueAt(kColRelativePressure), row.ValueAt(kColMeasuredPressure) / 765.0,
                    1e-6)
            << "point " << i;
    }
    EXPECT_NEAR(analyzer.lastPoMmHg, 765.0, 1e-4);
}

// The analyzer takes out of its quantities the free space it was told of, and only that: told
// of none (a free space calculated from the tube, say), its quantities are the ones dosed.
TEST_F(RunTest, TheQuantityDosedAddsBackOnlyTheFreeSpaceTheAnalyzerTookOut) {
    struct Case {
        uint16_t type;
        bool addedBack;
    };
    for (const Case c :
         {Case{CGasCollFreespace::kEntered, true}, Case{CGasCollFreespace::kCalculated, false},
          Case{CGasCollFreespace::kNone, false}}) {
        SCOPED_TRACE(c.type);
        const CFileSpec file = dir.FileSpecOf("fs" + std::to_string(c.type) + ".smp");
        {
            CGasAdsSample s(&manager, file, kAccessExclusive);
            CGasCollFreespace& fs = s.GetCollectedData()->GetFreespace();
            fs.m_type = c.type;
            fs.m_enteredAnalysis = 12.0;
            s.SetSampleState(kStateEntered);
            ASSERT_NE(s.Create(CFileSpec()), 0);
        }
        samples = std::make_shared<CGasAnalysisSamplesData>(&manager, 1);
        samples->SetFileSpec(0, file);
        auto run = MakeState();
        run->Enter();
        status.Update(OperState(1, 2));
        run->RcvAnalysisData(AnalysisData(Points(2)));
        run.reset();
        CGasAdsSample back(&manager, file, kAccessSharedRead);
        CGasAdsCollectedData& cd = *back.GetCollectedData();
        ASSERT_EQ(cd.GetPointCount(), 2u);
        double warm = 0, cold = 0;
        ASSERT_TRUE(cd.GetFreeSpace(warm, cold, true));
        for (uint16_t i = 0; i < 2; ++i) {
            const double p = 50.0 * (i + 1), q = 10.0 * (i + 1);
            const double dosed = cd.GetPressureTable().Row(i).ValueAt(kColQuantityDosed);
            if (c.addedBack)
                EXPECT_NEAR(dosed, qvx::AddFreeSpaceGas(q, cold, p, cd.GetNonIdealityFactor()),
                            1e-9);
            else
                EXPECT_NEAR(dosed, q, 1e-9);
        }
    }
}

TEST_F(RunTest, OtherwiseTheInstrumentsLastPoIsUsedAndKept) {
    analyzer.lastPoMmHg = 758.0;
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 2));
    run->RcvAnalysisData(AnalysisData(Points(2), 771.0f));
    EXPECT_EQ(analyzer.lastPoMmHg, 758.0);
}

TEST_F(RunTest, AResumedRunCollectsWhatCameMeanwhile) {
    {
        auto run = MakeState();
        run->Enter();
        status.Update(OperState(1, 1));
        run->RcvAnalysisData(AnalysisData(Points(1)));
        samples->SetPortState(0, kPortRunning);
        // The program stops here: the state goes without leaving.
    }
    EXPECT_EQ(ReadBack()->GetSampleState(), kStateRunning);
    requests.log.clear();
    status.Update(OperState(1, 3));
    auto resumed = MakeState();
    ASSERT_TRUE(resumed->Resume());
    ASSERT_EQ(requests.Count("data"), 1) << "the points that came meanwhile are asked for";
    resumed->RcvAnalysisData(AnalysisData(Points(3)));
    EXPECT_EQ(ReadBack()->GetCollectedData()->GetPointCount(), 3);
}

// The last entry of the sample file's log.
std::string LastLogLine(CGasAdsSample& s) {
    auto* log = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog));
    return log && !log->Entries().empty() ? log->Entries().back().Text.ToUtf8() : std::string();
}

// A run saved as running that the analyzer no longer runs (its controller was restarted while the
// connection was lost) keeps its points and says everywhere that it was cut off: the sample's
// state is no longer "running", its log says so, and its report header carries a note and no
// completion date (never the epoch's 1 Jan 1970).
TEST_F(RunTest, ARunTheAnalyzerNoLongerRunsIsMarkedAsCutOff) {
    {
        auto run = MakeState();
        run->Enter();
        status.Update(OperState(1, 3));
        run->RcvAnalysisData(AnalysisData(Points(3)));
        samples->SetPortState(0, kPortRunning);
        // The connection is lost here: the run's window goes without leaving.
    }
    {
        auto back = ReadBack();
        EXPECT_EQ(back->GetSampleState(), kStateRunning);
        EXPECT_TRUE(back->GetCollectedData()->GetEndTime().IsEmpty()) << "no end while it runs";
    }
    status.Update(OperState(0, 0));  // the restarted controller runs nothing
    auto resumed = MakeState();
    EXPECT_FALSE(resumed->Resume());
    EXPECT_FALSE(resumed->IsConnected());
    auto back = ReadBack();
    EXPECT_NE(back->GetSampleState(), kStateRunning);
    ASSERT_EQ(back->GetCollectedData()->GetPointCount(), 3);
    EXPECT_TRUE(back->GetCollectedData()->IsInterrupted());
    EXPECT_TRUE(back->GetCollectedData()->GetEndTime().IsEmpty());
    const std::string line = LastLogLine(*back);
    EXPECT_TRUE(line.find("cut off") != std::string::npos || line.rfind("30127", 0) == 0) << line;

    CReportOptionsBase options;
    ReportHeaderFiller filler;
    filler.SetSample(back.get(), &options);
    CReportModel model;
    CReportHeaderData* header = model.AddReportType(CStr(u"s"))->AddHeader();
    filler.FillHeader(*header);
    CDataSetColumn* notes = header->GetHeaderColumn(CReportHeaderData::kNotesColumnId);
    ASSERT_NE(notes, nullptr);
    bool noted = false;
    for (const CStr& t : notes->GetTexts())
        noted = noted || t.ToUtf8().find("cut off") != std::string::npos ||
                t.ToUtf8().find("6875") != std::string::npos;
    EXPECT_TRUE(noted) << "the header does not say that the run was cut off";
    CDataSetColumn* values = header->GetHeaderColumn(0xFF0008);
    CDataSetColumn* values1 = header->GetHeaderColumn(0xFF000A);
    for (CDataSetColumn* v : {values, values1}) {
        if (!v) continue;
        for (const CStr& t : v->GetTexts()) {
            EXPECT_EQ(t.ToUtf8().find("1970"), std::string::npos) << t.ToUtf8();
        }
    }

    // A run that then ends normally is no longer marked.
    auto next = MakeState();
    next->Enter();
    EXPECT_FALSE(ReadBack()->GetCollectedData()->IsInterrupted());
}

// The analyzer goes idle in the middle of a run without reporting it finished or cancelled (its
// controller was restarted while the desktop stayed linked): the run is cut off, not finished.
// The sample keeps its point, has no completion time, and its log and a note say so.
TEST_F(RunTest, AnAnalyzerIdleInTheMiddleOfARunCutsItOff) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 1));
    run->RcvAnalysisData(AnalysisData(Points(1)));
    ASSERT_EQ(samples->GetPortState(0), kPortRunning);
    status.Update(OperState(0, 0));  // the restarted controller runs nothing
    EXPECT_EQ(wizard.keys, std::vector<int>{1}) << "the wizard moves on";
    auto back = ReadBack();
    EXPECT_NE(back->GetSampleState(), kStateRunning);
    ASSERT_EQ(back->GetCollectedData()->GetPointCount(), 1);
    EXPECT_TRUE(back->GetCollectedData()->IsInterrupted());
    EXPECT_TRUE(back->GetCollectedData()->GetEndTime().IsEmpty()) << "no completion time";
    const std::string line = LastLogLine(*back);
    EXPECT_TRUE(line.find("cut off") != std::string::npos || line.rfind("30127", 0) == 0) << line;
    EXPECT_EQ(line.find("finished"), std::string::npos) << line;
    // One point is no plural: the count stands on its own after the words.
    EXPECT_EQ(line.find("1 points"), std::string::npos) << line;
    if (line.rfind("30127", 0) != 0) {
        EXPECT_NE(line.find("kept in the sample: 1."), std::string::npos) << line;
    }
}

// How the analyzer ended a run that had points: as whole (status 2), as failed after the
// analyst's cancel, or as failed on its own (status 3: a fault, a module that stopped answering,
// a restart) while the analyst had cancelled nothing. Only the last is cut off: the sample keeps
// its points, marked, with no completion time, and its log says the analyzer cut it off.
TEST_F(RunTest, ARunTheAnalyzerEndsAsFailedIsCutOffUnlessTheAnalystCancelledIt) {
    struct SCase {
        const char* what;
        bool analystCancels;
        uint32_t end;
        bool cutOff;
        const char* logged;
    } cases[] = {{"whole", false, 2, false, "finished"},
                 {"cancelled by the analyst", true, 3, false, "cancelled"},
                 {"failed at the analyzer", false, 3, true, "cut off by the analyzer"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = MakeState();
        run->Enter();
        CComOperTypes::SOperationState running = OperState(1, 2);
        Put(running, 32, uint32_t{2});
        status.Update(running);
        run->RcvAnalysisData(AnalysisData(Points(2)));
        if (c.analystCancels) run->Cancel();
        CComOperTypes::SOperationState ended = OperState(c.end, 2);
        Put(ended, 32, uint32_t{3});
        status.Update(ended);
        run->RcvAnalysisData(AnalysisData(Points(2)));
        EXPECT_EQ(run->WasCutOffByAnalyzer(), c.cutOff);
        auto back = ReadBack();
        EXPECT_EQ(back->GetSampleState(), kStateComplete);
        ASSERT_EQ(back->GetCollectedData()->GetPointCount(), 2);
        EXPECT_EQ(back->GetCollectedData()->IsInterrupted(), c.cutOff);
        EXPECT_EQ(back->GetCollectedData()->GetEndTime().IsEmpty(), c.cutOff);
        const std::string line = LastLogLine(*back);
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
        status.Update(OperState(0, 0));
        run.reset();
    }
}

// An end the analyzer reports before it reported any stage of the run or any point, without the
// analyst's cancel, is a start it refused: the sample's log and a note say so. An end after the
// run had begun (a leak found at evacuation) is not called a refusal.
TEST_F(RunTest, AStartTheAnalyzerRefusesIsSaidButAFailureAfterItBeganIsNot) {
    struct SCase {
        const char* what;
        bool stageReported;
        bool refused;
    } cases[] = {{"refused", false, true}, {"ended at evacuation", true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = MakeState();
        run->Enter();
        CComOperTypes::SOperationState running = OperState(1, 0);
        if (c.stageReported) Put(running, 32, uint32_t{1});
        status.Update(running);
        CComOperTypes::SOperationState ended = OperState(3, 0);
        if (c.stageReported) Put(ended, 32, uint32_t{1});
        status.Update(ended);
        EXPECT_EQ(run->WasRefused(), c.refused);
        EXPECT_EQ(ReadBack()->GetSampleState(), kStateEntered);
        const std::string line = LastLogLine(*ReadBack());
        const bool said =
            line.find("before it began") != std::string::npos || line.rfind("30126", 0) == 0;
        EXPECT_EQ(said, c.refused) << line;
        status.Update(OperState(0, 0));
        run.reset();
    }
}

// The link is made again (a lost connection, a restart of the controller) after the start went
// out and before the analyzer was seen to take it. The run asks the analyzer's state on the new
// link: idle there means that the start is gone (a restarted controller never began it, and
// idle is what it reported before the start too), and the run ends at once as not started, its
// sample as it was; an analyzer that took the start (running, or refusing it) keeps the run as
// it is. An answer lost with the link is asked for again.
TEST_F(RunTest, AfterALinkResetAnIdleAnalyzerEndsARunItWasNotSeenToTake) {
    struct SCase {
        const char* what;
        uint32_t answer;  // the operation state the analyzer reports on the new link
        bool ends;
    } cases[] = {{"idle: restarted without the run", 0, true},
                 {"running it", 1, false},
                 {"refusing it", 3, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        requests.log.clear();
        wizard.keys.clear();
        auto run = MakeState();
        run->Enter();
        run->ChannelReset();
        Advance(100);
        ASSERT_EQ(requests.Count("state"), 1) << "the state is asked for on the new link";
        Advance(CAnlysisState::kRequestTimeoutMs);
        ASSERT_EQ(requests.Count("state"), 2) << "an answer lost is asked for again";
        run->RcvOperState(OperState(c.answer, 0));
        Advance(100);
        EXPECT_EQ(run->WasNotStarted(), c.ends);
        EXPECT_EQ(wizard.keys, c.ends ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(samples->GetPortState(0), c.ends ? kPortDone : kPortNoAnalysis);
        Advance(CAnlysisState::kRequestTimeoutMs);
        EXPECT_EQ(requests.Count("state"), 2) << "nothing more is asked once it was answered";
        if (c.ends) {
            auto back = ReadBack();
            EXPECT_EQ(back->GetSampleState(), kStateEntered) << "not marked as analysed";
            EXPECT_EQ(back->GetCollectedData()->GetPointCount(), 0);
            const std::string line = LastLogLine(*back);
            EXPECT_TRUE(line.find("did not start: the analyzer was restarted") !=
                            std::string::npos ||
                        line.rfind("30193", 0) == 0)
                << line;
            EXPECT_EQ(requests.Count("done"), 1) << "the analyzer is sent back to idle";
        }
        status.Update(OperState(0, 0));
        run.reset();
    }
}

// A reset of the link that comes once the analyzer was seen to run the analysis, or before the
// start went out, asks nothing and ends nothing: a restart in the middle of the run is told by
// the state the analyzer reports (cut off).
TEST_F(RunTest, ALinkResetAfterTheAnalyzerTookTheStartAsksNothing) {
    auto run = MakeState();
    run->ChannelReset();  // not yet entered: nothing went out
    Advance(100);
    run->Enter();
    status.Update(OperState(1, 0));
    run->ChannelReset();
    Advance(100);
    EXPECT_EQ(requests.Count("state"), 0);
    EXPECT_FALSE(run->WasNotStarted());
    EXPECT_EQ(samples->GetPortState(0), kPortRunning);
}

// A controller restarted after it took the start keeps that start and reports it ended with
// nothing measured: after the reset of the link that is a run that did not start, not a refusal;
// without a reset the same report is the analyzer refusing the start.
TEST_F(RunTest, AnEndWithNothingMeasuredAfterALinkResetIsARunThatDidNotStart) {
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "after a reset" : "without a reset");
        requests.log.clear();
        wizard.keys.clear();
        auto run = MakeState();
        run->Enter();
        if (reset) {
            run->ChannelReset();
            Advance(100);
            run->RcvOperState(OperState(3, 0));
        }
        status.Update(OperState(3, 0));
        Advance(100);
        EXPECT_EQ(run->WasNotStarted(), reset);
        EXPECT_EQ(run->WasRefused(), !reset);
        auto back = ReadBack();
        EXPECT_EQ(back->GetSampleState(), kStateEntered) << "not marked as analysed";
        EXPECT_EQ(back->GetCollectedData()->GetPointCount(), 0);
        const std::string line = LastLogLine(*back);
        const bool notStarted =
            line.find("did not start: the analyzer was restarted") != std::string::npos ||
            line.rfind("30193", 0) == 0;
        EXPECT_EQ(notStarted, reset) << line;
        status.Update(OperState(0, 0));
        run.reset();
    }
}

TEST_F(RunTest, AResumeFailsWhenTheAnalyzerIsIdle) {
    auto run = MakeState();
    EXPECT_FALSE(run->Resume());
    EXPECT_FALSE(run->IsConnected());
}

}  // namespace

namespace {

TEST_F(RunTest, TheRunFollowsSavesOfSampleFilesWhileItLives) {
    auto run = MakeState();
    run->Enter();
    status.Update(OperState(1, 3));
    run->RcvAnalysisData(AnalysisData(Points(3)));
    const std::weak_ptr<CGasAdsSample> before = samples->GetSample(0);
    ASSERT_FALSE(before.expired());

    CBaseEvtNotify<CSampleBase>::NotifySaved(CFileSpec(), dir.FileSpecOf("other.smp"));
    EXPECT_FALSE(before.expired()) << "another file's save leaves the sample alone";

    run.reset();
    CBaseEvtNotify<CSampleBase>::NotifySaved(CFileSpec(), dir.FileSpecOf("run.smp"));
    EXPECT_TRUE(CBaseEvtNotify<CSampleBase>::GetList().empty()) << "a run that goes leaves";
}

struct SSaveListener : CBaseEvtNotify<CSampleBase> {
    std::function<void()> onSaved;
    int calls = 0;
    void OnSampleSaved(const CFileSpec&, const CFileSpec&) override {
        ++calls;
        if (onSaved) onSaved();
    }
};

// What the listeners hear when a sample is written through the sample model itself.
struct SSaveRecorder : CBaseEvtNotify<CSampleBase> {
    std::vector<std::pair<std::string, std::string>> heard;
    void OnSampleSaved(const CFileSpec& saved, const CFileSpec& target) override {
        heard.emplace_back(saved.GetFullPath().ToUtf8(), target.GetFullPath().ToUtf8());
    }
};

TEST_F(RunTest, ASaveAndASaveAsOfASampleAreHeardWithTheirFiles) {
    SSaveRecorder recorder;
    const std::string run = dir.File("run.smp");
    const std::string copy = dir.File("copy.smp");
    {
        CGasAdsSample s(&manager, dir.FileSpecOf("run.smp"), kAccessEdit);
        ASSERT_TRUE(s.IsOpen());
        ASSERT_NE(s.Create(CFileSpec()), 0);
        ASSERT_EQ(recorder.heard.size(), 1U) << "a save";
        EXPECT_EQ(recorder.heard[0], std::make_pair(run, run));
        ASSERT_NE(s.Create(dir.FileSpecOf("copy.smp")), 0);
        ASSERT_EQ(recorder.heard.size(), 2U) << "a save under another name";
        EXPECT_EQ(recorder.heard[1].second, copy);
    }
    // A sample read to be shown is never written and says nothing.
    ReadBack();
    EXPECT_EQ(recorder.heard.size(), 2U);
}

// Another window that writes the running sample's file makes the run read it again.
TEST_F(RunTest, TheRunReloadsItsSampleWhenAnotherWindowSavesIt) {
    auto run = MakeState();
    run->Enter();
    const std::weak_ptr<CGasAdsSample> entered = samples->GetSample(0);
    ASSERT_FALSE(entered.expired());
    {
        CGasAdsSample other(&manager, dir.FileSpecOf("run.smp"), kAccessEdit);
        ASSERT_TRUE(other.IsOpen());
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(other.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->SetDescription(1, CStr(u"changed elsewhere"));
        ASSERT_NE(other.Create(CFileSpec()), 0);
    }
    EXPECT_TRUE(entered.expired()) << "the sample was read again";
    ASSERT_NE(samples->GetSample(0), nullptr);
    EXPECT_EQ(samples->GetSample(0)->GetSampleDescription().ToUtf8(), "changed elsewhere");
    run->Leave();
}

// The analyzer's script log writes port 0's entries into the running sample's log, saved at
// once; once the run has ended the sample gets no more.
TEST_F(RunTest, TheScriptLogWritesIntoTheRunningSampleOnly) {
    CScrLogMonitor monitor(nullptr, 1540, dir.File("unit1.set"), "6573", nullptr, {});
    links.scriptLog = &monitor;
    auto logSize = [this] {
        auto back = ReadBack();
        auto* log = dynamic_cast<CSampleLog*>(back->GetPart(kSubsetSampleLog));
        return log ? log->Entries().size() : size_t{0};
    };
    auto run = MakeState();
    run->Enter();
    const size_t atStart = logSize();
    monitor.AddPortLogEntry(0, 1000, CStr(u"Dosing"));
    EXPECT_EQ(logSize(), atStart + 1);
    monitor.AddPortLogEntry(1, 1000, CStr(u"Other port"));
    EXPECT_EQ(logSize(), atStart + 1);
    run->Leave();
    const size_t atEnd = logSize();
    monitor.AddPortLogEntry(0, 2000, CStr(u"Late"));
    EXPECT_EQ(logSize(), atEnd);
}

TEST(SampleEvents, AListenerRemovedDuringANotificationIsNotCalled) {
    auto first = std::make_unique<SSaveListener>();
    auto second = std::make_unique<SSaveListener>();
    SSaveListener* late = nullptr;
    std::unique_ptr<SSaveListener> added;
    first->onSaved = [&] {
        second.reset();
        added = std::make_unique<SSaveListener>();
        late = added.get();
    };
    CBaseEvtNotify<CSampleBase>::NotifySaved(CFileSpec(), CFileSpec());
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(late->calls, 0) << "added during the event: waits for the next";
    first->onSaved = nullptr;
    CBaseEvtNotify<CSampleBase>::NotifySaved(CFileSpec(), CFileSpec());
    EXPECT_EQ(first->calls, 2);
    EXPECT_EQ(late->calls, 1);
}

}  // namespace

namespace {

// The run lets go of its sample when it ends; the upload it started still writes the sample's
// XML and stores the service's answer in the sample file.
TEST_F(RunTest, AnUploadKeepsTheRunsSampleUntilItEnds) {
    auto sample =
        std::make_shared<CGasAdsSample>(&manager, dir.FileSpecOf("run.smp"), kAccessAnalysisSave);
    ASSERT_TRUE(sample->IsOpen());
    const std::weak_ptr<CGasAdsSample> held = sample;
    CStr warned;
    auto hooks = MakeRunUploadHooks(
        sample, [&warned](const CStr& text) { warned = text; },
        [](const std::string&) { return true; });
    sample.reset();
    ASSERT_FALSE(held.expired()) << "the upload holds the sample";

    ASSERT_TRUE(hooks.writeSampleXml(dir.File("run.xml")));
    EXPECT_GT(std::filesystem::file_size(dir.File("run.xml")), 0U);
    CDateTime modified;
    modified.SetTime(CDateTime::Now());
    hooks.storeUploadInfo(42, modified);
    hooks = {};
    EXPECT_TRUE(held.expired()) << "and lets go of it when it ends";
    EXPECT_EQ(ReadBack()->GetCollectedData()->m_resultsSampleId, 42);

    const auto none = MakeRunUploadHooks(nullptr, nullptr, nullptr);
    EXPECT_FALSE(none.writeSampleXml);
    EXPECT_FALSE(none.storeUploadInfo);
}

}  // namespace
