// The tabular report's form of the BJH and Dollimore-Heal reports (at the calculated intervals or
// at the fixed pore sizes, and which six columns it has) and the column chooser it opens.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/form_dialog.h"

enum EBJHTabularIds : unsigned {
    kColumnChooserTemplate = 1382,
    kCtlColumnChoice = 2610,  // 2610-2615: column k
    kCtlTabularFixed = 11171,
    kCtlTabularIntervals = 11172,
    kCtlTabularColumns = 11173,
    kCtlTabularPoreTable = 11174,
    kTxtBjhTabularFormTitle = 5251,
    kTxtDhTabularFormTitle = 7849,
};

void RegisterBJHTabularTemplates();

// The six columns of a table, each chosen from a list of (code, name).
class CColumnArrayDialog : public CMessageFormDlg {
public:
    using Choices = std::vector<std::pair<uint16_t, QString>>;
    CColumnArrayDialog(QWidget* parent, std::array<uint16_t, 6>& columns, Choices choices,
                       const QString& title);
    bool OnInitDialog() override;
    bool CanCancel() override;
    // Runs the chooser modally: true on OK; Cancel leaves the columns as they were.
    static bool Edit(QWidget* parent, std::array<uint16_t, 6>& columns, Choices choices,
                     const QString& title);
    // An options form's column entry: the chooser (or `answer`, a test's stand-in for it) runs on
    // the columns; OK marks the form modified, Cancel leaves the columns as they were. True on OK.
    static bool EditForForm(CMMIEditor& form, std::array<uint16_t, 6>& columns,
                            const std::function<bool(std::array<uint16_t, 6>&)>& answer,
                            const Choices& choices, const QString& title);

private:
    int OnColumnChanged(zEvent* e);

    std::array<uint16_t, 6>& m_columns;
    std::array<uint16_t, 6> m_before;
    Choices m_choices;
    std::array<int, 6> m_selected{};
};

class BJHTabularEditor : public CMMIEditor {
public:
    BJHTabularEditor(CContainer* container, CBJHBaseReportType& type, Hub* hub = nullptr,
                     const QString& filePath = {});
    ~BJHTabularEditor() override;

    bool PushSnapshot() override;
    bool HasSnapshot() override { return m_kept; }
    void Revert() override;
    // The column choices of the BJH table: none, then every column the report can show.
    static CColumnArrayDialog::Choices ColumnChoices(const CBJHBaseReportType& type);
    // The fixed pore-table form in a child container, or the open one brought to the top; false
    // when none could be opened.
    bool OpenPoreTable();
    // The column chooser: true when closed with OK. Replaceable so a test can answer it.
    std::function<bool(std::array<uint16_t, 6>&)> editColumns;

private:
    int OnEditColumns(zEvent*);
    int OnEditPoreTable(zEvent*);

    CBJHBaseReportType& m_type;
    uint16_t m_keptMode = 0;
    bool m_kept = false;
};
