/*
 * Keeps the list of units in a CProfileFile, which is the only state the functions share. A slot
 * counts as configured while its section has a serial, so adding and removing edit one section and
 * then go through the renumbering, which recounts the slots and corrects the stored count. Slot
 * indexes run from 0, unit numbers and section names from 1.
 */
#include "desktop/prep/halvicon/hlv_chain_config.h"

#include <algorithm>
#include <cctype>

#include "desktop/core/profile.h"

namespace {

const CStr kPrivate(u"private");
const CStr kCount(u"Halvicons");
const CStr kSerial(u"Serial");
const CStr kAddress(u"TCPAddr");

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Serial(const CProfileFile& profile, int unit) {
    CStr value;
    profile.ReadString(HalviconSection(unit), kSerial, value, 512, CStr());
    return value.ToUtf8();
}

}  // namespace

CStr HalviconSection(int unit) {
    return CStr::FromUtf8("Halvicon " + std::to_string(unit));
}

std::vector<int> GetConfiguredHalviconSlots(const CProfileFile& profile) {
    std::vector<int> configured;
    for (int i = 0; i < kHalviconSections; ++i)
        if (!Serial(profile, i + 1).empty()) configured.push_back(i);
    return configured;
}

int RenumberHalvicons(CProfileFile& profile, bool compact) {
    std::vector<int> configured = GetConfiguredHalviconSlots(profile);
    const auto k = static_cast<int>(configured.size());
    // With units 1, 4 and 6 configured the list is 0, 3, 5: unit 1 stays, sections 2 and 4 are
    // swapped, then 3 and 6. This relies on the list being ascending.
    if (compact) {
        // Each configured section moves down to its place in the list; the sections it passes
        // over are empty, so swapping keeps every configured unit.
        for (int i = 0; i < k; ++i)
            if (configured[static_cast<size_t>(i)] != i)
                profile.SwapSections(HalviconSection(i + 1),
                                     HalviconSection(configured[static_cast<size_t>(i)] + 1));
    }
    int32_t stored = 0;
    profile.ReadInt(kPrivate, kCount, stored, 0);
    if (stored != k) profile.WriteInt(kPrivate, kCount, k);
    return k;
}

SAddHalviconResult AddHalviconUnit(CProfileFile& profile, const std::string& serial,
                                   const std::string& address, int slotCount) {
    SAddHalviconResult result;
    const bool demo = Lower(serial).find("demo") != std::string::npos;
    if (address.empty() && !demo) {
        result.error = SAddHalviconResult::kNoAddress;
        return result;
    }
    // A unit written past the scanned sections would never be counted or listed, so a larger
    // slotCount is cut down.
    slotCount = std::min(slotCount, kHalviconSections);
    for (int i = 0; i < slotCount; ++i) {
        if (!Trimmed(Serial(profile, i + 1)).empty()) continue;
        const CStr section = HalviconSection(i + 1);
        // The serial goes first and a failure skips the address; clearing the section then undoes
        // whichever part was written.
        if (!profile.WriteString(section, kSerial, CStr::FromUtf8(serial)) ||
            !profile.WriteString(section, kAddress, CStr::FromUtf8(address))) {
            profile.ClearSection(section);  // no half-written unit
            result.error = SAddHalviconResult::kNotWritten;
            return result;
        }
        RenumberHalvicons(profile, false);
        result.unit = i + 1;
        return result;
    }
    result.error = SAddHalviconResult::kNoFreeSlot;
    return result;
}

int RemoveHalviconUnit(CProfileFile& profile, int index) {
    // An index out of range clears nothing, but the units are still recounted and their number
    // returned.
    if (index >= 0 && index < kHalviconSections) profile.ClearSection(HalviconSection(index + 1));
    return RenumberHalvicons(profile, false);
}
