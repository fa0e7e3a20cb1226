/*
 * Turns typed requests into the text commands of the module chain and parses the replies. Set
 * calls format a word and pass it to SendCommand, which adds the position digit and the closing
 * semicolon. Get calls go through SendGet, which sends the letters, finds them again in the reply
 * and hands on the text behind them to a parser. The parsers fill the caller's value only when the
 * whole text is valid, so a garbled reply leaves the earlier value in place. Switching a module to
 * its boot loader or back goes through the module in front of it, or through CInterconnect for
 * position 0.
 */
#include "controller/am_chain.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controller/io_serial.h"
#include "controller/msc1211.h"
#include "controller/timer.h"

namespace {

// Query compares this with the text behind the QRY letters, so a module running another
// application or version is reported as not matching.
constexpr const char* kExpectedApp = "6573,1.0";

// Splits a comma-separated value list; numbers are checked as whole tokens.
std::vector<std::string> SplitValues(const char* text) {
    // Empty items are kept, so "1,,3;" gives "1", "" and "3", and an empty text gives one empty
    // item. The parsers rely on this: a missing value still counts, then fails as a number instead
    // of shifting the later ones.
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text; *p && *p != ';'; ++p) {
        if (*p == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    out.push_back(cur);
    return out;
}

bool ToLong(const std::string& s, long& v) {
    if (s.empty()) return false;
    // strtol reports overflow through errno and does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long r = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || end == s.c_str() || *end != 0) return false;
    // A long can be wider than 32 bits, while the values end up in int32_t fields. 3000000000 is
    // refused here instead of being cut down by the later cast.
    if (r < INT32_MIN || r > INT32_MAX) return false;
    v = r;
    return true;
}

bool ToDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    double r = std::strtod(s.c_str(), &end);
    // Text such as "inf" or "nan" is accepted by strtod, so the finite check is what keeps it out
    // of the calibration.
    if (end == s.c_str() || *end != 0 || !std::isfinite(r)) return false;
    v = r;
    return true;
}

// The calibration values in their text order; `kinds` tells integer (true) or real.
struct CalField {
    bool integer;
    int32_t* i;
    double* d;
};

// The order here is the wire order and must match the format string in FormatCalibration. The list
// has 24 entries, or 23 without the factor below zero, and that count is how ParseFields tells the
// two forms apart.
std::vector<CalField> Fields(SCalibrationARM& c, bool withBelowFactor) {
    std::vector<CalField> f = {{true, &c.lResDiffZero, nullptr},
                               {true, &c.lResDiffZeroTime, nullptr},
                               {false, nullptr, &c.dQuantityFactorAbove}};
    if (withBelowFactor) f.push_back({false, nullptr, &c.dQuantityFactorBelow});
    std::vector<CalField> rest = {
        {true, &c.lQuantityTime, nullptr},       {true, &c.lSampleZero, nullptr},
        {true, &c.lSampleZeroTime, nullptr},     {false, nullptr, &c.dSampleScale},
        {true, &c.lSampleScaleTime, nullptr},    {true, &c.lPoZero, nullptr},
        {true, &c.lPoZeroTime, nullptr},         {false, nullptr, &c.dPoScale},
        {true, &c.lPoScaleTime, nullptr},        {true, &c.lPortDiffZero, nullptr},
        {true, &c.lPortDiffZeroTime, nullptr},   {false, nullptr, &c.dServoLowPressure},
        {false, nullptr, &c.dServoHighPressure}, {false, nullptr, &c.dServoRiseFactor},
        {true, &c.lServoRiseOffset, nullptr},    {false, nullptr, &c.dServoFallFactor},
        {true, &c.lServoFallOffset, nullptr},    {true, &c.lServoTime, nullptr},
        {true, &c.lBalanceZero, nullptr},        {true, &c.lBalanceZeroTime, nullptr}};
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

bool ParseFields(const char* text, SCalibrationARM& out, bool withBelowFactor) {
    // Parsing fills a copy. A bad value halfway through the list therefore leaves `out` as it was,
    // and the copy replaces it only after the last check.
    SCalibrationARM c = out;
    auto fields = Fields(c, withBelowFactor);
    auto values = SplitValues(text);
    if (values.size() != fields.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].integer) {
            long v;
            if (!ToLong(values[i], v)) return false;
            *fields[i].i = static_cast<int32_t>(v);
        } else if (!ToDouble(values[i], *fields[i].d)) {
            return false;
        }
    }
    // The servo targets divide by the two servo factors: a module that reports 0 for one would
    // have every later target computed as an infinite count. Such a record is refused whole, as a
    // garbled reply is, and the calibration last read stays.
    if (c.dServoRiseFactor == 0.0 || c.dServoFallFactor == 0.0) return false;
    out = c;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

CAMChain::CAMChain(CMSC1211& programmer, int devices)
    : m_rProgrammer(programmer), m_iDevices(devices) {}

void CAMChain::SendCommand(int position, const char* command) {
    char line[256];
    int n = std::snprintf(line, sizeof line, "%c%s;", '0' + position, command);
    if (n < 0) return;
    if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
    m_rProgrammer.GetIO().WriteBytes(line, static_cast<size_t>(n));
}

// On success `value` holds the text behind the command letters, up to the semicolon: "0GTH1A2B3;"
// asked with GTH gives "1A2B3". It is emptied first, so after a failure the caller finds an empty
// text. A longer text is cut to `max` - 1 characters.
bool CAMChain::SendGet(int position, const char* command, char* value, unsigned max) {
    if (value && max) value[0] = 0;
    CIOSerial& io = m_rProgrammer.GetIO();
    io.IFlush();
    SendCommand(position, command);
    // Room for the longest value asked for (the calibration's reply runs up to 512 characters).
    char reply[600];
    // Reads at least 256 characters, more when the caller's buffer asks for it, and at most 590 so
    // that the closing zero fits in `reply`. A buffer of 64 gives 256, one of 520 gives 528.
    unsigned readMax = max + 8 > 256 ? (max + 8 < 590 ? max + 8 : 590) : 256;
    unsigned n = io.Read(reply, readMax, static_cast<float>(CIOSerial::DefaultTimeout(256)), ';');
    reply[n] = 0;
    if (char* semi = std::strchr(reply, ';')) *semi = 0;
    // Searching for the letters skips whatever comes before them, such as the position digit.
    const char* at = std::strstr(reply, command);
    if (at == nullptr) return false;
    at += std::strlen(command);
    if (value && max) {
        std::strncpy(value, at, max - 1);
        value[max - 1] = 0;
    }
    return true;
}

// Sends nothing itself: it reads what is waiting or about to arrive and looks for the command's
// own echo, such as "0CAN;". Digit, command and semicolon together must fit in 15 characters.
bool CAMChain::DeviceReplies(int position, const char* command) {
    char buf[20];
    unsigned n = m_rProgrammer.GetIO().Read(buf, 16, ';');
    buf[n] = 0;
    char expect[16];
    std::snprintf(expect, sizeof expect, "%c%s;", '0' + position, command);
    return std::strstr(buf, expect) != nullptr;
}

void CAMChain::SetSerialNumber(int position, const char* serial) {
    char cmd[32];
    // The command holds the letters and at most 20 characters of the serial number.
    std::snprintf(cmd, sizeof cmd, "SSN%.20s", serial ? serial : "");
    SendCommand(position, cmd);
}

// The mask keeps 20 bits, which is what five hex digits hold, so the field width stays fixed.
// 0x1A2B3 for position 0 goes out as "0STH1A2B3;", and GetHardwareState reads the same five digits
// back.
void CAMChain::SetHardwareState(int position, unsigned long word) {
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "STH%05lX", word & 0xFFFFF);
    SendCommand(position, cmd);
}

void CAMChain::SetSpareValvesState(int position, unsigned long word) {
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "SSV%01lX", word & 0xF);
    SendCommand(position, cmd);
}

void CAMChain::SetLED(int position, CComManualTypes::ELEDState state) {
    char cmd[8] = "STL";
    // The state travels as one raw byte; off ends the text right after the letters.
    cmd[3] = static_cast<char>(state);
    cmd[4] = 0;
    SendCommand(position, cmd);
}

// The target is cut to 16 bits for four hex digits: 10000 counts go out as "STT2710".
void CAMChain::SetSampleServoTarget(int position, unsigned counts) {
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "STT%04X", counts & 0xFFFF);
    SendCommand(position, cmd);
}

void CAMChain::SetBalanceServoTarget(int position, unsigned counts) {
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "STB%04X", counts & 0xFFFF);
    SendCommand(position, cmd);
}

// The fields must stay in the order that Fields lists. The reals are written with %g, thus with
// six significant digits, so a value read back can differ slightly from the one sent:
// 0.00012523456 becomes 0.000125235.
std::string CAMChain::FormatCalibration(const SCalibrationARM& c) {
    char buf[1100];
    std::snprintf(buf, sizeof buf,
                  "%li,%li,%g,%g,%li,%li,%li,%g,%li,%li,%li,%g,%li,%li,%li,%g,%g,%g,%i,%g,%i,%li,"
                  "%i,%li",
                  static_cast<long>(c.lResDiffZero), static_cast<long>(c.lResDiffZeroTime),
                  c.dQuantityFactorAbove, c.dQuantityFactorBelow,
                  static_cast<long>(c.lQuantityTime), static_cast<long>(c.lSampleZero),
                  static_cast<long>(c.lSampleZeroTime), c.dSampleScale,
                  static_cast<long>(c.lSampleScaleTime), static_cast<long>(c.lPoZero),
                  static_cast<long>(c.lPoZeroTime), c.dPoScale, static_cast<long>(c.lPoScaleTime),
                  static_cast<long>(c.lPortDiffZero), static_cast<long>(c.lPortDiffZeroTime),
                  c.dServoLowPressure, c.dServoHighPressure, c.dServoRiseFactor,
                  static_cast<int>(c.lServoRiseOffset), c.dServoFallFactor,
                  static_cast<int>(c.lServoFallOffset), static_cast<long>(c.lServoTime),
                  static_cast<int>(c.lBalanceZero), static_cast<long>(c.lBalanceZeroTime));
    return buf;
}

bool CAMChain::ParseCalibration(const char* text, SCalibrationARM& c) {
    return text && ParseFields(text, c, true);
}

// Reads the 23-value form. It has a single quantity factor, which is used for both sides of the
// zero, so readings above and below it convert alike.
bool CAMChain::ParseCalibration23(const char* text, SCalibrationARM& c) {
    if (!text || !ParseFields(text, c, false)) return false;
    c.dQuantityFactorBelow = c.dQuantityFactorAbove;
    return true;
}

std::string CAMChain::FormatReference(const SReferenceCalibration& r) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%li,%li,%li,%li,%li,%li,%li,%li",
                  static_cast<long>(r.alZero[0]), static_cast<long>(r.alTime[0]),
                  static_cast<long>(r.alZero[1]), static_cast<long>(r.alTime[1]),
                  static_cast<long>(r.alZero[2]), static_cast<long>(r.alTime[2]),
                  static_cast<long>(r.alZero[3]), static_cast<long>(r.alTime[3]));
    return buf;
}

// Expects four pairs of zero and time, in the order of the alZero index. `r` changes only when all
// eight values are valid.
bool CAMChain::ParseReference(const char* text, SReferenceCalibration& r) {
    if (!text) return false;
    auto values = SplitValues(text);
    if (values.size() != 8) return false;
    SReferenceCalibration out;
    for (int i = 0; i < 4; ++i) {
        long z, t;
        if (!ToLong(values[2 * i], z) || !ToLong(values[2 * i + 1], t)) return false;
        out.alZero[i] = static_cast<int32_t>(z);
        out.alTime[i] = static_cast<int32_t>(t);
    }
    r = out;
    return true;
}

void CAMChain::SetCalibrationData(int position, const SCalibrationARM& calibration) {
    std::string cmd = "SCD" + FormatCalibration(calibration);
    SendCommand(position, cmd.c_str());
}

void CAMChain::SetReferenceOffsets(int position, const SReferenceCalibration& reference) {
    std::string cmd = "SRF" + FormatReference(reference);
    SendCommand(position, cmd.c_str());
}

// Sends first word, kind, duration and second word. The kind travels as a character, so ulKind
// holds a character code: '1' with 500 ms, first word 1 and second word 0 gives
// "DOP00001,1,500,00000".
void CAMChain::DoOperation(int position, const SOperation& op) {
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, "DOP%05lX,%c,%ld,%05lX",
                  static_cast<unsigned long>(op.ulFirstWord & 0xFFFFF),
                  static_cast<char>(op.ulKind & 0xFF), static_cast<long>(op.ulDurationMs),
                  static_cast<unsigned long>(op.ulSecondWord & 0xFFFFF));
    SendCommand(position, cmd);
}

void CAMChain::AveragePressures(int position, bool on) {
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "AVG%d", on ? 1 : 0);
    SendCommand(position, cmd);
}

void CAMChain::CancelOperation(int position) {
    SendCommand(position, "CAN");
}

// The reset is a bare character with neither position nor semicolon, so it is not addressed to one
// module.
void CAMChain::ResetChain() {
    m_rProgrammer.GetIO().WriteChar('&');
}

void CAMChain::ReopenLine() {
    m_rProgrammer.GetIO().Reopen();
}

// Returns true when the module runs the expected application. On false, NoReply tells silence from
// a wrong answer, and after an answer of eight or more characters ModelName holds the four behind
// the letters, "6573" for "0QRY6573,1.0;". Silence leaves the former model name in place.
bool CAMChain::Query(int position) {
    m_fNoReply = false;
    CIOSerial& io = m_rProgrammer.GetIO();
    char reply[20];
    // The first answer after a reset can be garbled: ask twice and keep the second.
    io.IFlush();
    SendCommand(position, "QRY");
    io.Read(reply, 16, 5.0f, ';');
    SendCommand(position, "QRY");
    unsigned n = io.Read(reply, 16, 5.0f, ';');
    reply[n] = 0;
    if (n == 0) {
        m_fNoReply = true;
        return false;
    }
    m_sModelName.clear();
    // Digit and letters take the first four characters, so eight must have arrived before the four
    // of the model can be copied.
    if (n >= 8) m_sModelName.assign(reply + 4, 4);
    char expect[24];
    std::snprintf(expect, sizeof expect, "%cQRY%s", '0' + position, kExpectedApp);
    return std::strstr(reply, expect) != nullptr;
}

// Stops at the first character that is not a hex digit, the closing zero included, so a short text
// is not read past its end. "01F4" with four digits gives 500; text behind the counted digits is
// not looked at, and `value` is untouched on failure.
bool CAMChain::ParseHex(const char* text, int digits, unsigned long& value) {
    unsigned long v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = HexDigit(text[i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<unsigned long>(d);
    }
    value = v;
    return true;
}

bool CAMChain::GetHex(int position, const char* command, int digits, unsigned long& value) {
    char buf[64];
    if (!SendGet(position, command, buf, sizeof buf)) return false;
    return ParseHex(buf, digits, value);
}

// Copies at most five characters and never more than `max` - 1, then adds the closing zero. A null
// `serial` or a `max` of 0 turns the call into a test of whether the module answers.
bool CAMChain::GetSerialNumber(int position, char* serial, unsigned max) {
    char buf[64];
    if (!SendGet(position, "GSN", buf, sizeof buf)) return false;
    if (serial == nullptr || max == 0) return true;
    size_t limit = max - 1 < 5 ? max - 1 : 5;
    size_t len = strnlen(buf, limit);
    std::memcpy(serial, buf, len);
    serial[len] = 0;
    return true;
}

// A status or LED byte that is none of the known values is a garbled reply: the get fails and
// the caller keeps the value it had, as for a reply without its letters.
bool CAMChain::GetStatus(int position, EStatus& status) {
    char buf[64];
    if (!SendGet(position, "GTS", buf, sizeof buf)) return false;
    // The status is one raw character. A reply that ends right after its letters leaves a zero
    // byte here, which is the value of eStatusNone and therefore valid.
    switch (static_cast<unsigned char>(buf[0])) {
        case eStatusNone:
            status = eStatusNone;
            return true;
        case eIdle:
            status = eIdle;
            return true;
        case eActive:
            status = eActive;
            return true;
        default:
            return false;
    }
}

bool CAMChain::GetLED(int position, CComManualTypes::ELEDState& state) {
    char buf[64];
    if (!SendGet(position, "GTL", buf, sizeof buf)) return false;
    return CComManualTypes::ToLEDState(static_cast<unsigned char>(buf[0]), state);
}

bool CAMChain::GetHardwareState(int position, unsigned long& word) {
    return GetHex(position, "GTH", 5, word);
}
bool CAMChain::GetSpareValvesState(int position, unsigned long& word) {
    return GetHex(position, "GSV", 1, word);
}
bool CAMChain::GetSamplePortPressure(int position, unsigned long& counts) {
    return GetHex(position, "GTP", 6, counts);
}
bool CAMChain::GetPoPortPressure(int position, unsigned long& counts) {
    return GetHex(position, "GTO", 6, counts);
}
bool CAMChain::GetDifferentialPressure(int position, unsigned long& counts) {
    return GetHex(position, "GTD", 6, counts);
}
bool CAMChain::GetResDiffPressure(int position, unsigned long& counts) {
    return GetHex(position, "GRP", 6, counts);
}
bool CAMChain::GetReservoirTemperature(int position, unsigned long& counts) {
    return GetHex(position, "GRT", 6, counts);
}
bool CAMChain::GetSampleServoTarget(int position, unsigned& counts) {
    unsigned long v;
    if (!GetHex(position, "GTT", 4, v)) return false;
    counts = static_cast<unsigned>(v);
    return true;
}
bool CAMChain::GetBalanceServoTarget(int position, unsigned& counts) {
    unsigned long v;
    if (!GetHex(position, "GTB", 4, v)) return false;
    counts = static_cast<unsigned>(v);
    return true;
}

// Asks up to twice: the first reply is read as the 24-value form, the second as the 23-value form.
// A garbled reply from a module with the current form fails the second parse on its count, so it
// is not mistaken for the older form, and `calibration` keeps its values.
bool CAMChain::GetCalibrationData(int position, SCalibrationARM& calibration) {
    char buf[520];
    if (SendGet(position, "GCD", buf, sizeof buf) && ParseCalibration(buf, calibration))
        return true;
    // A module that still keeps the older form (without the factor below the zero) gets its
    // calibration back in the current form.
    if (SendGet(position, "GCD", buf, sizeof buf) && ParseCalibration23(buf, calibration)) {
        SetCalibrationData(position, calibration);
        return true;
    }
    return false;
}

bool CAMChain::GetReferenceOffsets(int position, SReferenceCalibration& reference) {
    char buf[136];
    if (!SendGet(position, "GRF", buf, sizeof buf)) return false;
    return ParseReference(buf, reference);
}

// For positions above 0 the command goes to the module in front, followed by a 150 ms wait. That
// branch returns true without reading a reply, so it does not prove that the application runs;
// Query can tell.
bool CAMChain::AppMode(int position) {
    if (position == 0) {
        CInterconnect ic;
        return ic.AppMode();
    }
    SendCommand(position - 1, "EXE");
    CTimer::BusyWaitMs(150);
    return true;
}

// Tries up to three times and stops at the first attempt in which the programmer reports success.
// From the second attempt on, the chain is reset before the module in front is told to reset its
// follower.
bool CAMChain::FlashMode(int position) {
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        if (position == 0) {
            CInterconnect ic;
            ic.FlashMode();
        } else {
            if (attempt > 0) ResetChain();
            SendCommand(position - 1, "RST");
            DWNChain(position);
            CTimer::BusyWaitMs(150);
        }
        ok = m_rProgrammer.FlashMode();
    }
    return ok;
}

// The module is sent back to its application even when programming failed, and the result reported
// is that of the programming alone. Behind position 0 the chain is reset first, so that the
// modules in front can take commands again after DWNChain.
bool CAMChain::Program(int position) {
    bool ok = m_rProgrammer.Program();
    if (position >= 1) ResetChain();
    AppMode(position);
    return ok;
}

// Works back from the module in front of `position` to the first: position 3 sends to 2, 1 and 0,
// and position 0 sends nothing.
void CAMChain::DWNChain(int position) {
    for (int p = position - 1; p >= 0; --p) SendCommand(p, "DWN");
}
