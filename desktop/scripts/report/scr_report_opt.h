// The report options of a service test: a title and the ordered list of script reports, kept as a
// child subset of the service-test file (1053, or 1622 for the vacuum degas unit) or as the root
// of a report-options file ("*.SRO", "*.SRO-941"). Since version 2 the list lies in a segment of
// its own (ids 3100-3409) that the record names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/records/coord_subset.h"
#include "desktop/scripts/report/scr_rpt.h"
#include "desktop/scripts/sample/scr_sample.h"

class CMMBaseView;
class CSubEditor;

class CScrRptList : public CDataContainer {
public:
    explicit CScrRptList(uint32_t kind) : m_kind(kind == 1 ? 1 : 0) {}
    CScrRptList(const CScrRptList&) = delete;
    CScrRptList& operator=(const CScrRptList&) = delete;

    void SetDefaults() override { Clear(); }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    void Clear() { m_reports.clear(); }
    // Takes the report; an index past the end appends.
    void InsertAt(std::unique_ptr<CScrRpt> report, uint16_t index);
    // Deletes the report; an index at or past the end does nothing.
    void RemoveAt(uint16_t index);
    void Swap(uint16_t a, uint16_t b);
    uint16_t GetCount() const { return static_cast<uint16_t>(m_reports.size()); }
    CScrRpt* GetAt(uint16_t n) const { return n < m_reports.size() ? m_reports[n].get() : nullptr; }
    uint16_t CountSelected() const;
    // Copies of every report of the other list, in order, from index on.
    void InsertCopies(const CScrRptList& other, uint16_t index);

    void SetRecTables(CScrRecTableList* tables) { m_tables = tables; }
    CScrRecTableList* GetRecTables() const { return m_tables; }
    uint32_t GetKind() const { return m_kind; }

    // Each report's options in list order below `last`; answers the last item.
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const;

    // The report of a kind tag (0 log, 1 data, 2 summary); null for a kind not made here.
    static std::unique_ptr<CScrRpt> CreateReport(uint32_t instrumentKind, uint16_t tag);
    using ReportMaker = std::function<std::unique_ptr<CScrRpt>(uint32_t instrumentKind)>;
    static void RegisterReportKind(uint16_t tag, ReportMaker maker);

private:
    uint32_t m_kind;
    std::vector<std::unique_ptr<CScrRpt>> m_reports;
    CScrRecTableList* m_tables = nullptr;
};

class CScrReportOpt : public CCoordSubset, public IScrReportOptions {
public:
    static constexpr uint16_t kSubsetIdAnalyzer = 1053;
    static constexpr uint16_t kSubsetIdDegasUnit = 1622;
    // List segments are taken from 2000 + this base on: 3100 and up.
    static constexpr uint16_t kListSegmentBase = 1100;
    static constexpr int kTitleLimit = 41;
    static constexpr unsigned kMsgSectionTitle = 2073;
    static constexpr unsigned kMsgTitleLabel = 2074;

    // The report options of a service-test sample, read with their list from its file.
    CScrReportOpt(uint32_t kind, CCoordSubset* parent);
    // A report-options file of its own opened (or created) on the hub.
    CScrReportOpt(uint32_t kind, Hub* hub, const CFileSpec& fileSpec, int32_t mode);
    ~CScrReportOpt() override;

    uint16_t GetSubsetId() const override {
        return m_kind == 1 ? kSubsetIdDegasUnit : kSubsetIdAnalyzer;
    }
    uint8_t GetVersion() const override { return 3; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return m_title.GetStreamSize() + 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    void* AddScrReportSection(void* section, void* model, void* item) override;
    // Opens the report-options editor in a window of its own; 0 when its form is missing.
    int32_t EditDialog(void* parent) override;

    // IScrReportOptions
    void SetRecTables(CScrRecTableList* tables) override { m_list.SetRecTables(tables); }
    void ReleaseListSegment(CSubsetFile* file) override;
    uint16_t CountSelected() const override { return m_list.CountSelected(); }
    // The dialog in which the user picks the reports to generate; 1 on OK. Cancel puts every
    // selected flag back.
    int32_t ChooseReports(QWidget* parent) override;
    void GenerateReports(CScrSample& sample, CReportModel& model) override;
    // The summary of the raised status lines of the selected reports that have something to
    // show; nothing when none raised anything.
    void AddResultsSection(CScrSample& sample, CReportModel& model);

    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const;

    // The short form of the editor in a service-test editor's view: a report-options file
    // chosen in a combo, and the list.
    CSubEditor* CreateNoviceSubEditor(CMMBaseView* view);

    bool ReadList(CSubsetFile* file);
    bool WriteList(CSubsetFile* file);

    uint32_t GetKind() const { return m_kind; }
    const CStr& GetTitle() const { return m_title; }
    void SetTitle(const CStr& title) { m_title = title; }
    CScrRptList& GetList() { return m_list; }
    const CScrRptList& GetList() const { return m_list; }
    uint16_t GetListSegmentId() const { return m_segmentId; }

private:
    void ReadListAfterOpen();

    uint32_t m_kind;
    CStr m_title;
    CScrRptList m_list;
    uint16_t m_segmentId = 0;
};

// Makes the service-test sample build its report options from this library, and enters the
// report and item kinds; once at start-up.
void RegisterScriptReports();

// The reports of a service-test file, read from the file as it stands, into the model (the
// results section, then one section per selected report with something to show). The kind comes
// from the file's name ("*.SVT-941" is the vacuum degas unit's). False when the file cannot be
// read whole.
bool BuildScrSampleReports(Hub* hub, const CFileSpec& file, CReportModel& model);
