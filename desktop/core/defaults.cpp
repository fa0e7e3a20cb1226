/*
 * Finds the settings file beside the program, loads the grid, histogram and unit defaults from it
 * and writes them back when the defaults dialog is accepted. Everything that needs a window goes
 * through the host pointer, which may be null, so each use checks it first. Service mode is a flag
 * with a start time and a host timer: the prompt switches it on, and a command or an expired time
 * check switches it off. The rest maps record type codes to file patterns and choice values to
 * resource texts.
 */
#include "desktop/core/defaults.h"

#include <sodium.h>

#include <cstdio>
#include <string>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"

namespace {

// Reads "%i %i ..." of `count` integers from a setting; false when the text does not hold them.
bool ReadInts(const CProfileFile& profile, const char16_t* key, int count, int* out) {
    CStr text;
    profile.ReadStringIn(CProfileFile::kPrivate, CStr(key), text, 128, CStr());
    std::string narrow = text.GetAsciiPtr();
    // Any count other than 4 is read as two integers. A short text still fills the first elements:
    // "1 0" read for four sets out[0] and out[1] and gives false, so callers may use the array
    // only after true. "%i" also takes hexadecimal and octal forms, so "010" reads as 8.
    int n = 0;
    if (count == 4)
        n = std::sscanf(narrow.c_str(), "%i %i %i %i", &out[0], &out[1], &out[2], &out[3]);
    else
        n = std::sscanf(narrow.c_str(), "%i %i", &out[0], &out[1]);
    return n == count;
}

// Any style other than 0 gives mode 2, so an odd number in the settings file still draws a grid.
uint8_t GridMode(bool on, int32_t style) {
    return on ? (style == 0 ? 1 : 2) : 0;
}

}  // namespace

CDefaults::CDefaults(CDefaultsHost* host) : m_host(host) {
    m_programFile = GetProgramFilePath();
    m_programFolder = ::GetProgramFolder();
    m_settingsPath = ReplaceExtension(m_programFile, CStr(u"INI"));
    // This profile is made whether or not the file exists, because Profile() falls back to it and
    // GetProgramProfile() dereferences it.
    m_programProfile = std::make_unique<CProfileFile>(m_settingsPath);
    if (m_programProfile->Exists()) {
        m_settingsFile = m_settingsPath;
        m_settingsProfile = std::make_unique<CProfileFile>(m_settingsFile);
        // A file that cannot be read did not open: its values would all be defaults, and the
        // close would write them over whatever it holds.
        if (m_settingsProfile->Exists() && !m_settingsProfile->IsUnreadable()) {
            // Load reads through Profile(), so m_settingsProfile must be set before this call.
            Load();
            m_ready = true;
            return;
        }
        m_settingsProfile.reset();
    }
    CLogMessage().ShowWarningId(1563);
}

// The cast keeps the low 16 bits of the code, so 65836 (65536 + 300) gives "*.SMP" just as 300
// does. A code without a case gets "*.$$$".
CStr CDefaults::GetFilePattern(uint32_t recordTypeCode) const {
    switch (static_cast<uint16_t>(recordTypeCode)) {
        case 300:
        case 501:
        case 551:
        case 625:
        case 700:
        case 706:
        case 901:
        case 1300:
        case 1401:
        case 1451:
            return CStr(u"*.SMP");
        case 302:
        case 502:
        case 552:
        case 627:
        case 701:
        case 903:
        case 1303:
        case 1403:
        case 1453:
            return CStr(u"*.ANC");
        case 304:
        case 503:
        case 554:
        case 629:
        case 702:
        case 1304:
        case 1404:
        case 1454:
            return CStr(u"*.RPO");
        case 320:
            return CStr(u"*.ADP");
        case 338:
        case 341:
        case 635:
        case 900:
            return CStr(u"*.MTH");
        case 553:
        case 634:
        case 1302:
            return CStr(u"*.MTP");
        case 628:
            return CStr(u"*.PEN");
        case 725:
            return CStr(u"*.DEG");
        case 1021:
            return CStr(u"*.STB");
        case 1050:
            return CStr(u"*.SVT");
        case 1620:
            return CStr(u"*.SVT-941");
        default:
            return CStr(u"*.$$$");
    }
}

CStr CDefaults::GetDefaultSampleSpec() const {
    CStr pattern = GetFilePattern(300);  // "*.SMP"
    // Right drops the star: of the five characters of "*.SMP" the last four, ".SMP", follow the
    // program's name.
    return m_programFolder + u"/" + GetProgramName() + pattern.Right(pattern.GetLength() - 1);
}

void CDefaults::Load() {
    CBaseUnits::Instance().LoadFromProfile(m_settingsFile.IsEmpty() ? m_settingsPath
                                                                    : m_settingsFile);
    const CProfileFile& p = Profile();
    int h[4], v[4], styles[2];
    // newForm stays true only when both GridHorz and GridVert hold four integers. Just the value 1
    // switches a grid on: "1 0 2 0" sets the linear major grid alone.
    bool newForm = ReadInts(p, u"GridHorz", 4, h);
    if (newForm)
        for (int i = 0; i < 4; ++i) m_grid.horz[i] = h[i] == 1;
    if (ReadInts(p, u"GridVert", 4, v)) {
        for (int i = 0; i < 4; ++i) m_grid.vert[i] = v[i] == 1;
    } else {
        newForm = false;
    }
    const bool stylesOk = ReadInts(p, u"GridLineStyle", 2, styles);
    if (stylesOk) {
        m_grid.majorStyle = styles[0];
        m_grid.minorStyle = styles[1];
    }
    // The three newer keys count together or not at all. If one fails to parse, the reset below
    // drops what the others already put into m_grid, so old and new settings never mix.
    if (!stylesOk || !newForm) {
        // The older keys decide.
        m_grid = SGridDefaults();
        int32_t mode = 3, style = 1;
        p.ReadIntIn(CProfileFile::kPrivate, CStr(u"GridMode"), mode, 3);
        p.ReadIntIn(CProfileFile::kPrivate, CStr(u"GridStyle"), style, 1);
        // Mode 1 is vertical, 2 horizontal and 3 both, for major lines on linear and logarithmic
        // axes alike; the minor ones stay off. With neither older key present, mode 3 and style 1
        // apply: elements 0 and 2 of both arrays are on and both styles are 1.
        if (mode == 1 || mode == 3) m_grid.vert[0] = m_grid.vert[2] = true;
        if (mode == 2 || mode == 3) m_grid.horz[0] = m_grid.horz[2] = true;
        m_grid.majorStyle = m_grid.minorStyle = style != 0 ? 1 : 0;
    }
    int32_t fill = 0, start = 0;
    // When the key is absent the 0 applies and replaces the true that the member starts with.
    p.ReadIntIn(CProfileFile::kPrivate, CStr(u"FillHist"), fill, 0);
    m_fillHist = fill != 0;
    // A setting in the clear-text file may not switch service mode on without the access code:
    // the mode stays off, and the command always asks.
    p.ReadIntIn(CProfileFile::kPrivate, CStr(u"StartServiceMode"), start, 0);
    m_serviceMode = false;
    if (start != 0)
        CLogMessage().Log(
            CStr(u"StartServiceMode is set; service mode still needs the access code."));
}

// Writes the three newer grid keys and leaves GridMode and GridStyle alone; the next Load finds
// the newer ones complete and does not ask for the older.
void CDefaults::Save() {
    CBaseUnits::Instance().SaveToProfile(Profile().GetPath());
    CProfileFile& p = Profile();
    // Flags go out as 1 or 0 because Load takes exactly 1 as on.
    auto b = [](bool v) { return v ? 1 : 0; };
    p.WriteIntIn(CProfileFile::kPrivate, CStr(u"FillHist"), m_fillHist ? 1 : 0);
    p.WriteStringIn(CProfileFile::kPrivate, CStr(u"GridHorz"),
                    CStr(MakeFormat(u"%i %i %i %i") % b(m_grid.horz[0]) % b(m_grid.horz[1]) %
                         b(m_grid.horz[2]) % b(m_grid.horz[3])));
    p.WriteStringIn(CProfileFile::kPrivate, CStr(u"GridVert"),
                    CStr(MakeFormat(u"%i %i %i %i") % b(m_grid.vert[0]) % b(m_grid.vert[1]) %
                         b(m_grid.vert[2]) % b(m_grid.vert[3])));
    p.WriteStringIn(CProfileFile::kPrivate, CStr(u"GridLineStyle"),
                    CStr(MakeFormat(u"%i %i") % m_grid.majorStyle % m_grid.minorStyle));
}

void CDefaults::ApplyHorzGrid(uint8_t, bool linear, uint8_t& major, uint8_t& minor) const {
    // The array holds a major and minor pair for linear axes, then one for logarithmic axes, so
    // the offset 0 or 2 picks the pair.
    const bool* s = m_grid.horz + (linear ? 0 : 2);
    major = GridMode(s[0], m_grid.majorStyle);
    minor = GridMode(s[1], m_grid.minorStyle);
}

void CDefaults::ApplyVertGrid(uint8_t kind, bool linear, uint8_t& major, uint8_t& minor) const {
    // An axis of kind 3 gets no vertical grid, whatever the settings say; the horizontal
    // counterpart ignores the kind.
    if (kind == 3) {
        major = minor = 0;
        return;
    }
    const bool* s = m_grid.vert + (linear ? 0 : 2);
    major = GridMode(s[0], m_grid.majorStyle);
    minor = GridMode(s[1], m_grid.minorStyle);
}

void CDefaults::RegisterMenuHandlers() {
    if (!m_host) return;
    // The handlers hold this object's address, so it must outlive their use by the host. The host
    // has to be set before this method runs, or nothing is bound.
    auto defaults = [this](uint16_t id) { return OnDefaultsCommand(id); };
    m_host->BindMenuCommand(kCmdDefaults, defaults);
    m_host->BindMenuCommand(kCmdFillHistograms, defaults);
    m_host->BindMenuCommand(kCmdServiceMode,
                            [this](uint16_t id) { return OnServiceModeCommand(id); });
    m_host->BindMenuCheck(kCmdServiceMode, [this] { return UpdateServiceModeMenu(); });
}

bool CDefaults::EditDefaults() {
    if (!m_host) return false;
    // The dialog works on a copy, so a cancel leaves m_grid and the file untouched.
    SGridDefaults values = m_grid;
    if (!m_host->RunDefaultsDialog(values)) return false;
    m_grid = values;
    Save();
    return true;
}

bool CDefaults::OnDefaultsCommand(uint16_t command) {
    if (command == kCmdDefaults)
        EditDefaults();
    else if (command == kCmdFillHistograms)
        m_fillHist = !m_fillHist;
    else
        return true;
    // Sent after either command, also when the dialog was cancelled. The histogram switch changes
    // only the member here; it reaches the file with the next Save.
    if (m_host) m_host->PostMainWindowMessage(kMsgDefaultsChanged);
    return true;
}

bool CDefaults::OnServiceModeCommand(uint16_t) {
    if (m_serviceMode) {
        SwitchServiceModeOff();
        return true;
    }
    // Always the prompt: "StartServiceMode" in the settings file does not stand in for the code.
    const bool passed = m_host && m_host->RunServiceModePrompt(GetProgramName(), CStr(u"ALL"));
    if (passed) {
        m_serviceMode = true;
        // The host answers 0 when no timer could be made; SwitchServiceModeOff then falls back to
        // kServiceTimerId.
        m_serviceTimer = m_host->StartTimer(kServiceTimerId, kServiceTimerPeriodMs);
        m_host->SetOptionKey(kServiceOptionFlag);
        m_serviceStart = CDateTime::Now();
    } else if (m_host) {
        // A refused prompt also clears the option flag, so it cannot stay set while the mode is
        // off.
        m_host->ClearOptionKey(kServiceOptionFlag);
    }
    return true;
}

void CDefaults::SwitchServiceModeOff() {
    m_serviceMode = false;
    if (m_host) {
        m_host->ClearOptionKey(kServiceOptionFlag);
        m_host->KillTimer(m_serviceTimer ? m_serviceTimer : kServiceTimerId);
    }
    m_serviceTimer = 0;
}

void CDefaults::CheckServiceModeTimeout() {
    // A clock set back (negative difference) keeps the mode on until the next command.
    if (m_serviceMode && CDateTime::Now() - m_serviceStart < kServiceModeSeconds) return;
    SwitchServiceModeOff();
}

bool CDefaults::CheckServiceAccessCode(const CStr& typed) const {
    // The setting holds a salted hash of the code (libsodium's password-hash string); without a
    // site's own, the hash of the code the program has always used. A value that is not a hash
    // grants nothing: a code is never kept in the clear.
    static const char kDefaultHash[] =
        "$argon2id$v=19$m=65536,t=2,p=1$GLfFOgtHx6wrLe6DxBA74w$"
        "TcUthmgCE+7FInVLvutts9RMLRiO+6+dGdR8FTjE+dc";
    // The code is the administrator's: it comes from the system-wide settings files, where the
    // restriction comes from, never from the user's own file, which the user can edit.
    static const bool sodiumReady = sodium_init() >= 0;
    // The first file that holds the key decides, even with an empty value (which grants nothing).
    const CStr absent(u"\n");
    CStr stored = CStr::FromUtf8(kDefaultHash);
    for (const CStr& path : GetSystemSettingsFiles()) {
        CStr value;
        CProfileFile(path).ReadStringIn(CProfileFile::kPrivate, CStr(u"ServiceAccessCode"), value,
                                        200, absent);
        if (value.Text() != absent.Text()) {
            stored = value;
            break;
        }
    }
    const std::string hash = stored.ToUtf8();
    // crypto_pwhash_STRBYTES counts the closing zero, so a hash string must be shorter than that.
    // Each of these cases refuses the code before any comparison.
    if (!sodiumReady || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const std::string code = typed.ToUtf8();
    // The hash is read up to its closing zero, the typed code by its length. The result is 0 only
    // on a match; a malformed hash also fails.
    return crypto_pwhash_str_verify(hash.c_str(), code.data(), code.size()) == 0;
}

// Values 2 and 3 share one resource text and differ in the letter added. Values outside 0 to 4
// give text 3433, which the two functions below also use for theirs.
CStr AxisChoiceText(int32_t value) {
    switch (value) {
        case 0:
            return CStr::CStrFromResource(3572);
        case 1:
            return CStr::CStrFromResource(3524);
        case 2:
            return CStr::CStrFromResource(3573) + u", " + u"X";
        case 3:
            return CStr::CStrFromResource(3573) + u", " + u"Y";
        case 4:
            return CStr::CStrFromResource(3559);
        default:
            return CStr::CStrFromResource(3433);
    }
}

CStr TwoChoiceText(int32_t value) {
    switch (value) {
        case 0:
            return CStr::CStrFromResource(3574);
        case 1:
            return CStr::CStrFromResource(3575);
        default:
            return CStr::CStrFromResource(3433);
    }
}

// Values 2 and 3 are the texts of 0 and 1 with resource 3544 added after a comma, while 4 has a
// text of its own.
CStr FiveChoiceText(int32_t value) {
    switch (value) {
        case 0:
            return CStr::CStrFromResource(3593);
        case 1:
            return CStr::CStrFromResource(3594);
        case 2:
            return CStr::CStrFromResource(3593) + u", " + CStr::CStrFromResource(3544);
        case 3:
            return CStr::CStrFromResource(3594) + u", " + CStr::CStrFromResource(3544);
        case 4:
            return CStr::CStrFromResource(3595);
        default:
            return CStr::CStrFromResource(3433);
    }
}
