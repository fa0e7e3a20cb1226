// The numbered log ring: what a reader gets from a log number on, what pushes out old entries,
// the u16 wrap of the numbers, and clearing.
#include <gtest/gtest.h>

#include <vector>

#include "controller/scrlogm.h"
#include "linklib/semaphore.h"

namespace {

// The members are not in the order of the bytes: in the ring's copy the time lies at 4, between
// number at 2 and code at 8. Parse fills them by position, so a change of order here needs the
// same change there.
struct SEntry {
    uint16_t length, number, code, kind, flag;
    uint32_t time;
    std::vector<uint32_t> values;
};

// Walks the copy from entry to entry by each entry's own length, which counts the 16-byte header
// and the values.
std::vector<SEntry> Parse(const std::vector<uint8_t>& b) {
    std::vector<SEntry> out;
    size_t p = 0;
    auto u16 = [&](size_t o) { return static_cast<uint16_t>(b[o] | (b[o + 1] << 8)); };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | (u16(o + 2) << 16)); };
    while (p + 16 <= b.size()) {
        SEntry e{u16(p), u16(p + 2), u16(p + 8), u16(p + 10), u16(p + 12), u32(p + 4), {}};
        // The values fill the rest of the entry: a length of 24 gives two, at 16 and 20.
        for (size_t v = p + 16; v < p + e.length; v += 4) e.values.push_back(u32(v));
        out.push_back(e);
        p += e.length;
    }
    // A tail too short for a header, or a length running past the end, shows up here.
    EXPECT_EQ(p, b.size()) << "entries do not fill the copy exactly";
    return out;
}

std::vector<uint16_t> Numbers(const std::vector<SEntry>& e) {
    std::vector<uint16_t> n;
    for (const auto& x : e) n.push_back(x.number);
    return n;
}

class LogMonitor : public ::testing::Test {
protected:
    // Each entry takes 16 + 2 * 4 = 24 bytes. The first value and the time start again at every
    // call; only the log numbers go on.
    void Add(int n, uint16_t code = 9) {
        for (int i = 0; i < n; ++i) {
            uint32_t v[2] = {static_cast<uint32_t>(i), 77};
            ASSERT_TRUE(log.AddLog(code, 1, 1, 1000u + static_cast<uint32_t>(i), v, 2));
        }
    }
    // The log is given the semaphore and the ring, so both are declared before it.
    CSemaphore sem;
    char ring[1024] = {};
    CScrLogMonitor log{sem, ring, sizeof ring};
};

TEST_F(LogMonitor, EntriesCarryTheirLayout) {
    uint32_t v[1] = {0x11223344};
    ASSERT_TRUE(log.AddLog(5, 7, 0, 123456, v, 1));
    auto e = Parse(log.CopyData(0));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].length, 20);
    EXPECT_EQ(e[0].number, 0);
    EXPECT_EQ(e[0].time, 123456u);
    EXPECT_EQ(e[0].code, 5);
    EXPECT_EQ(e[0].kind, 7);
    EXPECT_EQ(e[0].flag, 0);
    EXPECT_EQ(e[0].values, std::vector<uint32_t>({0x11223344}));
    EXPECT_EQ(sem.GetValue(), 1) << "the semaphore was not given back";
}

TEST_F(LogMonitor, ReaderDropsWhatItHasSeenAndNeverTheNewest) {
    Add(10);
    log.CopyData(5);  // 0-4 seen
    EXPECT_EQ(Numbers(Parse(log.CopyData(7))), std::vector<uint16_t>({7, 8, 9}));
    // Number 10 is not written yet, so nothing is dropped and all that is left comes back.
    EXPECT_EQ(Numbers(Parse(log.CopyData(10))), std::vector<uint16_t>({7, 8, 9}));
    EXPECT_EQ(Numbers(Parse(log.CopyData(9))), std::vector<uint16_t>({9}));
    // After CopyData(9) only the newest entry remains, and a number far ahead does not remove it.
    EXPECT_EQ(Numbers(Parse(log.CopyData(500))), std::vector<uint16_t>({9}));
}

TEST_F(LogMonitor, OldEntriesArePushedOutWhenTheRingIsFull) {
    // 24-byte entries in a 1,024-byte ring: at most 42 fit.
    Add(200);
    auto e = Parse(log.CopyData(0));
    ASSERT_FALSE(e.empty());
    EXPECT_LT(e.size(), 43u);
    EXPECT_EQ(e.back().number, 199);
    // Number 0 was pushed out long ago, so the copy starts at the oldest entry still held.
    EXPECT_EQ(e.front().number, log.OldestLogNumber());
    for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i].number, e[i - 1].number + 1);
}

TEST_F(LogMonitor, EntriesOfMixedSizesSurviveManyWraps) {
    for (int i = 0; i < 3000; ++i) {
        // Entries run from 16 to 64 bytes. The number equals i, so number % 13 tells how many
        // values an entry must have.
        std::vector<uint32_t> v(static_cast<size_t>(i % 13), static_cast<uint32_t>(i));
        ASSERT_TRUE(log.AddLog(1, 1, 1, 0, v.data(), static_cast<uint16_t>(v.size())));
        if (i % 7 == 0) {
            // At i = 0 this asks for 65533, which no entry has, and the newest must still come
            // back.
            auto e = Parse(log.CopyData(static_cast<uint16_t>(i - 3)));
            ASSERT_FALSE(e.empty());
            EXPECT_EQ(e.back().number, static_cast<uint16_t>(i));
            for (const auto& x : e)
                EXPECT_EQ(x.values.size(), static_cast<size_t>(x.number % 13)) << x.number;
        }
    }
}

TEST_F(LogMonitor, NumbersWrapWithoutLosingTheOrder) {
    for (int i = 0; i < 65530; ++i) {
        ASSERT_TRUE(log.AddLog(1, 1, 1, 0, nullptr, 0));
        // Thirty entries of 16 bytes take 480, so regular reading keeps the ring from filling up.
        if (i % 30 == 0) log.CopyData(static_cast<uint16_t>(i));
    }
    log.CopyData(65529);
    Add(10);  // 65530 .. 65535, 0 .. 3
    EXPECT_EQ(Numbers(Parse(log.CopyData(65534))),
              std::vector<uint16_t>({65534, 65535, 0, 1, 2, 3}));
    // Drops 65534, 65535 and 0: age decides, not the size of the number.
    EXPECT_EQ(Numbers(Parse(log.CopyData(1))), std::vector<uint16_t>({1, 2, 3}));
}

TEST_F(LogMonitor, ClearAllMessagesEmptiesTheRingAndNumberingGoesOn) {
    Add(5);
    log.ClearAllMessages();
    EXPECT_TRUE(log.CopyData(0).empty());
    // In an empty ring the oldest number equals the next one to be given.
    EXPECT_EQ(log.OldestLogNumber(), 5);
    EXPECT_EQ(log.NextLogNumber(), 5);
    Add(1);
    EXPECT_EQ(Numbers(Parse(log.CopyData(0))), std::vector<uint16_t>({5}));
}

}  // namespace
