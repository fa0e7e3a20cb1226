#include "desktop/control/instrument_controller.h"

#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"

CInstrumentControllerBase::CInstrumentControllerBase(CInstConfigBase* config,
                                                     const CInstrumentControllerDescriptor& d,
                                                     bool fileCommand)
    : m_pConfig(config),
      m_Desc(d),
      m_fFileCommand(fileCommand),
      m_iCommandId(d.commandId + (fileCommand || !config ? 0 : config->GetMenuIdBase())),
      m_fOpen(d.initiallyOpen != 0) {}

CInstrumentControllerBase::~CInstrumentControllerBase() {
    DropFrame();
    m_pWizard.reset();
}

void CInstrumentControllerBase::DropFrame() {
    // The window shows the wizard: it goes while the wizard is still whole.
    if (m_pFrame) m_pFrame->m_pButtonBar = nullptr;
    m_pFrame.reset();
}

void CInstrumentControllerBase::AttachWizard(std::unique_ptr<CWizzardHandler> wizard, bool open) {
    m_pWizard = std::move(wizard);
    m_fOpen = open;
    if (open) {
        m_pFrame = CreateFrame();
        if (m_pFrame) OnWindowShown(true);
    }
}

void CInstrumentControllerBase::ReportNotAvailable() {
    if (m_ShowWarning)
        m_ShowWarning(kMsgNotAvailable);
    else
        CLogMessage().ShowWarningId(kMsgNotAvailable);
}

void CInstrumentControllerBase::OnMenuCommand() {
    if (m_fFileCommand) {
        OpenDataFile();
        return;
    }
    if (!UpdateMenuItem()) {
        ReportNotAvailable();
        return;
    }
    ShowFrame();
}

void CInstrumentControllerBase::OpenDataFile() {
    IInstrumentHost* host = GetInstrumentHost();
    if (!host) return;
    // The folder of the instrument's own files.
    const std::string folder = m_pConfig ? m_pConfig->GetHardwareDir() : std::string();
    const std::string chosen = host->ChooseFile(1, 0, folder, "*.DB3", {});
    if (chosen.empty()) return;
    if (m_DataFileHandler) m_DataFileHandler(chosen);
    if (m_RefreshView) m_RefreshView();
}

void CInstrumentControllerBase::ShowFrame() {
    if (!m_pFrame) {
        m_pFrame = CreateFrame();
        if (!m_pFrame) return;  // the command can be chosen again
        m_fOpen = true;
        OnWindowShown(false);
    }
    m_pFrame->BringToTop();
}

bool CInstrumentControllerBase::CanClose() {
    CWizzardButtonView* bar = m_pFrame ? m_pFrame->m_pButtonBar : nullptr;
    CWizzardHandler* w = bar ? bar->GetHandler() : nullptr;
    if (w) {
        for (int n : {2, 3}) {
            if (w->IsButtonUsable(n)) {
                bar->OnClick(CWizzardButtonView::kFirstId + n);
                return false;
            }
        }
    }
    return true;
}

void CInstrumentControllerBase::OnFrameClosed(bool byUser) {
    if (byUser) m_fOpen = false;
    m_pFrame.reset();
}

CStr CInstrumentControllerBase::GetCaption(bool minimized) const {
    const unsigned id =
        minimized && m_Desc.minimizedCaption ? m_Desc.minimizedCaption : m_Desc.caption;
    const CStr format = CStr::CStrFromResource(id);
    const std::string text = format.ToUtf8();
    std::string out;
    const size_t at = text.find("%d");
    if (at != std::string::npos) {
        out = text.substr(0, at) + std::to_string(m_pConfig ? m_pConfig->GetUnitNumber() : 0) +
              text.substr(at + 2);
    } else {
        const size_t s = text.find("%s");
        const std::string name = m_pConfig ? m_pConfig->GetName() : std::string();
        out = s == std::string::npos ? text + (text.empty() ? "" : " ") + name
                                     : text.substr(0, s) + name + text.substr(s + 2);
    }
    return CStr::FromUtf8(out);
}
