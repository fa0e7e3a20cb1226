// The user-defined report type (code 124): five report slots, each running a Python script of the
// shared script list on the sample's data and keeping what the script produced as its outputs.
// Every graph, tabular report, summary report or error output of any slot is one output of the
// type, built into its own report section.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/python/udr_control_set.h"
#include "desktop/python/udr_script.h"
#include "desktop/python/udr_scripts.h"
#include "desktop/python/udr_sub_report.h"
#include "desktop/report/report_type.h"

class GAD;
class CContainer;

enum EUDRTypeMessage : unsigned {
    kMsgUDRPackagesMissing = 1770,
    // No report of the type runs a script: where the scripts are chosen.
    kMsgUDRNoScriptInUse = 3078,
    kMsgUDRUseOverlays = 1896,
    kMsgUDRTitle = 3040,
    kMsgUDRReportName = 3043,
    kMsgUDRUntitled = 3062,
    kMsgUDRSlotTitle = 3063,
    kMsgUDRRowTitle = 3064,
    kMsgUDRRowScript = 3065,
};

namespace ZEveZad {

struct SUDRConfig : public CDataContainer {
    static constexpr size_t kSlots = 5;

    SUDRConfig() { SetDefaults(); }
    uint8_t GetVersion() const override { return 1; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint32_t Enabled = 0;
    int16_t UseOverlays = 0;
    uint32_t ScriptId = 0;
    CStr Title;
    CPressureRange PressureRange;
    uint8_t InInteractiveEdit = 0;  // not stored
};

}  // namespace ZEveZad

// The shared state of the type: one output list per slot and the script list; and, for the
// controls a slot's script declares, the two control sets of its last run.
struct SUDRState {
    SUDRState();
    virtual ~SUDRState() = default;
    virtual std::array<std::shared_ptr<ZEveZad::SUDRConfig>, 5> GetConfigs() const = 0;

    std::array<std::shared_ptr<CUDRSubReport>, 5> SubReports;
    std::shared_ptr<CUDRScripts> Scripts;
    std::array<std::array<std::shared_ptr<CUDRControlSet>, 2>, 5> ControlSets;
};

struct SUDRGasAdsState : public SUDRState {
    SUDRGasAdsState();
    std::array<std::shared_ptr<ZEveZad::SUDRConfig>, 5> GetConfigs() const override {
        return Configs;
    }
    std::array<std::shared_ptr<ZEveZad::SUDRConfig>, 5> Configs;
};

namespace ZEveZad {

class CUDRType : public CReportType {
public:
    static constexpr uint16_t kSubsetId = 339;
    static constexpr uint16_t kCode = 124;
    static constexpr int kTemplateId = 5550;

    CUDRType();
    explicit CUDRType(CCoordSubset* parent);

    std::shared_ptr<SUDRState> GetState() const { return m_state; }
    std::shared_ptr<SUDRGasAdsState> GetGasAdsState() const { return m_state; }

    // Report type identity.
    uint16_t GetSubsetId() const override { return kSubsetId; }
    int GetEditorTemplateId() const override { return kTemplateId; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    CStr GetReportName() const override;
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    CStr GetClassName() const override { return CStr(u"GasLibUserDefReportType"); }
    CStr GetTitle() const override;
    int GetSelectedOutputCount() const override;
    // One interactive editor per report slot: a sample's forms offer five, one for each.
    int GetInteractiveGraphCount() const override { return 5; }

    // The stored options.
    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Generation.
    bool DoPlotReport(GADList& dataSets, int count) override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    int GetDataSetCount(const GADList&) const override { return 1; }
    CStr GetDefaultTitle(int output) const override;
    int GetScriptDataSetCount(const GADList& dataSets, int slot) const;
    // The other report types whose results the scripts name; computed before the scripts run.
    void SelectReportData(GADList& dataSets);
    const std::vector<std::pair<uint16_t, CStr>>& GetReportKinds() const { return m_reportKinds; }

    CReportDataItemBase* AddOptionsSection(CReportTypeData& section, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;
    bool OpenOptionsEditor(CContainer& container) override;
    bool CanOpenOptionsEditor() const override;
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;

    // The file whose first report's script keeps its control values beside it (a user report
    // file); none for the report type of a sample.
    void SetStateFile(const CFileSpec& file) { m_stateFile = file; }
    const CFileSpec& GetStateFile() const { return m_stateFile; }

    // The editors live in a library above this one and register themselves.
    using OptionsEditorFactory = std::function<bool(CUDRType&, CContainer&)>;
    using InteractiveEditorFactory =
        std::function<bool(CUDRType&, QWidget*, std::shared_ptr<GADList>, int)>;
    static void SetOptionsEditorFactory(OptionsEditorFactory factory);
    static void SetInteractiveEditorFactory(InteractiveEditorFactory factory);

private:
    bool RunScripts(GADList& dataSets);

    std::shared_ptr<SUDRGasAdsState> m_state;
    std::vector<std::pair<uint16_t, CStr>> m_reportKinds;
    bool m_packagesMissing = false;
    // The last run found no report in use with a script: its one output is the page saying so.
    bool m_noScriptInUse = false;
    CFileSpec m_stateFile;
};

// The gas-adsorption data a slot's script reads, prepared from the sample when the job is made.
class CPyScript : public CUDRScript {
public:
    struct SData {
        std::vector<double> RelPressures;
        std::vector<double> AbsPressures;
        std::vector<double> Quantities;
        uint32_t AdsorptionCount = 0;
        double WarmFreeSpace = 0;
        double ColdFreeSpace = 0;
        std::map<std::string, double> Numbers;
        std::map<std::string, CStr> Texts;
    };

    CPyScript(std::shared_ptr<CUDRSubReport> output, const CStr& titlePrefix,
              const std::vector<std::pair<uint16_t, CStr>>& reportKinds,
              const CPressureRange& range, const GADList& dataSets, int count,
              const CStr& scriptText, const CStr& scriptName);

    CStr GetDataType() const override { return CStr(u"Physisorption"); }
    bool FillParameters(PyObject* params) override;

    // One data set's prepared values (public for the tests of the selection).
    static std::shared_ptr<SData> MakeData(const GAD& dataSet, const CPressureRange& range);

    std::vector<std::shared_ptr<SData>> SampleData;
    std::vector<std::vector<std::shared_ptr<SReportResults>>> ReportResults;
    std::vector<std::shared_ptr<SReportResults>> ImportedData;
};

}  // namespace ZEveZad

// Registers the type's reflected description and hands the catalogue a maker: call once at
// start-up. The maker gives a new report type on no file (the catalogue's prototype).
std::unique_ptr<ZEveZad::CUDRType> MakeUserDefinedReportType();
