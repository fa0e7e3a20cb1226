// The editors of report options: the base of the report-options editor (options file, the
// check list of report types, header title and logo, overlays, each report type's own page) and
// the summary report's options page with what the summary shows and its pass/fail tests.
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "desktop/core/formatted_value.h"
#include "desktop/records/data_container.h"
#include "desktop/report/report_options.h"
#include "desktop/ui/editor.h"

class CFileSelectComboField;
class CMMCheckListBoxField;
class CMMButtonField;
class CMMField;
class IFilePickSource;

enum EReportOptionsControls : unsigned {
    kReportOptionsTemplate = 5380,
    kCtlOptionsFile = 1171,
    kCtlShowTitle = 1174,
    kCtlTitle = 1175,
    kCtlShowLogo = 1176,
    kCtlLogoFile = 1177,
    kCtlBrowseLogo = 1178,
    kCtlLogoHeight = 1179,
    kCtlLogoHeightLabel = 1180,
    kCtlLogoHeightUnits = 1200,
    kCtlLogoWidth = 1210,
    kCtlLogoWidthLabel = 1211,
    kCtlLogoWidthUnits = 1212,
    kCtlLogoExtra = 1213,
    kCtlOverlays = 1217,
    kCtlEditReport = 1220,
    kCtlReportList = 1221,
};

void RegisterReportOptionsTemplates();

class CROBaseEditor : public CMMIEditor {
public:
    CROBaseEditor(unsigned templateId, CContainer* container, CReportOptionsBase& options,
                  Hub* hub = nullptr, const QString& filePath = {},
                  const QString& optionsFolder = {}, IFilePickSource* source = nullptr);
    ~CROBaseEditor() override;

    void Refresh();
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    // Opens an options file into the options; on failure shows its file error and changes
    // nothing.
    bool OnOptionsFileChosen(const QString& path);

    // The overlay selection (true when the user confirmed) and the logo picture choice (empty
    // when cancelled); replaceable so tests can answer them.
    std::function<bool(OverlayList&)> selectOverlays;
    std::function<QString()> chooseLogoFile;

    CMMCheckListBoxField* ReportList() const { return m_list; }

protected:
    void FillReportList();
    CReportTypeBase* Highlighted() const;
    void ApplyHeaderRules();

private:
    int OnOptionsFileSelected(zEvent*);
    int OnReportToggled(zEvent*);
    int OnReportSelChanged(zEvent*);
    int OnEditReport(zEvent*);
    int OnBrowseLogo(zEvent*);
    int OnOverlays(zEvent*);

    CReportOptionsBase& m_options;
    QString m_optionsName;
    CFileSelectComboField* m_combo = nullptr;
    CMMCheckListBoxField* m_list = nullptr;
    CMMButtonField* m_editButton = nullptr;
    bool m_filling = false;
};

// ---- the summary report's options page

enum ESummaryControls : unsigned {
    kSummaryEditorTemplate = 5381,
    kCtlSummaryPressureA = 11570,
    kCtlSummaryPressureAUnits = 11571,
    kCtlSummaryPressureB = 11572,
    kCtlSummaryPressureBUnits = 11573,
    kCtlSummarySelectAll = 11547,
    kCtlSummaryClearAll = 11548,
    kCtlSummaryPassFailCheck = 11566,   // 11566-11569
    kCtlSummaryPassFailButton = 11552,  // 11552-11555
    kCtlSummaryUserDefined = 11556,
};

// One pass/fail test of the summary: whether it runs, its caption and its limits.
struct SSummaryPassFail {
    uint16_t enabled = 0;
    CStr caption;
    double low = 0;
    double high = 0;
};

// The relative pressure of a single-point surface area.
QVX_DECLARE_VALUE_CLASS(DSinglePointPressure, double)

// What the summary report shows: 38 switches (numbered from 1 as the page names them), a real,
// the two single-point pressures and four pass/fail tests, stored in that order.
class CSummaryOptions : public CDataContainer {
public:
    static constexpr int kSwitches = 38;
    static constexpr int kPassFailTests = 4;

    CSummaryOptions();
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t& Switch(int n) { return m_switches[static_cast<size_t>(n - 1)]; }
    uint16_t Switch(int n) const { return m_switches[static_cast<size_t>(n - 1)]; }
    // Sets or clears every switch.
    void SelectAll(bool on);

    std::array<uint16_t, kSwitches> m_switches{};
    double m_real = 0;
    DSinglePointPressure m_pressureA;
    DSinglePointPressure m_pressureB;
    std::array<SSummaryPassFail, kPassFailTests> m_passFail;
};

class CSummaryEditor : public CMMIEditor {
public:
    CSummaryEditor(CContainer* container, CSummaryOptions& options, Hub* hub = nullptr,
                   const QString& filePath = {});
    ~CSummaryEditor() override;

    // The pass/fail dialog of test k: true when closed with OK. Replaceable so tests can answer
    // it.
    std::function<bool(CSummaryOptions&, int)> editPassFail;

private:
    void CreateSingleValueFields();
    int OnSelectAll(zEvent*);
    int OnClearAll(zEvent*);
    int OnEditPassFail(zEvent* e);

    CSummaryOptions& m_summary;
};
