/*
 * Simulates the module's electronics at the level of serial characters: bytes go to the boot
 * loader or to the application's command chain, and commands turn into valve, elevator and servo
 * settings of the physical model. The caller supplies the time with each call, and the model is
 * first brought up to that time, so a command acts on the state of its own moment. The last
 * control word is shared by nearly everything: direct writes, timed operations and resets replace
 * it through ApplyWord, which passes it on to the model. Operator actions and faults come in
 * separately through Control.
 */
#include "sim/module_board.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace qvx::sim {
namespace {

// Reset values of the calibration record, in the order of its text form.
constexpr std::array<double, 24> kResetCalibration = {
    3200000, 0,       32.5, 32.5, 0,     887000, 0,     0.0001252, 0,     887000, 0,     0.0001252,
    0,       9469000, 0,    50.0, 760.0, 132.2,  -4700, 132.2,     -4700, 0,      33600, 0};

// Decides both how a calibration field is printed and how it is parsed, so the reply to GCD can be
// sent back with SCD. The indices are those of the full 24-value record, not of the shorter old
// text.
bool IsIntegerField(size_t i) {
    return !(i == 2 || i == 3 || i == 7 || i == 11 || i == 15 || i == 16 || i == 17 || i == 19);
}

// The text must have exactly the given number of digits, which also keeps the value within 32 bits
// for up to 8 digits. Both letter cases are accepted.
std::optional<uint32_t> ParseHex(std::string_view text, size_t digits) {
    if (text.size() != digits) return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// Empty fields are kept: "1,,2" gives three parts and an empty text gives one. Callers can
// therefore check the number of fields first and leave empty ones to the number parsers, which
// refuse them.
std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

// A decimal integer that fits in a long; a number beyond it (which strtol would clamp) is refused
// like any other bad text.
std::optional<long> ParseLong(const std::string& text) {
    // Without this test an empty text would pass as 0, because strtol stops at once on the
    // terminating null.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) return std::nullopt;
    return v;
}

// The integers of the calibration record and the reference offsets are 32-bit in the module.
std::optional<long> ParseInt32(const std::string& text) {
    auto v = ParseLong(text);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return v;
}

std::optional<double> ParseDouble(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return v;
}

// The digit count is a minimum width: a larger value prints more digits instead of being cut.
// Callers whose value may exceed the field mask it first, as GTT and GTB do.
std::string Hex(uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

}  // namespace

CModuleBoard::CModuleBoard(const SScenario& scenario)
    : m_s(scenario),
      m_model(scenario),
      m_application(scenario.firmware),
      m_serial(scenario.serial),
      m_calibration(kResetCalibration),
      m_calibrationInOldFormat(scenario.oldCalibrationFormat) {
    // The same numbers as the calibration's fields 0, 1, 5, 6, 9, 10, 13 and 14 after a reset.
    m_reference = {3200000, 0, 887000, 0, 887000, 0, 9469000, 0};
    ApplyWord(0);
}

// A negative silentAfterS means the module never falls silent.
bool CModuleBoard::Silent(double now) const {
    return m_s.silentAfterS >= 0.0 && now >= m_s.silentAfterS;
}

// Only bits 13 to 15 repeat what was commanded; valves, elevator motion and end positions are read
// back from the model, so the reply can differ from the word last written. With bit 13 set, all
// valves closed, a short elevator resting at the bottom and no Po tube, it is 0x2000 + 0x1000 +
// 0x0800, sent as "03800".
uint32_t CModuleBoard::ReportedWord() const {
    uint32_t w = m_word & ((1u << 13) | (1u << 14) | (1u << 15));
    for (int v = 0; v < 8; ++v)
        if (m_model.ValveOpen(v)) w |= 1u << kValveBit[v];
    int motion = m_model.ElevatorMotion();
    if (motion > 0) w |= 1u << 8;
    if (motion < 0) w |= 1u << 9;
    if (m_model.ElevatorAtTop()) w |= 1u << 10;
    if (m_model.ElevatorAtBottom()) w |= 1u << 11;
    if (!m_s.tallElevator) w |= 1u << 12;
    if (m_s.poTube) w |= 1u << 16;
    return w;
}

uint32_t CModuleBoard::ReportedSpareWord() const {
    return (m_model.ValveOpen(8) ? 1u : 0u) | (m_model.ValveOpen(9) ? 2u : 0u);
}

// Switches and set points arrive in different commands (STH, STT, STB) but the model takes them
// together, so this runs after a change of either. Bit 15 set means direction 0, clear means 1.
void CModuleBoard::ApplyServos() {
    bool on = (m_word & (1u << 13)) != 0;
    int direction = (m_word & (1u << 15)) != 0 ? 0 : 1;
    m_model.SetDosingServo(on, direction, m_servoCounts);
    m_model.SetBalanceServo((m_word & (1u << 14)) != 0, m_balanceCounts);
}

void CModuleBoard::ApplyWord(uint32_t word) {
    m_word = word & 0xFFFFF;
    for (int v = 0; v < 8; ++v) m_model.SetValve(v, (m_word & (1u << kValveBit[v])) != 0);
    bool raise = (m_word & (1u << 8)) != 0;
    bool lower = (m_word & (1u << 9)) != 0;
    // With both motor bits set the elevator stops, as it does with neither.
    m_model.SetElevatorMotor(raise && !lower ? 1 : (lower && !raise ? -1 : 0));
    ApplyServos();
}

void CModuleBoard::ApplySpare(uint32_t word) {
    m_spare = word & 0xF;
    m_model.SetValve(8, (m_spare & 1u) != 0);
    m_model.SetValve(9, (m_spare & 2u) != 0);
}

void CModuleBoard::AdvanceTo(double now) {
    if (m_operationActive && m_operationEnd <= now) {
        m_model.AdvanceTo(m_operationEnd);
        ApplyWord(m_operationAfter);
        m_operationActive = false;
    }
    m_model.AdvanceTo(now);
}

// Time is advanced first, so an operation already due still completes; one still running is
// dropped without its final word. Calibration, reference offsets, serial number, servo counts and
// erased pages are kept.
void CModuleBoard::ResetIntoLoader(double now) {
    AdvanceTo(now);
    m_operationActive = false;
    ApplyWord(0);
    ApplySpare(0);
    m_led = 0;
    m_inLoader = true;
    Event("reset into the boot loader");
    m_afterLoad = false;
    m_passThrough = false;
    m_line.clear();
    m_loaderCommand.clear();
    m_loading = false;
    m_inRecord = false;
}

// The loader's own fields need no clearing here, since ResetIntoLoader sets them up on the way in.
void CModuleBoard::ResetIntoApplication(double now) {
    AdvanceTo(now);
    m_operationActive = false;
    ApplyWord(0);
    ApplySpare(0);
    m_led = 0;
    m_inLoader = false;
    m_passThrough = false;
    m_line.clear();
    Event(HasApplication() ? "reset into application " + m_application
                           : "reset: no application in flash");
}

// Time moves on even when the module is silent, so the model keeps running while no command is
// taken. With no application in flash, bytes outside the loader are dropped unanswered.
std::string CModuleBoard::Receive(std::string_view bytes, double now) {
    AdvanceTo(now);
    std::string out;
    if (Silent(now)) return out;
    for (char c : bytes) {
        if (m_inLoader)
            HandleLoaderChar(c, out);
        else if (HasApplication())
            HandleChainChar(c, now, out);
    }
    return out;
}

bool CModuleBoard::Control(const std::string& line, double now, std::string& error) {
    AdvanceTo(now);
    std::string key = line.substr(0, line.find_first_of(" \t"));
    if (key == "clear_faults") {
        SScenario healthy;
        // Silence is decided by the board itself, so it is reset here besides the faults handed to
        // the model.
        m_s.silentAfterS = -1.0;
        m_model.SetFaults(healthy);
        return true;
    }
    if (key == "gas_supply") {
        std::istringstream words(line.substr(key.size()));
        std::string gas;
        std::string state;
        std::string extra;
        // Trailing words are refused by trying to read one more: "gas_supply helium open now"
        // fails because "now" is found.
        words >> gas >> state;
        if ((gas != "adsorptive" && gas != "helium") || (state != "open" && state != "closed") ||
            (words >> extra)) {
            error = "gas_supply expects adsorptive or helium, then open or closed";
            return false;
        }
        m_model.SetSupplyOpen(gas == "helium" ? 2 : 1, state == "open");
        return true;
    }
    if (key == "dewar") {
        std::istringstream words(line.substr(key.size()));
        std::string state;
        std::string extra;
        words >> state;
        if ((state != "filled" && state != "empty") || (words >> extra)) {
            error = "dewar expects filled or empty";
            return false;
        }
        m_model.SetDewarFilled(state == "filled");
        return true;
    }
    if (key == "sample_tube") {
        std::istringstream words(line.substr(key.size()));
        std::string state;
        std::string extra;
        words >> state;
        if (state == "reference") {
            double cm3 = 0.0;
            // Written as a negated comparison so that a value that is not a number is refused as
            // well as zero and negative ones.
            if (!(words >> cm3) || !(cm3 > 0.0) || (words >> extra)) {
                error = "sample_tube reference expects a volume in cm3";
                return false;
            }
            m_model.SetReferenceVolume(cm3);
            return true;
        }
        if ((state != "off" && state != "on") || (words >> extra)) {
            error = "sample_tube expects off, on or reference VOLUME";
            return false;
        }
        // Putting the sample tube on takes the reference volume away; "off" leaves the volume as
        // it is.
        if (state == "on" && m_model.ReferenceVolume() > 0.0) m_model.SetReferenceVolume(0.0);
        m_model.SetSampleTubeRemoved(state == "off");
        return true;
    }
    static const char* const faultKeys[] = {"leak", "stuck_valve", "servo_stuck", "silent_after",
                                            "transducer_fault"};
    bool isFault = false;
    for (const char* k : faultKeys) isFault |= key == k;
    if (!isFault) {
        error = "not a fault or control key: \"" + key + "\"";
        return false;
    }
    // Parsed into a copy, so a line that ParseScenario refuses leaves the present faults
    // untouched. The key list above keeps other scenario settings from being changed while
    // running.
    SScenario updated = m_s;
    if (!ParseScenario(line, updated, error)) return false;
    // A time already past starts the silence now: "silent_after 5" given at 20 s is stored as 20.
    if (key == "silent_after") updated.silentAfterS = std::max(updated.silentAfterS, now);
    m_s = updated;
    m_model.SetFaults(m_s);
    return true;
}

// Commands end at ";". A line end or "&" discards whatever was gathered before it, which lets the
// sender start again after a broken command.
void CModuleBoard::HandleChainChar(char c, double now, std::string& out) {
    // "&" returns the chain to its normal addressing after a pass-through to later positions.
    if (c == '&') {
        m_passThrough = false;
        m_line.clear();
        return;
    }
    if (m_passThrough) return;  // passed on to position 1, where nothing answers
    if (c == '\r' || c == '\n') {
        m_line.clear();
        return;
    }
    if (c == ';') {
        HandleLine(m_line, now, out);
        m_line.clear();
        return;
    }
    m_line.push_back(c);
    if (m_line.size() > 1100) m_line.clear();  // no command is that long: drop the garbage
}

// The old form leaves out field 3 and so has 23 values. Non-integer fields are printed with six
// significant digits, so 132.23456 is reported as 132.235 though the stored value keeps its full
// precision.
std::string CModuleBoard::CalibrationText(bool old) const {
    std::string text;
    char buf[64];
    for (size_t i = 0; i < m_calibration.size(); ++i) {
        if (old && i == 3) continue;
        if (IsIntegerField(i))
            std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(m_calibration[i]));
        else
            std::snprintf(buf, sizeof buf, "%g", m_calibration[i]);
        if (!text.empty()) text += ',';
        text += buf;
    }
    return text;
}

// Readers answer with the position, the command and the value: "0GTS" gives "0GTSI;" when idle.
// Setters answer nothing, and neither does a malformed or refused command, so the sender learns
// whether a setting was taken only by reading it back.
void CModuleBoard::HandleLine(const std::string& line, double now, std::string& out) {
    // The length test comes first because the next lines index the first four characters.
    if (line.size() < 4 || line[0] < '0' || line[0] > '9') return;
    for (int i = 1; i <= 3; ++i)
        if (line[i] < 'A' || line[i] > 'Z') return;
    if (line[0] != '0') return;  // no module beyond position 0
    const std::string cmd = line.substr(1, 3);
    const std::string arg = line.substr(4);
    auto reply = [&](const std::string& value) { out += "0" + cmd + value + ";"; };

    if (cmd == "QRY") {
        if (arg.empty()) reply(m_application);
    } else if (cmd == "GSN") {
        if (arg.empty()) reply(m_serial);
    } else if (cmd == "GTS") {
        if (arg.empty()) reply(m_operationActive ? "A" : "I");
    } else if (cmd == "GTL") {
        // The lamp state is sent as the raw byte 1 or 2, not as a digit, and as an empty value
        // when off; STL takes it in the same form.
        if (arg.empty())
            reply(m_led == 0 ? std::string() : std::string(1, static_cast<char>(m_led)));
    } else if (cmd == "GTH") {
        if (arg.empty()) reply(Hex(ReportedWord(), 5));
    } else if (cmd == "GSV") {
        if (arg.empty()) reply(Hex(ReportedSpareWord(), 1));
    } else if (cmd == "GTP") {
        if (arg.empty()) reply(Hex(m_model.SampleCounts(), 6));
    } else if (cmd == "GTO") {
        if (arg.empty()) reply(Hex(m_model.PoCounts(), 6));
    } else if (cmd == "GTD") {
        if (arg.empty()) reply(Hex(m_model.PortDifferentialCounts(), 6));
    } else if (cmd == "GRP") {
        if (arg.empty()) reply(Hex(m_model.ReservoirDifferentialCounts(), 6));
    } else if (cmd == "GRT") {
        if (arg.empty()) reply(Hex(m_model.TemperatureCounts(), 6));
    } else if (cmd == "GTT") {
        if (arg.empty()) reply(Hex(m_servoCounts & 0xFFFF, 4));
    } else if (cmd == "GTB") {
        if (arg.empty()) reply(Hex(m_balanceCounts & 0xFFFF, 4));
    } else if (cmd == "GCD") {
        if (arg.empty()) reply(CalibrationText(m_calibrationInOldFormat));
    } else if (cmd == "GRF") {
        if (arg.empty()) {
            std::string text;
            for (long v : m_reference) text += (text.empty() ? "" : ",") + std::to_string(v);
            reply(text);
        }
    } else if (cmd == "SSN") {
        if (!arg.empty() && arg.size() <= 20) m_serial = arg;
    } else if (cmd == "STH") {
        if (auto w = ParseHex(arg, 5)) ApplyWord(*w);
    } else if (cmd == "SSV") {
        if (auto w = ParseHex(arg, 1)) ApplySpare(*w);
    } else if (cmd == "STL") {
        if (arg.empty())
            m_led = 0;
        else if (arg.size() == 1 && (arg[0] == 1 || arg[0] == 2))
            m_led = arg[0];
    } else if (cmd == "STT") {
        // The counts are stored even while the servo is switched off, and go along when a later
        // word switches it on.
        if (auto v = ParseHex(arg, 4)) {
            m_servoCounts = *v;
            ApplyServos();
        }
    } else if (cmd == "STB") {
        if (auto v = ParseHex(arg, 4)) {
            m_balanceCounts = *v;
            ApplyServos();
        }
    } else if (cmd == "SCD") {
        auto parts = Split(arg);
        if (parts.size() != 24) return;
        // Filled completely before it replaces the record, so one bad field leaves the whole old
        // calibration in force. SRF works the same way.
        std::array<double, 24> values{};
        for (size_t i = 0; i < 24; ++i) {
            if (IsIntegerField(i)) {
                auto v = ParseInt32(parts[i]);
                if (!v) return;
                values[i] = static_cast<double>(*v);
            } else {
                auto v = ParseDouble(parts[i]);
                if (!v) return;
                values[i] = *v;
            }
        }
        m_calibration = values;
        // A record written with SCD has all 24 fields, so GCD reports the full form from now on.
        m_calibrationInOldFormat = false;
    } else if (cmd == "SRF") {
        auto parts = Split(arg);
        if (parts.size() != 8) return;
        std::array<long, 8> values{};
        for (size_t i = 0; i < 8; ++i) {
            auto v = ParseInt32(parts[i]);
            if (!v) return;
            values[i] = *v;
        }
        m_reference = values;
    } else if (cmd == "DOP") {
        // "%05lX,%c,%ld,%05lX": first word, kind, milliseconds, word afterwards.
        if (arg.size() < 15 || arg[5] != ',' || arg[7] != ',') return;
        // The shortest valid text is 15 characters: 5, a comma, the kind, a comma, one digit, a
        // comma and 5. In "00001,V,500,00000" the last comma is at 11, so the milliseconds are the
        // 3 characters from index 8. The kind character itself is not examined.
        auto first = ParseHex(std::string_view(arg).substr(0, 5), 5);
        size_t lastComma = arg.rfind(',');
        // A last comma at 7 means the final word is missing, and one at 8 that the time is empty.
        if (!first || lastComma <= 8) return;
        auto ms = ParseLong(arg.substr(8, lastComma - 8));
        auto after = ParseHex(std::string_view(arg).substr(lastComma + 1), 5);
        if (!ms || *ms < 0 || !after) return;
        // All fields are checked by now, so a refused command has changed nothing. An operation
        // still running is replaced, and its own final word is never applied.
        ApplyWord(*first);
        m_operationActive = true;
        m_operationEnd = now + static_cast<double>(*ms) / 1000.0;
        m_operationAfter = *after;
        // Completes an operation of 0 ms at once, so GTS does not report it as active.
        AdvanceTo(now);
    } else if (cmd == "AVG") {
        if (auto v = ParseLong(arg)) {
            m_averaging = *v != 0;
            m_model.SetAveraging(m_averaging);
        }
    } else if (cmd == "CAN") {
        if (!arg.empty()) return;
        // Counted even when no operation is running.
        ++m_cancels;
        if (m_operationActive) {
            // Cancelling brings the final word forward rather than keeping the first one, so the
            // valves end up as they would have at the normal end.
            ApplyWord(m_operationAfter);
            m_operationActive = false;
        }
    } else if (cmd == "DWN") {
        // Position 1 is to be reached through us: pass everything on until "&".
        if (arg.empty()) m_passThrough = true;
    }
    // EXE and RST address position 1, which is absent; unknown commands are ignored.
}

// While loading, characters belong to image records; otherwise they build up a command. Commands
// have no terminator: each is carried out as soon as its last expected character arrives.
void CModuleBoard::HandleLoaderChar(char c, std::string& out) {
    if (m_loading) {
        if (c == ':') {
            m_record.Reset();
            m_inRecord = true;
            return;
        }
        if (!m_inRecord) return;  // line ends between records
        switch (m_record.Add(c)) {
            case EHexRecord::Incomplete:
                return;
            case EHexRecord::Data:
            case EHexRecord::Other:
                m_inRecord = false;
                // One erased page is enough to accept records; their addresses are not compared
                // with the pages erased.
                if (m_erasedPages.empty()) {
                    m_loadFailed = true;
                    m_loading = false;
                    Event("refused an image record: flash not erased");
                    out += "X";
                } else {
                    out += ".";
                }
                return;
            case EHexRecord::EndOfFile:
                m_inRecord = false;
                m_loading = false;
                // The new application's name comes from the scenario; the data in the image is not
                // kept.
                if (!m_loadFailed) m_application = m_s.flashedFirmware;
                Event(m_loadFailed ? "programming failed" : "programmed " + m_application);
                // The erasure is used up, so another load needs its pages erased again first.
                m_erasedPages.clear();
                m_afterLoad = true;
                out += "T";
                return;
            case EHexRecord::Bad:
                m_inRecord = false;
                m_loading = false;
                m_loadFailed = true;
                Event("refused an image record (bad checksum or character)");
                out += "X";
                return;
        }
        return;
    }

    // The line end that follows the image's last record belongs to the image, not to a command.
    if (m_afterLoad && (c == '\r' || c == '\n')) return;
    m_afterLoad = false;
    // A carriage return abandons a half-typed command and brings the banner and prompt, so it also
    // serves to find out whether the loader is listening.
    if (c == '\r') {
        m_loaderCommand.clear();
        out += "\r\nMSC1211 Boot Loader Ver 1.0\r\n>";
        return;
    }
    if (c == '\n') return;
    m_loaderCommand.push_back(c);
    const std::string& cmd = m_loaderCommand;
    auto done = [&](const std::string& reply) {
        out += reply;
        m_loaderCommand.clear();
    };
    // A command the loader does not know is dropped without an answer.
    auto reject = [&]() { m_loaderCommand.clear(); };
    switch (cmd[0]) {
        case 'E':
            done("E\r\n>");
            return;
        case 'L':
            // Loading rewrites the flash: the old application is gone from here on.
            m_loaderCommand.clear();
            m_loading = true;
            m_inRecord = false;
            m_loadFailed = false;
            m_application.clear();
            return;
        case 'R':
            // The second letter is checked as soon as it arrives, so a wrong one is dropped before
            // it can swallow later characters. "RWA355" stores 0x55 in register 0xA3, and "RRA3"
            // then answers "55" and the prompt.
            if (cmd.size() >= 2 && cmd[1] != 'W' && cmd[1] != 'R') return reject();
            if (cmd.size() == 4 && cmd[1] == 'R') {
                auto reg = ParseHex(std::string_view(cmd).substr(2, 2), 2);
                if (!reg) return reject();
                return done(Hex(static_cast<uint32_t>(m_registers[static_cast<int>(*reg)]), 2) +
                            "\r\n>");
            }
            if (cmd.size() == 6 && cmd[1] == 'W') {
                auto reg = ParseHex(std::string_view(cmd).substr(2, 2), 2);
                auto val = ParseHex(std::string_view(cmd).substr(4, 2), 2);
                if (!reg || !val) return reject();
                m_registers[static_cast<int>(*reg)] = static_cast<int>(*val);
                return done("\r\n>");
            }
            return;
        case 'C':
            if (cmd.size() >= 2 && cmd[1] != 'P') return reject();
            if (cmd.size() == 6) {
                auto page = ParseHex(std::string_view(cmd).substr(2, 4), 4);
                // A page is named by its start address, a multiple of 128 below 0x8000: "CP0080"
                // is accepted, "CP0040" and "CP8000" are dropped.
                if (!page || *page % 128 != 0 || *page >= 0x8000) return reject();
                m_erasedPages.insert(static_cast<int>(*page));
                // Erasing any page already loses the application, so a reset before a complete
                // load finds none.
                m_application.clear();
                return done("ok\r\n>");
            }
            return;
        case 'M':
            if (cmd.size() == 5) {
                auto address = ParseHex(std::string_view(cmd).substr(1, 4), 4);
                return address ? done("ok\r\n>") : reject();
            }
            return;
        default:
            // Anything else (chain traffic meant for the application) is not the loader's.
            m_loaderCommand.clear();
            return;
    }
}

}  // namespace qvx::sim
