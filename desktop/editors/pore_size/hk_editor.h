// The option editors of the Horvath-Kawazoe report: the options form (how the interaction
// parameter is had, the pore geometry, the corrections and the outputs) and the modal dialog of
// the physical constants of the adsorbent and the adsorptive it is calculated from.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/form_dialog.h"

class CMMCheckListBoxField;
class CMMComboBoxField;
namespace qvx {
class CGasMnemonicComboBox;
}
class CMMNumericEditBase;

enum EHKEditorIds : unsigned {
    kHkOptionsTemplate = 5140,
    kHkParamsTemplate = 5141,

    kCtlHkCalculated = 11204,  // 11204 calculated, 11205 entered
    kCtlHkEntered = 11205,
    kCtlHkComputedValue = 11206,
    kCtlHkComputedUnits = 11207,
    kCtlHkEnteredValue = 11213,
    kCtlHkEnteredLabel = 11214,
    kCtlHkParams = 11032,
    kCtlHkSlit = 11221,  // 11221 slit, 11222 cylinder, 11223 sphere
    kCtlHkSphere = 11223,
    kCtlHkChenYang = 11224,
    kCtlHkSmooth = 11225,
    kCtlHkPressures = 11020,
    kCtlHkEditOutput = 11011,
    kCtlHkOutputs = 11007,

    kCtlHkAdsorbent = 11231,
    kCtlHkAdsorbentDiameter = 11233,
    kCtlHkAdsorbentZero = 11236,
    kCtlHkAdsorbentSusceptibility = 11240,
    kCtlHkAdsorbentDensity = 11251,
    kCtlHkAdsorbentPolarizability = 11254,
    kCtlHkAdsorptive = 11260,
    kCtlHkAdsorptiveDiameter = 11262,
    kCtlHkAdsorptiveZero = 11265,
    kCtlHkAdsorptivePolarizability = 11267,
    kCtlHkAdsorptiveSusceptibility = 11330,
    kCtlHkAdsorptiveDensity = 11333,

    kTxtHkTabularItem = 5796,
};

void RegisterHKEditorTemplates();

// The physical constants of the adsorbent and the adsorptive: the rows of the report's tables are
// edited through working copies, written back when another row is chosen and by OK; Cancel puts
// the tables back as they were.
class CHKAdsOptionsEditor : public CMessageFormDlg {
public:
    CHKAdsOptionsEditor(QWidget* parent, CHKPhysicalParams& params, bool constantsEditable);

    bool OnInitDialog() override;
    bool OnApply() override;
    bool CanCancel() override;

private:
    int OnAdsorbentSelected(zEvent*);
    int OnAdsorptiveSelected(zEvent*);
    void AddSetFields(SPhysParameter& set, const unsigned ids[5]);

    CHKPhysicalParams& m_params;
    CHKPhysicalParams m_before;
    bool m_editable;
    SPhysParameter m_adsorbent, m_adsorptive;
    int m_current = 0;
    int m_combo = 0;
    CMMComboBoxField* m_adsorbents = nullptr;
    qvx::CGasMnemonicComboBox* m_adsorptives = nullptr;
};

class CHKEditor : public CMMIEditor {
public:
    CHKEditor(unsigned templateId, CContainer* container, CHKReportType& type, Hub* hub = nullptr,
              const QString& filePath = {});
    ~CHKEditor() override;

    // The interaction parameter of the chosen adsorbent and adsorptive, as control 11206 shows it.
    void ShowComputedIP();
    void FillOutputList();
    void OnOptionsChanged() override {}
    // The form of plot 1 or 2 in a child container, or the open one brought to the top; false
    // when nothing opened.
    bool OpenPlotEditor(int plot);

    // The physical-parameter dialog: true when closed with OK. Replaceable so that a test can
    // answer it; by default the modal dialog runs.
    std::function<bool(CHKPhysicalParams&, bool editable)> editPhysicalParameters;
    // The column chooser of the tabular report: true when closed with OK. Replaceable so that a
    // test can answer it; by default the modal chooser runs.
    std::function<bool(std::array<uint16_t, 6>&)> editColumns;

private:
    int OnIPChoiceClicked(zEvent*);
    int OnPhysicalParameters(zEvent*);
    int OnOutputToggled(zEvent*);
    int OnChanged(zEvent*);
    int OnPressures(zEvent*);
    int OnEditOutput(zEvent*);

    CHKReportType& m_type;
    CMMCheckListBoxField* m_list = nullptr;
    bool m_filling = false;
};
