// The editors of report options: the base of the report-options editor (options file, the
// check list of report types, header title and logo, overlays, each report type's own page) and
// the summary report's options page with what the summary shows and its pass/fail tests.
#pragma once

#include <QString>
#include <QStringList>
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
    // The gas-adsorption form: the report options with the sample tube's thermal transpiration
    // correction.
    kGasAdsReportOptTemplate = 5110,
    kCtlTranspiration = 11160,
    kCtlTubeDiameterLabel = 11161,
    kCtlTubeDiameterUnits = 11162,
    kCtlTubeDiameter = 11163,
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
    // The filters the logo's Browse offers: every picture the report header draws first.
    static QStringList LogoFileFilters();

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

// The report options of a gas-adsorption sample on form 5110: the common options and, where the
// family offers it, the thermal transpiration switch with the tube's inside diameter (1.0 to
// 12.0 mm, enabled while the switch is on).
class CGasAdsReportOptEditor : public CROBaseEditor {
public:
    CGasAdsReportOptEditor(CContainer* container, CReportOptionsBase& options, Hub* hub = nullptr,
                           const QString& filePath = {}, const QString& optionsFolder = {},
                           IFilePickSource* source = nullptr)
        : CROBaseEditor(kGasAdsReportOptTemplate, container, options, hub, filePath, optionsFolder,
                        source) {}
};
