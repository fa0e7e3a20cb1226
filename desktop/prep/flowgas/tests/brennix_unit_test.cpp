// A unit's handling of what its channel reports, its degas programs and its sample records, on
// a line whose bytes the test scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "desktop/prep/flowgas/tests/brennix_test_support.h"

namespace {

class BrennixUnitTest : public BrennixFixture {
protected:
    void SetUp() override {
        BrennixFixture::SetUp();
        WriteRegistry("", "");
        StartChain();  // no units of its own: the factory and the watchdog for ours
        CFileSpec unitFile;
        unitFile.SetDirectory(rtest::S(dir.Path()));
        unitFile.SetFileName(CStr(u"BrennixUnit1.BX"));
        unit = std::make_unique<CBrennix>(chain.get(), 1500, 3, 0, unitFile);
        // Identified as another model: not polled, so that only the commands under test go out.
        line.responder = [](const std::string& frame) -> std::string {
            if (frame == "0GSN") return "0123;";
            if (frame == "0QRY") return "0A=1:B=900;";
            return {};
        };
        unit->CreateCom(&line, true);
        Run(3000);
        ASSERT_EQ(unit->GetConnState(), CBrennix::kNotUsable);
        line.written.clear();
    }
    void TearDown() override {
        unit.reset();
        BrennixFixture::TearDown();
    }
    // A record on `port` holding the sample file.
    std::shared_ptr<CBrennixSampleGas> Record(int port, const CFileSpec& fileSpec) {
        auto record = std::make_shared<CBrennixSampleGas>();
        EXPECT_TRUE(record->AttachSample(fileSpec));
        record->startTime = 1700000000;
        unit->Samples().SetSample(port, record);
        return record;
    }
    int Written(const std::string& frame) { return line.CountWritten(frame); }
    // Lets the queued commands go out.
    void Drain() { Run(3000); }

    CScriptedLine line;
    std::unique_ptr<CBrennix> unit;
};

TEST_F(BrennixUnitTest, RepeatedMessageIsLoggedOnceButClearedEveryTime) {
    const CFileSpec fileSpec = MakeSample("s.smp", kStateNoData, {{150, 10, 60}, {300, 10, 600}});
    Record(0, fileSpec);
    for (int i = 0; i < 3; ++i) {
        unit->OnPortMessageS(0, 1, 37);
        Drain();
    }
    EXPECT_EQ(Written(";0CLR0;"), 3);
    const auto log = StoredLog(fileSpec);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Degas step 2 of 2 done", 0), 0u) << log[0];
    // The entry is stamped at the run's start plus the message's minute.
    EXPECT_EQ(StoredLogTimes(fileSpec).back(), 1700000000 + 37 * 60);
}

TEST_F(BrennixUnitTest, ProgramSendsAtMostFiveStepsWithRatesClampedAndOneNote) {
    const CFileSpec fileSpec =
        MakeSample("p.smp", kStateNoData,
                   {{150, 25, 60}, {200, 30, 30}, {250, 10, 20}, {300, 4, 10}, {350, 12, 5}});
    Record(2, fileSpec);
    unit->SendDegasProgram(2);
    Drain();
    EXPECT_EQ(Written(";0DEG25150 20 60 200 20 30 250 10 20 300 5 10 350 12 5 ;"), 1)
        << line.written.back();
    int notes = 0;
    for (const auto& m : sink->m_asked)
        notes += m.text.ToUtf8().find("outside the unit's range") != std::string::npos;
    EXPECT_EQ(notes, 1);
    // No channel: nothing is sent.
    unit->DeleteCom();
    unit->SendDegasProgram(2);
    EXPECT_FALSE(unit->Cancel(2));
}

TEST_F(BrennixUnitTest, TemperatureMessageWithoutRecordWarnsAndLogsNothing) {
    unit->OnPortMessageT(4, 12, 480, 455);
    Drain();
    EXPECT_EQ(Shown("port 5: temperature out of range"), 1);
    EXPECT_EQ(Written(";0CLR4;"), 1);
    // The same message again: acknowledged, not shown again.
    unit->OnPortMessageT(4, 12, 480, 455);
    Drain();
    EXPECT_EQ(Shown("port 5: temperature out of range"), 1);
    EXPECT_EQ(Written(";0CLR4;"), 2);
}

TEST_F(BrennixUnitTest, BusyPortWithoutRecordIsCancelledAndAnIgnoredProgramIsSentAgain) {
    // A port running a program nobody started here: "CAN" on every status record.
    for (int i = 0; i < 2; ++i) {
        unit->OnPortRamp(1, 0);
        unit->OnPortNoMessage(1);
        unit->OnPortRecordEnd(1);
        Drain();
    }
    EXPECT_EQ(Written(";0CAN1;"), 2);
    // A program the unit does not take is sent again after more than 20 status records.
    const CFileSpec fileSpec = MakeSample("r.smp", kStateNoData, {{120, 10, 5}});
    Record(3, fileSpec);
    unit->SetRunState(3, CBrennix::kProgramSent);
    unit->SendDegasProgram(3);
    Drain();
    for (int i = 0; i < 21; ++i) {
        unit->OnPortIdle(3);
        unit->OnPortNoMessage(3);
        unit->OnPortRecordEnd(3);
    }
    Drain();
    EXPECT_EQ(Written(";0DEG31120 10 5 ;"), 2);
    EXPECT_EQ(unit->GetRunState(3), CBrennix::kProgramSent);
    // Taken: the run state goes back to 0 and the record stays.
    unit->OnPortRamp(3, 0);
    unit->OnPortRecordEnd(3);
    EXPECT_EQ(unit->GetRunState(3), CBrennix::kNoStart);
    EXPECT_NE(unit->Samples().GetSample(3), nullptr);
}

TEST_F(BrennixUnitTest, IdlePortAfterARunFinishesTheSampleAndEmptiesTheUnitFile) {
    const CFileSpec fileSpec = MakeSample("f.smp", kStateNoData, {{120, 10, 5}});
    Record(5, fileSpec);
    unit->Samples().Save();
    unit->OnPortSoak(5, 0, 3);
    unit->OnPortIdle(5);
    unit->OnPortNoMessage(5);
    unit->OnPortRecordEnd(5);
    EXPECT_EQ(unit->Samples().GetSample(5), nullptr);
    EXPECT_EQ(StoredState(fileSpec), kStatePrepDone);
    EXPECT_EQ(unit->Port(5).statusText.ToUtf8(), "Idle");
    const CFileSpec unitFile = unit->GetUnitFile();
    unit.reset();
    CBrennixSampleArray reread([] { return std::make_shared<CBrennixSampleGas>(); },
                               GetProgramFileManager(), unitFile, kAccessSharedRead);
    EXPECT_EQ(reread.GetSample(5), nullptr);
}

TEST_F(BrennixUnitTest, ReportsForPortsAboveFiveAreIgnored) {
    unit->OnPortReading(6, 100, 100, 1);
    unit->OnPortRamp(9, 1);
    unit->OnPortMessageS(6, 0, 1);
    unit->OnPortRecordEnd(6);
    Drain();
    EXPECT_TRUE(line.written.empty());
    EXPECT_TRUE(unit->GetPortInfo(6).statusText.IsEmpty());
}

// ---- the records and the unit file ----

using BrennixSampleTest = BrennixUnitTest;

TEST_F(BrennixSampleTest, UnitFileOfEmptyPortsIsThirteenBytesAndReadsBackEmpty) {
    EXPECT_EQ(unit->Samples().GetDataSize(), 13u);
    COutStream out;
    ASSERT_NE(unit->Samples().Write(out), 0);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BrennixSampleTest, RecordsReadBackWithTheirSampleOrWithoutOne) {
    const CFileSpec fileSpec = MakeSample("k.smp", kStateNoData, {{120, 10, 5}});
    auto record = Record(1, fileSpec);
    record->startTime = 1234567;
    unit->Samples().SetSample(4, std::make_shared<CBrennixSampleGas>());  // no sample
    ASSERT_TRUE(unit->Samples().Save());
    const CFileSpec unitFile = unit->GetUnitFile();
    record.reset();
    unit.reset();  // lets go of the unit file and the sample
    CBrennixSampleArray reread([] { return std::make_shared<CBrennixSampleGas>(); },
                               GetProgramFileManager(), unitFile, kAccessSharedRead);
    auto back = std::dynamic_pointer_cast<CBrennixSampleGas>(reread.GetSample(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->startTime, 1234567u);
    ASSERT_TRUE(back->HasSample());
    EXPECT_EQ(back->GetSample()->GetSampleState(), kStateRunning);
    CFileSpec got;
    back->GetFileSpec(got);
    EXPECT_EQ(got.GetFullPath(), fileSpec.GetFullPath());
    auto empty = reread.GetSample(4);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->HasSample());
    EXPECT_EQ(reread.GetSample(0), nullptr);
}

TEST_F(BrennixSampleTest, AttachTakesOnlyAFreeSampleInAWritableFolder) {
    const CFileSpec free = MakeSample("free.smp", kStateNoData, {{120, 10, 5}});
    const CFileSpec running = MakeSample("running.smp", kStatePrepTaken, {{120, 10, 5}});
    CBrennixSampleGas record;
    ASSERT_TRUE(record.AttachSample(free));
    CGasAdsSample* held = record.GetSample();
    EXPECT_TRUE(record.AttachSample(free));
    EXPECT_EQ(record.GetSample(), held);  // the same file twice: unchanged
    CBrennixSampleGas other;
    EXPECT_FALSE(other.AttachSample(running));
    EXPECT_EQ(Shown("in use by another run"), 1);
    EXPECT_FALSE(other.AttachSample(CFileSpec(rtest::S(dir.File("nofolder/x.smp")))));
    EXPECT_EQ(Shown("does not exist"), 1);
    // A new file is made as a sample without data.
    CBrennixSampleGas fresh;
    EXPECT_TRUE(fresh.AttachSample(Data("new.smp")));
}

// Choosing a sample for a port writes nothing: neither its bytes nor its modification time
// change, and a new name chosen is not made into a file until a run starts on it.
TEST_F(BrennixSampleTest, ChoosingASampleWritesNothing) {
    const CFileSpec chosen = MakeSample("chosen.smp", kStateNoData, {{120, 10, 5}});
    const std::filesystem::path path = chosen.GetFullPath().ToUtf8();
    const auto old = std::filesystem::last_write_time(path) - std::chrono::hours(24);
    std::filesystem::last_write_time(path, old);
    const auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    {
        CBrennixSampleGas record;
        ASSERT_TRUE(record.AttachSample(chosen));
        EXPECT_TRUE(record.AttachSample(chosen));
        record.DetachSample();
    }
    EXPECT_EQ(std::filesystem::last_write_time(path), old);
    EXPECT_EQ(bytes(), before);

    const CFileSpec fresh = Data("fresh.smp");
    CBrennixSampleGas record;
    EXPECT_TRUE(record.AttachSample(fresh));
    EXPECT_FALSE(fresh.FileExists()) << "a chosen name is not a file until its run starts";
}

TEST_F(BrennixSampleTest, LogEventAtMinuteNinetyIsStampedFiveThousandFourHundredSecondsLater) {
    const CFileSpec fileSpec = MakeSample("l.smp", kStateNoData, {{120, 10, 5}});
    CBrennixSampleGas record;
    ASSERT_TRUE(record.AttachSample(fileSpec));
    record.startTime = 1700001000;
    record.LogEventAt(90, CStr(u"ninety"));
    record.DetachSample();
    const auto times = StoredLogTimes(fileSpec);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.back(), 1700001000 + 5400);
    EXPECT_EQ(StoredLog(fileSpec).back(), "ninety");
}

}  // namespace
