#include "desktop/instrument/add_analyzer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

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
// The profile functions keep the header of a section whose keys were all removed: the header
// of such an empty section goes too, with the blank lines after it, so the settings file shows
// no trace of the unit. A file in UTF-16 (written by an older program) is left as it is.
void DropEmptySection(const std::string& path, const std::string& section) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE)
        return;
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(start, next - start));
        start = next;
    }
    const std::string header = "[" + Lower(section) + "]";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Lower(Trimmed(lines[i])) != header) continue;
        size_t last = i + 1;
        while (last < lines.size() && Trimmed(lines[last]).empty()) ++last;
        // Keys left in the section, or what is not the next section: the file stays.
        if (last < lines.size() && Trimmed(lines[last]).front() != '[') return;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                    lines.begin() + static_cast<std::ptrdiff_t>(last));
        std::string out;
        for (const std::string& line : lines) out += line;
        // Written whole under another name first: a failed write leaves the old file.
        const std::string temporary = path + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            if (!file || !file.write(out.data(), static_cast<std::streamsize>(out.size()))) return;
        }
        std::rename(temporary.c_str(), path.c_str());
        return;
    }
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

bool RemoveAddedAnalyzerUnit(CProfileFile& profile, uint16_t unit) {
    int32_t units = 0;
    profile.ReadInt(CStr(u"private"), CStr(u"Units"), units, 0);
    if (unit == 0 || units != unit) return false;
    // The count goes first, so it never names a unit whose settings are gone.
    if (!profile.WriteInt(CStr(u"private"), CStr(u"Units"), unit - 1) ||
        !profile.ClearSection(UnitSection(unit)))
        return false;
    DropEmptySection(profile.GetPath().ToUtf8(), UnitSection(unit).ToUtf8());
    return true;
}
