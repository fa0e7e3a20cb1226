// The script step library of each instrument kind (0 the analyzer, 1 the vacuum degas unit): the
// model name and version that stored scripts must match, the step prototypes whose position is a
// step's type index, the signals that recording steps record, and the file masks and subset id of
// the kind's service-test files. Any kind other than 1 is taken as 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/str.h"

class CScrAnlStep;

struct SScrSignalDesc {
    uint16_t nameId;
    uint16_t unitCode;
    uint16_t width;
    uint16_t decimals;
    uint32_t notation;  // 0 fixed, otherwise scientific
};

struct SScrSignalUnits {
    uint32_t count;
    std::vector<uint16_t> units;
    std::vector<double> factors;
};

struct SScrLibrary {
    uint32_t kind = 0;
    std::vector<SScrSignalDesc> signalDescs;
    std::vector<SScrSignalUnits> signalUnits;
    // Condition number to the text id of its name (script reports' show-if conditions).
    std::map<uint32_t, uint16_t> conditionNames;
    CStr modelName;
    uint16_t version = 0;
    std::vector<std::unique_ptr<CScrAnlStep>> prototypes;

    // Takes the prototypes: a step's type index is its position.
    void SetSteps(const CStr& model, uint16_t libraryVersion,
                  std::vector<std::unique_ptr<CScrAnlStep>> steps);
    void SetSignals(std::vector<SScrSignalDesc> descs, std::vector<SScrSignalUnits> units);
    uint16_t GetStepCount() const { return static_cast<uint16_t>(prototypes.size()); }
    uint16_t GetSignalCount() const { return static_cast<uint16_t>(signalDescs.size()); }
    const CScrAnlStep* GetPrototype(uint16_t index) const;

    const char16_t* GetScriptFileMask() const { return kind == 1 ? u"*.SVT-941" : u"*.SVT"; }
    const char16_t* GetConditionsFileMask() const { return kind == 1 ? u"*.SAC-941" : u"*.SAC"; }
    const char16_t* GetReportOptionsFileMask() const { return kind == 1 ? u"*.SRO-941" : u"*.SRO"; }
    uint16_t GetSampleSubsetId() const { return kind == 1 ? 1620 : 1050; }
    // The value with the signal's width and decimals; empty for a signal the library lacks.
    CStr FormatSignalValue(uint16_t signal, double value) const;
    // The name of the n-th condition in condition-number order; empty past the end.
    CStr GetNameAt(uint16_t n) const;
    const CScrAnlStep* FindBlockStartPrototype() const;
};

// Runs each time a kind's steps are set: the kind's service-test files become known to the
// program (their file types and documents). The sample library lies above this one, so the
// program registers it; none: nothing more happens.
using ScrStepsSetHook = std::function<void(uint32_t kind)>;
void SetScrStepsSetHook(ScrStepsSetHook hook);

// The library of the kind; the first call makes both, empty.
SScrLibrary& GetScriptLibrary(uint32_t kind);
// Deletes every prototype of both kinds (program end).
void ReleaseScriptLibraries();
// The analyzer's sixteen signals (the signal number is the controller's).
void SetAnalyzerSignals(SScrLibrary& library);
