// The dialog that edits one pass/fail test of the summary report: which result is tested, at
// which relative pressures the total pore volumes are taken, and the minimum and maximum with
// the texts added to the verdict when the result lies outside them.
#pragma once

#include <QString>

#include "desktop/ui/form_dialog.h"

class CSummaryPassFail;
class CMMRadioField;
class CPassFailLimitField;

enum ESummaryPassFailIds : unsigned {
    kSummaryPassFailTemplate = 5310,
    kCtlPassFailTypeFirst = 11501,  // + result type, 0 to 30
    kCtlPassFailTypeLast = 11531,
    kCtlPassFailAdsPressure = 11570,
    kCtlPassFailAdsPressureUnits = 11571,
    kCtlPassFailDesPressure = 11572,
    kCtlPassFailDesPressureUnits = 11573,
    kCtlPassFailUseMaximum = 11556,
    kCtlPassFailUseMinimum = 11557,
    kCtlPassFailMaximum = 11558,
    kCtlPassFailMinimum = 11559,
    kCtlPassFailAboveText = 11560,
    kCtlPassFailBelowText = 11561,
    kCtlPassFailMaximumUnits = 11563,
    kCtlPassFailMinimumUnits = 11565,
    // The pore-width unit named beside the four average-width results.
    kCtlPassFailWidthUnit1 = 11536,
    kCtlPassFailWidthUnit2 = 11537,
    kCtlPassFailWidthUnit3 = 11550,
    kCtlPassFailWidthUnit4 = 11551,
    kTxtPassFailRadius = 6178,
    kTxtPassFailDiameter = 6179,
    kTxtPassFailWidth = 6180,
};

void RegisterSummaryPassFailTemplate();

// Names the selected pore dimension (radius, diameter or width) in the unit label `id`, as both
// summary forms show it beside the average pore widths.
void AddPoreDimensionText(CMMBaseView& view, unsigned id);

class CSummaryPassFailEditor : public CMessageFormDlg {
public:
    // `index` is the test's place among the summary's four, shown in the caption.
    CSummaryPassFailEditor(QWidget* parent, CSummaryPassFail& test, int index);
    ~CSummaryPassFailEditor() override;

protected:
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    int OnResultTypeChanged(zEvent*);
    // Both limits are shown and typed in the format of the tested result.
    void ApplyLimitFormat();

    CSummaryPassFail& m_test;
    QString m_above, m_below;
    CMMRadioField* m_type = nullptr;
    CPassFailLimitField* m_maximum = nullptr;
    CPassFailLimitField* m_minimum = nullptr;
};

// Runs the dialog for test `index` of a summary modally: true when closed with OK; a cancelled
// dialog leaves the test as it was.
bool EditSummaryPassFail(QWidget* parent, CSummaryPassFail& test, int index);
