// The degas unit's script-log entries: the unit's own entry layout, the texts of each kind and
// where the destination flags send them (message log, instrument log, samples on ports 0-5).
#include "desktop/prep/hlv_log_entries.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/records/tests/test_support.h"
#include "linklib/bytestream.h"

namespace {

// An entry as the unit writes it into its log ring.
std::vector<char> HLVLogBytes(uint32_t time, uint16_t number, uint16_t flags, uint16_t kind,
                              const std::vector<float>& values) {
    // Writes a 16-byte head followed by one 4-byte float per value. The first field holds the
    // whole length, so an entry with two values says 24.
    qvx::CByteWriter out(64);
    out.PutU16(static_cast<uint16_t>(16 + 4 * values.size()));
    out.PutU16(0);
    out.PutU32(time);
    out.PutU16(number);
    out.PutU16(flags);
    out.PutU16(kind);
    out.PutU16(0);
    for (float v : values) out.PutF32(v);
    return std::vector<char>(out.Bytes().begin(), out.Bytes().end());
}

// Goes through the real parser, so the tests below start from a parsed record, as the handler
// does. A parse failure is reported here but does not stop the caller, which then gets the record
// as the parser left it.
SScriptLogRecord HLVLogRecord(uint32_t time, uint16_t number, uint16_t flags, uint16_t kind,
                              const std::vector<float>& values) {
    const std::vector<char> bytes = HLVLogBytes(time, number, flags, kind, values);
    SScriptLogRecord r;
    EXPECT_TRUE(ParseScriptLogRecord(bytes.data(), bytes.size(), r));
    return r;
}

// Stands in for a port's sample and keeps the texts in the order they arrive; the time is ignored.
class CHLVPortSample : public IScrPortSample {
public:
    void AddLogEntry(const CDateTime&, const CStr& text) override {
        texts.push_back(text.ToUtf8());
    }
    std::vector<std::string> texts;
};

CStr HLVStepCaption(uint32_t step) {
    return CStr::FromUtf8("step " + std::to_string(step));
}

}  // namespace

// The head fields must come back unchanged and the value count must follow from the length.
TEST(HLVLogEntry, ReadsTheUnitsOwnLayout) {
    const SHLVLogEntry e =
        SHLVLogEntry::FromRecord(HLVLogRecord(1234, 7, 0x2001, 1, {2.5F, -1.0F}));
    EXPECT_EQ(e.timeStamp, 1234u);
    EXPECT_EQ(e.number, 7);
    EXPECT_EQ(e.flags, 0x2001);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.values, (std::vector<float>{2.5F, -1.0F}));
}

TEST(HLVLogEntry, TextOfEachKind) {
    StringTable::EnsureLoaded();
    RegisterStandardExpandTypes();
    // A kind 0 entry finds its text at kTextBase plus its number, here 3. The eight places match
    // the eight values an entry can show; values the entry lacks print as 0, as the first case
    // expects.
    StringTable::Set(SHLVLogEntry::kTextBase + 3, CStr(u"v %s %s %s %s %s %s %s %s"));
    // A kind 1 entry looks its text up from 8475 plus its number, and [0] is replaced by the first
    // value.
    StringTable::Set(8475 + 13, CStr(u"outgas [0]"));
    struct SCase {
        uint16_t kind, number;
        std::vector<float> values;
        std::string text;
    };
    // The step number travels as raw bits in a float slot, so it needs a bit cast: converting
    // 65548 to a float would give other bits. The expected text is "step 12", so the 0x10000 above
    // the low 16 bits must not reach the caption.
    const float step12 = std::bit_cast<float>(uint32_t{0x10000 + 12});
    // Number 0 of kind 0 is the step entry, whose text comes from the caption function. Kind 2
    // gives an empty text even though number 3 has a string.
    const SCase cases[] = {
        {0, 3, {1.5F, 2.0F}, "v 1.5 2 0 0 0 0 0 0"},
        {0, 3, {1, 2, 3, 4, 5, 6, 7, 8}, "v 1 2 3 4 5 6 7 8"},
        {0, 0, {step12}, "step 12"},
        {0, 0, {}, "step 0"},
        {1, 13, {42.0F}, "outgas 42"},
        {2, 3, {1.0F}, ""},
    };
    for (const SCase& c : cases) {
        const SHLVLogEntry e =
            SHLVLogEntry::FromRecord(HLVLogRecord(0, c.number, 0, c.kind, c.values));
        EXPECT_EQ(ComposeHalviconLogText(e, HLVStepCaption, nullptr).ToUtf8(), c.text)
            << c.kind << "/" << c.number;
    }
    // Without a caption source a step entry has no text.
    EXPECT_TRUE(ComposeHalviconLogText(SHLVLogEntry::FromRecord(HLVLogRecord(0, 0, 0, 0, {step12})),
                                       {}, nullptr)
                    .IsEmpty());
}

TEST(HLVLogEntry, FlagsSendTheTextToMessageLogInstrumentLogAndPorts) {
    rtest::CScratchDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    auto config = std::make_shared<CInstConfigBase>(1, profile, dir.Path(), "6573");
    std::filesystem::create_directories(config->GetHardwareDir());
    auto log = std::make_shared<CInstLog>(config.get());
    auto sink = std::make_shared<CScriptedMessageSink>();
    StringTable::EnsureLoaded();
    RegisterStandardExpandTypes();
    // The program path and the message sink are process-wide, so the old path is kept for the end
    // of the test. The logger is shut down first so that OpenLog opens a log under the scratch
    // path.
    const CStr oldProgram = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    // Joins the unit's name and the entry's text in the message log, giving "Unit 1: text four".
    StringTable::Set(2185, CStr(u"%s: %s"));
    StringTable::Set(SHLVLogEntry::kTextBase + 4, CStr(u"text four"));
    StringTable::Set(8475 + 13, CStr(u"outgas [0]"));

    std::vector<float> rates;
    CScrLogMonitor monitor(
        nullptr, 1, "", "Unit 1", log,
        MakeHalviconLogEntryHandler(HLVStepCaption, [&](float rate) { rates.push_back(rate); }));
    std::vector<std::shared_ptr<CHLVPortSample>> samples;
    // Seven samples for six real ports: number 6 is there to show that flag bit 6 reaches nobody.
    for (uint16_t port = 0; port < 7; ++port) {
        samples.push_back(std::make_shared<CHLVPortSample>());
        monitor.SetPortSample(port, samples.back());
    }
    const auto handle = [&](uint16_t number, uint16_t flags, uint16_t kind,
                            const std::vector<float>& values) {
        // Calls a handler directly with the monitor as its target, so the test does not need the
        // monitor to fetch entries from a unit.
        MakeHalviconLogEntryHandler(HLVStepCaption, [&](float rate) { rates.push_back(rate); })(
            HLVLogRecord(500, number, flags, kind, values), monitor);
    };
    handle(4, 0x1000, 0, {});       // message log only
    handle(4, 0x2000, 0, {});       // instrument log only
    handle(4, 0x0021, 0, {});       // ports 0 and 5
    // 0x3002 is 0x1000 for the message log, 0x2000 for the instrument log and bit 1 for port 1.
    handle(13, 0x3002, 1, {7.0F});  // all three kinds of destination, and the outgas rate
    handle(13, 0x0040, 1, {});      // bit 6 is no port; no value, no rate
    handle(4, 0x0002, 0, {});       // the analyzer's message-log bit is a port bit here

    std::vector<std::string> notes;
    for (const auto& a : sink->m_asked) notes.push_back(a.text.ToUtf8());
    EXPECT_EQ(notes, (std::vector<std::string>{"Unit 1: text four", "Unit 1: outgas 7"}));
    NInstLog::SFilter f;
    f.anyCategory = true;
    std::vector<std::string> logged;
    for (auto it = log->CreateIterator(f, 0); !it->AtEnd(); it->Next())
        logged.push_back(it->Current().text.ToUtf8());
    // The log lists its newest entry first.
    EXPECT_EQ(logged, (std::vector<std::string>{"outgas 7", "text four"}));
    EXPECT_EQ(samples[0]->texts, std::vector<std::string>{"text four"});
    // Port 1 gets the 0x3002 entry and then the 0x0002 one, in the order of arrival, unlike the
    // instrument log.
    EXPECT_EQ(samples[1]->texts, (std::vector<std::string>{"outgas 7", "text four"}));
    EXPECT_EQ(samples[5]->texts, std::vector<std::string>{"text four"});
    for (size_t port : {2, 3, 4, 6}) EXPECT_TRUE(samples[port]->texts.empty()) << port;
    // Two outgas entries were handled, but the one without a value must not report a rate of 0.
    EXPECT_EQ(rates, std::vector<float>{7.0F});

    // Undone in this order so that the log in the scratch directory is closed before the path goes
    // back and the directory object is destroyed.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(oldProgram);
    SetMessageSink(nullptr);
}
