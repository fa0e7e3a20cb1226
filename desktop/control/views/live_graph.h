// The live graph of an analysis: the isotherm of every sample port (quantity adsorbed against
// pressure), growing as points are collected. CLiveGraphBase is a general plot with one curve per
// port; CGasAnalysisStateGraphView plots the ports' samples in the user's units and keeps three
// settings per instrument unit.
#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/control/views/live_graph_data.h"
#include "desktop/core/base_units.h"
#include "desktop/core/profile.h"
#include "desktop/sample/sample_links.h"
#include "desktop/ui/views.h"

class CDC;

// Moves a colour toward its grey (factor below 1) or away from it (above 1).
QColor AdjustColorSaturation(QColor colour, float factor);
// Entry p mod 16 of the curve colour table.
QColor LiveGraphColour(int port);

class CLiveGraphBase : public CMMDrawView {
public:
    CLiveGraphBase(QWidget* parent, uint16_t portCount, const QRect& rect);
    ~CLiveGraphBase() override;

    virtual void Refresh() {}
    virtual void OpenSettings() {}
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    virtual void Rebuild() {}
    virtual void OnSize();

    void SetUnit(int32_t unit);
    int32_t GetUnit() const { return m_iUnit; }
    void SetCurveData(int port, int n, const double* x, const double* y, bool append);
    void SetCurveTitle(int port, const CStr& text);
    void SetXAxisTitle(const CStr& text);
    void SetYAxisTitle(const CStr& text);
    void SetXAxisLinear(bool linear);
    void Redraw();
    void OnDefaultsChanged();
    void Draw(CDC& dc) override;

    CLiveGraphData& Graph() { return m_Graph; }
    uint16_t GetPortCount() const { return m_uPortCount; }
    int GetRedraws() const { return m_iRedraws; }
    // Adds to every port curve a companion of its own columns in the half-saturated colour.
    void AddCompanionCurves();
    // The grid defaults the axes take; the program installs the settings object's.
    static std::function<void(SGraphAxis&)>& HorzGridDefaults();
    static std::function<void(SGraphAxis&)>& VertGridDefaults();

protected:
    int32_t m_iUnit = 0;
    uint16_t m_uPortCount;
    CLiveGraphData m_Graph;
    int m_iRedraws = 0;
};

// What the live graph needs of the analysis state's sample list.
class CLiveGraphSamples {
public:
    struct SIsotherm {
        std::vector<double> absolute;  // mmHg
        std::vector<double> relative;
        std::vector<double> quantity;  // cm3/g STP
    };
    virtual ~CLiveGraphSamples() = default;
    virtual int GetPortCount() const = 0;
    virtual bool HasSample(int port) const = 0;
    // The port number stored with the sample's collected data, counted from 1.
    virtual int GetPortNumber(int port) const = 0;
    virtual SIsotherm GetIsothermColumns(int port, bool thermalTranspiration) const = 0;
    // Option 1046: the title is caption 6891 and the port number, else the file's stem.
    virtual bool UsesPortTitle(int port) const = 0;
    virtual CStr GetFileStem(int port) const = 0;
    // Option 7183: the correction can be computed.
    virtual bool ThermalTranspirationAvailable(int port) const = 0;
    virtual void AddObserver(int port, CCollDataView* view) = 0;
    virtual void RemoveObserver(int port, CCollDataView* view) = 0;
};

class CGasAnalysisStateGraphView : public CLiveGraphBase,
                                   public CBaseUnitsNotify,
                                   public CCollDataView {
public:
    enum ELiveGraphPressMode : int32_t { eAbsolute = 0, eRelative = 1 };
    enum ELiveGraphPressScale : int32_t { eLinear = 0, eLogarithmic = 1 };

    // The settings dialog's answer: OK carries the edited values; 8 ends it from outside.
    struct SSettingsAnswer {
        int result = 0;  // 1 OK
        bool thermTrans = false;
        int32_t mode = 0;
        int32_t scale = 0;
    };
    using SettingsDialog =
        std::function<SSettingsAnswer(const SSettingsAnswer& current, bool showThermTrans)>;

    CGasAnalysisStateGraphView(QWidget* parent, CLiveGraphSamples* samples, CProfileFile* settings,
                               const QRect& rect);
    ~CGasAnalysisStateGraphView() override;

    void Refresh() override { Rebuild(); }
    void OpenSettings() override;
    void LoadSettings() override;
    void SaveSettings() override;
    void Rebuild() override;
    void DetachSamples();
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override { Rebuild(); }
    // The observer of the samples' collected data (the sample file model's interface).
    void OnCollectedDataChanged(CGasAdsCollectedData&) override { Rebuild(); }
    void OnDataChanged() { Rebuild(); }

    void SetPressureAxisTitle();
    void SetQuantityAxisTitle();
    void PlotSample(int port);

    int32_t GetMode() const { return m_eMode; }
    int32_t GetScale() const { return m_eScale; }
    bool GetThermTrans() const { return m_uThermTrans != 0; }
    bool ThermTransAvailable() const { return m_uThermTransAvailable != 0; }
    int GetRebuilds() const { return m_iRebuilds; }
    static SettingsDialog& Dialog();
    // Ends an open settings dialog with result 8 (the view is going away).
    static std::function<void()>& EndDialog();

private:
    CLiveGraphSamples* m_pSamples;
    CProfileFile* m_pSettings;
    int32_t m_eMode = eAbsolute;
    int32_t m_eScale = eLinear;
    uint16_t m_uThermTrans = 0;
    uint8_t m_uThermTransAvailable = 1;
    bool m_fDialogOpen = false;
    int m_iRebuilds = 0;
};

// The container view of an analysis frame; the graph fills it.
class CGasAnalysisStateView : public CMMView {
public:
    CGasAnalysisStateView(QWidget* parent, CLiveGraphSamples* samples, CProfileFile* settings);
    ~CGasAnalysisStateView() override;
    // The frame's size hook: the graph fills the view but its last pixel row.
    void OnSize(int width, int height);  // NOLINT(bugprone-virtual-near-miss): frame's name
    CGasAnalysisStateGraphView* GetGraph() const { return m_pGraph.get(); }

private:
    std::unique_ptr<CGasAnalysisStateGraphView> m_pGraph;
};
