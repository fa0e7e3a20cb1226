// The configuration of the vacuum degas units in the program's settings file: one section per
// unit ("Halvicon %d": "Serial", "TCPAddr" and the unit's own settings) and their count
// ("Halvicons" of section "private"). Sections of units 1 to 6 are scanned; a section whose
// "Serial" is empty is a free slot. Sections are only moved by a compacting renumber (at program
// start), so unit numbers stay stable while the program runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/core/str.h"

class CProfileFile;

constexpr int kHalviconSections = 6;

CStr HalviconSection(int unit);

// The 0-based indexes (ascending) of the sections whose "Serial" is not empty.
std::vector<int> GetConfiguredHalviconSlots(const CProfileFile& profile);

// Counts the configured units and keeps "Halvicons" equal to the count; with `compact` the
// configured sections first move to units 1..k in their old order.
int RenumberHalvicons(CProfileFile& profile, bool compact);

struct SAddHalviconResult {
    enum EError {
        kNone,
        kNoAddress,   // no free address on the PC's network and not a demonstration unit (8415)
        kNoFreeSlot,  // every slot holds a serial (8416)
        kNotWritten,  // the settings file could not be written
    };
    EError error = kNone;
    int unit = 0;  // the new unit's number (1-based)
};

// Writes `serial` (trimmed by the caller) and `address` into the first slot below `slotCount`
// whose "Serial" is empty after trimming, then renumbers without compacting. A serial that
// contains "demo" in any case needs no address.
SAddHalviconResult AddHalviconUnit(CProfileFile& profile, const std::string& serial,
                                   const std::string& address, int slotCount);

// Empties the section of slot `index` (0-based) and renumbers without compacting.
int RemoveHalviconUnit(CProfileFile& profile, int index);
