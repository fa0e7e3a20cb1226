// The form of one of the two Horvath-Kawazoe plots: which quantity it shows (cumulative pore
// volume or dV/dw), what is drawn over it, its curves and its axes.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/records/data_container.h"
#include "desktop/ui/editor.h"

class CHKEditor;
class CHKReportType;
class CMMComboBoxField;
class CMMNumericEditBase;
class CRecordCheck;

enum EHKPlotIds : unsigned {
    kHkPlotTemplate = 5151,
    kHkPlotViewBase = 5143,  // plot k's form is view 5143 + k
    kCtlHkPlotFirst = 11030,
    kCtlHkPlotSecond = 11031,
    kCtlHkPlotXAuto = 11032,
    kCtlHkPlotYAuto = 11033,
    kCtlHkPlotXMin = 11034,
    kCtlHkPlotXMax = 11035,
    kCtlHkPlotYMin = 11036,
    kCtlHkPlotYMax = 11037,
    kCtlHkPlotXVariable = 11050,
    kCtlHkPlotXUnits = 11051,
    kCtlHkPlotYUnits = 11052,
    kCtlHkPlotXMinLabel = 11057,
    kCtlHkPlotYMinLabel = 11060,
    kCtlHkPlotYVariable = 11063,
    kTxtHkVariable0 = 5820,  // 5820 + code: the names of what a plot shows or overlays
    kTxtHkCumulativeCaption = 5830,
    kTxtHkDifferentialCaption = 5831,
};

void RegisterHKPlotTemplates();

// One plot's options, quantity and overlay as a record of their own, so that the form's
// snapshot and revert touch that plot only.
class CHKPlotRecord : public CDataContainer {
public:
    CHKPlotRecord(qvx::CPlotData& plot, uint16_t& quantity, uint16_t& overlay)
        : m_plot(plot), m_quantity(quantity), m_overlay(overlay) {}
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 0; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    void PushSnapshot() override { m_snapshots.push_back({m_plot, m_quantity, m_overlay}); }
    void RestoreSnapshot() override {
        if (m_snapshots.empty()) return;
        m_plot = m_snapshots.back().plot;
        m_quantity = m_snapshots.back().quantity;
        m_overlay = m_snapshots.back().overlay;
    }
    bool HasSnapshot() const override { return !m_snapshots.empty(); }
    void ClearSnapshots() override { m_snapshots.clear(); }
    void PopSnapshot() override {
        if (!m_snapshots.empty()) m_snapshots.pop_back();
    }

private:
    struct SState {
        qvx::CPlotData plot;
        uint16_t quantity, overlay;
    };
    qvx::CPlotData& m_plot;
    uint16_t& m_quantity;
    uint16_t& m_overlay;
    std::vector<SState> m_snapshots;
};

// Made before the editor that is given the record.
struct SHKPlotRecordHolder {
    SHKPlotRecordHolder(CHKReportType& type, int plot);
    CHKPlotRecord m_hkPlotRecord;
};

class HKPlotEditor : private SHKPlotRecordHolder, public CMMIEditor {
public:
    // `plot` is 1 or 2; the view is kHkPlotViewBase + plot.
    HKPlotEditor(CContainer* container, int plot, CHKReportType& type, CHKEditor* owner,
                 Hub* hub = nullptr, const QString& filePath = {});
    ~HKPlotEditor() override;

    void Revert() override;
    // The overlay codes offered over a plotted quantity, in the list's order.
    static std::vector<uint16_t> XVariables(uint16_t yVariable);

private:
    void FillYVariables();
    void FillXVariables();
    void ShowYUnits();
    int OnYVariableChanged(zEvent*);
    int OnXVariableChanged(zEvent*);
    int OnFirstCurveClicked(zEvent*);
    int OnSecondCurveClicked(zEvent*);

    CHKReportType& m_type;
    CHKEditor* m_owner;
    size_t m_index;
    CMMComboBoxField* m_y = nullptr;
    CMMComboBoxField* m_x = nullptr;
    CMMNumericEditBase* m_yMin = nullptr;
    CMMNumericEditBase* m_yMax = nullptr;
    CRecordCheck* m_first = nullptr;
    CRecordCheck* m_second = nullptr;
    bool m_filling = false;
};
