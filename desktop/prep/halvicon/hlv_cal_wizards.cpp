/*
 * Runs the unit's zero and servo-valve calibrations as confirm-and-monitor functions, one class
 * serving both through its kind. FillScript writes an eight-byte script into the caller's buffer
 * and gives the channel that length; the channel's Execute then sends that many bytes. On success
 * OnScriptState3 logs, posts a note and has the new record sent to the calibration controller. The
 * frame creates the page and passes phase changes to it, and the page listens for the unit's
 * pressure as long as it exists.
 */
#include "desktop/prep/halvicon/hlv_cal_wizards.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "desktop/control/frames/confirm_cancel_dialog.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/prep/halvicon/hlv_calibration.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_wire.h"
#include "desktop/prep/hlv_values.h"

bool CHLVScriptChannel::Execute(const std::vector<uint8_t>& script) {
    // m_Length is 0 until SetLength is called, which would send an empty script; FillScript sets
    // it after filling the buffer. min keeps a longer length from reading past the buffer's end.
    const size_t length = std::min(m_Length, script.size());
    return CScriptTransportChannel::Execute(
        std::vector<uint8_t>(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(length)));
}

// Static, since the constructor needs the settings for its base class before m_eKind is set.
SWizConfMonSettings CCalTypeHLV::Settings(EKind kind) {
    SWizConfMonSettings s;
    if (kind == kZero) {
        s.subsetId = 1352;
        s.descriptor = {38, 0, "CalHLVZeroWindow", kMsgZeroCaption, 0, 0};
        s.formTemplate = 5073;
    } else {
        s.subsetId = 1355;
        s.descriptor = {40, 0, "CalHLVServoWindow", kMsgServoCaption, 0, 0};
        s.formTemplate = 5074;
    }
    return s;
}

// Without an instrument or its script transport m_pChannel stays null, and FillScript, IsAvailable
// and CanStart then return false. The base reads config before it is moved into m_pConfig941.
CCalTypeHLV::CCalTypeHLV(EKind kind, CCalSystemHLV& calibration,
                         std::shared_ptr<CInstConfig941> config,
                         std::shared_ptr<CInstrumentHLV> instrument, CInstLog* log)
    : CWizConfMonType(Settings(kind), config.get(), log),
      m_eKind(kind),
      m_Calibration(calibration),
      m_pConfig941(std::move(config)),
      m_pInstrument(std::move(instrument)) {
    if (m_pInstrument && m_pInstrument->ScriptTransport())
        m_pChannel = std::make_unique<CHLVScriptChannel>(*m_pInstrument->ScriptTransport());
    m_CancelDialog = ConfirmCancelDialogHooks();
}

CCalTypeHLV::~CCalTypeHLV() = default;

std::unique_ptr<CWizConfMonOp> CCalTypeHLV::CreateOp(CWizConfMonWizard* wizard) {
    return std::make_unique<TWizConfMonOp<CCalTypeHLV>>(wizard, m_pChannel.get(), this);
}

bool CCalTypeHLV::FillScript(std::vector<uint8_t>& script) {
    constexpr size_t kRecord = 8;
    if (script.size() < kRecord || !m_pChannel) return false;
    const uint32_t opcode = m_eKind == kZero ? CScrHLVTypes::OpZeroCal : CScrHLVTypes::OpServoCal;
    std::fill(script.begin(), script.begin() + kRecord, uint8_t{0});
    // Low byte first: an opcode of 0x1234 would give 34 12 00 00. The four bytes after it stay
    // zero as the payload length.
    for (size_t i = 0; i < 4; ++i) script[i] = static_cast<uint8_t>((opcode >> (8 * i)) & 0xFF);
    m_pChannel->SetLength(kRecord);
    return true;
}

bool CCalTypeHLV::IsAvailable() const {
    // Not beside any other operation: a run on a port, the other calibration, a service test.
    return m_pChannel && !m_pConfig941->IsInUse();
}

bool CCalTypeHLV::CanStart() {
    // From its confirm page on the function holds the unit's busy mark itself: that one mark is
    // its own, and nothing else could start while it held it.
    if (!m_pChannel || m_pConfig941->IsAnyPortInUse()) return false;
    return !m_pConfig941->IsBusy() || m_fBusy;
}

CStr CCalTypeHLV::GetCancelLogText() const {
    return CStr::FromQString(m_eKind == kZero
                                 ? QObject::tr("The zero calibration was cancelled.")
                                 : QObject::tr("The servo valve calibration was cancelled."));
}

CStr CCalTypeHLV::GetCancelQuestion() const {
    return CStr::CStrFromResource(m_eKind == kZero ? kMsgZeroCancel : kMsgServoCancel);
}

void CCalTypeHLV::OnScriptState3() {
    // The unit finished the calibration: logged, announced, and its new record asked for.
    CDateTime now;
    now.SetTime(NHLV::Now());
    const CStr title = CStr::FromUtf8(m_pConfig941->GetTitle());
    if (m_pLog)
        m_pLog->LogCalibrationEvent(
            now, CStr::CStrFromResource(m_eKind == kZero ? kMsgZeroLog : kMsgServoLog));
    CLogMessage().PostNote(
        CStr(LoadFormat(m_eKind == kZero ? kMsgZeroNote : kMsgServoNote) % title));
    // The answer goes to m_Calibration, not to this object. Without an instrument or front end the
    // request is skipped, though the log entry and note have already gone out.
    if (m_pInstrument && m_pInstrument->OperationFE())
        m_pInstrument->OperationFE()->ReqCalibration(CCalSystemHLV::kModeUpdate, &m_Calibration);
}

std::unique_ptr<CWizzardContent> CCalTypeHLV::CreateMonitorView() {
    // Left empty: the text and the pressure are shown by the page from
    // CHLVCalWizardFrame::CreateStatePage.
    return std::make_unique<CWizzardContent>();
}

CManualHLVSrc* CCalTypeHLV::ManualSource() const {
    return m_pInstrument ? &m_pInstrument->ManualSource() : nullptr;
}

// ---- window

CHLVCalWizardFrame::CHLVCalWizardFrame(CWizConfMon& controller, CCalTypeHLV& type)
    : CWizardFrameBase(controller, controller.Wizard()), m_Controller(controller), m_Type(type) {
    SetDefaultClientSize(65, 22);
}

CHLVCalWizardFrame::~CHLVCalWizardFrame() {
    CWizConfMonWizard* wizard = m_Controller.Wizard();
    // Cleared so that the wizard keeps no pointer to a window that is going away. If another
    // window has taken the questions over since, its pointer stays.
    if (wizard && wizard->m_pViewWindow == m_pQuestionsOn) wizard->m_pViewWindow = nullptr;
}

void CHLVCalWizardFrame::ShowQuestionsHere() {
    m_pQuestionsOn = Window();
    if (CWizConfMonWizard* wizard = m_Controller.Wizard()) wizard->m_pViewWindow = m_pQuestionsOn;
}

QWidget* CHLVCalWizardFrame::CreateHeader(QWidget* parent) {
    auto* caption = new QLabel(m_Controller.GetCaption(false).ToQString(), parent);
    caption->setObjectName(QStringLiteral("HalviconCalWizardCaption"));
    return caption;
}

CWizardPage* CHLVCalWizardFrame::CreateStatePage(QWidget* parent) {
    auto* page = new CHLVCalWizardPage(m_Type, parent);
    // A new page has no text until ShowPhase runs, so it gets the current phase at once; later
    // changes come through OnWizardChanged.
    if (CWizConfMonWizard* w = m_Controller.Wizard()) page->ShowPhase(w->GetPhase());
    return page;
}

void CHLVCalWizardFrame::OnWizardChanged() {
    CWizzardView* view = View();
    auto* page = view ? dynamic_cast<CHLVCalWizardPage*>(view->Content()) : nullptr;
    if (page && m_Controller.Wizard()) page->ShowPhase(m_Controller.Wizard()->GetPhase());
}

CHLVCalWizardPage::CHLVCalWizardPage(CCalTypeHLV& type, QWidget* parent)
    : CWizardPage(parent), m_Type(type) {
    setObjectName(QStringLiteral("HalviconCalWizardPage"));
    auto* layout = new QVBoxLayout(this);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("HalviconCalWizardText"));
    m_pText->setWordWrap(true);
    layout->addWidget(m_pText);
    m_pPressure = new QLabel(this);
    m_pPressure->setObjectName(QStringLiteral("HalviconCalWizardPressure"));
    layout->addWidget(m_pPressure);
    layout->addStretch(1);
    m_pPressure->hide();
    // Attached last, since a reading may come from here on and OnPressure writes to m_pPressure.
    CManualHLVSnk::Attach(type.ManualSource());
}

CHLVCalWizardPage::~CHLVCalWizardPage() {
    // Detached before the QWidget base deletes the labels, so no reading reaches a label that is
    // gone.
    CManualHLVSnk::Detach();
}

void CHLVCalWizardPage::ShowPhase(int32_t phase) {
    // A phase other than the running one shows the confirm text and hides the pressure.
    const bool running = phase == CWizConfMonWizard::ePhaseRunning;
    if (running)
        m_pText->setText(tr("The unit is calibrating. Its pressure:"));
    else if (m_Type.Kind() == CCalTypeHLV::kZero)
        m_pText->setText(
            tr("Start zeroes the unit's pressure transducer. All ports must be free."));
    else
        m_pText->setText(tr("Start calibrates the unit's servo valve. All ports must be free."));
    m_pPressure->setVisible(running);
}

void CHLVCalWizardPage::OnPressure(float transducer) {
    // The reading as the pressure's value type shows it, with the unit it is shown in.
    const TFormatter<double>& f = DMC1000Torr::Formatter();
    // Written even while the label is hidden, so it has the latest reading when it appears.
    // Trimming the number leaves a single space before the unit.
    m_pPressure->setText(QStringLiteral("%1 %2").arg(
        f.FormatDisplayText(transducer).ToQString().trimmed(), f.GetUnitsText().ToQString()));
}
