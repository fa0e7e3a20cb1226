/*
 * Builds the block at the head of a report from eight child items and a private list of data-set
 * columns. The constructor makes the columns first and then the tables that show them; afterwards
 * the setters put text into columns by id, and the tables display it through their column
 * pointers. Text for an id that has no column is dropped, so SetPrepColumnCount has to come before
 * AddInfoCell. Moves, sizes and exports are passed on to the children in one fixed order. The
 * binary form has its own order, which writing and reading must share.
 */
#include "desktop/report/report_header.h"

#include <algorithm>
#include <cmath>

#include "desktop/report/report_options.h"

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

// ReadBinary reads the bodies of versions 16 to 19 only, so its upper limit has to move together
// with this number.
constexpr uint16_t kHeaderVersion = 19;
constexpr int32_t kLeft = 75, kRight = 775, kTop = 25, kBottom = 50;

struct SColumnSpec {
    uint32_t id;
    const char16_t* title;
    int32_t width;
    uint8_t align;
};

CStr MessageWithNumber(unsigned id, int number) {
    CWideFormat f = LoadFormat(id);
    f % number;
    return CStr(f);
}

// Gives a child the flags and the starting rectangle shared by all header items. The rectangle is
// set without notice, since this runs while the header is still being built.
void PrepareChild(CReportDataItemBase& child) {
    child.SetItemFlags(
        static_cast<uint8_t>((child.GetItemFlags() & ~CReportDataItemBase::kFlagInteractive) |
                             CReportDataItemBase::kFlagViewer4));
    child.SetRect({kLeft, kTop, kRight, kBottom}, false);
}

// Looks up each listed id in columns, so these must be filled beforehand. An id that isn't found
// still gets its table column, with no data behind it. An empty list gives a table without
// columns.
std::unique_ptr<CReportTableData> MakeHeaderTable(CDataSetColumnList& columns,
                                                  std::initializer_list<SColumnSpec> specs) {
    auto t = std::make_unique<CReportTableData>();
    t->SetCellFontFace(CStr(u"Microsoft Sans Serif"), 13, 0);
    t->SetShowColumnTitles(false);
    t->SetFlagBit1(false);
    t->SetFlagBit2(false);
    t->SetShowTitle(false);
    PrepareChild(*t);
    for (const SColumnSpec& s : specs) {
        CPtrDListNode<CDataSetColumn, uint32_t>* n = columns.FindKey(s.id);
        auto* node = t->InsertColumn(static_cast<int32_t>(t->GetColumnCount()), CStr(s.title),
                                     n ? n->Get() : nullptr);
        node->Get()->m_width = s.width;
        node->Get()->SetAlignment(s.align);
    }
    return t;
}

}  // namespace

CReportHeaderData::CReportHeaderData()
    : CReportDataItemBase(kItemHeader), CReportVersionCtrl(kTag, kHeaderVersion) {
    // Creates the eleven columns 0xFF0001 to 0xFF000B in id order, so node 0 holds 0xFF0001. This
    // must precede the MakeHeaderTable calls below, which look the columns up.
    for (uint32_t id = kFirstColumnId; id <= kNotesColumnId; ++id)
        m_columns.Append(std::make_unique<CDataSetColumn>(id), id);
    constexpr uint8_t L = STableColumnInfo::kAlignLeft, R = STableColumnInfo::kAlignRight;
    m_logo = std::make_unique<CReportImageData>();
    PrepareChild(*m_logo);
    // Centred on 425, the middle of 75 to 775, and 200 units wide, which is what SetLogoSize gives
    // for a width of 2 inches.
    m_logo->SetRect({325, kTop, 525, kBottom}, false);

    m_titleItem = std::make_unique<CReportTextData>();
    PrepareChild(*m_titleItem);
    m_titleItem->SetText(CStr(u"Quorvane"));
    m_titleItem->AlignCenter();
    SReportFont f = m_titleItem->GetFont();
    f.m_styleBits |= SReportFont::kBold;
    f.m_size = 14;
    f.m_usesDefaultStyle = false;
    m_titleItem->SetFont(f);
    // Must follow SetFont, because the height is worked out from the font size: one line at size
    // 14 comes to 27 units.
    m_titleItem->FitHeightToLines(1);

    m_idTable = MakeHeaderTable(m_columns, {{0xFF0001, u"", 250, L},
                                            {0xFF0002, u"", 250, L},
                                            {0xFF0003, u"", 100, R},
                                            {0xFF0004, u"", 100, R}});
    m_fileTable = MakeHeaderTable(
        m_columns, {{0xFF0005, u"Table2Col1", 175, R}, {0xFF0006, u"Table2Col2", 525, L}});
    m_infoTable = MakeHeaderTable(m_columns, {{0xFF0007, u"Table3Col1", 135, R},
                                              {0xFF0008, u"Table3Col2", 200, L},
                                              {0xFF0009, u"Table3Col3", 135, R},
                                              {0xFF000A, u"Table3Col4", 200, L}});
    m_remark = std::make_unique<CReportTextData>();
    PrepareChild(*m_remark);
    m_notesTable = MakeHeaderTable(m_columns, {{kNotesColumnId, u"Table4Col1", 700, L}});
    // Starts without columns; SetPrepColumnCount adds them once their number is known.
    m_prepTable = MakeHeaderTable(m_columns, {});

    // The header's own rectangle starts with no height, top and bottom both being 25, though its
    // children already have one.
    m_rect = {kLeft, kTop, kRight, kTop};
    m_itemFlags |= kFlagInteractive;
}

// The order decides how the items follow one another in the XML and cell exports. The binary
// record differs: there the notes come before the remark.
std::vector<CReportDataItemBase*> CReportHeaderData::GetChildren() const {
    return {m_logo.get(),      m_titleItem.get(), m_idTable.get(),    m_fileTable.get(),
            m_infoTable.get(), m_remark.get(),    m_notesTable.get(), m_prepTable.get()};
}

CDataSetColumn* CReportHeaderData::GetHeaderColumn(uint32_t id) const {
    auto* n = m_columns.FindKey(id);
    return n ? n->Get() : nullptr;
}

// Replaces row 0 and leaves later rows alone. A column that is empty or doesn't hold text yet gets
// the text added instead, as there is no row 0 to overwrite.
void CReportHeaderData::SetFirstText(uint32_t id, const CStr& text) {
    CDataSetColumn* c = GetHeaderColumn(id);
    if (!c) return;
    if (c->GetKind() != CDataSetColumn::kText || c->GetTexts().empty())
        c->AddString(text);
    else
        c->Texts()[0] = text;
}

void CReportHeaderData::AppendText(uint32_t id, const CStr& text) {
    if (CDataSetColumn* c = GetHeaderColumn(id)) c->AddString(text);
}

void CReportHeaderData::SetProgramText(const CStr& text) {
    SetFirstText(0xFF0001, text);
    // The empty second row stands beside the line that SetIdentificationLine appends to the
    // neighbouring column when a name is given.
    AppendText(0xFF0001, CStr());
}

// With a name, the name goes to row 0 and the joined texts to row 1; without one, the joined texts
// take row 0. Empty parts are left out and each part present is followed by two spaces, so "A" and
// "B" as text2 and text3 give "A  B  ".
void CReportHeaderData::SetIdentificationLine(const CStr& name, const CStr& text1,
                                              const CStr& text2, const CStr& text3) {
    if (!name.IsEmpty()) SetFirstText(0xFF0002, name);
    CStr line;
    if (!text1.IsEmpty()) line += FormatMessage(kMsgIdentText, text1) + u"  ";
    if (!text2.IsEmpty()) line += text2 + u"  ";
    if (!text3.IsEmpty()) line += text3 + u"  ";
    if (name.IsEmpty())
        SetFirstText(0xFF0002, line);
    else
        AppendText(0xFF0002, line);
}

// A number of zero or less counts as not given: it becomes an empty text, which
// SetIdentificationLine then leaves out of the line.
void CReportHeaderData::SetIdentification(const CStr& name, const CStr& text, int number1,
                                          int number2) {
    CStr t2 = number1 > 0 ? MessageWithNumber(kMsgIdentNumber1, number1) : CStr();
    CStr t3 = number2 > 0 ? MessageWithNumber(kMsgIdentNumber2, number2) : CStr();
    SetIdentificationLine(name, text, t2, t3);
}

void CReportHeaderData::SetNumberCell(int number) {
    SetFirstText(0xFF0003, MessageWithNumber(kMsgNumberCell, number));
}

void CReportHeaderData::SetFileLine(const CFileSpec& file, const CStr& label) {
    AddLabelValueRow(label.IsEmpty() ? CStr::CStrFromResource(kMsgFileLabel) : label,
                     file.GetCompactPath(100));
}

void CReportHeaderData::AddLabelValueRow(const CStr& label, const CStr& value) {
    AppendText(0xFF0005, label);
    AppendText(0xFF0006, value);
}

// Fills the table two pairs to a row: position 0 writes columns 0xFF0007 and 0xFF0008, position 1
// writes 0xFF0009 and 0xFF000A. The third pair thus starts the second row. After 10 rows, or 20
// pairs, further ones are dropped. A position above 1 is refused because its ids would run into
// the notes column.
void CReportHeaderData::AddInfoPair(const CStr& label, const CStr& value) {
    if (m_infoRows >= kMaxInfoRows || m_infoPosition > 1) return;
    AppendText(0xFF0007 + 2u * m_infoPosition, label);
    AppendText(0xFF0008 + 2u * m_infoPosition, value);
    // A row is counted only when its second pair is in, so after three pairs m_infoRows is 1.
    if (++m_infoPosition == 2) {
        m_infoPosition = 0;
        ++m_infoRows;
    }
}

void CReportHeaderData::AddInfoCell(int index, const CStr& text) {
    // A negative index would wrap round when made unsigned. One that is too high needs no test,
    // since AppendText finds no column for it and does nothing.
    if (index < 0) return;
    AppendText(kPrepColumnId + static_cast<uint32_t>(index), text);
}

// Ids start at kPrepColumnId on each call and columns are appended, not replaced, so the header
// should have no preparation columns yet. ReadBinary calls this too and therefore needs a newly
// made header.
void CReportHeaderData::SetPrepColumnCount(uint16_t count) {
    m_prepCount = count;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = kPrepColumnId + i;
        auto* n = m_columns.Append(std::make_unique<CDataSetColumn>(id), id);
        std::u16string t = u"TablePrepCol" + CStr::FromUtf8(std::to_string(i)).Text();
        auto* e = m_prepTable->InsertColumn(static_cast<int32_t>(m_prepTable->GetColumnCount()),
                                            CStr(t), n->Get());
        // Whole-number division: three columns get 233 units each, 699 in all. A count of 0 never
        // gets here, as the loop doesn't run.
        e->Get()->m_width = 700 / count;
        e->Get()->SetAlignment(STableColumnInfo::kAlignCenter);
    }
}

void CReportHeaderData::AddNoteLine(const CStr& text) {
    if (m_noteLines >= kMaxNoteLines) return;
    ++m_noteLines;
    AppendText(kNotesColumnId, text);
}

void CReportHeaderData::SetRemark(const CStr& text) {
    // An empty text leaves an earlier remark in place; it does not clear it.
    if (text.IsEmpty()) return;
    m_remark->SetText(CStr::CStrFromResource(kMsgRemark) + u" " + text);
}

void CReportHeaderData::SetLogoSize(double heightInches, double widthInches) {
    // Every caller's sizes are settled here, whatever they come from (report options, a user
    // report's stored state, a dialog): within the range the editors take, so that the logo
    // stays on the page and the sizes are whole hundredths that an int holds.
    auto settled = [](double inches, const TFormatter<double>& range) {
        // NaN would pass both the comparison and the clamp unchanged, and converting it to an
        // integer below has no defined result, so isfinite is tested first.
        if (!std::isfinite(inches) || inches <= 0) return range.GetDefault();
        return std::clamp(inches, range.GetMinimum(), range.GetMaximum());
    };
    heightInches = settled(heightInches, DBitmapHeight::Formatter());
    widthInches = settled(widthInches, DBitmapWidth::Formatter());
    // Truncating the half width and using it on both sides keeps the logo exactly centred: 2.5
    // inches gives 125 and a rectangle from 300 to 550.
    auto half = static_cast<int32_t>(widthInches * 100 * 0.5);
    m_logo->SetRect({425 - half, 25, 425 + half, 25 + static_cast<int32_t>(heightInches * 100)},
                    true);
}

void CReportHeaderData::MoveTo(int32_t left, int32_t top, bool notify) {
    // Taken before the base class changes m_rect, otherwise both offsets would be zero. Children
    // move by the offset, which keeps their places relative to each other.
    int32_t dx = left - m_rect.left, dy = top - m_rect.top;
    CReportDataItemBase::MoveTo(left, top, notify);
    for (CReportDataItemBase* c : GetChildren())
        c->MoveTo(c->GetRect().left + dx, c->GetRect().top + dy, notify);
}

void CReportHeaderData::SetSize(int32_t width, int32_t height, bool notify) {
    // Silent here so that the header's views hear of the change once, after the children have
    // their new width. Children take the width only and keep their own heights.
    CReportDataItemBase::SetSize(width, height, false);
    for (CReportDataItemBase* c : GetChildren()) c->SetSize(width, c->GetRect().Height(), notify);
    if (notify) NotifyViews(kHintResized);
}

void CReportHeaderData::WriteBinary(CByteWriter& out) const {
    WriteItemHeader(out);
    out.PutU16(m_tag);
    out.PutU16(m_version);
    out.PutU16(m_showTitle ? 1 : 0);
    out.PutU16(m_showLogo ? 1 : 0);
    // Stands before the columns because the reader must create the preparation columns before it
    // can fill them.
    out.PutU16(m_prepCount);
    out.PutU32(static_cast<uint32_t>(m_columns.GetCount()));
    for (const auto& n : m_columns.Nodes()) n->Get()->Write(out);
    m_logo->WriteBinary(out);
    m_titleItem->WriteBinary(out);
    m_idTable->WriteBinary(out);
    m_fileTable->WriteBinary(out);
    m_infoTable->WriteBinary(out);
    m_notesTable->WriteBinary(out);
    m_remark->WriteBinary(out);
    m_prepTable->WriteBinary(out);
}

bool CReportHeaderData::ReadBinary(CByteReader& in) {
    if (!ReadItemHeader(in)) return false;
    in.GetU16();
    uint16_t v = in.GetU16();
    m_versionRead = v;
    if (!in.Ok()) return false;
    if (v < 16 || v > 19) return true;
    m_showTitle = in.GetU16() == 1;
    m_showLogo = in.GetU16() == 1;
    if (v > 18) {
        uint16_t prep = in.GetU16();
        if (!in.Ok() || prep > kMaxPrepColumns) return false;
        // Has to run before the count test below, as it enlarges the list: with three preparation
        // columns up to 14 stored columns are accepted, otherwise 11.
        SetPrepColumnCount(prep);
    }
    uint32_t count = in.GetU32();
    // The header reads its columns into the ones it holds; a record with more is not one this
    // header wrote.
    if (!in.Ok() || count > m_columns.GetCount()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto* node = m_columns.GetNode(i);
        node->Get()->Clear();
        if (!node->Get()->Read(in)) return false;
        // The column may have read a different id from the record, so the key is brought into line
        // with it; FindKey would otherwise look under the old id.
        node->SetKey(node->Get()->GetId());
    }
    if (!m_logo->ReadBinary(in) || !m_titleItem->ReadBinary(in) || !m_idTable->ReadBinary(in) ||
        !m_fileTable->ReadBinary(in) || !m_infoTable->ReadBinary(in))
        return false;
    // Notes came into the record with version 17, the remark with 18 and the preparation table
    // with 19. For an older record these items stay as the constructor made them.
    if (v > 16) {
        if (!m_notesTable->ReadBinary(in)) return false;
        m_notesTable->BindColumns(&m_columns);
    }
    if (v > 17 && !m_remark->ReadBinary(in)) return false;
    if (v > 18) {
        if (!m_prepTable->ReadBinary(in)) return false;
        m_prepTable->BindColumns(&m_columns);
    }
    // Tables are bound only after the columns have been read and given their keys again, so that
    // lookups meet the final ids.
    m_idTable->BindColumns(&m_columns);
    m_fileTable->BindColumns(&m_columns);
    m_infoTable->BindColumns(&m_columns);
    return in.Ok();
}

void CReportHeaderData::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node h = parent.append_child("header");
    for (CReportDataItemBase* c : GetChildren()) c->WriteXml(h);
}

void CReportHeaderData::ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                                    int& columnsOut) const {
    int rows = 0, cols = 0;
    // Stacks the children downwards: each starts at the row after those already used, so a title
    // of one row puts the next child at row + 1. The width reported is that of the widest child.
    for (CReportDataItemBase* c : GetChildren()) {
        int r = 0, cc = 0;
        c->ExportCells(sheet, row + rows, column, r, cc);
        rows += r;
        cols = std::max(cols, cc);
    }
    rowsOut = rows;
    columnsOut = cols;
}
