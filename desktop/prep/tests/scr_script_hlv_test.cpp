// The degas unit's byte-code buffer and its valve set: the valve record's lists, its room rule,
// the stored valve states and the valve names.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/prep/hlv_set_valves.h"
#include "desktop/prep/scr_script_hlv.h"
#include "desktop/prep/tests/hlv_test_support.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

// Builds valve steps from the unit's configuration, compiles them and checks the resulting 30
// words, which form three lists of ten starting at words 0, 10 and 20. A list holds zero-based
// valve indexes and ends with 255. Opened valves go to the first list and closed ones to the
// second, while an unchanged valve appears in none. The stored form is separate from this: it
// keeps one state per valve, in valve order. The last tests write to the script buffer directly,
// without a step.
std::unique_ptr<NScrSetValves::CStep> HLVValvesStep() {
    return NScrSetValves::CreateStep(std::make_shared<CScrHLVSetValvesConfig>());
}

// Returns the payload as words. On a wrong record count it returns an empty vector, so the
// callers' size check stops the test before they index into it. The 4096 bytes are far more than
// the one record needs, which keeps the room rule out of these tests.
std::vector<uint32_t> CompileValves(const NScrSetValves::CStep& step) {
    CScrScriptHLV script(4096);
    CScrRecTableList tables(1);
    step.WriteScript(script, 0, tables);
    const auto records = HLVRecords(script);
    EXPECT_EQ(records.size(), 1u);
    if (records.size() != 1) return {};
    EXPECT_EQ(records[0].opcode, 6u);
    EXPECT_EQ(records[0].payload.size(), 120u);
    return HLVWords(records[0].payload);
}

}  // namespace

TEST(HLVSetValves, EveryValveUnchangedSendsThreeEmptyLists) {
    auto step = HLVValvesStep();
    const std::vector<uint32_t> words = CompileValves(*step);
    ASSERT_EQ(words.size(), 30u);
    // An empty list is a 255 in its first word, and the words after an end mark stay 0.
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(words[i], (i == 0 || i == 10 || i == 20) ? 255u : 0u) << "word " << i;
}

TEST(HLVSetValves, OpenAndCloseListsFollowValveOrder) {
    auto step = HLVValvesStep();
    step->m_State.valves[0] = NScrSetValves::kOpen;
    step->m_State.valves[1] = NScrSetValves::kClose;
    step->m_State.valves[2] = NScrSetValves::kOpen;
    const std::vector<uint32_t> words = CompileValves(*step);
    ASSERT_EQ(words.size(), 30u);
    std::vector<uint32_t> expected(30, 0);
    // Valves 0 and 2 open give 0, 2, 255 in the first list; valve 1 closed gives 1, 255 in the
    // second. The third list stays empty.
    expected[0] = 0;
    expected[1] = 2;
    expected[2] = 255;
    expected[10] = 1;
    expected[11] = 255;
    expected[20] = 255;
    EXPECT_EQ(words, expected);
    // The text counts valves from 1 and follows valve order, so Open and Close alternate here
    // instead of being grouped as in the record.
    EXPECT_EQ(step->GetSummaryText().Text(),
              step->GetStepName().Text() + u" Open 1. Close 2. Open 3. ");
}

TEST(HLVSetValves, AllNineOpenFillTheOpenList) {
    auto step = HLVValvesStep();
    step->m_State.valves.assign(9, NScrSetValves::kOpen);
    const std::vector<uint32_t> words = CompileValves(*step);
    ASSERT_EQ(words.size(), 30u);
    for (uint32_t n = 0; n < 9; ++n) EXPECT_EQ(words[n], n);
    // Nine indexes and the end mark fill the ten words exactly, so the mark sits directly before
    // the second list at word 10. A tenth valve would leave no word for it.
    EXPECT_EQ(words[9], 255u);
    EXPECT_EQ(words[10], 255u);
    EXPECT_EQ(words[20], 255u);
}

TEST(HLVSetValves, RecordNeedsMoreThan128BytesOfRoom) {
    auto step = HLVValvesStep();
    CScrRecTableList tables(1);
    struct SCase {
        uint32_t capacity;
        bool written;
    };
    // The record takes 8 bytes of header and 120 of payload, 128 in all. The rule is strict: a
    // buffer with exactly 128 bytes left refuses the record, and 129 is the smallest room that
    // takes it. A refusal leaves the write position at 0 and sets the full flag.
    for (const SCase c : {SCase{128, false}, SCase{129, true}, SCase{100, false}}) {
        CScrScriptHLV script(c.capacity);
        step->WriteScript(script, 0, tables);
        EXPECT_EQ(script.GetWritePosition(), c.written ? 128u : 0u) << c.capacity;
        EXPECT_EQ(script.IsBufferFull(), !c.written) << c.capacity;
    }
    // The same rule after other records: 16 bytes used, 129 left.
    CScrScriptHLV script(16 + 129);
    // Moves the write position first, to show that the rule measures the room left and not the
    // total capacity.
    script.AddSetRecTableCount(0);
    step->WriteScript(script, 0, tables);
    EXPECT_EQ(script.GetWritePosition(), 16u + 128u);
    EXPECT_FALSE(script.IsBufferFull());
}

TEST(HLVSetValves, StoredFormIsNineStatesAfterTheVersion) {
    auto step = HLVValvesStep();
    EXPECT_EQ(step->GetStepKind(), 7);
    EXPECT_EQ(step->GetVersion(), 1);
    // One version byte and nine 2-byte states: 1 + 9 * 2 = 19.
    EXPECT_EQ(step->GetDataSize(), 19u);
    step->m_State.valves[8] = NScrSetValves::kClose;
    step->m_State.valves[3] = NScrSetValves::kOpen;
    const std::vector<uint8_t> bytes = HLVBytes(*step);
    ASSERT_EQ(bytes.size(), 19u);
    EXPECT_EQ(bytes[0], 1);
    // Valve n is stored at offset 1 + 2 * n, so valve 3 is at 7 and valve 8 at 17. The stored
    // values are 0 for open, 1 for closed and 2 for unchanged; renumbering them would change the
    // meaning of saved steps.
    EXPECT_EQ(HLVAt<uint16_t>(bytes, 1 + 2 * 3), 0);
    EXPECT_EQ(HLVAt<uint16_t>(bytes, 1 + 2 * 8), 1);
    EXPECT_EQ(HLVAt<uint16_t>(bytes, 1 + 2 * 0), 2);

    auto back = HLVValvesStep();
    CInStream in(bytes);
    ASSERT_NE(back->Read(in), 0);
    EXPECT_EQ(back->m_State.valves, step->m_State.valves);

    // A record cut short leaves the step at its defaults.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    auto damaged = HLVValvesStep();
    // Set away from the default beforehand, so the test can tell a reset to defaults from a step
    // that was merely left untouched.
    damaged->m_State.valves[0] = NScrSetValves::kOpen;
    CInStream cutIn(cut);
    damaged->Read(cutIn);
    EXPECT_EQ(damaged->m_State.valves, std::vector<uint16_t>(9, NScrSetValves::kUnchanged));
}

TEST(HLVSetValves, ValveNamesAndLayout) {
    const CScrHLVSetValvesConfig config;
    EXPECT_EQ(config.GetValveName(0).Text(), u"1");
    EXPECT_EQ(config.GetValveName(8).Text(), u"9");
    // Index 9 is the first one past the end, and the largest 32-bit value checks that the bound
    // also holds for a negative number turned unsigned.
    EXPECT_TRUE(config.GetValveName(9).IsEmpty());
    EXPECT_TRUE(config.GetValveName(0xFFFFFFFFu).IsEmpty());
    const NScrSetValves::SLayout& layout = config.GetLayout();
    ASSERT_EQ(layout.valves.size(), 9u);
    // The layout numbers valves from 0, while the name of the same valve, from GetValveName(4),
    // counts from 1 and is 5.
    EXPECT_EQ(layout.valves[4].number, 4);
    EXPECT_EQ(layout.valves[4].first, 214);
    EXPECT_EQ(layout.valves[4].last, 216);
    EXPECT_EQ(layout.extraFirst, -1);
    EXPECT_EQ(layout.templateId, 5097);
    EXPECT_EQ(layout.allOpen, 229);
    EXPECT_EQ(layout.allClosed, 230);
    EXPECT_EQ(layout.allUnchanged, 231);
    EXPECT_EQ(layout.previous, 232);
}

TEST(HLVScript, RecordThatDoesNotFitSetsTheFullFlagAndWritesNothing) {
    // After the first 24-byte record 16 bytes remain, too few for a second. It must be dropped
    // whole, because a partial record would make the rest of the byte code unreadable.
    CScrScriptHLV script(40);
    script.AddSetServoRate(1.0F, 2.0F, 3);  // 24 bytes
    EXPECT_EQ(script.GetWritePosition(), 24u);
    script.AddSetServoRate(1.0F, 2.0F, 3);
    EXPECT_EQ(script.GetWritePosition(), 24u);
    EXPECT_TRUE(script.IsBufferFull());
}

TEST(HLVScript, RepeatUntilStableCarriesItsConditionNumberAndCondition) {
    // The condition is sent as a flag: 0 stays 0, while 1 and 7 both become 1.
    for (uint16_t until : {uint16_t{0}, uint16_t{1}, uint16_t{7}}) {
        CScrScriptHLV script(256);
        script.AddRepeatUntilStable(12, until, 0.5F, 30, 15);
        const auto records = HLVRecords(script);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].opcode, 32757u);
        ASSERT_EQ(records[0].payload.size(), 24u);
        EXPECT_EQ(HLVAt<uint16_t>(records[0].payload, 0), 12);
        EXPECT_EQ(HLVAt<uint16_t>(records[0].payload, 2), until != 0 ? 1 : 0);
        // The words at offsets 4 and 20 are sent as 0 whatever the arguments, but they still count
        // towards the 24 bytes and fix the offsets of the fields around them.
        EXPECT_EQ(HLVAt<uint32_t>(records[0].payload, 4), 0u);
        EXPECT_EQ(HLVAt<float>(records[0].payload, 8), 0.5F);
        EXPECT_EQ(HLVAt<uint32_t>(records[0].payload, 12), 30u);
        EXPECT_EQ(HLVAt<uint32_t>(records[0].payload, 16), 15u);
        EXPECT_EQ(HLVAt<uint32_t>(records[0].payload, 20), 0u);
    }
}
