#pragma once
// The MDI child in which a record is edited: its editor views (basic form, advanced form on
// tabs, extra forms), the button bar, the status bar, child containers for sub-records, and
// saving and closing with their questions, the hub negotiation and the change log.
#include <QPointer>
#include <QRect>
#include <QString>
#include <vector>

#include "desktop/records/hub.h"
#include "desktop/ui/hub_member.h"
#include "desktop/ui/views.h"

class CDataContainer;
class CTabPanel;
class CMMButtonField;
template <typename T>
class CMMComboBoxTypedField;
class Editor;
class CContainer;

enum {
    kSaveButtonId = 1422,
    kCloseButtonId = 2,
    kReportButtonId = 1428,
    kFormSelectorId = 1474,
};
// The message id of the note that a document's file could not be read whole.
constexpr int kUnreadNoticeId = 39461;

// A node of a record's description as the change log compares it.
struct SChangeNode {
    QString caption;
    QString compared;
    QString display;
    std::vector<SChangeNode> groups;  // compared position by position
    std::vector<SChangeNode> members;
};

// What a container needs of the record it edits.
class IContainerRecord {
public:
    virtual ~IContainerRecord() = default;
    virtual CDataContainer* Data() { return nullptr; }
    virtual int GetSubsetId() const = 0;
    virtual QString GetFilePath() const = 0;  // full path, empty for none
    virtual bool FileExists() const;
    virtual bool IsSample() const { return false; }
    virtual bool IsDefaultDocument() const { return false; }
    virtual bool MatchesStateFilter() const { return true; }
    virtual bool IsUserReportType() const { return false; }
    // Whether the record's kind belongs to one of the platform families (its title then names
    // the file's family).
    virtual bool BelongsToPlatformFamily() const { return false; }
    virtual int GetExtraFormCount() { return 0; }
    virtual QString GetExtraFormName(int) { return {}; }
    // The forms: each constructs its editor views in the container (they add themselves).
    virtual bool Edit(CContainer* container) = 0;
    virtual bool EditDialog(CContainer*) { return false; }
    virtual bool OpenExtraForm(CContainer*, int) { return false; }
    // Writes the record into its file (create, commit, flush); true on success.
    virtual bool Create() = 0;
    // Re-reads the file, dropping the changes in memory.
    virtual bool Reopen() { return true; }
    virtual QString GetFamily() const { return {}; }       // file attribute 0
    virtual QString GetFirstFamily() const { return {}; }  // file attribute 8
    virtual void SetFamily(const QString&) {}
    virtual void SetFirstFamily(const QString&) {}
    virtual QString ProgramFamily() const { return {}; }
    virtual void SetOpenInContainer(bool) {}
    virtual void OnStateNotice(CContainer*, int) {}
    virtual SChangeNode Describe() { return {}; }
    virtual void AddLogEntry(const QString&) {}
    // What could not be read of the record's file, as the user is told it, and the mark its
    // window's title carries meanwhile; both empty for a record read whole. Such a record is not
    // saved over its own file (Save As keeps it under another name).
    virtual QString UnreadNotice() const { return {}; }
    virtual QString UnreadTitleMark() const { return {}; }
};

// What containers need of the main frame.
class IContainerHost {
public:
    virtual ~IContainerHost() = default;
    virtual void RegisterWindow(CContainer*) {}
    virtual void UnregisterWindow(CContainer*) {}
    virtual bool SaveAsRegistered(CContainer*, bool /*reopen*/) { return false; }
    virtual void ForgetNewFileAttributes(const QString&) {}
    // A document saved in place: the location of its file type follows its folder.
    virtual void RememberSavedFolder(const QString& /*path*/) {}
    virtual void OpenReport(CContainer*) {}
    // The window a document file is open in, or null.
    virtual CContainer* FindOpenWindow(const QString& /*path*/) const { return nullptr; }
};
void SetContainerHost(IContainerHost* host);
IContainerHost* ContainerHost();
// The hub of open files the containers and editors attach to.
Hub* UiHub();
void SetUiHub(Hub* hub);

class CContainer : public CMMViewFrame {
public:
    class CObserver {
    public:
        virtual ~CObserver() = default;
        virtual void OnContainerCreated(CContainer*) {}
        virtual void OnContainerClosing(CContainer*) {}
        virtual void OnContainerSaved(CContainer*) {}
        virtual void OnContainerRefreshed(CContainer*) {}
        virtual void OnContainerReplaced(CContainer*, CContainer*) {}
    };

    CContainer(IContainerRecord* record, bool ownsRecord);  // root
    explicit CContainer(CContainer* parent);                // edits parent's record
    CContainer(IContainerRecord* record, CContainer* parent, bool ownsRecord);  // own record
    ~CContainer() override;

    bool CreateFrame(const QRect& rect = {});
    void AddView(Editor* view);
    void RemoveView(Editor* view);
    Editor* GetActiveView() const;
    int ViewCount() const { return static_cast<int>(m_viewList.size()); }
    Editor* ViewAt(int i) const { return m_viewList[i]; }
    void SwitchView(int index, bool focus);
    void SetForm(int form);
    bool SwitchForm(bool relayout);
    int OpenChild(Editor* owner, IContainerRecord* record = nullptr);
    int FindChildWithView(unsigned viewId) const;
    CContainer* GetChild(int index) const;
    void ShowChild(int index, bool show = true);
    void RelayoutChild(int index);
    void CloseChildrenOf(Editor* editor);
    // Closes one child window (one that got no view: nothing of it to save).
    void CloseChild(int index);
    CContainer* FindContainer(CContainer* other);
    CContainer* GetRootContainer();
    CContainer* GetParent() const { return m_parent; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    void AddObserver(CObserver* o);
    void RemoveObserver(CObserver* o);
    bool IsModified();
    bool NeedsSaveAs();
    bool HasErrors();
    void SetModified(bool on);
    void UpdateButtons(Editor* view);
    void DisableCommit(Editor* view);
    void SetTitle(const QString& text);
    void RefreshAll();
    void SetNewRecord(bool on);
    void SetCloseAfterSave() { m_closeAfterSave = true; }
    void SetOwnsRecord(bool on) { m_ownsRecord = on; }
    void NotifyObserversRefreshed();
    void NotifyObserversReplaced(CContainer* other);
    bool Close(bool synchronous);
    IContainerRecord* GetRecord() const;
    int FormMode() const { return m_formMode; }
    int Kind() const { return m_kind; }
    int SelectedForm() const { return m_selectedForm; }
    bool IsNewRecord() const { return m_newRecord; }
    CMMButtonField* SaveButton() const { return m_save; }
    CMMButtonField* CloseButton() const { return m_close; }
    CMMButtonField* ReportButton() const { return m_report; }
    CMMComboBoxTypedField<int>* FormSelector() const { return m_selector; }
    CTabPanel* TabPanel() const;
    CMMView* ButtonBar() const { return m_bar; }
    QString Title() const;
    // The resource number of the window's icon (set when the frame is built).
    int IconId() const { return m_iconId; }
    // Where a child sits against its parent's top-left corner.
    QPoint ChildOffset() const { return m_childOffset; }

    // Saving and closing.
    virtual int Save(bool interactive);
    virtual int QueryClose();
    void DiscardOrSaveAndClose();
    bool LogChanges(SChangeNode* baseline, IContainerRecord* record);
    void OpenReport();
    void OnHubNotify(const SHubKey& key, CBaseRequest& request);
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request);
    CBaseMMI* HubMember() { return &m_member; }
    const SChangeNode* Baseline() const { return m_baseline.get(); }

    // Frame hooks.
    bool CreateViews() override;
    void OnClosing() override;
    bool CanClose() override { return QueryClose() != 0; }
    void OnSized(int type, int cx, int cy) override;
    void OnMoved(int, int) override;
    void OnMDIActivated(bool activating) override;
    void OnDestroying() override;

private:
    struct SChild {
        CContainer* child;
        Editor* owner;
    };

    void Init();
    bool InitContainer();
    // Keeps the active form within the room above the button bar, and the bar above the form.
    void KeepButtonsInSight(QWidget* view);
    bool HasExtraForms();
    void BuildFrame();
    void CreateButtons();
    void RefreshFormSelector();
    void RecalcLayout(bool fit);
    bool ShowsExtraForm() const;
    void FitExtraForm(const QSize& frame);
    void RemoveAll();
    void AttachHub(IContainerRecord* record);
    void Discard();
    void TakeBaseline();
    void PlaceChild(CContainer* child);
    SHubKey m_key;

    // A child of the frame's window: it may go with the window before the container.
    QPointer<CTabPanel> m_tabs;
    CMMView* m_bar = nullptr;
    int m_tabHeight = 0, m_barHeight = 0, m_largestW = 0, m_largestH = 0;
    std::vector<Editor*> m_viewList;
    std::vector<QRect> m_viewRects;
    int m_activeIndex = -1;
    int m_formMode = 0;
    int m_kind = 0;
    int m_selectedForm = -1;
    int m_formShownLast = -1;
    CMMComboBoxTypedField<int>* m_selector = nullptr;
    std::vector<SChild> m_children;
    CContainer* m_parent = nullptr;
    CMMButtonField* m_save = nullptr;
    CMMButtonField* m_close = nullptr;
    CMMButtonField* m_report = nullptr;
    QPoint m_childOffset;
    int m_iconId = 0;
    bool m_modified = false;
    bool m_titleFromFile = true;
    bool m_newRecord = false;
    THubMemberOf<CContainer, &CContainer::OnHubNotify, &CContainer::OnHubRequest> m_member;
    std::vector<CObserver*> m_observers;
    IContainerRecord* m_record = nullptr;
    bool m_closeAfterSave = false;
    bool m_unreadTold = false;
    bool m_ownsRecord = false;
    std::unique_ptr<SChangeNode> m_baseline;
    bool m_switching = false;
};
