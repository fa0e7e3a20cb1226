// The interactive editor of the BJH and Dollimore-Heal reports: the options form beside two
// linked graphs of the distribution (cumulative pore volume above, dV/dlog(D) below) on which
// the report's pore-size range is picked; every change runs the calculation again.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/viewer/interactive.h"

class GADList;
class CBJHInteractiveEditor;

// The options form of the interactive page: its option changes reach the page.
class CBJHInteractiveForm : public CBJHEditor {
public:
    CBJHInteractiveForm(CBJHInteractiveEditor& page, CBJHBaseReportType& type);
    void OnOptionsChanged() override;

private:
    CBJHInteractiveEditor& m_page;
};

class CBJHInteractiveEditor : public QWidget, public CInteractive {
public:
    static constexpr int kCumulative = 0;
    static constexpr int kForm = 1;
    static constexpr int kDifferential = 2;

    CBJHInteractiveEditor(QWidget* parent, CBJHBaseReportType& type,
                          std::shared_ptr<GADList> dataSets);
    ~CBJHInteractiveEditor() override;

    void Recalculate() override;
    // Either graph's picked range (display units) becomes the report's pore-size range and
    // both graphs show it.
    void ApplyRange(int index, double low, double high) override;
    // The picked range follows the pore-dimension unit.
    void OnUnitsChanged() override;
    bool IsModified() const { return m_modified; }
    CBJHInteractiveForm* Form() const { return m_form.get(); }

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPoreRange();

    CBJHBaseReportType& m_type;
    std::shared_ptr<GADList> m_dataSets;
    std::unique_ptr<CBJHInteractiveForm> m_form;
    bool m_modified = false;
};

// Registers the opener of the BJH and Dollimore-Heal interactive editors with the report types.
void RegisterBJHInteractiveEditors();
