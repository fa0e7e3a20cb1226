// The interactive editor of one user-defined report: the sample's isotherm with the picker of
// the report's pressure range, and beside it what the report's script made of the points in that
// range: its first two graphs and the first section of its first summary. Every new range is
// stored in the report's options and the script runs again.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "desktop/viewer/interactive.h"

class GADList;
namespace ZEveZad {
class CUDRType;
}

enum EUDRInteractiveMessage : unsigned {
    kMsgUDRNoGraph = 3058,
    kMsgUDRNoSummary = 3059,
};

class CUDRInteractiveEdit : public QWidget, public CInteractive {
public:
    static constexpr int kFirstGraph = 0;
    static constexpr int kIsotherm = 1;
    static constexpr int kSecondGraph = 2;
    static constexpr int kSummary = 3;

    CUDRInteractiveEdit(QWidget* parent, ZEveZad::CUDRType& type, std::shared_ptr<GADList> dataSets,
                        int index);
    ~CUDRInteractiveEdit() override;

    void Recalculate() override;
    bool IsModified() const { return m_modified; }
    int GetIndex() const { return m_index; }

protected:
    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RunReport();

    ZEveZad::CUDRType& m_type;
    std::shared_ptr<GADList> m_dataSets;
    int m_index;
    bool m_open = false;
    bool m_modified = false;
};

// Registers the interactive editor with the report type (a window of its own).
void RegisterUDRInteractiveEditor();
