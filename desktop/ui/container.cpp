/*
 * Runs a document window and its child windows: the record builds the selected form, its editors
 * come in through AddView, and they are laid out above a status bar and a button bar. Kind 0 is a
 * top window, kind 1 a child with a record passed to it and kind 2 a child that uses its parent's
 * record. Checks for changes and errors go down through views and children, while button states
 * are updated up through the parents. Children are released before the views and the record they
 * show. Saving and closing both start by taking over text still being typed.
 */
#include "desktop/ui/container.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <algorithm>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/program_icons.h"
#include "desktop/ui/tab_panel.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/event_loop.h"

// An empty path counts as no file, without asking the file system.
bool IContainerRecord::FileExists() const {
    const QString p = GetFilePath();
    return !p.isEmpty() && QFileInfo::exists(p);
}

namespace {
IContainerHost g_defaultHost;
IContainerHost* g_host = nullptr;
Hub* g_hub = nullptr;
int g_newDocuments = 0;
}  // namespace

void SetContainerHost(IContainerHost* host) {
    g_host = host;
}
// Callers need no null check: without a host set, the default one answers, and
// SetContainerHost(nullptr) brings it back.
IContainerHost* ContainerHost() {
    return g_host ? g_host : &g_defaultHost;
}
// A container joins the hub that is current when it is constructed, so SetUiHub has to come before
// the containers that are to use that hub. The fallback is made on the first call and shared by
// later ones.
Hub* UiHub() {
    static Hub fallback;
    return g_hub ? g_hub : &fallback;
}
void SetUiHub(Hub* hub) {
    g_hub = hub;
}

// Removes the first ampersand and no other: "&Save" becomes "Save", and "A && B" becomes "A & B".
static QString NoAmp(QString s) {
    const int i = s.indexOf(QLatin1Char('&'));
    if (i >= 0) s.remove(i, 1);
    return s;
}

// ---- construction

CContainer::CContainer(IContainerRecord* record, bool ownsRecord)
    : m_kind(0), m_member(UiHub(), this), m_record(record), m_ownsRecord(ownsRecord) {
    // Mode 0 has the dialog form as number 1; mode 1 leaves it out and counts the extra forms from
    // 1. CreateViews can still turn 0 into 1.
    m_formMode = UiSettings().restrictUser ? 1 : 0;
}

CContainer::CContainer(CContainer* parent)
    : m_formMode(2), m_kind(2), m_parent(parent), m_member(UiHub(), this) {}

CContainer::CContainer(IContainerRecord* record, CContainer* parent, bool ownsRecord)
    : m_formMode(2),
      m_kind(1),
      m_parent(parent),
      m_member(UiHub(), this),
      m_record(record),
      m_ownsRecord(ownsRecord) {}

// The order matters. The hub membership goes first, so that no request reaches a container half
// taken down. Observers are called from a copy of the list, since a handler may remove itself.
// RemoveAll comes before the record is deleted, because views and children still show it.
CContainer::~CContainer() {
    if (Hub* hub = m_member.GetHub()) hub->DetachAll(&m_member);
    if (m_record) m_record->SetOpenInContainer(false);
    for (CObserver* o : std::vector<CObserver*>(m_observers)) o->OnContainerClosing(this);
    RemoveAll();
    delete m_bar;
    m_bar = nullptr;
    if (m_ownsRecord) delete m_record;
    m_record = nullptr;
}

// Climbs through kind 2 parents until a record is found. A kind 1 container without a record gives
// null and does not fall back on its parent.
IContainerRecord* CContainer::GetRecord() const {
    if (m_record) return m_record;
    return m_kind == 2 && m_parent ? m_parent->GetRecord() : nullptr;
}

bool CContainer::CreateFrame(const QRect& rect) {
    return Create(rect);
}

// Without a path nothing is attached and m_key stays as it was. The hub handlers below compare
// each request with this key.
void CContainer::AttachHub(IContainerRecord* record) {
    if (!record || record->GetFilePath().isEmpty()) return;
    m_key =
        UiHub()->Attach(&m_member, 0, CStr::FromQString(record->GetFilePath()), kAccessDocument);
}

bool CContainer::CreateViews() {
    if (m_kind == 0) {
        AttachHub(m_record);
        // A record that is not a sample has no dialog form here, so form 1 becomes its first extra
        // form.
        if (m_record && !m_record->IsSample() && m_formMode == 0) m_formMode = 1;
        if (!InitContainer()) return false;
        // A record whose file does not exist yet counts as changed from the start, so Save is
        // enabled and closing asks, unless IsUntouchedNewRecord finds that nothing was entered.
        if (m_record && !m_record->FileExists()) SetModified(true);
        return true;
    }
    if (m_kind == 1) {
        AttachHub(m_record);
        if (!InitContainer()) return false;
        // A child's Save marks the parent and writes no file itself, so a missing file is noted at
        // the parent too.
        if (m_record && !m_record->FileExists() && m_parent) m_parent->SetModified(true);
        return true;
    }
    // A kind 2 child attaches to the parent's file under its own membership, so it gets its own
    // key for that file.
    if (m_parent && m_parent->GetRecord()) AttachHub(m_parent->GetRecord());
    return InitContainer();
}

// A true answer also means that GetRecord is not null, which RefreshFormSelector relies on.
bool CContainer::HasExtraForms() {
    IContainerRecord* r = GetRecord();
    if (m_formMode == 2 || !r) return false;
    if (r->IsSample()) return !r->IsDefaultDocument() && r->MatchesStateFilter();
    return r->IsUserReportType();
}

bool CContainer::InitContainer() {
    if (m_wnd) m_wnd->Outer()->hide();
    SetTitle(QString());
    if (IContainerRecord* r = GetRecord()) r->SetOpenInContainer(true);
    // Three fixed slots, numbered as in the AttachView calls: 0 for the tab strip, 1 for the
    // active view, 2 for the button bar.
    m_views.assign(3, nullptr);
    m_modified = false;
    m_childOffset = QPoint();
    m_largestW = m_largestH = 0;
    // A child gets just its bar here. Its views arrive through AddView, and the window is fitted
    // to them when RecalcLayout runs, for example through RelayoutChild.
    if (m_formMode == 2) {
        BuildFrame();
        m_selectedForm = 0;
        return true;
    }
    IContainerRecord* r = GetRecord();
    // Opens on the first extra form when there is one and the settings allow it; that is number 2
    // in mode 0 and number 1 in mode 1.
    if (r && HasExtraForms() && r->GetExtraFormCount() > 0 && !UiSettings().alwaysOpenEditView)
        m_selectedForm = m_formMode == 0 ? 2 : 1;
    else if (m_formMode == 1)
        m_selectedForm = 0;
    // A value of -1 means that no form has been chosen yet. With both settings on, this also
    // overrules the choice made above.
    if ((UiSettings().optionFlag8 && UiSettings().restrictedAccount) || m_selectedForm == -1)
        m_selectedForm = UiSettings().userType == 1 ? 1 : 0;
    // Held back while forms are exchanged, and turned on again below whether or not a form could
    // be built.
    if (m_wnd) m_wnd->setUpdatesEnabled(false);
    bool ok = SwitchForm(false);
    // Just the extra forms get a second try. If form 0 or the dialog form fails, InitContainer
    // answers false.
    if (!ok && m_selectedForm >= (m_formMode == 0 ? 2 : 1)) {
        // A report form the record cannot build leaves the document reachable through its own
        // form instead of refusing to open it.
        m_selectedForm = m_formMode == 0 && UiSettings().userType == 1 ? 1 : 0;
        ok = SwitchForm(false);
    }
    // BuildFrame has to come before RecalcLayout, which needs the bar height and the buttons. The
    // baseline is taken here, before the user can edit, so that LogChanges can compare with the
    // state at opening.
    if (ok) {
        BuildFrame();
        if (UiSettings().optionFlag8 && HasExtraForms()) TakeBaseline();
        RecalcLayout(true);
    }
    if (m_wnd) {
        m_wnd->setUpdatesEnabled(true);
        m_wnd->update();
    }
    // A file that could not be read whole is said so as its window opens, once: the parts shown
    // at their defaults are not the document's.
    if (ok && m_kind == 0 && r && !m_unreadTold) {
        const QString notice = r->UnreadNotice();
        if (!notice.isEmpty()) {
            m_unreadTold = true;
            SetTitle(QString());
            UiMessages().ShowWarning(kUnreadNoticeId, notice, m_wnd ? m_wnd->Outer() : nullptr);
        }
    }
    return ok;
}

// Keeps a description of the record as it stands. Without a baseline LogChanges has nothing to
// compare and lets the save go on.
void CContainer::TakeBaseline() {
    if (IContainerRecord* r = GetRecord())
        m_baseline = std::make_unique<SChangeNode>(r->Describe());
}

void CContainer::ReleaseChild(CContainer* child) {
    // The child's forms show what this window's views and record hold, and the record a child
    // edits belongs to a view of this window: they go now, before those do, not when the event
    // loop deletes the child after its window (the program ending deletes this window's record
    // first).
    child->RemoveAll();
    // The pointer is cleared because the child's destructor runs later and would otherwise use a
    // record that may be gone by then. A record the child owns stays, and the destructor deletes
    // it.
    if (child->m_record && !child->m_ownsRecord) {
        child->m_record->SetOpenInContainer(false);
        child->m_record = nullptr;
    }
    child->DestroyFrame();
}

void CContainer::RemoveAll() {
    // The lists are moved out and left empty before anything is destroyed, so code called back
    // during the teardown finds no half-deleted child or view in them.
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& c : children)
        if (c.child) ReleaseChild(c.child);
    auto views = std::move(m_viewList);
    m_viewList.clear();
    m_viewRects.clear();
    for (Editor* v : views) {
        // Cleared before the delete, so that the editor's destructor finds no frame to call into.
        v->m_frame = nullptr;
        Forget(v);
        DetachView(v);
        delete v;
    }
    m_activeIndex = -1;
    // The strip goes after the views that were its pages. With the height at 0 the next form
    // starts at the top of the window unless AddView makes a new strip.
    delete m_tabs.data();
    m_tabs = nullptr;
    m_tabHeight = 0;
}

bool CContainer::SwitchForm(bool relayout) {
    // Building a form runs the record's code, which may lead back here; such a nested call is
    // dropped and answers false.
    if (m_switching) return false;
    // The selector has the last word over m_selectedForm. Code that sets the form itself has to
    // refresh the selector first, as SetForm does, or the old choice comes back here.
    if (m_selector && m_selector->GetCurSel() >= 0)
        m_selectedForm = m_selector->GetItemData(m_selector->GetCurSel());
    if (m_formMode == 2) {
        RecalcLayout(true);
        return true;
    }
    IContainerRecord* r = GetRecord();
    if (!r) return false;
    m_switching = true;
    // Read before RemoveAll, because part of the answer lies in the views and children about to be
    // deleted.
    const bool wasModified = IsModified();
    RemoveAll();
    bool ok = false;
    // In mode 0, number 0 is Edit, 1 is EditDialog and the extra forms start at 2, so 3 opens
    // extra form 1. In mode 1 there is no dialog form and the extra forms start at 1, so 3 opens
    // extra form 2.
    if (m_selectedForm == 0)
        ok = r->Edit(this);
    else if (m_selectedForm == 1 && m_formMode == 0)
        ok = r->EditDialog(this);
    else if (m_selectedForm == 1 && m_formMode == 1)
        ok = r->OpenExtraForm(this, 0);
    else if (m_selectedForm >= 2)
        ok = r->OpenExtraForm(this, m_formMode == 0 ? m_selectedForm - 2 : m_selectedForm - 1);
    m_switching = false;
    if (ok) {
        RefreshFormSelector();
        // The window is fitted again for an extra form or for a form other than the last one
        // shown. Rebuilding the same form 0 or dialog form keeps the size the user gave the
        // window.
        if (relayout) RecalcLayout(ShowsExtraForm() || m_selectedForm != m_formShownLast);
        // Kept aside first, because SetModified(true) clears the flag.
        const bool untouched = m_untouchedNew;
        SetModified(wasModified);
        // Another form looked at is no change of the analyst's.
        if (untouched) MarkUntouched();
        m_formShownLast = m_selectedForm;
        SetTitle(QString());
    } else if (relayout && m_formShownLast >= 0 && m_formShownLast != m_selectedForm) {
        // A form the record cannot build brings back the one shown before, not an empty window.
        m_selectedForm = m_formShownLast;
        // The selector has to show the old form before the retry, since SwitchForm reads the
        // number from there. The retry cannot loop: m_formShownLast now equals the selected form,
        // so a second failure does not enter this branch.
        RefreshFormSelector();
        SwitchForm(true);
    }
    return ok;
}

void CContainer::AddView(Editor* view) {
    if (QWidget* w = view->GetWnd()) w->hide();
    // The first view of a top window's dialog form creates the tab strip. Later views find m_tabs
    // set and are added as further pages.
    if (m_kind == 0 && m_formMode == 0 && m_selectedForm == 1 && !m_tabs && m_wnd) {
        m_largestW = m_largestH = 0;
        m_tabs = new CTabPanel(m_wnd);
        m_tabs->onTabSelected = [this](int i) { SwitchView(i, true); };
        AttachView(m_tabs, 0);
        m_tabs->AddPage(view);
        // bottom() is the last pixel row of the tab, so 1 makes it a height and 4 adds a gap: a
        // tab ending at row 22 gives 27.
        m_tabHeight = m_tabs->tabRect(0).bottom() + 1 + 4;
    } else if (m_tabs) {
        m_tabs->AddPage(view);
        if (GetActiveView()) m_tabs->update();
    }
    // With form number 0 the last view added sets the size alone; with the other numbers the
    // largest view counts.
    if (m_selectedForm == 0) m_largestW = m_largestH = 0;
    QSize s;
    if (QWidget* w = view->GetWnd()) {
        // A form whose controls reach past its window still shows them whole.
        const QRect used = w->childrenRect();
        // right() and bottom() name the last pixel inside, hence the 1, and 8 is the margin. A
        // view 300 wide whose controls end at pixel 319 counts as 328 wide.
        s = w->size().expandedTo(
            used.isEmpty() ? QSize() : QSize(used.right() + 1 + 8, used.bottom() + 1 + 8));
    }
    m_largestW = std::max(m_largestW, s.width());
    m_largestH = std::max(m_largestH, s.height());
    m_viewList.push_back(view);
    // Runs parallel to m_viewList, index for index, so both lists have to be changed together.
    // SwitchView takes the view's own size from here.
    m_viewRects.push_back(view->GetWnd() ? view->GetWnd()->geometry() : QRect());
    view->CheckAllFieldTexts();
}

// Unlike RemoveAll this does not delete the view. A view that is not in the list is ignored.
void CContainer::RemoveView(Editor* view) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    const auto i = it - m_viewList.begin();
    m_viewList.erase(it);
    m_viewRects.erase(m_viewRects.begin() + i);
    if (m_activeIndex >= static_cast<int>(m_viewList.size())) m_activeIndex = -1;
    DetachView(view);
}

CTabPanel* CContainer::TabPanel() const {
    return m_tabs.data();
}

Editor* CContainer::GetActiveView() const {
    if (m_activeIndex < 0 || m_activeIndex >= static_cast<int>(m_viewList.size())) return nullptr;
    return m_viewList[m_activeIndex];
}

void CContainer::BuildFrame() {
    if (!m_wnd) return;
    const QFontMetrics fm(GetDialogFont());
    // Room for two lines of text and 8 pixels more: a line of 15 pixels gives a bar 38 high. The
    // layout code reads this height, so it has to be set before the first RecalcLayout.
    m_barHeight = 2 * (fm.height() + fm.leading()) + 8;
    if (!m_bar) {
        m_bar = new CMMView(m_wnd, QRect(0, 0, std::max(1, m_wnd->width()), m_barHeight));
        m_views.resize(3, nullptr);
        AttachView(m_bar, 2);
    }
    StatusBar();
    if (m_kind == 0) ContainerHost()->RegisterWindow(this);
    if (IContainerRecord* r = GetRecord()) {
        m_iconId = DocumentIconFor(r->GetSubsetId(), r->GetFamily(), r->GetFirstFamily());
        const QIcon icon = ProgramIcon(m_iconId);
        m_wnd->setWindowIcon(icon);
        m_wnd->Outer()->setWindowIcon(icon);
    }
    CreateButtons();
    // Told last, when the bar and its buttons exist. The copy lets an observer remove itself while
    // it is being called.
    for (CObserver* o : std::vector<CObserver*>(m_observers)) o->OnContainerCreated(this);
}

void CContainer::CreateButtons() {
    const QFontMetrics fm(GetDialogFont());
    const QSize size(fm.horizontalAdvance(QStringLiteral("HHHHHHHH")) + 16, fm.height() + 16);
    auto makeButton = [&](unsigned id, int caption) {
        auto* b = new CMMButtonField(m_bar, QRect(QPoint(0, 0), size), NoAmp(UiText(caption)), id);
        m_bar->AddLayoutField(b, CMMView::kLeftSpread);
        return b;
    };
    IContainerRecord* r = GetRecord();
    if (m_kind != 0) {
        m_save = makeButton(kSaveButtonId, 1716);
        m_close = makeButton(kCloseButtonId, 1719);
    } else {
        m_save = makeButton(kSaveButtonId, 1717);
        // A top window starts with nothing to save. A child's Save stays enabled, because without
        // changes it still serves to close the window.
        m_save->Disable();
        m_close = makeButton(kCloseButtonId, 1720);
        if (r && r->IsSample() && !(UiSettings().optionFlag8 && UiSettings().restrictedAccount)) {
            auto* combo = new QComboBox(m_bar->GetWnd());
            combo->setEditable(false);
            SetControlId(combo, kFormSelectorId);
            combo->show();
            m_selector = new CMMComboBoxTypedField<int>(kFormSelectorId, &m_selectedForm);
            m_bar->InsertField(m_selector, 0);
            m_bar->AttachFields();
            // The selector takes the left end of the bar; the buttons follow it.
            m_bar->LayoutFieldFirst(m_selector, CMMView::kLeft);
            m_selector->Subscribe(kEvSelChanged, this, [this](zEvent*) {
                // Posted instead of called, because SwitchForm refills this combo box and deletes
                // the views, which must not happen while the box is still delivering its event.
                PostUiCall([this] { SwitchForm(true); });
                return 0;
            });
            if (r->IsDefaultDocument()) RefreshFormSelector();
        }
        // m_report is created for these records alone and is not made for children, so code that
        // uses it tests the pointer first.
        if (r && ((r->IsSample() && !r->IsDefaultDocument()) || r->IsUserReportType()))
            m_report = makeButton(kReportButtonId, 1734);
    }
    m_save->Subscribe(kEvClicked, this, [this](zEvent*) {
        Save(true);
        return 0;
    });
    m_close->Subscribe(kEvClicked, this, [this](zEvent*) {
        if (m_wnd) m_wnd->PostClose();
        return 0;
    });
    if (m_report)
        m_report->Subscribe(kEvClicked, this, [this](zEvent*) {
            OpenReport();
            return 0;
        });
}

void CContainer::RefreshFormSelector() {
    // Children and records that are no samples have no selector, so callers can call this without
    // checking first.
    if (!m_selector) return;
    m_selector->ResetContent();
    m_selector->AddItem(NoAmp(UiText(1722)), 0, m_selectedForm == 0);
    if (m_formMode == 0) m_selector->AddItem(NoAmp(UiText(1721)), 1, m_selectedForm == 1);
    // The item data is the form number that SwitchForm expects, so the base has to be the same 2
    // or 1 that is used there.
    if (HasExtraForms()) {
        IContainerRecord* r = GetRecord();
        const int base = m_formMode == 0 ? 2 : 1;
        for (int i = 0; i < r->GetExtraFormCount(); ++i)
            m_selector->AddItem(r->GetExtraFormName(i), base + i, m_selectedForm == base + i);
    }
    if (QWidget* c = m_selector->GetControl()) {
        auto* combo = static_cast<QComboBox*>(c);
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        // The box is as wide as its longest entry plus 30, but no wider than 22 average
        // characters, a limit that is itself at least 60. With 6 pixels a character the limit is
        // 132: a longest entry of 80 gives 110, one of 200 gives 132.
        const int cap = 22 * combo->fontMetrics().averageCharWidth();
        combo->resize(std::min(widest + 30, std::max(cap, 60)), combo->sizeHint().height());
    }
    if (m_bar) m_bar->LayoutFields();
}

// First finds the largest size and gives it to the views, then, with fit, sizes the window around
// them. After that OnSized places everything for the size the window really has. A minimised
// window skips the measuring and fitting.
void CContainer::RecalcLayout(bool fit) {
    if (!m_wnd) return;
    QWidget* outer = m_wnd->Outer();
    if (!outer->isMinimized()) {
        // A report form may grow after it was added, when the report's editor took its size.
        if (ShowsExtraForm())
            for (Editor* v : m_viewList)
                if (QWidget* w = v->GetWnd()) {
                    m_largestW = std::max(m_largestW, w->width());
                    m_largestH = std::max(m_largestH, w->height());
                }
        // A page is measured again once its editor has set it up: controls widened for the texts
        // they were given, and the width the page asks for beyond them (a status text to show
        // whole), are shown whole.
        if (m_formMode == 2)
            for (Editor* v : m_viewList)
                if (QWidget* w = v->GetWnd()) {
                    int right = w->property("minimumContentWidth").toInt();
                    // Hidden controls do not count. The result can widen m_largestW but not shrink
                    // it.
                    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                        if (!c->isHidden()) right = std::max(right, c->geometry().right() + 1 + 8);
                    m_largestW = std::max(m_largestW, right);
                }
        for (Editor* v : m_viewList)
            if (QWidget* w = v->GetWnd()) {
                w->setGeometry(0, m_tabHeight, std::max(m_largestW, w->width()), m_largestH);
                v->SetContentSize(QSize(m_largestW, m_largestH));
            }
        if (fit) {
            const int statusH = StatusBar() ? StatusBar()->sizeHint().height() : 0;
            // With a bar the window is at least 320 wide: a view of 280 and a bar of 300 give 320.
            const int w = std::max(m_largestW, m_bar ? std::max(320, m_bar->LayoutWidth()) : 0);
            const int h = m_tabHeight + m_barHeight + statusH + m_largestH;
            // FitExtraForm may replace this size, so its call has to stand between this line and
            // the resize below.
            m_wnd->SetPreferredSize(QSize(w, h));
            if (ShowsExtraForm()) FitExtraForm(QSize(w, h));
            m_wnd->resize(m_wnd->sizeHint());
            m_wnd->FitOuterToPreferredSize();
            // Worked out after the fit, since it needs the child's final width. With the parent at
            // x 20 and 500 wide, a child of 300 gets the offset 250 and so ends 50 pixels past the
            // parent's right edge.
            if (m_formMode == 2 && m_parent && m_parent->Wnd()) {
                // A child opens a little to the left of and below its parent, or, where the parent
                // leaves no room on the left, past the parent's right edge.
                const QWidget* p = m_parent->Wnd()->Outer();
                m_childOffset =
                    p->x() < 50 ? QPoint(p->width() - outer->width() + 50, 20) : QPoint(-50, 20);
                m_parent->PlaceChild(this);
            }
        }
        outer->show();
    }
    // The codes are 2 for maximised, 1 for minimised and 0 for the rest. OnSized lays out for 0
    // and 2 and hides the view for 1.
    OnSized(outer->isMaximized()   ? 2
            : outer->isMinimized() ? 1
                                   : 0,
            m_wnd->width(), m_wnd->height());
    if (m_tabs) m_tabs->show();
    if (m_bar && m_bar->GetWnd()) m_bar->GetWnd()->show();
    if (!m_viewList.empty()) {
        const int idx = std::max(m_activeIndex, 0);
        // SwitchView does nothing when the index is unchanged, so the index is reset to make it
        // attach and place the same view again.
        m_activeIndex = -1;
        SwitchView(idx, true);
    }
    if (m_kind == 0 && m_save) {
        m_save->Disable();
        if (m_modified) m_save->Enable(true);
    }
    if (m_report) m_report->Enable(HasExtraForms());
    RefreshFormSelector();
}

bool CContainer::ShowsExtraForm() const {
    return m_formMode != 2 && m_selectedForm >= (m_formMode == 0 ? 2 : 1);
}

void CContainer::FitExtraForm(const QSize& frame) {
    // A report form takes four fifths of the MDI area each way; a single view keeps its own size
    // in a direction where that is smaller than the area.
    QWidget* outer = m_wnd->Outer();
    // Without a surrounding sub-window, or while the area has no size yet, there is nothing to
    // measure against and the preferred size set before stays.
    const QWidget* area = outer != m_wnd ? outer->parentWidget() : nullptr;
    if (!area || area->width() <= 0 || area->height() <= 0) return;
    // What the sub-window adds around the frame (title bar and borders).
    const QSize border = outer->sizeHint() - frame;
    const QSize own = frame + border;
    // An area of 1000 by 800 gives 800 by 640. A single view whose outer size is 900 by 850 gets
    // 900 in width, as that is below 1000, but keeps 640 in height.
    QSize size(area->width() * 4 / 5, area->height() * 4 / 5);
    if (m_viewList.size() == 1) {
        if (own.width() < area->width()) size.setWidth(own.width());
        if (own.height() < area->height()) size.setHeight(own.height());
    }
    // The border was counted in to compare with the area and is taken off again here, because the
    // preferred size is that of the frame.
    m_wnd->SetPreferredSize((size - border).expandedTo(QSize(1, 1)));
}

void CContainer::PlaceChild(CContainer* child) {
    if (!m_wnd || !child->m_wnd) return;
    QWidget* p = Wnd()->Outer();
    QWidget* c = child->Wnd()->Outer();
    // A zero offset means that no place has been worked out yet. Otherwise the child keeps its
    // distance from the parent.
    if (child->m_childOffset.isNull()) {
        child->m_childOffset =
            p->x() < 30 ? QPoint(p->width() - c->width() + 30, 30) : QPoint(-30, 30);
    }
    QPoint at = p->pos() + child->m_childOffset;
    // A child that is a top-level window is not bound to an area and is moved without limits.
    const QWidget* area = c->isWindow() ? nullptr : c->parentWidget();
    if (area && !area->size().isEmpty()) {
        // A child that would stick out of the main window's area is moved back into it, so that
        // its buttons stay in reach; one larger than the area keeps its top left corner in view.
        at.setX(std::max(0, std::min(at.x(), area->width() - c->width())));
        // In an area 600 high, a child 200 high that would start at 500 is moved up to 400. For a
        // child 700 high the inner minimum is -100, and the outer maximum brings it back to 0.
        at.setY(std::max(0, std::min(at.y(), area->height() - c->height())));
    }
    c->move(at);
}

// Lays the window out from the bottom up. With cy 600, a bar of 40, a status bar of 20 and tabs of
// 28, the bar starts at 560 and the status bar at 540, and the view gets 512 pixels from 28 on.
void CContainer::OnSized(int type, int cx, int cy) {
    if (!m_wnd) return;
    if (type == 0 || type == 2) {
        if (m_tabs) {
            m_tabs->setGeometry(0, 1, cx, std::max(0, m_tabHeight - 1));
            // What the tabs leave over is split between the strip's two ends.
            const int fitted = m_tabs->FitTabWidths();
            if (fitted > 1) {
                const QRect g = m_tabs->geometry();
                m_tabs->setGeometry(g.x() + fitted / 2, g.y(), g.width() - fitted / 2, g.height());
            }
        }
        const int statusH = StatusBar() ? StatusBar()->sizeHint().height() : 0;
        if (m_bar && m_bar->GetWnd()) {
            m_bar->GetWnd()->setGeometry(0, cy - m_barHeight, cx, m_barHeight);
            m_bar->LayoutFields();
        }
        if (StatusBar()) StatusBar()->setGeometry(0, cy - m_barHeight - statusH, cx, statusH);
        if (Editor* v = GetActiveView())
            if (QWidget* w = v->GetWnd()) {
                w->setGeometry(0, m_tabHeight, cx,
                               std::max(0, cy - m_tabHeight - m_barHeight - statusH));
                KeepButtonsInSight(w);
                w->show();
            }
    } else if (type == 1) {
        // Minimised: the view is hidden here, and the next call with type 0 or 2 shows it again.
        if (Editor* v = GetActiveView())
            if (QWidget* w = v->GetWnd()) w->hide();
    }
}

void CContainer::KeepButtonsInSight(QWidget* view) {
    if (!m_wnd || !view) return;
    // A form measured with the controls it hides afterwards (those its options leave out) can be
    // taller than the window's room for it: it gives way rather than lie over the Save and Close
    // below it.
    const int statusH = StatusBar() ? StatusBar()->sizeHint().height() : 0;
    const int room = std::max(0, m_wnd->height() - m_tabHeight - m_barHeight - statusH);
    // The minimum has to be lowered before the resize, since Qt does not make a widget smaller
    // than its minimum. A room of 0, as in a window without a real size yet, is left alone.
    if (room > 0 && view->minimumHeight() > room) {
        view->setMinimumHeight(room);
        view->resize(view->width(), room);
    }
    if (m_bar && m_bar->GetWnd()) m_bar->GetWnd()->raise();
    if (StatusBar()) StatusBar()->raise();
}

void CContainer::SwitchView(int index, bool focus) {
    if (index == m_activeIndex) return;
    // Has to run before m_activeIndex changes, because GetActiveView goes by that index.
    if (Editor* old = GetActiveView()) {
        if (QWidget* w = old->GetWnd()) w->hide();
        DetachView(old);
    }
    m_activeIndex = index;
    // An index outside the list leaves the window without an active view, and GetActiveView then
    // gives null.
    if (index < 0 || index >= static_cast<int>(m_viewList.size())) return;
    Editor* v = m_viewList[index];
    AttachView(v, 1);
    m_active = v;
    if (m_formMode == 2 && m_wnd && v->GetWnd()) m_wnd->setWindowTitle(v->GetWnd()->windowTitle());
    if (QWidget* w = v->GetWnd()) {
        const int statusH = StatusBar() ? StatusBar()->sizeHint().height() : 0;
        // The view's own size is its least one before it takes the window's room: the largest
        // form's size, set as the least while the window was fitted, would otherwise hold it
        // taller than a window bounded to the program's area, past its bottom and buttons.
        v->SetContentSize(m_viewRects[index].size());
        w->setGeometry(
            0, m_tabHeight, m_wnd ? m_wnd->width() : w->width(),
            std::max(0, (m_wnd ? m_wnd->height() : 0) - m_tabHeight - m_barHeight - statusH));
        KeepButtonsInSight(w);
        w->show();
    }
    if (m_tabs && m_tabs->currentIndex() != index) {
        // The strip is moved from code here, and with its signals blocked this does not come back
        // as a tab chosen by the user.
        const bool b = m_tabs->blockSignals(true);
        m_tabs->setCurrentIndex(index);
        m_tabs->blockSignals(b);
    }
    // In a child, Close is enabled only for a view that has a snapshot; Discard calls Revert on
    // the child's active view.
    if (m_formMode == 2 && m_close) m_close->Enable(v->HasSnapshot());
    if (focus) v->SetFocusToCurrentField();
}

void CContainer::SetForm(int form) {
    m_selectedForm = form;
    RefreshFormSelector();
    SwitchForm(true);
}

// ---- children

int CContainer::OpenChild(Editor* owner, IContainerRecord* record) {
    // With a record the child is of kind 1, and the false leaves the record with its present
    // owner. Without one it is of kind 2 and uses this container's record.
    auto* child = record ? new CContainer(record, this, false) : new CContainer(this);
    if (!child->CreateFrame()) {
        // A failed frame has already posted its container's deletion (with its window).
        return -1;
    }
    // Stops SetTitle from putting the file path in place of the child's own title.
    child->m_titleFromFile = false;
    m_children.push_back({child, owner});
    // The index holds just until a child is removed, as those behind it then move down by one.
    return static_cast<int>(m_children.size()) - 1;
}

int CContainer::FindChildWithView(unsigned viewId) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        for (Editor* v : m_children[i].child->m_viewList)
            if (v->GetViewId() == viewId) return static_cast<int>(i);
    return -1;
}

CContainer* CContainer::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(m_children.size())) return nullptr;
    return m_children[index].child;
}

void CContainer::ShowChild(int index, bool show) {
    CContainer* c = GetChild(index);
    if (!c || !c->m_wnd) return;
    QWidget* o = c->m_wnd->Outer();
    if (!show) {
        o->hide();
        return;
    }
    // A minimised child comes back maximised if this window is maximised, and at its normal size
    // otherwise.
    if (o->isMinimized()) {
        if (m_wnd && m_wnd->Outer()->isMaximized())
            o->showMaximized();
        else
            o->showNormal();
    } else {
        o->show();
    }
    o->raise();
    PlaceChild(c);
}

void CContainer::RelayoutChild(int index) {
    if (CContainer* c = GetChild(index)) c->RecalcLayout(true);
}

void CContainer::CloseChild(int index) {
    if (index < 0 || index >= static_cast<int>(m_children.size())) return;
    CContainer* doomed = m_children[static_cast<size_t>(index)].child;
    // Taken out of the list before it is released, because closing the child's window can run
    // OnClosing, which erases from the same list.
    m_children.erase(m_children.begin() + index);
    ReleaseChild(doomed);
}

void CContainer::CloseChildrenOf(Editor* editor) {
    std::vector<CContainer*> doomed;
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (it->owner == editor) {
            doomed.push_back(it->child);
            it = m_children.erase(it);
        } else {
            ++it;
        }
    }
    // Released after the loop, since releasing inside it could change m_children under the
    // iterator.
    for (CContainer* c : doomed) ReleaseChild(c);
}

// The pointer is compared but not followed, so this can also test whether a container is still
// there. Apart from this container it looks at direct children, not deeper ones.
CContainer* CContainer::FindContainer(CContainer* other) {
    if (other == this) return this;
    for (auto& c : m_children)
        if (c.child == other) return other;
    return nullptr;
}

CContainer* CContainer::GetRootContainer() {
    CContainer* c = this;
    while (c->m_parent) c = c->m_parent;
    return c;
}

void CContainer::AddObserver(CObserver* o) {
    if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void CContainer::RemoveObserver(CObserver* o) {
    std::erase(m_observers, o);
}

// ---- state

bool CContainer::IsModified() {
    if (m_modified) return true;
    for (Editor* v : m_viewList)
        if (v->IsModified()) return true;
    for (auto& c : m_children)
        if (c.child->IsModified()) return true;
    return false;
}

bool CContainer::HasErrors() {
    for (Editor* v : m_viewList)
        if (v->HasErrorField()) return true;
    for (auto& c : m_children)
        if (c.child->HasErrors()) return true;
    return false;
}

void CContainer::SetModified(bool on) {
    // One real change ends the untouched state for good, until MarkUntouched is called again.
    if (on) m_untouchedNew = false;
    m_modified = on;
    // The qualified call takes CMMBaseView's own version, so an override in Editor does not run
    // for these marks.
    for (Editor* v : m_viewList) v->CMMBaseView::SetModified(on);
    for (auto& c : m_children) c.child->SetModified(on);
    if (!m_save) return;
    // Errors win over changes: Save stays off while a field is wrong. Passing false does not turn
    // off a child's Save, which also closes the window.
    if (HasErrors())
        m_save->Disable();
    else if (on)
        m_save->Enable(true);
    else if (m_kind == 0)
        m_save->Disable();
}

void CContainer::UpdateButtons(Editor* view) {
    // Goes up to the root because HasErrors and IsModified include the children: an error in this
    // window blocks Save and the form selector in the windows above it too.
    for (CContainer* c = this; c; c = c->m_parent) {
        if (c->HasErrors()) {
            if (c->m_save) c->m_save->Disable();
            if (c->m_selector) c->m_selector->Disable();
        } else {
            if (c->m_selector) c->m_selector->Enable(true);
            if (c->m_save) c->m_save->Enable(c->IsModified() || c->m_kind != 0);
        }
    }
    CContainer* root = GetRootContainer();
    if (view && root->m_tabs) {
        auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
        if (it != m_viewList.end())
            root->m_tabs->SetTabFlag(static_cast<int>(it - m_viewList.begin()),
                                     view->HasErrorField());
    }
}

void CContainer::DisableCommit(Editor* view) {
    // Unlike UpdateButtons this asks for no error state: Save and the selector go off here and in
    // the windows above, until a later UpdateButtons finds no errors and turns them on.
    for (CContainer* c = this; c; c = c->m_parent) {
        if (c->m_save) c->m_save->Disable();
        if (c->m_selector) c->m_selector->Disable();
    }
    CContainer* root = GetRootContainer();
    if (view && root->m_tabs) {
        auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
        if (it != m_viewList.end())
            root->m_tabs->SetTabFlag(static_cast<int>(it - m_viewList.begin()), true);
    }
}

QString CContainer::Title() const {
    return m_wnd ? m_wnd->windowTitle() : QString();
}

void CContainer::SetTitle(const QString& text) {
    // An empty text asks for the title made from the record. It is refused for a window with a
    // title of its own and for a new record, which keeps its numbered name.
    if (text.isEmpty() && !(m_titleFromFile && !m_newRecord)) return;
    QString title = text;
    IContainerRecord* r = GetRecord();
    const QString mark = r && text.isEmpty() ? r->UnreadTitleMark() : QString();
    if (r && text.isEmpty()) {
        const QString path = r->GetFilePath();
        title = path;
        if (m_kind == 0 && r->BelongsToPlatformFamily()) {
            const QString first = r->GetFirstFamily();
            title += QLatin1Char(' ') + UiText(2161) + QLatin1Char(' ') +
                     (first.isEmpty() ? r->GetFamily() : first);
        }
        if (m_wnd && m_wnd->width() > 0) {
            // A path too long for the caption loses characters from its middle, down to the
            // bare file name.
            const QFontMetrics fm(m_wnd->font());
            // Leaves 38 pixels free, and also the width of the mark, which is appended after the
            // shortening.
            const int avail = m_wnd->width() - 38 -
                              (mark.isEmpty() ? 0 : fm.horizontalAdvance(QLatin1Char(' ') + mark));
            const QString name = QFileInfo(path).fileName();
            // n is the length aimed at, one less in each round, until the title fits. The first
            // rounds, with n not below the path's length, change nothing.
            for (int n = static_cast<int>(path.size()) + 2;
                 fm.horizontalAdvance(title) > avail && n > 0; --n) {
                if (n <= name.size() + 6) {
                    title = name;
                    break;
                }
                if (n < path.size()) {
                    // The tail holds the file name and the character before it. A path of 40
                    // characters with a name of 10 gives, for n 39, a head of 25, three dots and a
                    // tail of 11. From n 16 down just the name is left.
                    const int keepTail = std::min<int>(static_cast<int>(name.size()) + 1, n - 3);
                    const int keepHead = std::max(0, n - 3 - keepTail);
                    title = path.left(keepHead) + QStringLiteral("...") + path.right(keepTail);
                }
            }
        }
    }
    if (!mark.isEmpty()) title += QLatin1Char(' ') + mark;
    if (m_wnd) m_wnd->setWindowTitle(title);
}

void CContainer::RefreshAll() {
    SetTitle(QString());
    for (Editor* v : m_viewList) v->RefreshFields();
    for (auto& c : m_children) c.child->RefreshAll();
}

void CContainer::SetNewRecord(bool on) {
    const bool was = m_newRecord;
    m_newRecord = on;
    if (on) {
        // The counter only grows, so a number is not used again for another new document while the
        // program runs.
        ++g_newDocuments;
        if (m_wnd) m_wnd->setWindowTitle(UiFormat(2922, {QString::number(g_newDocuments)}));
    } else if (was) {
        // Saved under its name: the window is called after its file from now on.
        SetTitle(QString());
    }
    if (m_save) m_save->SetText(NoAmp(UiText(on ? 1718 : 1717)));
}

void CContainer::NotifyObserversRefreshed() {
    for (CObserver* o : std::vector<CObserver*>(m_observers)) o->OnContainerRefreshed(this);
}

void CContainer::NotifyObserversReplaced(CContainer* other) {
    for (CObserver* o : std::vector<CObserver*>(m_observers)) o->OnContainerReplaced(this, other);
}

bool CContainer::Close(bool synchronous) {
    if (QueryClose() == 0) return false;
    // Without a window there is nothing left to close, and that counts as success.
    if (!m_wnd) return true;
    if (synchronous) {
        m_wnd->onCanClose = nullptr;  // already asked
        m_wnd->Outer()->close();
    } else {
        m_wnd->onCanClose = nullptr;
        m_wnd->PostClose();
    }
    return true;
}

void CContainer::OnClosing() {
    RemoveAll();
    if (m_parent) {
        // Leaves the parent's list now, so that the parent's checks and its own teardown no longer
        // reach a closing child.
        std::erase_if(m_parent->m_children, [this](const SChild& c) { return c.child == this; });
    } else {
        ContainerHost()->UnregisterWindow(this);
    }
    if (IContainerRecord* r = GetRecord()) r->SetOpenInContainer(false);
}

void CContainer::OnDestroying() {
    // Finds nothing if OnClosing has already run; it covers a window destroyed without that call.
    if (m_parent)
        std::erase_if(m_parent->m_children, [this](const SChild& c) { return c.child == this; });
    // The container lives as long as its window; it goes once the window is gone.
    PostUiCall([this] { delete this; });
}

void CContainer::OnMoved(int, int) {
    // A move of a window that is not visible does not count as a new place, so it changes neither
    // the children nor the stored offset.
    if (!m_wnd || !m_wnd->Outer()->isVisible()) return;
    QWidget* outer = m_wnd->Outer();
    // Children follow their parent while it lies in the area as a window of its own (not
    // minimised to an icon or filling the area); a child moved by the user keeps where it was put.
    if (!outer->isMinimized() && !outer->isMaximized())
        for (auto& c : m_children)
            if (c.child->m_wnd && !c.child->m_wnd->Outer()->isMinimized()) PlaceChild(c.child);
    // Stores the place relative to the parent, which PlaceChild adds when the parent moves: a
    // parent at x 100 and a child at 70 give -30. While either is minimised the positions say
    // nothing useful and are skipped.
    if (m_parent && m_parent->m_wnd && !outer->isMinimized() &&
        !m_parent->m_wnd->Outer()->isMinimized())
        m_childOffset = outer->pos() - m_parent->m_wnd->Outer()->pos();
    // The parent stays just behind its first child, so moving it does not cover the child.
    if (!m_children.empty() && m_children.front().child->m_wnd)
        outer->stackUnder(m_children.front().child->m_wnd->Outer());
}

void CContainer::OnMDIActivated(bool activating) {
    if (!activating) return;
    if (m_active)
        m_active->SetFocus();
    else if (Editor* v = GetActiveView())
        v->SetFocusToCurrentField();
}

// ---- saving and closing

bool CContainer::NeedsSaveAs() {
    IContainerRecord* r = GetRecord();
    // A record without a file on disk, the default document and a record with an empty family can
    // be written in place. Otherwise a family that differs from the program's sends Save through
    // the save-as way.
    if (!r || !r->FileExists() || r->IsDefaultDocument()) return false;
    const QString family = r->GetFamily();
    return !family.isEmpty() && QString::localeAwareCompare(family, r->ProgramFamily()) != 0;
}

void CContainer::Discard() {
    if (m_kind != 0) {
        // A child goes back through its active view, while a document is reopened. The views are
        // refreshed after Reopen, or they would go on showing the discarded values.
        if (Editor* v = GetActiveView()) v->Revert();
    } else if (IContainerRecord* r = GetRecord()) {
        r->Reopen();
        for (Editor* v : m_viewList) v->RefreshFields();
    }
    SetModified(false);
}

void CContainer::TakeTypedText() {
    // Copies are walked, so a handler that changes the lists while a value is taken over does not
    // break the loops.
    for (Editor* v : std::vector<Editor*>(m_viewList)) v->TakeTypedText();
    for (auto& c : std::vector<SChild>(m_children)) c.child->TakeTypedText();
}

// Answers 1 when there was nothing to write or the save went through, and 0 when it was refused or
// failed; QueryClose goes by this. With m_closeAfterSave set, the answer after a save is that of
// QueryClose. The tests come in a fixed order: no changes, errors, child, other family, new
// record, unread file, and last the plain write.
int CContainer::Save(bool interactive) {
    // A value typed into the field that still has the focus is saved as the window shows it.
    TakeTypedText();
    QWidget* owner = m_wnd ? m_wnd->Outer() : nullptr;
    if (!IsModified()) {
        // In a child, Save without changes simply closes the window.
        if (m_kind != 0 && m_wnd) m_wnd->PostClose();
        // The analyst's Save of a file that was not read whole is not made, changes or none:
        // the analyst is told why.
        IContainerRecord* r = GetRecord();
        if (interactive && m_kind == 0 && !m_newRecord && r && !r->UnreadNotice().isEmpty()) {
            if (m_wnd) m_wnd->BringToTop();
            UiMessages().ShowWarning(kUnreadNoticeId, r->UnreadNotice(), owner);
            return 0;
        }
        return 1;
    }
    if (HasErrors()) {
        if (m_wnd) m_wnd->BringToTop();
        UiMessages().ShowWarning(1711, UiText(1711), owner);
        return 0;
    }
    IContainerRecord* r = GetRecord();
    if (m_kind != 0) {
        // The parent has to be marked first: its SetModified(true) also marks its children, this
        // one among them, and the next line then clears this one. The other way round, this window
        // would count as changed again and ask while closing.
        if (m_parent) m_parent->SetModified(true);
        SetModified(false);
        if (m_wnd) m_wnd->PostClose();
    } else if (NeedsSaveAs()) {
        if (m_wnd) m_wnd->BringToTop();
        const QString msg = UiFormat(2391, {r->GetFamily()});
        if (UiMessages().AskYesNo(2391, msg, owner) != EUiAnswer::Yes) return 0;
        const bool saved = ContainerHost()->SaveAsRegistered(this, interactive);
        if (!interactive) {
            // A failed save keeps the changes marked, so closing still asks.
            if (!saved) return 0;
            SetModified(false);
            for (CObserver* o : std::vector<CObserver*>(m_observers)) o->OnContainerSaved(this);
            return 1;
        }
        if (!saved) return 0;
    } else if (m_newRecord) {
        // Saved for the program rather than by the analyst's Save (the close question, save-all,
        // another part wanting the file), the record is written under its new name and stays
        // with this window: a new window for it would replace the record under the views a
        // closing window is still destroying.
        if (!ContainerHost()->SaveAsRegistered(this, interactive)) return 0;
        SetNewRecord(false);
    } else if (r && !r->UnreadNotice().isEmpty()) {
        // Its defaults would be written over what the file may still hold.
        if (m_wnd) m_wnd->BringToTop();
        UiMessages().ShowWarning(kUnreadNoticeId, r->UnreadNotice(), owner);
        return 0;
    } else if (r) {
        const QString path = r->GetFilePath();
        const QFileInfo fi(path);
        // The folder is tested first, because the next test asks whether a missing file's folder
        // can be written to.
        if (!fi.absoluteDir().exists()) {
            UiMessages().ShowWarning(2646, UiFormat(2646, {path}), owner);
            return 0;
        }
        // An existing file has to be writable itself; for a file not there yet, its folder has to
        // be.
        if ((fi.exists() && !fi.isWritable()) ||
            (!fi.exists() && !QFileInfo(fi.absolutePath()).isWritable())) {
            UiMessages().ShowWarning(2647, UiFormat(2647, {path}), owner);
            return 0;
        }
        if (!r->IsDefaultDocument()) ContainerHost()->RememberSavedFolder(path);
        // With this option on, a save needs accountMode 1 or a sample. LogChanges runs before
        // Create, so the entry is already in the record when that is called. It also moves the
        // baseline forward, so after a failed Create the next try logs just what changed since.
        if (UiSettings().optionFlag8) {
            if (UiSettings().accountMode == 1 || r->IsSample()) {
                if (!LogChanges(m_baseline.get(), r)) {
                    UiMessages().ShowWarning(
                        3663, UiFormat(3663, {fi.fileName(), UiSettings().userDisplayName}), owner);
                    return 0;
                }
            } else {
                UiMessages().ShowWarning(
                    3662, UiFormat(3662, {fi.fileName(), UiSettings().userDisplayName}), owner);
                return 0;
            }
        }
        if (!r->Create()) {
            UiMessages().ShowWarning(2647, UiFormat(2647, {path}), owner);
            return 0;  // the changes stay marked
        }
        ContainerHost()->ForgetNewFileAttributes(path);
        // A family differs here just where NeedsSaveAs let it through, for example for the default
        // document or an empty family. An empty program family changes nothing.
        const QString family = r->ProgramFamily();
        if (!family.isEmpty() && r->GetFamily() != family) r->SetFamily(family);
        // Upper case makes the comparison ignore how the name is written: "a.svt" and "a.SVT" both
        // match.
        const QString ext = fi.suffix().toUpper();
        if (ext == QLatin1String("SVT") || ext == QLatin1String("SVT-941"))
            r->SetFirstFamily(r->GetFamily());
        SetModified(false);
    }
    if (Editor* v = GetActiveView()) v->SetFocusToCurrentField();
    for (CObserver* o : std::vector<CObserver*>(m_observers)) o->OnContainerSaved(this);
    if (m_closeAfterSave) {
        const int allowed = QueryClose();
        if (allowed && m_wnd) {
            m_wnd->onCanClose = nullptr;
            m_wnd->PostClose();
        }
        return allowed;
    }
    return 1;
}

void CContainer::MarkUntouched() {
    // Applies to new records alone. m_modified is left as it is, because CreateViews sets it for a
    // record without a file; the marks of the views are what is cleared.
    if (!m_newRecord) return;
    m_untouchedNew = true;
    for (Editor* v : m_viewList) v->CMMBaseView::SetModified(false);
}

bool CContainer::IsUntouchedNewRecord() {
    // m_modified is not asked, since it is already set for a file that was not written yet.
    // Whether something was entered shows in the views and the child windows.
    if (!m_untouchedNew || !m_newRecord || HasErrors()) return false;
    for (Editor* v : m_viewList)
        if (v->IsModified()) return false;
    for (auto& c : m_children)
        if (c.child->IsModified()) return false;
    return true;
}

// Answers 1 to let the window close and 0 to keep it open. Save, Close and the hub request all
// rely on this.
int CContainer::QueryClose() {
    // A value still being typed is part of what the question is about: closing from the menu or
    // the keyboard moves no focus that would keep it.
    TakeTypedText();
    IContainerRecord* r = GetRecord();
    if (r) ContainerHost()->ForgetNewFileAttributes(r->GetFilePath());
    // A new document the analyst only looked at holds nothing of the analyst's: it goes with its
    // window without a question (it was never written).
    if (IsUntouchedNewRecord()) return 1;
    QWidget* owner = m_wnd ? m_wnd->Outer() : nullptr;
    if (HasErrors()) {
        // Save refuses wrong values, so the choice is to lose them or to stay. If nothing was
        // changed, they are dropped without a question.
        if (IsModified() && UiMessages().AskYesNo(1712, UiText(1712), owner) == EUiAnswer::No)
            return 0;
        Discard();
        return 1;
    }
    if (IsModified()) {
        if (m_wnd) m_wnd->BringToTop();
        switch (UiMessages().AskYesNoCancel(1710, UiFormat(1710, {Title()}), owner)) {
            case EUiAnswer::Yes:
                // A save that is refused or fails keeps the window open, so the changes are not
                // lost with it.
                if (m_kind == 0) return Save(false) != 0 ? 1 : 0;
                if (m_parent) {
                    if (Editor* v = m_parent->GetActiveView()) v->SetModified(true);
                    // Set directly, because the parent's SetModified(true) would mark this closing
                    // child and its siblings as changed too.
                    m_parent->m_modified = true;
                }
                return 1;
            case EUiAnswer::No:
                Discard();
                return 1;
            // Cancel, like an answer that is neither Yes nor No, keeps the window and its changes.
            default:
                return 0;
        }
    }
    return 1;
}

void CContainer::DiscardOrSaveAndClose() {
    QWidget* owner = m_wnd ? m_wnd->Outer() : nullptr;
    // Values in error are dropped here without the question that QueryClose would ask.
    if (HasErrors()) {
        Discard();
    } else if (IsModified()) {
        // There is no Cancel here: the question settles what becomes of the changes, not whether
        // the window closes.
        if (UiMessages().AskYesNo(1710, UiFormat(1710, {Title()}), owner) == EUiAnswer::Yes) {
            if (m_kind == 0)
                Save(false);
            else if (m_parent)
                m_parent->SetModified(true);
        } else {
            Discard();
        }
    }
    if (m_wnd) {
        // The question has been dealt with, so the window's own check is taken off before the
        // posted close arrives.
        m_wnd->onCanClose = nullptr;
        m_wnd->PostClose();
    }
}

void CContainer::OpenReport() {
    ContainerHost()->OpenReport(this);
}

void CContainer::OnHubNotify(const SHubKey& key, CBaseRequest& request) {
    IContainerRecord* r = GetRecord();
    // The tag is tested before the cast, because static_cast does not check that the request
    // really is a CodeRequest.
    if (!r || key != m_key || request.m_tag != CodeRequest::kTag || request.m_kind != 10) return;
    r->OnStateNotice(this, static_cast<CodeRequest&>(request).m_value);
}

int32_t CContainer::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    IContainerRecord* r = GetRecord();
    if (!r || key != m_key) return kHubNotConcerned;
    if (request.m_tag == CodeRequest::kTag && request.m_kind == 5) {
        if (!r->IsDefaultDocument() && m_report) {
            const int state = static_cast<CodeRequest&>(request).m_value;
            // One of the three lowest bits is enough: a state of 6 enables the button if there are
            // extra forms, a state of 8 disables it.
            m_report->Enable((state & (1 | 2 | 4)) != 0 && HasExtraForms());
        }
        RefreshFormSelector();
        if (m_tabs) m_tabs->FitTabWidths();
        // A state message just updates the controls. This answer keeps the window out of the
        // decision on the request.
        return kHubNotConcerned;
    }
    if (request.m_kind != 0) return kHubNotConcerned;
    const int mode = request.m_parameter;
    // For 5 and 8 the window offers to save its document and close; other values leave it as it
    // is.
    if (mode != 5 && mode != 8) return kHubNotConcerned;
    QWidget* owner = m_wnd ? m_wnd->Outer() : nullptr;
    // Wrong values cannot be saved, so the request is refused without a question. For changes
    // without errors, a No below refuses it too.
    if (HasErrors()) {
        UiMessages().ShowWarning(2075, UiFormat(2075, {Title()}), owner);
        return kHubRefuse;
    }
    if (IsModified() &&
        UiMessages().AskYesNo(2076, UiFormat(2076, {Title()}), owner) == EUiAnswer::No)
        return kHubRefuse;
    // Not interactive, so a new record is written under its new name and stays with this window.
    const int saved = Save(false);
    // The close is posted, so the answer goes back to the asker before the window starts to go.
    if (saved && QueryClose() && m_wnd) {
        m_wnd->onCanClose = nullptr;
        m_wnd->PostClose();
    }
    return saved ? kHubAccept : kHubRefuse;
}

// ---- change log

namespace {
// Builds the log text as an indented outline. Captions wait on the stack until a line below them
// is written, so a branch without changes leaves nothing in the text.
struct CChangeWriter {
    struct SCaption {
        QString text;
        bool written;
    };
    std::vector<SCaption> stack;
    QString out;

    void Line(const QString& line) {
        // Writes the waiting captions first, two spaces deeper for each level. With "A" already
        // written and "B" waiting, a line "x" adds "B" after two spaces and "x" after four.
        for (size_t i = 0; i < stack.size(); ++i) {
            if (stack[i].written) continue;
            out += QString(static_cast<int>(2 * i), QLatin1Char(' ')) + stack[i].text + "\r\n";
            stack[i].written = true;
        }
        out += QString(static_cast<int>(2 * stack.size()), QLatin1Char(' ')) + line + "\r\n";
    }
    // Writes the values found below n, but not n's own caption, so the caller has to push that or
    // wrap n in another node.
    void List(const SChangeNode& n, int label) {
        for (const SChangeNode& g : n.groups) {
            stack.push_back({g.caption, false});
            List(g, label);
            stack.pop_back();
        }
        for (const SChangeNode& m : n.members) {
            if (m.groups.empty() && m.members.empty())
                Line(UiFormat(label, {m.caption, m.display}));
            else {
                stack.push_back({m.caption, false});
                List(m, label);
                stack.pop_back();
            }
        }
    }
    // Members are paired by position, not by caption. From a=1, b=2 to a=1, b=3, c=4 this writes
    // one line for b with 2 and 3, then one for the added c, followed by its value.
    void Compare(const SChangeNode& o, const SChangeNode& n) {
        const bool pushed = !o.caption.isEmpty();
        if (pushed) stack.push_back({o.caption, false});
        for (size_t i = 0; i < std::min(o.groups.size(), n.groups.size()); ++i)
            Compare(o.groups[i], n.groups[i]);
        const size_t count = std::max(o.members.size(), n.members.size());
        for (size_t i = 0; i < count; ++i) {
            if (i < o.members.size() && i < n.members.size()) {
                const SChangeNode& a = o.members[i];
                const SChangeNode& b = n.members[i];
                // A member with parts of its own is compared part by part. For a single value,
                // compared decides whether it changed and display is what the log shows.
                if (!a.groups.empty() || !a.members.empty())
                    Compare(a, b);
                else if (a.compared != b.compared)
                    Line(UiFormat(3664, {a.caption, a.display, b.display}));
            } else if (i < o.members.size()) {
                Line(UiFormat(3666, {o.members[i].caption}));
                // List leaves out the caption of the node it is given, so the member is wrapped in
                // an empty node to have its caption and value written.
                SChangeNode one;
                one.members.push_back(o.members[i]);
                List(one, 3668);
            } else {
                Line(UiFormat(3665, {n.members[i].caption}));
                SChangeNode one;
                one.members.push_back(n.members[i]);
                List(one, 3667);
            }
        }
        // Has to match the push above exactly, or later lines would stand under the wrong caption
        // and too deep.
        if (pushed) stack.pop_back();
    }
};
}  // namespace

bool CContainer::LogChanges(SChangeNode* baseline, IContainerRecord* record) {
    // No baseline was taken, so there is nothing to log and the save may go on.
    if (!baseline) return true;
    // A record that is no sample cannot take the entry; the false makes Save stop with a warning.
    if (!record || !record->IsSample()) return false;
    const SChangeNode now = record->Describe();
    CChangeWriter w;
    w.Compare(*baseline, now);
    // Without differences no entry is added. Otherwise the baseline becomes the present state, so
    // the next save logs just what changed after this one.
    if (!w.out.isEmpty()) {
        *baseline = now;
        while (!w.out.isEmpty() && w.out.back().isSpace()) w.out.chop(1);
        // The text starts with the user's display name, and the line break after the last change
        // has been cut off.
        record->AddLogEntry(UiFormat(3669, {UiSettings().userDisplayName}) + w.out);
    }
    return true;
}
