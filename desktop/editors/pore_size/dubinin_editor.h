// The options form of the Dubinin report: which methods run (one always does), the Astakhov
// exponent fitted or entered, the two fit ranges and the outputs.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "desktop/core/base_units.h"
#include "desktop/editors/shared/ads_param_editor.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/ui/editor.h"

class CMMCheckListBoxField;
class CRecordCheck;

enum EDubininEditorIds : unsigned {
    kDubOptionsTemplate = 5165,
    // The same form beside the interactive editor's pages: the fit settings only.
    kDubInteractiveTemplate = 5456,

    kCtlDubAstakhov = 11442,
    kCtlDubRadushkevich = 11443,
    kCtlDubFitExponent = 11444,
    kCtlDubExponent = 11445,
    kCtlDubExponentLabel = 11446,
    kCtlDubDrLow = 11448,
    kCtlDubDrHigh = 11449,
    kCtlDubDaLow = 12448,
    kCtlDubDaHigh = 12449,
    kCtlDubPressures = 11020,
    kCtlDubEditOutput = 11011,
    kCtlDubOutputs = 11007,
    kCtlDubAdsorbate = 11447,
    kDubAdsTemplate = 5171,
    // The adsorbate form's caption (its own text: the template number is another text's).
    kTxtDubAdsCaption = 6893,

    kTxtDubOutputItem = 5630,  // 5630 + output; a "%" names the pore-dimension unit
};

void RegisterDubininEditorTemplates();

class DubininEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    DubininEditor(unsigned templateId, CContainer* container, CDubininReportType& type,
                  Hub* hub = nullptr, const QString& filePath = {});
    ~DubininEditor() override;

    void FillOutputList();
    // The adsorbate-parameter form in a child container, or the open one brought to the top;
    // false when none could be opened.
    bool OpenAdsorbateParameters();
    // The editor of an output: 0 the column chooser of the tables (run modally), 1 the
    // transformed-isotherm plot and 2 the distribution plot (forms in a child container, or the
    // open one brought to the top); false when nothing opened or the chooser was cancelled.
    bool OpenOutputEditor(int index);
    // Runs the column chooser on the tables' six columns: true when closed with OK, which marks
    // the form modified; Cancel leaves the columns as they were.
    bool EditColumns();
    // The column chooser: true when closed with OK. Replaceable so a test can answer it.
    std::function<bool(std::array<uint16_t, 6>&)> editColumns;
    void OnOptionsChanged() override {}
    void OnUnitChanged(CUnitsType, int16_t) override { FillOutputList(); }
    void OnUnitsChanged() override { FillOutputList(); }

private:
    int OnAstakhovClicked(zEvent*);
    int OnRadushkevichClicked(zEvent*);
    int OnOutputToggled(zEvent*);
    int OnChanged(zEvent*);
    int OnPressures(zEvent*);
    int OnAdsorbateParameters(zEvent*);
    int OnEditOutput(zEvent*);

    CDubininReportType& m_type;
    CMMCheckListBoxField* m_list = nullptr;
    CRecordCheck* m_astakhov = nullptr;
    CRecordCheck* m_radushkevich = nullptr;
    bool m_filling = false;
};

// The affinity coefficients of the adsorptives, one plain number per row.
class DubininAdsEditor : public AdsParamEditor {
public:
    DubininAdsEditor(unsigned templateId, AdsParameters& record, CContainer* container, Hub* hub,
                     const QString& filePath, CMMIEditor* owner);
};
