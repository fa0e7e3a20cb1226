#include "desktop/prep/halvicon/hlv_views.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_chain_config.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"

namespace {

QString ViewText(unsigned id) {
    return CStr(LoadFormat(id)).ToQString();
}

constexpr unsigned kMsgAddTitle = 8413;
constexpr unsigned kMsgRemoveTitle = 8414;
constexpr unsigned kMsgStatusTitle = 8548;
constexpr unsigned kMsgDegasTitle = 8540;
constexpr unsigned kMsgNoFile = 8541;
constexpr unsigned kMsgNoConditions = 8542;
constexpr unsigned kMsgPortBusy = 8543;
constexpr unsigned kMsgNothingChosen = 8544;
constexpr unsigned kMsgPressures = 8545;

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
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 (%2)").arg(HalviconSection(slot + 1).ToQString(),
                                                              serial.ToQString()),
                                m_pList);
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

void CHLVStatusView::OnVacuumGauge(float gauge, float transducer) {
    m_pPressures->setText(
        CStr(LoadFormat(kMsgPressures) %
             CStr::FromQString(QString::number(static_cast<double>(transducer), 'g', 4)) %
             CStr::FromQString(QString::number(static_cast<double>(gauge), 'g', 4)))
            .ToQString());
}

// ---------------------------------------------------------------------------------------------
// Degas dialog

CHLVDegasDialog::CHLVDegasDialog(CDegasSystem941& degas, QWidget* parent)
    : QDialog(parent), m_Degas(degas) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HalviconDegasDialog"));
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

void CHLVDegasDialog::Refresh() {
    for (int p = 0; p < 6; ++p) {
        const bool busy = m_Degas.Config().IsPortInUse(p);
        m_Use[static_cast<size_t>(p)]->setEnabled(!busy);
        m_Files[static_cast<size_t>(p)]->setEnabled(!busy);
    }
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
        bool found = false;
        if (file.MatchesExtension(CStr(u"*.SMP"))) {
            CGasAdsSample sample(GetProgramFileManager(), file, kAccessSharedRead);
            if (auto* own = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions))) {
                *conditions = *own;
                found = sample.IsOpen();
            }
        } else {
            std::unique_ptr<CDegasCond> own = CreateDegasCondForFile(file, kAccessSharedRead);
            if (own && own->IsOpen()) {
                *conditions = *own;
                found = true;
            }
        }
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
