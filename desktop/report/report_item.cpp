/*
 * Holds what all report items share (rectangle, attachments to neighbours, ids and names), the
 * text and image items, the font record and the factory. To load an item, ReadReportItem reads its
 * kind, CreateReportItem makes a default object of that kind, and the object's ReadBinary fills
 * it, starting with the common item header. Ids and default names come from one registry shared by
 * the whole process and guarded by a mutex; constructors take from it, destructors give back, and
 * loading swaps the id. Each write method and its read method must keep to the same field order.
 */
#include "desktop/report/report_item.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_rich_text.h"
#include "desktop/report/report_table.h"

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

constexpr uint16_t kItemRecordFirst = 1;
constexpr uint16_t kItemRecordTag = 0x1D01;
constexpr uint16_t kTextTag = 0x1D03;
constexpr uint16_t kTextVersion = 16;
constexpr uint16_t kImageTag = 0x1D05;
// Image records below version 18 have no kind byte; ReadBinary depends on that number.
constexpr uint16_t kImageVersion = 18;

// Ids and default names of the live items. An id read from a file joins the same registry so
// that new items never take it.
struct SItemRegistry {
    // Guards all the members below. Every method takes it and it isn't recursive, so the methods
    // must not call one another.
    std::mutex lock;
    // A multiset because ids read from files are added without a test for duplicates. Two live
    // items may share an id, and it must stay taken until both are gone.
    std::unordered_multiset<uint32_t> ids;
    std::unordered_set<uint32_t> nameNumbers;
    uint32_t counter = 0;
    uint32_t nextName = 1;

    uint32_t NewId() {
        std::lock_guard<std::mutex> g(lock);
        for (;;) {
            uint32_t serial = counter++;
            // Puts the low 15 bits of the serial above its low 16 bits: serial 5 gives 0x00050005.
            // The top bit stays clear, so an id is never negative as an int32_t, which the
            // attachments need because a negative number there means no neighbour.
            uint32_t id = ((serial & 0x7FFFu) << 16) + (serial & 0xFFFFu);
            // The pattern repeats after 65,536 serials, and a file may have brought in the same
            // id, so a candidate still in use is passed over.
            if (!ids.count(id)) {
                ids.insert(id);
                return id;
            }
        }
    }
    void Replace(uint32_t oldId, uint32_t newId) {
        std::lock_guard<std::mutex> g(lock);
        auto it = ids.find(oldId);
        // Erases through the iterator to remove a single entry. Erasing by value would also drop
        // the entries of other items with the same id.
        if (it != ids.end()) ids.erase(it);
        ids.insert(newId);
    }
    void Release(uint32_t id) {
        std::lock_guard<std::mutex> g(lock);
        auto it = ids.find(id);
        if (it != ids.end()) ids.erase(it);
    }
    // Numbers only move upwards, so a released one isn't given out again until the counter has
    // wrapped. Zero is skipped after a wrap.
    uint32_t NewName() {
        std::lock_guard<std::mutex> g(lock);
        while (nameNumbers.count(nextName) || nextName == 0) ++nextName;
        nameNumbers.insert(nextName);
        return nextName++;
    }
    void ReleaseName(uint32_t n) {
        std::lock_guard<std::mutex> g(lock);
        nameNumbers.erase(n);
    }
};

SItemRegistry& Registry() {
    // A local static is built on first use, with initialisation guarded by the language, so the
    // registry is ready even for an item made during program start-up.
    static SItemRegistry r;
    return r;
}

}  // namespace

std::string ToUtf8(const CStr& s) {
    return s.ToUtf8();
}

std::string FormatStreamNumber(double value) {
    char buf[64];
    // %g keeps six significant digits and drops trailing zeros: 0.5 stays 0.5, while 1234567
    // becomes 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

CStr FormatMessage(unsigned id, const CStr& argument) {
    CWideFormat f = LoadFormat(id);
    f % argument.ToWide();
    return CStr(f);
}

// ---- SReportFont

void SReportFont::Write(CByteWriter& out) const {
    // The face name takes a field of fixed width, so each font record has the same size. Read
    // relies on this when it tests for kRecordSize bytes in advance; a field added here has to be
    // counted there.
    WriteFixedAnsiText(out, m_faceName, kFaceWidth);
    out.PutI32(m_size);
    out.PutI32(m_spare);
    out.PutI32(m_rotation);
    out.PutU8(m_red);
    out.PutU8(m_green);
    out.PutU8(m_blue);
    out.PutU8(m_styleBits);
    out.PutU8(m_usesDefaultStyle ? 1 : 0);
    out.PutU16(m_defaultStyleSlot);
}

bool SReportFont::Read(CByteReader& in) {
    // Testing for the whole record first means that a stream that is too short leaves the font
    // untouched, not half filled.
    if (!in.Has(kRecordSize)) {
        in.Skip(kRecordSize);  // latches the failed state
        return false;
    }
    ReadFixedAnsiText(in, kFaceWidth, m_faceName);
    m_size = in.GetI32();
    m_spare = in.GetI32();
    m_rotation = in.GetI32();
    m_red = in.GetU8();
    m_green = in.GetU8();
    m_blue = in.GetU8();
    m_styleBits = in.GetU8();
    m_usesDefaultStyle = in.GetU8() != 0;
    m_defaultStyleSlot = in.GetU16();
    return in.Ok();
}

// Compares every stored field, m_spare included. A new field must be added here too, or fonts that
// differ in it would count as equal.
bool SReportFont::operator==(const SReportFont& o) const {
    return m_faceName == o.m_faceName && m_size == o.m_size && m_spare == o.m_spare &&
           m_rotation == o.m_rotation && m_red == o.m_red && m_green == o.m_green &&
           m_blue == o.m_blue && m_styleBits == o.m_styleBits &&
           m_usesDefaultStyle == o.m_usesDefaultStyle && m_defaultStyleSlot == o.m_defaultStyleSlot;
}

// ---- CReportDataItemBase

CReportDataItemBase::CReportDataItemBase(int32_t kind)
    : m_kind(kind), m_id(Registry().NewId()), m_nameNumber(Registry().NewName()) {
    m_name = CStr::FromUtf8(std::to_string(m_nameNumber));
    ClearAttachments();
}

CReportDataItemBase::~CReportDataItemBase() {
    Registry().Release(m_id);
    // Uses the number kept from construction, not the name, since the name may since have been
    // replaced, as it is when an item is loaded.
    Registry().ReleaseName(m_nameNumber);
}

void CReportDataItemBase::SetRect(const SReportRect& rect, bool notify) {
    // An unchanged rectangle ends here without a notice, so setting the same one repeatedly costs
    // the views nothing.
    if (rect == m_rect) return;
    m_rect = rect;
    if (notify) NotifyViews(kHintRect);
}

void CReportDataItemBase::MoveTo(int32_t left, int32_t top, bool notify) {
    if (left == m_rect.left && top == m_rect.top) return;
    // Plain differences of the edges, added back below, so the move keeps the size exactly.
    int32_t w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    m_rect = {left, top, left + w, top + h};
    if (notify) NotifyViews(kHintMoved);
}

void CReportDataItemBase::SetSize(int32_t width, int32_t height, bool notify) {
    if (width == m_rect.Width() && height == m_rect.Height()) return;
    // The right and bottom edges belong to the item: a width of 700 from left 75 gives right 774.
    m_rect.right = m_rect.left + width - 1;
    m_rect.bottom = m_rect.top + height - 1;
    if (notify) NotifyViews(kHintResized);
}

void CReportDataItemBase::ExportCells(CReportSheet&, int, int, int& rowsOut,
                                      int& columnsOut) const {
    // Items that don't override this take up no cells, so a caller that stacks items, such as the
    // header, leaves no gap for them.
    rowsOut = 0;
    columnsOut = 0;
}

void CReportDataItemBase::WriteXml(pugi::xml_node) const {}

void CReportDataItemBase::ClearAttachments() {
    m_attachMode = kModeNone;
    for (auto& a : m_attach) a = SReportAttachment{};
    NotifyViews(kHintAttachments);
}

// Entry 0 of m_attach names the item above and entry 1 the one below. This item records the other
// as its upper neighbour and notes itself there as the lower one.
void CReportDataItemBase::PlaceBelow(CReportDataItemBase* other, int32_t gap) {
    if (!other || other == this) return;
    // Two items must never hang below each other.
    bool otherAttached = other->m_attach[0].neighbourId >= 0 || other->m_attach[1].neighbourId >= 0;
    // If B already hangs below A, then A.PlaceBelow(B) finds A's id in B's entry 0 and does
    // nothing.
    if (otherAttached && other->m_attach[0].neighbourId == static_cast<int32_t>(m_id)) return;
    m_attachMode = kModeBelow;
    m_attach[0] = {static_cast<int32_t>(other->m_id), gap, other->GetName()};
    // The lower neighbour is noted only when there is none yet, so the first item placed below
    // another keeps that entry.
    if (other->m_attach[1].neighbourId < 0) {
        other->m_attach[1].neighbourId = static_cast<int32_t>(m_id);
        other->m_attach[1].neighbourName = GetName();
    }
    NotifyViews(kHintAttachments);
}

bool CReportDataItemBase::HasNoAttachments() const {
    for (const auto& a : m_attach)
        if (a.neighbourId >= 0) return false;
    return true;
}

void CReportDataItemBase::WriteItemHeader(CByteWriter& out) const {
    out.PutU16(kItemRecordFirst);
    out.PutU16(kItemRecordTag);
    m_name.Write(out);
    out.PutI32(m_rect.left);
    out.PutI32(m_rect.top);
    out.PutI32(m_rect.right);
    out.PutI32(m_rect.bottom);
    out.PutU8(m_itemFlags);
    out.PutU32(m_id);
    out.PutI32(m_attachMode);
    for (const auto& a : m_attach) {
        out.PutI32(a.neighbourId);
        out.PutI32(a.gap);
        a.neighbourName.Write(out);
    }
}

// Reads everything into locals and takes it over only once the stream has proved good, so a
// damaged header leaves the name, place, id and registry as they were.
bool CReportDataItemBase::ReadItemHeader(CByteReader& in) {
    in.GetU16();
    m_itemVersionRead = in.GetU16();
    CStr name;
    if (!name.Read(in)) return false;
    SReportRect r;
    r.left = in.GetI32();
    r.top = in.GetI32();
    r.right = in.GetI32();
    r.bottom = in.GetI32();
    uint8_t flags = in.GetU8();
    uint32_t id = in.GetU32();
    int32_t mode = in.GetI32();
    SReportAttachment att[kAttachmentCount];
    for (auto& a : att) {
        a.neighbourId = in.GetI32();
        a.gap = in.GetI32();
        if (!a.neighbourName.Read(in)) return false;
    }
    if (!in.Ok()) return false;
    m_name = name;
    m_rect = r;
    m_itemFlags = flags;
    // Must come before m_id is overwritten, because the registry needs the old id to give it back.
    Registry().Replace(m_id, id);
    m_id = id;
    m_attachMode = mode;
    for (int i = 0; i < kAttachmentCount; ++i) m_attach[i] = att[i];
    return true;
}

// ---- CReportTextData

CReportTextData::CReportTextData()
    : CReportDataItemBase(kItemText), CReportVersionCtrl(kTextTag, kTextVersion) {}

void CReportTextData::SetText(const CStr& text) {
    // Plain text replaces whatever was there, so the rich text mark has to go with it.
    m_plainText = 1;
    m_text = text;
    NotifyViews(kHintText);
}

// Unlike SetText this sends no notice; a caller that wants the views to follow has to arrange it.
void CReportTextData::StoreRichText(const CStr& rtf) {
    m_plainText = 0;
    m_text = rtf;
}

CStr CReportTextData::GetReadableText() const {
    // Every text passes through the converter, whatever m_plainText says, so the converter has to
    // cope with plain text as well.
    return CStr::FromQString(ReportRtfToPlain(m_text.ToQString()));
}

void CReportTextData::SetFont(const SReportFont& font) {
    m_font = font;
    NotifyViews(kHintFont);
}

void CReportTextData::SetAlignment(uint8_t alignment) {
    // Clears the old alignment before adding the new one, leaving the other style bits alone. The
    // value must lie within kAlignMask, or it would switch on unrelated styles.
    m_styleBits = static_cast<uint8_t>((m_styleBits & ~kAlignMask) | alignment);
    NotifyViews(kHintAlignment);
}

void CReportTextData::SetStyleBit(uint8_t bit, bool on) {
    m_styleBits = static_cast<uint8_t>(on ? (m_styleBits | bit) : (m_styleBits & ~bit));
    NotifyViews(kHintStyle);
}

void CReportTextData::FitHeightToLines(int lines) {
    // Line height per point size, fitted to how the viewer's fonts measure; large fonts settle
    // at a quarter more than their size.
    double s = m_font.m_size;
    // At size 10 the factor is 1.4589, so a line needs 14.589 + 8 = 22.589 units and two lines
    // round to 45. At size 20 the factor is 1.25 and a line needs 33.
    double f = s > 15 ? 1.25 : 0.0313 * s * s - 0.0008 * s * s * s - 0.42 * s + 3.3289;
    // Heights stored in existing reports were made by truncating after adding one half.
    auto height =
        static_cast<int32_t>((f * s + 8) * lines + 0.5);  // NOLINT(bugprone-incorrect-roundings)
    SetSize(m_rect.Width(), height, true);
}

void CReportTextData::WriteBinary(CByteWriter& out) const {
    WriteItemHeader(out);
    out.PutU16(m_tag);
    out.PutU16(m_version);
    out.PutU8(m_styleBits);
    out.PutI32(m_plainText);
    m_text.Write(out);
    m_font.Write(out);
}

bool CReportTextData::ReadBinary(CByteReader& in) {
    if (!ReadItemHeader(in)) return false;
    in.GetU16();
    m_versionRead = in.GetU16();
    m_styleBits = in.GetU8();
    m_plainText = in.GetI32();
    if (!m_text.Read(in)) return false;
    return m_font.Read(in);
}

void CReportTextData::WriteXml(pugi::xml_node parent) const {
    // Exports carry the words of a rich text, not its control words.
    parent.append_child("text").text().set(ToUtf8(GetReadableText()).c_str());
}

void CReportTextData::ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                                  int& columnsOut) const {
    sheet.SetCellText(row, column, GetReadableText());
    rowsOut = 1;
    columnsOut = 1;
}

// ---- CReportImageData

CReportImageData::CReportImageData()
    : CReportDataItemBase(kItemImage), CReportVersionCtrl(kImageTag, kImageVersion) {}

bool CReportImageData::LoadFromFile(const CStr& path) {
    m_data.clear();
    m_fileName = path;
    // Set before the file is opened, so a failed load leaves an item without an image, though it
    // still holds the path.
    m_imageKind = kNone;
    std::ifstream f(path.ToUtf8(), std::ios::binary);
    if (!f) return false;
    char head[14] = {};
    f.read(head, sizeof head);
    // Only the two letters at the start decide. Any other file that opens, even an empty one,
    // counts as a metafile. The contents aren't kept; the item refers to the file by its path.
    m_imageKind = (f.gcount() >= 2 && head[0] == 'B' && head[1] == 'M') ? kBitmapFile : kMetafile;
    return true;
}

void CReportImageData::SetBitmapData(std::vector<uint8_t> data) {
    m_data = std::move(data);
    m_imageKind = kBitmapData;
    // The image no longer comes from a file, and an old name left here would still appear in the
    // XML.
    m_fileName.Empty();
}

void CReportImageData::WriteBinary(CByteWriter& out) const {
    WriteItemHeader(out);
    out.PutU16(m_tag);
    out.PutU16(m_version);
    out.PutU8(m_imageKind);
    // Only bitmap data travels inside the report. The two file kinds store just the path, so the
    // file must still be there when the report is opened, and an item without an image writes no
    // more than its kind.
    if (m_imageKind == kBitmapData) {
        out.PutU32(static_cast<uint32_t>(m_data.size()));
        out.PutBytes(m_data.data(), m_data.size());
    } else if (m_imageKind == kBitmapFile || m_imageKind == kMetafile) {
        m_fileName.Write(out);
    }
}

bool CReportImageData::ReadBinary(CByteReader& in) {
    if (!ReadItemHeader(in)) return false;
    in.GetU16();
    m_versionRead = in.GetU16();
    // Older records hold bitmap data only, and their next field is already its length; reading a
    // kind byte there would shift everything after it.
    m_imageKind = m_versionRead < 18 ? static_cast<uint8_t>(kBitmapData) : in.GetU8();
    if (!in.Ok()) return false;
    if (m_imageKind == kBitmapData) {
        uint32_t n = in.GetU32();
        m_data.clear();
        if (!in.Ok()) return false;
        // A length beyond what the stream holds is damage: nothing is allocated for it.
        if (n > kMaxDataBytes || !in.Has(n)) {
            in.Skip(n);
            return false;
        }
        return in.GetBytes(m_data, n);
    }
    if (m_imageKind == kBitmapFile || m_imageKind == kMetafile) return m_fileName.Read(in);
    return in.Ok();
}

void CReportImageData::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node e = parent.append_child("image");
    static const char* const kTypes[] = {nullptr, "bitmapdata", "bitmapfile", "metafile"};
    // The kind is the index into kTypes, so the order of the names must follow the enum values.
    // Entry 0 is null and is never reached, as an item without an image gets no type attribute.
    if (m_imageKind >= 1 && m_imageKind <= 3) e.append_attribute("type") = kTypes[m_imageKind];
    e.text().set(ToUtf8(m_fileName).c_str());
}

// ---- factory

std::unique_ptr<CReportDataItemBase> CreateReportItem(uint32_t kind) {
    // The kind is also the number stored in report files. A new item class needs a case here
    // before its records can be read.
    switch (kind) {
        case kItemText:
            return std::make_unique<CReportTextData>();
        case kItemTable:
            return std::make_unique<CReportTableData>();
        case kItemGraph:
            return std::make_unique<CReportGraphData>();
        case kItemImage:
            return std::make_unique<CReportImageData>();
        case kItemHeader:
            return std::make_unique<CReportHeaderData>();
        default:
            return nullptr;
    }
}

std::unique_ptr<CReportDataItemBase> ReadReportItem(CByteReader& in, bool* known) {
    uint32_t kind = in.GetU32();
    // Lets the caller tell the two null results apart: false means that the kind is out of range
    // or couldn't be read, true that the kind was in range but no item came of it. The test takes
    // kItemHeader as the highest kind.
    if (known) *known = in.Ok() && kind <= kItemHeader;
    if (!in.Ok()) return nullptr;
    auto item = CreateReportItem(kind);
    if (!item) return nullptr;
    // A failed read may leave the object partly filled, so it is destroyed here and not handed
    // out. Its destructor also gives back its id and name number.
    if (!item->ReadBinary(in) || !in.Ok()) return nullptr;
    return item;
}
