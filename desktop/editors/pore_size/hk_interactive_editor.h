// The interactive editor of the Horvath-Kawazoe report: its options form beside a live graph of
// the first plot and the report's results; every change of an option runs the calculation again
// and redraws both.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "desktop/editors/pore_size/hk_editor.h"
#include "desktop/viewer/interactive.h"

class GADList;
class CHKInteractiveEditor;

// The options form of the interactive page: its option changes reach the page.
class CHKInteractiveForm : public CHKEditor {
public:
    CHKInteractiveForm(CHKInteractiveEditor& page, CHKReportType& type);
    void OnOptionsChanged() override;

private:
    CHKInteractiveEditor& m_page;
};

class CHKInteractiveEditor : public QWidget, public CInteractive {
public:
    static constexpr int kGraph = 0;
    static constexpr int kForm = 1;
    static constexpr int kResults = 2;

    CHKInteractiveEditor(QWidget* parent, CHKReportType& type, std::shared_ptr<GADList> dataSets);
    ~CHKInteractiveEditor() override;

    void Recalculate() override;
    CHKInteractiveForm* Form() const { return m_form.get(); }

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Differential() const;

    CHKReportType& m_type;
    std::shared_ptr<GADList> m_dataSets;
    std::unique_ptr<CHKInteractiveForm> m_form;
};

// Registers the opener of the Horvath-Kawazoe interactive editor with the report type.
void RegisterHKInteractiveEditor();
