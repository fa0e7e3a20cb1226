/*
 * Keeps one script library per instrument kind and hands out references to the two, which live
 * until program end. SetSteps and SetSignals fill a library by taking over whole tables; the
 * lookups then go by position and give null or an empty string past the end. A single hook serves
 * both kinds and hears only of steps set after it was registered.
 */
#include "desktop/scripts/scr_library.h"

#include <array>
#include <cstdio>
#include <utility>

#include "desktop/scripts/scr_anl_script.h"

namespace {

std::array<SScrLibrary, 2>& Libraries() {
    static std::array<SScrLibrary, 2> libraries = [] {
        std::array<SScrLibrary, 2> l;
        l[1].kind = 1;
        return l;
    }();
    return libraries;
}

ScrStepsSetHook& StepsSetHook() {
    static ScrStepsSetHook hook;
    return hook;
}

}  // namespace

SScrLibrary& GetScriptLibrary(uint32_t kind) {
    return Libraries()[kind == 1 ? 1 : 0];
}

// Only the prototypes go; model names, versions and signals stay. Pointers got from GetPrototype
// or FindBlockStartPrototype are dead afterwards.
void ReleaseScriptLibraries() {
    for (SScrLibrary& library : Libraries()) library.prototypes.clear();
}

void SScrLibrary::SetSteps(const CStr& model, uint16_t libraryVersion,
                           std::vector<std::unique_ptr<CScrAnlStep>> steps) {
    modelName = model;
    version = libraryVersion;
    // The move frees the earlier prototypes, so pointers to them must not be kept across this
    // call.
    prototypes = std::move(steps);
    // The hook runs last, so it already finds the new model name, version and steps in the
    // library.
    if (StepsSetHook()) StepsSetHook()(kind);
}

void SetScrStepsSetHook(ScrStepsSetHook hook) {
    StepsSetHook() = std::move(hook);
}

void SScrLibrary::SetSignals(std::vector<SScrSignalDesc> descs,
                             std::vector<SScrSignalUnits> units) {
    signalDescs = std::move(descs);
    signalUnits = std::move(units);
}

const CScrAnlStep* SScrLibrary::GetPrototype(uint16_t index) const {
    return index < prototypes.size() ? prototypes[index].get() : nullptr;
}

CStr SScrLibrary::FormatSignalValue(uint16_t signal, double value) const {
    if (signal >= signalDescs.size()) return CStr();
    const SScrSignalDesc& d = signalDescs[signal];
    char format[32];
    // Width 8 with 3 decimals makes "%8.3f", which prints 1.5 as 1.500 with three spaces before
    // it.
    std::snprintf(format, sizeof format, d.notation ? "%%%d.%de" : "%%%d.%df", d.width, d.decimals);
    char text[128];
    // The format is made here from two small numbers, not taken from outside.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    return CStr::FromUtf8(text);
}

CStr SScrLibrary::GetNameAt(uint16_t n) const {
    auto it = conditionNames.begin();
    // n counts entries, not condition numbers: with conditions 2, 5 and 9, n = 1 gives the name of
    // 5.
    for (uint16_t i = 0; i < n && it != conditionNames.end(); ++i) ++it;
    return it == conditionNames.end() ? CStr() : CStr::CStrFromResource(it->second);
}

const CScrAnlStep* SScrLibrary::FindBlockStartPrototype() const {
    for (const auto& p : prototypes)
        if (p && p->IsBlockStart()) return p.get();
    return nullptr;
}

void SetAnalyzerSignals(SScrLibrary& library) {
    // Unit codes are the units service's; each choice's factor turns the base unit into it.
    const SScrSignalUnits transducer{3, {1163, 1140, 1189}, {1.0, 6.1, 6100.0}};
    const SScrSignalUnits pressure{2, {1140, 1189}, {1.0, 1000.0}};
    const SScrSignalUnits position{1, {1100}, {1.0}};
    const SScrSignalUnits vacuum{2, {1189, 1140}, {1.0, 0.001}};
    const SScrSignalUnits baseOnly{1, {}, {}};
    std::vector<SScrSignalDesc> d = {
        {30249, 1163, 8, 3, 0}, {30250, 1140, 7, 2, 0}, {30251, 1140, 7, 2, 0},
        {30252, 1140, 7, 2, 0}, {30253, 1140, 7, 2, 0}, {30254, 1140, 7, 2, 0},
        {30255, 1163, 8, 3, 0}, {30256, 1140, 7, 2, 0}, {30257, 1140, 7, 2, 0},
        {30258, 1140, 7, 2, 0}, {30259, 1100, 2, 0, 0}, {30260, 1140, 9, 4, 0},
        {30261, 1189, 5, 0, 0}, {30262, 1140, 9, 4, 0}, {30263, 1189, 9, 4, 0},
        {30264, 1126, 5, 2, 0}};
    // Entry n belongs to signal n above, so both lists must keep the same order and length; signal
    // 10, for one, pairs text 30259 with position.
    std::vector<SScrSignalUnits> u = {transducer, pressure, pressure, pressure, pressure, pressure,
                                      transducer, pressure, pressure, pressure, position, pressure,
                                      vacuum,     pressure, vacuum,   baseOnly};
    library.SetSignals(std::move(d), std::move(u));
}
