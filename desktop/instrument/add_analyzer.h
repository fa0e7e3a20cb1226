// Adding an analyzer to the program's configuration: its serial number and address go into the
// next unit's section of the settings file ("Unit %d": "Serial", "TCPAddr") and the count of
// analyzers ("Units" of section "private") grows by one, the settings the start of the analyzers
// reads. Up to four analyzers.
#pragma once

#include <cstdint>
#include <string>

class CProfileFile;

struct SAddAnalyzerResult {
    enum EError {
        kNone,
        kNoSerial,    // the serial number is empty
        kBadAddress,  // the address is not a dotted IPv4 address
        kSameSerial,  // an analyzer with this serial number is configured already (`unit`)
        kNoFreeUnit,  // four analyzers are configured
        kNotWritten,  // the settings file could not be written
    };
    EError error = kNone;
    // The new analyzer's unit number (1-4); with kSameSerial, the unit that has the serial.
    uint16_t unit = 0;
};

SAddAnalyzerResult AddAnalyzerUnit(CProfileFile& profile, const std::string& serial,
                                   const std::string& address);

// Takes back an added analyzer that never came up: its section goes and the count shrinks.
// Only the last unit can go (the others keep their numbers); false for any other, or when the
// settings file could not be written.
bool RemoveAddedAnalyzerUnit(CProfileFile& profile, uint16_t unit);
