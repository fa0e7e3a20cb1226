// The analysis script: its stored form against the library of its kind, the registry of named
// recording tables, step captions and text lines, and the file commands of the service menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/instrument/script_log_record.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service_commands.h"

namespace {

// A step with a text line and a recording table, like the comment and recording steps.
class CTextStep : public CScrAnlStep {
public:
    CTextStep() = default;
    CTextStep(const char* text, const char* table = "")
        : m_Text(CStr::FromUtf8(text)), m_Table(CStr::FromUtf8(table)) {}
    uint16_t GetStepKind() const override { return 0; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CTextStep>(*this);
    }
    CStr GetStepName() const override { return CStr(u"Text"); }
    CStr GetDescription() const override { return m_Text; }
    // A step that names a table offers no text line, so it is passed over when the script numbers
    // its lines.
    uint16_t GetTextLineCount() const override { return m_Table.IsEmpty() ? 1 : 0; }
    CStr GetTextLine(uint16_t) const override { return m_Text; }
    // The first step to name a table adds it, and a later one only raises its use count;
    // ReleaseRecTables takes one use back. A step with an empty table name leaves the list alone.
    void AddRecTables(CScrRecTableList& tables) override {
        if (m_Table.IsEmpty()) return;
        if (CScrRecTable* t = tables.Find(m_Table))
            t->AddUse();
        else
            tables.Add(m_Table);
    }
    void ReleaseRecTables(CScrRecTableList& tables) override {
        if (CScrRecTable* t = tables.Find(m_Table)) t->Release();
    }
    void SetDefaults() override { m_Text = m_Table = CStr(); }
    uint32_t GetDataSize() const override {
        return 1 + m_Text.GetStreamSize() + m_Table.GetStreamSize();
    }
    // The strings are read in the order WriteData writes them, and a failed text read gives 0
    // before the table is tried.
    uint16_t ReadData(CInStream& in) override { return m_Text.Read(in) && m_Table.Read(in); }
    uint16_t WriteData(COutStream& out) const override {
        m_Text.Write(out);
        m_Table.Write(out);
        return 1;
    }

private:
    CStr m_Text, m_Table;
};

// Gives each test two small libraries that differ in model name, so that a script of one kind can
// be offered to the other.
class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() {
        std::vector<std::unique_ptr<CScrAnlStep>> steps;
        // The position in this vector is the type index in a stored script: 0 is the text step and
        // 1 the recording stop.
        steps.push_back(std::make_unique<CTextStep>());
        steps.push_back(std::make_unique<CScrAnlGroupStop>(1, true));
        GetScriptLibrary(0).SetSteps(CStr(u"6573"), 1, std::move(steps));
        std::vector<std::unique_ptr<CScrAnlStep>> other;
        other.push_back(std::make_unique<CTextStep>());
        GetScriptLibrary(1).SetSteps(CStr(u"Halvicon"), 1, std::move(other));
    }
    // The libraries are shared by the whole process, so what a test put in them must be dropped
    // before the next one.
    ~ScriptTest() override { ReleaseScriptLibraries(); }

    // Counts the table uses while the pointer still owns the step; after the move it is null.
    // Inserting at the current step count appends.
    static void Add(CScrAnlScript& script, std::unique_ptr<CScrAnlStep> step) {
        step->AddRecTables(script.GetRecTables());
        script.InsertStep(std::move(step), script.GetStepCount());
    }
    static std::vector<uint8_t> Bytes(const CScrAnlScript& script) {
        qvx::CByteWriter out;
        script.Write(out);
        EXPECT_EQ(out.Size(), script.GetDataSize());
        return out.Bytes();
    }
};

TEST_F(ScriptTest, ARoundTripKeepsStepsAndCountsTableUses) {
    CScrAnlScript script(0);
    Add(script, std::make_unique<CTextStep>("b", "beta"));
    Add(script, std::make_unique<CTextStep>("a", "alpha"));
    Add(script, std::make_unique<CTextStep>("b again", "beta"));
    Add(script, std::make_unique<CScrAnlGroupStop>(1, true));
    const std::vector<uint8_t> bytes = Bytes(script);

    CScrAnlScript read(0);
    qvx::CByteReader in(bytes);
    ASSERT_NE(read.Read(in), 0);
    ASSERT_EQ(read.GetStepCount(), 4);
    EXPECT_EQ(read.GetStep(2)->GetDescription().ToUtf8(), "b again");
    EXPECT_TRUE(read.GetStep(3)->IsRecordStop());
    const CScrRecTableList& tables = read.GetRecTables();
    ASSERT_EQ(tables.GetCount(), 2);
    // Tables are ordered by name, not by first use: beta was named first but stands at 1, and its
    // two steps share one table.
    EXPECT_EQ(tables.At(0)->GetName().ToUtf8(), "alpha");
    EXPECT_EQ(tables.At(1)->GetUseCount(), 2);
    EXPECT_EQ(Bytes(read), bytes);

    // Deleting the last step that names a table renumbers the tables after it.
    read.DeleteStep(1);
    // Step 1 was the sole user of alpha, so that table goes and beta moves from 1 to 0, still held
    // by two steps.
    EXPECT_EQ(read.GetRecTables().GetCount(), 1);
    EXPECT_EQ(read.GetRecTables().IndexOf(CStr(u"beta")), 0);
}

TEST_F(ScriptTest, ForeignNewerOrDamagedScriptsReadAsEmptyAndReleaseTheirTables) {
    CScrAnlScript script(0);
    Add(script, std::make_unique<CTextStep>("a", "alpha"));
    Add(script, std::make_unique<CTextStep>("b", "beta"));
    const std::vector<uint8_t> bytes = Bytes(script);

    CScrAnlScript degas(1);
    qvx::CByteReader in(bytes);
    EXPECT_EQ(degas.Read(in), 0) << "another instrument kind's script";

    // The stored script carries version 1, which is above 0, so the read is refused. The library
    // must be back at 1 afterwards, or the damaged scripts below would fail for their version
    // instead.
    GetScriptLibrary(0).version = 0;
    CScrAnlScript older(0);
    qvx::CByteReader in2(bytes);
    EXPECT_EQ(older.Read(in2), 0) << "written by a newer library";
    GetScriptLibrary(0).version = 1;

    // The missing bytes are at the end, after the first step has already registered alpha; that
    // table has to be released when the read fails.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
    std::vector<uint8_t> badIndex = bytes;
    // Ahead of the index lie one byte, the model name and four more bytes. This library has only
    // indices 0 and 1, so 9 names no step type.
    badIndex[1 + CStr(u"6573").GetStreamSize() + 4] = 9;  // first step's type index
    for (const auto& bad : {cut, badIndex}) {
        CScrAnlScript read(0);
        qvx::CByteReader r(bad);
        EXPECT_EQ(read.Read(r), 0);
        EXPECT_EQ(read.GetStepCount(), 0);
        EXPECT_EQ(read.GetRecTables().GetCount(), 0) << "the steps read first left nothing behind";
    }
}

TEST_F(ScriptTest, TheOlderFormNamesTheModelInThirtyTwoNarrowBytes) {
    for (const char* model : {"6573", "Halvicon"}) {
        qvx::CByteWriter out;
        // The record takes 1 + 32 + 2 + 2 + 2 + 1 = 40 bytes, whatever the length of the model
        // name.
        out.PutU8(1);
        WriteFixedAnsiText(out, CStr::FromUtf8(model), 32);
        out.PutU16(1);
        out.PutU16(1);
        out.PutU16(1);  // a recording stop
        out.PutU8(1);
        CScrAnlScript script(0);
        qvx::CByteReader in(out.Bytes());
        // The reader is of kind 0, whose library is set up as 6573, so the same layout under the
        // other name must leave no steps.
        const bool ours = std::string(model) == "6573";
        EXPECT_EQ(script.Read(in) != 0, ours) << model;
        EXPECT_EQ(script.GetStepCount(), ours ? 1 : 0) << model;
    }
}

TEST_F(ScriptTest, CaptionsTextLinesAndTheLogEntryOfAStep) {
    CScrAnlScript script(0);
    Add(script, std::make_unique<CTextStep>("Evacuate"));
    Add(script, std::make_unique<CTextStep>("record", "t"));
    Add(script, std::make_unique<CTextStep>("Wait"));
    EXPECT_EQ(script.GetStepCaption(0).ToUtf8(), "1. Evacuate");
    // Captions count from one and keep the number even past the last step.
    EXPECT_EQ(script.GetStepCaption(5).ToUtf8(), "6. ");
    EXPECT_EQ(script.GetTextLine(0).ToUtf8(), "Evacuate");
    EXPECT_EQ(script.GetTextLine(1).ToUtf8(), "Wait");
    EXPECT_EQ(script.GetTextLine(2).ToUtf8(), "");
    EXPECT_FALSE(script.HasTimedWait(7));

    // A kind-1 entry without a text number names the step of the script the channel runs.
    RegisterScriptLibrary();
    // Notes reach the scripted sink through the application log, opened in a scratch folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scripts_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto sink = std::make_shared<CScriptedMessageSink>();
    StringTable::EnsureLoaded();
    const CStr oldProgram = GetProgramFilePath();
    // The log is closed before the program path changes, so that OpenLog below opens it under the
    // scratch folder.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8((folder / "6573").string()));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    StringTable::Set(2185, CStr(u"%s: %s"));
    CScrCommTransport channel(nullptr);
    channel.SetScriptName(CStr(u"test"), &script);
    CScrLogMonitor monitor(&channel, 1540, "", "Unit 1", nullptr, MakeAnalyzerLogEntryHandler());
    SScriptLogRecord entry;
    entry.kind = 1;
    entry.flags = 0x2;  // the program's message log
    entry.argCount = 1;
    // 0x00070002 has 2 in its low 16 bits, which is the third step, "3. Wait"; the 7 above it must
    // not reach the caption.
    entry.args[0] = 0x00070002;  // the step index is the low half
    MakeAnalyzerLogEntryHandler()(entry, monitor);
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), "Unit 1: 3. Wait");
    channel.SetScriptName(CStr(), nullptr);
    EXPECT_EQ(CScrLogMonitor::StepCaption(&channel, 2).ToUtf8(), "") << "no script, no caption";
    // The log is closed before its folder is removed, and the saved program path is put back for
    // the tests that follow.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(oldProgram);
    SetMessageSink(nullptr);
    std::filesystem::remove_all(folder);
}

TEST(ScriptLibrary, MasksSubsetIdsAndSignalFormatsFollowTheKind) {
    EXPECT_EQ(CStr(GetScriptLibrary(0).GetScriptFileMask()).ToUtf8(), "*.SVT");
    EXPECT_EQ(CStr(GetScriptLibrary(1).GetScriptFileMask()).ToUtf8(), "*.SVT-941");
    EXPECT_EQ(&GetScriptLibrary(7), &GetScriptLibrary(0)) << "any kind but 1 is the analyzer";
    EXPECT_EQ(GetScriptLibrary(1).GetSampleSubsetId(), 1620);
    SScrLibrary& analyzer = GetScriptLibrary(0);
    SetAnalyzerSignals(analyzer);
    // Eight characters wide with three decimals, padded with blanks on the left.
    EXPECT_EQ(analyzer.FormatSignalValue(0, 1.5).ToUtf8(), "   1.500");
    EXPECT_EQ(analyzer.FormatSignalValue(16, 1.5).ToUtf8(), "");
    EXPECT_EQ(analyzer.signalUnits[12].factors[1], 0.001);
    EXPECT_EQ(analyzer.GetNameAt(0).ToUtf8(), "");
}

TEST(ServiceCommands, ListAndReportFilesAskTheSelectorWithTheKindsMask) {
    std::vector<SServiceFileSelection> asked;
    std::vector<CStr> answer;
    // The selector and the opener are process-wide and capture locals by reference, so both are
    // unset at the end of the test.
    SetServiceFileSelector([&](const SServiceFileSelection& s) {
        asked.push_back(s);
        return answer;
    });
    std::vector<std::string> opened;
    SetReportFileOpener([&](const CStr& path) { opened.push_back(path.ToUtf8()); });

    std::unique_ptr<CReportModel> delivered;
    CReportDest seen;
    CInstLogView::SetReportDelivery([&](std::unique_ptr<CReportModel> m, const CReportDest& d) {
        delivered = std::move(m);
        seen = d;
    });
    // At this point answer is still empty, which stands for a cancelled selection.
    ListServiceTestFiles(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].pattern.ToUtf8(), "*.SVT-941");
    EXPECT_EQ(asked[0].title, kMsgListServiceFiles);
    EXPECT_TRUE(asked[0].several);
    EXPECT_EQ(delivered, nullptr) << "cancelled: no report";

    StringTable::Set(kMsgListServiceFiles, CStr(u"Service files"));
    // The files lie in two folders; the title names that of the first.
    answer = {CStr(u"/d/a.SVT"), CStr(u"/e/b.SVT")};
    ListServiceTestFiles(0);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(seen.kind, CReportDest::kScreen);
    CReportHeaderData* header = delivered->GetSection(0)->GetHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->GetTitleItem(), nullptr);
    EXPECT_EQ(header->GetTitleItem()->GetText().ToUtf8(), "Service files - /d/");
    CInstLogView::SetReportDelivery(nullptr);
    asked.clear();

    answer = {CStr(u"/d/a.REP"), CStr(u"/d/b.REP")};
    ReportServiceTestFiles(0, true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].pattern.ToUtf8(), "*.REP");
    EXPECT_EQ(asked[0].category, 4);
    EXPECT_TRUE(asked[0].mustExist);
    EXPECT_EQ(opened, (std::vector<std::string>{"/d/a.REP", "/d/b.REP"}));
    SetServiceFileSelector(nullptr);
    SetReportFileOpener(nullptr);
}

}  // namespace
