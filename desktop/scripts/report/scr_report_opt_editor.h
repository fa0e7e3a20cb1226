// The editors of script report options: the check list of the reports, the list sub-editor (add
// data, summary and log reports, edit, delete, delete all, move), the report-options editor with
// its file operations (load, import reports, save as) and the short form of the service-test
// editor (a report-options file chosen in a combo, and the list).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "desktop/ui/editor.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/sub_editor.h"

class CFileSelectComboField;
class CMMButtonField;
class CScrReportOpt;
class CScrRptList;

enum EScrReportOptControls : unsigned {
    kScrCtlOptTitle = 1512,
    kScrCtlOptFile = 1513,
    kScrCtlAddData = 1514,
    kScrCtlAddLog = 1515,
    kScrCtlEditReport = 1516,
    kScrCtlDeleteReport = 1517,
    kScrCtlDeleteAll = 1520,
    kScrCtlReportList = 1521,
    kScrCtlReportUp = 1524,
    kScrCtlReportDown = 1525,
    kScrCtlLoad = 1661,
    kScrCtlImport = 1662,
    kScrCtlSaveAs = 1663,
    kScrCtlAddSummary = 1664,
};

// The reports of a list as a check list: a line per report (its title, checked when it is
// selected for the service test's reports), optionally a blank last line standing for the end.
class CScrRptListField : public CMMCheckListBoxField {
public:
    CScrRptListField(CScrRptList& list, unsigned id, bool blankLine);
    void Fill();
    bool Attach(CMMBaseView* view) override;
    void Refresh() override;
    // The check mark of the selected report's line changed: its selected flag follows; false
    // when the line is no report's.
    bool ToggleCheck();

private:
    CScrRptList& m_list;
    bool m_blankLine;
};

class CScrRptListSubEdit : public CSubEditor {
public:
    CScrRptListSubEdit(uint32_t kind, CMMBaseView* view, CScrRptList& list);
    ~CScrRptListSubEdit() override;

    void OnAddData();
    void OnAddSummary();
    void OnAddLog();
    void OnEdit();
    void OnDelete();
    void OnDeleteAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnSelChange();
    // Copies of every report of the other list at the insertion point, in order.
    void InsertCopies(const CScrRptList& other);
    CScrRptListField* ListField() const { return m_field; }

private:
    int Selected() const;
    uint16_t InsertionIndex() const;
    void AddReport(uint16_t tag);
    void Changed(int select);
    void AddButton(unsigned id, void (CScrRptListSubEdit::*handler)());

    uint32_t m_kind;
    CScrRptList& m_list;
    CScrRptListField* m_field = nullptr;
};

// Where the editors ask for a file: the start folder, the file patterns (";"-separated) and
// whether the file must exist; an empty answer when the user cancelled. Tests replace it (null
// puts the file dialog back).
using ScrReportFileChooser =
    std::function<QString(const QString& folder, const QString& patterns, bool mustExist)>;
void SetScrReportFileChooser(ScrReportFileChooser chooser);

class CScrReportOptEditor : public CMMIEditor {
public:
    CScrReportOptEditor(uint32_t kind, unsigned templateId, CScrReportOpt& record,
                        CContainer* container = nullptr, Hub* hub = nullptr);
    ~CScrReportOptEditor() override;

    void OnLoad();
    void OnImport();
    void OnSaveAs();
    CScrRptListSubEdit* ListEditor() const { return m_listEdit; }

private:
    uint32_t m_kind;
    CScrReportOpt& m_record;
    Hub* m_hub;
    CScrRptListSubEdit* m_listEdit = nullptr;
};

class CScrReportOptNoviceSubEditor : public CSubEditor {
public:
    CScrReportOptNoviceSubEditor(CMMBaseView* view, CScrReportOpt& record);
    // Opens the chosen report-options file into the record.
    bool OnFileChosen(const QString& path);
    CScrRptListSubEdit* ListEditor() const { return m_listEdit; }

private:
    CScrReportOpt& m_record;
    QString m_name;
    CFileSelectComboField* m_combo = nullptr;
    CScrRptListSubEdit* m_listEdit = nullptr;
};

// Lends the service-test file's forms the report options' short editor (one-page form) and full
// editor (its own page).
void RegisterScrSampleReportEditors();

// The folder of report-options files (directory category 3), or empty without a file subsystem.
QString ScrReportOptionsFolder();
