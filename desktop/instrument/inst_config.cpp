/*
 * Builds an instrument's identity, settings and file paths in the constructor, then serves as the
 * hub from which holders and observers are called. The unit name has to come first: it is both the
 * profile section that ReadSetting and WriteSetting use and the stem of the token file name. The
 * links to holders and observers are non-owning pointers on both sides, so whichever side is
 * destroyed first clears them. The profile is held by reference and must outlive the object. The
 * configure handler and the token folder are shared by all configurations in the process.
 */
#include "desktop/instrument/inst_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_log.h"

CInstConfigData::~CInstConfigData() {
    if (m_fRegistered && m_pConfig) {
        auto& h = m_pConfig->m_Holders;
        h.erase(std::remove(h.begin(), h.end(), this), h.end());
    }
}

// A holder joins only through this call, not in its constructor as CInstConfigNotify does. The
// flag makes a second call harmless, so a holder is listed once and gets each notification once.
void CInstConfigData::Register() {
    if (m_fRegistered || !m_pConfig) return;
    m_fRegistered = true;
    m_pConfig->m_Holders.push_back(this);
}

CInstConfigNotify::CInstConfigNotify(CInstConfigBase* config) : m_pConfig(config) {
    if (m_pConfig) m_pConfig->m_Observers.push_back(this);
}

CInstConfigNotify::~CInstConfigNotify() {
    if (m_pConfig) {
        auto& o = m_pConfig->m_Observers;
        o.erase(std::remove(o.begin(), o.end(), this), o.end());
    }
}

// The default's bytes are loaded first and sscanf overwrites only what it can parse. With "300 10"
// and default 0xFFFFFF, red becomes 300 & 0xFF = 44, green 10, and blue stays 255, giving
// 0xFF0A2C: red is the low byte.
uint32_t ParseColorSetting(const std::string& text, uint32_t def) {
    int rgb[3] = {static_cast<int>(def & 0xFF), static_cast<int>((def >> 8) & 0xFF),
                  static_cast<int>((def >> 16) & 0xFF)};
    std::sscanf(text.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
    return static_cast<uint32_t>((rgb[0] & 0xFF) | ((rgb[1] & 0xFF) << 8) |
                                 ((rgb[2] & 0xFF) << 16));
}

CInstConfigBase::CInstConfigBase(uint16_t unit, CProfileFile& profile,
                                 const std::string& programFolder, const std::string& programStem,
                                 const std::string& hardwareSubfolder, const char* nameFormat,
                                 int32_t menuBase)
    : m_uiUnit(unit), m_iMenuBase(menuBase == 0 ? 4000 : menuBase), m_Profile(profile) {
    // The diagnostic unit has no settings read: model, port and token stay empty and the colours
    // keep their member defaults.
    if (unit == kDiagnosticUnit) {
        m_Serial = "service";
        m_Name = "Diagnostic Unit";
    } else {
        char name[64];
        std::snprintf(name, sizeof name, nameFormat, static_cast<int>(unit));
        // Must be set before the first ReadSetting, which looks in the section of this name.
        m_Name = name;
        m_Serial = ReadSetting("Serial", "", true);
        m_Model = ReadSetting("Model", "", true);
        m_Port = ReadSetting("Port", "", true);
        std::ifstream tokenFile(GetTokenFilePath(), std::ios::binary);
        if (tokenFile) {
            m_Token.assign(std::istreambuf_iterator<char>(tokenFile),
                           std::istreambuf_iterator<char>());
        } else {
            const std::string legacy = ReadSetting("XAPIToken", "", true);
            // The INI entry is blanked only after the token file is in place; if that write fails,
            // the entry stays and the next construction tries again.
            if (!legacy.empty() && SetAccessToken(legacy)) WriteSetting("XAPIToken", "");
        }
        m_uiBackColor = ParseColorSetting(ReadSetting("BackColor", "255 255 255"), 0xFFFFFF);
        m_uiForeColor = ParseColorSetting(ReadSetting("ForeColor", "0 0 0"), 0);
    }
    // An empty subfolder means the analyzer, with its image named after the program. Otherwise the
    // subfolder names both: "Gas" under "/opt/p" gives "/opt/p/Gas/Gas.BIN".
    const bool analyzer = hardwareSubfolder.empty();
    m_HardwareDir =
        analyzer ? programFolder + "/Hardware" : programFolder + "/" + hardwareSubfolder;
    const std::string dir = m_HardwareDir + "/";
    m_AppImage = dir + (analyzer ? programStem : hardwareSubfolder) + ".BIN";
    m_SettingsFile = dir + m_Serial + ".sst";
    m_CalFile = dir + "cal" + m_Serial + ".dat";
    m_BoardFile = dir + m_Serial + ".cfg";
    m_ScheduleFile = dir + "scheddiagtests" + m_Serial + ".dat";
    m_ProbDiagFile = dir + "probdiag" + m_Serial + ".dat";
}

CInstConfigBase::~CInstConfigBase() {
    // Holders and observers may outlive the configuration; with the pointer cleared, their
    // destructors no longer reach into these lists.
    for (CInstConfigData* h : m_Holders) {
        h->m_pConfig = nullptr;
        h->m_fRegistered = false;
    }
    for (CInstConfigNotify* o : m_Observers) o->m_pConfig = nullptr;
}

// Compares the first three letters without regard to case, so "dem7" is a demo unit. The length
// check keeps the indexing in range.
bool CInstConfigBase::IsDemo() const {
    if (m_Serial.size() <= 2) return false;
    return std::toupper(static_cast<unsigned char>(m_Serial[0])) == 'D' &&
           std::toupper(static_cast<unsigned char>(m_Serial[1])) == 'E' &&
           std::toupper(static_cast<unsigned char>(m_Serial[2])) == 'M';
}

std::string CInstConfigBase::GetInfoFileSpec() const {
    return m_HardwareDir + "/info" + m_Serial + ".dat";
}

std::string CInstConfigBase::ReadSetting(const std::string& key, const std::string& def,
                                         bool keepEmpty) const {
    CStr value;
    m_Profile.ReadString(CStr::FromUtf8(m_Name), CStr::FromUtf8(key), value, kMaxSetting + 1,
                         CStr::FromUtf8(def));
    std::string text = value.ToUtf8();
    // An entry that is present but blank comes back empty from the profile, so the default is
    // applied a second time here.
    if (text.empty() && !keepEmpty) return def;
    return text;
}

bool CInstConfigBase::WriteSetting(const std::string& key, const std::string& value) {
    return m_Profile.WriteString(CStr::FromUtf8(m_Name), CStr::FromUtf8(key),
                                 CStr::FromUtf8(value));
}

void CInstConfigBase::SetSessionId(uint32_t id) {
    const std::string stored = ReadSetting("SessionID", "0");
    uint32_t previous = 0;
    std::istringstream in(stored);
    unsigned long long number = 0;
    // Text that is no number, or one above 32 bits, leaves the previous id at 0. With nothing
    // stored, id 0 therefore counts as unchanged.
    if (in >> number && number <= 0xFFFFFFFFull) previous = static_cast<uint32_t>(number);
    m_fSessionChanged = previous != id;
    WriteSetting("SessionID", std::to_string(id));
}

void CInstConfigBase::SetManualControl(bool manual) {
    m_fManualControl = manual;
    // Iterating over a copy keeps the loop valid if a callback adds an observer; the new one is
    // first told at the next change. The holder loops below copy for the same reason.
    const std::vector<CInstConfigNotify*> observers = m_Observers;
    for (CInstConfigNotify* o : observers) o->OnManualControlChanged(manual);
}

void CInstConfigBase::BeginBusy() {
    // A mark, not a count: after two BeginBusy calls a single EndBusy clears it. Holders are
    // passed IsBusy(), which is virtual, so a derived class decides what they hear.
    m_uiBusy = 1;
    const std::vector<CInstConfigData*> holders = m_Holders;
    for (CInstConfigData* h : holders) h->OnBusyChanged(IsBusy());
}

void CInstConfigBase::EndBusy() {
    // Without a mark set, holders are not told again.
    if (m_uiBusy == 0) return;
    m_uiBusy = 0;
    const std::vector<CInstConfigData*> holders = m_Holders;
    for (CInstConfigData* h : holders) h->OnBusyChanged(IsBusy());
}

void CInstConfigBase::AddCalibrationNote(const CStr& text) {
    m_CalibrationNotes.push_back(text);
}

void CInstConfigBase::ReportCalibrationState(CInstLog* log, bool calibrated, unsigned noteId) {
    std::vector<CStr> parts;
    // Taking the notes out first means each goes into one report at most, also for a demo unit,
    // which skips the calibration check below.
    parts.swap(m_CalibrationNotes);
    if (!IsDemo()) {
        const std::string told = ReadSetting(kUncalibratedNotedKey, "", true);
        if (calibrated) {
            // Calibrated now: the next time it is not, the user is told again.
            if (!told.empty()) WriteSetting(kUncalibratedNotedKey, "");
        } else {
            if (log)
                log->LogCalibrationEvent(CDateTime(),
                                         CStr::CStrFromResource(kMsgNotCalibratedEntry));
            // Comparing serial numbers rather than a flag means a replaced instrument is announced
            // again. For serial "A12" the first report adds the note and stores "A12"; the next
            // finds it equal and only writes the log entry.
            if (told != m_Serial) {
                parts.emplace_back(LoadFormat(noteId) % CStr::FromUtf8(GetTitle()));
                WriteSetting(kUncalibratedNotedKey, m_Serial);
            }
        }
    }
    if (parts.empty()) return;
    std::u16string text;
    for (const CStr& part : parts) {
        if (!text.empty()) text += u"\n\n";
        text += part.Text();
    }
    CLogMessage().PostNoteOnce(CStr(text));
}

std::string CInstConfigBase::GetTitle() const {
    // The unit is named as its menu names it ("Unit 1", "Halvicon 1"), so a message about a
    // degas unit does not call it by an analyzer's name.
    return CStr(LoadFormat(1991) % CStr::FromUtf8(m_Name).ToWide() %
                CStr::FromUtf8(m_Serial).ToWide())
        .ToUtf8();
}

void CInstConfigBase::NotifyAddConfigFields(CMMBaseView* form) {
    const std::vector<CInstConfigData*> holders = m_Holders;
    for (CInstConfigData* h : holders) h->AddConfigFields(form);
}

namespace {
// A function-local static is built on first use, so the handler can be registered even during
// static initialisation of another source file.
CInstConfigBase::ConfigureHandler& ConfigureSlot() {
    static CInstConfigBase::ConfigureHandler handler;
    return handler;
}
}  // namespace

void CInstConfigBase::SetConfigureHandler(ConfigureHandler handler) {
    ConfigureSlot() = std::move(handler);
}

void CInstConfigBase::Configure() {
    if (ConfigureSlot()) ConfigureSlot()(*this);
}

void CInstConfigBase::NotifyConfigAccepted() {
    const std::vector<CInstConfigData*> holders = m_Holders;
    for (CInstConfigData* h : holders) h->OnConfigAccepted();
}

void CInstConfigBase::NotifyConfigCancelled() {
    const std::vector<CInstConfigData*> holders = m_Holders;
    for (CInstConfigData* h : holders) h->OnConfigCancelled();
}

namespace {
std::string& TokenFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void CInstConfigBase::SetTokenFolder(const std::string& folder) {
    TokenFolder() = folder;
}

std::string CInstConfigBase::GetTokenFilePath() const {
    std::string folder = TokenFolder();
    if (folder.empty()) {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        // An XDG_CONFIG_HOME that is set but empty counts as unset. Without HOME as well, the path
        // starts at the working directory.
        folder = xdg && *xdg ? std::string(xdg) : std::string(home ? home : ".") + "/.config";
        folder += "/6573/tokens";
    }
    std::string name = m_Name;
    // Keeps separators and blanks out of the file name: "Unit 1" becomes "Unit_1.token".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return folder + "/" + name + ".token";
}

// On failure both the previous token file and m_Token stay as they were, because the file is
// replaced only by the final rename and the member is set after it.
bool CInstConfigBase::SetAccessToken(const std::string& token) {
    const std::string path = GetTokenFilePath();
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // An error here is not examined; if the folder is missing, the open below fails and reports
    // it.
    std::filesystem::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    // Made whole under a temporary name, readable only by the user from its creation on.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open applies only to a newly created file; a leftover temporary file would
    // keep its old one.
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from what was done. An
    // interrupted call is repeated; zero or another error ends the loop as a failure.
    while (ok && done < token.size()) {
        const ssize_t n = ::write(fd, token.data() + done, token.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The contents go to disk before the rename, so that after a crash the final name does not
    // stand for a half-written file.
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when an earlier
    // step failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    m_Token = token;
    return true;
}
