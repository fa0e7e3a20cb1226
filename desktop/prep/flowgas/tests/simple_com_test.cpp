// The line's scheduler and states, the channel's queue, framing and identification, and the
// replies the line refuses, on a line whose bytes the test scripts.
#include <gtest/gtest.h>

#include "desktop/core/str.h"
#include "desktop/prep/flowgas/tests/flowgas_test_support.h"

namespace {

const std::string kIdleStatus = "25 0CIM0:25 0CIM0:25 0CIM0:25 0CIM0:25 0CIM0:25 0CIM0:";

// A healthy unit's answers to a frame (unit digit and command); nothing for commands.
std::string HealthyAnswer(const std::string& frame) {
    const std::string digit = frame.substr(0, 1);
    const std::string command = frame.substr(1);
    if (command == "GSN") return digit + "123;";
    if (command == "QRY") return digit + "A=1.2:B=947;";
    if (command == "STT") return digit + kIdleStatus + ";";
    return {};
}

class SimpleComTest : public CClockFixture {
protected:
    void SetUp() override { m_line.responder = HealthyAnswer; }

    // A channel that has passed identification, so that it polls with "STT".
    std::unique_ptr<CBrennixCom> IdentifiedChannel(int index, CRecordingSink& sink) {
        auto channel = std::make_unique<CBrennixCom>(&m_line, index);
        channel->SetOwner(&sink);
        channel->StartIdentification();
        for (int i = 0; i < 100 && channel->GetIdentState() != CSimpleComChannel::kIdentified; ++i)
            Run(100);
        EXPECT_EQ(channel->GetIdentState(), CSimpleComChannel::kIdentified);
        return channel;
    }

    CScriptedLine m_line;
};

TEST_F(SimpleComTest, CommandWithDelayIsPoppedAfterItsDelayThenTheNextGoesOut) {
    CBrennixCom channel(&m_line, 2);
    ASSERT_TRUE(channel.Cancel(4));
    ASSERT_TRUE(channel.ClearMessage(1));
    ASSERT_EQ(m_line.written, std::vector<std::string>{";2CAN4;"});
    EXPECT_EQ(m_line.GetState(), CSimpleCom::kCommandWritten);
    // Output still waiting to leave holds the command at state 1.
    m_line.outputPending = true;
    Run(1000);
    EXPECT_EQ(m_line.GetState(), CSimpleCom::kCommandWritten);
    m_line.outputPending = false;
    Run(500);
    EXPECT_EQ(m_line.GetState(), CSimpleCom::kCommandDelay);
    EXPECT_EQ(channel.QueuedCount(), 2);
    Step(10);
    EXPECT_EQ(m_line.written.back(), ";2CLR1;");
    EXPECT_EQ(channel.QueuedCount(), 1);
}

TEST_F(SimpleComTest, IdentificationReadsTheNumberAndTheQueryTexts) {
    struct SCase {
        const char* gsnReply;
        const char* identification;
    };
    // On unit 3: the number when the digit is ours and the rest a non-negative number of fewer
    // than ten characters; "---" otherwise.
    const SCase cases[] = {{"3123456", "123456"}, {"4123456", "---"}, {"31234567890", "---"},
                           {"3-5", "---"},        {"3", "---"},       {"312a", "---"},
                           {"3+17", "+17"}};
    for (const SCase& c : cases) {
        m_line.responder = [&c](const std::string& frame) -> std::string {
            if (frame == "3GSN") return std::string(c.gsnReply) + ";";
            if (frame == "3QRY") return "3A=1.20:B=947 Flow;";
            return {};
        };
        CRecordingSink sink;
        sink.answer = 0;  // no status polls afterwards
        CBrennixCom channel(&m_line, 3);
        channel.SetOwner(&sink);
        channel.StartIdentification();
        Run(2000);
        ASSERT_EQ(sink.events.size(), 1u) << c.gsnReply;
        EXPECT_EQ(sink.events[0], std::string("identified 1.20|947 Flow|") + c.identification);
    }
}

TEST_F(SimpleComTest, QueryWithoutSecondTextSendsExeAndAsksAgainAfterThreeSeconds) {
    int queries = 0;
    m_line.responder = [&queries](const std::string& frame) -> std::string {
        if (frame == "0GSN") return "0555;";
        if (frame == "0QRY") return ++queries == 1 ? "0A=1.20:B=:;" : "0A=1.20:B=;";
        return {};
    };
    CRecordingSink sink;
    sink.answer = 0;
    CBrennixCom channel(&m_line, 0);
    channel.SetOwner(&sink);
    channel.StartIdentification();
    Run(2000);
    ASSERT_EQ(m_line.written.back(), ";0EXE;");
    const uint32_t exeAt = m_line.writtenAt.back();
    Run(5000);
    ASSERT_EQ(m_line.written.size(), 4u);
    EXPECT_EQ(m_line.written[3], ";0QRY;");
    // The 3,000 ms run from when the command was seen gone (the next 500 ms poll).
    EXPECT_GE(m_line.writtenAt[3] - exeAt, 3000u);
    EXPECT_LE(m_line.writtenAt[3] - exeAt, 3600u);
    // The second answer still has no model text: the unit is identified all the same.
    EXPECT_EQ(sink.events, std::vector<std::string>{"identified 1.20||555"});
    EXPECT_EQ(channel.GetIdentState(), CSimpleComChannel::kNotIdentified);
}

TEST_F(SimpleComTest, ReplyInPiecesAcrossTicksIsJoinedUpToTheTerminator) {
    CRecordingSink sink;
    auto channel = IdentifiedChannel(1, sink);
    m_line.responder = nullptr;
    for (int i = 0; i < 20 && m_line.GetState() != CSimpleCom::kReceiving; ++i) Run(100);
    ASSERT_EQ(m_line.written.back(), ";1STT;");
    ASSERT_EQ(m_line.GetState(), CSimpleCom::kReceiving);
    const int before = sink.statusCount;
    const std::string reply = "1" + kIdleStatus + ";";
    m_line.Arrive(reply.substr(0, 10));
    Run(600);
    m_line.Arrive(reply.substr(10, 20));
    Run(500);
    EXPECT_EQ(sink.statusCount, before);
    m_line.Arrive(reply.substr(30));
    Run(800);
    EXPECT_EQ(sink.statusCount, before + 1);
}

TEST_F(SimpleComTest, UnitThatStopsAnsweringIsGivenUpAfterThreeTimeoutsOthersStayServed) {
    CRecordingSink quiet, talking;
    auto silent = IdentifiedChannel(0, quiet);
    auto other = IdentifiedChannel(1, talking);
    m_line.responder = [](const std::string& frame) {
        return frame[0] == '0' ? std::string() : HealthyAnswer(frame);
    };
    const size_t first = m_line.written.size();
    const int before = talking.statusCount;
    Run(45000);
    std::vector<uint32_t> asked;
    for (size_t i = first; i < m_line.written.size(); ++i)
        if (m_line.written[i] == ";0STT;") asked.push_back(m_line.writtenAt[i]);
    // The same request three times, each after the 10,000 ms time-out of the one before.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_GE(asked[1] - asked[0], 10000u);
    EXPECT_GE(asked[2] - asked[1], 10000u);
    EXPECT_EQ(quiet.events.back(), "lost");
    EXPECT_EQ(silent->GetIdentState(), CSimpleComChannel::kNotIdentified);
    // Unit 1 was polled between the repetitions and after unit 0 was given up.
    EXPECT_GE(talking.statusCount - before, 20);
    // A command for the lost unit still goes out.
    ASSERT_TRUE(silent->OpenValve(2));
    Run(1000);
    EXPECT_EQ(m_line.CountWritten(";0VAL2O;"), 1);
}

// Replies the line must refuse without writing past its buffer, keeping itself usable: the
// reply counts as no answer, and the next good reply is taken whole.
TEST_F(SimpleComTest, BadRepliesAreRefusedAndTheLineStaysUsable) {
    // The bad replies carry readings of 26; the good ones those of 25.
    const std::string good = kIdleStatus;
    const std::string bad = "26 0CIM0:26 0CIM0:26 0CIM0:26 0CIM0:26 0CIM0:26 0CIM0:";
    struct SCase {
        const char* name;
        std::string reply;
    };
    const SCase cases[] = {
        {"longer than the buffer", "1" + std::string(3000, '7') + ";"},
        // Cut to the buffer's 2,048 characters this would read as a valid status.
        {"longer than the buffer, valid when cut",
         "1" + std::string(2048 - 1 - bad.size(), ' ') + bad + "999;"},
        {"without terminator", "1" + bad},
        {"bytes that are not text",
         "1" + bad.substr(0, 9) + std::string("\0\xff", 2) + bad.substr(9) + ";"},
        {"garbled status", "1" + std::string(bad.size(), '#') + ";"},
        {"five records", "1" + bad.substr(0, 45) + ";"},
    };
    for (const SCase& c : cases) {
        CRecordingSink sink;
        auto channel = IdentifiedChannel(1, sink);
        bool badSent = false;
        m_line.responder = [&](const std::string& frame) -> std::string {
            if (frame != "1STT") return HealthyAnswer(frame);
            if (!badSent) {
                badSent = true;
                return c.reply;
            }
            return "1" + good + ";";
        };
        const int before = sink.statusCount;
        Run(12000);
        EXPECT_TRUE(badSent) << c.name;
        EXPECT_GE(sink.statusCount, before + 1) << c.name;
        for (const auto& r : sink.readings) EXPECT_EQ(r.reading, 25) << c.name;
        EXPECT_EQ(sink.readings.size(), 6u * static_cast<size_t>(sink.statusCount)) << c.name;
        EXPECT_EQ(channel->GetIdentState(), CSimpleComChannel::kIdentified) << c.name;
        m_line.responder = HealthyAnswer;
    }
}

TEST_F(SimpleComTest, BytesNobodyAskedForAreDiscarded) {
    CRecordingSink sink;
    auto channel = IdentifiedChannel(2, sink);
    sink.readings.clear();
    // Bytes that arrive while nothing was asked, or a reply that came after its time-out, are
    // never taken for the answer to the next request.
    for (int i = 0; i < 5; ++i) {
        m_line.Arrive("2" + std::string(kIdleStatus).replace(0, 2, "99") + ";");
        Run(700);
    }
    ASSERT_FALSE(sink.readings.empty());
    for (const auto& r : sink.readings) EXPECT_EQ(r.reading, 25);
}

TEST_F(SimpleComTest, UnitIndexOutsideZeroToNineIsNeverFramedOrRegistered) {
    for (int index : {-1, 10, 57}) {
        CBrennixCom channel(&m_line, index);
        EXPECT_FALSE(channel.Cancel(0)) << index;
        EXPECT_FALSE(channel.QueueRequest("STT", 10000)) << index;
        EXPECT_EQ(channel.GetLine(), nullptr) << index;
    }
    EXPECT_TRUE(m_line.written.empty());
    for (int i = 0; i < CSimpleCom::kChannels; ++i) EXPECT_EQ(m_line.GetChannel(i), nullptr);
    CBrennixCom channel(&m_line, 0);
    EXPECT_FALSE(channel.Cancel(6));
    EXPECT_FALSE(channel.Cancel(-1));
    EXPECT_FALSE(channel.SetTemperature(0, 1000));
    EXPECT_FALSE(channel.QueueCommand("CLR1;0CAN2", 10));
    EXPECT_TRUE(m_line.written.empty());
}

TEST_F(SimpleComTest, FullQueueDropsTheSeventySecondCommand) {
    CBrennixCom channel(&m_line, 5);
    m_line.outputPending = true;  // the line stays busy with the first command
    int taken = 0;
    for (int i = 0; i < 72; ++i) taken += channel.ClearMessage(i % 6) ? 1 : 0;
    EXPECT_EQ(taken, 71);
    EXPECT_EQ(channel.QueuedCount(), 71);
}

TEST_F(SimpleComTest, IdleTurnsVisitTheUnitsInOrder) {
    std::vector<std::unique_ptr<CRecordingSink>> sinks;
    std::vector<std::unique_ptr<CBrennixCom>> channels;
    for (int i = 0; i < 10; ++i) {
        sinks.push_back(std::make_unique<CRecordingSink>());
        channels.push_back(IdentifiedChannel(i, *sinks.back()));
    }
    const size_t first = m_line.written.size();
    Run(20000);
    std::string order;
    for (size_t i = first; i < m_line.written.size(); ++i) order += m_line.written[i].substr(1, 1);
    ASSERT_GE(order.size(), 20u);
    // Each poll goes to the unit after the one served last, round the ten indices.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ((order[i - 1] - '0' + 1) % 10, order[i] - '0') << order;
}

TEST_F(SimpleComTest, CommandsAreFramedAsTheUnitsExpect) {
    CBrennixCom channel(&m_line, 0);
    const std::vector<std::pair<std::function<bool()>, std::string>> cases = {
        {[&] { return channel.SetTemperature(1, 250); }, ";0TMP1250;"},
        {[&] { return channel.SetTemperature(2, 7); }, ";0TMP27;"},
        {[&] { return channel.SetTemperature(2, 45); }, ";0TMP245;"},
        {[&] { return channel.CloseValve(3); }, ";0VAL3C;"},
        {[&] { return channel.OpenValve(3); }, ";0VAL3O;"},
        {[&] { return channel.Skip(5); }, ";0SKP5;"},
        {[&] { return channel.Cancel(4); }, ";0CAN4;"},
        {[&] {
             return channel.SendProgram(0, {{150, 10, 60}, {300, 10, 600}});
         },
         ";0DEG02150 10 60 300 10 600 ;"},
    };
    for (const auto& [act, expected] : cases) {
        EXPECT_TRUE(act()) << expected;
        Run(600);
        EXPECT_EQ(m_line.written.back(), expected);
    }
    EXPECT_FALSE(channel.SendProgram(0, {}));
    EXPECT_FALSE(channel.SendProgram(0, std::vector<CBrennixCom::STriple>(6, {100, 10, 10})));
}

}  // namespace
