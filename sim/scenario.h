// A scenario chooses the simulated sample, the instrument and the faults switched on. It is a
// plain text file of "key value..." lines; '#' starts a comment. Unknown keys are errors, so a
// misspelt fault never silently runs a healthy instrument.
#pragma once

#include <string>
#include <vector>

namespace qvx::sim {

// The network around the board: its hosts answer, stay silent, or the cable is out.
enum class ENetwork { Up, Down, Unplugged };

// Which transducer a fault acts on.
enum class ETransducer { Sample, Po, PortDifferential, ReservoirDifferential, Temperature };

struct SScenario {
    // Sample.
    double sampleMassG = 0.5;
    // The surface the adsorbed film covers (m2/g): the mesopores' walls and the outer surface
    // beyond them. The film's monolayer and C make the BET isotherm of a sample without pores.
    double betAreaM2PerG = 100.0;
    double betC = 100.0;
    int betLayers = 15;                   // 0 = unlimited BET layers
    double microporeVolumeCm3PerG = 0.0;  // liquid volume filled by micropore filling
    // Dubinin-Radushkevich characteristic in ln(Po/P) units (E / RT): at 30 the micropores are
    // 99 % full at p/p° 0.1, as nitrogen fills a microporous solid.
    double microporeCharacteristic = 30.0;
    double mesoporeVolumeCm3PerG = 0.0;  // liquid volume of the mesopores
    double mesoporeDiameterNm = 8.0;     // mean pore diameter
    double mesoporeSpreadNm = 1.5;       // standard deviation of the diameter
    double adsorptionTauS = 20.0;        // time constant of the approach to equilibrium
    double sampleDensityGPerCm3 = 2.2;   // skeletal density (amorphous silica)
    // Volume the sample takes from the tube's cold zone; below 0 it is the mass over the density.
    double sampleSkeletalVolumeCm3 = -1.0;

    // Instrument.
    bool poTube = true;
    bool tallElevator = false;
    bool dewarFilled = true;            // an empty dewar leaves the cold zones at room temperature
    double elevatorTravelS = 20.0;      // travel time of the normal elevator
    double tallElevatorTravelS = 60.0;  // travel time of the tall elevator
    double bathPoMmHg = 765.0;          // saturation pressure of the adsorptive at the bath
    double bathTemperatureK = 77.35;
    // The adsorptive's non-ideality in the bath (per mmHg): the gas in a cold zone is that much
    // denser than an ideal gas's per mmHg of pressure. Nitrogen at 77 K; helium stays ideal.
    double nonIdealityPerMmHg = 6.58e-5;
    double roomTemperatureC = 25.0;
    double supplyPressureMmHg = 1650.0;  // adsorptive and helium regulators (absolute)
    double manifoldVolumeCm3 = 20.0;
    double reservoirVolumeCm3 = 140.54;  // each of the two reservoirs
    double sampleWarmVolumeCm3 = 10.0;   // sample port and the tube's warm part
    double sampleColdVolumeCm3 = 6.0;    // the tube's part inside the bath
    double balanceWarmVolumeCm3 = 10.0;
    double balanceColdVolumeCm3 = 6.0;
    // A Po tube about a seventh of the manifold's volume: opened to the evacuated manifold it
    // loses some 650 of its 760 mmHg at once, which the system check reads as a rate of about
    // -3750 mmHg/min over its 10-s step and the controller's own reads around it.
    double poWarmVolumeCm3 = 2.0;
    double poColdVolumeCm3 = 1.4;
    // The transducers' true constants (counts at zero pressure, mmHg per count): what the
    // zero and scale calibrations must recover. The defaults are the nominal ones.
    double sampleZeroCounts = 887000.0;
    double sampleScale = 0.0001252;
    double poZeroCounts = 887000.0;
    double poScale = 0.0001252;
    // The dosing servo's true relation to the sample transducer (sample counts per servo count,
    // servo counts at zero) and the balance servo's true zero: what the servo calibrations must
    // recover.
    double servoFactor = 132.2;
    double servoOffset = -4700.0;
    double balanceZeroCounts = 33600.0;
    std::string serial = "S001";
    std::string firmware = "6573,1.0";         // application in the module at start; "" = none
    std::string flashedFirmware = "6573,1.0";  // application after a successful programming
    bool oldCalibrationFormat = false;         // answer GCD with the 23-value layout until sent SCD
    unsigned long seed = 1;
    double noiseScale = 1.0;

    // Faults.
    double leakCm3StpPerMin = 0.0;  // air leaking into the sample port
    int stuckValve = -1;            // valve 0-9 that does not move
    bool stuckValveOpen = false;
    bool servoStuck = false;     // the dosing servo never opens
    double silentAfterS = -1.0;  // the module stops answering after this time (< 0: never)
    bool transducerFault = false;
    ETransducer faultTransducer = ETransducer::Sample;
    bool faultOverRange = true;  // over range (0xFFFFFF) or under range (0)

    // Around the board: a terminal on the first serial port whose operator types what a prompt
    // asks for, the network whose hosts answer the board's pings, and a stick in the USB port.
    bool serialTerminal = true;
    ENetwork network = ENetwork::Up;
    bool usbStick = true;

    // Faults of the front panel's connection to the board: keypad characters that never reach
    // the controller, and a display cell (row 0-3, column 0-19) whose pixels never light.
    std::string deadKeys;
    int deadCellRow = -1;
    int deadCellColumn = -1;
};

// The analyzer's volume correction for this instrument (cm3 STP): the gas per 760 mmHg that the
// sample side's empty tube holds at the bath beyond the balance side's, as the analyzer's
// configuration states it.
double VolumeCorrection(const SScenario& s);

// The volume (cm3) the sample's skeleton takes from the sample tube's cold zone.
double SampleVolumeCm3(const SScenario& s);

// The keypad's characters, as the keypad sends them.
inline constexpr const char* kKeypadChars = "0123456789.ACESX";

// Parses scenario text. On failure returns false and sets `error` to "line N: ...".
bool ParseScenario(const std::string& text, SScenario& out, std::string& error);
bool LoadScenarioFile(const std::string& path, SScenario& out, std::string& error);

}  // namespace qvx::sim
