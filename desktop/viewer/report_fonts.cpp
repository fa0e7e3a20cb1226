/*
 * Holds one table of default report styles and one set of curve defaults for the whole run, moves
 * both to and from small binary files, and turns a report font into a QFont and a colour. The
 * getters and setters read the matching file on first use, and the setters change memory only, so
 * a new value outlasts the run only after the matching save. Drawing goes through
 * ResolveReportFont, which chooses between the table and the font's own values. The shared tables
 * are not locked.
 */
#include "desktop/viewer/report_fonts.h"

#include <QFile>
#include <array>
#include <cstdlib>
#include <vector>

#include "desktop/core/app_paths.h"
#include "linklib/bytestream.h"

namespace {

constexpr uint16_t kFontFileMagic = 13863;
// One record takes 32 + 4 + 4 + 4 + 3 + 1 = 48 bytes and ten make 480, so a change to the stored
// fields or to kDefaultStyleCount must change this number too.
constexpr uint32_t kFontRecordsSize = 480;
constexpr size_t kFaceBytes = 32;
constexpr size_t kStyleHeaderSize = 16;
constexpr uint16_t kCurveFileMagic = 13398;
constexpr uint32_t kCurveRecordSize = 8;

// Slot 0 stays at the struct's own defaults, with an empty face and size 0. Slots 2 and 5 get bold
// added to the automatic colour flag they already carry.
std::array<SDefaultStyle, kDefaultStyleCount> BuiltInStyles() {
    std::array<SDefaultStyle, kDefaultStyleCount> t;
    const CStr face(u"Microsoft Sans Serif");
    const int32_t sizes[kDefaultStyleCount] = {0, 13, 13, 13, 13, 16, 14, 13, 14, 13};
    for (int i = 1; i < kDefaultStyleCount; ++i) {
        t[static_cast<size_t>(i)].face = face;
        t[static_cast<size_t>(i)].size = sizes[i];
    }
    t[2].styleFlags |= SReportFont::kBold;
    t[5].styleFlags |= SReportFont::kBold;
    return t;
}

struct SStyleTables {
    std::array<SDefaultStyle, kDefaultStyleCount> styles = BuiltInStyles();
    bool stylesTried = false;
    SCurveDefaults curve;
    bool curveTried = false;
};

SStyleTables& Tables() {
    static SStyleTables tables;
    return tables;
}

// Without a program folder the bare name is returned, which QFile resolves against the current
// working directory.
CStr BesideProgram(const char16_t* name) {
    const CStr folder = GetProgramFolder();
    return folder.IsEmpty() ? CStr(name) : folder + u"/" + name;
}

bool ReadWholeFile(const CStr& path, std::vector<uint8_t>& bytes) {
    QFile f(path.ToQString());
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    bytes.assign(data.begin(), data.end());
    return true;
}

bool WriteWholeFile(const CStr& path, const std::vector<uint8_t>& bytes) {
    QFile f(path.ToQString());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const auto size = static_cast<qint64>(bytes.size());
    // The flush counts towards the result because QFile buffers writes, and a full disk may only
    // show when the buffer is written out.
    return f.write(reinterpret_cast<const char*>(bytes.data()), size) == size && f.flush();
}

void EnsureStylesRead() {
    SStyleTables& t = Tables();
    if (t.stylesTried) return;
    // A missing or damaged file is tried once a run; the built-in values stay.
    t.stylesTried = true;
    LoadDefaultFontStyles();
}

}  // namespace

CStr GetDefaultFontStylePath() {
    return BesideProgram(u"font.dta");
}

CStr GetCurveDefaultsPath() {
    return BesideProgram(u"curve.dta");
}

bool LoadDefaultFontStyles() {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(GetDefaultFontStylePath(), bytes)) return false;
    qvx::CByteReader in(bytes);
    const uint16_t magic = in.GetU16();
    const uint16_t count = in.GetU16();
    const uint32_t size = in.GetU32();
    if (!in.Skip(8) || magic != kFontFileMagic || count != kDefaultStyleCount ||
        size != kFontRecordsSize)
        return false;
    // Records are read into a local array, so a file that ends in the middle of a record leaves
    // the table in use untouched.
    std::array<SDefaultStyle, kDefaultStyleCount> read;
    for (SDefaultStyle& s : read) {
        std::string face;
        if (!in.GetFixedText(face, kFaceBytes)) return false;
        s.face = CStr(DecodeWindows1252(face));
        s.size = in.GetI32();
        s.extra = in.GetI32();
        s.angle = in.GetI32();
        s.red = in.GetU8();
        s.green = in.GetU8();
        s.blue = in.GetU8();
        if (!in.Get(s.styleFlags)) return false;
    }
    Tables().styles = read;
    // Marks the file as read when this is called directly, so that a later getter does not load it
    // again over values set in the meantime.
    Tables().stylesTried = true;
    return true;
}

bool SaveDefaultFontStyles() {
    // The first read must come before saving, or the built-in values would replace those in an
    // existing file. The fields below keep the order and widths that LoadDefaultFontStyles
    // expects.
    EnsureStylesRead();
    qvx::CByteWriter out(kStyleHeaderSize + kFontRecordsSize);
    out.PutU16(kFontFileMagic);
    out.PutU16(kDefaultStyleCount);
    out.PutU32(kFontRecordsSize);
    out.PutZeros(8);
    for (const SDefaultStyle& s : Tables().styles) {
        out.PutFixedText(EncodeWindows1252(s.face.Text()), kFaceBytes);
        out.PutI32(s.size);
        out.PutI32(s.extra);
        out.PutI32(s.angle);
        out.PutU8(s.red);
        out.PutU8(s.green);
        out.PutU8(s.blue);
        out.PutU8(s.styleFlags);
    }
    return WriteWholeFile(GetDefaultFontStylePath(), out.Bytes());
}

bool LoadCurveDefaults() {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(GetCurveDefaultsPath(), bytes)) return false;
    qvx::CByteReader in(bytes);
    const uint16_t magic = in.GetU16();
    in.Skip(2);
    const uint32_t size = in.GetU32();
    if (!in.Skip(8) || magic != kCurveFileMagic || size != kCurveRecordSize) return false;
    SCurveDefaults c;
    c.lineWidth = in.GetU16();
    c.fillPattern = in.GetI32();
    if (!in.Get(c.frameLineWidth)) return false;
    Tables().curve = c;
    Tables().curveTried = true;
    return true;
}

bool SaveCurveDefaults() {
    const SCurveDefaults c = GetCurveDefaults();
    // The header takes 2 + 2 + 4 + 8 = 16 bytes and the record 2 + 4 + 2 = 8, which is the size
    // stored as kCurveRecordSize.
    qvx::CByteWriter out(24);
    out.PutU16(kCurveFileMagic);
    out.PutZeros(2);
    out.PutU32(kCurveRecordSize);
    out.PutZeros(8);
    out.PutU16(c.lineWidth);
    out.PutI32(c.fillPattern);
    out.PutU16(c.frameLineWidth);
    return WriteWholeFile(GetCurveDefaultsPath(), out.Bytes());
}

SDefaultStyle GetDefaultStyle(int slot) {
    EnsureStylesRead();
    if (slot < 0 || slot >= kDefaultStyleCount) return SDefaultStyle();
    return Tables().styles[static_cast<size_t>(slot)];
}

void SetDefaultStyle(int slot, const SDefaultStyle& style) {
    EnsureStylesRead();
    if (slot < 0 || slot >= kDefaultStyleCount) return;
    Tables().styles[static_cast<size_t>(slot)] = style;
}

SReportFont GetDefaultFontStyle(int slot) {
    const SDefaultStyle s = GetDefaultStyle(slot);
    SReportFont f;
    f.m_faceName = s.face;
    f.m_size = s.size;
    f.m_spare = s.extra;
    f.m_rotation = s.angle;
    f.m_red = s.red;
    f.m_green = s.green;
    f.m_blue = s.blue;
    f.m_styleBits = s.styleFlags;
    f.m_usesDefaultStyle = false;
    // The field is unsigned, so a negative slot is stored as 0. ResolveReportFont does not look at
    // it while m_usesDefaultStyle is false.
    f.m_defaultStyleSlot = static_cast<uint16_t>(slot < 0 ? 0 : slot);
    return f;
}

SCurveDefaults GetCurveDefaults() {
    SStyleTables& t = Tables();
    if (!t.curveTried) {
        // Set before the load, because a failed load returns without setting it and the file would
        // be tried again on each call.
        t.curveTried = true;
        LoadCurveDefaults();
    }
    return t.curve;
}

void SetCurveDefaults(const SCurveDefaults& defaults) {
    // Called only for its first read of the file; otherwise the next getter would load the file
    // over the values set here.
    GetCurveDefaults();
    Tables().curve = defaults;
}

void ResetReportStyleDefaults() {
    Tables() = SStyleTables();
}

SDefaultStyle ResolveReportFont(const SReportFont& font) {
    SDefaultStyle s;
    if (font.m_usesDefaultStyle) {
        s = GetDefaultStyle(font.m_defaultStyleSlot);
    } else {
        s.face = font.m_faceName;
        s.size = font.m_size;
        s.extra = font.m_spare;
        s.red = font.m_red;
        s.green = font.m_green;
        s.blue = font.m_blue;
        s.styleFlags = font.m_styleBits;
    }
    s.angle = font.m_rotation;
    return s;
}

int ReportFontHeight(int dpiY, int32_t size) {
    // Integer division drops the fraction: 96 dpi and size 13 give 1248 / -100 = -12.
    return (dpiY * size) / -100;
}

QFont ToQFont(const SReportFont& font, int dpiY) {
    const SDefaultStyle s = ResolveReportFont(font);
    QFont f(s.face.ToQString());
    // QFont does not accept a pixel size of 0, so a style of size 0, such as the built-in slot 0,
    // is drawn at 1 pixel.
    f.setPixelSize(std::max(1, std::abs(ReportFontHeight(dpiY, s.size))));
    f.setBold((s.styleFlags & SReportFont::kBold) != 0);
    f.setItalic((s.styleFlags & SReportFont::kItalic) != 0);
    f.setUnderline((s.styleFlags & SReportFont::kUnderline) != 0);
    f.setStrikeOut((s.styleFlags & SReportFont::kStrikeOut) != 0);
    return f;
}

QColor ReportFontColor(const SReportFont& font) {
    const SDefaultStyle s = ResolveReportFont(font);
    if (s.styleFlags & SReportFont::kAutoColor) return QColor(Qt::black);
    return QColor(s.red, s.green, s.blue);
}
