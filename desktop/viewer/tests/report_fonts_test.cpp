// The default style file and the curve defaults beside the program, and how report fonts resolve.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/viewer/report_fonts.h"
#include "linklib/bytestream.h"

namespace {

// Tests the default font styles and curve defaults kept in files beside the program, and how
// report fonts draw on them. The fixture points the program path into a temporary folder, so
// saving and loading touch only files there. The defaults are held in memory, so a test that wants
// to see the file's content sets, saves, resets and only then reads again.
class ReportFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The old path must be kept before it is replaced, and the reset must follow the new path,
        // or defaults from the former folder could remain in memory.
        saved = GetProgramFilePath();
        SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
        ResetReportStyleDefaults();
    }
    void TearDown() override {
        // The path goes back before the reset, so that a later first use reads from the real
        // folder and not from the temporary one.
        SetProgramFilePath(saved);
        ResetReportStyleDefaults();
    }
    void WriteBytes(const CStr& path, const std::vector<uint8_t>& bytes) {
        QFile f(path.ToQString());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    std::vector<uint8_t> ReadBytes(const CStr& path) {
        QFile f(path.ToQString());
        // An ASSERT cannot stand here, since it returns without a value and this function has one
        // to return.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray a = f.readAll();
        return std::vector<uint8_t>(a.begin(), a.end());
    }

    QTemporaryDir dir;
    CStr saved;
};

}  // namespace

TEST_F(ReportFontsTest, BuiltInTableWithoutAFile) {
    EXPECT_EQ(GetDefaultStyle(0).face, CStr());
    EXPECT_EQ(GetDefaultStyle(5).size, 16);
    EXPECT_EQ(GetDefaultStyle(5).styleFlags, 0x21);
    EXPECT_EQ(GetDefaultStyle(2).styleFlags, 0x21);
    EXPECT_EQ(GetDefaultStyle(8).size, 14);
    EXPECT_EQ(GetDefaultStyle(9).styleFlags, 0x20);
    EXPECT_EQ(GetCurveDefaults(), SCurveDefaults());
    EXPECT_EQ(GetCurveDefaults().lineWidth, 2);
}

TEST_F(ReportFontsTest, StylesSurviveTheFileByteForByte) {
    SDefaultStyle s;
    s.face = CStr(std::u16string(32, u'A'));  // exactly the field width: no terminating zero
    s.size = 21;
    s.extra = -7;
    s.angle = 450;
    s.red = 0x11;
    s.green = 0x22;
    s.blue = 0x33;
    s.styleFlags = 0x06;
    SetDefaultStyle(3, s);
    ASSERT_TRUE(SaveDefaultFontStyles());
    const std::vector<uint8_t> bytes = ReadBytes(GetDefaultFontStylePath());
    // A header of 16 bytes and ten records of 48 make 496. Record 3 therefore starts at 16 + 144 =
    // 160, its face fills bytes 0 to 31 at one byte a character, and colour and flags are its last
    // four bytes.
    ASSERT_EQ(bytes.size(), 496u);
    const size_t at = 16 + 3 * 48;
    EXPECT_EQ(bytes[at + 31], 'A');
    EXPECT_EQ(bytes[at + 44], 0x11);
    EXPECT_EQ(bytes[at + 45], 0x22);
    EXPECT_EQ(bytes[at + 46], 0x33);
    EXPECT_EQ(bytes[at + 47], 0x06);

    // Without the reset the comparison would only see the style still in memory.
    ResetReportStyleDefaults();
    EXPECT_EQ(GetDefaultStyle(3), s) << "read on first use";
    EXPECT_EQ(GetDefaultStyle(5).size, 16);
}

TEST_F(ReportFontsTest, DamagedStyleFilesLeaveTheTableAlone) {
    SDefaultStyle s;
    s.face = CStr(u"Other");
    s.size = 40;
    SetDefaultStyle(1, s);
    ASSERT_TRUE(SaveDefaultFontStyles());
    const std::vector<uint8_t> good = ReadBytes(GetDefaultFontStylePath());
    // A cut of 0 keeps the full length, and writing good[0] at offset 0 changes nothing, so each
    // case has a single fault. The records take 480 bytes, 0x1E0, so a low byte of 0xE1 claims
    // 481; 495 is one byte short.
    struct SCase {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t cut;
    } cases[] = {
        {"magic", 0, 0x00, 0},           {"count 9", 2, 9, 0},
        {"records size", 4, 0xE1, 0},    {"short file", 0, good[0], 495},
        {"header only", 0, good[0], 16},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.offset] = c.value;
        if (c.cut) bad.resize(c.cut);
        WriteBytes(GetDefaultFontStylePath(), bad);
        ResetReportStyleDefaults();
        EXPECT_FALSE(LoadDefaultFontStyles()) << c.what;
        // The file holds 40 for this slot, so 13 shows that nothing of a rejected file was taken
        // over.
        EXPECT_EQ(GetDefaultStyle(1).size, 13) << c.what << ": the built-in table stays";
    }
}

TEST_F(ReportFontsTest, CurveDefaultsRoundTripAndRejectAWrongHeader) {
    SCurveDefaults c{3, -1, 4};
    SetCurveDefaults(c);
    ASSERT_TRUE(SaveCurveDefaults());
    std::vector<uint8_t> bytes = ReadBytes(GetCurveDefaultsPath());
    ASSERT_EQ(bytes.size(), 24u);
    ResetReportStyleDefaults();
    EXPECT_EQ(GetCurveDefaults(), c);

    bytes[4] = 9;  // record size
    WriteBytes(GetCurveDefaultsPath(), bytes);
    // The reset makes the next call read the altered file, whose wrong record size must discard
    // all three values.
    ResetReportStyleDefaults();
    EXPECT_EQ(GetCurveDefaults(), SCurveDefaults());
}

TEST_F(ReportFontsTest, FontsResolveThroughTheTableButKeepTheirAngle) {
    SReportFont f = SReportFont::WithSlot(5);
    f.m_rotation = 900;
    const SDefaultStyle r = ResolveReportFont(f);
    EXPECT_EQ(r.size, 16);
    EXPECT_EQ(r.angle, 900) << "the font's own angle, whatever the style holds";
    // 16 x 96 / 100 is 15.36, hence 15 pixels; the height is negative here, while the QFont takes
    // it as a positive pixel size.
    EXPECT_EQ(ReportFontHeight(96, r.size), -15);
    const QFont q = ToQFont(f, 96);
    EXPECT_TRUE(q.bold());
    EXPECT_EQ(q.pixelSize(), 15);

    SReportFont own;
    own.m_usesDefaultStyle = false;
    own.m_red = 200;
    own.m_styleBits = SReportFont::kItalic;  // no automatic colour
    EXPECT_EQ(ReportFontColor(own), QColor(200, 0, 0));
    // Automatic colour wins over the font's own red of 200.
    own.m_styleBits |= SReportFont::kAutoColor;
    EXPECT_EQ(ReportFontColor(own), QColor(Qt::black));

    // The slot comes back as a font with its values written out, no longer referring to the table.
    const SReportFont slot = GetDefaultFontStyle(6);
    EXPECT_FALSE(slot.m_usesDefaultStyle);
    EXPECT_EQ(slot.m_size, 14);
}
