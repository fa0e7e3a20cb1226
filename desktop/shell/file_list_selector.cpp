/*
 * Gathers files from the folder's list into a second, ordered list. CFileListSelector makes Select
 * run a CFileListSelectorForm, whose buttons, double click and arrow keys edit the chosen list on
 * screen. The caller's list and flag are read when the form is built and written back in accept,
 * so a cancelled form changes neither. The maximum picks the mode: below 0 the check box can
 * switch both lists off, otherwise it is hidden and the number of entries is limited.
 */
#include "desktop/shell/file_list_selector.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/core/log.h"
#include "desktop/records/file_spec.h"
#include "desktop/ui/ui_env.h"

namespace {
// Both paths go through CFileSpec, so its rules decide what counts as the same file, not a plain
// text comparison.
bool SamePath(const QString& a, const QString& b) {
    return CFileSpec(CStr::FromQString(a)).IsEqual(CFileSpec(CStr::FromQString(b)));
}
}  // namespace

CSelectedFilesCtrl::CSelectedFilesCtrl(CFileListSelectorForm* owner, QWidget* parent)
    : QListWidget(parent), m_owner(owner) {
    setObjectName(QStringLiteral("c1450"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void CSelectedFilesCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The arrows do not reach QListWidget, so they carry the current entry along instead of
        // moving the caret to its neighbour.
        m_owner->MoveEntry(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

CFileListSelectorForm::CFileListSelectorForm(SFileSelectorSettings& settings,
                                             CFileFilterList& filters, const QString& folder,
                                             const QString& proposed, uint32_t statusMask,
                                             QStringList& chosenFiles, bool* flag, int32_t maximum,
                                             QWidget* parent)
    : CFileSelectorForm(settings, filters, folder, proposed, statusMask, parent),
      m_flag(flag),
      m_files(chosenFiles),
      m_maximum(maximum) {
    setObjectName(QStringLiteral("CFileListSelector"));
    auto* row = new QHBoxLayout();
    auto* buttons = new QVBoxLayout();
    m_add = new QPushButton(QStringLiteral("Add >>"), this);
    m_add->setObjectName(QStringLiteral("c1444"));
    m_add->setEnabled(false);
    m_remove = new QPushButton(QStringLiteral("<< Remove"), this);
    m_remove->setObjectName(QStringLiteral("c1451"));
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    m_chosen = new CSelectedFilesCtrl(this, this);
    m_chosen->setMinimumWidth(260);
    for (const QString& f : m_files) {
        m_chosen->addItem(f);
    }
    row->addLayout(buttons);
    row->addWidget(m_chosen);
    // The base form's layout holds the fields at 0, the folder's list at 1 and the buttons at 2.
    // Inserting at 2 and then 3 puts the chosen list and the check box between the folder's list
    // and the buttons.
    Layout()->insertLayout(2, row);
    m_check = new QCheckBox(UiText(1445), this);
    m_check->setObjectName(QStringLiteral("c1445"));
    Layout()->insertWidget(3, m_check);
    if (m_maximum < 0) {
        m_check->setChecked(m_flag && *m_flag);
        connect(m_check, &QCheckBox::toggled, this, [this]() {
            ApplyCheck();
            ActionButton()->setEnabled(true);
        });
        ApplyCheck();
    } else {
        m_check->setVisible(false);
    }
    connect(m_add, &QPushButton::clicked, this, [this]() { AddSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this]() { RemoveSelected(); });
    connect(List(), &QTreeWidget::itemSelectionChanged, this, [this]() { UpdateButtons(); });
    UpdateButtons();
    // The base form may have disabled the button for want of a file name; here the gathered list
    // is the answer, and accept takes it even when empty.
    ActionButton()->setEnabled(true);
}

void CFileListSelectorForm::ApplyCheck() {
    // Ticked, the caller takes every file of the folder: the lists do not apply.
    const bool on = !m_check->isChecked();
    m_chosen->setEnabled(on);
    m_add->setEnabled(on);
    m_remove->setEnabled(on);
    List()->setEnabled(on);
    if (on) {
        // Refines the plain enabling above: Remove, for instance, goes off again while nothing is
        // gathered.
        UpdateButtons();
    }
}

QStringList CFileListSelectorForm::ChosenPaths() const {
    QStringList paths;
    for (int i = 0; i < m_chosen->count(); ++i) {
        paths << m_chosen->item(i)->text();
    }
    return paths;
}

void CFileListSelectorForm::AddSelected() {
    QStringList collected;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = List()->topLevelItem(i);
        if (!item->isSelected()) {
            continue;
        }
        // With a maximum of 5, three entries gathered and four files selected, two are collected;
        // the third meets 3 + 2 >= 5, the warning shows and the loop ends. The two collected are
        // still added below.
        if (m_maximum >= 0 && m_chosen->count() + collected.size() >= m_maximum) {
            CLogMessage().ShowWarning(
                CStr::FromQString(UiFormat(2722, {QString::number(m_maximum)})));
            break;
        }
        collected << CurrentFolder() + '/' + item->text(0);
    }
    if (collected.isEmpty()) {
        UpdateButtons();
        return;
    }
    m_chosen->setUpdatesEnabled(false);
    int at = 0;  // before the first selected entry, at the top when none is
    for (int i = 0; i < m_chosen->count(); ++i) {
        if (m_chosen->item(i)->isSelected()) {
            at = i;
            break;
        }
    }
    m_chosen->clearSelection();
    // With at = 1 and three files, they take rows 1 to 3 in the folder list's order and the old
    // row 1 moves to row 4. They end up selected, so the next files added go in front of them.
    for (int k = 0; k < collected.size(); ++k) {
        m_chosen->insertItem(at + k, collected[k]);
        m_chosen->item(at + k)->setSelected(true);
    }
    m_chosen->setUpdatesEnabled(true);
    UpdateButtons();
    ActionButton()->setEnabled(true);
}

void CFileListSelectorForm::RemoveSelected() {
    bool any = false;
    // Runs from the end because taking a row shifts the later ones up. takeItem hands the item
    // over, hence the delete.
    for (int i = m_chosen->count() - 1; i >= 0; --i) {
        if (m_chosen->item(i)->isSelected()) {
            delete m_chosen->takeItem(i);
            any = true;
        }
    }
    if (!any) {
        return;
    }
    UpdateButtons();
    ActionButton()->setEnabled(true);
}

void CFileListSelectorForm::UpdateButtons() {
    // ApplyCheck has disabled the controls while the box is ticked; the counts below must not
    // enable them again.
    if (m_maximum < 0 && m_check->isChecked()) {
        return;
    }
    m_add->setEnabled(m_maximum < 0 || m_chosen->count() < m_maximum);
    m_remove->setEnabled(m_chosen->count() > 0);
}

void CFileListSelectorForm::MoveEntry(int step) {
    const int from = m_chosen->currentRow();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= m_chosen->count()) {
        return;
    }
    QListWidgetItem* item = m_chosen->takeItem(from);
    // The index holds in both directions, since it is counted after the removal: moving row 2 down
    // in a list of five leaves rows 0 to 3, and inserting at 3 makes the entry row 3.
    m_chosen->insertItem(to, item);
    m_chosen->clearSelection();
    m_chosen->setCurrentRow(to);
    item->setSelected(true);
    m_chosen->scrollToItem(item);
    ActionButton()->setEnabled(true);
}

void CFileListSelectorForm::OnListDoubleClick() {
    // Choosing in the folder's list gathers the file.
    AddSelected();
}

bool CFileListSelectorForm::AcceptTypedName(const QString& path) {
    const QStringList chosen = ChosenPaths();
    // True for a path that the gathered list does not hold yet; an empty list accepts any path.
    return std::none_of(chosen.begin(), chosen.end(),
                        [&path](const QString& c) { return SamePath(c, path); });
}

void CFileListSelectorForm::accept() {
    m_files = ChosenPaths();
    if (m_flag && m_maximum < 0) {
        *m_flag = m_check->isChecked();
    }
    // The gathered list is the result: the folder list's own confirmation does not apply.
    QDialog::accept();  // NOLINT(bugprone-parent-virtual-call)
}

CFileListSelector::CFileListSelector(QStringList& chosenFiles, bool* flag,
                                     SFileSelectorSettings settings, QString folder,
                                     int32_t maximum, uint32_t statusMask)
    : CFileSelector(std::move(settings), std::move(folder), QString(), statusMask),
      m_files(chosenFiles),
      m_flag(flag),
      m_maximum(maximum) {
    // Makes Select take the form's branch whatever the settings say.
    m_useForm = true;
}

std::unique_ptr<CFileSelectorForm> CFileListSelector::MakeForm(QWidget* parent) {
    return std::make_unique<CFileListSelectorForm>(m_settings, m_filterList, m_folder, m_proposed,
                                                   m_statusMask, m_files, m_flag, m_maximum,
                                                   parent);
}
