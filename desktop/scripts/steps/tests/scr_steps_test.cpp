// The analyzer's script steps: their stored records (the current and the older forms), the byte
// code a whole script compiles to, and the texts the step list and reports show.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_script_base.h"

namespace {

// Compiles analyzer steps to byte code, stores and reads them back, and compares records,
// summaries and report tables with fixed values. Steps are cloned from library prototypes, so the
// library must be initialised first; Append then registers a step's tables before handing the step
// to the script. WriteScript fills a buffer, which Records splits into opcode and payload pairs,
// and At reads single fields by offset. WholeScript builds one eleven-step script on which the
// read-back, compile, delete and report tests rely by step position. Stored imitates the older
// record forms by writing a version byte and a given body.
struct SRecord {
    uint32_t opcode;
    std::vector<uint8_t> payload;
};

// Splits byte code into its records; fails the test on a record that runs past the end.
std::vector<SRecord> Records(const CScrScriptBase& script) {
    std::vector<SRecord> out;
    const uint8_t* p = script.GetBuffer();
    const uint32_t end = script.GetWritePosition();
    uint32_t at = 0;
    // A record is a 4-byte opcode, a 4-byte payload length and the payload, so at least 8 bytes
    // must remain before a header can be read.
    while (at + 8 <= end) {
        uint32_t op = 0, len = 0;
        std::memcpy(&op, p + at, 4);
        std::memcpy(&len, p + at + 4, 4);
        EXPECT_LE(at + 8 + len, end) << "record at " << at;
        // EXPECT_LE does not end the function, so the loop must stop here itself, or the copy
        // below would read beyond the written code.
        if (at + 8 + len > end) break;
        out.push_back({op, std::vector<uint8_t>(p + at + 8, p + at + 8 + len)});
        at += 8 + len;
    }
    // One to seven bytes left over are too few for a header and show up here as a failure.
    EXPECT_EQ(at, end);
    return out;
}

// Reads a field of type T at a byte offset. memcpy is used because the payload gives no alignment
// for T. A field reaching past the end fails the test and returns zero, so the caller can go on.
template <typename T>
T At(const std::vector<uint8_t>& payload, size_t offset) {
    T v{};
    EXPECT_LE(offset + sizeof(T), payload.size());
    if (offset + sizeof(T) <= payload.size()) std::memcpy(&v, payload.data() + offset, sizeof(T));
    return v;
}

// Gives the stored form, version byte first. Tests change element 0 to imitate another version.
std::vector<uint8_t> Bytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// Reads a record's stored bytes (version byte first) into the step.
bool ReadInto(CScrAnlStep& step, const std::vector<uint8_t>& bytes) {
    // A nonzero result of Read means success. The step may hold values from before, so a test that
    // wants defaults starts from a fresh clone.
    CInStream in(bytes);
    return step.Read(in) != 0;
}

class ScriptSteps : public ::testing::Test {
protected:
    void SetUp() override {
        StringTable::EnsureLoaded();
        InitAnalyzerScriptLibrary();
    }

    // Clones the prototype of a kind and casts it to its class. Kind and T must belong together,
    // as the cast gives null for a wrong pair.
    template <typename T>
    static std::unique_ptr<T> Make(uint16_t kind) {
        auto step = GetScriptLibrary(0).GetPrototype(kind)->Clone();
        return std::unique_ptr<T>(dynamic_cast<T*>(step.release()));
    }
    // Registers the step's tables and appends it, as the editor does.
    static void Append(CScrAnlScript& script, std::unique_ptr<CScrAnlStep> step) {
        // The tables are registered first because the step is moved away on the next line.
        // Inserting at the current count puts it at the end.
        step->AddRecTables(script.GetRecTables());
        script.InsertStep(std::move(step), script.GetStepCount());
    }
};

TEST_F(ScriptSteps, LibraryHoldsTheElevenKindsInTypeIndexOrder) {
    const SScrLibrary& library = GetScriptLibrary(0);
    EXPECT_EQ(library.modelName.ToUtf8(), "6573");
    EXPECT_EQ(library.version, 1);
    ASSERT_EQ(library.GetStepCount(), 11);
    EXPECT_EQ(library.GetSignalCount(), 16);
    // The newest stored version of each kind, indexed by kind. A change to a stored form has to be
    // followed here.
    const uint8_t versions[11] = {2, 5, 1, 5, 2, 1, 2, 2, 1, 1, 2};
    for (uint16_t i = 0; i < 11; ++i) {
        const CScrAnlStep* p = library.GetPrototype(i);
        EXPECT_EQ(p->GetStepKind(), i);
        EXPECT_EQ(p->Clone()->GetStepKind(), i) << "a clone keeps its kind";
        EXPECT_EQ(p->GetVersion(), versions[i]) << i;
        // The two stop steps have no values of their own to edit; CreateStopStep makes them from
        // their start steps.
        EXPECT_EQ(p->IsEditable(), i != kScrRecordStop && i != kScrRepeatStop) << i;
        // For these steps GetDataSize counts the version byte too, so a step without values has
        // size 1.
        EXPECT_EQ(p->GetDataSize(), Bytes(*p).size()) << "stored size of kind " << i;
    }
}

TEST_F(ScriptSteps, BufferWritesRecordsOnlyWhileTheyFitBelowTheCapacity) {
    CScrScriptBase small(16);
    small.AddBeginSteps();
    EXPECT_EQ(small.GetWritePosition(), 8u);
    small.AddStopRecording();  // 8 + 8 is not below 16
    EXPECT_TRUE(small.IsBufferFull());
    EXPECT_EQ(small.GetWritePosition(), 8u);

    CScrScriptBase script(1024);
    const uint16_t four[] = {0, 1, 2, 3, 4};
    // The channel list starts at payload offset 8 and the payload is rounded up to a multiple of
    // 8. Three channels need 14 bytes and four need 16, so both records take 24 with the header;
    // five need 18, rounded to 24, and take 32.
    script.AddStartRecording(2, 500, 3, four);
    script.AddStartRecording(2, 500, 4, four);
    script.AddStartRecording(2, 500, 5, four);
    script.AddRecordData(1, 5, four);
    const auto records = Records(script);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].payload.size() + 8, 24u);
    EXPECT_EQ(records[1].payload.size() + 8, 24u);
    EXPECT_EQ(records[2].payload.size() + 8, 32u);
    EXPECT_EQ(At<uint32_t>(records[2].payload, 0), 500u);
    EXPECT_EQ(At<uint16_t>(records[2].payload, 4), 2);
    EXPECT_EQ(At<uint16_t>(records[2].payload, 6), 5);
    EXPECT_EQ(At<uint16_t>(records[2].payload, 16), 4);
    EXPECT_EQ(At<uint16_t>(records[2].payload, 18), 0) << "padding is zero";
    // A data record holds the table at 0 and the channel count at 2, and its list starts at 8 as
    // well.
    EXPECT_EQ(At<uint16_t>(records[3].payload, 0), 1);
    EXPECT_EQ(At<uint16_t>(records[3].payload, 2), 5);
    EXPECT_EQ(At<uint16_t>(records[3].payload, 8), 0);
    EXPECT_FALSE(script.IsBufferFull());
}

TEST_F(ScriptSteps, OneTwoMinuteWaitIsFortyBytes) {
    CScrAnlScript script(0);
    auto wait = Make<CScrAnlWaitStep>(kScrWait);
    // A new wait step has kind 0, which takes its minutes from slot 1 of the times: 2.0 * 60000 =
    // 120000 ms.
    wait->m_Times[1] = 2.0;
    Append(script, std::move(wait));
    CScrScriptBase code(1024);
    EXPECT_EQ(script.WriteScript(code), 0);
    // The begin record is a bare 8-byte header. The step marker and the wait have a header each,
    // 16 bytes in all, and share the remaining 16 bytes as payload.
    EXPECT_EQ(code.GetWritePosition(), 40u);
    const auto records = Records(code);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].opcode, 32752u);
    EXPECT_EQ(records[1].opcode, 32765u);
    EXPECT_EQ(At<uint16_t>(records[1].payload, 0), 0);
    EXPECT_EQ(records[2].opcode, 1u);
    EXPECT_EQ(At<uint32_t>(records[2].payload, 0), 120000u);
}

// A script holding every kind: stored, read back and compiled.
class WholeScript : public ScriptSteps {
protected:
    void SetUp() override {
        // Must come first, since the prototypes cloned below are entered by the base class.
        ScriptSteps::SetUp();
        auto comment = Make<CScrAnlCommentStep>(kScrComment);
        comment->m_Text = CStr(u"Leak check");
        Append(script, std::move(comment));

        auto repeat = Make<CScrAnlRepeatStart>(kScrRepeatStart);
        repeat->m_uiKind = 1;
        repeat->m_uiMaxPasses = 5;
        repeat->m_uiTransducer = 2;
        repeat->m_dSlope = 0.5;
        repeat->m_uiInterval = 10;
        repeat->m_uiPoints = 21;
        // The stop step is made while repeat still owns its start step; after the move below the
        // pointer is null. It is kept until the end so that the loop encloses all the later steps.
        auto repeatStop = repeat->CreateStopStep();
        Append(script, std::move(repeat));

        auto start = Make<CScrAnlRecordStart>(kScrRecordStart);
        start->m_Data.SetName(CStr(u"Rise"));
        start->m_Data.Select(0, true);
        start->m_Data.Select(3, true);
        start->m_dInterval = 0.5;
        // Kept aside in the same way and appended after both servo steps, so the recording spans
        // steps 3 and 4.
        auto stop = start->CreateStopStep();
        Append(script, std::move(start));

        auto balance = Make<CScrAnlSetServoStep>(kScrBalanceServo);
        balance->m_dTarget = 2.5;
        Append(script, std::move(balance));
        auto sample = Make<CScrAnlSetServoStep>(kScrSampleServo);
        sample->m_uiDirection = 1;
        sample->m_dTarget = 500.25;
        sample->m_dTime = 1.5;
        sample->m_uiAtOnce = 0;
        Append(script, std::move(sample));
        Append(script, std::move(stop));

        auto elevator = Make<CScrAnlMoveElevatorStep>(kScrMoveElevator);
        elevator->m_uiPosition = 1;
        elevator->m_uiWait = 0;
        Append(script, std::move(elevator));

        auto valves = Make<CScrSetValvesStep>(kScrSetValves);
        valves->m_States[0] = CScrSetValvesStep::kOpen;
        valves->m_States[3] = CScrSetValvesStep::kClose;
        Append(script, std::move(valves));

        auto store = Make<CScrAnlStoreRecording>(kScrStoreRecording);
        store->m_Data.SetName(CStr(u"Points"));
        store->m_Data.Select(1, true);
        store->m_Data.Select(13, true);
        store->m_Prompts[0] = CStr(u"Barometer?");
        Append(script, std::move(store));

        auto wait = Make<CScrAnlWaitStep>(kScrWait);
        wait->m_uiKind = 4;
        wait->m_Prompt = CStr(u"Close the door");
        Append(script, std::move(wait));
        Append(script, std::move(repeatStop));
    }

    CScrAnlScript script{0};
};

TEST_F(WholeScript, ReadsBackWithTheSameStepsValuesAndTables) {
    ASSERT_EQ(script.GetStepCount(), 11);
    const std::vector<uint8_t> stored = Bytes(script);
    // The script must announce exactly the number of bytes it writes.
    EXPECT_EQ(stored.size(), script.GetDataSize());

    CScrAnlScript copy(0);
    CInStream in(stored);
    ASSERT_NE(copy.Read(in), 0);
    ASSERT_EQ(copy.GetStepCount(), script.GetStepCount());
    for (uint16_t i = 0; i < copy.GetStepCount(); ++i) {
        EXPECT_EQ(copy.GetStep(i)->GetStepKind(), script.GetStep(i)->GetStepKind()) << i;
        // Comparing stored bytes covers the stored values of every kind without naming its
        // members.
        EXPECT_EQ(Bytes(*copy.GetStep(i)), Bytes(*script.GetStep(i))) << "step " << i;
        EXPECT_EQ(copy.GetStep(i)->GetSummaryText(), script.GetStep(i)->GetSummaryText()) << i;
    }
    EXPECT_EQ(Bytes(copy), stored);
    const CScrRecTableList& tables = copy.GetRecTables();
    // Nothing here registers tables for the copy, so reading must do it. They are kept in order of
    // name: "Points" is table 0 although "Rise" was added first.
    ASSERT_EQ(tables.GetCount(), 2);
    EXPECT_EQ(tables.At(0)->GetName().ToUtf8(), "Points");
    EXPECT_EQ(tables.At(0)->Channels(), (std::vector<uint16_t>{1, 13}));
    EXPECT_EQ(tables.At(1)->GetName().ToUtf8(), "Rise");
    EXPECT_EQ(tables.At(1)->Channels(), (std::vector<uint16_t>{0, 3}));
    // The start step alone counts as a user; its stop step adds no second use.
    EXPECT_EQ(tables.At(1)->GetUseCount(), 1);

    // Which servo a step drives comes from its prototype, not from the file.
    EXPECT_EQ(copy.GetStep(3)->GetStepKind(), kScrBalanceServo);
    EXPECT_EQ(copy.GetStep(4)->GetStepKind(), kScrSampleServo);
}

TEST_F(WholeScript, CompilesToTheByteCodeOfEachKind) {
    CScrScriptBase code(1024000);
    // WriteScript returns the number of recording tables, here "Points" and "Rise".
    EXPECT_EQ(script.WriteScript(code), 2);
    EXPECT_FALSE(code.IsBufferFull());
    EXPECT_FALSE(code.HasTooManyTables());
    const auto r = Records(code);

    // Opcode of every record in order: begin, then per step its marker and its records.
    std::vector<uint32_t> ops;
    for (const SRecord& rec : r) ops.push_back(rec.opcode);
    const std::vector<uint32_t> expected = {
        32752,                       // begin
        32765,                       // 0 comment: no record of its own
        32765, 32757,                // 1 repeat until stable
        32765, 32760, 32761, 32762,  // 2 record start
        32765, 6,                    // 3 balance servo
        32765, 7,                    // 4 sample servo
        32765, 32763,                // 5 record stop
        32765, 8,                    // 6 elevator
        32765, 9,                    // 7 valves
        32765, 32760, 32761, 32764,  // 8 store recording
        32765, 3,                    // 9 operator wait
        32765, 32755,                // 10 repeat stop
    };
    ASSERT_EQ(ops, expected);
    // Every step has a marker, even the comment that compiles to nothing else, so the markers
    // count from 0 to 10 and give the step position.
    for (uint16_t i = 0, marker = 0; i < r.size(); ++i)
        if (r[i].opcode == 32765) {
            EXPECT_EQ(At<uint16_t>(r[i].payload, 0), marker++);
        }

    // The repeat condition's payload: maximum passes at 0, slope at 8, transducer at 16, interval
    // at 20 and points at 22. The positions in r used here and below follow the opcode list above.
    const auto& cond = r[3].payload;
    ASSERT_EQ(cond.size(), 24u);
    EXPECT_EQ(At<uint16_t>(cond, 0), 5);
    EXPECT_EQ(At<uint16_t>(cond, 2), 0) << "condition 0";
    EXPECT_EQ(At<double>(cond, 8), 0.5);
    EXPECT_EQ(At<uint32_t>(cond, 16), 2u);
    EXPECT_EQ(At<uint16_t>(cond, 20), 10);
    EXPECT_EQ(At<uint16_t>(cond, 22), 21);

    // Each recording step first sends the total table count, then its own table's definition, then
    // the record that starts or takes the recording.
    EXPECT_EQ(At<uint16_t>(r[5].payload, 0), 2) << "table count";
    EXPECT_EQ(At<uint16_t>(r[6].payload, 0), 1) << "\"Rise\" sorts after \"Points\"";
    EXPECT_EQ(At<uint16_t>(r[6].payload, 2), 2) << "two channels";
    EXPECT_EQ(At<uint32_t>(r[7].payload, 0), 500u) << "0.5 s";
    EXPECT_EQ(At<uint16_t>(r[7].payload, 4), 1);
    EXPECT_EQ(At<uint16_t>(r[7].payload, 6), 2);
    EXPECT_EQ(At<uint16_t>(r[7].payload, 8), 0);
    EXPECT_EQ(At<uint16_t>(r[7].payload, 10), 3);

    const auto& balance = r[9].payload;
    ASSERT_EQ(balance.size(), 48u);
    EXPECT_EQ(At<uint32_t>(balance, 0), 1u);
    EXPECT_EQ(At<float>(balance, 16), 2.5f);
    const auto& sample = r[11].payload;
    ASSERT_EQ(sample.size(), 48u);
    EXPECT_EQ(At<uint32_t>(sample, 8), 1u) << "evacuate";
    // The target is sent as a float though the step holds a double. 500.25 has an exact float
    // form, so equality may be tested.
    EXPECT_EQ(At<float>(sample, 16), static_cast<float>(500.25));
    // The rate was not set above, so this is the step's default.
    EXPECT_EQ(At<float>(sample, 24), 10.0f);
    EXPECT_EQ(At<uint32_t>(sample, 32), 90000u) << "1.5 minutes";
    EXPECT_EQ(At<uint32_t>(sample, 40), 0u);

    EXPECT_EQ(At<uint32_t>(r[15].payload, 0), 1u) << "raise";
    EXPECT_EQ(At<uint32_t>(r[15].payload, 4), 0u) << "no waiting";
    ASSERT_EQ(r[17].payload.size(), 16u);
    // Bit n stands for valve index n: index 0 open gives 1, and index 3 closed gives 1 << 3 = 8 in
    // the second mask.
    EXPECT_EQ(At<uint32_t>(r[17].payload, 0), 0x001u) << "open mask";
    EXPECT_EQ(At<uint32_t>(r[17].payload, 4), 0x008u) << "close mask";
    EXPECT_EQ(At<uint32_t>(r[17].payload, 8), 0u) << "pulse mask";

    EXPECT_EQ(At<uint16_t>(r[20].payload, 0), 0) << "\"Points\" is table 0";
    EXPECT_EQ(At<uint16_t>(r[21].payload, 0), 0);
    EXPECT_EQ(At<uint16_t>(r[21].payload, 2), 2);
    EXPECT_EQ(At<uint16_t>(r[21].payload, 8), 1);
    EXPECT_EQ(At<uint16_t>(r[21].payload, 10), 13);

    // Text lines: the comment's is 0, the operator wait's prompt is line 1.
    EXPECT_EQ(At<uint8_t>(r[23].payload, 0), 0);
    EXPECT_EQ(At<uint16_t>(r[23].payload, 8), 1);
    EXPECT_EQ(script.GetTextLine(1).ToUtf8(), "Close the door");
}

TEST_F(WholeScript, DeletingTheLastUserOfATableRenumbersTheOthers) {
    // The deleted step lies after the record start, so the records before it keep their positions
    // and r[6] is still the definition of "Rise".
    script.DeleteStep(8);  // the store recording, the only user of "Points"
    ASSERT_EQ(script.GetRecTables().GetCount(), 1);
    CScrScriptBase code(4096);
    script.WriteScript(code);
    const auto r = Records(code);
    EXPECT_EQ(At<uint16_t>(r[6].payload, 0), 0) << "\"Rise\" is now table 0";
}

TEST_F(ScriptSteps, ManyTablesSetTheFlagAndATooSmallBufferItsOwn) {
    CScrAnlScript script(0);
    for (int i = 0; i < 129; ++i) {
        auto store = Make<CScrAnlStoreRecording>(kScrStoreRecording);
        // Every name must differ, because steps with the same name and channels would share one
        // table and the count would stay at 1.
        store->m_Data.SetName(CStr::FromUtf8("T" + std::to_string(i)));
        store->m_Data.Select(0, true);
        Append(script, std::move(store));
    }
    CScrScriptBase big(1024000);
    // Passing the table limit sets a flag but does not stop the writing: the full count still
    // comes back, so a caller has to ask for the flag.
    EXPECT_EQ(script.WriteScript(big), 129);
    EXPECT_TRUE(big.HasTooManyTables());
    CScrScriptBase small(256);
    // A full buffer is likewise reported by a flag only. The return value is not looked at here.
    script.WriteScript(small);
    EXPECT_TRUE(small.IsBufferFull());
}

// ---- the older stored forms

std::vector<uint8_t> Stored(uint8_t version, const std::function<void(COutStream&)>& body) {
    // Writes the version byte and then whatever the body adds, so an old record can be spelled out
    // field by field in its stored order.
    COutStream out;
    out.PutU8(version);
    body(out);
    return out.Take();
}

TEST_F(ScriptSteps, FirstFormsReadIntoTheCurrentMembers) {
    auto wait = Make<CScrAnlWaitStep>(kScrWait);
    ASSERT_TRUE(ReadInto(*wait, Stored(1, [](COutStream& o) {
        o.PutU16(3);
        // The first form kept its last two groups of three times the other way round. Stored 30,
        // 40, 50 must go to slots 5 to 7, and 60, 70, 80 to slots 2 to 4; the distinct numbers
        // reveal any mix-up.
        for (double t : {10, 20, 30, 40, 50, 60, 70, 80}) o.PutF64(t);
        for (double v : {1.5, 2.5, 100.0, 200.0}) o.PutF64(v);
        o.PutU16(2);
        o.PutF64(0.25);
        o.PutU16(1);
        o.PutU16(0);
        o.PutFixedText("Old prompt", 128);
    })));
    EXPECT_EQ(wait->m_uiKind, 3);
    EXPECT_EQ(wait->m_Times, (std::array<double, 8>{10, 20, 60, 70, 80, 30, 40, 50}));
    EXPECT_EQ(wait->m_dLimitA, 1.5);
    EXPECT_EQ(wait->m_dPressureB, 200.0);
    EXPECT_EQ(wait->m_uiTransducer, 2);
    EXPECT_EQ(wait->m_dSlope, 0.25);
    EXPECT_EQ(wait->m_uiCompareA, 1);
    EXPECT_EQ(wait->m_Prompt.ToUtf8(), "Old prompt");
    // Old forms are only read. Saving such a step again writes version 2.
    EXPECT_EQ(Bytes(*wait)[0], 2) << "written again as the current form";

    auto servo = Make<CScrAnlSetServoStep>(kScrSampleServo);
    ASSERT_TRUE(ReadInto(*servo, Stored(1, [](COutStream& o) {
        o.PutU16(1);
        o.PutU16(1);
        for (double v : {300.0, 5.0, 2.0}) o.PutF64(v);
    })));
    EXPECT_EQ(servo->m_uiAtOnce, 0) << "the first form always ramped";
    EXPECT_EQ(servo->m_dTarget, 300.0);

    auto repeat = Make<CScrAnlRepeatStart>(kScrRepeatStart);
    // Set to something other than the expected 1, so that the value found afterwards must come
    // from the read and not from what the step held.
    repeat->m_uiInterval = 7;
    ASSERT_TRUE(ReadInto(*repeat, Stored(1, [](COutStream& o) {
        for (uint16_t v : {4, 9, 1, 3}) o.PutU16(v);
        o.PutF64(2.0);
    })));
    EXPECT_EQ(repeat->m_uiCount, 4);
    EXPECT_EQ(repeat->m_uiInterval, 1);
    EXPECT_EQ(repeat->m_uiPoints, 11);

    auto comment = Make<CScrAnlCommentStep>(kScrComment);
    // The text fills all 64 bytes with no terminating zero, and the reader must still keep every
    // character.
    ASSERT_TRUE(ReadInto(
        *comment, Stored(1, [](COutStream& o) { o.PutFixedText(std::string(64, 'x'), 64); })));
    EXPECT_EQ(comment->m_Text.GetLength(), 64);
}

TEST_F(ScriptSteps, OlderRecordingFormsMapTheirFlagsToTheirChannels) {
    struct SCase {
        uint8_t version;
        std::vector<uint32_t> heldChannels;  // in stored order
    };
    // The position of a flag meant a different channel in each form. In version 2, for example,
    // the fifth flag stands for channel 10, while in version 3 it stands for channel 4.
    const SCase cases[] = {
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}},
        {2, {0, 1, 2, 3, 10, 11, 12}},
        {3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const SCase& c : cases) {
        auto start = Make<CScrAnlRecordStart>(kScrRecordStart);
        ASSERT_TRUE(ReadInto(*start, Stored(c.version, [&](COutStream& o) {
            // Version 4 stores the name as a CStr; the versions before it use a fixed 64-byte
            // field.
            if (c.version == 4)
                CStr(u"Old").Write(o);
            else
                o.PutFixedText("Old", 64);
            o.PutF64(2.5);
            // All flags are set, so the selected channels must be exactly the listed ones. A flag
            // sent to a wrong channel would change the list.
            for (size_t i = 0; i < c.heldChannels.size(); ++i) o.PutI16(1);
        }))) << int(c.version);
        EXPECT_EQ(start->m_Data.GetName().ToUtf8(), "Old");
        EXPECT_EQ(start->m_dInterval, 2.5);
        std::vector<uint16_t> expected(c.heldChannels.begin(), c.heldChannels.end());
        EXPECT_EQ(start->m_Data.SelectedChannels(), expected) << int(c.version);
    }

    auto store = Make<CScrAnlStoreRecording>(kScrStoreRecording);
    ASSERT_TRUE(ReadInto(*store, Stored(2, [](COutStream& o) {
        o.PutFixedText("S", 64);
        // Ten flags, of which the first four are clear. Flags 4 to 9 must land on channels 10 to
        // 15.
        for (int i = 0; i < 10; ++i) o.PutI16(static_cast<int16_t>(i >= 4));  // 10-15 set
        o.PutFixedText("p13", 128);
        o.PutFixedText("p14", 128);
        o.PutFixedText("p15", 128);
    })));
    EXPECT_EQ(store->m_Data.SelectedChannels(), (std::vector<uint16_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(store->GetSignalPrompt(14).ToUtf8(), "p14");
    // Channel 12 is recorded but has no prompt, so asking for one gives an empty text.
    EXPECT_EQ(store->GetSignalPrompt(12).ToUtf8(), "");
}

TEST_F(ScriptSteps, NewerOrShortRecordsFailAndLeaveTheDefaults) {
    for (uint16_t kind = 0; kind < 11; ++kind) {
        auto step = GetScriptLibrary(0).GetPrototype(kind)->Clone();
        std::vector<uint8_t> newer = Bytes(*step);
        // A version above the step's own is refused, even though the rest of the bytes would fit.
        newer[0] = static_cast<uint8_t>(step->GetVersion() + 1);
        EXPECT_FALSE(ReadInto(*step, newer)) << kind;
        // A record of one byte is only its version; cutting it would leave nothing to read.
        if (step->GetDataSize() > 1) {
            std::vector<uint8_t> cut = Bytes(*step);
            cut.pop_back();
            EXPECT_FALSE(ReadInto(*step, cut)) << "short record of kind " << kind;
        }
        // After both failures the step must still store the same bytes as its prototype.
        EXPECT_EQ(Bytes(*step), Bytes(*GetScriptLibrary(0).GetPrototype(kind))) << kind;
    }
}

// ---- the wait step's records

TEST_F(ScriptSteps, WaitKindsWriteTheirRecords) {
    struct SCase {
        uint16_t kind;
        uint32_t opcode;
        // Words that matter for the kind, by payload offset. Doubles are checked separately after
        // the loop.
        std::vector<std::pair<size_t, uint32_t>> words;  // offset, value
    };
    const SCase cases[] = {
        {0, 1, {{0, 150000}}},  // 2.5 minutes
        {1, 1, {{0, 250}}},     // 0.25 s
        {2, 2, {{0, 180000}, {8, 240000}, {16, 300000}}},
        {3, 2, {{0, 6000}, {8, 7000}, {16, 8000}}},  // times 5, 6, 7 in their own slots
        {4, 3, {{8, 2}}},                            // after two comments: line 2
        {5, 4, {{8, 0}, {12, 0}, {16, 3}, {20, 1}}},
        {6, 5, {{8, 0}, {12, 0}, {16, 3}}},
        {7, 4, {{8, 240000}, {12, 1}, {16, 3}, {20, 0}}},
        {8, 5, {{8, 300000}, {12, 1}, {16, 3}}},
    };
    for (const SCase& c : cases) {
        CScrAnlScript script(0);
        Append(script, Make<CScrAnlCommentStep>(kScrComment));
        Append(script, Make<CScrAnlCommentStep>(kScrComment));
        auto wait = Make<CScrAnlWaitStep>(kScrWait);
        wait->m_uiKind = c.kind;
        // Every slot differs, so a record shows which one it used. Kind 0 takes slot 1 in minutes,
        // 2.5 * 60000 = 150000; kind 1 takes slot 0 in seconds, 0.25 * 1000 = 250; kind 3 takes
        // slots 5 to 7 in seconds, giving 6000, 7000 and 8000.
        wait->m_Times = {0.25, 2.5, 3, 4, 5, 6, 7, 8};
        wait->m_uiTransducer = 3;
        wait->m_uiCompareA = 1;
        wait->m_uiCompareB = 0;
        wait->m_dLimitA = 4;
        wait->m_dLimitB = 5;
        wait->m_dPressureA = 123.5;
        wait->m_dPressureB = 456.25;
        wait->m_dSlope = 0.75;
        Append(script, std::move(wait));
        CScrScriptBase code(1024);
        script.WriteScript(code);
        const auto r = Records(code);
        // The begin record, three step markers and the wait's own record. The comments add text
        // lines but no records.
        ASSERT_EQ(r.size(), 5u) << c.kind;
        EXPECT_EQ(r[4].opcode, c.opcode) << c.kind;
        for (const auto& [offset, value] : c.words)
            EXPECT_EQ(At<uint32_t>(r[4].payload, offset), value)
                << "kind " << c.kind << " offset " << offset;
        if (c.opcode == 4) {
            // Kinds 5 and 7 share an opcode but not a target: 5 sends pressure A and 7 sends
            // pressure B.
            EXPECT_EQ(At<double>(r[4].payload, 0), c.kind == 5 ? 123.5 : 456.25);
        }
        if (c.opcode == 5) {
            // Kinds 6 and 8 both send the one slope member.
            EXPECT_EQ(At<double>(r[4].payload, 0), 0.75);
        }
    }
}

TEST_F(ScriptSteps, OldBootBlocksTakeTheTargetsWordsExchanged) {
    struct SCase {
        const char16_t* bootBlock;
        bool exchanged;
    };
    // Versions below 3.00 count as old whatever the case of the letters. An empty version counts
    // as current, so a script for an unknown controller is written in the normal order.
    const SCase cases[] = {{u"BootBlock 2.10", true},
                           {u"BootBlock 3.00", false},
                           {u"BOOTBLOCK 3.10", false},
                           {u"bootblock 2.99", true},
                           {u"", false}};
    const double target = 123.5;
    uint64_t bits = 0;
    // The bits of 123.5 are 0x405EE00000000000. In normal order the first word is the low half, 0;
    // exchanged, it is 0x405EE000, so the two orders cannot be confused.
    std::memcpy(&bits, &target, 8);
    for (const SCase& c : cases) {
        CScrAnlScript script(0);
        auto wait = Make<CScrAnlWaitStep>(kScrWait);
        wait->m_uiKind = 5;
        wait->m_dPressureA = target;
        Append(script, std::move(wait));
        // Set before WriteScript, because the word order is decided while the wait's record is
        // written.
        script.SetBootBlockVersion(CStr(c.bootBlock));
        CScrScriptBase code(1024);
        script.WriteScript(code);
        const auto r = Records(code);
        ASSERT_EQ(r.size(), 3u);
        const uint32_t first = At<uint32_t>(r[2].payload, 0);
        EXPECT_EQ(first,
                  c.exchanged ? static_cast<uint32_t>(bits >> 32) : static_cast<uint32_t>(bits))
            << CStr(c.bootBlock).ToUtf8();
    }
    // The controller's version is not the step's value: a copy writes the normal order.
    auto wait = Make<CScrAnlWaitStep>(kScrWait);
    wait->SetBootBlockVersion(CStr(u"BootBlock 2.10"));
    EXPECT_TRUE(wait->IsOldBootBlock());
    EXPECT_FALSE(dynamic_cast<CScrAnlWaitStep&>(*wait->Clone()).IsOldBootBlock());
}

TEST_F(ScriptSteps, DamagedTimesAndKindsWriteNothingUndefined) {
    EXPECT_EQ(ScrMilliseconds(-1.0, 60000.0), 0u);
    EXPECT_EQ(ScrMilliseconds(std::nan(""), 1000.0), 0u);
    // 1e12 minutes is 6e16 ms, far above 32 bits, so the result stops at the largest value instead
    // of wrapping to a short time.
    EXPECT_EQ(ScrMilliseconds(1e12, 60000.0), 0xFFFFFFFFu);
    // 0.0015 s is 1.5 ms, and the fraction is dropped.
    EXPECT_EQ(ScrMilliseconds(0.0015, 1000.0), 1u) << "truncated";
    auto wait = Make<CScrAnlWaitStep>(kScrWait);
    // One past the last kind, 8. Such a step writes no record and has no description.
    wait->m_uiKind = 9;
    CScrScriptBase code(1024);
    // Called on the step itself, so neither a begin record nor a marker is added and the position
    // stays at 0.
    wait->WriteScript(code, 0, CScrRecTableList(0));
    EXPECT_EQ(code.GetWritePosition(), 0u);
    EXPECT_TRUE(wait->GetDescription().IsEmpty());
}

// ---- texts

TEST_F(ScriptSteps, ValveAndElevatorTextsFollowTheirStates) {
    auto valves = Make<CScrSetValvesStep>(kScrSetValves);
    const CStr name = valves->GetStepName();
    EXPECT_EQ(name.ToUtf8(), "Set valves") << "the step texts lie beside the program";
    EXPECT_EQ(valves->GetSummaryText(), name + CStr(u": ")) << "all unchanged";
    valves->m_States[0] = CScrSetValvesStep::kOpen;
    valves->m_States[3] = CScrSetValvesStep::kClose;
    // The expected texts are put together from the same message formats the step uses, so a change
    // of wording in the resources does not break the comparison.
    const CStr open1(LoadFormat(CScrSetValvesStep::kMsgValve) % CStr(u"1") % CStr(u"Open"));
    const CStr close4b(LoadFormat(CScrSetValvesStep::kMsgValve) % CStr(u"4b") % CStr(u"Close"));
    // Valves appear in index order and unchanged ones are left out. Index 3 carries the name "4b",
    // so the index is not the printed number.
    EXPECT_EQ(valves->GetSummaryText(), name + CStr(u": ") + open1 + close4b);
    // The name appears twice, because the summary already begins with it.
    EXPECT_EQ(valves->GetDetailText(), name + CStr(u": ") + valves->GetSummaryText());
    EXPECT_EQ(CScrSetValvesStep::GetValveName(9).ToUtf8(), "SP2");
    // Ten valves, index 0 to 9; an index past them gives an empty name.
    EXPECT_TRUE(CScrSetValvesStep::GetValveName(10).IsEmpty());

    auto elevator = Make<CScrAnlMoveElevatorStep>(kScrMoveElevator);
    elevator->m_uiPosition = 1;
    elevator->m_uiWait = 0;
    const CStr raise(LoadFormat(CScrAnlMoveElevatorStep::kMsgPosition) % CStr(u"Raise"));
    EXPECT_EQ(elevator->GetSummaryText(), raise + CStr(u"\n"));
    elevator->m_uiPosition = 7;  // damaged: sent as it is, described as a stop
    elevator->m_uiWait = 1;
    const CStr stop(LoadFormat(CScrAnlMoveElevatorStep::kMsgPosition) % CStr(u"Stop"));
    EXPECT_EQ(elevator->GetDetailText(),
              elevator->GetStepName() + CStr(u": ") + stop + CStr(u"   Wait until done."));
}

TEST_F(ScriptSteps, TextLinesAndTimedWaitsOverTheScript) {
    CScrAnlScript script(0);
    auto comment = Make<CScrAnlCommentStep>(kScrComment);
    comment->m_Text = CStr(u"first");
    Append(script, std::move(comment));
    Append(script, Make<CScrSetValvesStep>(kScrSetValves));
    auto wait = Make<CScrAnlWaitStep>(kScrWait);
    wait->m_uiKind = 2;
    wait->m_Prompt = CStr(u"second");
    Append(script, std::move(wait));
    EXPECT_EQ(script.GetTextLine(0).ToUtf8(), "first");
    EXPECT_EQ(script.GetTextLine(1).ToUtf8(), "second") << "the prompt whatever the kind";
    EXPECT_TRUE(script.GetTextLine(2).IsEmpty());
    EXPECT_FALSE(script.HasTimedWait(2)) << "hardware-dependent minutes are no plain wait";
    // Only the kind changes, so the different answer below comes from the kind alone. HasTimedWait
    // takes a step position, not a line number.
    dynamic_cast<CScrAnlWaitStep*>(script.GetStep(2))->m_uiKind = 0;
    EXPECT_TRUE(script.HasTimedWait(2));
}

TEST_F(ScriptSteps, RecordingsNeverNestAndSharedTablesMustAgree) {
    CScrAnlScript script(0);
    auto start = Make<CScrAnlRecordStart>(kScrRecordStart);
    start->m_Data.Select(2, true);
    auto stop = start->CreateStopStep();
    // The check is asked of the library's prototype, as no step exists yet when an insertion is
    // considered.
    const CScrAnlRecordStart& proto =
        dynamic_cast<const CScrAnlRecordStart&>(*GetScriptLibrary(0).GetPrototype(1));
    Append(script, std::move(start));
    // Plain pointers to steps the script owns; they are good only while those steps stay in the
    // script.
    std::vector<CScrAnlStep*> steps = {script.GetStep(0)};
    EXPECT_FALSE(proto.CanInsert(1, steps.data(), 1)) << "inside an open recording";
    Append(script, std::move(stop));
    steps.push_back(script.GetStep(1));
    EXPECT_TRUE(proto.CanInsert(2, steps.data(), 2));

    auto same = Make<CScrAnlStoreRecording>(kScrStoreRecording);
    // The record start above was not renamed and already registered this name with channel 2, so
    // equal channels pass and adding channel 3 makes the two disagree.
    same->m_Data.SetName(CStr(u"Continuous"));
    same->m_Data.Select(2, true);
    EXPECT_TRUE(same->CheckRecTables(script.GetRecTables()));
    same->m_Data.Select(3, true);
    EXPECT_FALSE(same->CheckRecTables(script.GetRecTables()));
    EXPECT_EQ(same->GetRecTableName().ToUtf8(), "Continuous");
}

TEST_F(WholeScript, ReportTableListsEveryStepsDetailText) {
    CReportModel model;
    CReportTypeData section;
    CReportDataItemBase* last = nullptr;
    CReportTableData* table = script.AddStepTable(section, last, model);
    // The last item is passed by reference and moves on to the new table, so the next call adds
    // after it.
    EXPECT_EQ(last, table);
    const auto& columns = table->GetEntries();
    ASSERT_EQ(columns.GetCount(), 2u);
    const STableColumnInfo& numbers = *columns.GetAt(0);
    const STableColumnInfo& texts = *columns.GetAt(1);
    EXPECT_EQ(numbers.m_width, 100);
    EXPECT_EQ(texts.m_width, 600);
    EXPECT_EQ(texts.m_title, CStr::CStrFromResource(2095));
    ASSERT_EQ(texts.GetRowCount(), 11u);
    // Step numbers are shown from 1, so row 10 reads "11", while the texts use the step position
    // directly.
    EXPECT_EQ(numbers.GetCellText(10).ToUtf8(), "11");
    EXPECT_EQ(texts.GetCellText(7), script.GetStep(7)->GetDetailText());

    CScrAnlScript empty(0);
    CReportTableData* none = empty.AddStepTable(section, last, model);
    ASSERT_EQ(none->GetEntries().GetAt(0)->GetRowCount(), 1u) << "one row of empty cells";
    EXPECT_TRUE(none->GetEntries().GetAt(1)->GetCellText(0).IsEmpty());
}

}  // namespace
