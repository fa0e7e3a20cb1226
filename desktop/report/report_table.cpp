/*
 * Holds a report table: data columns of texts or numbers, and entries that say how each column is
 * titled, formatted and sized. It writes the table to a binary stream, to XML and to spreadsheet
 * cells. Entries point to columns they do not own and remember their id and title, so that
 * BindColumns can join them again after a read. Changes are queued in m_pending by entry pointer
 * and announced through NotifyViews, so the queue is emptied wherever entries are removed.
 * FormatValue turns numbers into cell text, and the sheet export derives its number formats from
 * that text.
 */
#include "desktop/report/report_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <utility>

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

// Stored with each table. ReadBinary branches on older values: below 17 there is no title in the
// stream, and below 18 the title flag is forced on.
constexpr uint16_t kTableVersion = 18;
// Smallest stored form of one text of a column (the legacy narrow form: marker and length).
constexpr size_t kMinStoredText = 1;

// Changes a copy, so the stored title keeps its backspace characters and only the exported heading
// has spaces in their place.
CStr HeadingText(const CStr& title) {
    CStr t = title;
    t.ReplaceChar(u'\b', u' ');
    return t;
}

// Copies first because Trim works in place.
CStr Trimmed(const CStr& s) {
    CStr t = s;
    t.Trim();
    return t;
}

}  // namespace

// ---- CDataSetColumn

void CDataSetColumn::Clear() {
    // Id and title are left alone, so a column that is cleared and refilled still matches the
    // entries bound to it.
    m_kind = kNone;
    m_texts.clear();
    m_numbers.clear();
}

void CDataSetColumn::AddString(const CStr& text) {
    m_kind = kText;
    m_texts.push_back(text);
}

// Appends to what is there: {1, 2} and then {3} gives three values. SetNumbers is the call that
// replaces. A count of 0 still makes this a number column.
void CDataSetColumn::AddNumbers(const double* values, size_t count) {
    m_kind = kNumbers;
    m_numbers.insert(m_numbers.end(), values, values + count);
}

void CDataSetColumn::SetNumbers(const double* values, size_t count) {
    Clear();
    AddNumbers(values, count);
}

// Gives 0 for a text or empty column, which a caller cannot tell from a real maximum of 0. The
// search starts from the first value and not from 0, so {-5, -2} gives -2.
double CDataSetColumn::GetMax() const {
    if (m_kind != kNumbers || m_numbers.empty()) return 0;
    double m = m_numbers[0];
    for (double v : m_numbers)
        if (v > m) m = v;
    return m;
}

// Gives 0 in the same cases as GetMax. Starting from the first value keeps {3, 5} from reporting
// 0.
double CDataSetColumn::GetMin() const {
    if (m_kind != kNumbers || m_numbers.empty()) return 0;
    double m = m_numbers[0];
    for (double v : m_numbers)
        if (v < m) m = v;
    return m;
}

void CDataSetColumn::Write(CByteWriter& out) const {
    out.PutU16(m_tag);
    out.PutU16(m_version);
    out.PutU32(m_id);
    m_title.Write(out);
    out.PutU32(static_cast<uint32_t>(m_kind));
    if (m_kind == kText) {
        out.PutU32(static_cast<uint32_t>(m_texts.size()));
        for (const CStr& t : m_texts) t.Write(out);
    } else if (m_kind == kNumbers) {
        out.PutU32(static_cast<uint32_t>(m_numbers.size()));
        for (double v : m_numbers) out.PutF64(v);
    } else {
        // A column without values still writes a count, because Read takes kind and count together
        // before it looks at the kind.
        out.PutU32(0);
    }
}

bool CDataSetColumn::Read(CByteReader& in) {
    in.GetU16();
    // Kept apart from m_version, so that a column read from an old file is still written with the
    // current version.
    m_versionRead = in.GetU16();
    uint32_t id = in.GetU32();
    CStr title;
    if (!in.Ok() || !title.Read(in)) return false;
    uint32_t kind = in.GetU32();
    uint32_t count = in.GetU32();
    if (!in.Ok()) return false;
    // Id and title change only once the whole header has been read; a stream that ends earlier
    // leaves both as they were.
    m_id = id;
    m_title = title;
    if (kind == kNone) {
        m_kind = kNone;
    } else if (kind == kText) {
        // Each text takes at least one byte, so a count above the bytes left cannot be true and is
        // caught before any text is read.
        if (!in.Has(static_cast<size_t>(count) * kMinStoredText)) return in.Skip(count);
        m_kind = kText;
        for (uint32_t i = 0; i < count; ++i) {
            CStr t;
            if (!t.Read(in)) return false;
            m_texts.push_back(t);
        }
    } else if (kind == kNumbers) {
        // The count is checked against the bytes present before the list grows.
        if (!in.Has(static_cast<size_t>(count) * 8)) return in.Skip(static_cast<size_t>(count) * 8);
        m_kind = kNumbers;
        m_numbers.assign(count, 0.0);
        for (uint32_t i = 0; i < count; ++i) m_numbers[i] = in.GetF64();
    }
    return in.Ok();
}

// ---- STableColumnInfo

void STableColumnInfo::Write(CByteWriter& out) const {
    m_title.Write(out);
    m_boundTitle.Write(out);
    out.PutI32(m_columnId);
    out.PutU8(m_flags);
    out.PutI32(m_numberFormat);
    out.PutI32(m_digits);
    // The format is written before the fields that depend on it, so the reader knows which of them
    // follow. The other formats store no limits.
    if (m_numberFormat == kAuto) {
        out.PutF64(m_upperLimit);
        out.PutF64(m_lowerLimit);
        out.PutI32(m_expDigits);
    } else if (m_numberFormat == kPlain) {
        // Readers take a stored plain format as the older automatic form with an upper limit and
        // exponential digits; writing them keeps such an entry readable.
        out.PutF64(m_upperLimit);
        out.PutI32(m_expDigits);
    }
    out.PutI32(m_formatWidth);
    out.PutI32(m_width);
}

bool STableColumnInfo::Read(CByteReader& in) {
    if (!m_title.Read(in) || !m_boundTitle.Read(in)) return false;
    m_columnId = in.GetI32();
    m_flags = in.GetU8();
    m_numberFormat = in.GetI32();
    m_digits = in.GetI32();
    if (m_numberFormat == kAuto) {
        m_upperLimit = in.GetF64();
        m_lowerLimit = in.GetF64();
        m_expDigits = in.GetI32();
    } else if (m_numberFormat == kPlain) {
        m_upperLimit = in.GetF64();
        m_expDigits = in.GetI32();
        // A plain entry therefore comes back as automatic. The stream holds no lower limit for it,
        // so m_lowerLimit keeps the value the entry already had.
        m_numberFormat = kAuto;
    }
    m_formatWidth = in.GetI32();
    m_width = in.GetI32();
    return in.Ok();
}

// The result refers to m_scratch, which the next call on the same entry overwrites. Copy it before
// formatting another value.
const CStr& STableColumnInfo::FormatValue(double x) const {
    // NaN stands for a missing value and shows as an empty cell.
    if (std::isnan(x)) {
        m_scratch.Empty();
        return m_scratch;
    }
    char fmt[32];
    char conv = 'f';
    int32_t digits = m_digits;
    switch (m_numberFormat) {
        case kAuto: {
            double a = std::fabs(x);
            // Both limits belong to the exponential side: with 1000 and 0.01, the values 1000 and
            // 0.01 are exponential and 999 is not. Zero is excluded because it would otherwise
            // always fall under a lower limit of 0 or more.
            if (a != 0 && (a >= m_upperLimit || a <= m_lowerLimit)) {
                conv = 'e';
                digits = m_expDigits;
            }
            break;
        }
        case kExponential:
            conv = 'e';
            break;
        case kFixed:
            break;
        case kGeneral:
            conv = 'g';
            break;
        default:
            // A format value without a case above falls back to a bare "%f", which ignores the
            // stored width and digits.
            conv = 0;
    }
    if (conv) {
        // Widths and digits come from stored files: keep them to what a cell can show.
        int w = std::clamp<int32_t>(m_formatWidth, 0, 64);
        int d = std::clamp<int32_t>(digits, 0, 30);
        // Width 8, 3 digits and 'f' give "%8.3f". With the clamped values the longest result is of
        // the form "%64.30e", well inside the 32 characters.
        std::snprintf(fmt, sizeof fmt, "%%%d.%d%c", w, d, conv);
    } else {
        std::snprintf(fmt, sizeof fmt, "%%f");
    }
    // Large enough for the widest double: a sign, 309 digits before the point, the point and 30
    // decimals make 341 characters.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, x);
    m_scratch = CStr::FromUtf8(buf);
    return m_scratch;
}

// An unbound entry or a row past the column's end gives an empty text, so columns of different
// lengths can stand in one table.
CStr STableColumnInfo::GetCellText(size_t row) const {
    if (!m_column) return CStr();
    if (m_column->GetKind() == CDataSetColumn::kText) {
        const auto& t = m_column->GetTexts();
        return row < t.size() ? t[row] : CStr();
    }
    const auto& n = m_column->GetNumbers();
    return row < n.size() ? FormatValue(n[row]) : CStr();
}

bool STableColumnInfo::IsExponential(size_t row) const {
    if (!m_column || m_column->GetKind() != CDataSetColumn::kNumbers) return false;
    const auto& n = m_column->GetNumbers();
    if (row >= n.size()) return false;
    // The same limit test as in FormatValue's automatic format. NaN fails both comparisons and so
    // counts as not exponential.
    double a = std::fabs(n[row]);
    return a != 0 && (a >= m_upperLimit || a <= m_lowerLimit);
}

void STableColumnInfo::SetAutoFormat(int32_t digits, double upper, double lower,
                                     int32_t exponentialDigits) {
    m_numberFormat = kAuto;
    m_digits = digits;
    m_upperLimit = upper;
    m_lowerLimit = lower;
    m_expDigits = exponentialDigits;
}

// Replaces an existing row only; a row past the end is ignored and the column does not grow. The
// text goes into the data column itself, so other entries bound to that column show it too.
void STableColumnInfo::SetText(size_t row, const CStr& text) {
    if (!m_column) return;
    auto& t = m_column->Texts();
    if (row < t.size()) t[row] = text;
}

size_t STableColumnInfo::GetRowCount() const {
    return m_column ? m_column->GetValueCount() : 0;
}

// ---- CReportTableData

CReportTableData::CReportTableData()
    : CReportDataItemBase(kItemTable), CReportVersionCtrl(kTag, kTableVersion) {
    m_itemFlags = static_cast<uint8_t>((m_itemFlags & ~kFlagViewer1) | kFlagViewer4);
    m_titleFont.m_styleBits |= SReportFont::kBold;
}

// Key and m_position both repeat the index in the list. Every reordering has to end with this
// call, or they would still name the old places.
void CReportTableData::Renumber() {
    auto& nodes = m_entries.Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->SetKey(static_cast<int32_t>(i));
        nodes[i]->Get()->m_position = static_cast<int32_t>(i);
    }
}

CReportTableData::EntryList::Node* CReportTableData::InsertColumn(int32_t position,
                                                                  const CStr& title,
                                                                  CDataSetColumn* column) {
    EntryList::Node* node =
        m_entries.Append(std::make_unique<STableColumnInfo>(position), position);
    auto& nodes = m_entries.Nodes();
    // The new entry was appended last and is rotated into place: A B C X with position 1 becomes A
    // X B C. A negative position, or one past the end, leaves it last, and Renumber then corrects
    // its number.
    if (position >= 0 && static_cast<size_t>(position) < nodes.size() - 1) {
        std::rotate(nodes.begin() + position, nodes.end() - 1, nodes.end());
    }
    STableColumnInfo* e = node->Get();
    e->m_title = title;
    if (column) {
        // The entry only points to the column. Id and title are remembered so that BindColumns can
        // find it again in another list.
        e->m_column = column;
        e->m_columnId = static_cast<int32_t>(column->GetId());
        e->m_boundTitle = column->GetTitle();
    }
    Renumber();
    QueueColumnUpdate(e, kUpdateLayout);
    NotifyViews(kHintAlignment);
    return node;
}

// Moves one entry and shifts those between: of A B C, moving 0 to 2 gives B C A, and moving 2 to 0
// gives C A B. A source past the end does nothing, while a target past the end means the last
// place. Views are not notified here.
void CReportTableData::MoveColumn(size_t from, size_t to) {
    auto& nodes = m_entries.Nodes();
    if (from >= nodes.size() || from == to) return;
    if (to >= nodes.size()) to = nodes.size() - 1;
    if (from < to)
        std::rotate(nodes.begin() + from, nodes.begin() + from + 1, nodes.begin() + to + 1);
    else if (from > to)
        std::rotate(nodes.begin() + to, nodes.begin() + from, nodes.begin() + from + 1);
    Renumber();
}

void CReportTableData::ClearColumns() {
    m_columns = nullptr;
    m_entries.RemoveAll();
    // The queue points to entries that have just been removed.
    m_pending.clear();
    NotifyViews(kHintText);
}

// Builds fresh entries, one visible entry for each column in list order, so earlier titles, widths
// and formats are lost. BindColumns is the call that keeps the entries and only reconnects them.
void CReportTableData::SetColumnsFromList(CDataSetColumnList* columns) {
    m_columns = columns;
    m_entries.RemoveAll();
    m_pending.clear();
    if (columns) {
        for (const auto& n : columns->Nodes()) {
            auto* node = m_entries.Append(
                std::make_unique<STableColumnInfo>(static_cast<int32_t>(m_entries.GetCount())),
                static_cast<int32_t>(m_entries.GetCount()));
            STableColumnInfo* e = node->Get();
            e->m_title = n->Get()->GetTitle();
            e->m_column = n->Get();
            e->m_columnId = static_cast<int32_t>(n->Get()->GetId());
            e->m_boundTitle = n->Get()->GetTitle();
            e->m_flags |= STableColumnInfo::kVisible;
        }
    }
    NotifyViews(kHintAlignment);
}

// Reconnects the existing entries to a list of columns, for example after ReadBinary, which
// restores ids and titles but no pointers. The first column that matches in id and title is taken.
// A null list unbinds every entry.
void CReportTableData::BindColumns(CDataSetColumnList* columns) {
    BeginUpdate();
    m_columns = columns;
    for (const auto& n : m_entries.Nodes()) {
        STableColumnInfo* e = n->Get();
        // Cleared before the search, so an entry without a match does not keep a pointer into the
        // previous list. Its id and title stay, and a later list can still match.
        e->m_column = nullptr;
        if (columns) {
            for (const auto& c : columns->Nodes()) {
                CDataSetColumn* col = c->Get();
                if (static_cast<int32_t>(col->GetId()) != e->m_columnId) continue;
                // The id alone is not enough: an entry bound to id 7 "Pressure" refuses a column
                // with id 7 "Volume". An entry without a remembered title accepts any title and
                // takes over the one it finds.
                if (!e->m_boundTitle.IsEmpty() && col->GetTitle() != e->m_boundTitle) continue;
                e->m_column = col;
                e->m_boundTitle = col->GetTitle();
                break;
            }
        }
        QueueColumnUpdate(e, kUpdateBound);
    }
    EndUpdate();
    NotifyViews(kHintFont);
}

STableColumnInfo* CReportTableData::FindColumn(int32_t id) const {
    for (const auto& n : m_entries.Nodes())
        if (n->Get()->m_columnId == id) return n->Get();
    return nullptr;
}

void CReportTableData::QueueColumnUpdate(STableColumnInfo* entry, ETableViewUpdateFlag flag) {
    auto& list = m_pending[flag].entries;
    // An entry is listed once under each flag, however often it changes before the views take the
    // update.
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

// True for a table without column titles that has exactly two entries, both visible and bound to
// text: a list of labels and values. WriteOptionTableXml relies on this test, as it uses both
// columns without checking them.
bool CReportTableData::IsOptionTable() const {
    if ((m_tableFlags & kShowColumnTitles) || m_entries.GetCount() != 2) return false;
    for (const auto& n : m_entries.Nodes()) {
        const STableColumnInfo* e = n->Get();
        if (!e->IsVisible() || !e->m_column || e->m_column->GetKind() != CDataSetColumn::kText)
            return false;
    }
    return true;
}

void CReportTableData::SetFlag(uint8_t bit, bool on) {
    uint8_t f = static_cast<uint8_t>(on ? (m_tableFlags | bit) : (m_tableFlags & ~bit));
    // Setting a flag to the state it already has does not make the views redraw.
    if (f == m_tableFlags) return;
    m_tableFlags = f;
    NotifyViews(kHintAppearance);
}

void CReportTableData::SetCellFont(const SReportFont& f) {
    m_cellFont = f;
    NotifyViews(kHintAppearance);
}
void CReportTableData::SetColumnTitleFont(const SReportFont& f) {
    m_columnTitleFont = f;
    NotifyViews(kHintAppearance);
}
void CReportTableData::SetTitleFont(const SReportFont& f) {
    m_titleFont = f;
    NotifyViews(kHintAppearance);
}
void CReportTableData::SetCellFontFace(const CStr& face, int32_t size, int32_t spare) {
    m_cellFont.m_usesDefaultStyle = false;
    m_cellFont.m_faceName = face;
    m_cellFont.m_size = size;
    m_cellFont.m_spare = spare;
    NotifyViews(kHintAppearance);
}

void CReportTableData::SetWidth(int32_t width) {
    m_width = width;
    NotifyViews(kHintWidth);
}

void CReportTableData::SetColumnWidth(size_t index, int32_t width) {
    STableColumnInfo* e = m_entries.GetAt(index);
    // An entry that is not marked resizable keeps its width, and the views hear nothing.
    if (!e || !(e->m_flags & STableColumnInfo::kResizable)) return;
    e->m_width = width;
    QueueColumnUpdate(e, kUpdateWidth);
    NotifyViews(kHintStyle);
}

// The order of fields must match ReadBinary. A field added here needs a higher kTableVersion and a
// branch in the reader for streams that lack it.
void CReportTableData::WriteBinary(CByteWriter& out) const {
    WriteItemHeader(out);
    out.PutU16(m_tag);
    out.PutU16(m_version);
    out.PutI32(m_layoutValue);
    out.PutU8(m_tableFlags);
    m_cellFont.Write(out);
    m_columnTitleFont.Write(out);
    m_titleFont.Write(out);
    out.PutU8(m_titleSet ? 1 : 0);
    m_title.Write(out);
    out.PutI32(m_width);
    out.PutU32(static_cast<uint32_t>(m_entries.GetCount()));
    for (const auto& n : m_entries.Nodes()) n->Get()->Write(out);
}

bool CReportTableData::ReadBinary(CByteReader& in) {
    if (!ReadItemHeader(in)) return false;
    in.GetU16();
    m_versionRead = in.GetU16();
    m_layoutValue = in.GetI32();
    m_tableFlags = in.GetU8();
    if (!m_cellFont.Read(in) || !m_columnTitleFont.Read(in) || !m_titleFont.Read(in)) return false;
    if (m_versionRead < 17) {
        m_titleSet = false;
    } else {
        m_titleSet = in.GetU8() != 0;
        if (!m_title.Read(in)) return false;
    }
    // Tables older than 18 always end up with the title flag set, whatever version 17 stored. One
    // whose title is empty takes the item's name.
    if (m_versionRead < 18) {
        if (m_title.IsEmpty()) m_title = GetName();
        m_titleSet = true;
    }
    m_width = in.GetI32();
    uint32_t count = in.GetU32();
    if (!in.Ok()) return false;
    BeginUpdate();
    m_entries.RemoveAll();
    // Must go with the entries above: the queue would otherwise point to removed ones.
    m_pending.clear();
    bool ok = true;
    // Each entry takes at least 25 bytes: the loop ends with the stream, whatever the count says.
    for (uint32_t i = 0; i < count && ok; ++i) {
        auto node = m_entries.Append(std::make_unique<STableColumnInfo>(static_cast<int32_t>(i)),
                                     static_cast<int32_t>(i));
        ok = node->Get()->Read(in);
        node->Get()->m_position = static_cast<int32_t>(i);
        QueueColumnUpdate(node->Get(), kUpdateLayout);
    }
    // Reached after a failed entry as well, because a failure only ends the loop; BeginUpdate is
    // thus always matched. Entries read up to then stay in the table although the result is false.
    EndUpdate();
    NotifyViews(kHintAlignment);
    return ok && in.Ok();
}

void CReportTableData::WriteXml(pugi::xml_node parent) const {
    if (IsOptionTable())
        WriteOptionTableXml(parent);
    else
        WriteTableXml(parent);
}

void CReportTableData::WriteOptionTableXml(pugi::xml_node parent) const {
    pugi::xml_node t = parent.append_child("option_table");
    if (m_tableFlags & kShowTitle) t.append_child("title").text().set(ToUtf8(m_title).c_str());
    const auto& labels = m_entries.GetAt(0)->m_column->GetTexts();
    const auto& values = m_entries.GetAt(1)->m_column->GetTexts();
    // Only rows that have both a label and a value are written; the longer list is cut.
    size_t n = std::min(labels.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        CStr label = Trimmed(labels[i]);
        // Trimming came first, so the colon is really the last character: " Mass: " gives the name
        // "Mass". Only one colon is removed.
        if (label.GetLength() > 0 && label.GetAt(label.GetLength() - 1) == u':')
            label = label.Left(label.GetLength() - 1);
        pugi::xml_node p = t.append_child("parameter");
        p.append_attribute("name") = ToUtf8(label).c_str();
        p.text().set(ToUtf8(Trimmed(values[i])).c_str());
    }
}

void CReportTableData::WriteTableXml(pugi::xml_node parent) const {
    pugi::xml_node t = parent.append_child("table");
    if (m_tableFlags & kShowTitle) t.append_child("title").text().set(ToUtf8(m_title).c_str());
    const auto& nodes = m_entries.Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const STableColumnInfo* e = nodes[i]->Get();
        if (!e->IsVisible()) continue;
        pugi::xml_node c = t.append_child("tablecolumn");
        // The index counts hidden entries too: with the second of three hidden, the columns
        // written are 0 and 2.
        c.append_attribute("column") = static_cast<unsigned>(i);
        if (m_tableFlags & kShowColumnTitles)
            c.append_child("title").text().set(ToUtf8(HeadingText(e->m_title)).c_str());
        // An unbound column keeps its element, and its title if titles are shown, but has no
        // cells.
        if (!e->m_column) continue;
        if (e->m_column->GetKind() == CDataSetColumn::kText) {
            for (const CStr& s : e->m_column->GetTexts())
                c.append_child("string").text().set(ToUtf8(s).c_str());
        } else if (e->m_column->GetKind() == CDataSetColumn::kNumbers) {
            for (double v : e->m_column->GetNumbers()) {
                // An empty element holds the place of a missing number, so the rows of the columns
                // still correspond.
                if (std::isnan(v))
                    c.append_child("string");
                else
                    c.append_child("number").text().set(FormatStreamNumber(v).c_str());
            }
        }
    }
}

namespace {

// The number a cell text starts with, in the C locale ("77.300", "-1.5e-3"): its value and the
// length of its text; nothing when the text does not start with one. A number written with a
// leading zero ("007", a serial number) is a name, not a number.
std::optional<std::pair<double, size_t>> LeadingNumber(std::u16string_view text) {
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F || std::isspace(static_cast<unsigned char>(c))) break;
        ascii.push_back(static_cast<char>(c));
    }
    if (ascii.empty()) return std::nullopt;
    const char* begin = ascii.c_str();
    const char* digits = begin + ((ascii[0] == '-' || ascii[0] == '+') ? 1 : 0);
    // Turns away words such as "inf", and a sign on its own, before the stream sees them. A form
    // like ".5" is let through.
    if (!std::isdigit(static_cast<unsigned char>(*digits)) &&
        !(*digits == '.' && std::isdigit(static_cast<unsigned char>(digits[1]))))
        return std::nullopt;
    if (digits[0] == '0' && std::isdigit(static_cast<unsigned char>(digits[1])))
        return std::nullopt;
    std::istringstream in(ascii);
    // Otherwise the stream would follow the global locale, where a point may not be the decimal
    // mark.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // A number too large for a double, such as "1e999", makes the stream fail and stays a text.
    if (in.fail() || !std::isfinite(value)) return std::nullopt;
    // The end of the text has to be tested first, because tellg reports -1 once the stream has
    // reached its end.
    const size_t used = in.eof() ? ascii.size() : static_cast<size_t>(in.tellg());
    if (used != ascii.size()) return std::nullopt;  // "12abc", "1.2.3": not a number
    return std::make_pair(value, used);
}

// The spreadsheet format of a number written in the C locale: as many decimals as the text
// has, and its exponent as a signed exponent of at least two digits ("1.50e-03" shows as
// "1.50E-03" under "0.00E+00").
std::u16string SpreadsheetFormatOf(std::u16string_view number) {
    const size_t exponent = number.find_first_of(u"eE");
    const std::u16string_view mantissa = number.substr(0, exponent);
    const size_t point = mantissa.find(u'.');
    // For "77.300" this is 6 - 2 - 1 = 3, which gives the format "0.000". The cap of 30 below
    // equals the most digits FormatValue writes.
    const size_t decimals = point == std::u16string_view::npos ? 0 : mantissa.size() - point - 1;
    std::u16string format = u"0";
    if (decimals > 0) format += u'.' + std::u16string(std::min<size_t>(decimals, 30), u'0');
    if (exponent != std::u16string_view::npos) format += u"E+00";
    return format;
}

}  // namespace

std::optional<SCellNumber> SplitCellNumber(const CStr& text) {
    std::u16string_view t = text.View();
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    const auto number = LeadingNumber(t);
    if (!number) return std::nullopt;
    SCellNumber cell{number->first, CStr(), SpreadsheetFormatOf(t.substr(0, number->second))};
    std::u16string_view rest = t.substr(number->second);
    if (rest.empty()) return cell;
    if (!blank(rest.front())) return std::nullopt;
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    // A unit is words without numbers ("m\u00b2/g", "cm\u00b3/g STP", "mmHg"); a text that goes
    // on with a number ("0.05 to 0.30", "99.6 \u00b1 0.1 m\u00b2/g") stays a text.
    for (std::u16string_view word = rest; !word.empty();) {
        const size_t end = std::min(word.find(u' '), word.size());
        // For "0.05 to 0.30" the word "to" passes, then "0.30" reads as a number and the whole
        // text is refused.
        if (LeadingNumber(word.substr(0, end)) || word.front() == u'\u00b1') return std::nullopt;
        word.remove_prefix(end);
        while (!word.empty() && blank(word.front())) word.remove_prefix(1);
    }
    cell.unit = CStr(std::u16string(rest));
    return cell;
}

// Writes the table with its top left corner at the given row and column and reports the space it
// takes, so that the caller can place what follows. Hidden entries take no sheet column.
void CReportTableData::ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                                   int& columnsOut) const {
    int r = row;
    if (m_tableFlags & kShowTitle) {
        sheet.SetCellText(r, column, m_title);
        // Leaves one blank row between the title and the table.
        r += 2;
    }
    std::vector<const STableColumnInfo*> visible;
    for (const auto& n : m_entries.Nodes())
        if (n->Get()->IsVisible()) visible.push_back(n->Get());
    // A spreadsheet computes with numbers: a text cell that holds a number and its unit
    // ("99.9641 m\u00b2/g") gives the number, and the unit a cell of its own beside it. A column
    // with such a unit takes two columns of the sheet, so the columns after it stay aligned.
    const bool numbers = sheet.ComputesWithCells();
    // Holds the first sheet column of each visible entry, and one more element for the end.
    // Starting at 0, a number column, a text column with units and another number column give 0,
    // 1, 3, 4, and columnsOut becomes 4.
    std::vector<int> at(visible.size() + 1, column);
    for (size_t c = 0; c < visible.size(); ++c) {
        bool units = false;
        const CDataSetColumn* col = visible[c]->m_column;
        if (numbers && col && col->GetKind() == CDataSetColumn::kText) {
            // The texts are searched for a unit before anything is written, because headings and
            // later columns need the final positions. One unit is enough to widen the column.
            for (const CStr& text : col->GetTexts()) {
                const auto cell = SplitCellNumber(text);
                if (cell && !cell->unit.IsEmpty()) {
                    units = true;
                    break;
                }
            }
        }
        at[c + 1] = at[c] + (units ? 2 : 1);
    }
    if (m_tableFlags & kShowColumnTitles) {
        for (size_t c = 0; c < visible.size(); ++c)
            sheet.SetCellText(r, at[c], HeadingText(visible[c]->m_title));
        ++r;
    }
    // Goes on until no visible column has a value at row i, so the longest column sets the length
    // and shorter ones leave blank cells. Unbound columns do not count, and a table without data
    // ends at once.
    for (size_t i = 0;; ++i) {
        bool any = false;
        for (size_t c = 0; c < visible.size(); ++c) {
            const CDataSetColumn* col = visible[c]->m_column;
            if (!col) continue;
            const int cc = at[c];
            if (col->GetKind() == CDataSetColumn::kText && i < col->GetTexts().size()) {
                const CStr& text = col->GetTexts()[i];
                if (const auto cell = numbers ? SplitCellNumber(text) : std::nullopt) {
                    sheet.SetCellNumberFormatted(r, cc, cell->number, cell->format);
                    if (!cell->unit.IsEmpty()) sheet.SetCellText(r, cc + 1, cell->unit);
                } else {
                    sheet.SetCellText(r, cc, text);
                }
                any = true;
            } else if (col->GetKind() == CDataSetColumn::kNumbers && i < col->GetNumbers().size()) {
                const double v = col->GetNumbers()[i];
                // A missing number leaves its cell blank but still counts as a value below, so a
                // row of nothing but NaN does not end the table early.
                if (!std::isnan(v)) {
                    // The number itself, whole, so that the sheet computes with the value and
                    // not with its rounding; the cell's format shows it with the decimals the
                    // table shows (0.00345 in a two-decimal column reads 0.00 and holds 0.00345).
                    const auto shown =
                        numbers ? SplitCellNumber(visible[c]->FormatValue(v)) : std::nullopt;
                    sheet.SetCellNumberFormatted(r, cc, v,
                                                 shown ? shown->format : std::u16string());
                }
                any = true;
            }
        }
        if (!any) break;
        ++r;
    }
    // Counts the rows used and two more. A table at row 0 with title, headings and three data rows
    // ends with r = 6 and reports 8.
    rowsOut = r - row + 2;
    columnsOut = at.back() - column;
}

// Appends the text to out with the given numbers of blanks on each side. The caller keeps the
// cache between calls, so each run of blanks is built once for each width. A negative width gives
// no blanks, and the text is never cut.
void WritePaddedCell(std::map<int, std::u16string>& cache, std::u16string& out, const CStr& text,
                     int before, int after) {
    auto blanks = [&](int n) -> const std::u16string& {
        auto it = cache.find(n);
        if (it == cache.end())
            it = cache.emplace(n, std::u16string(static_cast<size_t>(std::max(n, 0)), u' ')).first;
        return it->second;
    };
    out += blanks(before);
    out += text.Text();
    out += blanks(after);
}
