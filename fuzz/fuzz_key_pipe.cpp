// Key pipes and the keypad: the manual-control request (130) with its sub-command as it arrives
// on a module's key pipe, carried out into the command pipe; and the front-panel keypad's
// characters decoded into key codes for the selected module.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "controller/am_control.h"
#include "controller/analysis_info.h"
#include "controller/physicalkeypad.h"
#include "controller/physicalscreen.h"
#include "fuzz_support.h"
#include "platform/board/clock.h"

namespace {

// Bytes waiting in a pipe.
int Waiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

void Drain(int fd) {
    char buf[4096];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int command[2] = {-1, -1};
    static SAMStatus status;
    static STaskUIShared shared;
    static CAMControl* control = [] {
        qvx::board::SetClockScale(1000.0);
        if (pipe2(command, O_CLOEXEC | O_NONBLOCK) != 0) qvxfuzz::Fail("pipe");
        status.d.ulPresence = ePresent;
        return new CAMControl(0, command[1], status, shared, false);
    }();
    static CPhysicalScreen screen(2, "/dev/null");
    static CPhysicalKeyPad keypad(screen, 2, "/dev/null");

    qvxfuzz::CInput in(data, size);
    const std::vector<uint8_t> keys = in.Piece();
    keypad.Decode(reinterpret_cast<const char*>(keys.data()), keys.size());
    keypad.ResetShiftMode();

    // The request's bytes wait whole in the pipe, and its writer is gone: a short record ends
    // at the end of the pipe instead of waiting.
    const std::vector<uint8_t> request = in.Bytes(4096);
    int key[2];
    if (pipe2(key, O_CLOEXEC) != 0) qvxfuzz::Fail("pipe");
    if (!request.empty() && write(key[1], request.data(), request.size()) < 0)
        qvxfuzz::Fail("write");
    close(key[1]);
    for (int i = 0; i < 256 && Waiting(key[0]) > 0; ++i) {
        control->ReadManualControl(key[0]);
        Drain(command[0]);
    }
    close(key[0]);
    Drain(command[0]);
    return 0;
}
