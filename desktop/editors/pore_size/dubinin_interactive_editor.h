// The interactive editor of the Dubinin report, one method at a time: the transformed isotherm
// (log10 of the quantity against (-log10 P/Po)^k) with the picker of the method's fit range,
// the report's fit settings beside it and the method's results. A range picked on the
// transformed axis is stored as relative pressures; every change runs the calculation again.
#pragma once

#include <memory>

#include "desktop/editors/pore_size/dubinin_editor.h"
#include "desktop/editors/shared/interactive_report.h"

class CDubininReportType;
class GADList;

class CDubininInteractiveEditor : public CInteractiveReport {
public:
    static constexpr int kGraph = 0;
    static constexpr int kForm = 1;
    static constexpr int kResults = 2;

    // `mode` is CDubininReportType::kFitRadushkevich or kFitAstakhov.
    CDubininInteractiveEditor(QWidget* parent, CDubininReportType& type, int mode,
                              std::shared_ptr<GADList> dataSets);
    ~CDubininInteractiveEditor() override;

    void Recalculate() override;
    int Mode() const { return m_mode; }
    DubininEditor* Form() const { return m_form; }
    // The pick range on the transformed axis from the stored relative pressures (the axis runs
    // against the pressure: the high pressure gives the low end).
    void ResetPickRange();
    // Stores a range picked on the graph (transformed axis values) as the method's fit range.
    void ApplyRange(int index, double low, double high) override;

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CDubininReportType& m_type;
    int m_mode;
    DubininEditor* m_form = nullptr;
};

// Registers the opener of the Dubinin interactive editors with the report type.
void RegisterDubininInteractiveEditor();
