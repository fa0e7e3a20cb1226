#include "desktop/viewer/xls_workbook.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "desktop/viewer/compound_file.h"
#include "linklib/bytestream.h"

namespace {

enum : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kFormat = 0x041E,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kWindow2 = 0x023E,
};

enum : uint16_t { kGlobalsSubstream = 0x0005, kWorksheetSubstream = 0x0010 };

// The most data one record carries; a longer string table goes on in CONTINUE records.
constexpr size_t kMaxRecordData = 8224;
// Texts are stored as UTF-16, which the code page of the workbook says.
constexpr uint16_t kCodepageUtf16 = 1200;
// The workbook's built-in styles take the first 15 formats; the 16th is the one every cell uses.
constexpr int kStyleFormats = 15;
constexpr uint16_t kCellFormat = 15;
// Number formats of a workbook's own start at this index (the lower ones are built in); each has
// a cell format of its own after the default one.
constexpr uint16_t kFirstOwnFormat = 164;
// A workbook holds at most this many cell formats of its own, besides the built-in ones.
constexpr size_t kMaxOwnFormats = 4000;
// The flag of a string stored in 16-bit characters.
constexpr uint8_t kHighByteChars = 0x01;

// One record: type, data length, data. The length is filled in by End.
class CRecord {
public:
    CRecord(qvx::CByteWriter& w, uint16_t type) : m_w(w) { Begin(type); }
    ~CRecord() { End(); }
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    // Room left for data in this record.
    size_t Room() const { return kMaxRecordData - (m_w.Size() - m_start - 4); }
    // Where the next byte goes, counted from the record's first byte (its type).
    size_t OffsetInRecord() const { return m_w.Size() - m_start; }
    // Ends this record and goes on in a CONTINUE record.
    void Continue() {
        End();
        Begin(kContinue);
    }

private:
    void Begin(uint16_t type) {
        m_start = m_w.Size();
        m_w.PutU16(type);
        m_w.PutU16(0);
    }
    void End() {
        m_w.PutAt<uint16_t>(m_start + 2, static_cast<uint16_t>(m_w.Size() - m_start - 4));
    }

    qvx::CByteWriter& m_w;
    size_t m_start = 0;
};

void PutBof(qvx::CByteWriter& w, uint16_t substream) {
    CRecord r(w, kBof);
    w.PutU16(0x0600);  // BIFF8
    w.PutU16(substream);
    w.PutU16(0x0DBB);  // build and year of the writing program, as Excel 97 wrote them
    w.PutU16(0x07CC);
    w.PutU32(0);  // file history: nothing to say
    w.PutU32(6);  // lowest version that reads the file: BIFF8
}

void PutEof(qvx::CByteWriter& w) {
    CRecord r(w, kEof);
}

// A short name: 8-bit count, then the characters as UTF-16.
void PutShortText(qvx::CByteWriter& w, std::u16string_view text) {
    w.PutU8(static_cast<uint8_t>(text.size()));
    w.PutU8(kHighByteChars);
    for (char16_t c : text) w.PutU16(c);
}

void PutFont(qvx::CByteWriter& w) {
    CRecord r(w, kFont);
    w.PutU16(200);     // height in twips: 10 points
    w.PutU16(0);       // not italic, struck out, outlined or shadowed
    w.PutU16(0x7FFF);  // the window's text colour
    w.PutU16(400);     // normal weight
    w.PutU16(0);       // no super- or subscript
    w.PutU8(0);        // no underline
    w.PutU8(0);        // family: any
    w.PutU8(0);        // character set: ANSI
    w.PutU8(0);
    PutShortText(w, u"Arial");
}

void PutXf(qvx::CByteWriter& w, bool style, uint8_t usedAttributes, uint16_t numberFormat = 0) {
    CRecord r(w, kXf);
    w.PutU16(0);             // font
    w.PutU16(numberFormat);  // 0: General
    // Locked; a style has no parent (0xFFF), a cell's parent is the Normal style (0).
    w.PutU16(style ? 0xFFF5 : 0x0001);
    w.PutU8(0x20);  // aligned to the bottom, horizontally as the value says
    w.PutU8(0);     // not rotated
    w.PutU8(0);     // no indent
    w.PutU8(usedAttributes);
    w.PutU32(0);  // no borders
    w.PutU32(0);
    // Pattern colours: the window's text and background colours.
    w.PutU16(0x40 | 0x41 << 7);
}

// A number format: its index, then its code as a string of 16-bit characters.
void PutFormat(qvx::CByteWriter& w, uint16_t index, std::u16string_view code) {
    CRecord r(w, kFormat);
    w.PutU16(index);
    w.PutU16(static_cast<uint16_t>(code.size()));
    w.PutU8(kHighByteChars);
    for (char16_t c : code) w.PutU16(c);
}

}  // namespace

bool CXlsWorkbook::SetNumber(int row, int column, double value, std::u16string_view format) {
    if (!Inside(row, column)) return false;
    const uint32_t key = Key(row, column);
    Value& v = m_cells[key];
    if (std::isfinite(value))
        v = value;
    else
        v = std::monostate{};
    // A format code is short: a longer one is no format of ours and the cell keeps the general.
    uint16_t entry = 0;
    if (!format.empty() && format.size() <= 255) {
        auto it = std::find(m_formats.begin(), m_formats.end(), format);
        if (it != m_formats.end()) {
            entry = static_cast<uint16_t>(it - m_formats.begin() + 1);
        } else if (m_formats.size() < kMaxOwnFormats) {
            m_formats.emplace_back(format);
            entry = static_cast<uint16_t>(m_formats.size());
        }
    }
    if (entry != 0)
        m_cellFormats[key] = entry;
    else
        m_cellFormats.erase(key);
    return true;
}

std::u16string CXlsWorkbook::CellFormat(int row, int column) const {
    if (!Inside(row, column)) return {};
    auto it = m_cellFormats.find(Key(row, column));
    return it == m_cellFormats.end() ? std::u16string() : m_formats[it->second - 1];
}

bool CXlsWorkbook::SetText(int row, int column, std::u16string_view text) {
    if (!Inside(row, column)) return false;
    m_cellFormats.erase(Key(row, column));
    if (text.size() > kMaxTextLength) {
        size_t cut = kMaxTextLength;
        // Not between the two halves of a character outside the basic plane.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        text = text.substr(0, cut);
    }
    m_cells[Key(row, column)] = std::u16string(text);
    return true;
}

const CXlsWorkbook::Value* CXlsWorkbook::Cell(int row, int column) const {
    if (!Inside(row, column)) return nullptr;
    auto it = m_cells.find(Key(row, column));
    return it == m_cells.end() ? nullptr : &it->second;
}

std::vector<uint8_t> CXlsWorkbook::WorkbookStream() const {
    // The string table: each text once, in the order the cells first use it.
    std::vector<const std::u16string*> strings;
    std::unordered_map<std::u16string_view, uint32_t> index;
    uint32_t textCells = 0;
    for (const auto& [key, value] : m_cells) {
        if (const auto* text = std::get_if<std::u16string>(&value)) {
            ++textCells;
            if (index.emplace(*text, static_cast<uint32_t>(strings.size())).second)
                strings.push_back(text);
        }
    }

    qvx::CByteWriter w;
    PutBof(w, kGlobalsSubstream);
    {
        CRecord r(w, kCodepage);
        w.PutU16(kCodepageUtf16);
    }
    {
        CRecord r(w, kWindow1);
        w.PutU16(0);  // place and size of the workbook's window, in twips
        w.PutU16(0);
        w.PutU16(0x4000);
        w.PutU16(0x2000);
        w.PutU16(0x0038);  // scroll bars and sheet tabs shown
        w.PutU16(0);       // the first sheet is the active one
        w.PutU16(0);       // and the first tab shown
        w.PutU16(1);       // one sheet selected
        w.PutU16(600);     // tab bar: 60 % of the scroll bar's width
    }
    // The workbook's standard fonts take the indexes 0 to 3 (4 is never used); the styles below
    // refer to the first only.
    for (int i = 0; i < 4; ++i) PutFont(w);
    for (size_t i = 0; i < m_formats.size(); ++i)
        PutFormat(w, static_cast<uint16_t>(kFirstOwnFormat + i), m_formats[i]);
    // The built-in styles' formats: Normal uses every attribute of its own, the others take
    // theirs from Normal.
    for (int i = 0; i < kStyleFormats; ++i) PutXf(w, true, i == 0 ? 0x00 : 0xF4);
    PutXf(w, false, 0x00);
    // A cell format for each number format; it sets the number format of its own (0x04).
    for (size_t i = 0; i < m_formats.size(); ++i)
        PutXf(w, false, 0x04, static_cast<uint16_t>(kFirstOwnFormat + i));
    {
        CRecord r(w, kStyle);
        w.PutU16(0x8000);  // built-in style on format 0
        w.PutU8(0);        // Normal
        w.PutU8(0xFF);
    }
    size_t sheetOffsetAt = 0;
    {
        CRecord r(w, kBoundSheet);
        sheetOffsetAt = w.Size();
        w.PutU32(0);  // where the sheet begins in the stream, known once the globals are written
        w.PutU8(0);   // visible
        w.PutU8(0);   // a worksheet
        PutShortText(w, std::u16string_view(m_sheetName).substr(0, 31));
    }

    // The string table, continued past the record limit. A string's count and flags never part
    // from its first character; a string's characters that go on in the next record are led by
    // the flags again.
    struct SBucket {
        uint32_t streamOffset;
        uint16_t recordOffset;
    };
    std::vector<SBucket> buckets;
    // Readers find strings from every `stringsPerBucket`-th one on; at most 128 such entries.
    const size_t stringsPerBucket = std::max<size_t>(8, strings.size() / 128 + 1);
    {
        CRecord r(w, kSst);
        w.PutU32(textCells);
        w.PutU32(static_cast<uint32_t>(strings.size()));
        for (size_t i = 0; i < strings.size(); ++i) {
            const std::u16string& s = *strings[i];
            if (r.Room() < (s.empty() ? 3u : 5u)) r.Continue();
            if (i % stringsPerBucket == 0)
                buckets.push_back(
                    {static_cast<uint32_t>(w.Size()), static_cast<uint16_t>(r.OffsetInRecord())});
            w.PutU16(static_cast<uint16_t>(s.size()));
            w.PutU8(kHighByteChars);
            size_t done = 0;
            while (done < s.size()) {
                if (r.Room() < 2) {
                    r.Continue();
                    w.PutU8(kHighByteChars);
                }
                const size_t n = std::min(r.Room() / 2, s.size() - done);
                for (size_t k = 0; k < n; ++k) w.PutU16(s[done + k]);
                done += n;
            }
        }
    }
    {
        CRecord r(w, kExtSst);
        w.PutU16(static_cast<uint16_t>(stringsPerBucket));
        for (const SBucket& b : buckets) {
            w.PutU32(b.streamOffset);
            w.PutU16(b.recordOffset);
            w.PutU16(0);
        }
    }
    PutEof(w);

    w.PutAt<uint32_t>(sheetOffsetAt, static_cast<uint32_t>(w.Size()));
    PutBof(w, kWorksheetSubstream);
    {
        CRecord r(w, kDimensions);
        uint32_t firstRow = 0, endRow = 0;
        uint16_t firstColumn = 0, endColumn = 0;
        if (!m_cells.empty()) {
            firstRow = m_cells.begin()->first >> 8;
            endRow = (m_cells.rbegin()->first >> 8) + 1;
            firstColumn = kMaxColumn;
            for (const auto& [key, value] : m_cells) {
                firstColumn = std::min<uint16_t>(firstColumn, key & 0xFF);
                endColumn = std::max<uint16_t>(endColumn, (key & 0xFF) + 1);
            }
        }
        w.PutU32(firstRow);
        w.PutU32(endRow);
        w.PutU16(firstColumn);
        w.PutU16(endColumn);
        w.PutU16(0);
    }
    for (const auto& [key, value] : m_cells) {
        const auto row = static_cast<uint16_t>(key >> 8);
        const auto column = static_cast<uint16_t>(key & 0xFF);
        if (const auto* number = std::get_if<double>(&value)) {
            const auto own = m_cellFormats.find(key);
            CRecord r(w, kNumber);
            w.PutU16(row);
            w.PutU16(column);
            w.PutU16(own == m_cellFormats.end() ? kCellFormat
                                                : static_cast<uint16_t>(kCellFormat + own->second));
            w.PutF64(*number);
        } else if (const auto* text = std::get_if<std::u16string>(&value)) {
            CRecord r(w, kLabelSst);
            w.PutU16(row);
            w.PutU16(column);
            w.PutU16(kCellFormat);
            w.PutU32(index.at(*text));
        } else {
            CRecord r(w, kBlank);
            w.PutU16(row);
            w.PutU16(column);
            w.PutU16(kCellFormat);
        }
    }
    {
        CRecord r(w, kWindow2);
        // Grid lines, row and column headings, zero values and outline symbols shown in the
        // default colours; the sheet is selected and the one shown.
        w.PutU16(0x06B6);
        w.PutU16(0);   // first row shown
        w.PutU16(0);   // first column shown
        w.PutU16(64);  // grid line colour: the default
        w.PutU16(0);
        w.PutU16(0);  // zoom of page break preview and of the normal view: the defaults
        w.PutU16(0);
        w.PutU32(0);
    }
    PutEof(w);
    return w.Take();
}

std::vector<uint8_t> CXlsWorkbook::Save() const {
    return CompoundFileWithStream(u"Workbook", WorkbookStream());
}
