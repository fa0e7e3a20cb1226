// The interactive editor of the BET report: the sample's isotherm with the picker of the BET fit
// range, the results of the fit over the picked range, and the BET transform plot of the points
// in it. Every new range is stored in the report's options and the BET calculation runs again.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "desktop/viewer/interactive.h"

class CBETReportType;
class GADList;

class CBETInteractiveEditor : public QWidget, public CInteractive {
public:
    static constexpr int kIsotherm = 0;
    static constexpr int kResults = 1;
    static constexpr int kTransform = 2;

    CBETInteractiveEditor(QWidget* parent, CBETReportType& type, std::shared_ptr<GADList> dataSets);
    ~CBETInteractiveEditor() override;

    void Recalculate() override;
    bool IsModified() const { return m_modified; }

protected:
    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CBETReportType& m_type;
    std::shared_ptr<GADList> m_dataSets;
    bool m_modified = false;
};
