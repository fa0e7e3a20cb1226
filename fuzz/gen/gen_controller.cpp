// Writes the seed corpora of the controller's targets (the controller carries its own string
// class, so it cannot share a program with the desktop's writers): module replies as a healthy
// module gives them, command-pipe messages and key-pipe requests as the controller's own
// processes write them. Run by hand after a format changes:
//     fuzz_gen_corpus_controller <source>/fuzz/corpus
#include <cstdio>
#include <cstring>

#include "controller/am_chain.h"
#include "controller/am_control.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    qvxgen::g_root = argv[1];
    Chain();
    CommandPipe();
    KeyPipe();
    std::printf("controller corpus written to %s\n", argv[1]);
    return 0;
}
