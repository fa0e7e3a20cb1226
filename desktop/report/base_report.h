// Sub-reports: the pieces of a larger report type that the analyst switches on one by one, each
// a small stored record that also answers the report interface; their stored list; and the texts
// by which report ids are shown.
#pragma once

#include <memory>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/report/report_type.h"

class CBaseReport : public CDataContainer, public CReport {
public:
    CBaseReport() : title(u"ERROR") {}

    void SetDefaults() override { selected = 1; }
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override { return 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    CStr GetClassName() const override { return CStr(u"CBaseReport"); }
    CStr GetTitle() const override { return title; }
    bool HasOptionsEditor() const override { return false; }
    int GetSelectedOutputCount() const override { return 1; }

    uint16_t selected = 1;
    CStr title;
};

class CBaseReportList : public CDataContainer {
public:
    CBaseReportList(size_t count, bool owns);

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    // Reads the stored list; the entries are checked against the bytes present as they come.
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    size_t GetCount() const { return m_entries.size(); }
    CBaseReport* GetAt(size_t i) const {
        return i < m_entries.size() ? m_entries[i].get() : nullptr;
    }
    void SetAt(size_t i, std::unique_ptr<CBaseReport> r);
    bool RemoveAt(size_t i);
    void RemoveAll() { m_entries.clear(); }

    using CDataContainer::AddReportSection;
    CReportTableData* AddReportSection(CReportTypeData& section, CReportModel& model,
                                       CReportDataItemBase*& after, bool show) const;

private:
    std::vector<std::unique_ptr<CBaseReport>> m_entries;
    bool m_owns;
};

// The text a report id is shown with, and the text of the BET report's output choice.
CStr GetReportIdText(uint16_t id);
CStr GetBetChoiceText(int32_t choice);
// Reads and discards the header of report options stored in the old layout.
bool SkipOldReportHeader(CInStream& in);
