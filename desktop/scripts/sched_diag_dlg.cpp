/*
 * Builds the controls and moves values between them and the schedule record, one frequency entry
 * at a time. Shown() picks the entry by m_iShown, and the list and prompt handlers write to it at
 * once. The window times stay in their controls until StoreShown runs, on a change of frequency or
 * on OK, while the two day boxes reach the record only through CommitPage. Template names, row
 * texts and the yes/no question come through hooks, for which RegisterScheduleEditor supplies the
 * program's own set.
 */
#include "desktop/scripts/sched_diag_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <algorithm>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/scripts/scr_library.h"

namespace {

QString SchedCtlName(int id) {
    return QString("ctl%1").arg(id);
}

// Seconds since midnight become a clock time, 3661 giving 01:01:01; a negative count gives an
// invalid QTime.
QTime ToTime(int64_t t) {
    const int32_t s = CScrScheduleDiagnosticData::TimeOfDay(t);
    return s < 0 ? QTime() : QTime(0, 0).addSecs(s);
}

// The folder of a directory category, empty when the program has none.
QString CategoryFolder(int32_t category) {
    CFileSubsystem* files = GetFileSubsystem();
    return files && files->HasDirectoryInfo(category)
               ? files->GetDirectoryInfo(category).GetBrowseLocation().ToQString()
               : QString();
}

CScrSchedDiagDlg::SHooks DefaultHooks(int kind) {
    CScrSchedDiagDlg::SHooks hooks;
    hooks.templates = [kind]() {
        std::vector<CStr> out;
        const QString folder = CategoryFolder(5);
        // QDir takes an empty path as the current directory, so going on would list files from an
        // unrelated place.
        if (folder.isEmpty()) return out;
        const QString mask =
            CStr(GetScriptLibrary(static_cast<uint32_t>(kind)).GetScriptFileMask()).ToQString();
        QDir dir(folder);
        for (const QString& name : dir.entryList({mask}, QDir::Files, QDir::Name))
            out.push_back(CStr::FromQString(dir.filePath(name)));
        return out;
    };
    // The count and prompt columns come from the service-test document; without it only the
    // description, from the folder's attribute cache.
    hooks.row = [](const CFileSpec& file, CStr& description, CStr&, bool&) {
        if (CFileSubsystem* files = GetFileSubsystem())
            description = files->GetFileManager().GetCachedAttribute(file, 4);
        // Without a file subsystem or a cached attribute the description is still empty, and the
        // file name keeps the row recognisable.
        if (description.IsEmpty()) description = file.GetFileName();
    };
    hooks.askYesNo = [](unsigned question) {
        CLogMessage message;
        message.AskYesNoId(question);
        return !message.IsNo();
    };
    return hooks;
}

}  // namespace

CScrSchedDiagDlg::CScrSchedDiagDlg(CScrScheduleDiagnosticData& record, SHooks hooks,
                                   QWidget* parent)
    : QDialog(parent), m_Record(record), m_Hooks(std::move(hooks)) {
    setObjectName(QString("dlg%1").arg(kTemplate));
    setWindowTitle(QApplication::applicationName());
    // The clamped value indexes m_pFreq and the record's entries, so a stored 7 shows entry 3; the
    // record's own selection is left as it is.
    m_iShown = std::clamp(m_Record.GetSelectedFreq(), 0, 3);
    auto* grid = new QGridLayout(this);
    auto* group = new QButtonGroup(this);
    for (int f = 0; f < 4; ++f) {
        auto* radio = new QRadioButton(
            CStr::CStrFromResource(CScrScheduleDiagnosticData::kMsgFreqName + f).ToQString(), this);
        radio->setObjectName(SchedCtlName(kMonthly + f));
        group->addButton(radio, f);
        grid->addWidget(radio, 0, f);
        m_pFreq[f] = radio;
    }
    m_pFreq[m_iShown]->setChecked(true);
    m_pWeekDay = new QComboBox(this);
    m_pWeekDay->setObjectName(SchedCtlName(kWeekDay));
    for (unsigned d = 0; d < 7; ++d)
        m_pWeekDay->addItem(CStr::CStrFromResource(kMsgWeekDay + d).ToQString(), d);
    m_pWeekDay->setCurrentIndex(std::min<int>(m_Record.GetWeekDay(), 6));
    m_pMonthDay = new QComboBox(this);
    m_pMonthDay->setObjectName(SchedCtlName(kMonthDay));
    // Days are shown from 1 but kept from 0, so the 15th carries 14.
    for (int d = 0; d < 31; ++d) m_pMonthDay->addItem(QString::number(d + 1), d);
    m_pMonthDay->setCurrentIndex(std::min<int>(m_Record.GetMonthDay(), 30));
    grid->addWidget(m_pWeekDay, 1, 0, 1, 2);
    grid->addWidget(m_pMonthDay, 1, 2, 1, 2);
    m_pStart = new QTimeEdit(this);
    m_pEnd = new QTimeEdit(this);
    m_pStart->setObjectName(SchedCtlName(kStart));
    m_pEnd->setObjectName(SchedCtlName(kEnd));
    for (QTimeEdit* t : {m_pStart, m_pEnd}) t->setDisplayFormat("HH:mm:ss");
    grid->addWidget(m_pStart, 2, 0, 1, 2);
    grid->addWidget(m_pEnd, 2, 2, 1, 2);
    m_pChooser = new QComboBox(this);
    m_pChooser->setObjectName(SchedCtlName(kChooser));
    m_pChooser->setEditable(true);
    if (m_Hooks.templates)
        for (const CStr& file : m_Hooks.templates()) m_pChooser->addItem(file.ToQString());
    // Adding the first item to an empty combo box selects it; the reset leaves the field blank,
    // and OnAdd does nothing until a file is chosen or typed.
    m_pChooser->setCurrentIndex(-1);
    grid->addWidget(m_pChooser, 3, 0, 1, 4);
    auto* add = new QPushButton("+", this);
    m_pRemove = new QPushButton("-", this);
    m_pRemoveAll = new QPushButton("--", this);
    add->setObjectName(SchedCtlName(kAdd));
    m_pRemove->setObjectName(SchedCtlName(kRemove));
    m_pRemoveAll->setObjectName(SchedCtlName(kRemoveAll));
    grid->addWidget(add, 4, 0);
    grid->addWidget(m_pRemove, 4, 1);
    grid->addWidget(m_pRemoveAll, 4, 2);
    m_pPrompt = new QCheckBox(this);
    m_pPrompt->setObjectName(SchedCtlName(kPrompt));
    m_pMinutes = new QComboBox(this);
    m_pMinutes->setObjectName(SchedCtlName(kMinutes));
    for (int m : {15, 30, 45, 60}) m_pMinutes->addItem(QString::number(m), m);
    grid->addWidget(m_pPrompt, 5, 0);
    grid->addWidget(m_pMinutes, 5, 1);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(SchedCtlName(kList));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({CStr::CStrFromResource(kMsgColumnFile).ToQString(),
                              CStr::CStrFromResource(kMsgColumnCount).ToQString(),
                              CStr::CStrFromResource(kMsgColumnPrompt).ToQString()});
    m_pList->header()->setSectionResizeMode(QHeaderView::Fixed);
    // The list is sized before its viewport is measured, because no layout has run yet. With b =
    // 100 the columns become 300, 100 and 71 wide.
    m_pList->resize(500, 200);
    const int b = m_pList->viewport()->width() / 5;
    m_pList->setColumnWidth(0, 3 * b);
    m_pList->setColumnWidth(1, b);
    m_pList->setColumnWidth(2, static_cast<int>(b / 1.4));
    grid->addWidget(m_pList, 6, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 7, 0, 1, 4);

    // Signals are connected only after the controls are filled. Otherwise the first item added to
    // m_pMinutes would become current and OnMinutesChanged would write 15 into the entry before it
    // had been loaded.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(group, &QButtonGroup::idClicked, this, [this](int f) { OnFrequencyChanged(f); });
    connect(add, &QPushButton::clicked, this, [this]() { OnAdd(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this]() { OnRemove(); });
    connect(m_pRemoveAll, &QPushButton::clicked, this, [this]() { OnRemoveAll(); });
    connect(m_pPrompt, &QCheckBox::toggled, this, [this]() { OnPromptChanged(); });
    connect(m_pMinutes, &QComboBox::currentIndexChanged, this, [this]() { OnMinutesChanged(); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this]() { UpdateButtons(); });

    LoadShown();
    SelectRow(0);
}

void CScrSchedDiagDlg::LoadShown() {
    m_uiPromptEnabled = Shown().promptEnabled;
    m_uiPromptMinutes = Shown().promptMinutes;
    {
        // Setting the boxes must not run their handlers, which would write half-loaded values back
        // to the record.
        const QSignalBlocker blockPrompt(m_pPrompt);
        const QSignalBlocker blockMinutes(m_pMinutes);
        m_pPrompt->setChecked(m_uiPromptEnabled != 0);
        // A stored value that is not offered, such as 20, gives -1 and a blank box;
        // m_uiPromptMinutes still holds 20, and StoreShown writes it back unchanged.
        const int at = m_pMinutes->findData(static_cast<int>(m_uiPromptMinutes));
        m_pMinutes->setCurrentIndex(at);
    }
    m_pStart->setTime(ToTime(Shown().start));
    m_pEnd->setTime(ToTime(Shown().end));
    m_pWeekDay->setEnabled(m_iShown == CScrScheduleDiagnosticData::kWeekly);
    m_pMonthDay->setEnabled(m_iShown == CScrScheduleDiagnosticData::kMonthly);
    FillList();
    // Called by hand because the signals were blocked: it enables or disables the minutes box to
    // match, and a non-zero flag such as 2 becomes 1 in the record.
    OnPromptChanged();
    UpdateButtons();
}

// Writes to the entry shown at the moment of the call. Times are cut to whole seconds: 01:01:01 is
// 3661000 ms, passed on as 3661.
void CScrSchedDiagDlg::StoreShown() {
    Shown().promptEnabled = m_uiPromptEnabled;
    Shown().promptMinutes = m_uiPromptMinutes;
    const QTime start = m_pStart->time(), end = m_pEnd->time();
    if (start.isValid())
        Shown().start =
            CScrScheduleDiagnosticData::TimeOfDayValue(start.msecsSinceStartOfDay() / 1000);
    if (end.isValid())
        Shown().end = CScrScheduleDiagnosticData::TimeOfDayValue(end.msecsSinceStartOfDay() / 1000);
}

// The order matters: StoreShown must run while m_iShown still names the old entry, and LoadShown
// only after it names the new one. Choosing the frequency already shown, or one outside 0 to 3,
// changes nothing.
void CScrSchedDiagDlg::OnFrequencyChanged(int freq) {
    if (freq == m_iShown || freq < 0 || freq > 3) return;
    StoreShown();
    m_iShown = freq;
    m_Record.SetSelectedFreq(freq);
    m_pFreq[freq]->setChecked(true);
    LoadShown();
}

void CScrSchedDiagDlg::FillList() {
    m_pList->clear();
    for (const CFileSpec& file : Shown().files) {
        CStr description, count;
        bool prompt = false;
        if (m_Hooks.row) m_Hooks.row(file, description, count, prompt);
        new QTreeWidgetItem(m_pList, {description.ToQString(), count.ToQString(),
                                      prompt ? QString(QChar(0x2714)) : QString()});
    }
    // The blank last row stands for the place after the last file.
    new QTreeWidgetItem(m_pList, {QString(), QString(), QString()});
}

// -1 means that no row is selected; OnAdd, OnRemove and UpdateButtons treat it as row 0.
int CScrSchedDiagDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.front());
}

void CScrSchedDiagDlg::SelectRow(int row) {
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (!item) return;
    m_pList->clearSelection();
    item->setSelected(true);
    m_pList->setCurrentItem(item);
    m_pList->scrollToItem(item);
}

// Inserts before the selected row and moves the selection one down, so that repeated adds keep
// their order. With files A and B and row 1 selected, adding C gives A, C, B with B selected. On
// the blank last row the file is appended.
void CScrSchedDiagDlg::OnAdd() {
    const size_t count = Shown().files.size();
    const size_t at = std::min<size_t>(static_cast<size_t>(std::max(SelectedRow(), 0)), count);
    const QString chosen = m_pChooser->currentText().trimmed();
    if (chosen.isEmpty()) return;
    Shown().files.insert(Shown().files.begin() + static_cast<std::ptrdiff_t>(at),
                         CFileSpec(CStr::FromQString(chosen)));
    FillList();
    SelectRow(static_cast<int>(at) + 1);
    UpdateButtons();
}

// Keeping the row number selects the file that followed the removed one. After the second of two
// files goes, row 1 is the blank row, where a further call erases nothing.
void CScrSchedDiagDlg::OnRemove() {
    auto& files = Shown().files;
    if (files.empty()) return;
    const size_t at = static_cast<size_t>(std::max(SelectedRow(), 0));
    if (at < files.size()) files.erase(files.begin() + static_cast<std::ptrdiff_t>(at));
    FillList();
    SelectRow(static_cast<int>(at));
    UpdateButtons();
}

void CScrSchedDiagDlg::OnRemoveAll() {
    if (Shown().files.empty()) return;
    // With no askYesNo hook the list is emptied without a question.
    if (m_Hooks.askYesNo && !m_Hooks.askYesNo(kMsgRemoveAll)) return;
    Shown().files.clear();
    FillList();
    SelectRow(0);
    UpdateButtons();
}

void CScrSchedDiagDlg::OnPromptChanged() {
    m_uiPromptEnabled = m_pPrompt->isChecked() ? 1 : 0;
    Shown().promptEnabled = m_uiPromptEnabled;
    m_pMinutes->setEnabled(m_uiPromptEnabled != 0);
}

void CScrSchedDiagDlg::OnMinutesChanged() {
    const QVariant value = m_pMinutes->currentData();
    // A blank box has no data; the stored minutes then stay as they are.
    if (!value.isValid()) return;
    m_uiPromptMinutes = static_cast<uint16_t>(value.toInt());
    Shown().promptMinutes = m_uiPromptMinutes;
}

void CScrSchedDiagDlg::UpdateButtons() {
    const size_t p = static_cast<size_t>(std::max(SelectedRow(), 0));
    // The blank last row has index files.size(), so Remove is off there and also for an empty
    // list.
    m_pRemove->setEnabled(p < Shown().files.size());
    m_pRemoveAll->setEnabled(!Shown().files.empty());
}

// Both day values are stored whichever frequency is shown, disabled boxes included.
void CScrSchedDiagDlg::CommitPage() {
    StoreShown();
    m_Record.SetWeekDay(static_cast<uint16_t>(m_pWeekDay->currentData().toInt()));
    m_Record.SetMonthDay(static_cast<uint16_t>(m_pMonthDay->currentData().toInt()));
    for (int n = 0; n < CScrScheduleDiagnosticData::kEntries; ++n) m_Record.SetRunFlag(n, false);
}

// The record must be complete before the base class ends exec(), since the caller goes on with it
// as soon as exec() returns.
void CScrSchedDiagDlg::accept() {
    CommitPage();
    QDialog::accept();
}

void RegisterScheduleEditor() {
    // The handler answers true only for OK; the dialog, and with it the reference to the record,
    // ends with the call.
    CScrScheduleDiagnosticData::SetEditDialog([](CScrScheduleDiagnosticData& record) {
        CScrSchedDiagDlg dlg(record, DefaultHooks(record.GetInstrumentKind()),
                             QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    });
}
