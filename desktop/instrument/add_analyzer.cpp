#include "desktop/instrument/add_analyzer.h"

#include <algorithm>
#include <cctype>

#include "desktop/core/profile.h"
#include "desktop/instrument/ipv4.h"

namespace {
constexpr uint16_t kMaxAnalyzers = 4;

std::string Trimmed(const std::string& text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return text;
}

CStr UnitSection(uint16_t unit) {
    return CStr::FromUtf8("Unit " + std::to_string(unit));
}
}  // namespace

SAddAnalyzerResult AddAnalyzerUnit(CProfileFile& profile, const std::string& serial,
                                   const std::string& address) {
    SAddAnalyzerResult result;
    const std::string number = Trimmed(serial);
    const std::string where = Trimmed(address);
    qvx::Ipv4Bytes bytes{};
    if (number.empty()) {
        result.error = SAddAnalyzerResult::kNoSerial;
        return result;
    }
    if (!qvx::ParseIpv4(where, bytes)) {
        result.error = SAddAnalyzerResult::kBadAddress;
        return result;
    }
    int32_t units = 0;
    profile.ReadInt(CStr(u"private"), CStr(u"Units"), units, 0);
    units = std::clamp<int32_t>(units, 0, kMaxAnalyzers);
    for (uint16_t unit = 1; unit <= units; ++unit) {
        CStr present;
        profile.ReadString(UnitSection(unit), CStr(u"Serial"), present, 80, CStr());
        if (Lower(Trimmed(present.ToUtf8())) == Lower(number)) {
            result.error = SAddAnalyzerResult::kSameSerial;
            result.unit = unit;
            return result;
        }
    }
    if (units >= kMaxAnalyzers) {
        result.error = SAddAnalyzerResult::kNoFreeUnit;
        return result;
    }
    const auto unit = static_cast<uint16_t>(units + 1);
    // The unit's section is written before the count, so the count never names a unit that has
    // no settings yet.
    const CStr section = UnitSection(unit);
    profile.ClearSection(section);
    if (!profile.WriteString(section, CStr(u"Serial"), CStr::FromUtf8(number)) ||
        !profile.WriteString(section, CStr(u"TCPAddr"), CStr::FromUtf8(qvx::FormatIpv4(bytes))) ||
        !profile.WriteInt(CStr(u"private"), CStr(u"Units"), unit)) {
        result.error = SAddAnalyzerResult::kNotWritten;
        return result;
    }
    result.unit = unit;
    return result;
}
