// The editors of the analyzer's script steps: form dialogs bound to the step's members. The
// step's Edit pushes a snapshot before the dialog opens, restores it when the dialog is not
// closed with OK and pops it afterwards, so Cancel leaves the step as it was.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "desktop/ui/form_dialog.h"

class CScrAnlCommentStep;
class CScrAnlMoveElevatorStep;
class CScrSetValvesStep;
class CScrAnlRepeatStart;
class CScrAnlSetServoStep;
class CScrAnlWaitStep;
class CScrAnlRecordStart;
class CScrAnlStoreRecording;
class CScrAnlStep;
class CScrRecTableList;
class CMMCheckField;
class CMMRadioField;
struct zEvent;

// Dialog templates and their controls.
enum EScrStepEditor : unsigned {
    kScrCommentTemplate = 30035,
    kScrRecordStartTemplate = 30036,
    kScrStoreRecordingTemplate = 30037,
    kScrRepeatStartTemplate = 30038,
    kScrSampleServoTemplate = 30039,
    kScrBalanceServoTemplate = 30040,
    kScrMoveElevatorTemplate = 30041,
    kScrWaitTemplate = 30042,
    kScrSetValvesTemplate = 30043,

    kCtlScrCommentText = 1001,
    kCtlScrTableName = 1002,
    kCtlScrInterval = 1003,
    kCtlScrFirstChannel = 1005,  // + channel 0 to 12
    kCtlScrPressureRef = 1016,
    kCtlScrVacuumRef = 1017,
    kCtlScrAskedPressure = 1018,  // channels 13, 14, 15
    kCtlScrAskedVacuum = 1019,
    kCtlScrAskedTemperature = 1020,
    kCtlScrPrompt13 = 1050,
    kCtlScrPrompt14 = 1052,
    kCtlScrPrompt15 = 1054,
    kCtlScrRepeatCount = 1100,
    kCtlScrServoOff = 1200,
    kCtlScrServoOn = 1201,
    kCtlScrServoDose = 1202,
    kCtlScrServoEvacuate = 1203,
    kCtlScrServoTarget = 1205,
    kCtlScrServoRate = 1207,
    kCtlScrServoTime = 1210,
    kCtlScrServoAtOnce = 1213,
    kCtlScrWaitKind = 1300,  // + kind
    kCtlScrWaitPressureA = 1309,
    kCtlScrWaitPressureB = 1310,
    kCtlScrWaitLimitA = 1311,
    kCtlScrWaitLimitB = 1312,
    kCtlScrWaitSlope = 1314,
    kCtlScrWaitCompareA = 1316,
    kCtlScrWaitCompareB = 1318,
    kCtlScrWaitTransducer = 1320,  // + transducer
    kCtlScrWaitTime1 = 1324,
    kCtlScrWaitTime0 = 1325,
    kCtlScrWaitPrompt = 1326,
    kCtlScrWaitTime2 = 1327,  // to 1332: times 2 to 7
    kCtlScrElevatorLower = 1333,
    kCtlScrElevatorStop = 1335,
    kCtlScrElevatorWait = 1336,
    kCtlScrFirstValve = 1491,  // + 3 × valve: close, open, unchanged
    kCtlScrValvesCopy = 1560,
    kCtlScrValvesCloseAll = 1561,
    kCtlScrValvesLeaveAll = 1562,
    kCtlScrRepeatFixed = 1600,
    kCtlScrRepeatStable = 1601,
    kCtlScrRepeatPasses = 1602,
    kCtlScrRepeatTransducer = 1603,  // + transducer
    kCtlScrRepeatSlope = 1608,
    kCtlScrRepeatInterval = 1611,
    kCtlScrRepeatPoints = 1614,
};

// Registers the step editors' templates (once).
void RegisterScrStepTemplates();

class CScrAnlCommentStepEditor : public CMessageFormDlg {
public:
    CScrAnlCommentStepEditor(QWidget* parent, CScrAnlCommentStep& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrAnlCommentStep& m_Step;
    QString m_Text;
};

class CScrAnlMoveElevatorStepEdit : public CMessageFormDlg {
public:
    CScrAnlMoveElevatorStepEdit(QWidget* parent, CScrAnlMoveElevatorStep& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrAnlMoveElevatorStep& m_Step;
    int16_t m_iWait;
};

class CScrSetValvesStepEdit : public CMessageFormDlg {
public:
    CScrSetValvesStepEdit(QWidget* parent, CScrSetValvesStep& step, bool editable,
                          CScrAnlStep* const* steps, uint16_t count, uint16_t position);
    bool OnInitDialog() override;
    int OnCopy(zEvent*);
    int OnCloseAll(zEvent*);
    int OnLeaveAll(zEvent*);

private:
    void SetAll(uint16_t state);
    CScrSetValvesStep& m_Step;
    CScrAnlStep* const* m_pSteps;
    uint16_t m_uiCount;
    uint16_t m_uiPosition;
};

class CScrAnlRepeatStartEditor : public CMessageFormDlg {
public:
    CScrAnlRepeatStartEditor(QWidget* parent, CScrAnlRepeatStart& step, bool editable);
    bool OnInitDialog() override;

private:
    CScrAnlRepeatStart& m_Step;
};

class CScrAnlSetServoStepEditor : public CMessageFormDlg {
public:
    CScrAnlSetServoStepEditor(QWidget* parent, CScrAnlSetServoStep& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;
    int OnOnOff(zEvent*);

private:
    void EnableTexts();
    CScrAnlSetServoStep& m_Step;
    int16_t m_iAtOnce;
};

class CScrAnlWaitStepEditor : public CMessageFormDlg {
public:
    CScrAnlWaitStepEditor(QWidget* parent, CScrAnlWaitStep& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrAnlWaitStep& m_Step;
    QString m_Prompt;
};

// The two recording editors share the table registry rules: editing an existing step first
// takes its table out of the registry, OK registers it again (refused while no channel is chosen
// or while another step records other channels under the name); the step's Edit puts it back on
// Cancel.
class CScrRecordingEditBase : public CMessageFormDlg {
public:
    CScrRecordingEditBase(QWidget* parent, unsigned templateId, CScrAnlStep& step, bool editable,
                          CScrRecTableList& tables, bool newStep);
    bool OnApply() override;
    // Two check boxes of which at most one may be checked.
    void Exclusive(CMMCheckField* a, CMMCheckField* b);

protected:
    CScrAnlStep& m_rStep;
    CScrRecTableList& m_rTables;
    bool m_fNew;
    QString m_Name;
};

class CScrAnlRecordStartEdit : public CScrRecordingEditBase {
public:
    CScrAnlRecordStartEdit(QWidget* parent, CScrAnlRecordStart& step, bool editable,
                           CScrRecTableList& tables, bool newStep);
    bool OnInitDialog() override;

private:
    CScrAnlRecordStart& m_Step;
};

class CScrAnlStoreRecordingEdit : public CScrRecordingEditBase {
public:
    CScrAnlStoreRecordingEdit(QWidget* parent, CScrAnlStoreRecording& step, bool editable,
                              CScrRecTableList& tables, bool newStep);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrAnlStoreRecording& m_Step;
    std::array<QString, 3> m_Prompts;
};
