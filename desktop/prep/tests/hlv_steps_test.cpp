// The degas unit's script steps: the library, their stored records, the byte code they compile
// to and the texts of the step list.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "desktop/prep/hlv_set_valves.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/prep/scr_script_hlv.h"
#include "desktop/prep/tests/hlv_test_support.h"
#include "desktop/scripts/report/scr_rpt_item.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// The records one step appends on its own (no step marker).
std::vector<SHLVRecord> CompileStep(const CScrAnlStep& step, uint16_t firstLine = 0,
                                    const CScrRecTableList* tables = nullptr) {
    CScrScriptHLV script(4096);
    CScrRecTableList none(1);
    step.WriteScript(script, firstLine, tables ? *tables : none);
    EXPECT_FALSE(script.IsBufferFull());
    return HLVRecords(script);
}

// For steps that must compile to exactly one record. If there is none, the result has an opcode
// that no test expects and an empty payload, so the caller's opcode check fails too instead of
// indexing an empty vector.
SHLVRecord OnlyRecord(const CScrAnlStep& step, uint16_t firstLine = 0) {
    std::vector<SHLVRecord> records = CompileStep(step, firstLine);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? SHLVRecord{0xFFFFFFFFu, {}} : records[0];
}

// Reads into a fresh clone of the library's prototype, so nothing of the source step can leak into
// the result except through the bytes.
std::unique_ptr<CScrAnlStep> ReadBack(const CScrAnlStep& step, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<CScrAnlStep> back = HalviconLibrary().GetPrototype(step.GetStepKind())->Clone();
    CInStream in(bytes);
    EXPECT_NE(back->Read(in), 0);
    return back;
}

CStr Res(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

TEST(HLVLibrary, HoldsElevenKindsAtTheirCodesAndTwentySignals) {
    const SScrLibrary& library = HalviconLibrary();
    EXPECT_EQ(library.modelName.Text(), u"Halvicon");
    EXPECT_EQ(library.version, 1);
    ASSERT_EQ(library.GetStepCount(), 11);
    // Step kinds are stored as numbers and used as indexes into the library, so a prototype's
    // position and its own kind must agree.
    for (uint16_t k = 0; k < 11; ++k) EXPECT_EQ(library.GetPrototype(k)->GetStepKind(), k);
    EXPECT_TRUE(library.GetPrototype(2)->IsRecordStop());
    EXPECT_TRUE(library.GetPrototype(5)->IsRepeatStop());
    EXPECT_NE(dynamic_cast<const NScrSetValves::CStep*>(library.GetPrototype(7)), nullptr);
    EXPECT_EQ(std::u16string(library.GetScriptFileMask()), u"*.SVT-941");

    ASSERT_EQ(library.GetSignalCount(), 20);
    struct SRow {
        uint16_t signal, name, units, width, decimals;
        uint32_t flag;
    };
    // Spot checks, not all twenty signals. The last column is compared with the signal's notation
    // field, and the name must also exist as a resource text.
    for (const SRow& r :
         {SRow{0, 8595, 1140, 9, 4, 0}, SRow{1, 8596, 1140, 5, 2, 1}, SRow{3, 8598, 1140, 5, 2, 1},
          SRow{4, 8611, 1140, 9, 4, 0}, SRow{5, 8599, 1126, 5, 2, 0}, SRow{16, 8610, 1126, 5, 2, 0},
          SRow{17, 8612, 1140, 9, 4, 0}, SRow{18, 8613, 1140, 5, 2, 1},
          SRow{19, 8614, 1126, 5, 2, 0}}) {
        const SScrSignalDesc& d = library.signalDescs[r.signal];
        EXPECT_EQ(d.nameId, r.name) << r.signal;
        EXPECT_EQ(d.unitCode, r.units) << r.signal;
        EXPECT_EQ(d.width, r.width) << r.signal;
        EXPECT_EQ(d.decimals, r.decimals) << r.signal;
        EXPECT_EQ(d.notation, r.flag) << r.signal;
        EXPECT_FALSE(Res(d.nameId).IsEmpty()) << r.signal;
    }
    // Signal 0 has width 9 and 4 decimals, so the six characters of 1.5000 get three leading
    // blanks.
    EXPECT_EQ(library.FormatSignalValue(0, 1.5).ToUtf8(), "   1.5000");
    EXPECT_EQ(library.FormatSignalValue(6, 250.0).ToUtf8(), "250.00");
    // Index 20 is one past the last signal and must give an empty text, not a read outside the
    // table.
    EXPECT_TRUE(library.FormatSignalValue(20, 1.0).IsEmpty());
    // The show-if record of the unit's report items: version 1, no conditions.
    const CScrShowIfData showIf(1);
    EXPECT_EQ(showIf.GetVersion(), 1);
    EXPECT_TRUE(showIf.m_entries.empty());
}

TEST(HLVSteps, NewStepsHaveTheirDefaultsVersionAndSize) {
    struct SCase {
        uint16_t kind;
        uint8_t version;
        uint32_t size;  // version byte included
    };
    // Text sizes are measured and not written as numbers, so the expected sizes hold whatever way
    // a CStr is stored.
    const auto text = [](const char16_t* t) { return CStr(t).GetStreamSize(); };
    const uint32_t emptyText = CStr().GetStreamSize();
    // Kind 1 nests one record in another: the inner part is a version byte, the name and 22 bytes,
    // and the 9 bytes after it are the outer version byte and the 8-byte interval. Kind 6 is 1
    // version byte, a 2-byte mode, three 8-byte numbers and a 2-byte flag, which makes 29. Kinds 2
    // and 5, the two stop steps, are not in the list.
    for (const SCase c :
         {SCase{0, 1, 1 + text(u"REM ")}, SCase{1, 1, (1 + text(u"Continuous") + 2 * 11) + 9},
          SCase{3, 1, 1 + (1 + text(u"Store") + 2 * 20) + 3 * emptyText}, SCase{4, 1, 45},
          SCase{6, 2, 29}, SCase{7, 1, 19}, SCase{8, 1, 123},
          SCase{9, 1, 13 + text(u"Outgas Data")}, SCase{10, 1, 113 + text(u"Prompt")}}) {
        auto step = NewHLVStep(c.kind);
        EXPECT_EQ(step->GetVersion(), c.version) << c.kind;
        EXPECT_EQ(step->GetDataSize(), c.size) << c.kind;
        const std::vector<uint8_t> bytes = HLVBytes(*step);
        // The announced size and the bytes really written come from separate calls, so a field
        // added to one and forgotten in the other shows up here.
        EXPECT_EQ(bytes.size(), step->GetDataSize()) << c.kind;
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], c.version) << c.kind;
    }
    auto comment = NewHLVStep<CScrHLVCommentStep>(kHLVComment);
    EXPECT_EQ(comment->m_Text.Text(), u"REM ");
    auto record = NewHLVStep<CScrHLVRecordStart>(kHLVRecordStart);
    EXPECT_EQ(record->m_Data.GetName().Text(), u"Continuous");
    // The recording data is a record of its own inside the step: version 1, then the name.
    const std::vector<uint8_t> recordBytes = HLVBytes(*record);
    EXPECT_EQ(recordBytes[1], 1);
    // Dropping the outer version byte in front and the 8 bytes of the interval at the end must
    // leave exactly what the recording data writes by itself.
    EXPECT_EQ(std::vector<uint8_t>(recordBytes.begin() + 1, recordBytes.end() - 8),
              HLVBytes(record->m_Data));
    EXPECT_FALSE(record->m_Data.HasSelection());
    EXPECT_EQ(record->m_dInterval, 1.0);
    auto store = NewHLVStep<CScrHLVStoreRecording>(kHLVStoreRecording);
    EXPECT_EQ(store->m_Data.GetName().Text(), u"Store");
    auto outgas = NewHLVStep<CScrHLVMeasureOutgasLeak>(kHLVMeasureOutgasLeak);
    EXPECT_EQ(outgas->m_TableName.Text(), u"Outgas Data");
    EXPECT_EQ(outgas->m_Duration.GetValue(), 180.0);
    auto wait = NewHLVStep<CScrHLVWait>(kHLVWait);
    EXPECT_EQ(wait->m_Prompt.Text(), u"Prompt");
    EXPECT_EQ(wait->m_uiType, 0);
    EXPECT_EQ(wait->m_Pressure1.GetValue(), 760.0);
    auto repeat = NewHLVStep<CScrHLVRepeatStart>(kHLVRepeatStart);
    EXPECT_EQ(repeat->m_StablePoints.GetValue(), 11.0);
    auto temperature = NewHLVStep<CScrHLVSetTemperature>(kHLVSetTemperature);
    EXPECT_EQ(temperature->m_SetTemperature[5].GetValue(), 20.0);
    // Compared with a new value of the class instead of a number, because this default belongs to
    // the analysis conditions.
    EXPECT_EQ(temperature->m_RampRate[0].GetValue(), DHeatingMantleRampRate().GetValue());
}

namespace {

// One step of every stored kind with every stored field away from its default.
std::vector<std::unique_ptr<CScrAnlStep>> ChangedHLVSteps() {
    // The stop steps, kinds 2 and 5, are left out, which leaves nine steps. A new stored field
    // needs a changed value here, or the round-trip tests can't notice its loss.
    std::vector<std::unique_ptr<CScrAnlStep>> steps;
    auto comment = NewHLVStep<CScrHLVCommentStep>(kHLVComment);
    comment->m_Text = CStr(u"REM check the seals");
    steps.push_back(std::move(comment));
    auto record = NewHLVStep<CScrHLVRecordStart>(kHLVRecordStart);
    record->m_Data.SetName(CStr(u"Pump down"));
    record->m_Data.Select(0, true);
    record->m_Data.Select(10, true);
    record->m_dInterval = 2.5;
    steps.push_back(std::move(record));
    auto store = NewHLVStep<CScrHLVStoreRecording>(kHLVStoreRecording);
    store->m_Data.Select(19, true);
    // Three different texts, so reading them back into the wrong slots changes the bytes.
    store->m_Texts = {CStr(u"seventeen"), CStr(u"nineteen"), CStr(u"eighteen")};
    steps.push_back(std::move(store));
    auto repeat = NewHLVStep<CScrHLVRepeatStart>(kHLVRepeatStart);
    repeat->m_uiMode = 1;
    repeat->m_Count.SetValue(7);
    repeat->m_MaxCount.SetValue(40);
    repeat->m_uiUntilKind = 1;
    repeat->m_Slope.SetValue(0.25);
    repeat->m_Interval.SetValue(12.5);
    repeat->m_StablePoints.SetValue(33);
    steps.push_back(std::move(repeat));
    auto servo = NewHLVStep<CScrHLVSetServo>(kHLVSetServo);
    servo->m_uiMode = 1;
    servo->m_Target.SetValue(123.456);
    servo->m_Rate.SetValue(17.5);
    servo->m_Time.SetValue(3.25);
    servo->m_uiRateAndTime = 1;
    steps.push_back(std::move(servo));
    auto valves = NewHLVStep<NScrSetValves::CStep>(kHLVSetValves);
    valves->m_State.valves[4] = NScrSetValves::kOpen;
    steps.push_back(std::move(valves));
    auto temperature = NewHLVStep<CScrHLVSetTemperature>(kHLVSetTemperature);
    temperature->m_uiOption = 1;
    // The two flag patterns differ on purpose: included runs 0 1 0 1 0 1 and heater on runs 0 0 0
    // 1 1 1. With the numbers rising per mantle, mixing up the arrays or the mantles gives other
    // bytes.
    for (uint32_t n = 0; n < 6; ++n) {
        temperature->m_Included[n] = n % 2;
        temperature->m_HeaterOn[n] = n / 3;
        temperature->m_SetTemperature[n].SetValue(100.0 + n);
        temperature->m_RampRate[n].SetValue(1.5 + n);
    }
    steps.push_back(std::move(temperature));
    auto outgas = NewHLVStep<CScrHLVMeasureOutgasLeak>(kHLVMeasureOutgasLeak);
    outgas->m_uiOption = 1;
    outgas->m_uiSignal = 1;
    outgas->m_Duration.SetValue(600);
    outgas->m_TableName = CStr(u"Leak");
    steps.push_back(std::move(outgas));
    auto wait = NewHLVStep<CScrHLVWait>(kHLVWait);
    wait->m_uiType = 9;
    wait->m_Minutes.SetValue(2);
    wait->m_Seconds.SetValue(3);
    wait->m_Prompt = CStr(u"Close the door");
    wait->m_uiDirection1 = 1;
    wait->m_Pressure1.SetValue(4);
    wait->m_uiDirection2 = 1;
    wait->m_Pressure2.SetValue(5);
    wait->m_PressureHold.SetValue(6);
    wait->m_SlopeHold.SetValue(7);
    wait->m_uiSignal = 1;
    wait->m_PressureSlope.SetValue(0.5);
    wait->m_Temperature1.SetValue(150);
    wait->m_Temperature2.SetValue(250);
    wait->m_TemperatureHold.SetValue(8);
    wait->m_TemperatureSlopeHold.SetValue(9);
    wait->m_Mantle.SetValue(4);
    wait->m_TemperatureSlope.SetValue(2.5);
    steps.push_back(std::move(wait));

    return steps;
}

}  // namespace

// The record, a clone and the step read back from the record write the same bytes.
TEST(HLVSteps, EveryFieldSurvivesStoreReadAndClone) {
    const std::vector<std::unique_ptr<CScrAnlStep>> steps = ChangedHLVSteps();
    for (const auto& step : steps) {
        const std::vector<uint8_t> bytes = HLVBytes(*step);
        const std::vector<uint8_t> defaults =
            HLVBytes(*HalviconLibrary().GetPrototype(step->GetStepKind()));
        // Guards the checks below: with bytes equal to the defaults, a Read that ignored its input
        // would still pass.
        EXPECT_NE(bytes, defaults) << step->GetStepKind();
        EXPECT_EQ(bytes.size(), step->GetDataSize()) << step->GetStepKind();
        EXPECT_EQ(HLVBytes(*step->Clone()), bytes) << step->GetStepKind();
        // Steps are compared through their bytes, so this covers what Write stores and nothing
        // else.
        EXPECT_EQ(HLVBytes(*ReadBack(*step, bytes)), bytes) << step->GetStepKind();
    }
}

// A failed Read must not leave a half-read step. Each step starts with changed values and gets its
// own record less the last byte; Read has to return 0 and put every stored field back to its
// default, including those that were still complete in the data.
TEST(HLVSteps, ARecordCutShortLeavesTheStepAtItsDefaults) {
    for (const auto& source : ChangedHLVSteps()) {
        const uint16_t kind = source->GetStepKind();
        const std::vector<uint8_t> defaults = HLVBytes(*HalviconLibrary().GetPrototype(kind));
        std::unique_ptr<CScrAnlStep> changed = source->Clone();
        const std::vector<uint8_t> bytes = HLVBytes(*changed);
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
        CInStream in(cut);
        EXPECT_EQ(changed->Read(in), 0) << kind;
        EXPECT_EQ(HLVBytes(*changed), defaults) << kind;
    }
}

// Version 1 has no rate-and-time flag and ends after three numbers, 27 bytes in all. Such a step
// has to read as if the flag were set, so older files keep running at their stored rate and time.
TEST(HLVSetServo, VersionOneDataRunAtRateAndTime) {
    COutStream out;
    out.PutU8(1);
    out.PutU16(0);
    out.PutF64(250.0);
    out.PutF64(20.0);
    out.PutF64(2.5);
    const std::vector<uint8_t> v1 = out.Take();
    auto servo = NewHLVStep<CScrHLVSetServo>(kHLVSetServo);
    CInStream in(v1);
    ASSERT_NE(servo->Read(in), 0);
    EXPECT_EQ(servo->m_uiRateAndTime, 1);
    EXPECT_EQ(servo->m_Target.GetValue(), 250.0);
    const SHLVRecord r = OnlyRecord(*servo);
    EXPECT_EQ(r.opcode, 8u);
    ASSERT_EQ(r.payload.size(), 16u);
    EXPECT_EQ(HLVAt<float>(r.payload, 0), 250.0F);
    EXPECT_EQ(HLVAt<float>(r.payload, 4), 20.0F);
    // The time is stored in minutes and sent in milliseconds: 2.5 * 60000 = 150000.
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 8), 150000u);
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 12), 1u);
    // Written back it is version 2 with the flag.
    const std::vector<uint8_t> v2 = HLVBytes(*servo);
    // The 27 bytes of version 1 plus the 2-byte flag, which therefore sits at offset 27.
    ASSERT_EQ(v2.size(), 29u);
    EXPECT_EQ(v2[0], 2);
    EXPECT_EQ(HLVAt<uint16_t>(v2, 27), 1);
}

TEST(HLVSetServo, EachModeCompilesToItsRecord) {
    auto servo = NewHLVStep<CScrHLVSetServo>(kHLVSetServo);
    // 0.1 has no exact binary form, so this shows that the record carries the target narrowed to a
    // float while the description is formatted from the double.
    servo->m_Target.SetValue(0.1);
    servo->m_uiMode = 0;
    servo->m_uiRateAndTime = 0;
    SHLVRecord r = OnlyRecord(*servo);
    EXPECT_EQ(r.opcode, 7u);
    ASSERT_EQ(r.payload.size(), 8u);
    EXPECT_EQ(HLVAt<float>(r.payload, 0), static_cast<float>(0.1));
    // Mode 0 means servo on, so the stored 0 becomes a 1 in the record.
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 4), 1u);
    EXPECT_EQ(servo->GetDescription().Text(), CStr(LoadFormat(8570) % 0.1).Text());

    servo->m_uiMode = 1;
    servo->m_uiRateAndTime = 1;  // ignored when the servo is off
    r = OnlyRecord(*servo);
    EXPECT_EQ(r.opcode, 7u);
    // With the servo off the target is sent as 0 too, although the step still holds 0.1.
    EXPECT_EQ(HLVWords(r.payload), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(servo->GetDescription().Text(), Res(8572).Text());
    EXPECT_EQ(servo->GetSummaryText().Text(), Res(8572).Text());

    servo->m_uiMode = 2;  // a damaged file
    // An unknown mode must add no record at all instead of falling into one of the known modes.
    EXPECT_TRUE(CompileStep(*servo).empty());
}

// Inclusion is a flag inside each mantle's block, not a filter on the blocks. The record keeps its
// fixed 104 bytes, with set temperature, ramp rate and heater state filled in for mantles whose
// included word is 0.
TEST(HLVSetTemperature, NoMantleIncludedStillSendsEveryMantle) {
    auto step = NewHLVStep<CScrHLVSetTemperature>(kHLVSetTemperature);
    for (uint32_t n = 0; n < 6; ++n) {
        step->m_HeaterOn[n] = 1;
        step->m_SetTemperature[n].SetValue(50.0 + 10 * n);
        step->m_RampRate[n].SetValue(1.0 + n);
    }
    // Neither 0 nor 1, to show that the record carries a plain 1 for it (checked at offset 96
    // below).
    step->m_uiOption = 3;
    EXPECT_EQ(step->GetSummaryText().Text(), Res(8573).Text());
    EXPECT_EQ(step->GetDescription().Text(), Res(8573).Text());
    const SHLVRecord r = OnlyRecord(*step);
    EXPECT_EQ(r.opcode, 10u);
    ASSERT_EQ(r.payload.size(), 104u);
    // Mantle index 2 starts at byte 32 and holds 70 and 3, then 0 for not included and 1 for
    // heater on.
    for (uint32_t n = 0; n < 6; ++n) {
        EXPECT_EQ(HLVAt<float>(r.payload, 16 * n), 50.0F + 10.0F * n);
        EXPECT_EQ(HLVAt<float>(r.payload, 16 * n + 4), 1.0F + n);
        EXPECT_EQ(HLVAt<uint32_t>(r.payload, 16 * n + 8), 0u);
        EXPECT_EQ(HLVAt<uint32_t>(r.payload, 16 * n + 12), 1u);
    }
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 96), 1u);
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 100), 0u);

    // Included mantles are listed in the long description, heater on or off.
    step->m_Included[1] = 1;
    // Texts count mantles from 1, so index 1 is shown as 2 and index 4 as 5. The second has its
    // heater off and so uses the other format, which takes the number alone without temperature or
    // ramp.
    step->m_Included[4] = 1;
    step->m_HeaterOn[4] = 0;
    const std::u16string text = step->GetSummaryText().Text();
    // Trims the padding of the display format, because the sentence shows the number followed by
    // one blank and its unit.
    const auto shown = [](const TFormattedNumeric<double>& v) {
        return v.FormatDisplay().Trim() + CStr(u" ") + v.GetUnitsText();
    };
    const CStr expected =
        Res(8573) + CStr(u" ") +
        CStr(LoadFormat(8574) % 2 % shown(step->m_SetTemperature[1]) % shown(step->m_RampRate[1])) +
        CStr(u" ") + CStr(LoadFormat(8575) % 5);
    EXPECT_EQ(text, expected.Text());
}

TEST(HLVRepeatStart, ModesCompileToPlainOrConditionalRepeats) {
    auto step = NewHLVStep<CScrHLVRepeatStart>(kHLVRepeatStart);
    // The count is cut to a whole number, not rounded: 7.9 gives 7 passes. The same goes for the
    // interval further down, where 10.75 becomes 10.
    step->m_Count.SetValue(7.9);
    SHLVRecord r = OnlyRecord(*step);
    EXPECT_EQ(r.opcode, 32754u);
    EXPECT_EQ(HLVAt<uint16_t>(r.payload, 0), 7);

    step->m_uiMode = 1;
    step->m_MaxCount.SetValue(50);
    step->m_uiUntilKind = 1;
    step->m_Slope.SetValue(0.125);
    step->m_Interval.SetValue(10.75);
    step->m_StablePoints.SetValue(21);
    r = OnlyRecord(*step);
    // Mode 1 uses the conditional repeat, with another opcode than the counted one.
    EXPECT_EQ(r.opcode, 32757u);
    // The 16-byte condition follows 8 bytes that hold the maximum passes at 0 and the condition
    // number at 2, so the slope is at 8, the interval at 12, the stable points at 16 and the
    // closing zero word at 20.
    ASSERT_EQ(r.payload.size(), 24u);
    EXPECT_EQ(HLVAt<uint16_t>(r.payload, 0), 50);
    EXPECT_EQ(HLVAt<uint16_t>(r.payload, 2), 1);
    EXPECT_EQ(HLVAt<float>(r.payload, 8), 0.125F);
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 12), 10u);
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 16), 21u);
    EXPECT_EQ(HLVAt<uint32_t>(r.payload, 20), 0u);
    step->m_uiUntilKind = 0;
    // Without the until-kind the condition number drops to 0, while the maximum passes still
    // appear in the description.
    EXPECT_EQ(HLVAt<uint16_t>(OnlyRecord(*step).payload, 2), 0);
    EXPECT_NE(step->GetDescription().Text().find(u"50"), std::u16string::npos);

    step->m_uiMode = 9;
    // As with the servo, an unknown mode compiles to nothing.
    EXPECT_TRUE(CompileStep(*step).empty());
}

TEST(HLVRepeatStart, InsertsAnywhereWithItsStopRightAfter) {
    auto repeat = NewHLVStep(kHLVRepeatStart);
    auto inner = NewHLVStep(kHLVRepeatStart);
    // The start step makes its own matching stop, so an editor can insert the pair together.
    auto stop = repeat->CreateStopStep();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->GetStepKind(), kHLVRepeatStop);
    EXPECT_TRUE(stop->IsRepeatStop());
    // Borrowed pointers in script order; the unique_ptrs above keep the ownership and must outlive
    // the array.
    CScrAnlStep* steps[] = {repeat.get(), stop.get()};
    // Positions run from 0 to 2, where 2 means after the last step. Position 1 puts a repeat
    // inside the existing one, so nesting is allowed.
    for (uint16_t at = 0; at <= 2; ++at) EXPECT_TRUE(inner->CanInsert(2, steps, at)) << at;
    // A lone stop is refused even between a start and its stop.
    EXPECT_FALSE(stop->CanInsert(2, steps, 1));
    EXPECT_EQ(OnlyRecord(*stop).opcode, 32755u);
    EXPECT_EQ(stop->GetStepName().Text(), Res(2652).Text());
}

TEST(HLVSteps, TextLinesAndNames) {
    auto comment = NewHLVStep<CScrHLVCommentStep>(kHLVComment);
    comment->m_Text = CStr(u"REM hello");
    EXPECT_EQ(comment->GetTextLineCount(), 1);
    EXPECT_EQ(comment->GetTextLine(0).Text(), u"REM hello");
    // Asking past the last line gives an empty text, so callers need no bounds check of their own.
    EXPECT_TRUE(comment->GetTextLine(1).IsEmpty());
    EXPECT_EQ(comment->GetDescription().Text(), CStr(LoadFormat(8556) % comment->m_Text).Text());
    // A comment adds no record of its own. Its text reaches the script as a text line instead,
    // which is why the line count above is 1.
    EXPECT_TRUE(CompileStep(*comment).empty());
    struct SName {
        uint16_t kind;
        unsigned name;
        uint16_t lines;
    };
    // The line counts matter because text lines are numbered through the whole script: the
    // comment, the outgas step's table name and the wait's prompt each take one line, and the
    // other kinds take none.
    for (const SName n :
         {SName{0, 8555, 1}, SName{1, 8558, 0}, SName{2, 2653, 0}, SName{3, 8559, 0},
          SName{4, 8560, 0}, SName{5, 2652, 0}, SName{6, 8563, 0}, SName{7, 8562, 0},
          SName{8, 8564, 0}, SName{9, 8565, 1}, SName{10, 8557, 1}}) {
        auto step = NewHLVStep(n.kind);
        EXPECT_EQ(step->GetStepName().Text(), Res(n.name).Text()) << n.kind;
        EXPECT_FALSE(step->GetStepName().IsEmpty()) << n.kind;
        EXPECT_EQ(step->GetTextLineCount(), n.lines) << n.kind;
    }
}

TEST(HLVSteps, EditRunsTheEditorRegisteredForTheKind) {
    auto wait = NewHLVStep(kHLVWait);
    CScrRecTableList tables(1);
    // Without a registered editor, Edit returns false, as if the user had cancelled.
    EXPECT_FALSE(wait->Edit(nullptr, true, tables, true));
    CScrAnlStep* seen = nullptr;
    // Editors are registered per kind for the whole process. The function holds a reference to the
    // local variable above, so it has to be removed before this test ends.
    SetHLVStepEditor(
        kHLVWait, [&](CScrAnlStep& step, QWidget*, bool editable, CScrRecTableList&, bool newStep) {
            seen = &step;
            // Returning both flags combined lets the calls below show that Edit passes them on and
            // hands back the editor's answer.
            return editable && newStep;
        });
    EXPECT_TRUE(wait->Edit(nullptr, true, tables, true));
    EXPECT_EQ(seen, wait.get());
    EXPECT_FALSE(wait->Edit(nullptr, false, tables, true));
    // The editor for the wait must not be used for another kind.
    EXPECT_FALSE(NewHLVStep(kHLVComment)->Edit(nullptr, true, tables, true));
    // A null function removes the registration, so later tests start without an editor for this
    // kind.
    SetHLVStepEditor(kHLVWait, nullptr);
    EXPECT_FALSE(wait->Edit(nullptr, true, tables, true));
}
