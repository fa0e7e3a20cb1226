// Report items: the common part of every positioned piece of a report page (name, identity,
// rectangle, flags, neighbour attachments), the shared font record, the text item and the image
// item's model part. Coordinates are i32 layout units of 1/100 inch, x right, y down.
#pragma once

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/report/report_link.h"
#include "linklib/bytestream.h"

// Update hints the model sends to its views.
enum EReportHint : unsigned long {
    kHintItemsChanged = 0,
    kHintMoved = 1,
    kHintResized = 2,
    kHintRect = 3,
    kHintAttachments = 4,
    kHintFullRefresh = 5,
    kHintText = 6,
    kHintFont = 7,
    kHintAlignment = 8,
    kHintStyle = 9,
    kHintAppearance = 10,
    kHintWidth = 11,
};

enum EReportItemKind : int32_t {
    kItemText = 0,
    kItemTable = 1,
    kItemGraph = 2,
    kItemImage = 3,
    kItemHeader = 4,
};

// Font description of report items. When it uses a default style, the viewer draws with that
// slot's style instead of the stored values.
struct SReportFont {
    enum EStyleBit : uint8_t {
        kBold = 0x01,
        kItalic = 0x02,
        kUnderline = 0x04,
        kStrikeOut = 0x08,
        kProtected = 0x10,
        kAutoColor = 0x20,
    };
    static constexpr size_t kRecordSize = 51;
    static constexpr size_t kFaceWidth = 32;

    CStr m_faceName{u"Microsoft Sans Serif"};
    int32_t m_size = 13;  // hundredths of an inch
    int32_t m_spare = 0;
    int32_t m_rotation = 0;  // tenths of a degree
    uint8_t m_red = 0, m_green = 0, m_blue = 0;
    uint8_t m_styleBits = kAutoColor;
    bool m_usesDefaultStyle = true;
    uint16_t m_defaultStyleSlot = 0;

    static SReportFont WithSlot(uint16_t slot) {
        SReportFont f;
        f.m_defaultStyleSlot = slot;
        return f;
    }
    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in);
    bool operator==(const SReportFont& o) const;
};

// The export sheet the items write their cells into.
class CReportSheet {
public:
    virtual ~CReportSheet() = default;
    virtual void SetCellText(int row, int column, const CStr& text) = 0;
    virtual void SetCellNumber(int row, int column, double value) = 0;
    // A number with the number format a spreadsheet shows it with, in the spreadsheet's codes
    // ("0.000", "0.00E+00"; empty for the general format). Sheets without formats take the
    // number alone.
    virtual void SetCellNumberFormatted(int row, int column, double value,
                                        std::u16string_view /*format*/) {
        SetCellNumber(row, column, value);
    }
    // A spreadsheet computes with its cells: there a table's value shown with its unit is a
    // number with the unit in a cell of its own, and a number is the one the table shows. Other
    // sheets (the PDF pages' grid) take the cells as the table holds them.
    virtual bool ComputesWithCells() const { return false; }
};

struct SReportRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
    bool operator==(const SReportRect&) const = default;
};

struct SReportAttachment {
    int32_t neighbourId = -1;
    int32_t gap = 0;
    CStr neighbourName;
};

class CReportDataItemBase : public CLinkBase<CReportDataItemBase>, public CNamedObject {
public:
    enum EItemFlag : uint8_t {
        kFlagViewer0 = 0x01,
        kFlagViewer1 = 0x02,
        kFlagKeepTogether = 0x04,
        kFlagInteractive = 0x08,
        kFlagViewer4 = 0x10,
    };
    static constexpr int kAttachmentCount = 4;
    static constexpr int32_t kModeNone = 4;
    static constexpr int32_t kModeBelow = 1;

    explicit CReportDataItemBase(int32_t kind);
    ~CReportDataItemBase() override;

    virtual void SetRect(const SReportRect& rect, bool notify);
    virtual void MoveTo(int32_t left, int32_t top, bool notify);
    virtual void SetSize(int32_t width, int32_t height, bool notify);
    virtual void WriteBinary(qvx::CByteWriter& out) const = 0;
    virtual void ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                             int& columnsOut) const;
    virtual void WriteXml(pugi::xml_node parent) const;
    // False when the stream ended or the record is not one this reader knows.
    virtual bool ReadBinary(qvx::CByteReader& in) = 0;

    void ClearAttachments();
    void PlaceBelow(CReportDataItemBase* other, int32_t gap);
    bool HasNoAttachments() const;
    void WriteItemHeader(qvx::CByteWriter& out) const;
    bool ReadItemHeader(qvx::CByteReader& in);
    void WriteKind(qvx::CByteWriter& out) const { out.PutU32(static_cast<uint32_t>(m_kind)); }

    int32_t GetKind() const { return m_kind; }
    const SReportRect& GetRect() const { return m_rect; }
    uint32_t GetId() const { return m_id; }
    uint8_t GetItemFlags() const { return m_itemFlags; }
    void SetItemFlags(uint8_t flags) { m_itemFlags = flags; }
    int32_t GetAttachMode() const { return m_attachMode; }
    const SReportAttachment& GetAttachment(int slot) const { return m_attach[slot]; }
    uint16_t GetItemVersionRead() const { return m_itemVersionRead; }

protected:
    int32_t m_kind;
    SReportRect m_rect;
    uint32_t m_id;
    uint8_t m_itemFlags = kFlagViewer0 | kFlagViewer1 | kFlagInteractive;
    int32_t m_attachMode = kModeNone;
    SReportAttachment m_attach[kAttachmentCount];
    uint16_t m_itemVersionRead = 0;

private:
    uint32_t m_nameNumber;
};

class CReportTextData : public CReportDataItemBase, public CReportVersionCtrl {
public:
    enum EStyleBit : uint8_t {
        kAlignMask = 0x03,
        kAlignLeft = 0,
        kAlignCenter = 1,
        kAlignRight = 2,
        kAutoVScroll = 0x04,
        kAutoHScroll = 0x08,
        kHeightFollowsText = 0x10,
        kReadOnly = 0x20,
        kOneCharFormat = 0x40,
    };
    CReportTextData();

    void SetText(const CStr& text);
    // What the analyst edited, kept as rich text (RTF) without telling the views, which show it.
    void StoreRichText(const CStr& rtf);
    const CStr& GetText() const { return m_text; }
    // The readable text: the words of a rich text, a plain text as it is.
    CStr GetReadableText() const;
    bool IsPlainText() const { return m_plainText == 1; }
    void SetFont(const SReportFont& font);
    const SReportFont& GetFont() const { return m_font; }
    void AlignLeft() { SetAlignment(kAlignLeft); }
    void AlignCenter() { SetAlignment(kAlignCenter); }
    void AlignRight() { SetAlignment(kAlignRight); }
    void SetStyleBit4(bool on) { SetStyleBit(kHeightFollowsText, on); }
    void SetStyleBit6(bool on) { SetStyleBit(kOneCharFormat, on); }
    uint8_t GetStyleBits() const { return m_styleBits; }
    void FitHeightToLines(int lines);

    void WriteBinary(qvx::CByteWriter& out) const override;
    bool ReadBinary(qvx::CByteReader& in) override;
    void WriteXml(pugi::xml_node parent) const override;
    void ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                     int& columnsOut) const override;

private:
    void SetAlignment(uint8_t alignment);
    void SetStyleBit(uint8_t bit, bool on);

    uint8_t m_styleBits = kAlignLeft | kAutoVScroll | kAutoHScroll;
    int32_t m_plainText = 1;
    CStr m_text;
    SReportFont m_font = SReportFont::WithSlot(1);
};

// The model part of an image item: a bitmap carried in the report, or the name of a bitmap or
// metafile. Drawing and the shared picture caches are the viewer's.
class CReportImageData : public CReportDataItemBase, public CReportVersionCtrl {
public:
    enum EImageKind : uint8_t { kNone = 0, kBitmapData = 1, kBitmapFile = 2, kMetafile = 3 };
    // Pictures carried inside a report are bounded so that a damaged length cannot ask for more.
    static constexpr uint32_t kMaxDataBytes = 64u * 1024 * 1024;

    CReportImageData();

    bool LoadFromFile(const CStr& path);
    uint8_t GetImageKind() const { return m_imageKind; }
    const CStr& GetFileName() const { return m_fileName; }
    const std::vector<uint8_t>& GetData() const { return m_data; }
    void SetBitmapData(std::vector<uint8_t> data);

    void WriteBinary(qvx::CByteWriter& out) const override;
    bool ReadBinary(qvx::CByteReader& in) override;
    void WriteXml(pugi::xml_node parent) const override;

private:
    uint8_t m_imageKind = kNone;
    CStr m_fileName;
    std::vector<uint8_t> m_data;
};

// New item of a kind 0-4; null for any other kind.
std::unique_ptr<CReportDataItemBase> CreateReportItem(uint32_t kind);
// Reads the u32 kind and the item's record; null for an unknown kind (nothing more read) or a
// record that could not be read whole (`known` tells the two apart).
std::unique_ptr<CReportDataItemBase> ReadReportItem(qvx::CByteReader& in, bool* known = nullptr);

// Helpers shared by the item records.
std::string ToUtf8(const CStr& s);
std::string FormatStreamNumber(double value);  // six significant digits, as a stream writes
CStr FormatMessage(unsigned id, const CStr& argument);
