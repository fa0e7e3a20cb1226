// The interactive editor of one user-defined report: the sample's isotherm with the picker of
// the report's pressure range, and beside it what the report's script made of the points in that
// range: its first two graphs and the first section of its first summary. Every new range is
// stored in the report's options, reaches the data set's point selection and runs the script
// again; the change marks the sample modified like any other pick of an interactive report.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "desktop/editors/shared/interactive_report.h"

class GADList;
namespace ZEveZad {
class CUDRType;
}

enum EUDRInteractiveMessage : unsigned {
    kMsgUDRNoGraph = 3058,
    kMsgUDRNoSummary = 3059,
};

class CUDRInteractiveEdit : public CInteractiveReport {
public:
    static constexpr int kFirstGraph = 0;
    static constexpr int kIsotherm = 1;
    static constexpr int kSecondGraph = 2;
    static constexpr int kSummary = 3;

    CUDRInteractiveEdit(QWidget* parent, ZEveZad::CUDRType& type, std::shared_ptr<GADList> dataSets,
                        int index);
    ~CUDRInteractiveEdit() override;

    void Recalculate() override;
    // A range changed in one of the script's graphs: the report runs again.
    void OnRangeChanged(int index, bool final, double low, double high) override;
    // The picked range is this report's own, not the report type's options.
    void ApplyPickedRange(double low, double high, const std::vector<uint16_t>& flags) override;
    void OnUnitsChanged() override;
    int GetIndex() const { return m_index; }

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    void RunReport();
    CPressureRange* Range() const;

    ZEveZad::CUDRType& m_type;
    int m_index;
    bool m_open = false;
};

// Registers the interactive editor with the report type (a window of its own).
void RegisterUDRInteractiveEditor();
