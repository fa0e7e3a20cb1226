// Replies of the analysis modules on the chain as the controller reads them: each piece of the
// input up to a ';' is the reply to one get command (chosen by the piece's first byte), queued
// on the serial line before the command goes out. The reply parsers also take every piece
// directly. A calibration that parses has factors the servo arithmetic can divide by.
#include <cmath>

#include "chain_fakes.h"
#include "controller/am_chain.h"
#include "controller/msc1211.h"

using qvxfuzz::Check;

namespace {

void CheckCalibration(const SCalibrationARM& c) {
    Check(std::isfinite(c.dServoRiseFactor) && c.dServoRiseFactor != 0.0 &&
              std::isfinite(c.dServoFallFactor) && c.dServoFallFactor != 0.0,
          "a calibration with a servo factor that cannot be divided by");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qvxfuzz::CPtyModule module;
    static CIOSerial port(module.SlavePath().c_str());
    static CMSC1211 programmer(port, "", 0);
    static CAMChain chain(programmer, 1);
    module.Clear();

    qvxfuzz::CInput in(data, std::min<size_t>(size, 3000));
    std::vector<std::pair<uint8_t, std::string>> replies;
    while (!in.Empty() && replies.size() < 40) {
        const uint8_t which = in.U8();
        std::string reply = in.UpTo(';');
        if (in.Empty()) break;  // the last piece has no ';': the module never finished it
        replies.emplace_back(which, reply + ";");
    }
    for (const auto& [which, reply] : replies) {
        SCalibrationARM c;
        if (CAMChain::ParseCalibration(reply.c_str(), c)) CheckCalibration(c);
        SCalibrationARM c23;
        if (CAMChain::ParseCalibration23(reply.c_str(), c23)) CheckCalibration(c23);
        SReferenceCalibration r;
        CAMChain::ParseReference(reply.c_str(), r);
        unsigned long v = 0;
        CAMChain::ParseHex(reply.c_str(), 1 + which % 8, v);
    }

    for (const auto& [which, reply] : replies) {
        module.Reply(reply);
        unsigned long word = 0;
        unsigned counts = 0;
        char text[16];
        switch (which % 16) {
            case 0:
                chain.Query(0);
                break;
            case 1:
                chain.GetSerialNumber(0, text, sizeof text);
                break;
            case 2: {
                CAMChain::EStatus status = CAMChain::eStatusNone;
                // The value is used as the controller uses it; a byte outside the enumeration
                // would be undefined here.
                if (chain.GetStatus(0, status)) {
                    volatile bool idle = status == CAMChain::eIdle;
                    (void)idle;
                }
                break;
            }
            case 3: {
                CComManualTypes::ELEDState led = CComManualTypes::eLEDOff;
                if (chain.GetLED(0, led)) {
                    volatile bool on = led == CComManualTypes::eLEDOn;
                    (void)on;
                }
                break;
            }
            case 4:
                chain.GetHardwareState(0, word);
                break;
            case 5:
                chain.GetSpareValvesState(0, word);
                break;
            case 6:
                chain.GetSamplePortPressure(0, word);
                break;
            case 7:
                chain.GetPoPortPressure(0, word);
                break;
            case 8:
                chain.GetDifferentialPressure(0, word);
                break;
            case 9:
                chain.GetResDiffPressure(0, word);
                break;
            case 10:
                chain.GetReservoirTemperature(0, word);
                break;
            case 11:
                chain.GetSampleServoTarget(0, counts);
                break;
            case 12:
                chain.GetBalanceServoTarget(0, counts);
                break;
            case 13: {
                SCalibrationARM c;
                if (chain.GetCalibrationData(0, c)) CheckCalibration(c);
                break;
            }
            case 14: {
                SReferenceCalibration r;
                chain.GetReferenceOffsets(0, r);
                break;
            }
            case 15:
                chain.DeviceReplies(0, "QRY");
                break;
        }
    }
    return 0;
}
