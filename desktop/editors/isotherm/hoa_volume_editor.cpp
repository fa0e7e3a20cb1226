/*
 * Edits a list of adsorbed quantities in a one-column grid, with a second small dialog that asks
 * for a range to fill. The list dialog works on the caller's vector in place: commands change it
 * through m_list, and FillGrid then redraws every row from m_quantities. An edited cell takes the
 * reverse path through itemChanged and OnCellChanged, with m_filling keeping the two directions
 * apart. Commands that act on the list first call CommitTyped, so that an open cell counts. Since
 * edits land at once, OK only has to check for errors, while Cancel copies the starting list back.
 */
#include "desktop/editors/isotherm/hoa_volume_editor.h"

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/reporttypes/shared/value_formats.h"

namespace {

// Numbers of the texts in the string resources. The column heading, its hint and the two file
// warnings are formats that take one argument and go through VolFormat; the others are shown as
// they stand.
constexpr unsigned kVolTxtQuantityEditor = 7148;
constexpr unsigned kVolTxtQuantityColumn = 7151;
constexpr unsigned kVolTxtQuantityHint = 7153;
constexpr unsigned kVolTxtClear = 7143;
constexpr unsigned kVolTxtFileUnopened = 7192;
constexpr unsigned kVolTxtFileUnread = 7193;
constexpr unsigned kVolTxtExportTitle = 7202;
// The import's title has its own number: the one beside the export's names another message.
constexpr unsigned kVolTxtImportTitle = 7210;
constexpr unsigned kVolTxtFillRange = 7167;
constexpr unsigned kVolTxtInsert = 7168;
constexpr unsigned kVolTxtDelete = 7169;
constexpr unsigned kVolTxtAppend = 7170;
constexpr unsigned kVolTxtExport = 7171;
constexpr unsigned kVolTxtImport = 7172;
constexpr unsigned kVolTxtRangeTitle = 7173;
constexpr unsigned kVolTxtRangeFirst = 7174;
constexpr unsigned kVolTxtRangeLast = 7175;
constexpr unsigned kVolTxtRangePoints = 7176;
constexpr unsigned kVolTxtCorrectMarked = 1713;

QString VolQ(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// Puts the argument into the format text of the given number: the unit's name for the column
// heading and hint, the file's name for the warnings.
QString VolFormat(unsigned id, const QString& argument) {
    return CStr(LoadFormat(id) % CStr::FromQString(argument).ToWide()).ToQString();
}

QString VolEditText(double value) {
    return DVolumeAds(value).FormatEdit().ToQString();
}

// A typed quantity in base units; false when the text is not one number.
bool VolParseQuantity(const QString& text, double& value) {
    // Only the blanks around the text are dropped. The range is not checked here: TakeFields tests
    // it itself, and a grid cell leaves it to the list's IsInError.
    return DVolumeAds::Formatter().ParseText(CStr::FromQString(text.trimmed()), nullptr, value);
}

// Where quantity and list files are kept: the data folder the directory table names for them.
QString VolFilesFolder() {
    constexpr int32_t kListCategory = 7;
    CFileSubsystem* files = GetFileSubsystem();
    // An empty result leaves QFileDialog to choose its own starting folder, so a missing directory
    // entry does not stop an export or import.
    if (!files || !files->HasDirectoryInfo(kListCategory)) return QString();
    return files->GetDirectoryInfo(kListCategory).GetBrowseLocation().ToQString();
}

// An empty style sheet takes the mark away again, so callers pass the state of each field on every
// check, not just the bad ones.
void VolMarkError(QWidget* w, bool error) {
    w->setStyleSheet(error ? QStringLiteral("background-color: #ffc0c0;") : QString());
}

}  // namespace

// ---- the range dialog

CHOAVolumeRangeEditor::CHOAVolumeRangeEditor(QWidget* parent, double first, double last,
                                             uint16_t points)
    : QDialog(parent), m_first(first), m_last(last), m_points(points) {
    setWindowTitle(VolQ(kVolTxtRangeTitle));
    auto* grid = new QGridLayout(this);
    // The labels, the texts and m_fields run in the same order as the control ids from kFirst, so
    // field i has the id 170 + i; the number of points is i = 2, id 172.
    const unsigned labels[] = {kVolTxtRangeFirst, kVolTxtRangeLast, kVolTxtRangePoints};
    const QString texts[] = {VolEditText(first), VolEditText(last),
                             UINVolumePoints::Formatter().FormatEditText(points).ToQString()};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(VolQ(labels[i]), this), i, 0);
        m_fields[i] = new QLineEdit(texts[i], this);
        m_fields[i]->setObjectName(QStringLiteral("ctl%1").arg(kFirst + i));
        grid->addWidget(m_fields[i], i, 1);
    }
    for (int i = 0; i < 2; ++i) {
        auto* units = new QLabel(DVolumeAds::Formatter().GetUnitsText().ToQString(), this);
        units->setObjectName(QStringLiteral("ctl%1").arg(kFirstUnits + i));
        grid->addWidget(units, i, 2);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so OK runs the override below and the dialog stays open while
    // TakeFields refuses.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 3, 0, 1, 3);
}

QLineEdit* CHOAVolumeRangeEditor::Field(int id) const {
    // The ids of the unit labels, 173 and 174, lie past kPoints and give null like any other id
    // outside the three fields.
    return id >= kFirst && id <= kPoints ? m_fields[id - kFirst] : nullptr;
}

bool CHOAVolumeRangeEditor::TakeFields() {
    // The errors are gathered afresh on each attempt and all three fields are tested before
    // anything is returned, so one press of OK marks every bad field and clears those that were
    // mended.
    m_errors.clear();
    double first = 0, last = 0;
    const TFormatter<double>& f = DVolumeAds::Formatter();
    // Each end must be a quantity the list can hold (below the type's maximum): a fill that
    // reached 10000 would leave its last quantity in error.
    auto refused = [&f](const QLineEdit* field, double& value) {
        return !VolParseQuantity(field->text(), value) || !f.IsInRange(value) ||
               !CHOAVolumeList::Holds(value);
    };
    if (refused(m_fields[0], first)) m_errors.insert(kFirst);
    if (refused(m_fields[1], last)) m_errors.insert(kLast);
    // The first quantity must not exceed the last: both are marked while it does.
    if (m_errors.empty() && first > last) m_errors.insert({kFirst, kLast});
    uint16_t points = 0;
    const TFormatter<uint16_t>& pf = UINVolumePoints::Formatter();
    if (!pf.ParseText(CStr::FromQString(m_fields[2]->text().trimmed()), nullptr, points) ||
        !pf.IsInRange(points))
        m_errors.insert(kPoints);
    // The members change only after this point, when no field is in error, so the getters keep
    // their previous values after a refused OK.
    for (int i = 0; i < 3; ++i) VolMarkError(m_fields[i], IsInError(kFirst + i));
    if (!m_errors.empty()) return false;
    m_first = first;
    m_last = last;
    m_points = points;
    return true;
}

void CHOAVolumeRangeEditor::accept() {
    if (TakeFields()) QDialog::accept();
}

// ---- the list dialog

CHOAVolumeEditor::CHOAVolumeEditor(QWidget* parent, std::vector<double>& quantities)
    : QDialog(parent), m_quantities(quantities), m_starting(quantities), m_list(quantities) {
    // m_starting was copied in the initializer list, before an empty list is given its default
    // below, so Cancel hands even an empty list back empty.
    setWindowTitle(VolQ(kVolTxtQuantityEditor));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setObjectName(QStringLiteral("hoaQuantities"));
    const QString units = DVolumeAds::Formatter().GetUnitsText().ToQString();
    auto* header = new QTableWidgetItem(VolFormat(kVolTxtQuantityColumn, units));
    header->setToolTip(VolFormat(kVolTxtQuantityHint, units));
    m_grid->setHorizontalHeaderItem(0, header);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_controls.emplace_back(kGrid, m_grid);
    layout->addWidget(m_grid);
    auto button = [this](int id, unsigned text, QLayout* row) {
        auto* b = new QPushButton(VolQ(text), this);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        // Push buttons in a dialog are auto-default in Qt, which would let the Enter key set off
        // one of these commands while the analyst is working in the list.
        b->setAutoDefault(false);
        row->addWidget(b);
        m_controls.emplace_back(id, b);
        return b;
    };
    auto* rows = new QHBoxLayout;
    connect(button(kInsert, kVolTxtInsert, rows), &QPushButton::clicked, this,
            [this] { OnInsert(); });
    connect(button(kDelete, kVolTxtDelete, rows), &QPushButton::clicked, this,
            [this] { OnDelete(); });
    connect(button(kClear, kVolTxtClear, rows), &QPushButton::clicked, this, [this] { OnClear(); });
    connect(button(kAppend, kVolTxtAppend, rows), &QPushButton::clicked, this,
            [this] { OnAppend(); });
    layout->addLayout(rows);
    auto* files = new QHBoxLayout;
    connect(button(kFillRange, kVolTxtFillRange, files), &QPushButton::clicked, this,
            [this] { OnFillRange(); });
    connect(button(kExport, kVolTxtExport, files), &QPushButton::clicked, this,
            [this] { OnExportQuantities(); });
    connect(button(kImport, kVolTxtImport, files), &QPushButton::clicked, this,
            [this] { OnImportQuantities(); });
    layout->addLayout(files);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    // QTableWidget emits itemChanged for changes made by code as well. Without the m_filling test,
    // each setText or setBackground in FillGrid would enter OnCellChanged, which calls FillGrid
    // again.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item) OnCellChanged(item->row());
    });
    if (m_quantities.empty()) m_list.ResetToDefault();
    FillGrid();
}

QWidget* CHOAVolumeEditor::Control(int id) const {
    for (const auto& [i, w] : m_controls)
        if (i == id) return w;
    return nullptr;
}

// Asks the list about each quantity afresh instead of reading the grid's colours, so the answer
// does not depend on the last redraw.
bool CHOAVolumeEditor::HasErrors() const {
    for (size_t n = 0; n < m_list.GetCount(); ++n)
        if (m_list.IsInError(n)) return true;
    return false;
}

// Redraws the grid from m_quantities and must follow every change to the list. All rows are gone
// over, because a change to one quantity can put another out of order.
void CHOAVolumeEditor::FillGrid() {
    m_filling = true;
    if (m_quantities.empty()) m_list.ResetToDefault();
    // The row is read before setRowCount, which can remove it, and is cut to the new last row
    // below: with row 4 current and four rows left, row 3 becomes current. With no current cell,
    // currentRow is -1 and row 0 is taken.
    const int focus = std::max(0, m_grid->currentRow());
    m_grid->setRowCount(static_cast<int>(m_quantities.size()));
    for (size_t n = 0; n < m_quantities.size(); ++n) {
        const int r = static_cast<int>(n);
        QTableWidgetItem* item = m_grid->item(r, 0);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(r, 0, item);
        }
        item->setText(VolEditText(m_quantities[n]));
        // A quantity out of order or out of range is shown in error until it is mended.
        item->setBackground(m_list.IsInError(n) ? QBrush(QColor(255, 192, 192)) : QBrush());
        m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r + 1)));
    }
    m_grid->setCurrentCell(std::min(focus, m_grid->rowCount() - 1), 0);
    // Mirrors the rule in OnDelete that the last row stays.
    if (QWidget* del = Control(kDelete)) del->setEnabled(m_grid->rowCount() > 1);
    m_filling = false;
}

void CHOAVolumeEditor::OnCellChanged(int row) {
    if (row < 0 || static_cast<size_t>(row) >= m_quantities.size()) return;
    double v = CHOAVolumeList::kDefault;
    // The default is set again so that it holds whatever a failed parse left in v; text that is
    // not a number thus becomes the default quantity.
    if (!VolParseQuantity(m_grid->item(row, 0)->text(), v)) v = CHOAVolumeList::kDefault;
    m_quantities[static_cast<size_t>(row)] = CHOAVolumeList::Stored(v);
    FillGrid();
}

void CHOAVolumeEditor::CommitTyped() {
    // A quantity still being typed in its cell is the list's before any command acts on the list
    // (a button pressed from the keyboard, or one that takes no focus, leaves the cell open).
    const QModelIndex at = m_grid->currentIndex();
    // For a cell being edited, indexWidget returns its open editor; null means that nothing is
    // being typed.
    QWidget* editor = at.isValid() ? m_grid->indexWidget(at) : nullptr;
    if (!editor) return;
    QAbstractItemDelegate* delegate = m_grid->itemDelegateForIndex(at);
    // The commit comes before the close: it writes the text into the item, whose itemChanged
    // signal carries it through OnCellChanged into m_quantities. NoHint closes the editor without
    // moving on to another cell.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CHOAVolumeEditor::OnInsert() {
    CommitTyped();
    // With no current cell the insertion is made at row 0. When the list refuses the row, nothing
    // has changed and the grid is left alone.
    if (m_list.InsertRow(static_cast<size_t>(std::max(0, m_grid->currentRow())))) FillGrid();
}

void CHOAVolumeEditor::OnDelete() {
    CommitTyped();
    // The last row stays: a list always holds one quantity.
    if (m_grid->rowCount() <= 1) return;
    // FillGrid keeps the row number, so the quantity that followed the deleted one becomes current
    // and repeated deletes work downwards.
    m_list.DeleteRow(static_cast<size_t>(std::max(0, m_grid->currentRow())));
    FillGrid();
}

void CHOAVolumeEditor::OnClear() {
    CommitTyped();
    m_list.ResetToDefault();
    FillGrid();
}

void CHOAVolumeEditor::OnAppend() {
    CommitTyped();
    if (m_list.AppendRow()) {
        FillGrid();
        // FillGrid returns to the row that was current before, so the move to the new last row has
        // to come after it.
        m_grid->setCurrentCell(m_grid->rowCount() - 1, 0);
    }
}

void CHOAVolumeEditor::OnFillRange() {
    CommitTyped();
    // Work is done on copies, so a cancelled dialog leaves the remembered range alone. The first
    // fill in this dialog offers the default quantity for both ends and 10 points.
    double first = m_rangeFirst, last = m_rangeLast;
    uint16_t points = m_rangePoints;
    bool ok = false;
    if (m_rangeRunner) {
        ok = m_rangeRunner(this, first, last, points);
    } else {
        CHOAVolumeRangeEditor range(this, first, last, points);
        ok = range.exec() == QDialog::Accepted;
        first = range.GetFirst();
        last = range.GetLast();
        points = range.GetPoints();
    }
    if (!ok) return;
    m_rangeFirst = first;
    m_rangeLast = last;
    m_rangePoints = points;
    m_list.FillRange(first, last, points);
    FillGrid();
    // Focus goes back from the button to the grid, so the filled quantities can be edited from the
    // keyboard.
    m_grid->setFocus();
}

bool CHOAVolumeEditor::OnExportQuantities() {
    CommitTyped();
    std::string path;
    if (m_chooser) {
        path = m_chooser(this, true);
    } else {
        path = QFileDialog::getSaveFileName(this, VolQ(kVolTxtExportTitle), VolFilesFolder(),
                                            QStringLiteral("*.QNT"), nullptr,
                                            QFileDialog::DontUseNativeDialog)
                   .toStdString();
    }
    // An empty path means the choice was cancelled; the caller gets false for that as for a file
    // that does not open.
    if (path.empty()) return false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = QByteArray::fromStdString(WriteHOAQuantityFile(m_quantities));
    // A write that takes fewer bytes than were given, or returns -1, counts as failure.
    return file.write(bytes) == bytes.size();
}

bool CHOAVolumeEditor::OnImportQuantities() {
    std::string path;
    if (m_chooser) {
        path = m_chooser(this, false);
    } else {
        path = QFileDialog::getOpenFileName(this, VolQ(kVolTxtImportTitle), VolFilesFolder(),
                                            QStringLiteral("*.QNT"), nullptr,
                                            QFileDialog::DontUseNativeDialog)
                   .toStdString();
    }
    if (path.empty()) return false;
    const QString name = QString::fromStdString(path);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        CLogMessage().ShowWarning(CStr::FromQString(VolFormat(kVolTxtFileUnopened, name)), this);
        return false;
    }
    setWindowTitle(name);
    // The list is reset only once the file is open, so a cancelled choice or a file that does not
    // open leaves the quantities as they were.
    m_list.ResetToDefault();
    // A list of quantities is small: more than a thousand numbers' worth of text is not read.
    const QByteArray bytes = file.read(1 << 20);
    // QFile reports a failed read through its error state and may still return some bytes, so the
    // state is tested apart from the parsing.
    bool failed = file.error() != QFileDevice::NoError;
    // A quantity the list cannot hold ends the read as damage does.
    if (!ReadHOAQuantityFile(bytes.toStdString(), m_list)) failed = true;
    // The grid is redrawn before any warning, so that it shows what the list holds after the read
    // while the message is up.
    FillGrid();
    if (failed) {
        CLogMessage().ShowWarning(CStr::FromQString(VolFormat(kVolTxtFileUnread, name)), this);
        return false;
    }
    return true;
}

void CHOAVolumeEditor::accept() {
    // The open cell is taken first, so its quantity is part of the error check.
    CommitTyped();
    if (HasErrors()) {
        CLogMessage().ShowWarning(CStr::CStrFromResource(kVolTxtCorrectMarked), this);
        return;
    }
    QDialog::accept();
}

// Undoes every command since the dialog opened, imports and fills included. Qt also calls reject
// for the Escape key and the window's close button.
void CHOAVolumeEditor::reject() {
    m_quantities = m_starting;
    QDialog::reject();
}
