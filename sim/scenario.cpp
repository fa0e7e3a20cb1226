/*
 * Turns scenario text into an SScenario and derives two volumes from a finished one. ParseScenario
 * splits each line into a key and its words, looks the key up in a table and lets the setter found
 * there check the words and store the value. The setters fill in only the reason for a refusal;
 * the parser puts the line number and key in front. All setters work on a private copy that
 * reaches the caller once the last line has passed, so a refused text changes nothing.
 * LoadScenarioFile merely feeds a file's content into the same path.
 */
#include "sim/scenario.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace qvx::sim {
namespace {

// The whole word must be a number: strtod stops at the first character it cannot use, so "12x"
// leaves `end` on the x and is refused. The finite check turns away "inf", "nan" and overflows
// such as "1e999". `out` is written only on success.
bool ToDouble(const std::string& text, double& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Matches exactly, so "Yes" is refused. `out` keeps its value on failure, which lets Flag hand
// over the scenario's field directly.
bool ToBool(const std::string& text, bool& out) {
    if (text == "yes" || text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "no" || text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ToTransducer(const std::string& text, ETransducer& out) {
    static const std::map<std::string, ETransducer> names = {
        {"sample", ETransducer::Sample},
        {"po", ETransducer::Po},
        {"portdiff", ETransducer::PortDifferential},
        {"resdiff", ETransducer::ReservoirDifferential},
        {"temperature", ETransducer::Temperature}};
    auto it = names.find(text);
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

using Args = std::vector<std::string>;
using Setter = std::function<bool(const Args&, SScenario&, std::string&)>;

// A key with one number, checked against a lower bound.
Setter Number(double SScenario::*field, double minimum) {
    // The member pointer is captured, not a scenario, so the setter can live in the shared table
    // and write to whichever scenario it is given.
    return [field, minimum](const Args& a, SScenario& s, std::string& e) {
        double v = 0.0;
        if (a.size() != 1 || !ToDouble(a[0], v)) {
            e = "expects one number";
            return false;
        }
        // The minimum itself passes: mesopore_diameter accepts 2 and refuses 1.99. Where a field's
        // default lies below its key's minimum, as the -1 of silent_after does, text cannot bring
        // that default back; only leaving the key out keeps it.
        if (v < minimum) {
            e = "value below the allowed minimum";
            return false;
        }
        s.*field = v;
        return true;
    };
}

Setter Flag(bool SScenario::*field) {
    return [field](const Args& a, SScenario& s, std::string& e) {
        if (a.size() != 1 || !ToBool(a[0], s.*field)) {
            e = "expects yes or no";
            return false;
        }
        return true;
    };
}

// A key without a word stores the empty string, so "firmware" alone on a line means no application
// in the module. The value cannot hold spaces, because the parser has already split the line at
// them.
Setter Text(std::string SScenario::*field) {
    return [field](const Args& a, SScenario& s, std::string& e) {
        if (a.size() > 1) {
            e = "expects one word";
            return false;
        }
        s.*field = a.empty() ? std::string() : a[0];
        return true;
    };
}

// The table is built on the first call and shared from then on. ParseScenario calls this for both
// find() and end(), which works because both calls return the same map.
const std::map<std::string, Setter>& Keys() {
    static const std::map<std::string, Setter> keys = {
        {"sample_mass", Number(&SScenario::sampleMassG, 1e-6)},
        {"bet_area", Number(&SScenario::betAreaM2PerG, 0.0)},
        {"bet_c", Number(&SScenario::betC, 1.0)},
        {"bet_layers",
         [](const Args& a, SScenario& s, std::string& e) {
             double v = 0;
             // The count is tested first, so a[0] is not touched when no word came. The floor
             // comparison refuses 2.5, and the limit of 1000 keeps the cast to int in range.
             if (a.size() != 1 || !ToDouble(a[0], v) || v < 0 || v > 1000 || v != std::floor(v)) {
                 e = "expects a whole number of layers (0 = unlimited)";
                 return false;
             }
             s.betLayers = static_cast<int>(v);
             return true;
         }},
        {"micropore_volume", Number(&SScenario::microporeVolumeCm3PerG, 0.0)},
        {"micropore_characteristic", Number(&SScenario::microporeCharacteristic, 1e-3)},
        {"mesopore_volume", Number(&SScenario::mesoporeVolumeCm3PerG, 0.0)},
        {"mesopore_diameter", Number(&SScenario::mesoporeDiameterNm, 2.0)},
        {"mesopore_spread", Number(&SScenario::mesoporeSpreadNm, 0.0)},
        {"adsorption_tau", Number(&SScenario::adsorptionTauS, 0.1)},
        {"sample_skeletal_volume", Number(&SScenario::sampleSkeletalVolumeCm3, 0.0)},
        {"sample_density", Number(&SScenario::sampleDensityGPerCm3, 0.01)},
        {"po_tube", Flag(&SScenario::poTube)},
        {"tall_elevator", Flag(&SScenario::tallElevator)},
        {"dewar_filled", Flag(&SScenario::dewarFilled)},
        {"elevator_travel", Number(&SScenario::elevatorTravelS, 0.5)},
        {"tall_elevator_travel", Number(&SScenario::tallElevatorTravelS, 0.5)},
        {"bath_po", Number(&SScenario::bathPoMmHg, 1.0)},
        {"bath_temperature", Number(&SScenario::bathTemperatureK, 1.0)},
        {"nonideality", Number(&SScenario::nonIdealityPerMmHg, 0.0)},
        {"room_temperature", Number(&SScenario::roomTemperatureC, -50.0)},
        {"supply_pressure", Number(&SScenario::supplyPressureMmHg, 0.0)},
        {"manifold_volume", Number(&SScenario::manifoldVolumeCm3, 0.1)},
        {"reservoir_volume", Number(&SScenario::reservoirVolumeCm3, 0.1)},
        {"sample_warm_volume", Number(&SScenario::sampleWarmVolumeCm3, 0.1)},
        {"sample_cold_volume", Number(&SScenario::sampleColdVolumeCm3, 0.0)},
        {"balance_warm_volume", Number(&SScenario::balanceWarmVolumeCm3, 0.1)},
        {"balance_cold_volume", Number(&SScenario::balanceColdVolumeCm3, 0.0)},
        {"po_warm_volume", Number(&SScenario::poWarmVolumeCm3, 0.1)},
        {"po_cold_volume", Number(&SScenario::poColdVolumeCm3, 0.0)},
        {"sample_zero", Number(&SScenario::sampleZeroCounts, 100000.0)},
        {"sample_scale", Number(&SScenario::sampleScale, 1e-6)},
        {"po_zero", Number(&SScenario::poZeroCounts, 100000.0)},
        {"po_scale", Number(&SScenario::poScale, 1e-6)},
        {"servo_factor", Number(&SScenario::servoFactor, 1.0)},
        {"servo_offset", Number(&SScenario::servoOffset, -100000.0)},
        {"balance_zero", Number(&SScenario::balanceZeroCounts, 0.0)},
        {"serial",
         [](const Args& a, SScenario& s, std::string& e) {
             // Exactly one word is needed, so unlike the firmware keys this one cannot set an
             // empty value. A word of 20 characters still passes.
             if (a.size() != 1 || a[0].size() > 20) {
                 e = "expects one word of at most 20 characters";
                 return false;
             }
             s.serial = a[0];
             return true;
         }},
        {"firmware", Text(&SScenario::firmware)},
        {"flashed_firmware", Text(&SScenario::flashedFirmware)},
        {"old_calibration_format", Flag(&SScenario::oldCalibrationFormat)},
        {"seed",
         [](const Args& a, SScenario& s, std::string& e) {
             // 2^64 and above do not fit the generator's seed; a fraction is a misreading.
             double v = 0;
             if (a.size() != 1 || !ToDouble(a[0], v) || v < 0 || v >= 18446744073709551616.0 ||
                 v != std::floor(v)) {
                 e = "expects a whole number from 0 to 2^64 - 1";
                 return false;
             }
             s.seed = static_cast<unsigned long>(v);
             return true;
         }},
        {"noise_scale", Number(&SScenario::noiseScale, 0.0)},
        {"leak", Number(&SScenario::leakCm3StpPerMin, 0.0)},
        {"stuck_valve",
         [](const Args& a, SScenario& s, std::string& e) {
             double v = 0;
             // "stuck_valve 3 open" stores valve 3 and true. There is room for one stuck valve, so
             // a later line replaces an earlier one.
             if (a.size() != 2 || !ToDouble(a[0], v) || v < 0 || v > 9 || v != std::floor(v) ||
                 (a[1] != "open" && a[1] != "closed")) {
                 e = "expects a valve 0-9 and open or closed";
                 return false;
             }
             s.stuckValve = static_cast<int>(v);
             s.stuckValveOpen = a[1] == "open";
             return true;
         }},
        {"servo_stuck", Flag(&SScenario::servoStuck)},
        {"silent_after", Number(&SScenario::silentAfterS, 0.0)},
        {"transducer_fault",
         [](const Args& a, SScenario& s, std::string& e) {
             // ToTransducer stores the transducer before the second word is checked, so "po
             // sideways" fails with the field already changed. That does no harm only because
             // ParseScenario throws its copy away on failure; a setter must not be run on a live
             // scenario.
             if (a.size() != 2 || !ToTransducer(a[0], s.faultTransducer) ||
                 (a[1] != "over" && a[1] != "under")) {
                 e = "expects sample|po|portdiff|resdiff|temperature and over or under";
                 return false;
             }
             s.transducerFault = true;
             s.faultOverRange = a[1] == "over";
             return true;
         }},
        {"serial_terminal", Flag(&SScenario::serialTerminal)},
        {"usb_stick", Flag(&SScenario::usbStick)},
        {"network",
         [](const Args& a, SScenario& s, std::string& e) {
             static const std::map<std::string, ENetwork> states = {
                 {"up", ENetwork::Up},
                 {"down", ENetwork::Down},
                 {"unplugged", ENetwork::Unplugged}};
             // A wrong number of words gives the same end() as an unknown word, so one test covers
             // both.
             auto it = a.size() == 1 ? states.find(a[0]) : states.end();
             if (it == states.end()) {
                 e = "expects up, down or unplugged";
                 return false;
             }
             s.network = it->second;
             return true;
         }},
        {"dead_key",
         [](const Args& a, SScenario& s, std::string& e) {
             // Each character of the word is a dead key: "dead_key 5A" disables 5 and A. A later
             // line replaces the set instead of adding to it.
             if (a.size() != 1 || a[0].find_first_not_of(kKeypadChars) != std::string::npos) {
                 e = std::string("expects one word of keypad characters (") + kKeypadChars + ")";
                 return false;
             }
             s.deadKeys = a[0];
             return true;
         }},
        {"dead_cell",
         [](const Args& a, SScenario& s, std::string& e) {
             // Counted from 1, as the display's own place command counts.
             double row = 0;
             double column = 0;
             if (a.size() != 2 || !ToDouble(a[0], row) || !ToDouble(a[1], column) || row < 1 ||
                 row > 4 || column < 1 || column > 20 || row != std::floor(row) ||
                 column != std::floor(column)) {
                 e = "expects a row 1-4 and a column 1-20";
                 return false;
             }
             // Stored from 0, so "dead_cell 1 20" becomes row 0, column 19. The lower limits of 1
             // keep the result from reaching -1, the default for no dead cell.
             s.deadCellRow = static_cast<int>(row) - 1;
             s.deadCellColumn = static_cast<int>(column) - 1;
             return true;
         }},
    };
    return keys;
}

}  // namespace

// Each volume difference is scaled to 273.15 K from its own zone's temperature. A sample side with
// 2 cm3 more warm volume at 25 C adds 2 * 273.15 / 298.15 = 1.83, and 1 cm3 more cold volume at
// 77.35 K adds 3.53. Equal sides give 0 and a larger balance side gives a negative result. The
// keys' minimums, -50 C and 1 K, keep both divisors above zero.
double VolumeCorrection(const SScenario& s) {
    constexpr double kStpK = 273.15;
    const double room = s.roomTemperatureC + kStpK;
    return (s.sampleWarmVolumeCm3 - s.balanceWarmVolumeCm3) * kStpK / room +
           (s.sampleColdVolumeCm3 - s.balanceColdVolumeCm3) * kStpK / s.bathTemperatureK;
}

// Zero counts as a given volume, hence the >=. With the defaults the volume is negative, so the
// result is 0.5 g / 2.2 g/cm3 = 0.227 cm3. Once a volume is given, mass and density no longer
// affect it.
double SampleVolumeCm3(const SScenario& s) {
    if (s.sampleSkeletalVolumeCm3 >= 0.0) return s.sampleSkeletalVolumeCm3;
    return s.sampleMassG / s.sampleDensityGPerCm3;
}

bool ParseScenario(const std::string& text, SScenario& out, std::string& error) {
    // Starts from the caller's scenario, not from the defaults: keys the text leaves out keep
    // their present values. CAnalyzerServer::Control relies on this to apply a single line to the
    // current settings. When a key is repeated, the last line wins.
    SScenario result = out;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The cut is made at the first '#' anywhere in the line, even inside a word: "serial A#1"
        // sets A.
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        // Blank and comment-only lines end here but have already been counted, so the numbers in
        // errors match the file. A carriage return counts as white space and vanishes in the
        // split, so text with CR LF line ends parses too.
        if (!(words >> key)) continue;
        Args args;
        for (std::string w; words >> w;) args.push_back(w);
        auto it = Keys().find(key);
        std::string why;
        if (it == Keys().end()) {
            error = "line " + std::to_string(number) + ": unknown key \"" + key + "\"";
            return false;
        }
        if (!it->second(args, result, why)) {
            error = "line " + std::to_string(number) + ": ";
            error += key;
            error += " ";
            error += why;
            return false;
        }
    }
    // The one place where the caller's scenario changes.
    out = result;
    return true;
}

// An empty file is no error: it parses as text without lines and leaves `out` as it was.
bool LoadScenarioFile(const std::string& path, SScenario& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open scenario file " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScenario(text.str(), out, error);
}

}  // namespace qvx::sim
