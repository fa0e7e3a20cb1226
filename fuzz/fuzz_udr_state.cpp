// The state file of a user report's script ("<name>.pyrpt" beside the report file: the values of
// the script's controls as Python writes them), read back by the script's control object on the
// program's Python host. The input is the state file (udr_state.h has the script).
//
// A state file is data, never code: any text is read without running anything, and a run that
// cannot use it fails with an error. A run that takes its values writes them back; the file
// written then reads back to the same control values and writes the same text again.
#include <cstring>
#include <filesystem>

#include "fuzz_support.h"
#include "udr_state.h"

// The embedded interpreter is started once and never finalised; what CPython and its extension
// modules keep from their start-up (OpenSSL's tables among them, made when the interpreter's hash
// module loads, whose stacks end in libcrypto) is reached only through places the leak checker
// does not search. Our own allocations are still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpython3\n"
           "leak:_multiarray_umath\n"
           "leak:libcrypto.so\n";
}

namespace {

using qvxfuzz::Check;

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameControls(const CUDRControlSet& a, const CUDRControlSet& b) {
    const std::vector<const CUDRControl*> x = a.OrderedControls();
    const std::vector<const CUDRControl*> y = b.OrderedControls();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        const CUDRControl& c = *x[i];
        const CUDRControl& d = *y[i];
        if (c.kind != d.kind || c.identifier != d.identifier || c.checked != d.checked ||
            c.value != d.value || c.label != d.label || c.units != d.units ||
            !SameBits(c.number, d.number) || !SameBits(c.minimum, d.minimum) ||
            !SameBits(c.maximum, d.maximum) || !SameBits(c.low, d.low) ||
            !SameBits(c.high, d.high) || c.mode != d.mode || c.items != d.items)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = qvxfuzz::CScratch::Get().Dir() + "/";
    const std::string file = folder + "study.pyrpt";
    qvxfuzz::WriteFile(file, data, size);
    std::shared_ptr<qvxfuzz::CStateScript> first, second;
    if (!qvxfuzz::RunStateScript(folder, "study", true, nullptr, first)) return 0;
    const std::vector<uint8_t> written = qvxfuzz::ReadFile(file);
    Check(!written.empty(), "a run that took its state wrote none back");
    Check(qvxfuzz::RunStateScript(folder, "study", true, nullptr, second),
          "a state file the script wrote does not read back");
    Check(SameControls(first->GetFirstControlSet(), second->GetFirstControlSet()),
          "the control values change when their state file is written and read back");
    Check(qvxfuzz::ReadFile(file) == written, "a state file read back writes another text");
    return 0;
}
