// The language table as read from a file beside the program (which a user can add), and every
// text of it used as a message format with the values the program feeds.
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = qvxfuzz::CScratch::Get().File("texts-fuzz.tsv");
    qvxfuzz::WriteFile(path, data, size);
    if (!StringTable::Load(path)) return 0;
    // The identifiers the file names, read loosely (the table decides what it accepts).
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned> ids;
    size_t pos = 0;
    while (pos < text.size() && ids.size() < 64) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        ids.push_back(static_cast<unsigned>(std::strtoul(text.c_str() + pos, nullptr, 10)));
        pos = end + 1;
    }
    for (unsigned id : ids) {
        if (!StringTable::Has(id)) continue;
        CStr plain = CStr::CStrFromResource(id);
        CStr one(LoadFormat(id) % 42);
        CStr mixed(LoadFormat(id) % 3.25 % plain.ToWide() % -7 % L"x");
        (void)one;
        (void)mixed;
    }
    return 0;
}
