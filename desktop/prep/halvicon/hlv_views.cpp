#include "desktop/prep/halvicon/hlv_views.h"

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
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_chain_config.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/value_formats.h"
#include "platform/desktop/dialog_template.h"

namespace {

QString ViewText(unsigned id) {
    return CStr(LoadFormat(id)).ToQString();
}

constexpr unsigned kMsgAddTitle = 8553;
constexpr unsigned kMsgRemoveTitle = 8554;
constexpr unsigned kMsgSerialUsed = 8414;
constexpr unsigned kMsgRemoveItem = 8538;

// The serial number as a stream read of a whole number takes it: leading blanks, a sign, the
// digits up to the first other character; 0 when the text does not begin with a number.
long SerialNumber(const std::string& text) {
    std::istringstream in(text);
    long n = 0;
    if (!(in >> n)) return 0;
    return n;
}
constexpr unsigned kMsgStatusTitle = 8548;
constexpr unsigned kMsgDegasTitle = 8540;
constexpr unsigned kMsgNoFile = 8541;
constexpr unsigned kMsgNoConditions = 8542;
constexpr unsigned kMsgPortBusy = 8543;
constexpr unsigned kMsgNothingChosen = 8544;
constexpr unsigned kMsgPressures = 8545;
constexpr unsigned kMsgEvacTitle = 8549;
constexpr unsigned kMsgBackfillTitle = 8550;
constexpr unsigned kMsgQuickStartTitle = 8551;

// A field of one of the value types: its range and decimals; what lies outside cannot be typed.
template <class D>
QDoubleSpinBox* ValueField(QWidget* parent, double value, int decimals) {
    const TFormatter<double>& f = D::Formatter();
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(decimals);
    box->setRange(f.GetMinimum(), f.GetMaximum());
    box->setValue(value);
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Add and remove

CHLVAddDialog::CHLVAddDialog(CHalviconChain& chain, QWidget* parent)
    : QDialog(parent), m_Chain(chain) {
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
    ok->setEnabled(false);
    connect(m_pSerial, &QLineEdit::textChanged,
            [ok](const QString& t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CHLVAddDialog::OnOk() {
    const std::string serial = m_pSerial->text().trimmed().toStdString();
    if (serial.empty()) return;
    // A unit number that a configured unit already has would give two units the same files.
    const long number = SerialNumber(serial);
    if (number > 0 && m_Chain.Host().settings) {
        for (int slot : m_Chain.GetConfiguredSlots()) {
            CStr used;
            m_Chain.Host().settings->ReadString(HalviconSection(slot + 1), CStr(u"Serial"), used,
                                                64, CStr());
            if (SerialNumber(used.ToUtf8()) != number) continue;
            const QFileInfo ini(m_Chain.Host().settings->GetPath().ToQString());
            CLogMessage().ShowWarning(
                CStr(LoadFormat(kMsgSerialUsed) % CStr::FromQString(ini.completeBaseName()) %
                     CStr::FromQString(ini.absolutePath()) % static_cast<int>(number) %
                     CStr::FromQString(ini.completeBaseName())));
            return;  // the dialog stays open
        }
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

void CHLVRemoveDialog::Fill() {
    m_pList->clear();
    if (!m_Chain.Host().settings) return;
    for (int slot : m_Chain.GetConfiguredSlots()) {
        if (slot >= CHalviconChain::kMaxUnits) continue;
        CStr serial;
        m_Chain.Host().settings->ReadString(HalviconSection(slot + 1), CStr(u"Serial"), serial, 512,
                                            CStr());
        auto* item = new QListWidgetItem(
            CStr(LoadFormat(kMsgRemoveItem) % (slot + 1) % serial).ToQString(), m_pList);
        item->setData(Qt::UserRole, slot);
    }
    if (m_pList->count() > 0) m_pList->setCurrentRow(0);
}

void CHLVRemoveDialog::OnRemove() {
    QListWidgetItem* item = m_pList->currentItem();
    if (!item) return;
    m_Chain.RemoveUnit(item->data(Qt::UserRole).toInt());
    Fill();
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
            m_pField->setEnabled(on);
            m_pRead->setEnabled(on);
        });
    connect(m_pRead, &QPushButton::clicked, this, [this] {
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
    CLogMessage().PostNote(
        CStr(LoadFormat(m_eKind == kPressureScale ? kMsgPressureOutOfRange : kMsgVacuumOutOfRange) %
             f.FormatEditText(shown) % f.GetUnitsText()));
}

void CHLVCalDialog::OnOk() {
    const TFormatter<double>& f = Format();
    const bool reset = m_pReset && m_pReset->isChecked();
    double value = 0;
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
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HLVStatusWindow"));
    setWindowTitle(
        CStr(LoadFormat(kMsgStatusTitle) % CStr::FromUtf8(config.GetName())).ToQString());
    auto* layout = new QVBoxLayout(this);
    m_pPressures = new QLabel(this);
    layout->addWidget(m_pPressures);
    m_pTable = new QTableWidget(6, 3, this);
    m_pTable->setHorizontalHeaderLabels({tr("Port"), tr("Sample"), tr("State")});
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int p = 0; p < 6; ++p) {
        m_pTable->setItem(p, kPort, new QTableWidgetItem(QString::number(p + 1)));
        m_pTable->setItem(p, kSample, new QTableWidgetItem());
        m_pTable->setItem(p, kState, new QTableWidgetItem());
    }
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_pTable);
    const QFontMetrics fm(font());
    resize(fm.averageCharWidth() * 114, (fm.height() + fm.leading()) * 18 + 2);
    COperHLVSnk::Attach(&unit.OperationSource());
    CManualHLVSnk::Attach(&unit.ManualSource());
}

CHLVStatusView::~CHLVStatusView() {
    COperHLVSnk::Detach();
    CManualHLVSnk::Detach();
}

void CHLVStatusView::OnPortState(int port, uint32_t, const CStr& text) {
    if (port >= 0 && port < 6) m_pTable->item(port, kState)->setText(text.ToQString());
}

void CHLVStatusView::OnPortName(int port, const CStr& name) {
    if (port >= 0 && port < 6) m_pTable->item(port, kSample)->setText(name.ToQString());
}

QString HLVPressureText(float value) {
    if (!std::isfinite(value)) return QStringLiteral("----");
    const TFormatter<double>& f = DPressure4::Formatter();
    const double shown = std::clamp(static_cast<double>(value), f.GetMinimum(), f.GetMaximum());
    return f.FormatDisplayText(shown).ToQString().trimmed() + QLatin1Char(' ') +
           f.GetUnitsText().ToQString();
}

void CHLVStatusView::OnVacuumGauge(float gauge, float transducer) {
    m_pPressures->setText(
        CStr(LoadFormat(kMsgPressures) % CStr::FromQString(HLVPressureText(transducer)) %
             CStr::FromQString(HLVPressureText(gauge)))
            .ToQString());
}

// ---------------------------------------------------------------------------------------------
// Degas dialog

CHLVDegasDialog::CHLVDegasDialog(CDegasSystem941& degas, QWidget* parent)
    : QDialog(parent), m_Degas(degas) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HalviconDegasDialog"));
    m_Degas.SetBusy(true);
    setWindowTitle(
        CStr(LoadFormat(kMsgDegasTitle) % CStr::FromUtf8(degas.Config().GetTitle())).ToQString());
    auto* grid = new QGridLayout(this);
    for (int p = 0; p < 6; ++p) {
        auto* use = new QCheckBox(tr("Port %1").arg(p + 1), this);
        auto* file = new QLineEdit(this);
        auto* browse = new QPushButton(tr("Browse..."), this);
        m_Use[static_cast<size_t>(p)] = use;
        m_Files[static_cast<size_t>(p)] = file;
        grid->addWidget(use, p, 0);
        grid->addWidget(file, p, 1);
        grid->addWidget(browse, p, 2);
        connect(file, &QLineEdit::textChanged, use,
                [use](const QString& t) { use->setChecked(!t.trimmed().isEmpty()); });
        connect(browse, &QPushButton::clicked, this, [this, file] {
            const QString chosen = QFileDialog::getOpenFileName(
                this, tr("Sample"), QString(), tr("Samples (*.SMP);;Degas conditions (*.DEG)"));
            if (!chosen.isEmpty()) file->setText(chosen);
        });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* start = buttons->addButton(tr("&Start"), QDialogButtonBox::AcceptRole);
    start->setObjectName(QStringLiteral("HalviconDegasStart"));
    grid->addWidget(buttons, 6, 0, 1, 3);
    connect(start, &QPushButton::clicked, this, [this] {
        if (Start()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Refresh();
}

CHLVDegasDialog::~CHLVDegasDialog() {
    m_Degas.SetBusy(false);
}

void CHLVDegasDialog::Refresh() {
    for (int p = 0; p < 6; ++p) {
        const bool busy = m_Degas.Config().IsPortInUse(p);
        m_Use[static_cast<size_t>(p)]->setEnabled(!busy);
        m_Files[static_cast<size_t>(p)]->setEnabled(!busy);
    }
}

bool LoadHLVConditions(const CFileSpec& file, CDegasCond& conditions) {
    if (file.IsEmpty() || !file.FileExists()) return false;
    if (file.MatchesExtension(CStr(u"*.SMP"))) {
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessSharedRead);
        auto* own = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions));
        if (!sample.IsOpen() || !own) return false;
        conditions = *own;
        return true;
    }
    std::unique_ptr<CDegasCond> own = CreateDegasCondForFile(file, kAccessSharedRead);
    if (!own || !own->IsOpen()) return false;
    conditions = *own;
    return true;
}

bool CHLVDegasDialog::Start() {
    std::array<CDegasSystem941::SPortStart, 6> ports;
    QStringList problems;
    int chosen = 0;
    for (int p = 0; p < 6; ++p) {
        const auto i = static_cast<size_t>(p);
        if (!m_Use[i]->isChecked()) continue;
        ++chosen;
        const QString path = m_Files[i]->text().trimmed();
        const CFileSpec file{CStr::FromQString(path)};
        if (m_Degas.Config().IsPortInUse(p)) {
            problems << CStr(LoadFormat(kMsgPortBusy) % (p + 1)).ToQString();
            continue;
        }
        if (path.isEmpty() || !file.FileExists()) {
            problems
                << CStr(LoadFormat(kMsgNoFile) % (p + 1) % CStr::FromQString(path)).ToQString();
            continue;
        }
        // The conditions are copied out of the file, which is then let go: the port's record
        // holds the sample while it is degassed.
        auto conditions = std::make_shared<CDegasCond>();
        const bool found = LoadHLVConditions(file, *conditions);
        if (!found) {
            problems << CStr(LoadFormat(kMsgNoConditions) % (p + 1) % CStr::FromQString(path))
                            .ToQString();
            continue;
        }
        ports[i].conditions = conditions;
        ports[i].file = file;
    }
    if (chosen == 0) problems << ViewText(kMsgNothingChosen);
    if (!problems.isEmpty()) {
        CLogMessage().ShowWarning(CStr::FromQString(problems.join(QStringLiteral("\r\n"))));
        return false;
    }
    m_Degas.StartDegasRun(ports, false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Evacuate and backfill

CHLVEvacBackfillDialog::CHLVEvacBackfillDialog(CDegasSystem941& degas, bool evacuate,
                                               QWidget* parent)
    : QDialog(parent), m_Degas(degas), m_fEvacuate(evacuate) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(evacuate ? QStringLiteral("HalviconEvacDialog")
                           : QStringLiteral("HalviconBackfillDialog"));
    setWindowTitle(CStr(LoadFormat(evacuate ? kMsgEvacTitle : kMsgBackfillTitle) %
                        CStr::FromUtf8(degas.Config().GetName()))
                       .ToQString());
    m_Degas.SetBusy(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const NEvacBackfill::SCond defaults;
    if (evacuate) {
        m_Fields.push_back(ValueField<DHLEvacRate>(this, defaults.evacRate, 1));
        m_Fields.push_back(ValueField<DHLUnresEvac>(this, defaults.unrestrictedEvac, 1));
        m_Fields.push_back(ValueField<DVacLevelStd>(this, defaults.vacuumLevel, 7));
        form->addRow(tr("Evacuation rate (mmHg/s):"), m_Fields[0]);
        form->addRow(tr("Unrestricted evacuation from (mmHg):"), m_Fields[1]);
        form->addRow(tr("Vacuum level (mmHg):"), m_Fields[2]);
    } else {
        // The unit's servo reaches 925 mmHg at most.
        auto* pressure = new QDoubleSpinBox(this);
        pressure->setDecimals(0);
        pressure->setRange(0, 925);
        pressure->setValue(defaults.backfillPressure);
        m_Fields.push_back(pressure);
        form->addRow(tr("Backfill pressure (mmHg):"), pressure);
    }
    layout->addLayout(form);
    auto* ports = new QGridLayout;
    for (int p = 0; p < 6; ++p) {
        auto* box = new QCheckBox(tr("Port %1").arg(p + 1), this);
        m_Use[static_cast<size_t>(p)] = box;
        ports->addWidget(box, p / 3, p % 3);
        connect(box, &QCheckBox::toggled, this, [this] { Refresh(); });
    }
    layout->addLayout(ports);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_pStart = buttons->addButton(tr("&Start"), QDialogButtonBox::AcceptRole);
    m_pStart->setObjectName(QStringLiteral("HalviconEvacBackfillStart"));
    layout->addWidget(buttons);
    connect(m_pStart, &QPushButton::clicked, this, [this] {
        if (Start()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Refresh();
}

CHLVEvacBackfillDialog::~CHLVEvacBackfillDialog() {
    m_Degas.SetBusy(false);
}

void CHLVEvacBackfillDialog::Refresh() {
    bool any = false;
    for (int p = 0; p < 6; ++p) {
        QCheckBox* box = m_Use[static_cast<size_t>(p)];
        // A port that came into use meanwhile cannot be chosen.
        if (m_Degas.Config().IsPortInUse(p)) {
            box->blockSignals(true);
            box->setChecked(false);
            box->blockSignals(false);
            box->setEnabled(false);
        } else {
            box->setEnabled(true);
        }
        any = any || box->isChecked();
    }
    m_pStart->setEnabled(any);
}

bool CHLVEvacBackfillDialog::Start() {
    std::vector<int> ports;
    QStringList problems;
    for (int p = 0; p < 6; ++p) {
        if (!m_Use[static_cast<size_t>(p)]->isChecked()) continue;
        if (m_Degas.Config().IsPortInUse(p))
            problems << CStr(LoadFormat(kMsgPortBusy) % (p + 1)).ToQString();
        else
            ports.push_back(p);
    }
    if (!problems.isEmpty()) {
        Refresh();
        CLogMessage().ShowWarning(CStr::FromQString(problems.join(QStringLiteral("\r\n"))));
        return false;
    }
    if (ports.empty()) return false;
    NEvacBackfill::SCond cond;
    if (m_fEvacuate) {
        cond.evacRate = m_Fields[0]->value();
        cond.unrestrictedEvac = m_Fields[1]->value();
        cond.vacuumLevel = m_Fields[2]->value();
        return m_Degas.StartEvacuationRun(ports, cond);
    }
    cond.backfillPressure = m_Fields[0]->value();
    return m_Degas.StartBackfillRun(ports, cond);
}

// ---------------------------------------------------------------------------------------------
// Quick-start conditions

CHLVQuickStartDialog::CHLVQuickStartDialog(CDegasSystem941& degas, QWidget* parent)
    : QDialog(parent), m_Degas(degas) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HalviconQuickStartDialog"));
    setWindowTitle(CStr(LoadFormat(kMsgQuickStartTitle) % CStr::FromUtf8(degas.Config().GetName()))
                       .ToQString());
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Conditions from the file (empty: unchanged):"), this), 0, 0, 1,
                    2);
    for (int p = 0; p < 6; ++p) {
        auto* file = new QLineEdit(this);
        m_Files[static_cast<size_t>(p)] = file;
        grid->addWidget(new QLabel(tr("Port %1").arg(p + 1), this), p + 1, 0);
        grid->addWidget(file, p + 1, 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 7, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Save()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CHLVQuickStartDialog::Save() {
    QStringList problems;
    std::array<std::unique_ptr<CDegasCond>, 6> loaded;
    for (int p = 0; p < 6; ++p) {
        const QString path = m_Files[static_cast<size_t>(p)]->text().trimmed();
        if (path.isEmpty()) continue;
        auto cond = std::make_unique<CDegasCond>();
        if (!LoadHLVConditions(CFileSpec(CStr::FromQString(path)), *cond)) {
            problems << CStr(LoadFormat(kMsgNoConditions) % (p + 1) % CStr::FromQString(path))
                            .ToQString();
            continue;
        }
        loaded[static_cast<size_t>(p)] = std::move(cond);
    }
    // Nothing is changed unless every named file could be read.
    if (!problems.isEmpty()) {
        CLogMessage().ShowWarning(CStr::FromQString(problems.join(QStringLiteral("\r\n"))));
        return false;
    }
    for (int p = 0; p < 6; ++p)
        if (loaded[static_cast<size_t>(p)])
            if (CDegasCond* target = m_Degas.QuickStart().GetCondition(p))
                *target = *loaded[static_cast<size_t>(p)];
    return m_Degas.QuickStart().Save();
}
