// The process-control values of one sample file: a cache (subset 578 inside the sample file)
// of the sample's analysis time, the variables computed and one value per variable. File
// attribute 7 "Clean" says the cache is valid; every save of the sample sets it to "Dirty".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "desktop/core/datetime.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"
#include "desktop/records/records_log.h"
#include "desktop/sample/spc_hooks.h"
#include "desktop/spc/spc_variable.h"

class CBaseSPCVarList;
class CReportType;
class GADList;
class CGasAdsSmpInfo;

// The file attribute that tells whether the cache is valid, and its valid text.
constexpr uint16_t kAttrSPCState = 7;
constexpr const char16_t* kSPCClean = u"Clean";
// The access mode in which the cache shares the sample file with its other holders.
constexpr int32_t kAccessSPCData = 7;

// While it exists, what reading a sample file would say in message boxes (file errors, warnings,
// notes) is held back and only remembered: a file that says anything while it is read did not
// read whole, and the run names it once instead of one box per damaged record.
class CSPCReadWatch : public IRecordsMessageSink {
public:
    CSPCReadWatch();
    ~CSPCReadWatch() override;
    CSPCReadWatch(const CSPCReadWatch&) = delete;
    CSPCReadWatch& operator=(const CSPCReadWatch&) = delete;

    // True when the file said anything since the watch began.
    bool Complained() const { return m_complained; }

    void Log(const CStr& text) override { m_previous->Log(text); }
    int ShowFileError(int code, const CStr& path) override;
    void ShowWarning(const CStr& text) override;
    void PostNoteOnce(const CStr& text) override;
    int AskYesNo(const CStr& text) override { return m_previous->AskYesNo(text); }

private:
    IRecordsMessageSink* m_previous;
    bool m_complained = false;
};

class CBaseSPCData : public CCoordSubset, public ISampleSpcData {
public:
    static constexpr uint16_t kSubsetId = 578;

    CBaseSPCData(Hub* hub, const CFileSpec& sampleFile, std::unique_ptr<CSPCVarTable> variables);
    ~CBaseSPCData() override;

    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint16_t Create(const CFileSpec& fileSpec) override;
    // Brings the cache up to date for the variables of the list (see the gas-adsorption data).
    virtual void Load(const CBaseSPCVarList& /*list*/, uint16_t /*recalculate*/,
                      uint16_t /*write*/) {}
    bool IsOpen() const override { return CCoordSubset::IsOpen(); }
    // False when the sample file did not read whole (a damaged record): its values, cached or
    // computed, are then not to be trusted.
    bool ReadWhole() const { return m_readWhole && !IsDamaged(); }

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Seconds since 1970; 0 when the time is empty.
    int64_t GetAnalysisTime() const;
    void SetAnalysisTime(int64_t seconds);
    // 1 with the value of the first cached variable that matches, 0 when none does.
    uint16_t GetValue(const CBaseSPCVariable& variable, double& value) const;
    void AddValue(const CBaseSPCVariable& variable, double value);
    void ClearValues();
    uint16_t NeedsRecalculation(uint16_t force) const;
    // Writes the cache into the sample file and marks it valid.
    void MarkClean();

    const CSPCVarTable& GetVariables() const { return *m_variables; }
    const TDynamicTable<double, 1>& GetValues() const { return m_values; }

protected:
    CDateTime m_analysisTime;
    bool m_readWhole = true;
    std::unique_ptr<CSPCVarTable> m_variables;
    TDynamicTable<double, 1> m_values;
};

// The report types of one sample as the values of the variables are taken from them: those the
// sample's report options hold, by report code, and whether each was asked for and computed.
struct SSPCReportSet {
    GADList* dataSets = nullptr;
    CGasAdsSmpInfo* info = nullptr;
    std::map<uint16_t, CReportType*> found;
    std::map<uint16_t, bool> marks;
    // The summary's two calculations run at most once per load.
    bool poreVolumesDone = false;
    bool poreWidthDone = false;

    CReportType* Find(uint16_t code) const {
        auto it = found.find(code);
        return it == found.end() ? nullptr : it->second;
    }
    bool IsMarked(uint16_t code) const {
        auto it = marks.find(code);
        return it != marks.end() && it->second;
    }
};

// Takes the value of a variable code from the computed report types; false when the result
// gives none. The library of each report type registers the taker of its code.
using SPCValueTaker = std::function<bool(SSPCReportSet& reports, int16_t code, double& value)>;
void RegisterSPCValueTaker(uint16_t reportCode, SPCValueTaker taker);
void ClearSPCValueTakers();

// The report codes a variable code needs (their marks must all be on) and the code whose taker
// gives its value; an empty list for the variables taken from the sample itself.
struct SSPCValueSource {
    std::vector<uint16_t> needs;
    uint16_t taker = 0;
};
SSPCValueSource GetSPCValueSource(int16_t code);
// The report codes a variable code asks to be computed.
std::vector<uint16_t> GetSPCMarkedReports(int16_t code);

class CGasLibSPCData : public CBaseSPCData {
public:
    explicit CGasLibSPCData(const CFileSpec& sampleFile);
    CGasLibSPCData(Hub* hub, const CFileSpec& sampleFile);

    void Load(const CBaseSPCVarList& list, uint16_t recalculate, uint16_t write) override;
};

// Makes the process-control data of a sample file.
class CMakeSPCData {
public:
    virtual ~CMakeSPCData() = default;
    // Success (state 5) with the data of the file in `data`; state 2 with code 1 and no data
    // when the file does not open as such data.
    virtual SFileResult Open(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCData>& data) = 0;
    virtual int16_t GetFilterKind() const = 0;
};

// The gas-adsorption maker: the sample library's maker with the records of this library
// registered with it.
class CGasLibSPCDataMaker : public CMakeSPCData {
public:
    CGasLibSPCDataMaker();
    SFileResult Open(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCData>& data) override;
    int16_t GetFilterKind() const override { return 2; }
};
