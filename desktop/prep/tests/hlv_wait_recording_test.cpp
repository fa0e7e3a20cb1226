// The degas unit's wait step and its recording steps: the record each wait type sends, the
// recording tables they share and the records that set them up.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/prep/hlv_steps.h"
#include "desktop/prep/scr_script_hlv.h"
#include "desktop/prep/tests/hlv_test_support.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

// Compiles single steps into a fresh CScrScriptHLV buffer, splits the bytes back into records with
// HLVRecords and compares opcodes and payload fields at fixed offsets. WaitRecords does this for
// wait steps, which need no recording table, so it passes an empty table list; FullWait supplies
// the step whose type the tests then switch. The recording tests share one CScrRecTableList
// between steps: AddRecTables has to run before WriteScript, because the table number in the
// records comes from the table's place in that list. Stored forms are checked by writing a step to
// bytes and reading them into a new step.
std::vector<SHLVRecord> WaitRecords(const CScrHLVWait& step, uint16_t firstLine = 0) {
    CScrScriptHLV script(1024);
    CScrRecTableList tables(1);
    step.WriteScript(script, firstLine, tables);
    return HLVRecords(script);
}

// A wait step with a distinct value in every field.
std::unique_ptr<CScrHLVWait> FullWait() {
    // All fields are filled, whatever the type, so that a record built from the wrong field shows
    // up as a wrong number. The tests set m_uiType themselves before they compile.
    auto w = NewHLVStep<CScrHLVWait>(kHLVWait);
    w->m_Minutes.SetValue(2.5);
    w->m_Seconds.SetValue(1.234);
    w->m_uiDirection1 = 1;
    w->m_Pressure1.SetValue(12.345);
    w->m_uiDirection2 = 0;
    w->m_Pressure2.SetValue(0.125);
    // The hold times of the pressure and temperature waits are in minutes: 0.5 is sent as 30000
    // ms, and m_SlopeHold's 1.5 as 90000 ms.
    w->m_PressureHold.SetValue(0.5);
    w->m_SlopeHold.SetValue(1.5);
    w->m_uiSignal = 7;  // any value other than 0 is sent as 1
    w->m_PressureSlope.SetValue(0.75);
    w->m_Temperature1.SetValue(150);
    w->m_Temperature2.SetValue(300);
    w->m_TemperatureHold.SetValue(2);
    w->m_TemperatureSlopeHold.SetValue(3);
    // The mantle is counted from 1 here and from 0 in the record, so this 6 is expected as 5.
    w->m_Mantle.SetValue(6);
    w->m_TemperatureSlope.SetValue(2.5);
    return w;
}

}  // namespace

// One filled step is compiled once for each type in the table, so a case also shows that the
// values of the other types do not leak into its record.
TEST(HLVWait, EachTypeSendsItsRecord) {
    struct SCase {
        uint16_t type;
        uint32_t opcode;
        std::vector<uint32_t> words;  // the payload's u32 words after any leading f64 or f32
        double value;                 // the leading real (f64 for pressures, else f32)
    };
    // Times are converted to milliseconds: 2.5 minutes become 150000 and 1.234 seconds become
    // 1234. After the leading real come the hold time and a hold flag, both 0 for the types
    // without a hold. Pressure records then carry the direction and the signal, pressure slopes
    // the signal alone, and both temperature kinds the mantle index. Type 5 thus reads 30000, 1,
    // direction 0, signal 1. The -1 of types 0 and 1 is a filler, since opcode 0 has no leading
    // real and the loop does not compare it.
    const std::vector<SCase> cases = {
        {0, 0, {150000, 0}, -1},      {1, 0, {1234, 0}, -1},           {3, 2, {0, 0, 1, 1}, 12.345},
        {4, 3, {0, 0, 1}, 0.75},      {5, 2, {30000, 1, 0, 1}, 0.125}, {6, 3, {90000, 1, 1}, 0.75},
        {7, 4, {0, 0, 5}, 150},       {8, 5, {0, 0, 5}, 2.5},          {9, 4, {120000, 1, 5}, 300},
        {10, 5, {180000, 1, 5}, 2.5},
    };
    auto w = FullWait();
    for (const SCase& c : cases) {
        w->m_uiType = c.type;
        const auto records = WaitRecords(*w);
        ASSERT_EQ(records.size(), 1u) << c.type;
        const std::vector<uint8_t>& p = records[0].payload;
        EXPECT_EQ(records[0].opcode, c.opcode) << c.type;
        size_t at = 0;
        // A pressure leads with an 8-byte double, so its words start at offset 8; the other reals
        // are 4-byte floats and their words start at 4. Opcode 0 starts with its words at once.
        if (c.opcode == 2) {
            EXPECT_EQ(HLVAt<double>(p, 0), c.value) << c.type;
            at = 8;
        } else if (c.opcode != 0) {
            // The expected value is narrowed to float first, because a double such as 0.1 would
            // not equal its own float form.
            EXPECT_EQ(HLVAt<float>(p, 0), static_cast<float>(c.value)) << c.type;
            at = 4;
        }
        // The exact size is checked before the words, so extra trailing bytes fail as well as
        // missing ones. For opcode 2 it is 8 + 4 * 4 = 24 bytes, for opcodes 3 to 5 it is 4 + 4 *
        // 3 = 16.
        ASSERT_EQ(p.size(), at + 4 * c.words.size()) << c.type;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(HLVAt<uint32_t>(p, at + 4 * i), c.words[i]) << c.type << " word " << i;
    }
    // A type past the end of the table writes nothing at all, not even a record header.
    w->m_uiType = 11;
    EXPECT_TRUE(WaitRecords(*w).empty());
}

TEST(HLVWait, PromptSendsItsScriptWideTextLine) {
    auto w = FullWait();
    w->m_uiType = CScrHLVWait::kPrompt;
    // The step does not know its place in the script; the caller passes the number of its first
    // text line. The prompt is that first line, so 0x1234 must arrive unchanged in the second
    // word.
    const auto records = WaitRecords(*w, 0x1234);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].opcode, 1u);
    EXPECT_EQ(HLVWords(records[0].payload), (std::vector<uint32_t>{0, 0x1234}));
}

TEST(HLVWait, MantleIndexCountsFromZeroAndNeverBelow) {
    auto w = FullWait();
    w->m_uiType = CScrHLVWait::kTemperature;
    // Whole numbers drop by one: 1 gives 0 and 6 gives 5. For 0.5 and -3 the subtraction would go
    // below zero, and in an unsigned field that would become a huge index, so both must give 0.
    for (const auto& [mantle, index] :
         std::vector<std::pair<double, uint32_t>>{{1, 0}, {6, 5}, {0.5, 0}, {-3, 0}}) {
        w->m_Mantle.SetValue(mantle);
        const auto records = WaitRecords(*w);
        ASSERT_EQ(records.size(), 1u);
        // Offset 12 is the mantle index: 4 bytes of float, then the hold time and the hold flag at
        // 4 bytes each.
        EXPECT_EQ(HLVAt<uint32_t>(records[0].payload, 12), index) << mantle;
    }
}

// The type selects which fields are sent, not which are kept. A step saved as a pressure wait must
// still hold its temperature values when the user changes the type later.
TEST(HLVWait, SwitchingTheTypeKeepsTheOtherTypesValues) {
    auto w = FullWait();
    w->m_uiType = CScrHLVWait::kPressure;
    std::unique_ptr<CScrAnlStep> stored = w->Clone();
    // Through the stored record as well.
    const std::vector<uint8_t> bytes = HLVBytes(*stored);
    // The target is a fresh step, so the 300 and the 2-minute hold found below can have come from
    // nowhere but the stored bytes.
    auto back = NewHLVStep<CScrHLVWait>(kHLVWait);
    CInStream in(bytes);
    ASSERT_NE(back->Read(in), 0);
    back->m_uiType = CScrHLVWait::kTemperatureHold;
    const auto records = WaitRecords(*back);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].opcode, 4u);
    EXPECT_EQ(HLVAt<float>(records[0].payload, 0), 300.0F);
    // The 2 in m_TemperatureHold is minutes: 2 * 60000 = 120000.
    EXPECT_EQ(HLVAt<uint32_t>(records[0].payload, 4), 120000u);
}

// A getter that returns false must leave the caller's variable alone; the -1 set beforehand would
// reveal a write.
TEST(HLVWait, TimedWaitsAnswerOnlyForTheirType) {
    auto w = FullWait();
    double value = -1;
    w->m_uiType = CScrHLVWait::kSeconds;
    EXPECT_FALSE(w->GetWaitMinutes(&value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(w->GetWaitSeconds(&value));
    EXPECT_EQ(value, 1.234);
    w->m_uiType = CScrHLVWait::kMinutes;
    EXPECT_TRUE(w->GetWaitMinutes(&value));
    EXPECT_EQ(value, 2.5);
    EXPECT_FALSE(w->GetWaitSeconds(&value));
}

TEST(HLVWait, ThePromptIsTheOnlyTextLineWhateverTheType) {
    CScrAnlScript script(1);
    // Called for its effect, with the result dropped: it fills the library if that has no steps
    // yet.
    HalviconLibrary();
    auto first = NewHLVStep<CScrHLVWait>(kHLVWait);
    first->m_Prompt = CStr(u"first");
    first->m_uiType = CScrHLVWait::kMinutes;
    auto second = NewHLVStep<CScrHLVWait>(kHLVWait);
    second->m_Prompt = CStr(u"second");
    second->m_uiType = CScrHLVWait::kPrompt;
    script.InsertStep(std::move(first), 0);
    script.InsertStep(std::move(second), 1);
    EXPECT_EQ(script.GetTextLine(1).Text(), u"second");
    CScrScriptHLV code(1024);
    script.WriteScript(code);
    const auto records = HLVRecords(code);
    // Guards the back() calls below, which are undefined on an empty vector. The last record is
    // the one from the second step.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().opcode, 1u);
    EXPECT_EQ(HLVAt<uint32_t>(records.back().payload, 4), 1u);
}

// The expected texts are put together from the same string resources that the step uses, so a
// reworded resource does not break the test.
TEST(HLVWait, LongDescriptionFollowsTheType) {
    auto w = FullWait();
    w->m_uiType = CScrHLVWait::kPrompt;
    w->m_Prompt = CStr(u"Open valve 3");
    EXPECT_EQ(w->GetSummaryText().Text(), CStr(LoadFormat(8582) % w->m_Prompt).Text());
    w->m_uiType = CScrHLVWait::kPressure;
    EXPECT_EQ(w->GetSummaryText().Text(), CStr(LoadFormat(8583) % CStr::CStrFromResource(8592) %
                                               12.345 % CStr::CStrFromResource(8594))
                                              .Text());
    // The short description is the bare resource text and carries no values, unlike the summary.
    EXPECT_EQ(w->GetDescription().Text(), CStr::CStrFromResource(8557).Text());
}

// ---- recording steps

TEST(HLVRecordStart, IntervalLimitsAreSentInMilliseconds) {
    // The interval is held in seconds and sent multiplied by 1000, so 0.01 becomes 10 and 999.99
    // becomes 999990.
    for (const auto& [seconds, ms] :
         std::vector<std::pair<double, uint32_t>>{{0.01, 10}, {999.99, 999990}, {1.0, 1000}}) {
        auto step = NewHLVStep<CScrHLVRecordStart>(kHLVRecordStart);
        step->m_Data.Select(2, true);
        step->m_Data.Select(7, true);
        step->m_dInterval = seconds;
        CScrRecTableList tables(1);
        // Enters the step's table in the list, which WriteScript needs to number the table in its
        // records.
        step->AddRecTables(tables);
        CScrScriptHLV script(1024);
        step->WriteScript(script, 0, tables);
        const auto records = HLVRecords(script);
        // Three records are expected: the number of tables, the definition of the step's table
        // with its channel count at offset 2, and the start record. The start record holds the
        // interval at offset 0, the channel count at 6 and the channel numbers from 8 on, two
        // bytes each.
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].opcode, 32760u);
        EXPECT_EQ(HLVAt<uint16_t>(records[0].payload, 0), 1);
        EXPECT_EQ(records[1].opcode, 32761u);
        EXPECT_EQ(HLVAt<uint16_t>(records[1].payload, 2), 2);
        EXPECT_EQ(records[2].opcode, 32762u);
        EXPECT_EQ(HLVAt<uint32_t>(records[2].payload, 0), ms) << seconds;
        EXPECT_EQ(HLVAt<uint16_t>(records[2].payload, 6), 2);
        EXPECT_EQ(HLVAt<uint16_t>(records[2].payload, 8), 2);
        EXPECT_EQ(HLVAt<uint16_t>(records[2].payload, 10), 7);
    }
}

// A table lives as long as some step uses it. The count goes from 1 to 2 when the second step
// joins, back to 1 on the first release, and the table leaves the list with the last one.
TEST(HLVRecordStart, StepsOfOneTableShareItsUses) {
    CScrRecTableList tables(1);
    auto a = NewHLVStep<CScrHLVRecordStart>(kHLVRecordStart);
    a->m_Data.Select(1, true);
    // Cloned after the channel is selected, so both steps ask for a table of the same name and
    // channels. That match is what lets CheckRecTables accept the second step.
    auto b = a->Clone();
    a->AddRecTables(tables);
    ASSERT_TRUE(b->CheckRecTables(tables));
    b->AddRecTables(tables);
    ASSERT_EQ(tables.GetCount(), 1);
    EXPECT_EQ(tables.At(0)->GetUseCount(), 2);
    b->ReleaseRecTables(tables);
    ASSERT_EQ(tables.GetCount(), 1);
    EXPECT_EQ(tables.At(0)->GetUseCount(), 1);
    a->ReleaseRecTables(tables);
    EXPECT_EQ(tables.GetCount(), 0);
}

TEST(HLVMeasureOutgas, ItsOneChannelTableAndItsRecord) {
    CScrRecTableList tables(1);
    auto outgas = NewHLVStep<CScrHLVMeasureOutgasLeak>(kHLVMeasureOutgasLeak);
    outgas->m_uiSignal = 1;
    outgas->m_TableName = CStr(u"Leak");
    outgas->AddRecTables(tables);
    const CScrRecTable* table = tables.Find(CStr(u"Leak"));
    ASSERT_NE(table, nullptr);
    // The signal choice is not the channel number itself: m_uiSignal 1 records channel 3.
    EXPECT_EQ(table->Channels(), std::vector<uint16_t>{3});
    EXPECT_EQ(outgas->GetRecTableName().Text(), u"Leak");

    auto other = NewHLVStep<CScrHLVMeasureOutgasLeak>(kHLVMeasureOutgasLeak);
    other->m_TableName = CStr(u"Leak");
    EXPECT_FALSE(other->CheckRecTables(tables));  // signal 2 into a signal-3 table
    other->m_uiSignal = 1;
    EXPECT_TRUE(other->CheckRecTables(tables));

    // A step may join an existing table if its channel set is exactly the same. Channel 3 alone
    // fits; channels 2 and 3 are refused although 3 is among them, and so is channel 2 alone.
    auto record = NewHLVStep<CScrHLVRecordStart>(kHLVRecordStart);
    record->m_Data.SetName(CStr(u"Leak"));
    record->m_Data.Select(3, true);
    EXPECT_TRUE(record->CheckRecTables(tables));
    record->m_Data.Select(2, true);
    EXPECT_FALSE(record->CheckRecTables(tables));
    record->m_Data.Select(3, false);
    EXPECT_FALSE(record->CheckRecTables(tables));

    // An earlier name in the list moves the step's table to index 1.
    auto first = NewHLVStep<CScrHLVStoreRecording>(kHLVStoreRecording);
    first->m_Data.SetName(CStr(u"Baseline"));
    first->m_Data.Select(0, true);
    first->AddRecTables(tables);
    outgas->m_uiOption = 1;
    outgas->m_Duration.SetValue(90.5);
    CScrScriptHLV script(1024);
    outgas->WriteScript(script, 0, tables);
    const auto records = HLVRecords(script);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].opcode, 32760u);
    // The count record covers the whole list, now Baseline and Leak, yet the step defines just its
    // own table, at index 1 with one channel.
    EXPECT_EQ(HLVAt<uint16_t>(records[0].payload, 0), 2);
    EXPECT_EQ(records[1].opcode, 32761u);
    EXPECT_EQ(HLVAt<uint16_t>(records[1].payload, 0), 1);
    EXPECT_EQ(HLVAt<uint16_t>(records[1].payload, 2), 1);
    EXPECT_EQ(records[2].opcode, 13u);
    // The duration is multiplied by 1000 like the recording interval, so 90.5 is sent as 90500.
    EXPECT_EQ(HLVWords(records[2].payload), (std::vector<uint32_t>{1, 1, 90500, 1}));
}

TEST(HLVRecordStart, RecordingBlocksDoNotNest) {
    auto start = NewHLVStep(kHLVRecordStart);
    // The start step makes its own closing partner, so the two kinds stay matched.
    auto stop = start->CreateStopStep();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->GetStepKind(), kHLVRecordStop);
    auto comment = NewHLVStep(kHLVComment);
    // The array holds plain pointers and the unique_ptrs above keep ownership. One comment step
    // can therefore stand in three places.
    CScrAnlStep* steps[] = {comment.get(), start.get(), comment.get(), stop.get(), comment.get()};
    auto candidate = NewHLVStep(kHLVRecordStart);
    // Position n means in front of steps[n], and 5 means at the end. Positions 2 and 3 lie between
    // the start at index 1 and the stop at index 3, so a second start is refused there; 1 is still
    // before the block and 4 is already after it.
    const bool expected[] = {true, true, false, false, true, true};
    for (uint16_t at = 0; at <= 5; ++at)
        EXPECT_EQ(candidate->CanInsert(5, steps, at), expected[at]) << at;
    EXPECT_EQ(CScrScriptBase::kStopRecording, 32763u);
}

TEST(HLVStoreRecording, TextsBelongToSignals17To19InStoredOrder) {
    auto store = NewHLVStep<CScrHLVStoreRecording>(kHLVStoreRecording);
    // The stored order is not the signal order: index 0 belongs to signal 17, index 1 to 19 and
    // index 2 to 18. Sorting the texts by signal would swap the last two in records already
    // stored.
    store->m_Texts = {CStr(u"a"), CStr(u"b"), CStr(u"c")};
    const std::vector<uint8_t> bytes = HLVBytes(*store);
    auto back = NewHLVStep<CScrHLVStoreRecording>(kHLVStoreRecording);
    CInStream in(bytes);
    ASSERT_NE(back->Read(in), 0);
    EXPECT_EQ(back->GetSignalPrompt(17).Text(), u"a");
    EXPECT_EQ(back->GetSignalPrompt(19).Text(), u"b");
    EXPECT_EQ(back->GetSignalPrompt(18).Text(), u"c");
    // Signals without a text of their own, below or above the range, give an empty string.
    EXPECT_TRUE(back->GetSignalPrompt(5).IsEmpty());
    EXPECT_TRUE(back->GetSignalPrompt(20).IsEmpty());
}

TEST(HLVStoreRecording, RecordsTheSelectedSignalsIntoItsTable) {
    CScrRecTableList tables(1);
    auto store = NewHLVStep<CScrHLVStoreRecording>(kHLVStoreRecording);
    // Selected in falling order on purpose: the record must list the channels by number, 4 before
    // 19, whatever the order of selection.
    store->m_Data.Select(19, true);
    store->m_Data.Select(4, true);
    store->AddRecTables(tables);
    CScrScriptHLV script(1024);
    store->WriteScript(script, 0, tables);
    const auto records = HLVRecords(script);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].opcode, 32764u);
    // This record has no interval, so the channel count sits at offset 2, not at 6 as in the start
    // record. The channel numbers begin at 8 in both.
    EXPECT_EQ(HLVAt<uint16_t>(records[2].payload, 2), 2);
    EXPECT_EQ(HLVAt<uint16_t>(records[2].payload, 8), 4);
    EXPECT_EQ(HLVAt<uint16_t>(records[2].payload, 10), 19);
    // The long description names the selected signals from the unit's signal table.
    const CStr names = CStr::CStrFromResource(8611) + CStr(u", ") + CStr::CStrFromResource(8614);
    EXPECT_EQ(store->GetSummaryText().Text(),
              (CStr(LoadFormat(8618) % CStr(u"Store")) + names + CStr(u".")).Text());
}
