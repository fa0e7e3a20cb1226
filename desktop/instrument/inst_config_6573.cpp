/*
 * Adds the analyzer's own state to the common configuration. The volume correction is read from
 * the profile at construction, passes through SetVolumeCorrection, and is written back by
 * AcceptVolumeCorrection only when it differs. The log and the init channel are attached later and
 * may be absent, so each use checks them.
 */
#include "desktop/instrument/inst_config_6573.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"
#include "desktop/instrument/channel_front_ends.h"
#include "desktop/instrument/inst_log.h"

namespace {
double RoundToDisplay(double value) {
    return std::round(value * 100.0) / 100.0;
}

// A decimal real; text that is not a number gives 0.
double ParseDecimal(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // Number text followed by other characters still counts, so "1.5x" gives 1.5; "inf" and "nan"
    // give 0.
    if (end == begin || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}
}  // namespace

CInstConfig6573::CInstConfig6573(uint16_t unit, CProfileFile& profile,
                                 const std::string& programFolder, const std::string& programStem)
    : CInstConfigBase(unit, profile, programFolder, programStem, "", "Unit %d", 4000) {
    SetVolumeCorrection(ParseDecimal(ReadSetting("VolCorrect", "0.00", true)));
}

CInstConfig6573::~CInstConfig6573() = default;

void CInstConfig6573::SetVolumeCorrection(double value) {
    const double shown = RoundToDisplay(value);
    // The test uses the rounded value, the clamp the exact one: 99.994 shows as 99.99 and becomes
    // 99.99, while 99.996 shows as 100.00 and is kept unchanged.
    if (shown >= RoundToDisplay(kVolCorrMin) && shown <= RoundToDisplay(kVolCorrMax)) {
        value = std::clamp(value, kVolCorrMin, kVolCorrMax);
    }
    m_dVolCorr = value;
}

std::string CInstConfig6573::VolumeCorrectionText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

bool CInstConfig6573::AcceptVolumeCorrection(double before) {
    if (m_dVolCorr == before) {
        return false;
    }
    const std::string text = VolumeCorrectionText(m_dVolCorr);
    WriteSetting("VolCorrect", text);
    if (m_pLog) {
        m_pLog->LogMessageEvent(CDateTime(),
                                CStr(LoadFormat(kMsgVolCorrChanged) % CStr::FromUtf8(text)));
    }
    return true;
}

bool CInstConfig6573::HasTallElevator() const {
    return !m_ModelLetters.empty() && m_ModelLetters[0] == 't';
}

bool CInstConfig6573::HasPoTube() const {
    // Letter 't' answers yes here as well as in HasTallElevator; 'p' does so only here.
    return !m_ModelLetters.empty() && (m_ModelLetters[0] == 'p' || m_ModelLetters[0] == 't');
}

bool CInstConfig6573::InitDataStorage(bool confirmed) {
    // The channel is not owned: CInstInit6573 sets this pointer to null before destroying the init
    // sequence that holds it.
    if (!confirmed || !m_pInit) {
        return false;
    }
    m_pInit->ReqInitDataStorage();
    if (m_pLog) {
        m_pLog->LogMessageEvent(CDateTime(), CStr::CStrFromResource(kMsgInitStorageSent));
    }
    return true;
}
