// The status reply grammar: six records, each ended by ':', nothing after the sixth.
#include <gtest/gtest.h>

#include "desktop/prep/flowgas/brennix_com.h"

namespace {

std::string Six(const std::string& record) {
    std::string out;
    for (int i = 0; i < 6; ++i) out += record + ":";
    return out;
}

TEST(BrennixStatus, ReadsEveryFieldOfARecord) {
    const auto ports = ParseBrennixStatus("245 250OD1S12MS1 37:" + Six("20 0CIM0").substr(9));
    ASSERT_TRUE(ports);
    const SBrennixPortStatus& p = (*ports)[0];
    EXPECT_EQ(p.reading, 245);
    EXPECT_EQ(p.setPoint, 250);
    EXPECT_EQ(p.valveOpen, 1);
    EXPECT_EQ(p.phase, 2);
    EXPECT_EQ(p.step, 1);
    EXPECT_EQ(p.minutes, 12);
    EXPECT_EQ(p.message, 'S');
    EXPECT_EQ(p.numbers[0], 1);
    EXPECT_EQ(p.numbers[1], 37);
    EXPECT_EQ((*ports)[1].phase, 0);
    EXPECT_EQ((*ports)[1].valveOpen, 0);
}

TEST(BrennixStatus, AcceptsAndRefusesByTheNumberAndLetterRules) {
    struct SCase {
        std::string text;
        bool valid;
    };
    const SCase cases[] = {
        {Six("25 0CIM0"), true},
        {Six("  25   0CIM0"), true},  // blanks before numbers
        {Six("OIM0"), true},          // missing numbers read as 0
        {Six("25 0CD3RMK2 9"), true},
        {Six("25 0CCMT180 175 42"), true},
        {Six("25 0CIMF7"), true},
        {Six("99999 0CIM0"), true},
        {Six("25 0CIM0").substr(0, 45), false},  // five records
        {Six("25 01CIM0"), false},               // leading zero
        {Six("25 0 CIM0"), false},               // blank before the valve letter
        {Six("123456 0CIM0"), false},            // six digits
        {Six("25 0XIM0"), false},                // no valve letter
        {Six("25 0CD1M0"), false},               // 'D' without R or S
        {Six("25 0CIMZ1"), false},               // unknown message
        {Six("25 0CIM0") + "x", false},          // text after the sixth record
        {Six("25 0CIM0").substr(0, 53), false},  // last ':' missing
        {"", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ParseBrennixStatus(c.text).has_value(), c.valid) << c.text;
}

TEST(BrennixStatus, KeepsTheLow16BitsOfAFiveDigitValue) {
    const auto ports = ParseBrennixStatus(Six("70000 0CIM0"));
    ASSERT_TRUE(ports);
    EXPECT_EQ((*ports)[0].reading, 70000 - 65536);
}

// The message slots carry their numbers in the order the sink names them.
class COrderSink : public CBrennixSnk {
public:
    void OnPortMessageT(uint16_t p, uint16_t m, uint16_t t1, uint16_t t2) override {
        if (p == 0) got = {m, t1, t2};
    }
    void OnPortMessageK(uint16_t p, uint16_t m) override {
        if (p == 1) kMinute = m;
    }
    std::array<uint16_t, 3> got{};
    uint16_t kMinute = 0;
};

TEST(BrennixStatus, MessageTReportsMinuteThenBothTemperatures) {
    CBrennixCom channel(nullptr, 0);
    COrderSink sink;
    channel.SetOwner(&sink);
    channel.OnStatus("25 0CIMT180 175 42:25 0CIMK3 17:" + Six("25 0CIM0").substr(0, 36));
    EXPECT_EQ(sink.got, (std::array<uint16_t, 3>{42, 180, 175}));
    EXPECT_EQ(sink.kMinute, 17);
}

}  // namespace
