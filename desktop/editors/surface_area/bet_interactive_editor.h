// The interactive editor of the BET report: the sample's isotherm with the picker of the BET fit
// range, the results of the fit over the picked range, and the BET transform plot of the points
// in it. Every new range is stored in the report's options and the BET calculation runs again.
#pragma once

#include <memory>

#include "desktop/editors/shared/interactive_report.h"

class CBETReportType;
class GADList;

class CBETInteractiveEditor : public CInteractiveReport {
public:
    static constexpr int kIsotherm = 0;
    static constexpr int kResults = 1;
    static constexpr int kTransform = 2;

    CBETInteractiveEditor(QWidget* parent, CBETReportType& type, std::shared_ptr<GADList> dataSets);

protected:
    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CBETReportType& m_type;
};
