// Writes the seed corpora of the controller's targets (the controller carries its own string
// class, so it cannot share a program with the desktop's writers): module replies as a healthy
// module gives them, command-pipe messages and key-pipe requests as the controller's own
// processes write them. Run by hand after a format changes:
//     fuzz_gen_corpus_controller <source>/fuzz/corpus
#include <cstdio>
#include <cstring>
#include <sstream>

#include "controller/am_chain.h"
#include "controller/am_control.h"
#include "controller/analysis_setup.h"
#include "controller/analyzer.h"
#include "controller/cominitm.h"
#include "controller/comstrtm.h"
#include "controller/scrtrnsm.h"
#include "controller/setup_options.h"
#include "controller/wire_records.h"
#include "gen/gen_util.h"

namespace {

using namespace qvxgen;

void Chain() {
    SCalibrationARM c;
    SReferenceCalibration r;
    r.alZero[0] = 1;
    const std::string gcd = "0GCD" + CAMChain::FormatCalibration(c) + ";";
    const std::string grf = "0GRF" + CAMChain::FormatReference(r) + ";";
    // Selector (the get the reply answers), reply text up to ';'.
    const std::vector<std::pair<uint8_t, std::string>> replies = {
        {0, "0QRY6573,1.0;"},
        {1, "0GSN1234;"},
        {2, "0GTSI;"},
        {3, std::string("0GTL") + '\x01' + ";"},
        {4, "0GTH1F000;"},
        {5, "0GSV0;"},
        {6, "0GTP0F0F58;"},
        {7, "0GTO0D88B8;"},
        {8, "0GTD907D48;"},
        {9, "0GRP30D400;"},
        {10, "0GRT33769C;"},
        {11, "0GTT1234;"},
        {12, "0GTB8340;"},
        {13, gcd},
        {14, grf},
        {15, "0QRY;"}};
    Bytes all;
    for (const auto& [which, reply] : replies) all = Cat({all, U8(which), B(reply)});
    Put("chain", "healthy", all);
    Put("chain", "calibration", Cat({U8(13), B(gcd)}));
}

void CommandPipe() {
    auto msg = [](uint32_t code, const Bytes& payload) {
        Bytes m = Cat({U32(code), payload});
        return Cat({U8(static_cast<uint8_t>(m.size())), m});
    };
    SCalibrationARM c;
    Put("command_pipe", "sets",
        Cat({msg(Command::eSetPowerLED, U32(1)), msg(Command::eSetHardwareState, U32(0x1A2B3)),
             msg(Command::eSetSpareValves, U32(3)), msg(Command::eSetSampleServoTarget, U32(0xABC)),
             msg(Command::eCancelOperation, {}), msg(Command::eAveragePressures, U32(1)),
             msg(Command::eSetSerialNumber, B("12345"))}));
    Put("command_pipe", "calibration", msg(Command::eSetCalibration, c.ToBytes()));
    SReferenceCalibration r;
    r.alZero[1] = -5;
    Put("command_pipe", "reference", msg(Command::eSetReferenceOffsets, r.ToBytes()));
}

void KeyPipe() {
    // Keypad characters, then manual-control sub-commands with their data.
    Bytes sub;
    const uint8_t subs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (uint8_t s : subs) {
        sub = Cat({sub, U8(s)});
        int size = CAMControl::ManualControlDataSize(s);
        Bytes data(static_cast<size_t>(size), 0);
        if (size >= 4) {
            float f = 12.5f;
            std::memcpy(data.data(), &f, 4);
        }
        if (s == 0 || s == 1) data = Cat({U32(2), Bytes(static_cast<size_t>(size - 4), 1)});
        sub = Cat({sub, data});
    }
    Put("key_pipe", "manual", Cat({Piece(B("1A2AC1\r")), sub}));
}

// Link requests as the desktop program sends them: channel, message id, payload.
void LinkServer() {
    auto msg = [](uint8_t channel, uint8_t id, const Bytes& payload) {
        return Cat({U8(channel), U8(id), Piece(payload)});
    };
    SStartAnalysis start;
    start.fMass = 0.2543f;
    start.fDensity = 2.5f;
    start.sSampleId = "Alumina lot 7";
    start.fEvacuationRate = 500.0f;
    start.fEvacuationTimeMin = 6.0f;
    start.ulFreeSpaceMode = 1;
    start.fFreeSpace = 0.041f;
    start.ulPoMode = 0;
    start.fEnteredPo = 758.5f;
    start.fBathTemperature = 77.35f;
    start.uEquilibrationTime = 5;
    start.uScanTime = 10;
    start.afTargets = {0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.2f, 0.1f};
    start.uTargets = 8;
    start.uAdsorptionTargets = 6;
    start.fNonideality = 6.6f;
    start.fDensityConversion = 0.0015468f;
    start.fMolecularArea = 0.162f;
    start.fVolumeCorrection = 1.25f;
    const Bytes record = start.ToBytes();
    Put("link_server", "start_analysis",
        Cat({msg(0, CCommStartupMass::eReqQuery, {}),
             msg(0, CCommStartupMass::eReqSessionID, U32(7)),
             msg(1, CComInitBE::eReqInstConfig, {}), msg(3, 5, record), msg(3, 0, {}),
             msg(3, 18, {}), msg(3, 19, {}), msg(3, 1, U16(0)), msg(3, 3, {}), msg(3, 4, {})}));
    Put("link_server", "manual",
        Cat({msg(2, 0, {}), msg(2, 1, Cat({U32(3), U32(1)})), msg(2, 2, Cat({U32(0), U32(0)})),
             msg(2, 3, Cat({U32(1), U32(250)})), msg(2, 4, U32(1)), msg(2, 5, U32(1)),
             msg(2, 6, U32(0)), msg(2, 7, Written([](qvx::CByteWriter& w) { w.PutF32(76.5f); })),
             msg(2, 8, Written([](qvx::CByteWriter& w) { w.PutF32(12.0f); })), msg(2, 9, U32(1)),
             msg(2, 10, {})}));
    SCalibrationARM c;
    SReferenceCalibration r;
    r.alZero[0] = 12;
    Put("link_server", "calibration",
        Cat({msg(1, CComInitBE::eReqSendCalibration,
                 WireRecords::BuildCalibration("1234", "A", c, r)),
             msg(1, CComInitBE::eReqCalibration, {}), msg(1, CComInitBE::eReqResetPressureCal, {}),
             msg(3, 6, U32(0)), msg(3, 7, Pattern(12, 1)), msg(3, 8, Pattern(16, 2)),
             msg(3, 11, Pattern(16, 3)), msg(3, 12, {}), msg(3, 15, Pattern(8, 4)), msg(3, 16, {}),
             msg(3, 17, {}), msg(3, 20, {})}));
    Put("link_server", "scripts",
        Cat({msg(4, CScrCommTransportMass::eReqStatus, {}),
             msg(4, CScrCommTransportMass::eReqLog, U16(0)),
             msg(4, CScrCommTransportMass::eReqTableBlock, U32(0)),
             msg(4, CScrCommTransportMass::eReqCancel, {})}));
}

// Data files as the module writes them (a run with both branches, its Po rising between them)
// and the earlier forms it still reads.
void CollectedData() {
    CCollectedData d("6573", "F1");
    SSampleInformation s;
    s.sSampleId = "Silica \"12\"";
    s.dMassG = 0.1 + 0.2;
    s.sGroupId = "N2 BET";
    d.SetSampleInformation(s);
    d.SetStartOfAnalysis("F1");
    d.SetFreeSpace(-0.000929123);
    const struct {
        double pressure, quantity, po;
        bool desorption;
    } points[] = {{114.35116, 9723234.375, 750.0, false},
                  {742.5, 123.456789, 750.0, false},
                  {748.6, 120.0000001, 760.0, true},
                  {600.123456789, 100.5, 760.0, true}};
    for (const auto& p : points) {
        SDataPoint dp;
        dp.dPressureMmHg = p.pressure;
        dp.dQuantityCm3Stp = p.quantity;
        dp.dPoMmHg = p.po;
        dp.dPortDifferential = -0.125;
        dp.ulElapsedMs = 61000;
        dp.ulAssignment = 3;
        dp.fDesorption = p.desorption;
        d.AddDataPoint(dp);
    }
    d.SetEndOfAnalysis();
    Put("collected_data", "current", d.FileText());
    const std::string body =
        "\n# == Sample Information ==\n\n\"old\"\n0.25\n1\n1.25\n902\n758\n3101\n77.3\n500\n60\n"
        "1100\n5\n10\n1\n\"\"\n\n# == Header Information ==\n\n6573\nF1\n0\n10:00:00\n01/02/24\n"
        "11:00:00\n01/02/24\n0.04\n\n# == Data ==\n\n2 [ 100 700 ]\n2 [ 5 50 ]\n2 [ 0 60000 ]\n"
        "2 [ 1 0 ]\n2 [ 760 760 ]\n";
    Put("collected_data", "version2", "Collected Data Version 2\n" + body + "2 [ 0 0.5 ]\n");
    Put("collected_data", "version1", "Collected Data Version 1\n" + body);
    Put("collected_data", "labelled",
        "Sample ID: old\nSerial: F1\nMass (g): 0.25\nPo (mmHg): 758\nFree space (cm3 "
        "STP/mmHg): 0.04\nStatus: complete\nPoints: 2\nA 100 5 760 0 0 1\nD 700 50 760 0 60000 "
        "0\n");
}

// A nitrogen isotherm as the module collects it: 0.5 g of a mesoporous solid whose adsorption
// branch follows the BET equation (C 100, monolayer 23 cm3 STP/g) up to 0.3 and rises into
// capillary condensation above, and a desorption branch that stays above it down to 0.4.
CCollectedData IsothermSet(bool poDuringAnalysis) {
    CCollectedData d("6573", "F1");
    SSampleInformation s;
    s.sSampleId = "Mesoporous silica";
    s.dMassG = 0.5;
    s.ePoChoice = poDuringAnalysis ? Choice::kPoDuringAnalysis : Choice::kPoEntered;
    s.dPoMmHg = 760.0;
    d.SetSampleInformation(s);
    d.SetStartOfAnalysis("F1");
    d.SetFreeSpace(0.05);
    const double c = 100.0, vm = 23.0 * 0.5;
    auto bet = [&](double x) { return vm * c * x / ((1.0 - x) * (1.0 - x + c * x)); };
    uint32_t ms = 0;
    auto add = [&](double x, double q, bool desorption, uint32_t assignment) {
        SDataPoint p;
        p.dPoMmHg = poDuringAnalysis ? 760.0 + x : 760.0;
        p.dPressureMmHg = x * p.dPoMmHg;
        p.dQuantityCm3Stp = q;
        p.ulElapsedMs = ms += 95000;
        p.ulAssignment = assignment;
        p.fDesorption = desorption;
        d.AddDataPoint(p);
    };
    const double adsorption[] = {0.001, 0.005, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2,  0.25,
                                 0.3,   0.4,   0.5,  0.6,  0.7,  0.8, 0.9,  0.95, 0.99};
    for (double x : adsorption)
        add(x, x <= 0.3 ? bet(x) : bet(0.3) * (1.0 + 2.5 * (x - 0.3)), false,
            (x >= 0.05 && x <= 0.3 ? 1u : 0u) | (x >= 0.1 && x <= 0.5 ? 2u : 0u));
    for (double x : {0.95, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4})
        add(x, bet(0.3) * (1.0 + 2.5 * (x - 0.3)) * (1.0 + 0.1 * (x - 0.4)), true, 0);
    d.SetEndOfAnalysis();
    return d;
}

// The results and the report: report choices (see analysis_module.h), then a data file.
void Analysis() {
    const Bytes current = [] {
        CCollectedData d("6573", "F1");
        SSampleInformation s;
        s.dMassG = 0.25;
        d.SetSampleInformation(s);
        d.SetStartOfAnalysis("F1");
        for (double p : {75.0, 150.0, 225.0}) {
            SDataPoint dp;
            dp.dPressureMmHg = p;
            dp.dPoMmHg = 760.0;
            dp.dQuantityCm3Stp = p / 30.0;
            dp.ulAssignment = 3;
            d.AddDataPoint(dp);
        }
        return B(d.FileText());
    }();
    const Bytes isotherm = B(IsothermSet(true).FileText());
    const Bytes entered = B(IsothermSet(false).FileText());
    // BET with Langmuir, single point and both pore volumes; the t-method; BJH on both
    // branches; Horvath-Kawazoe in each geometry, smoothed or not; the "Calculate" free space.
    const uint16_t all = 0x03FF | 1u << 10;
    for (const std::string target : {"analysis_results", "analysis_report"}) {
        Put(target, "none", Cat({U16(0), isotherm}));
        Put(target, "surface_area", Cat({U16(0x006F), isotherm}));
        Put(target, "t_method", Cat({U16(0x0011 | 1u << 14), entered}));
        Put(target, "bjh", Cat({U16(0x0381 | 2u << 14), isotherm}));
        Put(target, "hk_slit", Cat({U16(1u << 10), isotherm}));
        Put(target, "hk_cylinder_smoothed", Cat({U16(2u << 10 | 1u << 12), entered}));
        Put(target, "hk_sphere", Cat({U16(3u << 10), isotherm}));
        Put(target, "all_calculated_free_space", Cat({U16(all | 1u << 13), isotherm}));
        Put(target, "short", Cat({U16(all), current}));
    }
}

}  // namespace

// Setup files as a module saves them: the factory setup of an analyzer with a Po tube (every
// group asks for Po during the analysis), and one whose pressure table and density need every
// digit.
void SetupFile() {
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetInstrumentType(true, true);
    setup.SetDefaults();
    std::ostringstream factory;
    setup.Write(factory);
    Put("setup_file", "factory-po-tube", factory.str());
    SSetupGroup& g = setup.Group(3u);
    g.cConditions.adAdsorption = {0.05, 1.0 / 3.0, 0.5555555555555556};
    g.cConditions.cDensity.SetValue(2.123456789);
    g.cSystem.cSetupID.SetValue("Fine \"digits\"");
    std::ostringstream fine;
    setup.Write(fine);
    Put("setup_file", "every-digit", fine.str());
    SSetupOptions::ResetInstance();
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    qvxgen::g_root = argv[1];
    Chain();
    CommandPipe();
    KeyPipe();
    LinkServer();
    CollectedData();
    Analysis();
    SetupFile();
    std::printf("controller corpus written to %s\n", argv[1]);
    return 0;
}
