// The dosing page of the analysis-conditions editors: the list of dosing points (each a relative
// pressure with a dose increment or a dose value), edited one point at a time in an entry
// dialog, and the low-pressure-dose settings. The points rise and may then fall; no two
// neighbours show the same pressure.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include "desktop/conditions/condition_groups.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/form_dialog.h"

class CContainer;
class CSubsetOptions;
class CMMButtonField;
class CMMListBoxField;

enum EDoseControls : unsigned {
    kDosePageTemplate = CondForm(5210),
    kDoseLowDoseTemplate = CondForm(5200),  // with the low-pressure dose (option 1034)
    kDoseTableTemplate = CondForm(5031),    // the compact editor's dosing page (option 7180)
    kDoseEntryTemplate = CondForm(5209),
    kCtlDoseList = 11651,
    kCtlDoseEdit = 11652,
    kCtlDosePressureUnit = 11653,
    kCtlDoseAmountUnit = 11654,
    kCtlDoseAdd = 11655,
    kCtlDoseDelete = 11657,
    kCtlDoseClear = 2163,
    kCtlLowDoseSwitch = 11635,
    kCtlLowDose = 11636,
    kCtlLowDoseRangeText = 11640,
    kCtlLowDoseRangeLow = 11641,
    kCtlLowDoseRangeHigh = 11644,
    kCtlEntryPressure = 11661,
    kCtlEntryIncrementChoice = 11663,
    kCtlEntryValueChoice = 11664,
    kCtlEntryIncrement = 11665,
    kCtlEntryIncrementUnit = 11668,
    kCtlEntryValue = 11667,
};

void RegisterDoseOptTemplates();

// The rules of the point list, apart from the page so that they read on their own.
namespace NDosePoints {
// Points at the start whose pressures rise.
uint16_t AscendingCount(const CGasAdsDoseOpt& dose);
// Where a new point at p goes: with the selected line in the rising run it joins that run,
// otherwise the falling one. False when a point the search passes shows the same pressure.
bool FindInsertPosition(const CGasAdsDoseOpt& dose, double p, int selection, int& index);
// Whether the points still rise and then fall, with no equal neighbours and the same points in
// the rising run, when point `index` takes pressure p.
bool IsSequenceValid(const CGasAdsDoseOpt& dose, int index, double p);
// Removes the point; when the points either side of it would then show the same pressure the
// one after it goes too. False (nothing removed) with fewer than two points.
bool DeletePoint(CGasAdsDoseOpt& dose, int index);
// The list line of a point.
QString ListLine(const CGasAdsDoseOptEntry& e, bool absolute);
}  // namespace NDosePoints

// The entry dialog of one point. With the absolute flag the pressure is edited as the absolute
// pressure (the stored value times 1000).
class CGasAdsDoseOptEntryDlg : public CMessageFormDlg {
public:
    CGasAdsDoseOptEntryDlg(QWidget* parent, CGasAdsDoseOptEntry& entry, bool absolute,
                           bool firstEntry, const QString& title);
    bool OnInitDialog() override;
    bool OnApply() override;
    bool CanCancel() override;

private:
    CGasAdsDoseOptEntry& m_entry;
    CGasAdsDoseOptEntry m_before;
    double m_absolute = 0;
    bool m_isAbsolute;
    bool m_first;
};

class CGasAdsDoseOptEditor : public CMMIEditor {
public:
    CGasAdsDoseOptEditor(unsigned templateId, CContainer* container, CGasAdsDoseOpt& record,
                         const CSubsetOptions& options, Hub* hub, const QString& filePath,
                         bool absolute);
    ~CGasAdsDoseOptEditor() override;

    void SetAbsolutePressure(bool on);
    void OnUnitsChanged();
    int OnAdd(zEvent*);
    int OnEdit(zEvent*);
    int OnDelete(zEvent*);
    int OnClear(zEvent*);
    int OnListSelect(zEvent*);
    int OnListActivate(zEvent*);
    int Selection() const { return m_selection; }

private:
    void UpdateButtons();
    void FillList();

    CGasAdsDoseOpt& m_dose;
    bool m_absolute;
    bool m_locked = false;
    int m_selection = 0;
    CMMListBoxField* m_list = nullptr;
    CMMButtonField* m_add = nullptr;
    CMMButtonField* m_edit = nullptr;
    CMMButtonField* m_clear = nullptr;
    CMMButtonField* m_delete = nullptr;
};
