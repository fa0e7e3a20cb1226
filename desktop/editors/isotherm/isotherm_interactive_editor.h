// The interactive editor of the isotherm report: the sample's isotherm on a linear and on a
// logarithmic graph, on which the pressure of one of the summary report's three single-point
// values is picked (the adsorption or the desorption total pore volume, or the single-point
// surface area), the single-point result beside them, and a small form with the pressure axis,
// the value picked, the sample mass and, for a sample entered by hand, the import and paste of
// isotherm points, beside the collected free space's form. New points of a running analysis
// redraw it.
#pragma once

#include <QPointer>

#include <memory>
#include <string>

#include "desktop/editors/shared/interactive_report.h"
#include "desktop/sample/sample_links.h"

class CIsothermReportType;
class CSummaryReportType;
class CGasAdsCollectedData;
class CGasAdsSmpInfo;
class CGasCollFreespaceEditor;
class CContainer;
class COptionTableBuilder;
class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class CIsothermInteractiveEditor : public CInteractiveReport,
                                   public CCollDataView,
                                   public CReportGraphPointWinNotify {
public:
    // Pages and controls.
    static constexpr int kLinear = 0;
    static constexpr int kLogarithmic = 2;
    static constexpr int kResults = 3;
    enum EControl : unsigned {
        kCtlRelative = 12200,
        kCtlAbsolute = 12201,
        kCtlFirstSinglePoint = 12202,  // to 12204, by single-point index
        kCtlPoAndTemperature = 121,
        kCtlImport = 122,
        kCtlPaste = 124,
        kCtlSampleMass = 241,
    };
    // Default single-point pressure: the first point's pressure times 2 / pi.
    static constexpr double kDefaultPressureFactor = 0.6366197730950255;

    CIsothermInteractiveEditor(QWidget* parent, CIsothermReportType& isotherm,
                               CSummaryReportType& summary, CGasAdsCollectedData* collected,
                               std::shared_ptr<GADList> dataSets, CGasAdsSmpInfo* sampleInfo);
    ~CIsothermInteractiveEditor() override;

    // Refills the data sets when the analysis has added points, lets both report types calculate
    // and redraws every page with the pick line at the current single-point pressure.
    void Recalculate() override;
    void OnPointMoved(int index, bool final, double value) override;
    void OnCollectedDataChanged(CGasAdsCollectedData& data) override;
    // Points read into the collected data from a file or the clipboard.
    void AfterImport();
    // Button 121: brings forward the sample window's Po and temperature form, or opens it in a
    // child of that window; false when the editor is not in a sample's window.
    bool OpenPoAndTemperature();
    // The sample's window the editor is shown in, as one of its forms; null in a window of its
    // own.
    CContainer* HostContainer() const;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    // The mass typed in the form goes into the sample and every quantity follows it.
    void SetSampleMass(double grams);
    // Isotherm points in the text (a file's bytes, UTF-8 or Windows-1252, or the clipboard's in
    // UTF-8); false when none could be read.
    bool ImportText(const std::string& text, const CStr& name);

    int SinglePointIndex() const { return m_singlePoint; }
    void SetSinglePointIndex(int index);
    double DefaultSinglePointPressure() const { return m_defaultPressure; }
    int FillResult() const { return m_fillResult; }
    CReportGraphPointWin* PointWindow(int position) const;
    QWidget* Form() const { return m_controls; }
    // The collected free space's form in the editor's own corner: the free-space type and the
    // entered values of the analysed sample, changed here and computed into the isotherm at once.
    CGasCollFreespaceEditor* FreeSpaceForm() const { return m_freeSpace.get(); }
    QPushButton* PoAndTemperatureButton() const { return m_poButton; }

protected:
    void FillResults(COptionTableBuilder& builder) override;
    std::array<QWidget*, 4> PlacedWindows() const override;
    void showEvent(QShowEvent* event) override;
    void OnDataSetsChanged() override;

private:
    std::shared_ptr<CReportGraphData> MakeGraph(bool linear);
    void BuildControls();
    void BuildFreeSpaceForm(QHBoxLayout& columns);
    void UpdatePoAndTemperatureCaption();
    CInteractiveReportView* HostView() const;
    void Refill();
    void UpdateControls();
    uint16_t SampleState() const;
    double StoredPressure() const;
    // The pressure the summary's last calculation used for the current index (0 when none).
    double UsedPressure() const;

    CIsothermReportType& m_isotherm;
    CSummaryReportType& m_summary;
    CGasAdsCollectedData* m_collected;
    CGasAdsSmpInfo* m_sampleInfo;
    int m_singlePoint = 0;
    double m_defaultPressure = 0;
    int m_fillResult = 0;
    std::shared_ptr<CReportGraphData> m_linearGraph, m_logGraph;
    QPointer<CReportGraphPointWin> m_linearWindow, m_logWindow;
    QPointer<QWidget> m_controls;
    QButtonGroup* m_axisGroup = nullptr;
    QButtonGroup* m_pointGroup = nullptr;
    QPushButton* m_poButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_pasteButton = nullptr;
    QLineEdit* m_massEdit = nullptr;
    std::unique_ptr<CGasCollFreespaceEditor> m_freeSpace;
    // The summary's single-point lines, in a table of their own below the results.
    std::unique_ptr<COptionTableBuilder> m_lines;
};

// Registers the opener of the isotherm report's interactive editor with the report type.
void RegisterIsothermInteractiveEditor();
