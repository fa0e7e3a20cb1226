// The header block that opens every report page: a title line, a logo, an identification table,
// a label/value table of files, an information table of pairs two to a row, a remark line, note
// lines and preparation columns. The header owns these child items and their data-set columns,
// apart from the model's column pool.
#pragma once

#include <memory>
#include <vector>

#include "desktop/records/file_spec.h"
#include "desktop/report/report_table.h"

class CReportHeaderData : public CReportDataItemBase, public CReportVersionCtrl {
public:
    static constexpr uint16_t kTag = 0x1D0B;
    static constexpr uint32_t kFirstColumnId = 0xFF0001;
    static constexpr uint32_t kNotesColumnId = 0xFF000B;
    static constexpr uint32_t kPrepColumnId = 0xFF000C;
    static constexpr int kMaxInfoRows = 10;
    static constexpr int kMaxNoteLines = 7;
    // Preparation columns share 700 layout units; more than this is damage, not a layout.
    static constexpr uint16_t kMaxPrepColumns = 64;

    CReportHeaderData();

    void SetTitle(const CStr& text) { m_titleItem->SetText(text); }
    void SetProgramText(const CStr& text);
    void SetIdentificationLine(const CStr& name, const CStr& text1, const CStr& text2,
                               const CStr& text3);
    void SetIdentification(const CStr& name, const CStr& text, int number1, int number2);
    void SetNumberCell(int number);
    void SetFileLine(const CFileSpec& file, const CStr& label);
    void AddLabelValueRow(const CStr& label, const CStr& value);
    void AddInfoPair(const CStr& label, const CStr& value);
    void AddInfoCell(int index, const CStr& text);
    void SetPrepColumnCount(uint16_t count);
    void AddNoteLine(const CStr& text);
    void SetRemark(const CStr& text);
    bool SetLogoFile(const CStr& path) { return m_logo->LoadFromFile(path); }
    void SetLogoSize(double heightInches, double widthInches);

    void MoveTo(int32_t left, int32_t top, bool notify) override;
    void SetSize(int32_t width, int32_t height, bool notify) override;
    void WriteBinary(qvx::CByteWriter& out) const override;
    bool ReadBinary(qvx::CByteReader& in) override;
    void WriteXml(pugi::xml_node parent) const override;
    void ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                     int& columnsOut) const override;

    CDataSetColumn* GetHeaderColumn(uint32_t id) const;
    const CDataSetColumnList& GetHeaderColumns() const { return m_columns; }
    // Children in child-list order: logo, title, identification, file, information, remark,
    // notes, preparation.
    std::vector<CReportDataItemBase*> GetChildren() const;
    CReportImageData* GetLogo() const { return m_logo.get(); }
    CReportTextData* GetTitleItem() const { return m_titleItem.get(); }
    CReportTableData* GetIdentificationTable() const { return m_idTable.get(); }
    CReportTableData* GetFileTable() const { return m_fileTable.get(); }
    CReportTableData* GetInfoTable() const { return m_infoTable.get(); }
    CReportTextData* GetRemark() const { return m_remark.get(); }
    CReportTableData* GetNotesTable() const { return m_notesTable.get(); }
    CReportTableData* GetPrepTable() const { return m_prepTable.get(); }
    bool m_showTitle = true;
    bool m_showLogo = true;
    uint16_t GetPrepColumnCount() const { return m_prepCount; }
    uint16_t GetInfoRows() const { return m_infoRows; }

private:
    void SetFirstText(uint32_t id, const CStr& text);
    void AppendText(uint32_t id, const CStr& text);

    CDataSetColumnList m_columns;
    std::unique_ptr<CReportImageData> m_logo;
    std::unique_ptr<CReportTextData> m_titleItem;
    std::unique_ptr<CReportTableData> m_idTable;
    std::unique_ptr<CReportTableData> m_fileTable;
    std::unique_ptr<CReportTableData> m_infoTable;
    std::unique_ptr<CReportTextData> m_remark;
    std::unique_ptr<CReportTableData> m_notesTable;
    std::unique_ptr<CReportTableData> m_prepTable;
    uint16_t m_prepCount = 0;
    uint16_t m_infoRows = 0;
    uint16_t m_infoPosition = 0;
    uint16_t m_noteLines = 0;
};

// Message texts of the header.
enum EHeaderMessage : unsigned {
    kMsgRemark = 1829,
    kMsgIdentText = 2542,
    kMsgIdentNumber1 = 2543,
    kMsgIdentNumber2 = 2544,
    kMsgNumberCell = 2545,
    kMsgFileLabel = 3076,
};
