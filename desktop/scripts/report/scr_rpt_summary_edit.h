// The dialog of a summary report: its title, the list of variables and the list of sub-reports,
// each with New, Edit, Copy, Delete, Delete all, Move up and Move down. OK is refused while two
// variables share a name or a sub-report's formula has errors; other duplicates only warn.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/list_fields.h"

class CScrRecTableList;
class CScrRptSummary;
class CScrRptSummaryEdit;
class CScrRptSummaryVar;
class CScrSummarySubRpt;
struct zEvent;

enum EScrRptSummaryEdit : unsigned {
    kScrRptSummaryTemplate = 1300,
    kCtlScrSummaryTitle = 1551,
    kCtlScrSummaryVariables = 2274,  // + list: 0 variables, 1 sub-reports
    kCtlScrSummaryNew = 2276,        // + list, as for the other commands below
    kCtlScrSummaryEdit = 2278,
    kCtlScrSummaryCopy = 2280,
    kCtlScrSummaryDelete = 2284,
    kCtlScrSummaryDeleteAll = 2286,
    kCtlScrSummaryMoveUp = 1528,
    kCtlScrSummaryMoveDown = 1530,
};

// One of the two lists; Ctrl+Up and Ctrl+Down move the selected element as the move buttons do.
class CScrSummaryListBox : public CMMListBoxField {
public:
    CScrSummaryListBox(unsigned id, CScrRptSummaryEdit& dialog, int list)
        : CMMListBoxField(id), m_dialog(dialog), m_list(list) {}
    void MoveEntry(int key, int index) override;

private:
    CScrRptSummaryEdit& m_dialog;
    int m_list;
};

class CScrRptSummaryEdit : public CMessageFormDlg {
public:
    static constexpr unsigned kMsgDeleteAll = 2388;
    static constexpr unsigned kMsgFormulaErrors = 2670;
    static constexpr unsigned kMsgBlockingHeading = 2679;
    static constexpr unsigned kMsgFirstDuplicateHeading = 2680;  // + kind 0 to 3
    static constexpr unsigned kMsgDuplicatesWarning = 2699;

    CScrRptSummaryEdit(QWidget* parent, CScrRptSummary& summary, uint32_t kind,
                       CScrRecTableList* tables);
    bool OnInitDialog() override;
    bool AttachFields() override;
    bool OnApply() override;

    // The display names of the elements whose key (0 variable name, 1 variable label, 2
    // sub-report title, 3 sub-report result label) occurs more than once, in key order, each
    // followed by CR LF, and one more CR LF at the end; empty when there are none.
    static void FindDuplicates(int kind, CStr& out, const CScrRptSummary& summary);

    // The commands of list k (0 variables, 1 sub-reports) on its current selection.
    void New(int k);
    void EditElement(int k);
    void Copy(int k);
    void Delete(int k);
    void DeleteAll(int k);
    void MoveUp(int k);
    void MoveDown(int k);
    void UpdateButtons();
    void FillLists();

private:
    int Count(int k) const;
    int Selection(int k);
    void Refill(int k, int select);
    void SwapElements(int k, int a, int b);

    uint32_t m_kind;
    CScrRptSummary& m_summary;
    CScrRecTableList* m_tables;
    QString m_title;
    std::array<CScrSummaryListBox*, 2> m_lists{};
    struct SButtons {
        CMMButtonField* edit = nullptr;
        CMMButtonField* copy = nullptr;
        CMMButtonField* remove = nullptr;
        CMMButtonField* up = nullptr;
        CMMButtonField* down = nullptr;
    };
    std::array<SButtons, 2> m_buttons;
};

// Enters the dialog's template; once.
void RegisterScrRptSummaryTemplate();
