/*
 * Builds the windows that add, remove, configure, calibrate and watch the degas units of a
 * CHalviconChain, and reads degas conditions from a chosen file. The dialogs collect and check
 * input, then hand the work to the chain, the unit's system, the calibration or the unit's
 * operation front end (CComHLVOpFE). The status window runs the other way: port states, names and
 * pressures come in through its sinks, and the last code of each port decides which commands its
 * buttons offer. Dialogs that set WA_DeleteOnClose must be created on the heap, because closing
 * destroys them.
 */
#include "desktop/prep/halvicon/hlv_views.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "desktop/core/app_paths.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/installed_ini.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_chain_config.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_unit.h"
#include "desktop/prep/halvicon/hlv_value_fields.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/value_formats.h"
#include "platform/desktop/dialog_template.h"

namespace {

using NHLVFields::FieldLabel;
using NHLVFields::FieldValue;
using NHLVFields::ValueField;

// Turns a message id into text for captions and titles whose message takes no arguments; messages
// with arguments are filled through LoadFormat and % where they are used.
QString ViewText(unsigned id) {
    return CStr(LoadFormat(id)).ToQString();
}

constexpr unsigned kMsgAddTitle = 8553;
constexpr unsigned kMsgRemoveTitle = 8554;
// Takes four arguments in this order: installation name, its folder, the serial number, and the
// installation name again.
constexpr unsigned kMsgSerialUsed = 8414;
// Takes the unit number counted from 1, then the serial text.
constexpr unsigned kMsgRemoveItem = 8538;

// The serial number as a stream read of a whole number takes it: leading blanks, a sign, the
// digits up to the first other character; 0 when the text does not begin with a number.
long SerialNumber(const std::string& text) {
    // The read stops at the first character that is not a digit, so "00417", "417" and " 417-B"
    // all give 417 and count as the same unit, while "B417" gives 0.
    std::istringstream in(text);
    long n = 0;
    // A number too large for a long also fails the read. The stream then leaves the type's limit
    // in n, so returning n would make two different overlong serials look equal; 0 keeps them out
    // of the comparison.
    if (!(in >> n)) return 0;
    return n;
}
constexpr unsigned kMsgStatusTitle = 8548;
constexpr unsigned kMsgPressures = 8545;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Add and remove

CHLVAddDialog::CHLVAddDialog(CHalviconChain& chain, QWidget* parent)
    : QDialog(parent), m_Chain(chain) {
    // Qt defers this deletion to the event loop, which is why OnOk can still use m_Chain after it
    // has called close().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HalviconAddDialog"));
    setWindowTitle(ViewText(kMsgAddTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Serial number:"), this));
    m_pSerial = new QLineEdit(this);
    m_pSerial->setMaxLength(64);
    layout->addWidget(m_pSerial);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK starts disabled because textChanged is not sent for the initially empty field. The
    // handler trims as OnOk does, so a serial of blanks alone never enables it.
    ok->setEnabled(false);
    connect(m_pSerial, &QLineEdit::textChanged,
            [ok](const QString& t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Fills m_Used with one entry per serial number, in the order of the chain's installation files. A
// number met again in a later file is dropped, so the entry keeps the first file that has it, and
// that is the one OnOk names.
bool CHLVAddDialog::CollectUsedSerials() {
    m_Used.clear();
    // Kept aside rather than returned at once, so that the files the chain knows are still read
    // when the list is missing.
    const bool listed = FindInstalledIniFiles().done;
    for (const std::string& path : m_Chain.InstallationFiles()) {
        const CProfileFile profile(CStr::FromUtf8(path));
        for (int unit = 1; unit <= CHalviconChain::kMaxUnits; ++unit) {
            CStr text;
            profile.ReadString(HalviconSection(unit), CStr(u"Serial"), text, 64, CStr());
            const long number = SerialNumber(text.ToUtf8());
            const bool known =
                std::any_of(m_Used.begin(), m_Used.end(),
                            [number](const SUsedSerial& u) { return u.number == number; });
            // A missing or non-numeric serial reads as 0 and is left out; otherwise the empty unit
            // sections would all count as one used serial.
            if (number > 0 && !known) m_Used.push_back({number, path});
        }
    }
    return listed;
}

// Opens the dialog in place of a plain show(): without this call m_Used stays empty and OnOk would
// find no serial in use.
void CHLVAddDialog::ShowAndCollect() {
    show();
    // Without the list the other installations' units cannot be checked: the user is told, and
    // may still add a unit that none of this program's own units has.
    if (!CollectUsedSerials()) CLogMessage().ShowWarningId(kMsgNoInstallationList);
}

// Compares by number but passes the trimmed text on. With 417 in m_Used, typing "0417" is refused;
// with no match, AddUnit receives "0417" just as typed, leading zero included.
void CHLVAddDialog::OnOk() {
    const std::string serial = m_pSerial->text().trimmed().toStdString();
    if (serial.empty()) return;
    // A serial number that a unit of this or another installation on this computer already has
    // would give two programs the same unit: the first installation that has it is named.
    const long number = SerialNumber(serial);
    for (const SUsedSerial& used : m_Used) {
        // Serials without a positive number cannot be compared and pass through the loop, so
        // "B417" goes to the chain without a duplicate check.
        if (number <= 0 || used.number != number) continue;
        const QFileInfo ini(QString::fromStdString(used.iniFile));
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kMsgSerialUsed) % CStr::FromQString(ini.completeBaseName()) %
                 CStr::FromQString(ini.absolutePath()) % static_cast<int>(number) %
                 CStr::FromQString(ini.completeBaseName())));
        return;  // the dialog stays open
    }
    // The dialog closes first: the chain is no longer busy with it when the unit starts.
    close();
    m_Chain.AddUnit(serial);
}

CHLVRemoveDialog::CHLVRemoveDialog(CHalviconChain& chain, QWidget* parent)
    : QDialog(parent), m_Chain(chain) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HalviconRemoveDialog"));
    setWindowTitle(ViewText(kMsgRemoveTitle));
    auto* layout = new QVBoxLayout(this);
    m_pList = new QListWidget(this);
    layout->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* remove = buttons->addButton(tr("&Remove"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("HalviconRemoveUnit"));
    layout->addWidget(buttons);
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Fill();
}

// Lists units from the stored settings rather than from the running systems, so a unit that has a
// serial but no system can be removed too. Without settings the list stays empty and OnRemove does
// nothing.
void CHLVRemoveDialog::Fill() {
    m_pList->clear();
    if (!m_Chain.Host().settings) return;
    for (int slot = 0; slot < CHalviconChain::kMaxUnits; ++slot) {
        CStr serial;
        // Slots count from 0 and settings sections from 1: slot 0 is read from HalviconSection(1)
        // and listed as unit 1.
        m_Chain.Host().settings->ReadString(HalviconSection(slot + 1), CStr(u"Serial"), serial, 512,
                                            CStr());
        if (serial.IsEmpty()) continue;
        // A unit that runs something is not offered: its samples would be left half-degassed
        // with nothing to finish them.
        if (CInstrumentSystem941* system = FindHalviconSystem(slot))
            if (system->GetInstConfig()->IsInUse()) continue;
        auto* item = new QListWidgetItem(
            CStr(LoadFormat(kMsgRemoveItem) % (slot + 1) % serial).ToQString(), m_pList);
        // The slot travels with the item because skipped slots make rows and slots differ: with
        // units in slots 0 and 2 only, row 1 stands for slot 2.
        item->setData(Qt::UserRole, slot);
    }
    if (m_pList->count() > 0) m_pList->setCurrentRow(0);
}

void CHLVRemoveDialog::OnRemove() {
    QListWidgetItem* item = m_pList->currentItem();
    if (!item) return;
    // Read before close(), while the list item is certain to exist.
    const int slot = item->data(Qt::UserRole).toInt();
    // The dialog goes first: the chain is no longer busy with it while the unit goes.
    close();
    if (slot >= CHalviconChain::kMaxUnits) return;
    // A unit with a system is removed through that system. The return matters, since the pointer
    // is dead after Remove(); RemoveUnit below serves slots for which no system was found.
    if (CInstrumentSystem941* system = FindHalviconSystem(slot)) {
        system->Remove();  // deletes the system
        return;
    }
    m_Chain.RemoveUnit(slot);  // its connect menu goes with it
}

// ---------------------------------------------------------------------------------------------
// Configuration dialog

CHLVConfigDialog::CHLVConfigDialog(CInstConfig941& config, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HalviconConfigDialog"));
    setWindowTitle(CStr(LoadFormat(kMsgTitle) % CStr::FromUtf8(config.GetTitle())).ToQString());
    auto* layout = new QVBoxLayout(this);
    // The common configuration's three descriptions: the first two empty, the third the
    // program's name.
    const QString descriptions[] = {QString(), QString(), GetProgramName().ToQString()};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(descriptions[i], this);
        label->setObjectName(QStringLiteral("HalviconConfigDescription%1").arg(i + 1));
        layout->addWidget(label);
    }
    auto* serial = new QLabel(QString::fromStdString(config.GetSerialNumber()), this);
    serial->setObjectName(QStringLiteral("HalviconConfigSerial"));
    layout->addWidget(serial);
    // The places of the calibration's summary: the pressure offset and scale with their dates,
    // the dates of the vacuum gauge and of the servo valve. The calibration fills them in as a
    // holder of the configuration.
    auto* form = new QFormLayout();
    // Pairs each calibration field id with its row label; the id is set on the value label as its
    // control id, which links the field to its place.
    const struct {
        unsigned id;
        const char* label;
    } places[] = {{CCalData941::kFieldOffsetDate, "Pressure offset calibrated:"},
                  {CCalData941::kFieldOffset, "Pressure offset:"},
                  {CCalData941::kFieldScaleDate, "Pressure scale calibrated:"},
                  {CCalData941::kFieldScale, "Pressure scale:"},
                  {CCalData941::kFieldVacuumDate, "Vacuum gauge calibrated:"},
                  {CCalData941::kFieldServoDate, "Servo valve calibrated:"}};
    for (const auto& place : places) {
        auto* value = new QLabel(this);
        SetControlId(value, static_cast<int>(place.id));
        form->addRow(tr(place.label), value);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pRemove = buttons->addButton(tr("&Remove Unit"), QDialogButtonBox::ActionRole);
    m_pRemove->setObjectName(QStringLiteral("HalviconConfigRemove"));
    m_pRemove->setEnabled(!config.IsInUse());
    layout->addWidget(buttons);
    connect(m_pRemove, &QPushButton::clicked, this, [this] {
        // Set before accept(), because accept() emits its signals at once and a listener asking
        // RemoveRequested() must already see the answer. OK also accepts, but leaves the flag
        // false.
        m_fRemove = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    config.NotifyAddConfigFields(this);
    AttachFields();
}

CHLVConfigDialog::~CHLVConfigDialog() {
    // The fields let go of their controls before the window takes them down.
    DetachAllFields();
}

// ---------------------------------------------------------------------------------------------
// Calibration dialogs

CHLVCalDialog::CHLVCalDialog(EKind kind, CCalSystemHLV& calibration, const CInstConfig941& config,
                             CComHLVOpFE* fe, QWidget* parent)
    : QDialog(parent), m_eKind(kind), m_Calibration(calibration), m_pFE(fe) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kind == kPressureScale ? QStringLiteral("HalviconCalPressureDialog")
                                         : QStringLiteral("HalviconCalVacuumDialog"));
    setWindowTitle(CStr(LoadFormat(kind == kPressureScale ? kMsgPressureTitle : kMsgVacuumTitle) %
                        CStr::FromUtf8(config.GetTitle()))
                       .ToQString());
    auto* layout = new QVBoxLayout(this);
    // Only the pressure scale offers a choice. For the vacuum level m_pReset and m_pScale stay
    // null, so later code tests them before use.
    if (kind == kPressureScale) {
        m_pReset = new QRadioButton(tr("Reset to &nominal"), this);
        m_pReset->setObjectName(QStringLiteral("HalviconCalReset"));
        m_pScale = new QRadioButton(tr("&Scale to pressure"), this);
        m_pScale->setObjectName(QStringLiteral("HalviconCalScale"));
        m_pScale->setChecked(true);
        layout->addWidget(m_pReset);
        layout->addWidget(m_pScale);
    }
    auto* row = new QHBoxLayout();
    // Format() depends on m_eKind, which the initialiser list has already set. The same formatter
    // gives the default text, the units, the rounding and the range check.
    m_pField = new QLineEdit(Format().FormatEditText(Format().GetDefault()).ToQString(), this);
    m_pField->setObjectName(QStringLiteral("HalviconCalValue"));
    row->addWidget(m_pField);
    row->addWidget(new QLabel(Format().GetUnitsText().ToQString(), this));
    m_pRead = new QPushButton(tr("&Read"), this);
    m_pRead->setObjectName(QStringLiteral("HalviconCalRead"));
    row->addWidget(m_pRead);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    if (m_pScale)
        connect(m_pScale, &QRadioButton::toggled, this, [this](bool on) {
            // The two radio buttons share a parent and so exclude each other: choosing the reset
            // switches m_pScale off, which disables the field and Read, as a reset uses no value.
            m_pField->setEnabled(on);
            m_pRead->setEnabled(on);
        });
    connect(m_pRead, &QPushButton::clicked, this, [this] {
        // Without a front end Read does nothing, though a value can still be typed. With one, the
        // request only asks; the value comes back through OnPressureReading or
        // OnVacuumGaugeReading.
        if (!m_pFE) return;
        if (m_eKind == kPressureScale)
            m_pFE->ReqPressure(this);
        else
            m_pFE->ReqVacuumGauge(this);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

const TFormatter<double>& CHLVCalDialog::Format() const {
    return m_eKind == kPressureScale ? DCalPressure1000Scale::Formatter()
                                     : DHLVCalVacuum::Formatter();
}

// The notify interface delivers both kinds of reading, so each handler takes only the one that
// matches this dialog. A vacuum reading must not land in a pressure field.
void CHLVCalDialog::OnPressureReading(float pressure) {
    if (m_eKind == kPressureScale) TakeReading(pressure);
}

void CHLVCalDialog::OnVacuumGaugeReading(float vacuum) {
    if (m_eKind == kVacuumLevel) TakeReading(vacuum);
}

void CHLVCalDialog::TakeReading(float value) {
    const TFormatter<double>& f = Format();
    // The reading as the field shows it; a value beyond the field's range is not taken.
    const double shown = f.RoundToDisplayPrecision(static_cast<double>(value));
    if (std::isfinite(shown) && f.IsInRange(shown)) {
        m_pField->setText(f.FormatEditText(shown).ToQString());
        return;
    }
    // A refused reading leaves the field's text as it was.
    CLogMessage().PostNote(
        CStr(LoadFormat(m_eKind == kPressureScale ? kMsgPressureOutOfRange : kMsgVacuumOutOfRange) %
             f.FormatEditText(shown) % f.GetUnitsText()));
}

// Checks the entry and applies the calibration for this dialog's kind. Text that does not parse or
// lies out of range brings a warning and keeps the dialog open.
void CHLVCalDialog::OnOk() {
    const TFormatter<double>& f = Format();
    const bool reset = m_pReset && m_pReset->isChecked();
    double value = 0;
    // A reset skips parsing altogether, so whatever is left in the disabled field cannot block it;
    // value then stays 0 and goes along with choice 0.
    if (!reset && (!f.ParseText(CStr::FromQString(m_pField->text()), nullptr, value) ||
                   !f.IsInRange(value))) {
        CLogMessage().ShowWarning(CStr(
            LoadFormat(m_eKind == kPressureScale ? kMsgPressureOutOfRange : kMsgVacuumOutOfRange) %
            CStr::FromQString(m_pField->text()) % f.GetUnitsText()));
        return;
    }
    if (m_eKind == kPressureScale)
        m_Calibration.ApplyPressureScale(reset ? 0 : 1, value);
    else
        m_Calibration.ApplyVacuumLevel(value);
    accept();
}

// ---------------------------------------------------------------------------------------------
// Status window

CHLVStatusView::CHLVStatusView(const CInstConfig941& config, CInstrumentHLV& unit, QWidget* parent)
    : QWidget(parent, Qt::Window), m_Unit(unit) {
    setObjectName(QStringLiteral("HLVStatusWindow"));
    setWindowTitle(
        CStr(LoadFormat(kMsgStatusTitle) % CStr::FromUtf8(config.GetName())).ToQString());
    auto* layout = new QVBoxLayout(this);
    m_pPressures = new QLabel(this);
    layout->addWidget(m_pPressures);
    m_pTable = new QTableWidget(6, 6, this);
    m_pTable->setHorizontalHeaderLabels(
        {tr("Port"), tr("Sample"), tr("State"), QString(), QString(), QString()});
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int p = 0; p < 6; ++p) {
        const auto i = static_cast<size_t>(p);
        m_pTable->setItem(p, kPort, new QTableWidgetItem(QString::number(p + 1)));
        m_pTable->setItem(p, kSample, new QTableWidgetItem());
        m_pTable->setItem(p, kState, new QTableWidgetItem());
        // Makes one command button for row p, disabled until a state arrives. Its control id is
        // the base plus the port index: for the third port (p = 2) Cancel is 102, Skip 202 and
        // Hold 302.
        const auto button = [this, p](int id, unsigned caption, EColumn column) {
            auto* b = new QPushButton(ViewText(caption), m_pTable);
            SetControlId(b, id + p);
            b->setEnabled(false);
            m_pTable->setCellWidget(p, column, b);
            return b;
        };
        m_Hold[i] = button(kIdHold, kMsgHold, kHold);
        m_Skip[i] = button(kIdSkip, kMsgSkip, kSkip);
        m_Cancel[i] = button(kIdCancel, kMsgCancel, kCancel);
        connect(m_Hold[i], &QPushButton::clicked, this, [this, p] { OnHold(p); });
        connect(m_Skip[i], &QPushButton::clicked, this, [this, p] { OnSkip(p); });
        connect(m_Cancel[i], &QPushButton::clicked, this, [this, p] { OnCancel(p); });
    }
    m_pTable->horizontalHeader()->setSectionResizeMode(kSample, QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Stretch);
    layout->addWidget(m_pTable);
    const QFontMetrics fm(font());
    resize(fm.averageCharWidth() * 114, (fm.height() + fm.leading()) * 18 + 2);
    setMinimumWidth(fm.averageCharWidth() * 114);
    // Attached last, because the sink handlers write to the table items and buttons created above.
    COperHLVSnk::Attach(&unit.OperationSource());
    CManualHLVSnk::Attach(&unit.ManualSource());
}

CHLVStatusView::~CHLVStatusView() {
    // Closed first, while the members that the question's handler reads still exist; detaching
    // then stops further notifications to a window that is going away.
    CloseQuestion();
    COperHLVSnk::Detach();
    CManualHLVSnk::Detach();
}

// Stores the port's code, shows its text and derives the three buttons from it. The defaults suit
// a running step that can be skipped or cancelled but not held; the cases below list the
// exceptions.
void CHLVStatusView::OnPortState(int port, uint32_t code, const CStr& text) {
    if (port < 0 || port >= 6) return;
    const auto i = static_cast<size_t>(port);
    // OnHold reads this code to choose between holding and advancing, so it must change together
    // with the button's caption.
    m_Codes[i] = code;
    m_pTable->item(port, kState)->setText(text.ToQString());
    // What the unit accepts in each state: an idle or ended port offers nothing; a port waiting
    // to backfill is continued into the backfill; a held port can only be continued.
    bool skip = true, cancel = true, hold = false;
    unsigned caption = kMsgHold;
    switch (code) {
        case 0:
        case 1:
        case 2:
            skip = cancel = false;
            // Zero means no new caption: the disabled button keeps its last text.
            caption = 0;
            break;
        case 16:
            skip = false;
            hold = true;
            caption = kMsgBackfill;
            break;
        case 19:
            skip = cancel = false;
            hold = true;
            caption = kMsgContinue;
            break;
        // Only Cancel remains available in this state.
        case 18:
            skip = false;
            break;
        // These states offer all three commands, with the first button reading Hold.
        case 12:
        case 13:
        case 14:
            hold = true;
            break;
        default:
            break;
    }
    // Buttons are set before an open question is judged below. If code 18 arrives while a skip
    // question is open for this port, the question closes; a cancel question stays, since Cancel
    // is still offered. Code 19 closes either one.
    m_Skip[i]->setEnabled(skip);
    m_Cancel[i]->setEnabled(cancel);
    m_Hold[i]->setEnabled(hold);
    if (caption != 0) m_Hold[i]->setText(ViewText(caption));
    // A question about a step the port has left (its run ended, or it no longer offers what
    // was asked) would act on whatever runs there next: it goes, as declined.
    if (m_pQuestion && m_iQuestionPort == port && !(m_iQuestionAction == kIdSkip ? skip : cancel))
        CloseQuestion();
}

void CHLVStatusView::OnPortName(int port, const CStr& name) {
    if (port >= 0 && port < 6) m_pTable->item(port, kSample)->setText(name.ToQString());
}

void CHLVStatusView::OnCancel(int port) {
    Ask(port, kIdCancel, CStr(LoadFormat(kMsgCancelQuestion) % (port + 1)));
}

void CHLVStatusView::OnSkip(int port) {
    Ask(port, kIdSkip, CStr(LoadFormat(kMsgSkipQuestion) % (port + 1)));
}

// One question exists at a time for the whole window, so asking about another port first withdraws
// the earlier one. The answer arrives later through finished, as open() returns at once.
void CHLVStatusView::Ask(int port, int action, const CStr& text) {
    CloseQuestion();
    // The window stays live while the question is open (its states move on, a question whose
    // step is over is taken back), and it blocks only this window.
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(),
                                text.ToQString(), QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("HLVPortQuestion"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Port and action are recorded before the box opens so that OnPortState can tell whether a new
    // state makes the question pointless.
    m_pQuestion = box;
    m_iQuestionPort = port;
    m_iQuestionAction = action;
    CLogMessage().Log(text);
    connect(box, &QMessageBox::finished, this, [this, box, port, action](int answer) {
        if (m_pQuestion != box) return;  // taken back
        m_pQuestion = nullptr;
        const auto i = static_cast<size_t>(port);
        // The answer counts only if the button is still enabled when it arrives, since the port
        // may have moved on since the question was asked.
        const bool offered = action == kIdSkip ? m_Skip[i]->isEnabled() : m_Cancel[i]->isEnabled();
        CComHLVOpFE* fe = m_Unit.OperationFE();
        if (answer != QMessageBox::Yes || !offered || !fe) return;
        if (action == kIdSkip)
            fe->AdvancePort(static_cast<uint32_t>(port));
        else
            fe->CancelPort(static_cast<uint32_t>(port));
    });
    box->open();
}

// Withdraws the open question without sending a command; does nothing when there is none.
void CHLVStatusView::CloseQuestion() {
    QPointer<QMessageBox> box = Question();
    // Cleared before done(), which emits finished synchronously: the handler then sees that its
    // box is no longer the current one and returns. In the other order it would treat this as a
    // user's answer.
    m_pQuestion = nullptr;
    if (!box) return;
    box->done(QMessageBox::No);
    box->deleteLater();
}

QMessageBox* CHLVStatusView::Question() const {
    return qobject_cast<QMessageBox*>(m_pQuestion.data());
}

// Acts without asking, unlike skip and cancel. Continuing sends the same AdvancePort command that
// a confirmed skip sends.
void CHLVStatusView::OnHold(int port) {
    CComHLVOpFE* fe = m_Unit.OperationFE();
    if (!fe) return;
    // A held port, or one waiting to backfill, goes on; any other is held.
    const uint32_t code = m_Codes[static_cast<size_t>(port)];
    if (code == 16 || code == 19)
        fe->AdvancePort(static_cast<uint32_t>(port));
    else
        fe->HoldPort(static_cast<uint32_t>(port));
}

QString HLVPressureText(float value) {
    // Catches infinities as well as NaN; clamping alone would show an infinity as a believable
    // pressure at the range's limit.
    if (!std::isfinite(value)) return QStringLiteral("----");
    const TFormatter<double>& f = DPressure4::Formatter();
    const double shown = std::clamp(static_cast<double>(value), f.GetMinimum(), f.GetMaximum());
    return f.FormatDisplayText(shown).ToQString().trimmed() + QLatin1Char(' ') +
           f.GetUnitsText().ToQString();
}

void CHLVStatusView::OnVacuumGauge(float gauge, float transducer) {
    // The message takes the transducer first and the gauge second, the reverse of this method's
    // parameters.
    m_pPressures->setText(
        CStr(LoadFormat(kMsgPressures) % CStr::FromQString(HLVPressureText(transducer)) %
             CStr::FromQString(HLVPressureText(gauge)))
            .ToQString());
}

// ---------------------------------------------------------------------------------------------
// Degas conditions of a chosen file

bool LoadHLVConditions(const CFileSpec& file, CDegasCond& conditions) {
    if (file.IsEmpty() || !file.FileExists()) return false;
    if (file.MatchesExtension(CStr(u"*.SMP"))) {
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessSharedRead);
        // The part is reached through the local sample, so it is copied before the sample goes out
        // of scope. A part that is absent or of another type gives null and counts as no
        // conditions.
        auto* own = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions));
        if (!sample.IsOpen() || !own) return false;
        conditions = *own;
        return true;
    }
    // Files that do not match the sample extension are opened as degas-conditions files, and the
    // temporary object is released on return.
    std::unique_ptr<CDegasCond> own = CreateDegasCondForFile(file, kAccessSharedRead);
    if (!own || !own->IsOpen()) return false;
    conditions = *own;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Evacuate and backfill
