// The access codes of the restricted front-panel modes. Each is a setting holding a salt and the
// SHA-256 of salt and code, never the code itself; the factory values are the hashes of the
// factory codes. The settings file ("/var/opt/lib/qvx_access_codes", one line per code:
// name, salt in hex, hash in hex) replaces a factory value line by line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class EAccessCode { eService, eQualityTest };

// SHA-256 of `data`.
std::array<uint8_t, 32> Sha256(const std::string& data);

class CAccessCodes {
public:
    // True when `entered` (the whole entry as typed, blanks included) is the code.
    static bool Matches(EAccessCode which, const std::string& entered);
    // Stores a new code for `which` with a fresh salt. False when the file cannot be written.
    static bool Set(EAccessCode which, const std::string& code);
};
