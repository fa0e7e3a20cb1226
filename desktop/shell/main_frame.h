// The one main window of the program: the MDI area where documents open, the menu bar with its
// command routing and greying rules, the Window menu, the file-type table and the document
// commands, and the close sequence.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/control/sample_events.h"
#include "desktop/core/str.h"
#include "desktop/records/file_attr.h"
#include "desktop/report/report_dest.h"
#include "desktop/shell/batch_commands.h"
#include "desktop/shell/selector_settings.h"
#include "desktop/shell/window_placement.h"
#include "desktop/ui/container.h"
#include "desktop/ui/event_server.h"
#include "desktop/viewer/report_frame.h"
#include "platform/desktop/windows.h"

class QMdiArea;
class QMenu;
class QAction;
class CShellDocument;
class CRecordDocument;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class CCoordSubset;

// Command identifiers of the menu bar.
enum EShellCommand : int {
    kCmdSaveAs = 1000,
    kCmdSaveAll = 1001,
    kCmdSave = 1002,
    kCmdClose = 1003,
    kCmdCloseAll = 1004,
    kCmdListFiles = 1011,
    // The file subsystem's commands of the Options menu.
    kCmdAdvancedForms = 1092,
    kCmdUserRestricted = 1093,
    kCmdUserStandard = 1094,
    kCmdUserAdvanced = 1095,
    kCmdShowSplash = 1096,
    kCmdAlwaysOpenEditView = 1102,
    kCmdShowDegasConditions = 1183,
    kCmdWarnIfNoShield = 1184,
    kCmdExport = 1016,
    kCmdConvert = 1017,
    kCmdReports = 1018,
    kCmdOpenReports = 1030,
    kCmdHeatOfAdsorption = 1178,
    kCmdCloseReports = 1019,
    kCmdServiceItem = 22,
    kCmdDefaults = 1031,
    kCmdEditDefault = 1033,
    kCmdOpen = 1035,
    kCmdShowLog = 1091,
    kCmdServiceMode = 1097,
    kCmdUnits = 1100,
    kCmdLibraryManager = 1101,
    kCmdNew = 1293,
    kCmdCreateDirectory = 1294,
    kCmdAuditTrail = 1295,
    kCmdProductPage = 1298,
    kCmdNewMethod = 1300,
    kCmdMakerSite = 1301,
    kCmdManual = 1303,
    kCmdVideos = 1304,
    kCmdUserMenuFirst = 1400,
    kCmdWindowFirst = 65280,
    kCmdMoreWindows = 65289,
    kCmdAppAbout = 57664,
    kCmdAppExit = 57665,
    kCmdHelp = 57670,
};

// The Window menu's list: windows in the order they first became visible, with the rule that
// keeps the active window among the nine items shown.
// The dialog of "More Windows...": every open window of the main window by title, in the order
// of the Window menu; Activate brings the chosen window forward, Close Window(s) closes the
// chosen ones (each asking about its changes as when closed on its own).
class CWindowMenuDlg : public QDialog {
public:
    CWindowMenuDlg(QMdiArea* client, const std::vector<QMdiSubWindow*>& windows,
                   QWidget* parent = nullptr);
    QListWidget* List() const { return m_list; }
    QPushButton* ActivateButton() const { return m_activate; }
    QPushButton* CloseButton() const { return m_close; }
    void OnActivate();
    void OnCloseWindows();

private:
    void UpdateButtons();

    QMdiArea* m_client;
    std::vector<QMdiSubWindow*> m_windows;
    QListWidget* m_list = nullptr;
    QPushButton* m_activate = nullptr;
    QPushButton* m_close = nullptr;
};

class CWindowMenuOrder {
public:
    struct SItem {
        int command;
        void* window;
    };
    // `visible` are the visible MDI children in Z order (the first is the active one). Returns the
    // items (at most nine, then "More Windows" as a null window) and the index of the checked item.
    std::vector<SItem> Update(const std::vector<void*>& visible, int& checked);
    const std::vector<void*>& Order() const { return m_order; }

private:
    std::vector<void*> m_order;
};

struct SFileType {
    bool sampleNamed = false;
    bool secondFlag = false;
    CStr pattern;
};

struct CFileSelectorInfo;
struct SServiceFileSelection;
class NewSampleIDControl;
class CFileSelector;

// The frame is also the containers' host: every record container (the documents it opens and the
// libraries' own) registers with it and takes part in its window lists and document commands.

class CSampleBase;

class CMainFrameBase : public CMdiMainWindow,
                       public IContainerHost,
                       public IReportFrameOwner,
                       public CBaseEvtNotify<CSampleBase> {
public:
    CMainFrameBase(uint16_t iconId, std::function<void()> newMethodWizard);
    ~CMainFrameBase() override;

    // Builds the menu bar and registers the frame's commands; answers 1.
    int InitFrame();
    // Restores the placement kept under "MainWinPos" and shows the window.
    void RestorePlacement(const CStr& settingsFile);

    CEventServer& MenuEvents() { return m_menuEvents; }
    CEventServer& FrameEvents() { return m_frameEvents; }
    // A command as chosen from the menu: fires code 9 unless the close sequence has begun.
    void OnCommand(int command);
    // A private window message: fired as code 10 on the frame's events.
    void PostFrameMessage(int message, int wParam = 0);
    QAction* Action(int command) const;
    QMenu* WindowMenu() const { return m_windowMenu; }
    QMenu* FileMenu() const { return m_fileMenu; }

    // Menu state (greying rules).
    void UpdateMenuState();
    // A sample file was written: a default document kept in that file takes its sample-ID
    // settings from the file again and writes itself back.
    void OnSampleSaved(const CFileSpec& saved, const CFileSpec& target) override;
    void UpdateFileMenuState(bool listOnly);
    void UpdateWindowMenu();
    // What a menu opening does: the rules, then code 8 for the other subsystems.
    void OnMenuAboutToShow(QMenu* menu);

    // File types.
    void RegisterFileType(uint16_t family, uint16_t subsetId, const CStr& pattern, bool sampleNamed,
                          bool secondFlag);
    void SetFileTypePattern(uint16_t subsetId, const CStr& pattern);
    const std::map<uint16_t, SFileType>& FileTypes() const { return m_fileTypes; }
    // Offers every registered type in the selector (its first replaces the preset's filter).
    void AddFileTypesTo(CFileSelector& selector) const;
    const std::map<uint16_t, std::map<CStr, uint16_t>>& CreatableKinds() const {
        return m_creatable;
    }
    // Whether the file's name matches the pattern of a registered file type.
    bool IsDocumentFile(const CStr& path) const;
    bool IsSampleNamedFile(const CStr& path) const;
    // The subset id of the kind to create for a file of the pattern's extension; 0 when none.
    virtual uint16_t ChooseFileType(const CStr& pattern, bool captioned, bool& chosen);
    virtual uint16_t ChooseNewFileType(bool& chosen);
    virtual uint16_t ChooseDefaultDocumentType(bool& chosen);
    // Edit default document: the window already showing a default document, or the default
    // document of the kind chosen.
    void OnEditDefaultDocument();
    // The family picked among several candidates (0 when cancelled); the dialog in the program.
    std::function<uint16_t(const std::vector<uint16_t>& candidates, bool captioned)> chooseFamily;

    // Documents. The container of a document: none (and warning 1397) when the document is not
    // open or its forms could not be made.
    CContainer* OpenDocumentContainer(std::unique_ptr<CRecordDocument> document);
    // A new document of the kind for the file, in a container showing it as a new record
    // ("Untitled n", saved first under a name of the user's); with `named` false, in a container
    // called after the file the user named.
    CContainer* CreateNewDocument(uint16_t subsetId, const CStr& path, bool named = false);
    // What the sample model does with a document just opened or made in a container (`fresh`:
    // a new sample, which takes the next sample ID); the container shows the result.
    void PrepareOpenedDocument(CContainer* container, bool fresh);
    // Attributes of documents created since the start whose files are not written yet; the
    // folders' attribute caches answer from them for such files.
    void RememberNewFileAttributes(const CStr& path, const CFAttrGroup& attributes);
    void ForgetNewFileAttributes(const CStr& path);
    CStr GetNewFileAttribute(const CStr& path, uint16_t number) const;
    // Opens or creates each file. `proposedNew` is the new sample file Open proposed: when it
    // is the one file chosen, the new sample takes the next sample ID.
    bool OpenFiles(const QStringList& files, const QString& proposedNew = QString());
    // The sample model's part of Open: a name for a new sample file in the folder (empty when
    // there is none), and what an opened document does as a sample (`fresh`: the proposed new
    // file); the latter answers whether it changed the document, which then waits for a save.
    std::function<QString(const QString& folder)> proposeNewSampleFile;
    std::function<bool(CShellDocument& document, bool fresh)> prepareOpenedSample;
    // The sample model's referenced files: a file that the active document takes as its own
    // (a sample's thickness or alpha-S table) is handed to it instead of being opened; true when
    // the active document took it.
    std::function<bool(CMainFrameBase& frame, const QString& file)> openReferencedFile;
    // The model's check of an opened file's family against the models it knows: it may rename
    // the family (a change that waits for the user's save) and warn about a file of a model it
    // cannot fully read.
    std::function<void(CContainer& container)> checkOpenedModel;
    // Opens the file in a container once no record of the program holds it (the new-method
    // wizard keeps its method until its window goes); `asNewRecord` marks the document as not
    // saved under a name of the user's choosing yet: its file stays only when the user saves it
    // under that name, and goes with the window otherwise (closed unsaved, or saved elsewhere).
    void OpenWhenReleased(const CStr& path, bool asNewRecord);
    static constexpr int kReleasePollMs = 20;
    static constexpr int kReleaseWaitMs = 30000;
    void SetNewMethodWizard(std::function<void()> wizard) { m_newMethodWizard = std::move(wizard); }
    // The open top-level container showing the file; null when none does.
    CContainer* FindOpenContainer(const CStr& path) const;
    bool IsFileOpen(const CStr& path) const { return FindOpenContainer(path) != nullptr; }
    CContainer* FindOpenWindow(const QString& path) const override {
        return FindOpenContainer(CStr::FromQString(path));
    }
    // The default document of a registered type whose file this is; null when none.
    CCoordSubset* DefaultDocumentOf(const CStr& path) const;
    // The top-level container of the current MDI window; null when it is none.
    CContainer* GetActiveContainer() const;
    bool CloseAllContainers();
    // As the program ends: every record container closes without asking (what is unsaved is
    // dropped) and goes now, with its documents, not later from the event loop.
    void DestroyAllContainers();
    // The window lists: the record containers (no duplicates, registration order) and report
    // frames (as added).
    void RegisterWindow(CContainer* container) override;
    void UnregisterWindow(CContainer* container) override;
    // Service scripts and samples saved in place: their locations take the file's folder.
    void RememberSavedFolder(const QString& path) override;
    void ForgetNewFileAttributes(const QString& path) override {
        ForgetNewFileAttributes(CStr::FromQString(path));
    }
    const std::vector<CContainer*>& OpenContainers() const { return m_boxes; }
    // Save all: the field being edited in each container's active view is committed and shown
    // again from its data before the container saves.
    void SaveAll();
    // The report frames: parented here, listed while open, shown as windows of the client area.
    QWidget* ReportFrameParent() override { return this; }
    void AddReportFrame(QWidget* frame) override;
    void RemoveReportFrame(QWidget* frame) override;
    void ShowReportFrame(QWidget* frame) override;
    const std::vector<QWidget*>& ReportFrames() const { return m_reportFrames; }
    // The size of a full-width bar: the client area's width, 23 pixels high.
    QSize GetBarSize() const;
    // Save As of records. Results of SaveContainerAs.
    enum ESaveAsResult {
        kSaveAsNothing = 0,
        kSaveAsSameFile = 1,
        kSaveAsOther = 2,
        kSaveAsExport = 3
    };
    struct SFoundType {
        uint16_t subsetId = 0;
        bool found = false;
    };
    // The first registered type (ascending subset id) with the file's extension that the document,
    // when given, is compatible with or has a part of.
    SFoundType FindFileTypeByExtension(const CStr& path, const CShellDocument* document) const;
    int SaveContainerAs(CContainer* container, bool reopen);
    // The file chosen to save the document as; empty when cancelled.
    CStr PromptSaveAsFile(CShellDocument& document);
    // The file the Save As choice starts from: folder, name and the kind's extension.
    QString ProposeSaveAsFile(CShellDocument& document) const;
    // The sample-ID settings of the new sample the active window shows; none for anything else.
    const NewSampleIDControl* NewSampleIdSettings() const;
    // The file-type numbers offered when saving the document: ascending, each once.
    std::vector<int32_t> CollectSaveAsTypes(const CShellDocument& document) const;
    // The container of the new document on `target` at the old one's place and with its form.
    CContainer* ReplaceContainerDocument(CContainer* old, uint16_t subsetId, const CStr& target);
    // The save of a new record: Save As when its kind is a registered type, without a new
    // container unless `reopen`; true when saved as a record.
    bool SaveAsRegistered(CContainer* container, bool reopen) override;
    // The Save As command on the active window.
    void OnSaveAsCommand();

    // Batch commands: the exporters by family kind and the families' sample states.
    void AddExporter(int kind, int textId);
    void SetFamilyStateBits(uint16_t family, uint32_t mask);
    uint32_t GetFamilyStateBits(uint16_t family) const;
    // The kind of the first accepted family named by the file's family attribute; 0 when none.
    int GetFileFamilyKind(const CStr& path) const;
    void OpenReportFile(const QString& path);
    // The Report button of a sample's window: the selected reports of the sample's file as it is
    // saved, in a report window on the screen.
    void OpenReport(CContainer* container) override;
    void OnExport();
    void OnReports();
    void OnOpenReports();
    void OnListFiles();
    void OnAuditTrail();
    void OnCreateDirectory();
    void OnLibraryManager();
    // The file choice of a selector kind; the destination chosen in it when asked for.
    // A location, when given, is where the choice starts without a proposed file and what the
    // selector writes the user's folder and list state back to.
    // `reportDest`, when given, receives where the report of the choice goes (the destination
    // dialog's answer when the settings show one); it stays empty when no selector ran.
    QStringList RunKindSelector(const SFileSelectorSettings& settings, const QString& proposed,
                                QString* destination = nullptr,
                                CFileSelectorInfo* location = nullptr,
                                std::optional<CReportDest>* reportDest = nullptr);
    // The filters of every registered type that is a document kind; with `userReports`, also of
    // the user report files (".PYRPT"), which open in a window of their own although no batch
    // command takes them.
    QStringList DocumentTypeFilters(bool combined, bool userReports = false) const;
    // The file-type numbers of those types, in subset-id order.
    std::vector<int32_t> RegisteredTypeNumbers(bool userReports = false) const;
    // The service commands' choice of files; the problem report's own files may be of any
    // registered type.
    std::vector<CStr> SelectServiceFiles(const SServiceFileSelection& selection);
    // The create-directory dialog before it runs (tests drive it).
    std::function<void(CreateDirectoryDlg&)> onCreateDirectoryDialog;
    // File choice of Open and Save As; the program's file selector unless a test sets one.
    std::function<QStringList(const QString& title, const QString& folder,
                              const QStringList& filters, bool save)>
        selectFiles;
    // The folder new documents and the Open dialog start in.
    CStr m_documentFolder;
    // Run the frame's own close sequence; answers whether the window may close.
    bool RunCloseSequence();
    // Ends the program through a posted close that goes ahead even when a container or an
    // instrument system refuses; the message (0: none) is shown as the close begins.
    void RequestClose(int message);
    bool IsClosing() const { return m_closing; }
    std::function<void()> onClosing;  // saves the settings before the window goes
    // The instruments' close query (an analysis running asks first); none: may close.
    std::function<bool()> canClose;
    int SaveAsSubscriptionCount() const;
    QMdiArea* Client() const { return m_client; }
    CStr m_productPage;
    QString lastConvertResult;
    // Opens a file or web address with the desktop's handler; false when it could not.
    std::function<bool(const QString& target, bool web)> openTarget;
    // Reads "menu.txt" of the program folder into the Help popup.
    void LoadUserMenu(const QString& folder);
    const std::vector<QString>& UserMenuEntries() const { return m_userMenu; }
    QMenu* HelpMenu() const { return m_helpMenu; }
    CStr m_settingsFile;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void RegisterCommands();
    QAction* AddCommand(QMenu* menu, int command, const QString& text);
    void Subscribe(int command, std::function<int(zEvent*)> handler);
    void OnNew();
    void OnOpen();
    void OnConvert();
    QStringList RunFileSelector(const QString& title, const QStringList& filters, bool save,
                                const QString& proposed = QString());
    void OnWindowItem(int command);
    // Closes the container at once without asking (its changes were written or are dropped).
    static void CloseAtOnce(CContainer* container);
    void Open(const QString& target, bool web);
    void ShowAbout();
    std::vector<QString> m_userMenu;

    CEventServer m_menuEvents;
    CEventServer m_frameEvents;
    QMdiArea* m_client = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    std::map<int, QAction*> m_actions;
    std::vector<QAction*> m_windowItems;
    std::vector<void*> m_windowItemTargets;
    CWindowMenuOrder m_windowOrder;
    std::vector<CContainer*> m_boxes;
    std::vector<QWidget*> m_reportFrames;
    std::map<uint16_t, SFileType> m_fileTypes;
    std::map<uint16_t, std::map<CStr, uint16_t>> m_creatable;
    std::map<CStr, CFAttrGroup> m_newFileAttributes;
    // The files made for new records before the user named them, by the window that shows them.
    std::map<CContainer*, QString> m_provisionalFiles;
    CWindowPlacement m_placement;
    uint16_t m_iconId;
    std::function<void()> m_newMethodWizard;
    bool m_closing = false;
    bool m_forcedClose = false;
    bool m_reloading = false;
    int m_forcedMessage = 0;
    bool m_saveAsSubscribed = false;
    std::map<int, FileExporter> m_exporters;
    std::map<uint16_t, uint32_t> m_stateBits;
    uint32_t m_allStateBits = 0;
};
