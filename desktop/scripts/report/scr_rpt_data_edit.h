// The dialog of a data report: its title, the recording table it presents and its ordered list
// of items (add each kind, edit, delete, move). It edits the report in place; the report's Edit
// keeps an undo snapshot so that Cancel undoes everything, item dialogs included.
#pragma once

#include <QString>
#include <cstdint>

#include "desktop/ui/form_dialog.h"

class CMMComboBoxField;
class CMMListBoxField;
class CScrRecTable;
class CScrRecTableList;
class CScrRptData;
class CScrRptItem;

enum EScrDataEditControls : unsigned {
    kScrCtlDataTable = 1550,
    kScrCtlDataTitle = 1551,
    kScrCtlAddTable = 1552,
    kScrCtlAddGraph = 1553,
    kScrCtlAdd1DStat = 1554,
    kScrCtlAdd2DStat = 1555,
    kScrCtlEditItem = 1556,
    kScrCtlDeleteItem = 1557,
    kScrCtlAddHistogram = 1558,
    kScrCtlItemUp = 1526,
    kScrCtlItemDown = 1527,
    kScrCtlItemList = 1560,
};

class CScrRptDataEdit : public CMessageFormDlg {
public:
    CScrRptDataEdit(uint32_t kind, QWidget* parent, CScrRptData& report, CScrRecTableList* tables);
    bool AttachFields() override;
    bool OnApply() override;

    // The handlers, also reachable from tests.
    void AddItem(uint16_t itemKind);
    void EditSelected();
    void DeleteSelected();
    void MoveUp();
    void MoveDown();
    CMMListBoxField* ItemList() const { return m_list; }
    CMMComboBoxField* TableCombo() const { return m_combo; }

protected:
    bool OnInitDialog() override;

private:
    int Selection() const;
    bool IsItemLine(int line) const;
    void FillList(int select);
    void UpdateButtons();
    const CScrRecTable* RecTable() const;
    int OnTableChosen(zEvent*);

    uint32_t m_kind;
    CScrRptData& m_report;
    CScrRecTableList* m_tables;
    QString m_title;
    int32_t m_comboLine = 0;
    CMMListBoxField* m_list = nullptr;
    CMMComboBoxField* m_combo = nullptr;
};
