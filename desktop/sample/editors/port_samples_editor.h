// The rows of an analysis's port samples inside a form: per port the sample file, its
// description, and the buttons that make, bring in, edit and remove the port's sample. The
// editor windows of the samples belong to the main frame; the rows reach them through a host.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/records/file_spec.h"
#include "desktop/sample/analysis_samples.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_mass.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/views.h"

class CMMButtonField;
class CMMTextEditField;
class CGasAdsSample;
class CMassFieldsSubEditor;
class CMethodCombo;
class QTimer;
class IFilePickSource;
class NewSampleIDControl;

enum EPortSampleControls : unsigned {
    kPortSamplesTemplate = 5640,
    kCtlPortNew = 550,
    kCtlPortBrowse = 600,
    kCtlPortEdit = 650,
    kCtlPortRemove = 700,
    kCtlPortFile = 750,
    kCtlPortDescription = 800,
    // The rows' mass fields: sample mass, density, empty tube, tube with sample.
    kCtlPortMass = 260,
    kCtlPortDensity = 270,
    kCtlPortEmptyTube = 280,
    kCtlPortTubePlusSample = 290,
    kCtlPortMethod = 1169,
    // The form with the method choice and the rows' mass fields.
    kPortSamplesMassTemplate = 5641,
    // The information of a port sample, on the forms that show it: its comment, its user
    // description 2, the number its information keeps before the entered-data switch, and a
    // mark while that switch is on.
    kCtlPortInfoComment = 1117,
    kCtlPortInfoDescription2 = 1043,
    kCtlPortInfoNumber = 1670,
    kCtlPortInfoMark = 1669,
};

// The forms of the port rows for up to six ports: the plain rows, and the rows with their mass
// fields under a method choice.
void RegisterPortSamplesTemplate();

// What the rows need of the main frame: the file selector and the sample editors.
class IPortSampleHost {
public:
    virtual ~IPortSampleHost() = default;
    // The file selector for a port: the chosen files in order; false when cancelled.
    virtual bool ChooseSampleFiles(uint32_t port, bool several, std::vector<CFileSpec>& chosen) = 0;
    // Opens the sample's own editor; false when none could be opened.
    virtual bool OpenSampleEditor(uint32_t port, const std::shared_ptr<CGasAdsSample>& sample) = 0;
    // Opens an editor on a new sample for the port; the new document's file, or an empty
    // file name when none was opened.
    virtual CFileSpec OpenNewSampleEditor(uint32_t port) = 0;
    // An editor is open on the file.
    virtual bool IsEditorOpen(const CFileSpec&) const { return false; }
    // Asks the editor open on the file to close; false when it (its user) refuses.
    virtual bool CloseEditor(const CFileSpec&) { return true; }
    // The port selection changed (the main window's message 1425).
    virtual void PortSelectionChanged() {}
    // Samples made from a method: the generator of their IDs (the default sample's) and their
    // folder; null when there is none.
    virtual NewSampleIDControl* SampleIdGenerator() { return nullptr; }
    virtual CStr NewSampleFolder() { return {}; }
};

// How the rows are built: with the mass fields of each port's sample, and the method choice
// (when the form has it) over the method files of these folders.
struct SPortRowsOptions {
    bool massFields = false;
    std::vector<QString> methodFolders;
    QString defaultMethodPath;
    QString family;
    IFilePickSource* source = nullptr;
};

class CAnalysisSamplesSubEditor : public CSubEditor, public ISampleEventListener {
public:
    CAnalysisSamplesSubEditor(CMMBaseView* view, std::shared_ptr<CAnalysisSamplesData> list,
                              IPortSampleHost* host, const SPortRowsOptions& options = {});
    ~CAnalysisSamplesSubEditor() override;
    // A sample saved under another name (its editor's Save As).
    void OnSampleFileRenamed(const CFileSpec& oldFile, const CFileSpec& newFile) override {
        OnSampleRenamed(oldFile, newFile);
    }

    void Refresh() override;
    void RefreshPortRow(uint32_t n);
    // Writes the row's description into the port sample and saves it.
    void CommitPortRow(uint32_t n);
    void CommitAllRows();
    void EnablePortControls(uint32_t n, bool hasSample, bool locked);
    // False while the row's mass fields hold an error; else the row is committed and shown as
    // locked.
    bool AcceptPort(uint32_t n);
    // Every port gets a new sample made from the method (files of the list's own making that
    // hold no data are replaced); the row of each is refreshed.
    void OnMethodChosen(const QString& methodPath);
    // The port buttons.
    bool BrowseSamples(uint32_t n, bool several);
    void RemovePortSample(uint32_t n);
    void NewPortSample(uint32_t n);
    void EditPortSample(uint32_t n);
    // The editor of a new sample for a port was closed: the port takes the file when it was
    // saved.
    void OnNewSampleEditorClosed(uint32_t n);
    // The editors open on the ports' files are asked to close (false, and nothing saved, as
    // soon as one refuses); then every row is committed and every held sample saved.
    bool SaveAll();
    // Enables or disables the whole row; an enabled row follows its sample and lock.
    void EnablePort(uint32_t n, bool enable);
    // The main frame's notices about sample editors. One closed: a port whose sample was saved
    // there under another name takes that file; the rows of the closed file read their sample
    // again and unlock. One saved: the rows of its file show what it saved. A sample renamed
    // in its editor: the port takes the new name when the editor closes.
    void OnEditorClosed(const CFileSpec& file);
    void OnEditorSaved(const CFileSpec& file);
    void OnSampleRenamed(const CFileSpec& oldFile, const CFileSpec& newFile);
    const QString& FileText(uint32_t n) const { return m_rows[n].file; }
    // Shows the sample's information on the form's information controls (those it has).
    void ShowSampleInfo(const CGasAdsSample& sample);

private:
    struct SRow {
        QString file, description;
        CFileSpec pendingNew, pendingOpen;
        CMMTextEditField* fileField = nullptr;
        CMMTextEditField* descriptionField = nullptr;
        CMMButtonField* buttons[4] = {};
        CSampleMass mass;
        CMassFieldsSubEditor* massFields = nullptr;
    };
    int OnButton(zEvent* e);
    int OnMethodSelected(zEvent* e);
    bool Locked(uint32_t n) const;
    // The first port sample, shown after a sample editor closed.
    void ShowFirstSampleInfo();

    std::shared_ptr<CAnalysisSamplesData> m_list;
    IPortSampleHost* m_host;
    std::vector<SRow> m_rows;
    // Watches the windows of the rows' new samples while any is open: the main frame tells the
    // rows of no window's closing, and a row waiting for its new sample stayed locked for good.
    std::unique_ptr<QTimer> m_pendingWatch;
    void WatchPendingNew();
    CMethodCombo* m_method = nullptr;
    QString m_methodName;
};

// The form that holds the port rows.
class CAnalysisSamplesView : public CMMFormView {
public:
    CAnalysisSamplesView(std::shared_ptr<CAnalysisSamplesData> list, IPortSampleHost* host,
                         unsigned templateId = kPortSamplesTemplate,
                         const SPortRowsOptions& options = {});
    ~CAnalysisSamplesView() override;
    CAnalysisSamplesSubEditor& Rows() { return *m_rows; }

private:
    CAnalysisSamplesSubEditor* m_rows;
};
