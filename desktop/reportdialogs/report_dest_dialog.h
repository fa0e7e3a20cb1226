// The dialog that edits one report destination: screen, printer with copies, or a file of a
// chosen format in a folder; optionally with the switch that sends the report there at all.
// Cancel puts the destination back as it was; OK is refused while the file name is unusable.
#pragma once

#include <QString>
#include <functional>

#include "desktop/report/report_dest.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/sub_editor.h"

class CMMComboBoxField;
class CMMDirSelectEditField;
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
    // The second destination of the two-destination dialog (the list set).
    kTwoDestTemplate = 1253,
    kCtlListScreen = 1470,  // 1470-1472: screen, printer, file
    kCtlListCopies = 1466,
    kCtlListPrinterLabel = 1467,
    kCtlListFormat = 1448,
    kCtlListFileLabel = 1468,
    kCtlListFolder = 1463,
    kCtlExportVariant = 1449,
    kCtlExportOutput = 1461,
    // The export destination on its own.
    kExportDestTemplate = 1266,
};

// The control ids of one destination's fields.
struct SDestFieldIds {
    unsigned screen, copies, printerLabel, format, fileLabel, folder, name;
    static const SDestFieldIds& ReportSet();
    static const SDestFieldIds& ListSet();
};

void RegisterReportDestTemplates();

// The fields of one destination (the report set of control ids).
class CReportDestSubEditor : public CSubEditor {
public:
    CReportDestSubEditor(CMMBaseView* view, CReportDest& dest, bool reportSet);
    void CreateFileNameField(bool blankName);
    void AddReportOutputCheck() { AddSwitch(kCtlDestReportOutput, &m_dest.reportOutput); }
    // Applies the enable rules of the kind and the switch.
    void ApplyRules();
    int NameError() const { return m_nameError; }
    // The folder field: checked as it is typed, red while the folder cannot be used.
    CMMDirSelectEditField* FolderField() const { return m_folderField; }

protected:
    // The check box that decides whether the destination is used at all.
    void AddSwitch(unsigned id, uint16_t* bound);
    CReportDest& m_dest;

private:
    int OnKindOrSwitch(zEvent*);
    int OnFormat(zEvent*);
    int OnNameEdited(zEvent*);
    void OnFileNameChanged();

    const SDestFieldIds& m_ids;
    uint16_t* m_switch = nullptr;
    QString m_folder;
    QString m_name;
    bool m_blankName = false;
    int m_nameError = 0;
    CMMComboBoxField* m_format = nullptr;
    CMMDirSelectEditField* m_folderField = nullptr;
    CMMTextEditField* m_nameField = nullptr;
};

// An export or list destination: the list set, with the export variant combo.
class CExportDestSubEditor : public CReportDestSubEditor {
public:
    CExportDestSubEditor(CMMBaseView* view, CReportDest& dest);
    // The switch that sends the export there at all.
    void AddExportFields() { AddSwitch(kCtlExportOutput, &m_dest.exportOutput); }
    CMMComboBoxField* GetExportVariantField() const { return m_variant; }
    // Shows the destination's variant among the entries the caller gave the combo.
    void SelectVariant();

private:
    int OnVariant(zEvent*);
    CMMComboBoxField* m_variant = nullptr;
};

class CReportDestDlg : public CMMFormDialog {
public:
    CReportDestDlg(QWidget* parent, CReportDest* dest, bool withSwitch, bool blankName);
    // The report destination and the export destination together, each with its switch.
    CReportDestDlg(QWidget* parent, CReportDest* dest, CReportDest* exportDest,
                   unsigned templateId = kTwoDestTemplate);
    // The export destination's variant combo, for the caller's entries; null without one.
    CMMComboBoxField* GetExportVariantField() const {
        return m_exportEditor ? m_exportEditor->GetExportVariantField() : nullptr;
    }
    CExportDestSubEditor* ExportSubEditor() const { return m_exportEditor; }
    bool OnApply() override;
    // Puts the destination back as it was when the dialog opened.
    bool CanCancel() override;
    CReportDestSubEditor* SubEditor() const { return m_editor; }

protected:
    bool OnInitDialog() override;

private:
    CReportDest* m_dest;
    CReportDest m_copy;
    CReportDest* m_exportDest = nullptr;
    CReportDest m_exportCopy;
    bool m_withSwitch;
    bool m_blankName;
    CReportDestSubEditor* m_editor = nullptr;
    CExportDestSubEditor* m_exportEditor = nullptr;
};

// The export destination alone: its kind, copies, folder, file name, format and variant. OK is
// refused while the file name is unusable; Cancel puts the destination back.
class CExportDestDlg : public CMMFormDialog {
public:
    CExportDestDlg(QWidget* parent, CReportDest* dest, bool blankName);
    // The variant combo, for the caller's entries before the dialog runs.
    CMMComboBoxField* GetExportVariantField() const { return m_editor->GetExportVariantField(); }
    bool OnApply() override { return m_editor->NameError() == 0; }
    bool CanCancel() override;

protected:
    bool OnInitDialog() override;

private:
    CReportDest* m_dest;
    CReportDest m_copy;
    CExportDestSubEditor* m_editor;
};

// ---- the export options dialog

class CExportOptions;
struct SExportFileClasses;

enum EExportOptionsControls : unsigned {
    kExportOptionsTemplate = 5570,
    kCtlExportParameters = 120,
    kCtlExportParameterOption = 121,
    kCtlExportDataTablesA = 122,
    kCtlExportDataTablesB = 123,
    kCtlExportSampleLog = 124,
    kCtlExportHeadings = 125,
};

// The export command's switches and its destination. The switches are written to the options
// only on OK; Cancel puts the destination back.
class CExportOptionsEditor : public CMMFormDialog {
public:
    CExportOptionsEditor(QWidget* parent, CReportDest& dest, CExportOptions& options,
                         bool samplePresent, bool knownFilePresent,
                         unsigned templateId = kExportOptionsTemplate);
    bool OnApply() override;
    bool CanCancel() override;

protected:
    bool OnInitDialog() override;

private:
    CReportDest& m_dest;
    CReportDest m_copy;
    CExportOptions& m_options;
    bool m_sample;
    bool m_known;
    // The switches as the check boxes edit them.
    int16_t m_headings, m_sampleLog, m_parameters, m_dataA, m_dataB, m_parameterOption;
    CReportDestSubEditor* m_editor = nullptr;
};

// Loads the remembered settings, forces the fixed switches when no sample or method file was
// chosen, runs the dialog (a script, when given, acts once its loop runs) and, on OK with a
// sample or method file, saves the settings. True when closed with OK.
bool RunExportOptionsDialog(CReportDest& dest, CExportOptions& options,
                            const SExportFileClasses& classes, unsigned templateId,
                            const QString& title,
                            const std::function<void(CMMFormDialog&)>& script = {});
