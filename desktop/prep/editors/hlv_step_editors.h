// The dialogs of the vacuum degas unit's script steps: form dialogs bound to the step's members.
// Most of them keep a snapshot of the step, edit the step itself and read the snapshot back on
// Cancel; the record start and store dialogs keep a copy instead, because on Cancel the copy must
// also take its place in the script's recording tables again.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/scripts/steps/scr_record_data.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/form_dialog.h"

class CScrAnlStep;
class CScrRecTableList;
class CScrHLVCommentStep;
class CScrHLVRecordStart;
class CScrHLVStoreRecording;
class CScrHLVRepeatStart;
class CScrHLVSetServo;
class CScrHLVSetTemperature;
class CScrHLVMeasureOutgasLeakBase;
class CScrHLVMeasureOutgasLeak;
class CScrHLVWait;
struct zEvent;

// Registers the step dialogs with the unit's steps (once; the program calls it at start-up).
void RegisterHLVStepEditors();

// A dialog that edits its step in place: construction keeps a snapshot of the step, Cancel
// (Restore) reads it back, destruction drops it. With the editable flag clear OK is disabled.
class CScrHLVSnapshotEditor : public CMessageFormDlg {
public:
    CScrHLVSnapshotEditor(QWidget* parent, unsigned templateId, CScrAnlStep& step, bool editable);
    ~CScrHLVSnapshotEditor() override;
    CScrHLVSnapshotEditor(const CScrHLVSnapshotEditor&) = delete;
    CScrHLVSnapshotEditor& operator=(const CScrHLVSnapshotEditor&) = delete;
    // What Cancel does to the step.
    virtual void Restore();

protected:
    CScrAnlStep& m_rSnapshotStep;
};

class CScrHLVCommentStepEditor : public CScrHLVSnapshotEditor {
public:
    CScrHLVCommentStepEditor(QWidget* parent, CScrHLVCommentStep& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrHLVCommentStep& m_Step;
    QString m_Text;
};

class CScrHLVRepeatStartEditor : public CScrHLVSnapshotEditor {
public:
    CScrHLVRepeatStartEditor(QWidget* parent, CScrHLVRepeatStart& step, bool editable);
    bool OnInitDialog() override;

private:
    CScrHLVRepeatStart& m_Step;
};

class CScrHLVSetServoEditor : public CScrHLVSnapshotEditor {
public:
    // Rate and time are set only while the servo controls (mode 0) at a rate (the box checked).
    struct SEnableIfControlled : NMMActionField::SEnableIf {
        SEnableIfControlled(const uint16_t* mode, const int16_t* rateAndTime)
            : m_pMode(mode), m_pRateAndTime(rateAndTime) {}
        int Evaluate() override { return *m_pMode == 0 && *m_pRateAndTime != 0 ? 0 : 1; }
        const uint16_t* m_pMode;
        const int16_t* m_pRateAndTime;
    };

    CScrHLVSetServoEditor(QWidget* parent, CScrHLVSetServo& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrHLVSetServo& m_Step;
    int16_t m_iRateAndTime;
    std::shared_ptr<SEnableIfControlled> m_pControlled;
};

class CScrHLVSetTemperatureEditor : public CScrHLVSnapshotEditor {
public:
    // A mantle's ramp rate and temperature are set while it is included with its heater on.
    struct SEnableIfBothChecked : NMMActionField::SEnableIf {
        SEnableIfBothChecked(const int16_t* a, const int16_t* b) : m_pA(a), m_pB(b) {}
        int Evaluate() override { return *m_pA != 0 && *m_pB != 0 ? 0 : 1; }
        const int16_t* m_pA;
        const int16_t* m_pB;
    };

    CScrHLVSetTemperatureEditor(QWidget* parent, CScrHLVSetTemperature& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;
    int OnIncludeAll(zEvent*);
    int OnIncludeNone(zEvent*);
    int OnIncludeAllHeatersOff(zEvent*);

private:
    void SetAll(int16_t included, const int16_t* heaterOn);
    CScrHLVSetTemperature& m_Step;
    int16_t m_iOption;
    std::array<int16_t, 6> m_Included{};
    std::array<int16_t, 6> m_HeaterOn{};
    std::vector<std::shared_ptr<SEnableIfBothChecked>> m_BothChecked;
};

// The outgas/leak measurement's fields; the derived dialog adds the recording table's handling.
class CScrHLVMeasureOutgasLeakBaseEditor : public CScrHLVSnapshotEditor {
public:
    CScrHLVMeasureOutgasLeakBaseEditor(QWidget* parent, CScrHLVMeasureOutgasLeakBase& step,
                                       bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

protected:
    CScrHLVMeasureOutgasLeakBase& m_Step;
    QString m_Name;
    int16_t m_iOption;
    int16_t m_iSignal;
};

class CScrHLVMeasureOutgasLeakEditor : public CScrHLVMeasureOutgasLeakBaseEditor {
public:
    // Unless the step is new, its use of its table leaves the list while it is edited.
    CScrHLVMeasureOutgasLeakEditor(QWidget* parent, CScrHLVMeasureOutgasLeak& step, bool editable,
                                   CScrRecTableList& tables, bool newStep);
    bool OnApply() override;
    void Restore() override;

private:
    CScrHLVMeasureOutgasLeak& m_Outgas;
    CScrRecTableList& m_rTables;
    bool m_fNew;
};

class CScrHLVWaitEditor : public CScrHLVSnapshotEditor {
public:
    // Holds while the wait type is one of a list.
    struct SEnableIfWaitType : NMMActionField::SEnableIf {
        SEnableIfWaitType(const uint16_t* type, std::vector<uint16_t> types)
            : m_pType(type), m_Types(std::move(types)) {}
        int Evaluate() override;
        const uint16_t* m_pType;
        std::vector<uint16_t> m_Types;
    };

    CScrHLVWaitEditor(QWidget* parent, CScrHLVWait& step, bool editable);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CScrHLVWait& m_Step;
    QString m_Prompt;
    std::vector<std::shared_ptr<SEnableIfWaitType>> m_Conditions;
};

// The record start and store dialogs: a copy of the step is kept, and unless the step is new its
// table use leaves the list while it is edited. OK needs a channel (message 2065) and a table
// name that no other step uses with other channels (message 2066), then registers the table;
// Cancel registers the copy's table again and restores the step from the copy.
class CScrHLVRecordingEditBase : public CMessageFormDlg {
public:
    CScrHLVRecordingEditBase(QWidget* parent, unsigned templateId, CScrAnlStep& step,
                             CScrAnlRecordData& data, bool editable, CScrRecTableList& tables,
                             bool newStep);
    bool OnApply() override;
    virtual void Restore();
    int OnClearChannels(zEvent*);

protected:
    void AddNameAndChannels();
    CScrAnlStep& m_rStep;
    CScrAnlRecordData& m_rData;
    CScrAnlRecordData m_SavedData;
    CScrRecTableList& m_rTables;
    bool m_fNew;
    QString m_Name;
};

class CScrHLVRecordStartEdit : public CScrHLVRecordingEditBase {
public:
    CScrHLVRecordStartEdit(QWidget* parent, CScrHLVRecordStart& step, bool editable,
                           CScrRecTableList& tables, bool newStep);
    bool OnInitDialog() override;
    void Restore() override;

private:
    CScrHLVRecordStart& m_Step;
    double m_dSavedInterval;
};

class CScrHLVStoreRecordingEdit : public CScrHLVRecordingEditBase {
public:
    CScrHLVStoreRecordingEdit(QWidget* parent, CScrHLVStoreRecording& step, bool editable,
                              CScrRecTableList& tables, bool newStep);
    bool OnInitDialog() override;
    bool OnApply() override;
    void Restore() override;

private:
    CScrHLVStoreRecording& m_Step;
    // The texts of signals 17, 18 and 19: as kept, and as edited.
    std::array<CStr, 3> m_SavedTexts;
    std::array<QString, 3> m_Texts;
};
