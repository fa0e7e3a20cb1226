/*
 * Runs the evacuate and backfill functions of a degas unit from the page to the start of the run.
 * The page writes each changed field, gas or port box straight into the shared configuration, and
 * the function type reads it from there, both for the saved record and at Start. Start checks the
 * chosen ports again and hands them with the conditions to the degas control. The type and its
 * page know each other: the page registers itself when built and withdraws when destroyed, so the
 * type must outlive it. The Start button follows the port choice through EnableStart.
 */
#include "desktop/prep/halvicon/hlv_evac_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/core/log.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_value_fields.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/sample/value_formats.h"

using NHLVFields::FieldLabel;
using NHLVFields::FieldValue;
using NHLVFields::ValueField;

namespace NEvacBackfill {

namespace {
// The page's number of check boxes and the size of the flag buffer in ReadData; a configuration
// with more ports would have the extra ones neither shown nor read.
constexpr int kMaxPorts = 6;
}  // namespace

// ---- CWizType

CWizType::CWizType(const SWizConfMonSettings& settings, std::shared_ptr<CConfig> config,
                   CInstConfigBase* instConfig, CInstLog* log)
    : CWizConfMonType(settings, instConfig, log), m_pConfig(std::move(config)) {}

CWizType::~CWizType() = default;

void CWizType::SetDefaults() {
    for (int p = 0; p < m_pConfig->GetPortCount(); ++p) m_pConfig->GetPortSelected(p) = 0;
}

uint32_t CWizType::GetDataSize() const {
    // Each port adds two bytes, as WriteData puts its flag as a u16: six ports make 12.
    return 1 + m_pConfig->Cond().GetDataSize() + 1 +
           2 * static_cast<uint32_t>(m_pConfig->GetPortCount());
}

uint16_t CWizType::ReadData(CInStream& in) {
    // The conditions are read into a copy first: a record cut short leaves the kept ones.
    CCond cond;
    cond = m_pConfig->Cond();
    if (cond.Read(in) == 0) return 0;
    std::array<uint16_t, kMaxPorts> flags{};
    for (int p = 0; p < m_pConfig->GetPortCount() && p < kMaxPorts; ++p)
        if (!in.Get(flags[static_cast<size_t>(p)])) return 0;
    // Nothing is taken over until every flag has been read, so a record that ends among the flags
    // also leaves both conditions and choice as they were.
    m_pConfig->Cond() = cond;
    for (int p = 0; p < m_pConfig->GetPortCount() && p < kMaxPorts; ++p)
        m_pConfig->GetPortSelected(p) = flags[static_cast<size_t>(p)];
    return 1;
}

uint16_t CWizType::WriteData(COutStream& out) const {
    m_pConfig->Cond().Write(out);
    for (int p = 0; p < m_pConfig->GetPortCount(); ++p) out.PutU16(m_pConfig->GetPortSelected(p));
    return 1;
}

std::unique_ptr<CWizConfMonOp> CWizType::CreateOp(CWizConfMonWizard* wizard) {
    // EnableStart and Prepare reach the Start button through this pointer; until it is set,
    // EnableStart does nothing.
    m_pWizard = wizard;
    // Nothing runs on the script channel: the unit's degas control sends the run.
    return std::make_unique<NWizConfMon::CWizOpConfirmOnly>(wizard);
}

bool CWizType::IsComplete() const {
    for (int p = 0; p < m_pConfig->GetPortCount(); ++p)
        if (m_pConfig->GetPortSelected(p) != 0) return true;
    return false;
}

void CWizType::RefreshPorts() {
    // Cleared here as well as in the page's Refresh, because the page may not exist.
    for (int p = 0; p < m_pConfig->GetPortCount(); ++p)
        if (m_pConfig->IsPortInUse(p)) m_pConfig->GetPortSelected(p) = 0;
    if (m_pView) m_pView->Refresh();
    EnableStart();
}

void CWizType::EnableStart() {
    // Button 0 is Start. The early return when it already agrees with the choice lets the check
    // boxes, RefreshPorts and the frame call this freely without updating the buttons each time.
    if (!m_pWizard || m_pWizard->IsButtonEnabled(0) == IsComplete()) return;
    m_pWizard->SetButtonEnabled(0, IsComplete());
    m_pWizard->UpdateButtons();
}

// ---- CConfirmView

CConfirmView::CConfirmView(CWizType& type, QWidget* parent) : CWizardPage(parent), m_rType(type) {
    CConfig& config = type.Config();
    setObjectName(config.IsEvacuation() ? QStringLiteral("HalviconEvacPage")
                                        : QStringLiteral("HalviconBackfillPage"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The conditions last used, in the user's pressure unit.
    const CCond& cond = config.Cond();
    if (config.IsEvacuation()) {
        // The order of these three fields is their meaning: TakeField picks the condition by
        // index, so a field added or moved here must be changed there too.
        m_Fields.push_back(ValueField<DHLEvacRate>(this, cond.evacRate, 1));
        m_Fields.push_back(ValueField<DHLUnresEvac>(this, cond.unrestrictedEvac, 1));
        m_Fields.push_back(ValueField<DVacLevelStd>(this, cond.vacuumLevel, 7));
        form->addRow(FieldLabel<DHLEvacRate>(tr("Evacuation rate")), m_Fields[0]);
        form->addRow(FieldLabel<DHLUnresEvac>(tr("Unrestricted evacuation from")), m_Fields[1]);
        form->addRow(FieldLabel<DVacLevelStd>(tr("Vacuum level")), m_Fields[2]);
    } else {
        // What the unit's servo valve reaches.
        m_Fields.push_back(ValueField<DMCServoTarget0>(this, cond.backfillPressure, 0));
        form->addRow(FieldLabel<DMCServoTarget0>(tr("Backfill pressure")), m_Fields[0]);
    }
    // A field shows its value rounded to its decimals in the user's unit: only the field the
    // user changes is read back, so a value not touched keeps every digit it has.
    for (size_t i = 0; i < m_Fields.size(); ++i)
        connect(m_Fields[i], &QDoubleSpinBox::valueChanged, this, [this, i] { TakeField(i); });
    m_pGasLabel = new QLabel(tr("Backfill gas:"), this);
    m_pGases = new QComboBox(this);
    form->addRow(m_pGasLabel, m_pGases);
    layout->addLayout(form);
    auto* ports = new QGridLayout;
    // Six boxes are made whatever the port count, three to a row: port 4 (p = 3) lands in row 1,
    // column 0. Those the configuration lacks or excludes are hidden further down.
    for (int p = 0; p < kMaxPorts; ++p) {
        auto* box = new QCheckBox(tr("Port %1").arg(p + 1), this);
        box->setObjectName(QStringLiteral("HalviconPort%1").arg(p + 1));
        m_Ports[static_cast<size_t>(p)] = box;
        ports->addWidget(box, p / 3, p % 3);
        connect(box, &QCheckBox::toggled, this, [this, p](bool on) {
            // A box beyond the configuration's ports has no flag to set.
            if (p < m_rType.Config().GetPortCount())
                m_rType.Config().GetPortSelected(p) = on ? 1 : 0;
            m_rType.EnableStart();
        });
    }
    layout->addLayout(ports);
    layout->addStretch(1);

    // Every opening starts with no port chosen.
    for (int p = 0; p < config.GetPortCount(); ++p) config.GetPortSelected(p) = 0;
    if (config.HasGasList()) {
        std::vector<CStr> gases = config.GetGasList();
        // An empty list still offers N2. A gas last used that is no longer listed falls back to
        // N2, and to the first entry if N2 is not listed either.
        if (gases.empty()) gases.emplace_back(u"N2");
        for (const CStr& gas : gases) m_pGases->addItem(gas.ToQString());
        int at = m_pGases->findText(cond.gasName.ToQString());
        if (at < 0) at = m_pGases->findText(QStringLiteral("N2"));
        m_pGases->setCurrentIndex(at < 0 ? 0 : at);
        // The handler is connected only after this, so the gas chosen by the fallback has to be
        // stored by hand; otherwise the conditions could name a gas the page does not show.
        config.Cond().gasName = CStr::FromQString(m_pGases->currentText());
        connect(m_pGases, &QComboBox::currentTextChanged, this, [this](const QString& text) {
            m_rType.Config().Cond().gasName = CStr::FromQString(text);
        });
    } else {
        m_pGases->hide();
        m_pGasLabel->hide();
    }
    for (int p = 0; p < kMaxPorts; ++p)
        if (p >= config.GetPortCount() || config.IsPortExcluded(p))
            m_Ports[static_cast<size_t>(p)]->hide();
    // The page registers before the first Refresh, which unticks and disables ports in use. As no
    // port is chosen yet, EnableStart then turns Start off if it was on.
    type.SetView(this);
    Refresh();
    type.EnableStart();
}

CConfirmView::~CConfirmView() {
    // Only withdraws itself: a newer page may have registered in the meantime and must stay.
    if (m_rType.View() == this) m_rType.SetView(nullptr);
}

void CConfirmView::TakeField(size_t field) {
    CCond& cond = m_rType.Config().Cond();
    const QDoubleSpinBox* box = m_Fields.at(field);
    if (!m_rType.Config().IsEvacuation())
        cond.backfillPressure = FieldValue<DMCServoTarget0>(box);
    else if (field == 0)
        cond.evacRate = FieldValue<DHLEvacRate>(box);
    else if (field == 1)
        cond.unrestrictedEvac = FieldValue<DHLUnresEvac>(box);
    else
        cond.vacuumLevel = FieldValue<DVacLevelStd>(box);
}

void CConfirmView::Refresh() {
    CConfig& config = m_rType.Config();
    for (int p = 0; p < config.GetPortCount() && p < kMaxPorts; ++p) {
        QCheckBox* box = m_Ports[static_cast<size_t>(p)];
        const bool inUse = config.IsPortInUse(p);
        // A port in use loses its flag as well as its tick, so it cannot come back chosen when the
        // port is free again.
        if (inUse) config.GetPortSelected(p) = 0;
        // Signals are blocked so that setting the tick does not run the toggled handler; the
        // callers bring Start up to date themselves once all ports are done.
        box->blockSignals(true);
        box->setChecked(config.GetPortSelected(p) != 0);
        box->blockSignals(false);
        box->setEnabled(!inUse);
    }
}

}  // namespace NEvacBackfill

// ---- the vacuum degas unit's functions

CEvacBackfillConfig941::CEvacBackfillConfig941(uint8_t mode, CDegasSystem941& degas,
                                               std::shared_ptr<CInstrumentHLV> instrument)
    : NEvacBackfill::CConfig(mode, degas.EvacBackfillConditions(mode == kEvacuate)),
      m_rDegas(degas),
      m_pInstrument(std::move(instrument)) {}

uint16_t& CEvacBackfillConfig941::GetPortSelected(int port) {
    if (port < 0 || port >= GetPortCount()) {
        // An outside port gets a spare word, set to 0 on each call: it reads as not chosen, and
        // what a caller writes to it is lost instead of reaching another port's flag.
        m_uOutside = 0;
        return m_uOutside;
    }
    return m_Selected[static_cast<size_t>(port)];
}

bool CEvacBackfillConfig941::IsPortInUse(int port) const {
    return m_rDegas.Config().IsPortInUse(port);
}

SWizConfMonSettings CWizTypeEvacBackfill941::Settings(bool evacuate) {
    // Each mode has its own record id, window name and template, so the two functions keep
    // separate saved records.
    SWizConfMonSettings s;
    if (evacuate) {
        s.subsetId = CDegasSystem941::kEvacStateRecord;
        s.descriptor = {32, 0, "EvacWindow", kMsgEvacCaption, 0, 0};
        s.formTemplate = 5083;
    } else {
        s.subsetId = CDegasSystem941::kBackfillStateRecord;
        s.descriptor = {33, 0, "BackfillWindow", kMsgBackfillCaption, 0, 0};
        s.formTemplate = 5084;
    }
    return s;
}

CWizTypeEvacBackfill941::CWizTypeEvacBackfill941(
    CDegasSystem941& degas, const std::shared_ptr<CEvacBackfillConfig941>& config,
    CInstConfigBase* instConfig, CInstLog* log)
    : NEvacBackfill::CWizType(Settings(config->IsEvacuation()), config, instConfig, log),
      m_rDegas(degas) {}

CWizTypeEvacBackfill941::~CWizTypeEvacBackfill941() {
    // Gives the unit back if the function is destroyed while still open. The qualified call names
    // this class's version, the one that would run in a destructor anyway.
    CWizTypeEvacBackfill941::ClearBusy();
}

bool CWizTypeEvacBackfill941::IsAvailable() const {
    return m_rDegas.CanStart();
}

void CWizTypeEvacBackfill941::MarkBusy() {
    if (m_fHoldsBusy) return;
    m_fHoldsBusy = true;
    m_rDegas.SetBusy(true);
}

void CWizTypeEvacBackfill941::ClearBusy() {
    // The flag pairs each SetBusy(false) with one SetBusy(true) of this object, so a repeated or
    // unmatched call does not release a unit held by another function.
    if (!m_fHoldsBusy) return;
    m_fHoldsBusy = false;
    m_rDegas.SetBusy(false);
}

bool CWizTypeEvacBackfill941::Prepare() {
    NEvacBackfill::CConfig& config = Config();
    // Opened before a calibration or a service test took the unit: it waits for its end.
    if (m_rDegas.RefuseWhileHeld()) return false;
    // Start goes off first and comes on again with the first chosen port that is still free.
    if (m_pWizard) m_pWizard->SetButtonEnabled(0, false);
    std::vector<int> ports;
    CStr errors;
    for (int p = 0; p < config.GetPortCount(); ++p) {
        uint16_t& selected = config.GetPortSelected(p);
        if (selected == 0) continue;
        if (config.IsPortInUse(p)) {
            // Example: ports 1 and 4 are chosen and 4 has come into use. The list holds index 0,
            // the message names port 4 (p + 1), and nothing is sent. Port 1 stays chosen, so a
            // second Start can run it alone.
            selected = 0;
            errors += CStr(LoadFormat(kMsgPortTaken) % (p + 1)) + CStr(u"\r\n");
        } else {
            ports.push_back(p);
            if (m_pWizard) m_pWizard->SetButtonEnabled(0, true);
        }
    }
    if (m_pWizard) m_pWizard->UpdateButtons();
    // With no port chosen and no error the function just stays open, without a message.
    if (errors.IsEmpty() && !ports.empty()) {
        if (config.IsEvacuation())
            m_rDegas.StartEvacuationRun(ports, config.Cond());
        else
            m_rDegas.StartBackfillRun(ports, config.Cond());
        return true;
    }
    if (!errors.IsEmpty()) {
        // A port taken since it was chosen: nothing is sent, not even for the free ones.
        RefreshPorts();
        CLogMessage().ShowWarning(errors);
    }
    return false;
}

// ---- window

CEvacBackfillWizardFrame::CEvacBackfillWizardFrame(CWizConfMon& controller,
                                                   NEvacBackfill::CWizType& type)
    : CWizardFrameBase(controller, controller.Wizard()), m_Controller(controller), m_Type(type) {
    SetDefaultClientSize(controller.PreferredWidth(), controller.PreferredHeight());
}

QWidget* CEvacBackfillWizardFrame::CreateHeader(QWidget* parent) {
    auto* caption = new QLabel(m_Controller.GetCaption(false).ToQString(), parent);
    caption->setObjectName(QStringLiteral("HalviconEvacBackfillCaption"));
    return caption;
}

void CEvacBackfillWizardFrame::OnWizardChanged() {
    // The framework enables Start as the function opens: it waits for a port here.
    if (m_Controller.Wizard() &&
        m_Controller.Wizard()->GetPhase() == CWizConfMonWizard::ePhaseConfirm)
        m_Type.EnableStart();
}

CWizardPage* CEvacBackfillWizardFrame::CreateStatePage(QWidget* parent) {
    // A new page on each call, whatever the state; its constructor makes it the type's current
    // view.
    return new NEvacBackfill::CConfirmView(m_Type, parent);
}
