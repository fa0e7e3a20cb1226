/*
 * Puts list boxes, check list boxes, combo boxes and report lists behind form fields. For the
 * first three, items added before the control exists wait in m_pending, and Attach writes them
 * into the control through ReplayPending; later adds go straight to the control. A selection made
 * by the user arrives through the Qt connections of OnSubclassed, which update m_cached before a
 * commit or an event. m_silent is raised while the code fills or selects, so that those changes
 * are not taken for the user's. The report list has no pending stage and sorts by a compare
 * function over its item data.
 */
#include "desktop/ui/list_fields.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

#include "desktop/ui/base_view.h"

namespace {
// Item roles for the two integers an entry can carry, data and data2. The list box also uses
// kRole1 + 10 as a mark on added items, so a new role must stay clear of that value.
constexpr int kRole1 = Qt::UserRole;
constexpr int kRole2 = Qt::UserRole + 1;

// Runs a change of the field's own without reacting to the control's notifications.
struct CSilent {
    bool& flag;
    // The value found on entry is put back, not plain false, so that uses can nest: AddImpl raises
    // the flag, SelectItem raises it again, and after SelectItem returns the flag is still true
    // until AddImpl is done.
    bool was;
    explicit CSilent(bool& f) : flag(f), was(f) { flag = true; }
    ~CSilent() { flag = was; }
};
}  // namespace

// ---- item interface

int CMMListBoxBase::AddImpl(const QString& text, int data, int data2, bool select, int kind,
                            int index) {
    // The first item added fixes which integer counts, 1 for data and 2 for data2; later adds of
    // the other kind leave it. CMMComboBoxTypedField::Commit stores the item data for 1 and
    // otherwise the index.
    if (m_dataKind == 0) m_dataKind = kind;
    if (GetControl()) {
        CSilent s(m_silent);
        const int i = index < 0 ? AddStringToControl(text) : InsertStringToControl(index, text);
        if (i < 0) return i;
        // The data go to the index the control reported, which can differ from the one asked for
        // when a list sorts or an index was out of range.
        SetControlData(i, kRole1, data);
        SetControlData(i, kRole2, data2);
        SelectItem(i, select);
        if (select) m_cached = i;
        return i;
    }
    SPending p{text, data, select, data2};
    // An index outside the pending items appends: with three items, -1, 3 and 7 all give index 3,
    // while 1 shifts the later items back by one.
    if (index < 0 || index >= static_cast<int>(m_pending.size())) {
        m_pending.push_back(p);
        return static_cast<int>(m_pending.size()) - 1;
    }
    m_pending.insert(m_pending.begin() + index, p);
    return index;
}

int CMMListBoxBase::AddItem(const QString& text, int data, bool select) {
    return AddImpl(text, data, kNoItemData, select, 1, -1);
}
int CMMListBoxBase::AddItem2(const QString& text, int data2, bool select) {
    return AddImpl(text, kNoItemData, data2, select, 2, -1);
}
int CMMListBoxBase::InsertItem(int index, const QString& text, int data, bool select) {
    return AddImpl(text, data, kNoItemData, select, 1, index);
}
int CMMListBoxBase::InsertItem2(int index, const QString& text, int data2, bool select) {
    return AddImpl(text, kNoItemData, data2, select, 2, index);
}

void CMMListBoxBase::ReplayPending() {
    CSilent s(m_silent);
    // The items are moved to a local list and m_pending is cleared explicitly, since a moved-from
    // vector has no guaranteed content. From here on PendingCount is 0 and the control holds the
    // items.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (const SPending& p : pending) {
        // Each pending item is written where it landed, so two items with the same text keep
        // their own data.
        const int i = AddStringToControl(p.text);
        if (i < 0) continue;
        SetControlData(i, kRole1, p.data);
        SetControlData(i, kRole2, p.data2);
        // When several items are marked as selected, m_cached ends with the result for the last of
        // them; a check list box ticks each one on the way.
        if (p.selected) m_cached = SelectItem(i, true);
    }
}

int CMMListBoxBase::FindStringExact(const QString& text) {
    if (text.isEmpty()) {
        for (size_t i = 0; i < m_pending.size(); ++i)
            if (m_pending[i].text.isEmpty()) return static_cast<int>(i);
        return -1;
    }
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (ControlText(i) == text) return i;
    return -1;
}

// A text that is not found passes -1 to SetCurSel, which clears the selection of a
// single-selection list box.
void CMMListBoxBase::SelectString(const QString& text, bool select) {
    SetCurSel(FindStringExact(text), select);
}

QString CMMListBoxBase::GetItemText(int index) {
    if (GetControl()) return ControlText(index);
    return index >= 0 && index < PendingCount() ? m_pending[index].text : QString();
}

// kNoItemData is the answer both for an index out of range and for an item without a value, so a
// caller cannot tell the two apart.
int CMMListBoxBase::GetItemData(int index) {
    if (GetControl()) return ControlData(index, kRole1);
    return index >= 0 && index < PendingCount() ? m_pending[index].data : kNoItemData;
}

int CMMListBoxBase::GetItemData2(int index) {
    if (GetControl()) return ControlData(index, kRole2);
    return index >= 0 && index < PendingCount() ? m_pending[index].data2 : kNoItemData;
}

void CMMListBoxBase::SetItemData(int index, int data) {
    if (GetControl())
        SetControlData(index, kRole1, data);
    else if (index >= 0 && index < PendingCount())
        m_pending[index].data = data;
}

void CMMListBoxBase::SetItemData2(int index, int data) {
    if (GetControl())
        SetControlData(index, kRole2, data);
    else if (index >= 0 && index < PendingCount())
        m_pending[index].data2 = data;
}

void CMMListBoxBase::ResetContent() {
    SetModified(false);
    m_pending.clear();
    if (GetControl()) {
        // Emptying the control can change its current row or edit text, which the connected
        // handlers would otherwise commit as a user's choice.
        CSilent s(m_silent);
        ClearControl();
    }
    m_cached = -1;
}

// This goes through the virtual SetCurSel, so on a list box a refresh also commits and fires
// kEvSelChanged.
void CMMListBoxBase::Refresh() {
    if (GetControl()) SetCurSel(m_cached, true);
}

void CMMListBoxBase::Enable(bool enable) {
    CMMField::Enable(enable);
}

// ---- list box

QListWidget* CMMListBoxField::List() const {
    // The cast gives null for a missing control and for one of another class; Attach relies on
    // this to refuse a wrong control.
    return qobject_cast<QListWidget*>(m_ctrl.data());
}

bool CMMListBoxField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    m_cached = -1;
    if (!AttachWindow(view) || !List()) return false;
    ReplayPending();
    // Set after the replay, because SelectItem ignores requests while m_enabledForSel is false and
    // a pending selection would be lost.
    m_enabledForSel = IsEnabled();
    return true;
}

void CMMListBoxField::OnSubclassed() {
    QListWidget* l = List();
    if (!l) return;
    QObject::connect(l, &QListWidget::currentRowChanged, Hook(), [this](int) {
        if (!m_silent) OnUserSelection();
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, Hook(), [this](QListWidgetItem*) {
        if (m_enabledForSel)
            FireEvent(this, kEvDblClick, static_cast<int>(m_id), List()->currentRow());
    });
    // Only Up and Down with Ctrl are taken; other keys return false. At the ends the key is still
    // taken but moves nothing: with three entries, Ctrl+Down on row 2 returns true without calling
    // MoveEntry.
    Hook()->onKeyDown = [this](int key, Qt::KeyboardModifiers mods) {
        if ((key != Qt::Key_Up && key != Qt::Key_Down) || !(mods & Qt::ControlModifier))
            return false;
        const int row = List()->currentRow();
        const int last = List()->count() - 1;
        if ((key == Qt::Key_Up && row <= 0) || (key == Qt::Key_Down && row >= last)) return true;
        MoveEntry(key, row);
        return true;
    };
}

void CMMListBoxField::OnUserSelection() {
    if (!m_enabledForSel) return;
    // m_cached comes first, because GetCurSel returns it and Commit, the hook and the event's
    // receivers may ask for the selection.
    m_cached = List()->currentRow();
    Commit();
    OnSelectionChanged();
    FireEvent(this, kEvSelChanged, static_cast<int>(m_id), m_cached);
}

namespace {
// A list is made at least as wide as its widest entry (up to sixty average characters): lists of
// a template's default width cut their entries and showed them behind a horizontal scroll bar.
void WidenToEntry(QListWidget* l, const QString& text) {
    const QFontMetrics fm(l->font());
    const int wanted = fm.horizontalAdvance(text) + 2 * l->frameWidth() + 2 * l->spacing() + 12 +
                       l->verticalScrollBar()->sizeHint().width();
    const int limit = 60 * fm.averageCharWidth();
    const int width = std::min(wanted, limit);
    // The minimum width only grows, so the widest entry so far decides and clearing the list does
    // not shrink it. With an average character width of 7 the limit is 420 pixels, and a wanted
    // width of 500 becomes 420.
    if (width > l->minimumWidth()) l->setMinimumWidth(width);
}
}  // namespace

int CMMListBoxField::AddStringToControl(const QString& text) {
    QListWidget* l = List();
    WidenToEntry(l, text);
    l->addItem(text);
    // A sorting list puts the new item where its text belongs, so it has to be searched for. Items
    // added here get a mark, which lets a new entry be told from an older one with the same text:
    // the one without a mark is new.
    if (l->isSortingEnabled()) {
        for (int i = l->count() - 1; i >= 0; --i)
            if (l->item(i)->text() == text && !l->item(i)->data(kRole1 + 10).isValid()) {
                l->item(i)->setData(kRole1 + 10, true);
                return i;
            }
    }
    l->item(l->count() - 1)->setData(kRole1 + 10, true);
    return l->count() - 1;
}

int CMMListBoxField::InsertStringToControl(int index, const QString& text) {
    QListWidget* l = List();
    // An index out of range becomes an append, and the corrected index is returned so that AddImpl
    // writes the item data to the right row.
    if (index < 0 || index > l->count()) index = l->count();
    WidenToEntry(l, text);
    l->insertItem(index, text);
    return index;
}

void CMMListBoxField::SetControlData(int index, int role, int value) {
    if (QListWidgetItem* it = List()->item(index)) it->setData(role, value);
}

int CMMListBoxField::ControlData(int index, int role) {
    QListWidgetItem* it = List() ? List()->item(index) : nullptr;
    return it && it->data(role).isValid() ? it->data(role).toInt() : kNoItemData;
}

QString CMMListBoxField::ControlText(int index) {
    QListWidgetItem* it = List() ? List()->item(index) : nullptr;
    return it ? it->text() : QString();
}

void CMMListBoxField::ClearControl() {
    List()->clear();
}

int CMMListBoxField::GetCount() {
    return List() ? List()->count() : PendingCount();
}

int CMMListBoxField::SelectItem(int index, bool select) {
    QListWidget* l = List();
    if (!l || !m_enabledForSel) return -1;
    CSilent s(m_silent);
    // With multiple selection only the given item changes, and its index is returned even when it
    // was deselected.
    if (l->selectionMode() == QAbstractItemView::ExtendedSelection ||
        l->selectionMode() == QAbstractItemView::MultiSelection) {
        if (QListWidgetItem* it = l->item(index)) it->setSelected(select);
        return index;
    }
    // With single selection, deselecting drops the whole selection whatever the index, and -1 is
    // returned.
    if (index < 0 || !select) {
        l->clearSelection();
        l->setCurrentRow(-1);
        return -1;
    }
    l->setCurrentRow(index);
    return l->currentRow();
}

int CMMListBoxField::SetCurSel(int index, bool select) {
    // SelectItem works silently, so the commit and the event below happen once per call. Unlike a
    // selection by the user, this does not call OnSelectionChanged.
    m_cached = SelectItem(index, select);
    Commit();
    FireEvent(this, kEvSelChanged, static_cast<int>(m_id), m_cached);
    return m_cached;
}

bool CMMListBoxField::IsSelected(int index) {
    QListWidgetItem* it = List() ? List()->item(index) : nullptr;
    return it && it->isSelected();
}

std::vector<int> CMMListBoxField::GetSelectedIndices() {
    std::vector<int> v;
    if (QListWidget* l = List())
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) v.push_back(i);
    return v;
}

void CMMListBoxField::Enable(bool enable) {
    // A list that cannot be used still scrolls: the control stays enabled, selection stops.
    m_pendingEnable = enable ? 3 : 4;
    m_enabledForSel = enable;
    if (QListWidget* l = List()) {
        // The mode is saved only while m_savedMode is -1. Without that test a second Enable(false)
        // would save NoSelection over the real mode, and the next Enable(true) would restore a
        // list that cannot be selected from.
        if (!enable && m_savedMode < 0) {
            m_savedMode = l->selectionMode();
            l->setSelectionMode(QAbstractItemView::NoSelection);
        } else if (enable && m_savedMode >= 0) {
            l->setSelectionMode(static_cast<QAbstractItemView::SelectionMode>(m_savedMode));
            m_savedMode = -1;
        }
    }
}

// ---- check list box

bool CMMCheckListBoxField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!CMMListBoxField::Attach(view)) return false;
    // This class's Enable goes straight to CMMField and does not touch m_enabledForSel, so a false
    // left by the base Attach would never be lifted.
    m_enabledForSel = true;
    const bool was = m_eventsEnabled;
    m_eventsEnabled = false;
    if (List()->count() > 0) {
        CSilent s(m_silent);
        // Only the current row moves; m_cached keeps the last item ticked by the replay, or -1.
        List()->setCurrentRow(0);
    }
    m_eventsEnabled = was;
    return true;
}

void CMMCheckListBoxField::OnSubclassed() {
    CMMListBoxField::OnSubclassed();
    // Qt sends itemChanged for changed item data and flags as well as for ticks, so filling the
    // list must run under m_silent, as AddImpl and ReplayPending do.
    QObject::connect(List(), &QListWidget::itemChanged, Hook(), [this](QListWidgetItem* it) {
        if (m_silent) return;
        m_cached = List()->row(it);
        Commit();
        OnSelectionChanged();
        FireEvent(this, kEvItemChecked, static_cast<int>(m_id), m_cached);
    });
}

int CMMCheckListBoxField::AddStringToControl(const QString& text) {
    const int i = CMMListBoxField::AddStringToControl(text);
    if (QListWidgetItem* it = List()->item(i)) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so the flag alone would
        // not show one.
        it->setCheckState(Qt::Unchecked);
    }
    return i;
}

// Here selecting means ticking: the current row stays, and other items keep their ticks, so
// several can be on at once.
int CMMCheckListBoxField::SelectItem(int index, bool select) {
    QListWidgetItem* it = List() ? List()->item(index) : nullptr;
    if (!it) return -1;
    CSilent s(m_silent);
    it->setCheckState(select ? Qt::Checked : Qt::Unchecked);
    return index;
}

// Moves the current row without ticking anything; the second argument has no effect.
int CMMCheckListBoxField::SetCurSel(int index, bool) {
    if (QListWidget* l = List()) {
        CSilent s(m_silent);
        l->setCurrentRow(index);
    }
    m_cached = index;
    Commit();
    FireEvent(this, kEvSelChanged, static_cast<int>(m_id), m_cached);
    return m_cached;
}

bool CMMCheckListBoxField::IsItemChecked(int index) {
    QListWidgetItem* it = List() ? List()->item(index) : nullptr;
    if (it) return it->checkState() == Qt::Checked;
    return index >= 0 && index < PendingCount() && m_pending[index].selected;
}

// ---- combo box

QComboBox* CMMComboBoxField::Combo() const {
    return qobject_cast<QComboBox*>(m_ctrl.data());
}

bool CMMComboBoxField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    m_cached = -1;
    if (!AttachWindow(view) || !Combo()) return false;
    {
        // Items the control already contains must not count as chosen, so the index is dropped
        // before the replay. An editable combo box may report this as changed text, hence the
        // silence.
        CSilent s(m_silent);
        Combo()->setCurrentIndex(-1);
    }
    ReplayPending();
    return true;
}

void CMMComboBoxField::OnSubclassed() {
    QComboBox* c = Combo();
    if (!c) return;
    // Qt sends activated for a choice by the user, also when the same item is picked again, but
    // not for setCurrentIndex; UserSelect therefore emits it itself.
    QObject::connect(c, &QComboBox::activated, Hook(), [this](int) {
        if (m_silent) return;
        m_cached = Combo()->currentIndex();
        // OnSelectionChanged can return false to prevent the commit; the event is fired in either
        // case.
        if (OnSelectionChanged() && m_commitOnChange) Commit();
        FireEvent(this, kEvSelChanged, static_cast<int>(m_id), m_cached);
    });
    if (c->isEditable())
        QObject::connect(c, &QComboBox::editTextChanged, Hook(), [this](const QString&) {
            if (m_silent) return;
            if (m_commitOnChange) Commit();
            OnEditChange();
        });
}

void CMMComboBoxField::UserSelect(int index) {
    QComboBox* c = Combo();
    if (!c) return;
    {
        // The silence must end before activated is emitted, or the handler would return at once.
        // Inside the block it keeps an editable combo box's text change from being committed
        // separately.
        CSilent s(m_silent);
        c->setCurrentIndex(index);
    }
    emit c->activated(index);
}

int CMMComboBoxField::AddStringToControl(const QString& text) {
    Combo()->addItem(text);
    return Combo()->count() - 1;
}

int CMMComboBoxField::InsertStringToControl(int index, const QString& text) {
    if (index < 0 || index > Combo()->count()) index = Combo()->count();
    Combo()->insertItem(index, text);
    return index;
}

void CMMComboBoxField::SetControlData(int index, int role, int value) {
    Combo()->setItemData(index, value, role);
}

int CMMComboBoxField::ControlData(int index, int role) {
    QVariant v = Combo() ? Combo()->itemData(index, role) : QVariant();
    return v.isValid() ? v.toInt() : kNoItemData;
}

QString CMMComboBoxField::ControlText(int index) {
    return Combo() ? Combo()->itemText(index) : QString();
}

void CMMComboBoxField::ClearControl() {
    Combo()->clear();
}

int CMMComboBoxField::GetCount() {
    return Combo() ? Combo()->count() : PendingCount();
}

int CMMComboBoxField::GetCurSel() {
    return Combo() ? Combo()->currentIndex() : m_cached;
}

std::vector<int> CMMComboBoxField::GetSelectedIndices() {
    const int s = GetCurSel();
    return s >= 0 ? std::vector<int>{s} : std::vector<int>{};
}

int CMMComboBoxField::SelectItem(int index, bool select) {
    QComboBox* c = Combo();
    if (!c) return -1;
    CSilent s(m_silent);
    // Without select the current item stays, so adding an unselected entry does not disturb an
    // earlier choice.
    if (select) c->setCurrentIndex(index);
    return c->currentIndex();
}

// Unlike the list boxes' version, this neither commits nor fires an event itself.
int CMMComboBoxField::SetCurSel(int index, bool select) {
    const int r = SelectItem(index, select);
    if (select) m_cached = index;
    if (r != m_cached) OnSelectionChanged();
    return m_cached;
}

void CMMComboBoxField::SelectString(const QString& text, bool) {
    QComboBox* c = Combo();
    if (!c) return;
    // Matches the start of an entry and ignores case, so "ab" finds "Abc"; the first match wins,
    // and -1 leaves nothing selected.
    const int i = c->findText(text, Qt::MatchStartsWith);
    if (i != m_cached) OnSelectionChanged();
    m_cached = i;
    CSilent s(m_silent);
    c->setCurrentIndex(i);
}

// ---- fancy list

int CMMFancyListField::InsertItem(int index, const QString& text, int data, bool select,
                                  QColor colour) {
    // m_colours runs parallel to the items, so the index is limited here and the same index goes
    // to both: with three colours, 9 becomes 3. Entries added through AddItem get no colour and
    // would shift the pairing.
    if (index < 0 || index > static_cast<int>(m_colours.size()))
        index = static_cast<int>(m_colours.size());
    m_colours.insert(m_colours.begin() + index, colour);
    const int i = CMMListBoxBase::InsertItem(index, text, data, select);
    if (QListWidget* l = List())
        if (QListWidgetItem* it = l->item(i))
            it->setForeground(colour.isValid() ? colour : QColor(0, 0, 0));
    return i;
}

void CMMFancyListField::RemoveItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_colours.size())) return;
    m_colours.erase(m_colours.begin() + index);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (QListWidget* l = List()) delete l->takeItem(index);
}

void CMMFancyListField::ResetContent() {
    m_colours.clear();
    CMMListBoxBase::ResetContent();
}

QColor CMMFancyListField::ItemColour(int index) const {
    return index >= 0 && index < static_cast<int>(m_colours.size()) ? m_colours[index] : QColor();
}

void CMMFancyListField::OnSubclassed() {
    CMMListBoxField::OnSubclassed();
    for (int i = 0; i < List()->count() && i < static_cast<int>(m_colours.size()); ++i)
        List()->item(i)->setForeground(m_colours[i].isValid() ? m_colours[i] : QColor(0, 0, 0));
}

// ---- report list

QTreeWidget* CMMListCtrlField::Tree() const {
    return qobject_cast<QTreeWidget*>(m_ctrl.data());
}

bool CMMListCtrlField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!AttachWindow(view) || !Tree()) return false;
    Tree()->setRootIsDecorated(false);
    Tree()->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree()->setSelectionMode(m_multi ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
    m_enabledForSel = IsEnabled();
    return true;
}

void CMMListCtrlField::OnSubclassed() {
    QTreeWidget* t = Tree();
    if (!t) return;
    QObject::connect(t, &QTreeWidget::itemClicked, Hook(), [this](QTreeWidgetItem*, int) {
        if (m_enabledForSel) FireEvent(this, kEvClicked, static_cast<int>(m_id));
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, Hook(), [this](QTreeWidgetItem* it, int) {
        if (m_enabledForSel)
            FireEvent(this, kEvDblClick, static_cast<int>(m_id), Tree()->indexOfTopLevelItem(it));
    });
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, Hook(), [this] {
        // The row is -1 when there is no current item, so receivers must allow for that.
        if (m_enabledForSel)
            FireEvent(this, kEvSelChanged, static_cast<int>(m_id),
                      Tree()->indexOfTopLevelItem(Tree()->currentItem()));
    });
    // A header sends sectionClicked only for clickable sections, and sorting depends on that
    // signal.
    t->header()->setSectionsClickable(true);
    QObject::connect(t->header(), &QHeaderView::sectionClicked, Hook(),
                     [this](int col) { ColumnClick(col); });
}

int CMMListCtrlField::InsertItem(const QStringList& texts, int data) {
    QTreeWidget* t = Tree();
    // Nothing is kept for later: before Attach the entry is dropped and -1 returned.
    if (!t) return -1;
    if (t->columnCount() < texts.size()) t->setColumnCount(static_cast<int>(texts.size()));
    auto* it = new QTreeWidgetItem(texts);
    // The data sit in column 0 whatever column is sorted; GetItemData and Sort read them there.
    it->setData(0, kRole1, data);
    t->addTopLevelItem(it);
    return t->topLevelItemCount() - 1;
}

int CMMListCtrlField::GetItemCount() {
    return Tree() ? Tree()->topLevelItemCount() : 0;
}

int CMMListCtrlField::GetItemData(int row) {
    QTreeWidgetItem* it = Tree() ? Tree()->topLevelItem(row) : nullptr;
    return it ? it->data(0, kRole1).toInt() : kNoItemData;
}

void CMMListCtrlField::ColumnClick(int column) {
    if (!m_enabledForSel || !Tree()) return;
    Tree()->header()->setSortIndicatorShown(false);
    // Without a compare function or with fewer than three rows, the click only hides the sort
    // indicator and leaves the sort state alone.
    if (!m_compare || GetItemCount() < 3) return;
    // A new column starts with true and repeated clicks toggle: column 2 twice gives true then
    // false, and column 0 after that gives true again.
    m_sortFlag = column != m_sortColumn ? true : !m_sortFlag;
    m_sortColumn = column;
    Sort();
}

void CMMListCtrlField::Sort() {
    QTreeWidget* t = Tree();
    t->header()->setSortIndicatorShown(true);
    t->header()->setSortIndicator(m_sortColumn,
                                  m_sortFlag ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The sign carries the flag and the size carries the column plus one: column 2 gives 3 or -3,
    // and column 0 gives 1 or -1, where a plain 0 could not show a sign.
    const int param = m_sortFlag ? m_sortColumn + 1 : ~m_sortColumn;
    // Taken items no longer belong to the tree, so these pointers are their only holders until the
    // loop at the end adds them back.
    std::vector<QTreeWidgetItem*> items;
    while (t->topLevelItemCount() > 0) items.push_back(t->takeTopLevelItem(0));
    // Rows that compare equal keep their previous order, so sorting by one column and then another
    // keeps the first as the secondary order. m_compare gets the item data, not the texts, and
    // must order them consistently.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return m_compare(a->data(0, kRole1).toInt(), b->data(0, kRole1).toInt(), param) < 0;
    });
    for (QTreeWidgetItem* it : items) t->addTopLevelItem(it);
}

// The tree itself is not touched here; m_enabledForSel holds back its events and the sorting by
// column.
void CMMListCtrlField::Enable(bool enable) {
    m_pendingEnable = enable ? 3 : 4;
    m_enabledForSel = enable;
}
