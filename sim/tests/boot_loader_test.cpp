// The module's boot loader dialogue, played as the controller's firmware programmer plays it.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/devices.h"
#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

// Byte i is (i * 37 + 11) mod 256, so the image starts 0B, 30, 55 and is the same on each run; as
// 37 is odd, 256 different values come before it repeats.
std::vector<uint8_t> SomeFirmware(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    return bytes;
}

// The programmer's dialogue; returns false at the first check that fails.
bool Program(CBench& b, const std::string& image, std::string* failedAt = nullptr) {
    // Looks for the expected text anywhere in the reply, so an echo or prompt around it does no
    // harm; on a miss the command sent goes into failedAt.
    auto step = [&](const std::string& text, const std::string& expect) {
        std::string reply = b.Send(text);
        if (reply.find(expect) == std::string::npos) {
            if (failedAt) *failedAt = text;
            return false;
        }
        return true;
    };
    if (!step("\r", "Ver")) return false;
    if (!step("E", "E\r\n") || !step("RWFB15", "\r\n") || !step("RWFC65", "\r\n") ||
        !step("RWFD56", "\r\n") || !step("RRFB", "15") || !step("RRFC", "65") ||
        !step("RRFD", "56"))
        return false;
    char cmd[16];
    // Clears 248 pages of 128 bytes, CP0000 to CP7B80 (31616 = 247 * 128), before any record is
    // loaded.
    for (int page = 0; page <= 31616; page += 128) {
        std::snprintf(cmd, sizeof cmd, "CP%04X", page);
        if (!step(cmd, "ok")) return false;
    }
    if (!step("M8000", "ok")) return false;
    b.Send("L");
    // The loader's answers wait in the port until the programmer reads one character before
    // each new record.
    std::string received;
    // Stops one character short so that image[i + 1] exists; the last character is sent after the
    // loop, since its answer is the closing T and not a dot.
    for (size_t i = 0; i + 1 < image.size(); ++i) {
        received += b.Send(std::string(1, image[i]));
        // A colon coming next means that a record has just ended. One dot is taken per record, so
        // a refusal such as X fails here, and a surplus answer stays in received and spoils the
        // final comparison with T.
        if (image[i + 1] == ':') {
            if (received.empty() || received[0] != '.') {
                if (failedAt) *failedAt = "record ending at " + std::to_string(i);
                return false;
            }
            received.erase(0, 1);
        }
    }
    received += b.Send(std::string(1, image.back()));
    if (received != "T" && failedAt) *failedAt = "end: " + received;
    return received == "T";
}

TEST(BootLoader, GoodImageIsTakenAndTheNewApplicationRunsAfterReset) {
    SScenario s;
    s.firmware = "6573,0.9";
    CBench b(s);
    CInterconnectDevice interconnect(b.board);
    EXPECT_EQ(b.Send("0QRY;"), "0QRY6573,0.9;");
    EXPECT_EQ(interconnect.Receive("1", b.now), "1");
    EXPECT_TRUE(b.board.InLoader());
    std::string failedAt;
    EXPECT_TRUE(Program(b, MakeIntelHex(SomeFirmware(2000), 0), &failedAt)) << failedAt;
    EXPECT_EQ(interconnect.Receive("2", b.now), "2");
    EXPECT_EQ(b.Send("0QRY;"), "0QRY6573,1.0;");
}

TEST(BootLoader, CorruptedRecordChecksumIsRefusedAndLeavesNoApplication) {
    CBench b;
    b.board.ResetIntoLoader(b.now);
    std::string image = MakeIntelHex(SomeFirmware(200), 0);
    // Change one data digit of the third record: its checksum no longer fits.
    size_t third = image.find(':', image.find(':', image.find(':') + 1) + 1);
    // Data starts 9 characters after the colon (2 length, 4 address and 2 type digits follow it),
    // so offset 12 is the low digit of the second data byte. The swap changes it whatever it was.
    image[third + 12] = image[third + 12] == '0' ? '1' : '0';
    std::string failedAt;
    EXPECT_FALSE(Program(b, image, &failedAt));
    // The index just before the fourth colon shows that the first two records passed and the third
    // was refused.
    EXPECT_EQ(failedAt, "record ending at " + std::to_string(image.find(':', third + 1) - 1));
    b.board.ResetIntoApplication(b.now);
    EXPECT_FALSE(b.board.HasApplication());
    EXPECT_EQ(b.Send("0QRY;"), "");
}

TEST(BootLoader, RecordWithNonHexCharacterIsRefused) {
    CBench b;
    b.board.ResetIntoLoader(b.now);
    std::string image = MakeIntelHex(SomeFirmware(64), 0);
    image[5] = 'G';
    EXPECT_FALSE(Program(b, image));
}

TEST(BootLoader, RegisterNotWrittenReadsBackAsZero) {
    CBench b;
    b.board.ResetIntoLoader(b.now);
    EXPECT_NE(b.Send("\r").find("Ver"), std::string::npos);
    EXPECT_EQ(b.Send("RRFC"), "00\r\n>");
    EXPECT_EQ(b.Send("RWFC41"), "\r\n>");
    EXPECT_EQ(b.Send("RRFC"), "41\r\n>");
}

TEST(BootLoader, LoadingWithoutEraseIsRefused) {
    CBench b;
    b.board.ResetIntoLoader(b.now);
    b.Send("L");
    // The record's checksum is right (01 + FF = 100 hex, low byte 0), so the X is not about that.
    EXPECT_EQ(b.Send(":0100000000FF"), "X");
}

TEST(BootLoader, OneRecordImageIsAcknowledgedOnlyByTheFinalT) {
    CBench b;
    b.board.ResetIntoLoader(b.now);
    EXPECT_EQ(b.Send("CP0000"), "ok\r\n>");
    EXPECT_EQ(b.Send("M8000"), "ok\r\n>");
    EXPECT_EQ(b.Send("L"), "");
    // The end record lacks its last checksum digit, so nothing is answered until the F below
    // completes it.
    EXPECT_EQ(b.Send(":00000001F"), "");
    EXPECT_EQ(b.Send("F"), "T");
    EXPECT_TRUE(b.board.HasApplication());
}

TEST(BootLoader, ChainLinesAreNotAnsweredWhileInTheLoader) {
    CBench b;
    b.board.ResetIntoLoader(b.now);
    EXPECT_EQ(b.Send("0QRY;"), "");
    EXPECT_EQ(b.Send("0GTS;"), "");
}

}  // namespace
}  // namespace qvx::sim::test
