/*
 * Connects the calibrations to one analyzer's configuration, its instrument log and the
 * program-wide dialogs, service mode and run-once hold, and keeps wizard records in a settings
 * file. A message leaves as a text id with string arguments, which are formatted here before they
 * reach the log or a note. Logged events are stamped with the time of the call. The configuration
 * is held by reference and must outlive the host, while the log is shared and may be null.
 */
#include "desktop/control/calibration/cal_host.h"

#include "desktop/control/analysis_state.h"
#include "desktop/control/wizard_record.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"

namespace {

// The arguments are read as UTF-8, and their number picks the case below.
CStr Format(int textId, const std::vector<std::string>& args) {
    // At most the three values the calibration texts take.
    auto arg = [&args](size_t i) { return i < args.size() ? CStr::FromUtf8(args[i]) : CStr(); };
    switch (args.size()) {
        case 0:
            return FormatMessageId(static_cast<unsigned>(textId), {});
        case 1:
            return FormatMessageId(static_cast<unsigned>(textId), {arg(0)});
        case 2:
            return FormatMessageId(static_cast<unsigned>(textId), {arg(0), arg(1)});
        // Three or more arguments land here: with four, the first three are used and the fourth is
        // dropped.
        default:
            return FormatMessageId(static_cast<unsigned>(textId), {arg(0), arg(1), arg(2)});
    }
}

CDateTime Stamp() {
    CDateTime now;
    now.SetTime(CDateTime::Now());
    return now;
}

}  // namespace

CAnalyzerCalHost::CAnalyzerCalHost(CInstConfigBase& config, std::shared_ptr<CInstLog> log,
                                   std::function<void(double)> onPoPressure)
    : m_rConfig(config), m_pLog(std::move(log)), m_OnPo(std::move(onPoPressure)) {}

int64_t CAnalyzerCalHost::Now() {
    return CDateTime::Now();
}

void CAnalyzerCalHost::LogCalibration(int textId, const std::vector<std::string>& args) {
    // Without a log the event is dropped before any text is formatted.
    if (m_pLog) m_pLog->LogCalibrationEvent(Stamp(), Format(textId, args));
}

void CAnalyzerCalHost::LogMessage(int textId, const std::vector<std::string>& args) {
    if (m_pLog) m_pLog->LogMessageEvent(Stamp(), Format(textId, args));
}

void CAnalyzerCalHost::PostNote(int textId, const std::vector<std::string>& args) {
    CLogMessage().PostNote(Format(textId, args));
}

bool CAnalyzerCalHost::AskYesNo(int textId) {
    CLogMessage msg;
    msg.AskYesNoId(static_cast<unsigned>(textId));
    return msg.IsYes();
}

bool CAnalyzerCalHost::ConfirmCancel(int textId) {
    CLogMessage msg;
    msg.AskYesNoId(static_cast<unsigned>(textId));
    return msg.IsYes();
}

void CAnalyzerCalHost::ReportCalibrationState(bool fullyCalibrated) {
    // The configuration gets a bare pointer, null when there is no log; ownership stays with this
    // host.
    m_rConfig.ReportCalibrationState(m_pLog.get(), fullyCalibrated);
}

bool CAnalyzerCalHost::ServiceMode() const {
    const IInstrumentHost* host = GetInstrumentHost();
    // With no instrument host registered, service mode counts as off.
    return host && host->IsServiceMode();
}

bool CAnalyzerCalHost::FullRights() const {
    const IInstrumentHost* host = GetInstrumentHost();
    // The opposite default to service mode: with no instrument host, the user has full rights.
    return !host || host->HasFullUserRights();
}

std::string CAnalyzerCalHost::Title() const {
    return m_rConfig.GetTitle();
}

bool CAnalyzerCalHost::HasPoTube() const {
    // The cast yields null for any other kind of configuration, which then answers false.
    const auto* analyzer = dynamic_cast<const CInstConfig6573*>(&m_rConfig);
    return analyzer && analyzer->HasPoTube();
}

bool CAnalyzerCalHost::HasTallElevator() const {
    const auto* analyzer = dynamic_cast<const CInstConfig6573*>(&m_rConfig);
    return analyzer && analyzer->HasTallElevator();
}

bool CAnalyzerCalHost::IsBusy() const {
    return m_rConfig.IsBusy();
}

void CAnalyzerCalHost::BeginBusy() {
    m_rConfig.BeginBusy();
}

void CAnalyzerCalHost::EndBusy() {
    m_rConfig.EndBusy();
}

bool CAnalyzerCalHost::ManualControl() const {
    return m_rConfig.GetManualControl();
}

void CAnalyzerCalHost::AcquireRunOnce() {
    // Counts this host's own holds beside the program-wide one, so each acquire needs its own
    // release.
    ++m_iRunOnce;
    ::AcquireRunOnce();
}

void CAnalyzerCalHost::ReleaseRunOnce() {
    // A release without a hold of our own must not reach the global call, or it could end someone
    // else's hold. After two acquires, three releases take the count 2, 1, 0 and the third does
    // nothing.
    if (m_iRunOnce == 0) return;
    --m_iRunOnce;
    ::ReleaseRunOnce();
}

bool CAnalyzerCalHost::IsRunOnceHeld() const {
    return m_iRunOnce > 0;
}

void CAnalyzerCalHost::SetPoPressure(double mmHg) {
    if (auto* analyzer = dynamic_cast<CInstConfig6573*>(&m_rConfig)) analyzer->SetPoPressure(mmHg);
    // Runs for every kind of configuration, even when the cast above failed and nothing was stored
    // there.
    if (m_OnPo) m_OnPo(mmHg);
}

bool CCalSettingsStore::Load(uint16_t subsetId, std::vector<uint8_t>& bytes) {
    // An empty file name means no store: loading and saving both return false without touching a
    // file.
    return !m_File.empty() && LoadWizardRecord(m_File, subsetId, bytes);
}

bool CCalSettingsStore::Save(uint16_t subsetId, const std::vector<uint8_t>& bytes) {
    return !m_File.empty() && SaveWizardRecord(m_File, subsetId, bytes);
}
