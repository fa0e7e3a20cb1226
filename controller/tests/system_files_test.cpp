// Boot control's system files under a temporary root, and the external gauges' replies.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "controller/bootctrl.h"
#include "controller/extreference.h"
#include "fakes.h"
#include "linklib/comcrc.h"
#include "platform/board/paths.h"

namespace {

// The temporary stream closes at the end of the statement, so the text is on file before the next
// call reads it. Opening truncates earlier content, and binary mode keeps "\r\n" as given.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// CBootControl's caches are static and outlive a fixture, so they are reset on both sides of each
// test; otherwise a value read under one root could answer for the next. The root member is built
// before SetUp and destroyed after TearDown.
class BootControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        CBootControl::ResetCaches();
        qvx::board::MakeParentDirs(qvx::board::kPathAppVersion);
        qvx::board::MakeParentDirs(qvx::board::kPathAppImage);
    }
    void TearDown() override { CBootControl::ResetCaches(); }
    CTempRoot root;
};

TEST_F(BootControlTest, VersionFileIsRewrittenWholeWithoutAnOldTail) {
    WriteFile(root.Path(qvx::board::kPathAppVersion), "a much longer old version text\n");
    CBootControl::SetAppVersion("6573 V5.03 Nov  8 2019");
    // The new text with its newline is 23 bytes against 31 before, so an overwrite without
    // truncation would leave 8 old bytes and fail the exact match.
    EXPECT_EQ(ReadFile(root.Path(qvx::board::kPathAppVersion)), "6573 V5.03 Nov  8 2019\n");
    CBootControl::SetAppVersion(std::string(40, 'v').c_str());
    char buf[64];
    CBootControl::GetAppVer(buf, sizeof buf);
    // Of 40 characters 31 come back although buf has room for 64, so the limit is not the caller's
    // buffer size.
    EXPECT_EQ(std::string(buf), std::string(31, 'v'));
}

TEST_F(BootControlTest, BootVersionFirstLineOnly) {
    char buf[64];
    CBootControl::GetBootVer(buf, sizeof buf);
    EXPECT_STREQ(buf, "");  // missing file: read again next time
    WriteFile(root.Path(qvx::board::kPathBootVersion), "3.00\r\nsecond line\n");
    CBootControl::GetBootVer(buf, sizeof buf);
    EXPECT_STREQ(buf, "3.00");
    // Without this reset, the "3.00" read above could be returned in place of the new file's text.
    CBootControl::ResetCaches();
    WriteFile(root.Path(qvx::board::kPathBootVersion), std::string(40, 'b'));
    CBootControl::GetBootVer(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(31, 'b'));
}

TEST_F(BootControlTest, ApplicationCrcIsComputedOnceUnlessZero) {
    // With no image the result is 0, and that 0 must not be kept: the call after the file is
    // written expects the real CRC with no reset between.
    EXPECT_EQ(CBootControl::GetAppCRC(), 0);
    std::string image(3000, '\0');
    // The cast keeps the low eight bits, so the bytes vary through the image: i = 37 gives 259,
    // stored as 3.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
    WriteFile(root.Path(qvx::board::kPathAppImage), image);
    CCommCRC crc;
    uint16_t expect = crc(image.data(), static_cast<unsigned>(image.size()), 0);
    EXPECT_EQ(CBootControl::GetAppCRC(), expect);
    WriteFile(root.Path(qvx::board::kPathAppImage), "changed");
    EXPECT_EQ(CBootControl::GetAppCRC(), expect);  // cached
}

TEST_F(BootControlTest, BootSelectMarkerAndBroadcastIds) {
    EXPECT_FALSE(CBootControl::IsAppSelected());
    CBootControl::SetBootSelect(true);
    EXPECT_TRUE(CBootControl::IsAppSelected());
    CBootControl::SetBootSelect(false);
    EXPECT_FALSE(CBootControl::IsAppSelected());
    std::string model, serial;
    EXPECT_FALSE(CBootControl::GetBroadcastID(&model, &serial));
    ASSERT_TRUE(CBootControl::SetBroadcastID("6573", "1234"));
    EXPECT_EQ(ReadFile(root.Path(qvx::board::kPathBroadcastId)), "6573\n1234\n");
    // Either half can be asked for alone by passing null for the other.
    EXPECT_TRUE(CBootControl::GetBroadcastID(&model, nullptr));
    EXPECT_EQ(model, "6573");
    EXPECT_TRUE(CBootControl::GetBroadcastID(nullptr, &serial));
    EXPECT_EQ(serial, "1234");
}

TEST(ExternalReference, GaugeReplies) {
    double v = -1;
    // The number starts right after "*0001", and the trailing line end is accepted. Another
    // prefix, nothing after it, or letters there make the parse fail.
    EXPECT_TRUE(CExternalReference::ParsePressureReply("*0001752.3\r\n", v));
    EXPECT_DOUBLE_EQ(v, 752.3);
    EXPECT_FALSE(CExternalReference::ParsePressureReply("*0002752.3", v));
    EXPECT_FALSE(CExternalReference::ParsePressureReply("*0001", v));
    EXPECT_FALSE(CExternalReference::ParsePressureReply("*0001abc", v));
    EXPECT_TRUE(CExternalReference::ParseVacuumReply("*01 2.5E-3\r", v));
    // The vacuum reply is scaled by 1000: 2.5E-3 comes out as 2.5. The next reply differs in
    // lacking the space after "*01" and is refused.
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_FALSE(CExternalReference::ParseVacuumReply("*012.5E-3", v));
}

TEST(ExternalReference, FifthFailureInARowClearsValidity) {
    volatile uint8_t valid = 0;
    volatile double value = 0;
    int failures = 0;
    CExternalReference::Account(true, 752.3, valid, value, failures);
    // Four failures after a success leave both the flag and the last value standing; the fifth
    // clears the flag. A later success sets it again and returns the count to 0, so only an
    // unbroken run adds up.
    for (int i = 0; i < 4; ++i) CExternalReference::Account(false, 0, valid, value, failures);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(value, 752.3);
    CExternalReference::Account(false, 0, valid, value, failures);
    EXPECT_EQ(valid, 0);
    CExternalReference::Account(true, 1.0, valid, value, failures);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(failures, 0);
}

}  // namespace
