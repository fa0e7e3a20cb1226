// The interactive editor of the Horvath-Kawazoe report: its options form beside a live graph of
// every data set's cumulative volume and dV/dw, and the report's first results; every change of
// an option runs the calculation again and redraws both.
#pragma once

#include <memory>

#include "desktop/editors/pore_size/hk_editor.h"
#include "desktop/editors/shared/interactive_report.h"

class GADList;

class CHKInteractiveEditor : public CInteractiveReport {
public:
    static constexpr int kGraph = 0;
    static constexpr int kForm = 1;
    static constexpr int kResults = 2;
    static constexpr int kIsotherm = 3;

    CHKInteractiveEditor(QWidget* parent, CHKReportType& type, std::shared_ptr<GADList> dataSets);
    ~CHKInteractiveEditor() override;

    CHKEditor* Form() const { return m_form; }

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CHKReportType& m_type;
    CHKEditor* m_form = nullptr;
};

// Registers the opener of the Horvath-Kawazoe interactive editor with the report type.
void RegisterHKInteractiveEditor();
