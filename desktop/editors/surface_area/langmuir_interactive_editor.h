// The interactive editor of the Langmuir report: the Langmuir plot (P/Q against P) on which the
// absolute-pressure range of the calculation is picked, the results over that range, and the
// isotherm with the report's own pressure range. Every new range is stored in the report's
// options and the Langmuir calculation runs again.
#pragma once

#include <memory>

#include "desktop/editors/shared/interactive_report.h"

class CLangmuirReportType;
class GADList;

class CLangmuirInteractiveEditor : public CInteractiveReport {
public:
    static constexpr int kTransform = 0;
    static constexpr int kResults = 1;
    static constexpr int kIsotherm = 3;

    CLangmuirInteractiveEditor(QWidget* parent, CLangmuirReportType& type,
                               std::shared_ptr<GADList> dataSets);

    void OnUnitsChanged() override;

protected:
    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    void ShowPickRange();

    CLangmuirReportType& m_type;
};
