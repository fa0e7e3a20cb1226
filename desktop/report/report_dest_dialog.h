// The dialog that edits one report destination: screen, printer with copies, or a file of a
// chosen format in a folder; optionally with the switch that sends the report there at all.
// Cancel puts the destination back as it was; OK is refused while the file name is unusable.
#pragma once

#include <QString>

#include "desktop/report/report_dest.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/sub_editor.h"

class CMMComboBoxField;
class CMMTextEditField;

enum EReportDestControls : unsigned {
    kDestWithSwitchTemplate = 1262,
    kDestTemplate = 1264,
    kCtlDestScreen = 1360,  // 1360-1362: screen, printer, file
    kCtlDestFileLabel = 1429,
    kCtlDestName = 1430,
    kCtlDestFolder = 1443,
    kCtlDestFormat = 1446,
    kCtlDestCopies = 2154,
    kCtlDestPrinterLabel = 1453,
    kCtlDestReportOutput = 1460,
};

void RegisterReportDestTemplates();

// The fields of one destination (the report set of control ids).
class CReportDestSubEditor : public CSubEditor {
public:
    CReportDestSubEditor(CMMBaseView* view, CReportDest& dest, bool reportSet);
    void CreateFileNameField(bool blankName);
    void AddReportOutputCheck();
    // Applies the enable rules of the kind and the switch.
    void ApplyRules();
    int NameError() const { return m_nameError; }

private:
    int OnKindOrSwitch(zEvent*);
    int OnFormat(zEvent*);
    int OnNameEdited(zEvent*);
    void OnFileNameChanged();

    CReportDest& m_dest;
    QString m_folder;
    QString m_name;
    bool m_blankName = false;
    bool m_hasSwitch = false;
    int m_nameError = 0;
    CMMComboBoxField* m_format = nullptr;
    CMMTextEditField* m_folderField = nullptr;
    CMMTextEditField* m_nameField = nullptr;
};

class CReportDestDlg : public CMMFormDialog {
public:
    CReportDestDlg(QWidget* parent, CReportDest* dest, bool withSwitch, bool blankName);
    bool OnApply() override;
    // Puts the destination back as it was when the dialog opened.
    bool CanCancel() override;
    CReportDestSubEditor* SubEditor() const { return m_editor; }

protected:
    bool OnInitDialog() override;

private:
    CReportDest* m_dest;
    CReportDest m_copy;
    bool m_withSwitch;
    bool m_blankName;
    CReportDestSubEditor* m_editor = nullptr;
};
