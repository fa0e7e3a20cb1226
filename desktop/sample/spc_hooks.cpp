/*
 * Keeps the one registered factory in a function-local static, built on first use so that start-up
 * code can register at any moment, and lets MakeData turn the factory's outcome into a result
 * code.
 */
#include "desktop/sample/spc_hooks.h"

#include <utility>

namespace {

SampleSpcDataFactory& Factory() {
    static SampleSpcDataFactory factory;
    return factory;
}

}  // namespace

void RegisterSampleSpcDataFactory(SampleSpcDataFactory factory) {
    Factory() = std::move(factory);
}

SFileResult CGasLibMakeSPCData::MakeData(const CFileSpec& fileSpec,
                                         std::unique_ptr<ISampleSpcData>& record) const {
    SFileResult result;
    result.SetState(5);
    record = Factory() ? Factory()(fileSpec) : nullptr;
    // A missing factory gives a null record and takes the same path as a file that did not open.
    if (!record || !record->IsOpen()) {
        record.reset();
        result.Set(2, 1);
    }
    return result;
}
