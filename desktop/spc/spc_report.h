// The process-control report: a document stored in the variable list's file (one settings record
// per kind) with its header settings, destination and list of sample files; its run reads every
// sample's cached values into a value table, builds a report model with the kind's charts and
// sends it to the destination. The run is two jobs of the idle queue, one sample per step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/interupt_func.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"
#include "desktop/spc/spc_data.h"
#include "desktop/spc/spc_var_list.h"
#include "desktop/viewer/graph_axis_options.h"

class CBaseSPCData;
class CMMBaseView;
class CSubEditor;
class CReportTypeData;
class IReportFrameOwner;
class QWidget;

// Texts of the report, its run and its charts.
enum ESPCReportText : unsigned {
    kTextSPCGraphCaption = 2285,
    kTextSPCChooseSamples = 2286,
    kTextSPCRegressionName = 2287,
    kTextSPCControlName = 2288,
    kTextSPCColumnNumber = 2289,
    kTextSPCColumnFile = 2290,
    kTextSPCColumnName = 2291,
    kTextSPCColumnDate = 2292,
    kTextSPCNoDate = 2293,
    kTextSPCFirstAnalysis = 2294,
    kTextSPCLastAnalysis = 2295,
    kTextSPCReportDate = 2296,
    kTextSPCDefaultTitle = 2297,
    kTextSPCControlGraphTitle = 2299,
    kTextSPCAxisByDate = 2300,
    kTextSPCAxisByName = 2301,
    kTextSPCMean = 2302,
    kTextSPCStdDev = 2303,
    kTextSPCCoeffVar = 2304,
    kTextSPCLeftOutTitle = 2305,
    kTextSPCControlCount = 2306,
    kTextSPCLeftOutDamaged = 2307,
    kTextSPCControlTable = 2308,
    kTextSPCLeftOutUnreadable = 2309,
    kTextSPCRegressionGraphTitle = 2310,
    kTextSPCSlope = 2311,
    kTextSPCIntercept = 2312,
    kTextSPCCorrelation = 2313,
    kTextSPCRegressionCount = 2314,
    kTextSPCAxisDecimalYear = 2318,
    kTextSPCAxisMinutes = 2319,
    kTextSPCAxisDays = 2320,
    kTextSPCSectionName = 2321,
    kTextSPCScreenTitle = 2322,
    kTextSPCSaveQuestion = 2323,
    kTextSPCDontAskAgain = 2324,
    kTextSPCRegressionTable = 2590,
    kTextSPCNoVariable = 2643,
    kTextSPCNoSamples = 2644,
    kTextSPCNoOutputFolder = 2645,
};

// Why a file of a run gives no values.
enum class ESPCLeftOut : uint8_t {
    None,
    Unreadable,  // it does not open as a sample
    Damaged,     // it opens, but not every record of it reads
};

// One row of a run's value table.
struct SSampleRecord {
    CStr name;
    int64_t analysisTime = 0;
    double value[4] = {0, 0, 0, 0};
    int16_t status[4] = {0, 0, 0, 0};
    ESPCLeftOut leftOut = ESPCLeftOut::None;
};

class CSPCBuildTable;

// The sample files of a report and, during a run, its variables and value table.
// Stored form after its version byte 2: i16 useAllSamples, then the file table.
class CSPCSampleList : public CDataContainer {
public:
    enum ESort : uint16_t {
        ByDate = 0,
        ByName = 1,
        DecimalYear = 2,
        ElapsedMinutes = 3,
        ElapsedDays = 4,
    };
    static constexpr size_t kMaxRunVariables = 4;

    explicit CSPCSampleList(CMakeSPCData* maker);
    ~CSPCSampleList() override;

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 2; }
    uint16_t CanReadVersion(uint8_t version) const override { return version == 1 ? 1 : 0; }
    uint32_t GetDataSize() const override { return files.GetDataSize() + 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    const CFileSpec& GetFileSpec(size_t i) const { return files[static_cast<uint16_t>(i)]; }
    size_t GetSampleCount() const { return files.GetCount(); }
    size_t GetVariableCount() const { return varTable ? varTable->GetCount() : 0; }
    const CBaseSPCVariable& GetVariable(size_t v) const;
    void SetDataFolder(const CStr& folder) { dataFolder = folder; }
    const CStr& GetDataFolder() const { return dataFolder; }

    // The file-list selector over the data folder; true, with the chosen files, on OK.
    bool ChooseSamples(const CStr& title);
    // Replaces the files by every complete sample of the data folder (only with useAllSamples).
    void CollectAllSamples();
    // Takes the table; the rows start empty.
    std::unique_ptr<CSPCBuildTable> StartBuild(std::unique_ptr<CSPCVarTable> table,
                                               uint16_t sortOrder, uint16_t recalculate,
                                               uint16_t writeRecalculated,
                                               const CBaseSPCVarList* variables);
    void OpenSample(SFileResult& result, size_t i, std::unique_ptr<CBaseSPCData>& data) const;

    // By position in sorted order.
    int16_t GetStatus(size_t i, size_t v) const;
    TFormattedNumeric<double> GetValue(size_t i, size_t v) const;
    double GetXValue(uint16_t sortOrder, size_t i) const;
    const SSampleRecord& GetRow(size_t i) const { return rows.at(order.at(i)); }
    int64_t GetFirstTime() const { return firstTime; }
    int64_t GetLastTime() const { return lastTime; }

    void AddHeader(CReportTypeData* section, int16_t titleOn, const CStr& title, int16_t logoOn,
                   const CStr& logoFile, double height, double width) const;
    void AddDataTable(CReportTypeData* section, CReportModel& model, CReportDataItemBase* above,
                      const CStr& title) const;
    // The files of the run left out of the statistics because they do not read whole, each
    // with its reason, in one table below the section's last item; nothing when none was.
    void AddLeftOutNote(CReportTypeData* section, CReportModel& model) const;
    // The left-out files with their reasons, in sorted order, the files the data folder's
    // listing could not read first.
    std::vector<std::pair<CStr, ESPCLeftOut>> GetLeftOut() const;

    TDynamicTableDC<CFileSpec, 1, 1> files;
    int16_t useAllSamples = 0;

private:
    friend class CSPCBuildTable;
    SFileAttrFilterList FamilyFilters() const;

    std::unique_ptr<CSPCVarTable> varTable;
    std::vector<uint16_t> order;
    std::vector<SSampleRecord> rows;
    // Sample files of the data folder that the listing for "use all samples" dropped because
    // they do not read, each with its reason.
    std::vector<std::pair<CStr, ESPCLeftOut>> unlisted;
    int64_t firstTime = 0;
    int64_t lastTime = 0;
    CStr dataFolder;
    CMakeSPCData* dataMaker;
};

// Reads one sample per step, then sorts.
class CSPCBuildTable : public CInteruptFunc {
public:
    CSPCBuildTable(CSPCSampleList& list, uint16_t sortOrder, uint16_t recalculate,
                   uint16_t writeRecalculated, const CBaseSPCVarList* variables);
    CInteruptFunc* Step() override;

private:
    void ReadSample(size_t i);
    void Sort();

    int step = 0;
    CSPCSampleList& list;
    uint16_t sortOrder;
    uint16_t recalculate;
    uint16_t writeRecalculated;
    const CBaseSPCVarList* variables;
    uint16_t count = 0;
};

class CSPCReport : public CCoordSubset {
public:
    static constexpr uint16_t kControlSubsetId = 577;
    static constexpr uint16_t kRegressionSubsetId = 576;
    static constexpr double kMinLogoInches = 0.1;
    static constexpr double kMaxLogoInches = 7.5;

    CSPCReport(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCVarList> variables,
               CMakeSPCData* maker);
    ~CSPCReport() override;
    CSPCReport(const CSPCReport&) = delete;
    CSPCReport& operator=(const CSPCReport&) = delete;

    // Writes the settings into the options file (the root's own file or another one).
    uint16_t Create(const CFileSpec& fileSpec) override;

    virtual void FillVarTable(CSPCVarTable& table, uint16_t& sortOrder) const = 0;
    virtual bool EditSettings(QWidget* parent) = 0;
    virtual CInteruptFunc* Generate(CReportTypeData* section, CReportModel& model) = 0;
    virtual CStr GetReportName() const = 0;

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint16_t CanReadVersion(uint8_t) const override { return 0; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Asks about saving recalculated results when needed and queues the run; the run owns the
    // report from then on (also when nothing could queue it, in which case it is deleted).
    int Run();

    // The settings dialogs' side: the destination's file stem made concrete, and Cancel.
    void BeginEditDestination();
    void CancelEditDestination() { destination = savedDestination; }

    int16_t titleOn = 1;
    CStr title;
    int16_t logoOn = 1;
    CStr logoFile;
    double logoHeight = 0.25;  // inches
    double logoWidth = 2.0;
    CReportDest destination;
    CReportDest savedDestination;
    int16_t printTable = 0;
    int16_t recalculate = 0;
    int16_t writeRecalculated = 0;
    std::unique_ptr<CBaseSPCVarList> variables;
    CSPCSampleList samples;
    std::shared_ptr<CReportModel> model;

protected:
    // The entry of the variable list that a stored variable stands for, or null.
    const CBaseSPCVariable* FindListEntry(const CBaseSPCVariable& stored) const;
};

// Drives a run: collects the samples, builds the value table, builds the model and sends it.
class CSPCPrint : public CInteruptFunc {
public:
    CSPCPrint(std::unique_ptr<CSPCReport> report, std::shared_ptr<CReportModel> model);
    ~CSPCPrint() override;
    CInteruptFunc* Step() override;

private:
    void Output();

    int step = 0;
    std::unique_ptr<CSPCReport> report;
    CInteruptFunc* job = nullptr;
    CReportTypeData* chartSection = nullptr;
    CReportTypeData* tableSection = nullptr;
    std::shared_ptr<CReportModel> model;
};

// What a run needs of the program: the job queue it runs on, the owner of report frames, the
// main window, the program's settings file, the question about saving recalculated results
// (true to save; sets dontAskAgain) and the kinds' settings dialogs.
struct SSPCRunHost {
    std::function<int(CInteruptFunc*)> addJob;
    IReportFrameOwner* frames = nullptr;
    QWidget* mainWindow = nullptr;
    CStr settingsFile;
    std::function<bool(bool& dontAskAgain)> askSaveRecalculated;
    std::function<bool(CSPCReport& report, QWidget* parent)> editSettings;
    // The program's grid modes of a horizontal or vertical chart axis (CDefaults).
    std::function<void(bool horizontal, uint8_t& major, uint8_t& minor)> gridDefaults;
    // The program's file-list selector of sample files (title, the data folder, the family kinds
    // it leaves out, chosen paths in and out, the use-all flag of its check box); true on OK.
    std::function<bool(const CStr& title, const CStr& folder,
                       const std::vector<int32_t>& excludedKinds, std::vector<CStr>& paths,
                       int16_t& useAll)>
        chooseSamples;
    // The program's file selector of a logo picture; true, with the path, on OK.
    std::function<bool(CStr& path)> browseLogo;
    // Where the output goes in place of SendReportToDestination (tests).
    std::function<void(std::shared_ptr<CReportModel>, const CReportDest&, const CFileSpec&)> send;
};
void SetSPCRunHost(SSPCRunHost host);
const SSPCRunHost& GetSPCRunHost();

// Kind 0 a control chart, 1 a regression chart; runs the kind's dialog and, when accepted, the
// report. Answers the run's result, 0 when cancelled.
int CreateSPCReport(const CFileSpec& optionsFile, QWidget* parent, int kind,
                    std::unique_ptr<CBaseSPCVarList> variables, CMakeSPCData* maker);
std::unique_ptr<CSPCReport> MakeSPCReport(const CFileSpec& optionsFile, int kind,
                                          std::unique_ptr<CBaseSPCVarList> variables,
                                          CMakeSPCData* maker);
