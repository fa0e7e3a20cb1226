// A service-test file of the degas unit holding one step of every kind: stored, read back and
// compiled to the unit's records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/prep/hlv_set_valves.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/prep/scr_script_hlv.h"
#include "desktop/prep/tests/hlv_test_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_sample.h"

namespace {

// One step of each kind in library order, every recording step on a table of its own.
void FillEveryKind(CScrAnlScript& script) {
    const SScrLibrary& library = HalviconLibrary();
    for (uint16_t kind = 0; kind < library.GetStepCount(); ++kind) {
        std::unique_ptr<CScrAnlStep> step = library.GetPrototype(kind)->Clone();
        if (auto* r = dynamic_cast<CScrHLVRecordStart*>(step.get())) {
            r->m_Data.Select(0, true);
            r->m_Data.Select(3, true);
            r->m_dInterval = 0.5;
        }
        if (auto* s = dynamic_cast<CScrHLVStoreRecording*>(step.get())) {
            s->m_Data.Select(17, true);
            s->m_Texts[0] = CStr(u"Outgas rate");
        }
        if (auto* w = dynamic_cast<CScrHLVWait*>(step.get())) {
            w->m_uiType = CScrHLVWait::kPrompt;
            w->m_Prompt = CStr(u"Load the tube");
        }
        if (auto* v = dynamic_cast<NScrSetValves::CStep*>(step.get()))
            v->m_State.valves[8] = NScrSetValves::kClose;
        step->AddRecTables(script.GetRecTables());
        script.InsertStep(std::move(step), kind);
    }
}

std::vector<uint32_t> Opcodes(const CScrAnlScript& script, std::vector<SHLVRecord>* records) {
    CScrScriptHLV code(8192);
    script.WriteScript(code);
    EXPECT_FALSE(code.IsBufferFull());
    *records = HLVRecords(code);
    std::vector<uint32_t> ops;
    for (const SHLVRecord& r : *records) ops.push_back(r.opcode);
    return ops;
}

}  // namespace

TEST(HLVServiceTestFile, EveryKindIsStoredReadBackAndCompiled) {
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
    const CFileSpec file(rtest::S(dir.File("every.SVT-941")));
    std::vector<std::vector<uint8_t>> stored;
    std::vector<SHLVRecord> before;
    {
        CScrSample sample(1, &manager, file, kAccessExclusive, 0);
        ASSERT_TRUE(sample.IsComplete());
        CScrAnlScript& script = sample.GetAnalysisConditions()->GetScript();
        FillEveryKind(script);
        for (uint16_t i = 0; i < script.GetStepCount(); ++i)
            stored.push_back(HLVBytes(*script.GetStep(i)));
        Opcodes(script, &before);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CScrSample sample(1, &manager, file, kAccessSharedRead, 0);
    ASSERT_TRUE(sample.IsComplete());
    const CScrAnlScript& script = sample.GetAnalysisConditions()->GetScript();
    ASSERT_EQ(script.GetStepCount(), 11);
    for (uint16_t i = 0; i < 11; ++i) {
        EXPECT_EQ(script.GetStep(i)->GetStepKind(), i);
        EXPECT_EQ(HLVBytes(*script.GetStep(i)), stored[i]) << i;
    }
    EXPECT_EQ(script.GetRecTables().GetCount(), 3);

    std::vector<SHLVRecord> records;
    const std::vector<uint32_t> expected = {
        32752,                       // begin
        32765,                       // 0 comment
        32765, 32760, 32761, 32762,  // 1 record start
        32765, 32763,                // 2 record stop
        32765, 32760, 32761, 32764,  // 3 store
        32765, 32754,                // 4 repeat start
        32765, 32755,                // 5 repeat stop
        32765, 7,                    // 6 servo
        32765, 6,                    // 7 valves
        32765, 10,                   // 8 temperatures
        32765, 32760, 32761, 13,     // 9 outgas/leak
        32765, 1,                    // 10 wait for the operator
    };
    EXPECT_EQ(Opcodes(script, &records), expected);
    ASSERT_EQ(records.size(), before.size());
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].payload, before[i].payload) << "record " << i;
    // Three tables by name: "Continuous", "Outgas Data", "Store"; the outgas table is the second.
    EXPECT_EQ(HLVAt<uint32_t>(records[25].payload, 12), 1u);
    // Text lines: the comment 0, the outgas table name 1, the wait's prompt 2.
    EXPECT_EQ(HLVAt<uint32_t>(records[27].payload, 4), 2u);
    EXPECT_EQ(script.GetTextLine(2).Text(), u"Load the tube");
}
