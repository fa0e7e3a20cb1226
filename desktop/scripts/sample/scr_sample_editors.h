// The editors of a service-test file: the sample information's form (1121) with its compact
// fields, the analysis conditions' form (1122) with the script editor and its compact file
// choice, and the one-page form of the whole file (1120). Each edits its record in place inside
// a container; saving, Cancel and the questions on closing are the container's.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/records/hub.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/sub_editor.h"

class CContainer;
class CCoordSubset;
class CFileSelectComboField;
class CScrAnalysisCond;
class CFileSpec;
class CScrAnlScript;
class CScrAnlScriptSubedit;
class CScrSample;
class CScrSampleInfo;
class IContainerRecord;
class IFilePickSource;
struct zEvent;

enum EScrSampleEditorControls : unsigned {
    kScrSimpleSampleTemplate = 1120,
    kScrSmpInfoTemplate = 1121,
    kScrCondTemplate = 1122,
    kCtlScrShortCodeCaption = 503,
    kCtlScrShortCode = 504,
    kCtlScrImport = 1661,
    kCtlScrSaveAs = 1663,
    kCtlScrLog = 1664,
    kCtlScrSkip = 1669,
    kCtlScrCount = 1670,
    kCtlScrCondDescription = 1500,
    kCtlScrCondFile = 1501,
    // The report options' compact editor on the one-page form: the caption, then the controls
    // the script-report library's editor binds (its file combo first, then its report list and
    // the list's buttons); that library checks the ids against its own.
    kCtlScrReportOptionsCaption = 20009,
    kCtlScrReportOptions = 1513,
    kCtlScrReportList = 1521,
    kCtlScrReportAddData = 1514,
    kCtlScrReportAddSummary = 1664,
    kCtlScrReportAddLog = 1515,
    kCtlScrReportEdit = 1516,
    kCtlScrReportDelete = 1517,
    kCtlScrReportDeleteAll = 1520,
    kCtlScrReportUp = 1524,
    kCtlScrReportDown = 1525,
};

// Lock masks: a lock field is disabled while the sample's state shares a bit with its mask.
constexpr unsigned short kScrLockImport = 7;
constexpr unsigned short kScrLockShortCode = 7;
constexpr unsigned short kScrLockCondition = 3;

// The forms 1120-1122 (once; again does nothing).
void RegisterScrSampleTemplates();

// What the editors need of the program around them. Empty members take the program's own: the
// file subsystem's service folder, its file manager's listing, the sample log's entry dialog.
struct SScrEditorContext {
    std::vector<QString> serviceFolders;
    IFilePickSource* source = nullptr;
    // The sample log's dialog: the text of a new entry, or empty when cancelled.
    std::function<QString(QWidget*)> askLogText;
};

// The compact editor of the report options on a control of the one-page form; the script-report
// library registers it. Without one the control is hidden with its caption.
using ScrReportOptionsNoviceEditor =
    std::function<CSubEditor*(CMMIEditor& view, CScrSample& sample, unsigned controlId)>;
void RegisterScrReportOptionsNoviceEditor(ScrReportOptionsNoviceEditor maker);
// The report options' own editor on the full form: makes its view in the container, true when
// it could. Without one the full form shows the information and the conditions only.
using ScrReportOptionsFullEditor = std::function<bool(CContainer* container, CScrSample& sample)>;
void RegisterScrReportOptionsFullEditor(ScrReportOptionsFullEditor maker);

// The file a form hears about. A save-as moves the document into the new file, and the form
// follows it there: the new file's state notices then lock it, and the old file's no longer do.
class CScrFollowedFile {
public:
    explicit CScrFollowedFile(CMMIEditor& view) : m_view(view), m_key(view.Key()) {}
    const SHubKey& Key() const { return m_key; }
    // Moves the form's attachment to the file the document lives in now (nothing when it is
    // the same file).
    void Follow(const CCoordSubset& document);
    // A sample's new state on the followed file: its code, else -1.
    int32_t StateNotice(const SHubKey& key, const CBaseRequest& request) const;
    // The save-as of the whole file from a form: the document is written into `path` and the
    // form follows it there (its container shows the new name); a failure warns and leaves the
    // form modified. The first asks for the file (an empty answer does nothing).
    void ChooseAndSaveSampleAs(CScrSample& sample, CContainer* container);
    bool SaveSampleAs(CScrSample& sample, CContainer* container, const QString& path);

private:
    CMMIEditor& m_view;
    SHubKey m_key;
};

// The sample information's form: descriptions under their prompts, the comment, the short code,
// the skip setting and the count, the sample log, and the import and save-as buttons.
class CScrSmpInfoEditor : public CMMIEditor {
public:
    CScrSmpInfoEditor(CContainer* container, CScrSampleInfo& info, CScrSample& sample,
                      SScrEditorContext context = {});
    ~CScrSmpInfoEditor() override;

    // Button 1661 with a chosen file: the sample takes the information, conditions and report
    // options of the file (only a sample without data); its file error is shown when it cannot.
    bool OnImportFile(const QString& path);
    // Button 1663 with a chosen file: the whole sample written there; warning 2062 when not.
    bool OnSaveAsFile(const QString& path);
    int OnLog(zEvent*);
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;

private:
    int OnImport(zEvent*);
    int OnSaveAs(zEvent*);
    void ShowPrompts();

    CScrSampleInfo& m_info;
    CScrSample& m_sample;
    SScrEditorContext m_context;
    CScrFollowedFile m_file{*this};
};

// The compact fields of the sample information on another view: descriptions 1 and 2 under
// their prompts and the short code (three characters here).
class CScrSmpInfoNoviceSubEditor : public CSubEditor {
public:
    CScrSmpInfoNoviceSubEditor(CMMBaseView* view, CScrSampleInfo& info);
    // Shows the prompts and hides the second description while its prompt is unused.
    void Refresh() override;

private:
    CScrSampleInfo& m_info;
};

// The analysis conditions' form: the description, the import and save-as of conditions files
// and the script editor, which edits only while the sample holding the file has no data.
class CScrAnalysisCondEditor : public CMMIEditor {
public:
    CScrAnalysisCondEditor(CContainer* container, CScrAnalysisCond& cond, Hub* hub,
                           const QString& filePath, SScrEditorContext context = {});
    ~CScrAnalysisCondEditor() override;

    bool OnImportFile(const QString& path);
    bool OnSaveAsFile(const QString& path);
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    bool IsScriptEditable() const { return m_scriptEditable; }
    CScrAnlScriptSubedit* ScriptEditor() const { return m_script; }

private:
    int OnImport(zEvent*);
    int OnSaveAs(zEvent*);

    CScrAnalysisCond& m_cond;
    SScrEditorContext m_context;
    CScrAnlScriptSubedit* m_script = nullptr;
    bool m_scriptEditable = false;
    CScrFollowedFile m_file{*this};
};

// The compact conditions on another view: a combo of the conditions files whose text is the
// description (choosing one reads it in) and the script's step list, read-only.
class CScrAnalysisCondNoviceSubEditor : public CSubEditor {
public:
    CScrAnalysisCondNoviceSubEditor(CMMBaseView* view, CScrAnalysisCond& cond,
                                    const SScrEditorContext& context);
    void Refresh() override;
    // A conditions file chosen in the combo: the record reads it as a template.
    bool OnFileChosen(const QString& path);
    CScrAnlScriptSubedit* ScriptEditor() const { return m_script; }

private:
    int OnFileSelected(zEvent*);
    CScrAnalysisCond& m_cond;
    QString m_name;
    CFileSelectComboField* m_file = nullptr;
    CScrAnlScriptSubedit* m_script = nullptr;
};

// The whole service-test file on one page: the compact editors of the information, the
// conditions and the report options, with the import and save-as buttons.
class CScrSimpleSampleEditor : public CMMIEditor {
public:
    CScrSimpleSampleEditor(CContainer* container, CScrSample& sample,
                           SScrEditorContext context = {});
    ~CScrSimpleSampleEditor() override;

    bool OnImportFile(const QString& path);
    bool OnSaveAsFile(const QString& path);
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    uint16_t LockCode() const { return m_lockCode; }
    CScrSmpInfoNoviceSubEditor* InfoEditor() const { return m_info; }
    CScrAnalysisCondNoviceSubEditor* ConditionsEditor() const { return m_conditions; }

private:
    int OnImport(zEvent*);
    int OnSaveAs(zEvent*);

    CScrSample& m_sample;
    SScrEditorContext m_context;
    CScrSmpInfoNoviceSubEditor* m_info = nullptr;
    CScrAnalysisCondNoviceSubEditor* m_conditions = nullptr;
    uint16_t m_lockCode = 0;
    CScrFollowedFile m_file{*this};
};

// The one-page form of a service-test file in a container (the container owns the view); false
// when the form is not registered or the sample is not complete.
bool EditScrSampleSimple(CScrSample& sample, CContainer* container, SScrEditorContext context = {});
// The full form: the information's, the conditions' and the report options' editors in turn;
// the first that cannot be made ends it with false.
bool EditScrSampleFull(CScrSample& sample, CContainer* container,
                       const SScrEditorContext& context = {});
// The conditions' form of a conditions file of its own.
bool EditScrAnalysisCond(CScrAnalysisCond& cond, CContainer* container,
                         SScrEditorContext context = {});

// Where the script editor's import button takes its steps: a service-test file of the kind that
// the user picks, read on the program's file manager (a file that cannot be read reports its own
// error). Registered with the file types of a kind.
void RegisterScrStepImportSource();
// The script of a service-test file copied into `script`; false when the file cannot be read.
bool ReadScrScriptOfFile(uint32_t kind, Hub* hub, const CFileSpec& file, CScrAnlScript& script);

// The forms a container shows for a record of a service-test file (a whole file, or a
// conditions file of its own); null for any other record. The program's container forms maker
// asks it first.
std::unique_ptr<IContainerRecord> MakeScrContainerForms(CCoordSubset& record);
