// The report document: a title, its sections (one per report page, keyed by name) and the pool of
// data-set columns their tables and graphs show. Saved as a ".REP" file: a magic number, then
// blocks (mark, kind, body length, 8 reserved bytes, body) of columns, sections and the title.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_header.h"
#include "desktop/ui/event_server.h"

class CReportTypeData : public CNamedObject,
                        public CLinkBase<CReportTypeData>,
                        public CReportVersionCtrl {
public:
    using ItemList = CPtrDList<CReportDataItemBase, CStr>;
    static constexpr uint16_t kTag = 0x1D00;

    CReportTypeData();
    explicit CReportTypeData(const CStr& name);
    ~CReportTypeData() override;

    CReportTextData* AddText();
    CReportTableData* AddTable();
    CReportGraphData* AddGraph();
    CReportHeaderData* AddHeader();
    // Appends an item made elsewhere (images, items of a report type's own making).
    CReportDataItemBase* AddItem(std::unique_ptr<CReportDataItemBase> item);

    void WriteBinary(qvx::CByteWriter& out) const;
    // False when the record is cut short or damaged. An item of a kind this program does not know
    // ends the item list (its length is not stored); the items before it stay.
    bool ReadBinary(qvx::CByteReader& in);
    void WriteXml(pugi::xml_node parent) const;
    void BindColumns(CDataSetColumnList* columns);
    void SortItems();
    void ExportCells(CReportSheet& sheet, int& rowsOut, int& columnsOut);

    const CStr& GetCaption() const { return m_caption; }
    void SetCaption(const CStr& c) { m_caption = c; }
    // A page that only lists what could not be reported; a report window opens on another page
    // when there is one. Known to the run that made the page, not stored.
    bool IsErrorPage() const { return m_errorPage; }
    void MarkErrorPage() { m_errorPage = true; }
    CReportHeaderData* GetHeader() const { return m_header; }
    const ItemList& GetItems() const { return m_items; }
    size_t GetItemCount() const { return m_items.GetCount(); }
    CReportDataItemBase* GetItem(size_t i) const { return m_items.GetAt(i); }

private:
    template <typename T>
    T* AddKind();

    CStr m_caption;
    ItemList m_items;
    CReportHeaderData* m_header = nullptr;
    bool m_errorPage = false;
};

enum class EReportFileStatus {
    kOk,
    kNoMagic,  // not a report file: the model is unchanged
    kDamaged,  // a block is cut short or its record does not read: the model is unchanged
    kIoError,  // the file could not be opened, read or written
};

class CReportModel : public CEventServer {
public:
    static constexpr uint32_t kMagic = 0x0306070F;
    static constexpr uint16_t kBlockMark = 0x0367;
    static constexpr size_t kBlockHeaderSize = 16;
    enum EBlockKind : uint16_t { kBlockColumn = 2, kBlockSection = 3, kBlockTitle = 4 };
    using SectionList = CPtrDList<CReportTypeData, CStr>;

    CReportModel();
    ~CReportModel() override;

    CReportTypeData* AddReportType(const CStr& name);
    void RemoveReportType(CReportTypeData* section);
    uint32_t GetFreeColumnId() const;
    CDataSetColumnList::Node* AddDataSetColumn();
    CDataSetColumn* NewColumn() { return AddDataSetColumn()->Get(); }

    void WriteFile(qvx::CByteWriter& out) const;
    // Reads a whole report file. On anything but kOk the model is left as it was.
    EReportFileStatus ReadFile(qvx::CByteReader& in);
    bool ReadDataSetColumn(qvx::CByteReader& in);
    void WriteXml(pugi::xml_node parent) const;

    EReportFileStatus SaveToPath(const std::string& path) const;
    EReportFileStatus LoadFromPath(const std::string& path);

    const CStr& GetTitle() const { return m_title; }
    void SetTitle(const CStr& t) { m_title = t; }
    bool HasSaveNote() const { return m_saveNote; }
    void SetSaveNote(bool on) { m_saveNote = on; }
    bool IsRestricted() const { return m_restricted; }
    void SetRestricted() { m_restricted = true; }

    size_t GetSectionCount() const { return m_sections.GetCount(); }
    CReportTypeData* GetSection(size_t i) const { return m_sections.GetAt(i); }
    CReportTypeData* FindSection(const CStr& name) const;
    CDataSetColumnList& GetColumns() { return m_columns; }
    const CDataSetColumnList& GetColumns() const { return m_columns; }
    CDataSetColumn* FindColumn(uint32_t id) const;

private:
    CStr m_title;
    SectionList m_sections{true};
    CDataSetColumnList m_columns;
    bool m_saveNote = false;
    bool m_restricted = false;
};
