/*
 * Runs one instrument function from its menu command: it either opens a data file or shows a
 * window made by CreateFrame, and it restores and saves that window's placement. The frame comes
 * and goes while the wizard stays, so closing the window leaves the wizard attached for the next
 * ShowFrame. The open state is held in both m_fOpen and m_aPlacement[kOpen], which change together
 * once a wizard is attached or a window is shown or closed by the user.
 */
#include "desktop/control/instrument_controller.h"

#include <climits>
#include <sstream>

#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"

// Adding the configuration's menu base gives the instrument its own command id; a file command, or
// a controller without a configuration, keeps the descriptor's id.
CInstrumentControllerBase::CInstrumentControllerBase(CInstConfigBase* config,
                                                     const CInstrumentControllerDescriptor& d,
                                                     bool fileCommand)
    : m_pConfig(config),
      m_Desc(d),
      m_fFileCommand(fileCommand),
      m_iCommandId(d.commandId + (fileCommand || !config ? 0 : config->GetMenuIdBase())),
      m_fOpen(d.initiallyOpen != 0) {
    m_aPlacement[kOpen] = d.initiallyOpen != 0 ? 1 : 0;
    if (!m_pConfig || !d.windowName) return;
    // As many of the eleven values as the text holds; the rest keep their defaults.
    std::istringstream in(m_pConfig->ReadSetting(d.windowName, ""));
    for (int32_t& v : m_aPlacement) {
        long long x = 0;
        // The first missing, non-numeric or out-of-range value ends the reading: "1 0 x 5" sets
        // two values, and kShow keeps its default of 1.
        if (!(in >> x) || x < INT32_MIN || x > INT32_MAX) break;
        v = static_cast<int32_t>(x);
    }
}

// Writes the values space-separated in array order, the order in which the constructor reads them
// back.
void CInstrumentControllerBase::SavePlacement() {
    if (!m_pConfig || !m_Desc.windowName) return;
    std::string text;
    for (int32_t v : m_aPlacement) {
        if (!text.empty()) text += ' ';
        text += std::to_string(v);
    }
    m_pConfig->WriteSetting(m_Desc.windowName, text);
}

void CInstrumentControllerBase::StorePlacement(int32_t left, int32_t top, int32_t right,
                                               int32_t bottom, int32_t show) {
    m_aPlacement[kLeft] = left;
    m_aPlacement[kTop] = top;
    m_aPlacement[kRight] = right;
    m_aPlacement[kBottom] = bottom;
    m_aPlacement[kShow] = show;
    SavePlacement();
}

// The explicit order matters: m_pWizard is declared after m_pFrame, so implicit destruction would
// delete the wizard before the window showing it.
CInstrumentControllerBase::~CInstrumentControllerBase() {
    DropFrame();
    m_pWizard.reset();
}

void CInstrumentControllerBase::DropFrame() {
    // The window shows the wizard: it goes while the wizard is still whole.
    if (m_pFrame) m_pFrame->m_pButtonBar = nullptr;
    m_pFrame.reset();
}

// The open flag changes only in memory here; the settings get it at the next SavePlacement.
void CInstrumentControllerBase::AttachWizard(std::unique_ptr<CWizzardHandler> wizard, bool open) {
    m_pWizard = std::move(wizard);
    m_fOpen = open;
    m_aPlacement[kOpen] = open ? 1 : 0;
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
    // A file command skips the UpdateMenuItem check, since it opens no window.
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
        m_aPlacement[kOpen] = 1;
        SavePlacement();
        OnWindowShown(false);
    }
    m_pFrame->BringToTop();
}

// Turns a close into a press of button 2, or of 3 if 2 is not usable, and returns false to refuse
// the close itself.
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

// A close not made by the user leaves the saved open flag as it was.
void CInstrumentControllerBase::OnFrameClosed(bool byUser) {
    if (byUser) {
        m_fOpen = false;
        m_aPlacement[kOpen] = 0;
        SavePlacement();
    }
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
        // Only the first "%d" is replaced: "Unit %d" with unit 3 gives "Unit 3", and a "%s" in the
        // same text stays as it is.
        out = text.substr(0, at) + std::to_string(m_pConfig ? m_pConfig->GetUnitNumber() : 0) +
              text.substr(at + 2);
    } else {
        const size_t s = text.find("%s");
        const std::string name = m_pConfig ? m_pConfig->GetName() : std::string();
        // Without a "%s" the name follows the text after a space, or stands alone if the text is
        // empty.
        out = s == std::string::npos ? text + (text.empty() ? "" : " ") + name
                                     : text.substr(0, s) + name + text.substr(s + 2);
    }
    return CStr::FromUtf8(out);
}
