#include "desktop/prep/halvicon/hlv_unit.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QTimer>
#include <utility>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "linklib/comdtlnk.h"

namespace {
constexpr unsigned kMsgUnitMenu = 8619;
constexpr unsigned kMsgUnitUp = 8547;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Initialisation

std::shared_ptr<CInstInit941> CInstInit941::Create(uint16_t unit,
                                                   std::shared_ptr<CInstConfig941> config,
                                                   SHooks hooks, HLVSimNow now) {
    std::shared_ptr<CInstInit941> init(new CInstInit941(unit, std::move(config), std::move(hooks)));
    init->m_pSystem = std::make_unique<CInstrumentSystem941>(init, init->m_pConfig);
    init->m_pSystemRaw = init->m_pSystem.get();
    init->Start(std::move(now));
    return init;
}

CInstInit941::CInstInit941(uint16_t unit, std::shared_ptr<CInstConfig941> config, SHooks hooks)
    : m_uiUnit(unit), m_pConfig(std::move(config)), m_Hooks(std::move(hooks)) {
    m_Timer.SetHandler(this);
    m_PumpHandler.self = this;
    m_PumpTimer.SetHandler(&m_PumpHandler);
}

void CInstInit941::PumpTick::TimeExpired() {
    if (CDemoPhysical941* demo = self->Demo()) {
        while (demo->PumpNow() > 0) {
        }
        self->m_PumpTimer.Start(100);
    }
}

CInstInit941::~CInstInit941() {
    m_Timer.Stop();
    m_PumpTimer.Stop();
    if (auto* tcp = dynamic_cast<CCommPhysicalTCP*>(m_pPhysical.get())) tcp->SetHandler(nullptr);
    m_pOperationFE.reset();
    m_pManualFE.reset();
    m_pLink.reset();
    m_pPhysical.reset();
}

CDemoPhysical941* CInstInit941::Demo() const {
    return dynamic_cast<CDemoPhysical941*>(m_pPhysical.get());
}

void CInstInit941::Start(HLVSimNow now) {
    m_Timer.Start(kStepLimitMs);
    if (m_pConfig->IsDemo()) {
        m_pPhysical = std::make_unique<CDemoPhysical941>(std::move(now));
        m_PumpTimer.Start(100);
        BeginExchange();
        return;
    }
    auto tcp = std::make_unique<CCommPhysicalTCP>(this);
    CCommPhysicalTCP* layer = tcp.get();
    m_pPhysical = std::move(tcp);
    CInstrumentSystemBase::ConfigureTcpLink(*m_pConfig, *layer, "941", kLinkPort);
    layer->Discover();
}

void CInstInit941::BeginExchange() {
    m_pLink = std::make_unique<CCommDataLink>(m_pPhysical.get());
    m_pLink->Init();
    // The link's reset goes first: a request queued before it would be reset with it.
    if (CDemoPhysical941* demo = Demo()) {
        while (demo->PumpNow() > 0) {
        }
    }
    m_pOperationFE = std::make_unique<CComHLVOpFE>(m_pLink.get());
    m_pManualFE = std::make_unique<CComHLVManFE>(m_pLink.get());
    if (!m_pOperationFE->ReqOperState(this)) Fail();
}

void CInstInit941::Step() {
    m_Timer.Start(kStepLimitMs);
}

void CInstInit941::Fail() {
    if (m_fDone) return;
    m_fDone = true;
    m_Timer.Stop();
    if (m_Hooks.failed) m_Hooks.failed(*this);
}

void CInstInit941::TimeExpired() {
    Fail();  // the unit did not answer in time
}

void CInstInit941::OnConnected(CCommPhysicalTCP* layer) {
    layer->SetHandler(nullptr);
    Step();
    BeginExchange();
}

void CInstInit941::OnConnectFailed(CCommPhysicalTCP*, int) {
    Fail();
}

void CInstInit941::OnOperState(const SOperState&) {
    Step();
    if (!m_pOperationFE->ReqCalibration(0, this)) Fail();
}

void CInstInit941::OnCalibration(const SHLVCalibrationMsg& cal) {
    Step();
    // A reply in another mode belongs to a calibration under way: the exchange stops here.
    if (cal.U32At(SHLVCalibrationMsg::kMode) != 0) return;
    if (!m_pOperationFE->ReqInitConfirm(this)) Fail();
}

void CInstInit941::OnInitConfirmed() {
    Step();
    if (!m_pOperationFE->ReqPortStatus(this)) Fail();
}

void CInstInit941::OnPortStatus(const SHLVPortStatus& status) {
    Step();
    m_PortStatus = status;
    if (!m_pManualFE->ReqFullStatus(this)) Fail();
}

void CInstInit941::OnFullStatus(const SHLVFullStatus& status) {
    if (m_fDone) return;
    m_fDone = true;
    m_Timer.Stop();
    auto instrument = CInstrumentHLV::Create(nullptr, std::move(m_pOperationFE), m_PortStatus,
                                             std::move(m_pManualFE), status, m_pConfig->IsDemo());
    if (m_pSystemRaw) m_pSystemRaw->OnInstrumentConnected(std::move(instrument));
    if (m_Hooks.connected) m_Hooks.connected(*this);
}

// ---------------------------------------------------------------------------------------------
// Instrument system

CInstrumentSystem941::CInstrumentSystem941(std::shared_ptr<CInstInit941> init,
                                           std::shared_ptr<CInstConfig941> config)
    : CInstrumentSystemBase(std::move(init)), m_pConfig941(config) {
    SetConfig(std::move(config), 1);
    if (CHalviconChain* chain = CHalviconChain::Get())
        chain->SetConnecting(m_pConfig941->GetUnitNumber(), true);
}

template <class F>
void CInstrumentSystem941::Later(F f) {
    std::weak_ptr<bool> alive = m_pAlive;
    QTimer::singleShot(0, [alive, f] {
        if (alive.lock()) f();
    });
}

CInstrumentSystem941::~CInstrumentSystem941() {
    m_pAlive.reset();
    if (CHalviconChain* chain = CHalviconChain::Get())
        chain->SetConnecting(m_pConfig941->GetUnitNumber(), false);
    delete m_pDegasDialog.data();
    delete m_pStatus.data();
    delete m_pMenu.data();
    m_pDegas.reset();
    m_pInstrument.reset();
}

void CInstrumentSystem941::OnInstrumentConnected(std::shared_ptr<CInstrumentHLV> instrument) {
    if (CHalviconChain* chain = CHalviconChain::Get())
        chain->SetConnecting(m_pConfig941->GetUnitNumber(), false);
    m_pInstrument = std::move(instrument);
    m_pDegas = std::make_unique<CDegasSystem941>(m_pConfig941, m_pInstrument, GetLog());
    m_pDegas->notifyRunStarted = [this] { Later([this] { OpenStatusWindow(); }); };
    m_pInstrument->SetLostHandler([this] {
        // The poll's own call must end before the system goes.
        Later([this] { OnLost(); });
    });
    if (auto log = GetLog())
        log->LogMessageEvent(CDateTime(), CStr(LoadFormat(kMsgUnitUp) % CStr::FromUtf8(GetName())));
}

void CInstrumentSystem941::OnLost() {
    if (m_pDegas) m_pDegas->OnUnitLost();
    const uint16_t unit = m_pConfig941->GetUnitNumber();
    OnInstrumentLost(false, true);  // deletes this object
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->ShowConnectMenu(unit);
}

void CInstrumentSystem941::AddMenu(uint16_t unit, int, int) {
    CHalviconChain* chain = CHalviconChain::Get();
    if (!chain) return;
    auto* menu = new QMenu(CStr(LoadFormat(kMsgUnitMenu) % static_cast<int>(unit)).ToQString());
    menu->setObjectName(QStringLiteral("HalviconUnit%1").arg(unit));
    QAction* status = menu->addAction(QObject::tr("&Status..."));
    status->setObjectName(QStringLiteral("HalviconStatus"));
    QObject::connect(status, &QAction::triggered, [this] { OpenStatusWindow(); });
    QAction* degas = menu->addAction(QObject::tr("&Degas..."));
    degas->setObjectName(QStringLiteral("HalviconDegas"));
    QObject::connect(degas, &QAction::triggered, [this] { OpenDegasDialog(); });
    QObject::connect(menu, &QMenu::aboutToShow,
                     [this, degas] { degas->setEnabled(m_pDegas && m_pDegas->CanStart()); });
    m_pMenu = menu;
    chain->InsertUnitMenu(unit, menu);
}

void CInstrumentSystem941::RemoveMenu(int position) {
    UnregisterServiceMenu();
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->RemoveUnitMenu(position + 1);
    delete m_pMenu.data();
}

void CInstrumentSystem941::RestoreConnectMenu() {
    const uint16_t unit = m_pConfig941->GetUnitNumber();
    if (CHalviconChain* chain = CHalviconChain::Get()) chain->ShowConnectMenu(unit);
}

void CInstrumentSystem941::OpenStatusWindow() {
    if (!m_pInstrument) return;
    if (!m_pStatus) {
        CHalviconChain* chain = CHalviconChain::Get();
        m_pStatus = new CHLVStatusView(*m_pConfig941, *m_pInstrument,
                                       chain ? chain->Host().mainWindow : nullptr);
    }
    m_pStatus->show();
    m_pStatus->raise();
}

void CInstrumentSystem941::OpenDegasDialog() {
    if (!m_pDegas) return;
    if (!m_pDegasDialog) {
        CHalviconChain* chain = CHalviconChain::Get();
        m_pDegasDialog = new CHLVDegasDialog(*m_pDegas, chain ? chain->Host().mainWindow : nullptr);
    }
    m_pDegasDialog->show();
    m_pDegasDialog->raise();
}

CInstrumentSystem941* FindHalviconSystem(int slot) {
    return dynamic_cast<CInstrumentSystem941*>(CInitStartupType::Get(1).GetSystem(slot));
}
