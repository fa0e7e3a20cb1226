// The service-test sample: the document of one instrument script and its run, kept in one subset
// file ("*.SVT", or "*.SVT-941" for the vacuum degas unit): the sample information, the analysis
// conditions with the script, the report options, the recorded data and the sample log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/records/coord_subset.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/sample/scr_sample_info.h"

class CReportModel;
class CScrRecTableList;
class QWidget;

// Subset ids of a service-test file.
enum EScrSampleSubsetId : uint16_t {
    kScrSubsetSampleAnalyzer = 1050,
    kScrSubsetSampleDegasUnit = 1620,
    kScrSubsetReportOptionsAnalyzer = 1053,
    kScrSubsetReportOptionsDegasUnit = 1622,
};

// What the sample asks of its report options; the script-report library's record implements it.
// Until one is registered, the report options are kept as the bytes read and written back.
class IScrReportOptions {
public:
    virtual ~IScrReportOptions() = default;
    // The reports find their tables by name in the script's registry.
    virtual void SetRecTables(CScrRecTableList* tables) = 0;
    // Drops the report options' own stored subsets before the sample saves its parts.
    virtual void ReleaseListSegment(CSubsetFile* file) = 0;
    virtual uint16_t CountSelected() const = 0;
    virtual int32_t ChooseReports(QWidget* parent) = 0;
    // The results section, then one section per selected report that has something to show.
    virtual void GenerateReports(CScrSample& sample, CReportModel& model) = 0;
};

// Makes the report options part of a sample (the script-report library registers it).
using ScrReportOptionsFactory =
    std::function<std::unique_ptr<CCoordSubset>(uint32_t kind, CCoordSubset& sample)>;
void RegisterScrReportOptionsFactory(ScrReportOptionsFactory factory);

class CScrSample : public CSampleBase {
public:
    static constexpr uint16_t kDirectoryIdLimit = 3100;
    static constexpr uint16_t kLastSequenceNumber = 59999;

    // Opens or creates the file in the access mode (3 template, 4 editing, 5 run, 8 and 10
    // whole saves in place) and builds the parts; with the report flag set a file that fails to
    // open is reported.
    CScrSample(uint32_t kind, Hub* hub, const CFileSpec& fileSpec, int32_t mode,
               uint16_t reportFlag);
    ~CScrSample() override;

    uint16_t GetSubsetId() const override {
        return m_kind == 1 ? kScrSubsetSampleDegasUnit : kScrSubsetSampleAnalyzer;
    }
    int32_t ReportFileError() override;
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    // With the empty specification a save in place by the access mode (in mode 5 only the
    // collected data and the log); otherwise a new file that holds the document.
    uint16_t Create(const CFileSpec& fileSpec) override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    void SetDefaults() override;
    // The full form (the information's, the conditions' and the report options' editors) and
    // the one-page form, each in the container passed as the parent.
    int32_t EditDialog(void* parent) override;
    int32_t Edit(void* parent) override;
    CStr GetSampleDescription() const override;

    uint32_t GetKind() const { return m_kind; }
    // Every part exists and is open.
    bool IsComplete() const { return m_complete; }
    const SFileResult& GetOpenResult() const { return m_fileResult; }

    CScrSampleInfo* GetSampleInformation() const { return m_info.get(); }
    CScrAnalysisCond* GetAnalysisConditions() const { return m_conditions.get(); }
    CCoordSubset* GetReportOptions() const { return m_reportOptions.get(); }
    IScrReportOptions* GetReportOptionsInterface() const;
    CScrCollectedData* GetCollectedData() const { return m_collected.get(); }
    const std::shared_ptr<CSampleLog>& GetSampleLog() const { return m_log; }

    // Takes the information, conditions and report options of another service-test file; only
    // a sample without data (state 8) does.
    bool ImportFromFile(const CFileSpec& fileSpec, int32_t flag);
    uint16_t GetSelectedReportCount() const;
    int32_t EditReportOptions(QWidget* parent);
    // The service test's reports into the model (nothing without the script-report library).
    void GenerateReports(CReportModel& model);
    // Writes the collected data into the file.
    uint16_t SaveCollectedData(CSubsetFile* file);

    // The name of a new service-test file in `folder` (the user-diagnostics folder when empty):
    // short code, up to four characters of the serial text and a five-digit sequence number,
    // ".SVT". The number moves on past names already taken; after 59999 it wraps to 0 with
    // warning 2392. False when the name cannot be made.
    bool MakeDefaultFileSpec(CFileSpec& fileSpec, uint16_t& sequence, const CStr& serial,
                             const CStr& folder) const;

protected:
    uint16_t SaveParts(CSubsetFile* file) override;
    uint16_t SaveAnalysisParts(CSubsetFile* file) override;

private:
    void BuildParts();
    // The report options kept as bytes (no report library registered).
    bool HasRawReportOptions() const;

    uint32_t m_kind;
    std::unique_ptr<CScrSampleInfo> m_info;
    std::unique_ptr<CScrAnalysisCond> m_conditions;
    std::unique_ptr<CCoordSubset> m_reportOptions;
    std::unique_ptr<CScrCollectedData> m_collected;
    std::shared_ptr<CSampleLog> m_log;
    bool m_complete = false;
};

// The document factories entered for the two kinds: a document on the program's file manager
// with report flag 1 (null when none can be made).
CScrSample* CreateScriptSampleAnalyzer(const CFileSpec& fileSpec, int32_t mode);
CScrSample* CreateScriptSampleDegasUnit(const CFileSpec& fileSpec, int32_t mode);
// A document read from the file as a template (mode 3), report flag 1.
std::shared_ptr<CScrSample> MakeSharedScrSample(uint32_t kind, Hub* hub, const CFileSpec& fileSpec);

// One file type of a kind: the document id, the subset id at the file's root and the mask.
struct SScrFileType {
    uint16_t documentId;
    uint16_t rootId;
    const char16_t* mask;
};
// The three file types of a kind (none for a kind other than 0 and 1).
std::vector<SScrFileType> GetScriptSampleFileTypes(uint32_t kind);
// Registers a kind's file types with the main frame (through the registered hook) and its
// document factory with the document types (rank 3). Any other kind registers nothing.
using ScrFileTypeRegistrar = std::function<void(const SScrFileType& type)>;
void SetScrFileTypeRegistrar(ScrFileTypeRegistrar registrar);
void RegisterScriptSampleFileTypes(uint32_t kind);

// The menu command that opens chosen service-test files of a kind for editing.
void OpenScriptSamples(uint32_t kind);
