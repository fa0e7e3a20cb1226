// The options dialogs of the items of a script data report (table, graph, histogram), the
// show-if button they share with the statistics editors, and the dialog templates of the script
// report editors. Every dialog edits its item in place under an undo snapshot: Cancel reads the
// item back from the snapshot.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/form_dialog.h"

class CMMComboBoxField;
class CScrRecTable;
class CScrRptGraph;
class CScrRptHistogram;
class CScrRptTable;
class CScrShowIfBase;
struct SScrPointWindow;

enum EScrReportTemplates : unsigned {
    kScrReportOptTemplate = 1124,
    kScrDataEditTemplate = 1125,
    kScrTableDlgTemplate = 1126,
    kScrGraphDlgTemplate = 1127,
    kScrStat1DDlgTemplate = 1134,
    kScrStat2DDlgTemplate = 1135,
    kScrHistogramDlgTemplate = 1210,
    kScrLimitsDlgTemplate = 1226,
};

enum EScrItemDlgControls : unsigned {
    kScrCtlTableName = 1550,
    kScrCtlTitle = 1551,
    kScrCtlShowIf = 2308,
    kScrCtlEveryNth = 2000,
    kScrCtlUseStart = 2001,
    kScrCtlUseEnd = 2002,
    kScrCtlStart = 2003,
    kScrCtlEnd = 2004,
    kScrCtlFirstNMode = 2009,
    kScrCtlLastNMode = 2010,
    kScrCtlFirstN = 2011,
    kScrCtlLastN = 2012,
    kScrCtlPoints = 1667,
    kScrCtlLines = 1710,
    kScrCtlAxisChannel = 1760,  // + axis (graph) or series (histogram)
    kScrCtlAutoRange = 1720,    // + axis
    kScrCtlAxisMin = 1730,      // + axis
    kScrCtlAxisMax = 1750,      // + axis
    kScrCtlScale = 1770,        // + 3 x axis: logarithmic, the next id linear
    kScrCtlBinCount = 2020,
    kScrCtlHistMin = 2021,
    kScrCtlHistMax = 2022,
    kScrCtlColumn = 1800,  // + column
};

// Registers the templates of the script report dialogs and editors (once; later calls do
// nothing).
void RegisterScrReportTemplates();
// Its parts: the statistics editors' templates and those of the report and options editors.
void RegisterScrStatTemplates();
void RegisterScrReportEditorTemplates();
void RegisterScrDataEditTemplate();
void RegisterScrReportOptTemplate();

// Opens the show-if editor of the item's condition; greyed while the item has no conditions.
class CScrShowIfButton : public CMMButtonField {
public:
    CScrShowIfButton(CScrShowIfBase& item, CMMFormDialog& dialog);
    bool Attach(CMMBaseView* view) override;

protected:
    void OnClicked() override;

private:
    CScrShowIfBase& m_item;
    CMMFormDialog& m_dialog;
};

// One channel a list offers: its name and its id. With a recording table the channels are the
// table's in its order (a channel's position is its column); without, every library channel in
// id order.
struct SScrChannelChoice {
    QString name;
    uint16_t channel;
};
std::vector<SScrChannelChoice> ScrChannelChoices(uint32_t kind, const CScrRecTable* table);

// The chosen entry's value of a combo, or -1 when nothing is chosen.
int ScrComboValue(CMMComboBoxField* combo);

class CScrRptGraphEditor : public CMessageFormDlg {
public:
    CScrRptGraphEditor(QWidget* parent, CScrRptGraph& item, const CScrRecTable* table);
    bool OnApply() override;

protected:
    bool OnInitDialog() override;

private:
    CScrRptGraph& m_item;
    const CScrRecTable* m_table;
    std::vector<SScrChannelChoice> m_choices;
    QString m_title;
    std::array<CMMComboBoxField*, 7> m_rows{};
};

class CScrRptHistogramEditor : public CMessageFormDlg {
public:
    CScrRptHistogramEditor(QWidget* parent, CScrRptHistogram& item, const CScrRecTable* table);
    bool OnApply() override;

protected:
    bool OnInitDialog() override;

private:
    CScrRptHistogram& m_item;
    const CScrRecTable* m_table;
    std::vector<SScrChannelChoice> m_choices;
    QString m_title;
    // Written back only on OK.
    uint16_t m_scale;
    uint16_t m_binCount;
    double m_min;
    double m_max;
    std::array<CMMComboBoxField*, 6> m_series{};
};

class CScrReportOptionsTableEditor : public CMessageFormDlg {
public:
    CScrReportOptionsTableEditor(QWidget* parent, CScrRptTable& item, const CScrRecTable* table);
    ~CScrReportOptionsTableEditor() override;
    bool OnApply() override;
    // Column k from its choice: 0 none, 1 recorded time, 2 time since the first point, 3 + n the
    // n-th listed channel position.
    void CommitColumns();

protected:
    bool OnInitDialog() override;

private:
    CScrRptTable& m_item;
    const CScrRecTable* m_table;
    std::vector<SScrChannelChoice> m_choices;
    QString m_title;
    std::array<uint16_t, 8> m_columns{};
    std::array<CMMComboBoxField*, 8> m_combos{};
};

// The fields of the point window shared by the graph and the table dialogs.
void AddScrPointWindowFields(CMMBaseView& view, SScrPointWindow& window, int startWidth,
                             int endWidth);
