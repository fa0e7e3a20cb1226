// The interactive editor of the BET report: the BET transform plot and the Rouquerol plot, on
// both of which the BET line-fit range is picked (a range dragged on one moves on the other),
// the results of the fit over that range, and the isotherm on which the report's own pressure
// range is picked. Every new range is stored in the report's options and the BET calculation runs
// again.
#pragma once

#include <memory>

#include "desktop/editors/shared/interactive_report.h"

class CBETReportType;
class GADList;

class CBETInteractiveEditor : public CInteractiveReport {
public:
    static constexpr int kTransform = 0;
    static constexpr int kResults = 1;
    static constexpr int kRouquerol = 2;
    static constexpr int kIsotherm = 3;

    CBETInteractiveEditor(QWidget* parent, CBETReportType& type, std::shared_ptr<GADList> dataSets);

protected:
    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CBETReportType& m_type;
};
