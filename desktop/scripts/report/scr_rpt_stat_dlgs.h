// The editors of the statistics items: the one-dimensional and two-dimensional editors with their
// signal (or x/y) sub-editors, and the limits dialog of one statistic. The editors work on the
// item in place under an undo snapshot; the chosen signals reach the item only on OK.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/sub_editor.h"

class CMMComboBoxField;
class CScrRecTable;

enum EScrStatDlgControls : unsigned {
    kScrCtlSignal1D = 1570,
    kScrCtlUnit1D = 1578,
    kScrCtlWindow = 1577,
    kScrCtlXChoice = 1571,
    kScrCtlYChoice = 1580,
    kScrCtlXUnit = 1579,
    kScrCtlYUnit = 1581,
    kScrCtlXRangeUsed = 1572,
    kScrCtlXMin = 1574,
    kScrCtlXMax = 1575,
    kScrCtlStatList1D = 2297,
    kScrCtlStatList2D = 2306,
    kScrCtlSelected = 1820,  // + statistic
    kScrCtlDecimals = 1840,  // + statistic
    kScrCtlLabel = 1860,     // + statistic
    kScrCtlLimits = 1880,    // + statistic
    kScrCtlFailLowUsed = 1637,
    kScrCtlFailLow = 1638,
    kScrCtlFailLowMsg = 1639,
    kScrCtlFailHighUsed = 1640,
    kScrCtlFailHigh = 1641,
    kScrCtlFailHighMsg = 1642,
    kScrCtlInvLowUsed = 1643,
    kScrCtlInvLow = 1644,
    kScrCtlInvLowMsg = 1645,
    kScrCtlInvHighUsed = 1646,
    kScrCtlInvHigh = 1647,
    kScrCtlInvHighMsg = 1648,
};

// The fail and investigate limits of one statistic: flags and numbers edit the statistic at
// once, the four messages only on OK.
class CScrStatLimitsDlg : public CMessageFormDlg {
public:
    CScrStatLimitsDlg(QWidget* parent, CScrRpt1DStat::SStatistic& stat, int width, int decimals);
    bool OnApply() override;

protected:
    bool OnInitDialog() override;

private:
    CScrRpt1DStat::SStatistic& m_stat;
    int m_width;
    int m_decimals;
    std::array<QString, 4> m_messages;
};

// The signal of a one-dimensional statistic, its unit and the spread window.
class CNoviceRpt1DStatSubEditor : public CSubEditor {
public:
    // With the list, the statistic is chosen too (the summary variables' form).
    CNoviceRpt1DStatSubEditor(uint32_t kind, CMMBaseView* view, const CScrRecTable* table,
                              CScr1DComboBoxData& choice, uint16_t statistic = 0,
                              bool withList = false);
    // The chosen entry: a position in the table, or a signal number without one; -1 for none.
    int ChosenEntry() const { return m_chosen; }
    // The signal the chosen entry stands for.
    uint16_t ChosenSignal() const;
    CMMField* WindowField() const { return m_window; }
    uint16_t ChosenStatistic() const { return m_statistic; }
    // The window field is usable only for the largest spread (with the list).
    void EnableAll() override;
    // Another recording table (none for every signal of the library): refills the signal list,
    // keeping the chosen signal when the table has it.
    void SetTable(const CScrRecTable* table);

private:
    int OnSignalChange(zEvent*);
    void ApplyWindowRule();
    void FillUnits(uint16_t signal);

    uint32_t m_kind;
    const CScrRecTable* m_table;
    CScr1DComboBoxData& m_choice;
    CMMComboBoxField* m_signals;
    CMMComboBoxField* m_units;
    CMMField* m_window;
    int m_chosen = -1;
    uint16_t m_statistic;
    bool m_withList;
};

class CScrRpt1DStatEditor : public CMessageFormDlg {
public:
    CScrRpt1DStatEditor(uint32_t kind, QWidget* parent, const CScrRecTable* table,
                        CScrRpt1DStat& item);
    ~CScrRpt1DStatEditor() override;
    bool OnApply() override;
    CNoviceRpt1DStatSubEditor* SubEditor() const { return m_sub; }
    // The limits dialog of statistic n (buttons 1880 + n); other ids do nothing.
    void OnLimitsButton(unsigned id);

protected:
    bool OnInitDialog() override;

private:
    uint32_t m_kind;
    const CScrRecTable* m_table;
    CScrRpt1DStat& m_item;
    CNoviceRpt1DStatSubEditor* m_sub = nullptr;
    QString m_name;
    std::array<QString, CScrRpt1DStat::kStatCount> m_decimals;
    std::array<QString, CScrRpt1DStat::kStatCount> m_labels;
};

// The x and y of a straight-line fit, their units and the optional x range.
class CNoviceRpt2DStatSubEditor : public CSubEditor {
public:
    // With the list, one of the fifteen values is chosen too (the summary variables' form).
    CNoviceRpt2DStatSubEditor(uint32_t kind, CMMBaseView* view, const CScrRecTable* table,
                              CScr2DComboBoxData& choice, uint16_t value = 0,
                              bool withList = false);
    // 0 recorded time, 1 time since the first point, 2 + n the n-th listed signal position.
    int ChosenX() const { return m_x; }
    // A position in the table, or a signal number without one; -1 for none.
    int ChosenY() const { return m_y; }
    uint16_t ChosenValue() const { return m_value; }
    // Another recording table (none for every signal of the library): refills the x and y
    // lists, keeping the chosen signals when the table has them.
    void SetTable(const CScrRecTable* table);

private:
    int OnXChange(zEvent*);
    int OnYChange(zEvent*);
    void FillXUnits();
    void FillYUnits(uint16_t signal);
    uint16_t SignalOf(int entry) const;

    uint32_t m_kind;
    const CScrRecTable* m_table;
    CScr2DComboBoxData& m_choice;
    CMMComboBoxField* m_xList;
    CMMComboBoxField* m_yList;
    CMMComboBoxField* m_xUnits;
    CMMComboBoxField* m_yUnits;
    int m_x = -1;
    int m_y = -1;
    uint16_t m_value;
};

class CScrRpt2DStatEditor : public CMessageFormDlg {
public:
    CScrRpt2DStatEditor(uint32_t kind, QWidget* parent, const CScrRecTable* table,
                        CScrRpt2DStat& item);
    ~CScrRpt2DStatEditor() override;
    bool OnApply() override;
    CNoviceRpt2DStatSubEditor* SubEditor() const { return m_sub; }
    void OnLimitsButton(unsigned id);
    // Values with their own decimals and label fields.
    static bool HasTextFields(unsigned n);

protected:
    bool OnInitDialog() override;

private:
    uint32_t m_kind;
    const CScrRecTable* m_table;
    CScrRpt2DStat& m_item;
    CNoviceRpt2DStatSubEditor* m_sub = nullptr;
    QString m_name;
    std::array<QString, CScrRpt2DStat::kValueCount> m_decimals;
    std::array<QString, CScrRpt2DStat::kValueCount> m_labels;
};
