/*
 * Builds and owns what one analyzer needs for its calibrations: the calibration system, seven
 * wizard controllers, the link that receives channel replies, and the receivers that feed polled
 * status to the wizards. Create() collects the parts from the init sequence, the constructor wires
 * them together, BindCommands() puts them on the menu and Open() shows a window. Replies enter
 * through CLink, which lets its base class handle them before it refreshes the wizard concerned.
 * The objects refer to one another by plain references and pointers, so both the order of
 * construction and the explicit order in the destructor matter.
 */
#include "desktop/control/frames/analyzer_calibrations.h"

#include <QAction>
#include <QMenu>

#include "desktop/control/analysis_state.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/control/frames/cal_frame.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/instrument/status_sinks.h"
#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"

namespace {

// Window descriptors: command id (relative to the unit's base), initially closed, the window's
// placement key, caption, icon. The two servo calibrations share one placement.
const CInstrumentControllerDescriptor kDescriptors[CAnalyzerCalibrations::kCalibrationCount] = {
    {33, 0, "CalZeroWindow", 30213, 3053, 0},   {35, 0, "CalMatchTransducers", 30228, 3053, 0},
    {37, 0, "CalDosingServo", 30232, 3053, 0},  {38, 0, "CalDosingServo", 30236, 3053, 0},
    {39, 0, "CalVolumeWindow", 30240, 3053, 0}, {34, 0, "CalScalePressureWindow", 30205, 3053, 0},
    {11, 0, "PressZeroWindow", 30061, 2014, 0},
};

// The pressure zero's entry is named with the Po unit's name (its text is made each time).
const std::vector<SCalibrationMenuItem> kMenuItems = {
    {11, nullptr},
    {33, "&Zero Transducers..."},
    {34, "&Scale Pressure Transducers..."},
    {35, "&Match Transducers..."},
    {CAnalyzerCalibrations::kResetPressureOffset, "&Reset Pressure Calibration"},
    {37, "&Dosing Servo Calibration..."},
    {38, "&Balance Servo Calibration..."},
    {39, "&Volume Calibration..."},
};

// The operation status of the last polled state (offset 8): a calibration still running at the
// controller is picked up where its saved record left it.
uint32_t LastStatus(const CStatusSource* status) {
    // Without a status source there is nothing to resume, so the wizards start from the idle
    // status.
    if (!status) return CalOperation::kIdle;
    const auto& bytes = status->GetLastState().bytes;
    uint32_t value = 0;
    // The value is little-endian in bytes 8 to 11, so the loop starts at the highest byte: 02 01
    // 00 00 gives 0x0102, or 258. The cast keeps a byte of 0x80 or more from being sign-extended
    // into the upper bits.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[8 + i]);
    return value;
}

// The calibration rows of the configuration form, from the analyzer's calibration data as it
// stands when the form opens: dates (or "UNCALIBRATED"), offsets and servo points in the chosen
// pressure unit, percentages of nominal; the Po rows only on an analyzer with a Po tube.
class CCalConfigRows : public CInstConfigData {
public:
    CCalConfigRows(CInstConfigBase* config, CCalDat& data)
        : CInstConfigData(config), m_rData(data) {
        Register();
    }
    void AddConfigFields(CMMBaseView* form) override {
        if (!form) return;
        for (const SCalFormField& f : m_rData.ConfigFields()) {
            auto* field = new CMMStaticField(static_cast<unsigned>(f.id));
            // A value whose date is not set keeps the template's text.
            if (!f.text.empty()) field->SetText(QString::fromStdString(f.text));
            if (!f.visible) field->Hide();
            // A form that refuses the field leaves it to this function, which must free it. An
            // accepted field must not be deleted here.
            if (!form->AddField(field)) delete field;
        }
    }

private:
    // Belongs to the calibration system, so these rows must be destroyed before it.
    CCalDat& m_rData;
};

}  // namespace

void CAnalyzerCalibrations::CLink::RcvVolumeCalData(const CComOperTypes::SVolumeCalData& data) {
    // The base class goes first, so that the wizard already has the new data when the hook syncs
    // it. The hook is empty until the constructor has added the controllers, hence the test.
    CCalFrontEnds::RcvVolumeCalData(data);
    if (m_AfterVolume) m_AfterVolume();
}

void CAnalyzerCalibrations::CLink::RcvPressureReference(float reference) {
    CCalFrontEnds::RcvPressureReference(reference);
    if (m_AfterReference) m_AfterReference();
}

CAnalyzerCalibrations::CAnalyzerCalibrations(const SParts& parts) : m_Parts(parts) {
    CInstConfigBase& config = *m_Parts.config;
    m_pHost = std::make_unique<CAnalyzerCalHost>(config, m_Parts.log, m_Parts.onPoPressure);
    m_pStore = std::make_unique<CCalSettingsStore>(config.GetSettingsFileSpec());
    m_pLink = std::make_unique<CLink>(*m_Parts.init, *m_Parts.oper, *m_Parts.manual);
    m_pSystem = std::make_unique<CCalSystem>(
        m_Parts.hub, CFileSpec(CStr::FromUtf8(config.GetCalibrationFileSpec())), *m_pHost, *m_pLink,
        config.IsDemo());
    // The link and the system need each other: the system takes the link in its constructor, and
    // the link gets the system afterwards.
    m_pLink->SetSystem(m_pSystem.get());

    const uint32_t last = LastStatus(m_Parts.status);
    CCalSystem& system = *m_pSystem;
    // The wizard's type is cast to ECalibration below and picks the descriptor and the slot, so
    // these four type values must match the enumerators of the same names.
    for (auto type : {CCalExtendedWizard::eZeroTransducer, CCalExtendedWizard::eMatchTransducers,
                      CCalExtendedWizard::eDosingServo, CCalExtendedWizard::eBalanceServo}) {
        auto machine = std::make_unique<CCalExtendedWizard>(system, *m_pStore, type, last);
        // Taken before the move, because the unique_ptr is empty afterwards. The enable rule uses
        // this pointer and is handed to the same controller that receives the machine.
        CCalExtendedWizard* m = machine.get();
        Add(static_cast<ECalibration>(type), std::move(machine), [m] { return m->MenuEnabled(); });
    }
    auto volume = std::make_unique<CCalVolumeWizard>(system, *m_pStore, last);
    CCalVolumeWizard* v = volume.get();
    m_pLink->SetVolumeWizard(v);
    Add(eVolume, std::move(volume), [v] { return v->MenuEnabled(); });
    auto scale = std::make_unique<CCalScalePressureWizard>(system, *m_pStore, last);
    CCalScalePressureWizard* s = scale.get();
    m_pLink->SetScaleWizard(s);
    Add(eScalePressure, std::move(scale), [s] { return s->MenuEnabled(); });
    auto zero = std::make_unique<CPressZeroWizard>(system, *m_pStore);
    CPressZeroWizard* z = zero.get();
    Add(ePressureZero, std::move(zero), [z] { return z->MenuEnabled(); });

    // Set after the controllers are added, since the hooks dereference Controller() without a null
    // test.
    m_pLink->m_AfterVolume = [this] { Controller(eVolume)->Wizard()->Sync(); };
    m_pLink->m_AfterReference = [this] { Controller(eScalePressure)->Wizard()->Sync(); };
    // Every calibration's window shows the module's live readings it works on.
    if (m_Parts.manualStatus)
        for (const auto& c : m_apControllers)
            m_ManualReceivers.push_back(std::make_unique<CCalManualReceiver>(
                m_Parts.manualStatus, c->Wizard()->Machine(), c->Wizard()));
    m_pConfigRows = std::make_unique<CCalConfigRows>(m_Parts.config, m_pSystem->Data());
    // The calibration state is reported once the analyzer is up, and again at the start of
    // every analysis on it.
    m_pSystem->Attach();
    // The check holds a plain pointer to the system, which is why the destructor replaces it with
    // an empty one before anything else.
    SetCalibrationCheck(m_Parts.config,
                        [system = m_pSystem.get()] { system->CheckCalibrationState(); });
}

CAnalyzerCalibrations::~CAnalyzerCalibrations() {
    SetCalibrationCheck(m_Parts.config, {});
    // The bound handlers capture this object and its controllers, so they have to leave the menu
    // while both still exist.
    if (m_pBoundHost) UnbindCommands(*m_pBoundHost);
    m_pConfigRows.reset();
    // Both kinds of receiver were built on the controllers' wizards, so they go before the
    // controllers.
    m_ManualReceivers.clear();
    m_Receivers.clear();
    for (auto& c : m_apControllers) c.reset();
    // Replies still owed to the calibrations go nowhere once they are gone.
    m_Parts.init->CancelRequests(static_cast<CComInitFENotify*>(m_pLink.get()));
    // The requests are cancelled by listener. The cast selects the base class this channel knows
    // the link by, whose address can differ from that of the link itself.
    m_Parts.oper->CancelRequests(static_cast<CComOperFENotify*>(m_pLink.get()));
    m_Parts.manual->CancelRequests(static_cast<CComManualFENotify*>(m_pLink.get()));
    // The system was built on the link, so it is destroyed first.
    m_pSystem.reset();
    m_pLink.reset();
}

std::unique_ptr<CAnalyzerCalibrations> CAnalyzerCalibrations::Create(
    CInstInit6573& init, Hub* hub, std::shared_ptr<CInstLog> log,
    std::function<void(double)> onPo) {
    CInstrument* instrument = init.GetInstrument();
    CInstInitInit6573* sequence = init.GetInitSequence();
    if (!instrument || !sequence) return nullptr;
    SParts parts;
    parts.hub = hub;
    parts.config = &init.Config();
    parts.log = std::move(log);
    parts.init = &sequence->InitFE();
    parts.oper = &sequence->OperFE();
    parts.manual = &sequence->ManualFE();
    // The constructor accepts null for either source and then makes no receivers for it.
    parts.status = instrument->GetStatusSource();
    parts.manualStatus = instrument->GetManualStatusSource();
    parts.onPoPressure = std::move(onPo);
    return std::make_unique<CAnalyzerCalibrations>(parts);
}

void CAnalyzerCalibrations::Add(ECalibration which, std::unique_ptr<CCalWizardBase> machine,
                                std::function<bool()> menuEnabled) {
    // The descriptor is looked up by the enumerator, so the table must keep the order of
    // ECalibration.
    auto controller = std::make_unique<CCalController>(m_Parts.config, kDescriptors[which],
                                                       std::move(machine), std::move(menuEnabled));
    if (m_Parts.status)
        m_Receivers.push_back(
            std::make_unique<CCalStatusReceiver>(m_Parts.status, *controller->Wizard()));
    m_apControllers[static_cast<size_t>(which)] = std::move(controller);
}

CCalController* CAnalyzerCalibrations::Controller(ECalibration which) const {
    // Yields null for a value out of range, kCalibrationCount included, and for a slot that has
    // not been filled.
    return which >= 0 && which < kCalibrationCount
               ? m_apControllers[static_cast<size_t>(which)].get()
               : nullptr;
}

int32_t CAnalyzerCalibrations::CommandOffset(ECalibration which) {
    // Gives -1 when there is no such calibration; eBalanceServo, index 3 in the table, gives 38.
    return which >= 0 && which < kCalibrationCount ? kDescriptors[which].commandId : -1;
}

bool CAnalyzerCalibrations::Open(ECalibration which) {
    CCalController* c = Controller(which);
    return c && OpenCalibration(*c);
}

void CAnalyzerCalibrations::BindCommands(IInstrumentHost& host) {
    // Binding again first removes the earlier bindings, so one set at most is active. The host is
    // kept as a plain pointer and must outlive the binding.
    if (m_pBoundHost) UnbindCommands(*m_pBoundHost);
    m_pBoundHost = &host;
    for (int n = 0; n < kCalibrationCount; ++n) {
        const auto which = static_cast<ECalibration>(n);
        CCalController* c = Controller(which);
        const int32_t command = c->GetCommandId();
        // The gate is read when the command runs, so one set after the binding still applies.
        host.BindCommand(command, [this, which] {
            if (!m_fnGate || m_fnGate()) Open(which);
        });
        host.BindUpdate(command,
                        [c](SInstMenuState& state) { state.enabled = c->UpdateMenuItem(); });
        m_Bound.push_back(command);
    }
    // The reset has no controller to supply its id, so it is formed here: a menu base of 1000
    // gives 1036.
    const int32_t reset = m_Parts.config->GetMenuIdBase() + kResetPressureOffset;
    host.BindCommand(reset, [this] {
        if (!m_fnGate || m_fnGate()) m_pSystem->OnResetPressureCal();
    });
    host.BindUpdate(reset, [this](SInstMenuState& state) {
        state.enabled = m_pSystem->UpdateResetPressureCalMenu();
    });
    m_Bound.push_back(reset);
}

void CAnalyzerCalibrations::UnbindCommands(IInstrumentHost& host) {
    // Works from the recorded ids, so a second call finds nothing left to unbind.
    for (int32_t command : m_Bound) host.UnbindCommand(command);
    m_Bound.clear();
    m_pBoundHost = nullptr;
}

const std::vector<SCalibrationMenuItem>& CalibrationMenuItems() {
    return kMenuItems;
}

CStr PressureZeroMenuText() {
    return FormatMessageId(kPressureZeroMenuText, {PoName()});
}

CStr CalibrationMenuText(const SCalibrationMenuItem& item) {
    return item.text ? CStr::FromUtf8(item.text) : PressureZeroMenuText();
}

void AddCalibrationMenuItems(QMenu& menu, int32_t commandBase,
                             const std::function<void(QAction*, int32_t)>& bind) {
    menu.addSeparator();
    for (const SCalibrationMenuItem& item : kMenuItems) {
        // The action is also the context of the connection below, which therefore ends when the
        // action is destroyed.
        QAction* action = menu.addAction(CalibrationMenuText(item).ToQString());
        // The Po unit's name may change while the program runs: the text follows at every
        // opening of the menu.
        if (!item.text)
            QObject::connect(&menu, &QMenu::aboutToShow, action,
                             [action] { action->setText(PressureZeroMenuText().ToQString()); });
        if (bind) bind(action, commandBase + item.offset);
    }
}
