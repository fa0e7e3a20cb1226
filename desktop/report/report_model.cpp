/*
 * Builds, saves and loads a report model: named sections that own report items, plus a shared list
 * of data columns that tables and graphs are bound to. A file is a magic number followed by
 * blocks, each with a header giving its kind and length, so writing collects a record in a buffer
 * first and reading confines each record to its own block. Loading fills separate lists, swaps
 * them in on success and only then binds the items to the model's own column list. Exporting sorts
 * a section's items by position and stacks them down the sheet.
 */
#include "desktop/report/report_model.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

constexpr uint16_t kSectionVersion = 16;

// Finds the lowest id not in use by trying 0, 1, 2 and so on: with columns 0, 1 and 3 the result
// is 2. An id freed by removing a column is therefore handed out again.
uint32_t FreeId(const CDataSetColumnList& columns) {
    for (uint32_t id = 0;; ++id)
        if (!columns.FindKey(id)) return id;
}

// Reads one column record into the list. A record whose id is already there replaces that
// column's contents in place, so tables bound to it stay bound.
bool ReadColumnInto(CDataSetColumnList& columns, CByteReader& in) {
    // The free id is provisional. The id is asked for again after Read, and that one decides
    // between replacing and appending. A failed Read returns before the list is touched.
    auto column = std::make_unique<CDataSetColumn>(FreeId(columns));
    if (!column->Read(in)) return false;
    uint32_t id = column->GetId();
    if (auto* existing = columns.FindKey(id)) {
        *existing->Get() = std::move(*column);
        return true;
    }
    columns.Append(std::move(column), id);
    return true;
}

// The header is 16 bytes: mark (2), kind (2), body length (4) and 8 zero bytes that ReadFile
// skips. The length counts the body alone, without the header.
void WriteBlock(CByteWriter& out, uint16_t kind, const CByteWriter& body) {
    out.PutU16(CReportModel::kBlockMark);
    out.PutU16(kind);
    out.PutU32(static_cast<uint32_t>(body.Size()));
    out.PutZeros(8);
    out.PutBytes(body.Bytes().data(), body.Size());
}

}  // namespace

// ---- CReportTypeData

CReportTypeData::CReportTypeData() : CReportVersionCtrl(kTag, kSectionVersion) {}

CReportTypeData::CReportTypeData(const CStr& name)
    : CNamedObject(name), CReportVersionCtrl(kTag, kSectionVersion) {}

CReportTypeData::~CReportTypeData() {
    // m_header points into m_items and owns nothing, so it is cleared before the item it refers to
    // is deleted.
    m_header = nullptr;
    m_items.RemoveAll();
}

// Takes ownership; the returned pointer stays good while the item is in the list. The key is the
// item's name at this moment, and a later SetName does not change it. The first header item added
// becomes m_header.
CReportDataItemBase* CReportTypeData::AddItem(std::unique_ptr<CReportDataItemBase> item) {
    CReportDataItemBase* p = item.get();
    CStr key = p->GetName();
    m_items.Append(std::move(item), key);
    if (!m_header && p->GetKind() == kItemHeader) m_header = static_cast<CReportHeaderData*>(p);
    NotifyViews(kHintItemsChanged);
    return p;
}

template <typename T>
T* CReportTypeData::AddKind() {
    return static_cast<T*>(AddItem(std::make_unique<T>()));
}

CReportTextData* CReportTypeData::AddText() {
    return AddKind<CReportTextData>();
}
CReportTableData* CReportTypeData::AddTable() {
    return AddKind<CReportTableData>();
}
CReportGraphData* CReportTypeData::AddGraph() {
    return AddKind<CReportGraphData>();
}
CReportHeaderData* CReportTypeData::AddHeader() {
    auto* h = AddKind<CReportHeaderData>();
    // AddItem sets m_header only when there is none, so this makes the newest header the current
    // one. After a save and reload it is the first header in list order again.
    m_header = h;
    return h;
}

void CReportTypeData::WriteBinary(CByteWriter& out) const {
    out.PutU16(m_tag);
    out.PutU16(m_version);
    m_name.Write(out);
    m_caption.Write(out);
    out.PutU32(static_cast<uint32_t>(m_items.GetCount()));
    // The key and kind go ahead of the record because ReadReportItem needs the kind to create the
    // right class before it can read the rest.
    for (const auto& n : m_items.Nodes()) {
        n->GetKey().Write(out);
        n->Get()->WriteKind(out);
        n->Get()->WriteBinary(out);
    }
}

bool CReportTypeData::ReadBinary(CByteReader& in) {
    in.GetU16();
    m_versionRead = in.GetU16();
    if (!in.Ok() || !m_name.Read(in) || !m_caption.Read(in)) return false;
    uint32_t count = in.GetU32();
    if (!in.Ok()) return false;
    // Cleared together with the items, otherwise it would point at a deleted header and the loop
    // below would not pick up a new one.
    m_header = nullptr;
    m_items.RemoveAll();
    BeginUpdate();
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        CStr key;
        if (!key.Read(in)) {
            ok = false;
            break;
        }
        bool known = false;
        auto item = ReadReportItem(in, &known);
        // With five items of which the third has an unknown kind, the first two are kept, the rest
        // are dropped and the section still counts as read. This costs the caller nothing further,
        // since ReadFile has already moved past the whole block.
        if (!item) {
            // An unknown kind cannot be stepped over; a known one that failed is damage.
            ok = !known && in.Ok();
            break;
        }
        CReportDataItemBase* p = item.get();
        m_items.Append(std::move(item), key);
        if (!m_header && p->GetKind() == kItemHeader) m_header = static_cast<CReportHeaderData*>(p);
    }
    EndUpdate();
    return ok;
}

void CReportTypeData::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = parent.append_child("reporttype");
    // The attribute carries the caption, not the name that keys the section.
    e.append_attribute("name") = ToUtf8(m_caption).c_str();
    for (const auto& n : m_items.Nodes()) n->Get()->WriteXml(e);
}

void CReportTypeData::BindColumns(CDataSetColumnList* columns) {
    for (const auto& n : m_items.Nodes()) {
        CReportDataItemBase* item = n->Get();
        if (item->GetKind() == kItemTable)
            static_cast<CReportTableData*>(item)->BindColumns(columns);
        else if (item->GetKind() == kItemGraph)
            static_cast<CReportGraphData*>(item)->BindColumns(columns);
    }
}

// Puts headers first and the others by their top edge: a text at 300, a header at 500 and a table
// at 100 become header, table, text. Two headers compare equal, as the sort needs a consistent
// order, and being stable it keeps ties as they were. The list itself is reordered, so a later
// WriteBinary follows the new order.
void CReportTypeData::SortItems() {
    auto& nodes = m_items.Nodes();
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
        bool ha = a->Get()->GetKind() == kItemHeader, hb = b->Get()->GetKind() == kItemHeader;
        if (ha != hb) return ha;
        if (ha) return false;
        return a->Get()->GetRect().top < b->Get()->GetRect().top;
    });
}

// Each item starts on the row after the previous one, at column 0. Items of 2 rows by 3 columns
// and 4 by 5 give 6 rows and 5 columns.
void CReportTypeData::ExportCells(CReportSheet& sheet, int& rowsOut, int& columnsOut) {
    SortItems();
    int rows = 0, cols = 0;
    for (const auto& n : m_items.Nodes()) {
        int r = 0, c = 0;
        n->Get()->ExportCells(sheet, rows, 0, r, c);
        rows += r;
        cols = std::max(cols, c);
    }
    rowsOut = rows;
    columnsOut = cols;
}

// ---- CReportModel

CReportModel::CReportModel() = default;

CReportModel::~CReportModel() {
    // Sections go first because their tables and graphs are bound to the column list.
    m_sections.RemoveAll();
    m_columns.RemoveAll();
}

CReportTypeData* CReportModel::AddReportType(const CStr& name) {
    return m_sections.Append(std::make_unique<CReportTypeData>(name), name)->Get();
}

// Deletes the section, so the caller's pointer is dead afterwards. A section that is not in the
// list is ignored.
void CReportModel::RemoveReportType(CReportTypeData* section) {
    m_sections.RemoveObject(section);
}

CReportTypeData* CReportModel::FindSection(const CStr& name) const {
    auto* n = m_sections.FindKey(name);
    return n ? n->Get() : nullptr;
}

uint32_t CReportModel::GetFreeColumnId() const {
    return FreeId(m_columns);
}

CDataSetColumnList::Node* CReportModel::AddDataSetColumn() {
    uint32_t id = GetFreeColumnId();
    return m_columns.Append(std::make_unique<CDataSetColumn>(id), id);
}

CDataSetColumn* CReportModel::FindColumn(uint32_t id) const {
    auto* n = m_columns.FindKey(id);
    return n ? n->Get() : nullptr;
}

// Merges one column into the live list, unlike ReadFile, which replaces the whole list.
bool CReportModel::ReadDataSetColumn(CByteReader& in) {
    return ReadColumnInto(m_columns, in);
}

void CReportModel::WriteFile(CByteWriter& out) const {
    out.PutU32(kMagic);
    for (const auto& n : m_columns.Nodes()) {
        CByteWriter body;
        n->Get()->Write(body);
        WriteBlock(out, kBlockColumn, body);
    }
    for (const auto& n : m_sections.Nodes()) {
        CByteWriter body;
        n->Get()->WriteBinary(body);
        WriteBlock(out, kBlockSection, body);
    }
    CByteWriter body;
    m_title.Write(body);
    WriteBlock(out, kBlockTitle, body);
}

EReportFileStatus CReportModel::ReadFile(CByteReader& in) {
    uint32_t magic = 0;
    if (!in.Get(magic) || magic != kMagic) return EReportFileStatus::kNoMagic;

    // Everything is read into new lists first, so a damaged file never replaces a good model
    // with part of itself.
    CDataSetColumnList columns;
    // Unique keys: of two sections with the same name, the later one in the file wins. The setting
    // moves into m_sections along with the nodes.
    SectionList sections(true);
    std::optional<CStr> title;
    while (!in.AtEnd()) {
        if (!in.Has(kBlockHeaderSize)) return EReportFileStatus::kDamaged;
        uint16_t mark = in.GetU16();
        uint16_t kind = in.GetU16();
        uint32_t length = in.GetU32();
        in.Skip(8);
        if (mark != kBlockMark || !in.Has(length)) return EReportFileStatus::kDamaged;
        // Each record is read within its block's length, so it can neither run into the next
        // block nor past the end of the file.
        CByteReader body(in.Current(), length);
        // Moves by the stated length, not by what the record consumes, so bytes a record leaves
        // unread are passed over.
        in.Skip(length);
        switch (kind) {
            case kBlockColumn:
                if (!ReadColumnInto(columns, body)) return EReportFileStatus::kDamaged;
                break;
            case kBlockSection: {
                auto section = std::make_unique<CReportTypeData>();
                if (!section->ReadBinary(body)) return EReportFileStatus::kDamaged;
                CStr key = section->GetName();
                sections.Append(std::move(section), key);
                break;
            }
            case kBlockTitle: {
                CStr t;
                if (!t.Read(body)) return EReportFileStatus::kDamaged;
                title = t;
                break;
            }
            default:
                break;  // a block of a later kind: its length lets us step over it
        }
    }
    // The old sections are destroyed here, while the columns they were bound to still exist; the
    // columns are replaced next. Section and column pointers obtained before a successful load are
    // no longer valid.
    m_sections = std::move(sections);
    m_columns = std::move(columns);
    // Binding has to wait until the move is done, since the local list ends with this function. It
    // also means blocks may come in any order in the file.
    for (const auto& n : m_sections.Nodes()) n->Get()->BindColumns(&m_columns);
    // A file without a title block leaves the present title in place.
    if (title) m_title = *title;
    return EReportFileStatus::kOk;
}

void CReportModel::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node m = parent.append_child("reportmodel");
    m.append_child("title").text().set(ToUtf8(m_title).c_str());
    for (const auto& n : m_sections.Nodes()) n->Get()->WriteXml(m);
}

EReportFileStatus CReportModel::SaveToPath(const std::string& path) const {
    CByteWriter out;
    WriteFile(out);
    // Written beside the target and renamed into place, so a failed save keeps the old file.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return EReportFileStatus::kIoError;
        f.write(reinterpret_cast<const char*>(out.Bytes().data()),
                static_cast<std::streamsize>(out.Size()));
        // Flushing brings out a write error, such as a full disk, while the old file is still
        // untouched. The enclosing braces then close the stream before the rename.
        f.flush();
        if (!f) {
            f.close();
            std::remove(tmp.c_str());
            return EReportFileStatus::kIoError;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return EReportFileStatus::kIoError;
    }
    return EReportFileStatus::kOk;
}

EReportFileStatus CReportModel::LoadFromPath(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return EReportFileStatus::kIoError;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    if (f.bad()) return EReportFileStatus::kIoError;
    CByteReader in(bytes);
    return ReadFile(in);
}
