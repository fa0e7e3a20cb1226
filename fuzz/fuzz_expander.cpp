// Instrument messages: a message text with bracketed placeholders and the numbers or texts an
// instrument reported with it.
#include <vector>

#include "desktop/core/expander.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (RegisterStandardExpandTypes(), true);
    (void)registered;
    qvxfuzz::CInput in(data, size);
    const uint8_t count = in.U8() % 12;
    const bool fromArgs = count & 1;
    std::vector<SExpandArg> args;
    for (uint8_t i = 0; i < count; ++i) {
        if (in.U8() & 1)
            args.emplace_back(in.F64());
        else
            args.emplace_back(CStr::FromUtf8(in.Text(in.U8() % 16)));
    }
    CStr text = CStr::FromUtf8(in.RestText());
    std::vector<SExpandArg> used;
    CStr out = ExpandText(text, args, fromArgs, nullptr, &used);
    // The message as the log expands it again later, from the arguments kept.
    CStr again = ExpandText(text, used, true, nullptr, nullptr);
    (void)out;
    (void)again;
    return 0;
}
