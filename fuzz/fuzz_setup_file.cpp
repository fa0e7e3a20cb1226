// The module's setup file as it finds it at start-up: any content is read without harm and, as
// the start-up does, saved at once. What it saves reads back to the same values (every real to
// the bit) and saves to the same text, on an analyzer with or without a Po tube and tall
// elevator, also when the file was saved by an analyzer of another kind: loading and saving a
// setup never changes it.
#include <iomanip>
#include <sstream>
#include <string>

#include "controller/setup_options.h"
#include "fuzz_support.h"

namespace {

struct SLoaded {
    bool read = false;
    std::string saved;   // the file the start-up writes
    std::string values;  // every value, reals with all 17 digits
};

// The setup's values through the sections' own writers, on a stream that shows every digit.
std::string Values() {
    std::ostringstream out;
    out << std::setprecision(17);
    SSetupOptions& setup = *SSetupOptions::Instance();
    for (unsigned n = 0; n < 10; ++n) {
        const SSetupGroup& g = setup.Group(n);
        out << g.cConditions << g.cReport << g.cSystem << g.cSystem.cRequestPo.Value() << "\n";
    }
    out << SSetupGroup::s_sCommunications << SSystemOptions::s_sGlobals << SUnits::Instance();
    return out.str();
}

// A start-up's load of `text` on an analyzer of the given kind, and what it then saves.
SLoaded LoadAndSave(const std::string& text, bool poTube, bool tallElevator) {
    SSetupOptions::ResetInstance();
    SSetupOptions& setup = *SSetupOptions::Instance();
    setup.SetInstrumentType(poTube, tallElevator);
    // Whatever the file leaves unread keeps the factory values.
    setup.SetDefaults();
    std::istringstream in(text);
    SLoaded loaded;
    loaded.read = setup.Read(in);
    std::ostringstream out;
    setup.Write(out);
    loaded.saved = out.str();
    loaded.values = Values();
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < 4; ++kind) {
        const SLoaded first = LoadAndSave(text, kind & 1, kind & 2);
        // Read again on the same kind of analyzer and on the opposite one (Po tube and tall
        // elevator both the other way).
        for (int other : {kind, 3 - kind}) {
            const SLoaded again = LoadAndSave(first.saved, other & 1, other & 2);
            qvxfuzz::Check(again.read, "a saved setup does not read");
            qvxfuzz::Check(again.saved == first.saved,
                           "a saved setup saves differently on the next load");
            if (other == kind)
                qvxfuzz::Check(again.values == first.values,
                               "a saved setup reads back other values than were read");
        }
    }
    SSetupOptions::ResetInstance();
    return 0;
}
