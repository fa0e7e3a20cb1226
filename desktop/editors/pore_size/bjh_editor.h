// The option editors of the BJH and Dollimore-Heal reports: the options form (thickness
// equation, pore-size range, pore fraction, smoothing, correction, cumulation direction and the
// list of outputs) and the form of one of the six plots, opened beside it in a child container.
#pragma once

#include <QString>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/records/data_container.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/ui/editor.h"

class CMMCheckListBoxField;
class CMMComboBoxField;
class CMMNumericEditBase;

enum EBJHEditorIds : unsigned {
    kBjhAdTemplate = 5115,
    kBjhDesTemplate = 5116,
    kDhAdTemplate = 5361,
    kDhDesTemplate = 5362,
    kBjhTabularView = 5129,
    kBjhPlotTemplate = 5152,

    kCtlBjhThickness = 11140,  // 11140-11145: equation k
    kCtlBjhEditEquation = 11010,
    kCtlBjhLow = 11151,
    kCtlBjhLowUnits = 11152,
    kCtlBjhLowLabel = 11153,
    kCtlBjhHigh = 11154,
    kCtlBjhHighUnits = 11155,
    kCtlBjhHighLabel = 11156,
    kCtlBjhFraction = 11160,
    kCtlBjhFractionLabel = 11163,
    kCtlBjhSmooth = 11164,
    kCtlBjhCorrection = 11165,  // 11165-11167
    kCtlBjhCumulation = 11168,  // 11168-11169
    kCtlBjhOutputs = 11007,
    kCtlBjhEditOutput = 11011,
    kCtlBjhPressures = 11020,
    kCtlBjhAdsorbate = 11162,

    kCtlPlotXAuto = 11032,
    kCtlPlotYAuto = 11033,
    kCtlPlotXLow = 11034,
    kCtlPlotXHigh = 11035,
    kCtlPlotYLow = 11036,
    kCtlPlotYHigh = 11037,
    kCtlPlotOverlay = 11050,
    kCtlPlotXUnits = 11051,
    kCtlPlotYUnits = 11052,
    kCtlPlotLogX = 11055,  // 11055-11056: logarithmic or linear x axis
    kCtlPlotXLabel = 11057,
    kCtlPlotYLabel = 11060,
    kCtlPlotVariable = 11063,

    kTxtBjhLowRadius = 5243,  // 5243-5245 by unit 30, 31, 29; 5246-5248 the upper end
    kTxtDhLowRadius = 7842,   // 7842-7844, 7845-7847 likewise
    kTxtPlotCaption = 5340,   // 5340 + plotted code - 2
};

// The plot-editor template of a plot: each plot's form is its own view, so that the options
// form finds the one already open.
constexpr unsigned PlotViewId(int plot) {
    return kBjhTabularView + static_cast<unsigned>(plot);
}

void RegisterBJHEditorTemplates();

class CBJHEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    CBJHEditor(unsigned templateId, CContainer* container, CBJHBaseReportType& type,
               Hub* hub = nullptr, const QString& filePath = {});
    ~CBJHEditor() override;

    CBJHBaseReportType& ReportType() const { return m_type; }
    // Ticks the outputs as the report type has them and names the plots.
    void FillPlotList();
    // The form of output index (0 the tabular report, 1-6 the plots) in a child container;
    // brings an open one to the top. False when nothing opened.
    bool OpenOutputEditor(int index);
    // Recalculation hook of the interactive form; the options form has nothing to do.
    void OnOptionsChanged() override {}

    void OnUnitChanged(CUnitsType type, int16_t code) override;

private:
    int OnChanged(zEvent*);
    int OnEditEquation(zEvent*);
    int OnOutputChecked(zEvent*);
    int OnEditOutput(zEvent*);
    int OnAdsorbate(zEvent*);
    int OnPressures(zEvent*);

    CBJHBaseReportType& m_type;
    QString m_caption;
    CMMCheckListBoxField* m_list = nullptr;
    bool m_filling = false;
};

// One plot's options as a record of their own, so that the plot form's snapshot and revert
// touch that plot only.
class CBJHPlotRecord : public CDataContainer {
public:
    explicit CBJHPlotRecord(SBJHPlot& plot) : m_plot(plot) {}
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 0; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    void PushSnapshot() override { m_snapshots.push_back(m_plot); }
    void RestoreSnapshot() override {
        if (!m_snapshots.empty()) m_plot = m_snapshots.back();
    }
    bool HasSnapshot() const override { return !m_snapshots.empty(); }
    void ClearSnapshots() override { m_snapshots.clear(); }
    void PopSnapshot() override {
        if (!m_snapshots.empty()) m_snapshots.pop_back();
    }
    SBJHPlot& Plot() { return m_plot; }

private:
    SBJHPlot& m_plot;
    std::vector<SBJHPlot> m_snapshots;
};

// Made before the editor that is given the record.
struct SBJHPlotRecordHolder {
    explicit SBJHPlotRecordHolder(SBJHPlot& plot) : m_plotRecord(plot) {}
    CBJHPlotRecord m_plotRecord;
};

class CBJHPlotEditor : private SBJHPlotRecordHolder, public CMMIEditor, public CBaseUnitsNotify {
public:
    // `plot` is 1 to 6; the view is PlotViewId(plot).
    CBJHPlotEditor(CContainer* container, int plot, CBJHEditor& owner, Hub* hub = nullptr,
                   const QString& filePath = {});
    ~CBJHPlotEditor() override;

    void Revert() override;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override;
    // The overlay codes offered for a plotted variable, in the list's order.
    static std::vector<uint16_t> OverlayCodes(uint16_t plotted);

private:
    void FillCombos();
    void SetCaptions();
    int OnVariableChanged(zEvent*);
    int OnOverlayChanged(zEvent*);

    CBJHEditor& m_owner;
    int m_plot;
    CMMComboBoxField* m_variable = nullptr;
    CMMComboBoxField* m_overlay = nullptr;
    CMMNumericEditBase* m_yLow = nullptr;
    CMMNumericEditBase* m_yHigh = nullptr;
    bool m_filling = false;
};
