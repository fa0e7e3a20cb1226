// The interactive editor of the BJH and Dollimore-Heal reports: the options form beside two
// linked graphs of the distribution (cumulative pore volume above, dV/dlog(D) below) on which
// the report's pore-size range is picked, and the isotherm on which the pressure range and the
// single points of the calculation are picked; every change runs the calculation again.
#pragma once

#include <memory>

#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/editors/shared/interactive_report.h"

class GADList;

class CBJHInteractiveEditor : public CInteractiveReport {
public:
    static constexpr int kCumulative = 0;
    static constexpr int kForm = 1;
    static constexpr int kDifferential = 2;
    static constexpr int kIsotherm = 3;

    CBJHInteractiveEditor(QWidget* parent, CBJHBaseReportType& type,
                          std::shared_ptr<GADList> dataSets);
    ~CBJHInteractiveEditor() override;

    // Either graph's picked range (display units) becomes the report's pore-size range and
    // both graphs show it.
    void ApplyRange(int index, double low, double high) override;
    // The picked range follows the pore-dimension unit.
    void OnUnitsChanged() override;
    CBJHEditor* Form() const { return m_form; }

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;

private:
    void ShowPoreRange();

    CBJHBaseReportType& m_type;
    CBJHEditor* m_form = nullptr;
};

// Registers the opener of the BJH and Dollimore-Heal interactive editors with the report types.
void RegisterBJHInteractiveEditors();
