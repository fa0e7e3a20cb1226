/*
 * Registers one factory for each of four subset ids; nothing is built until a factory is called
 * with a sample. The new part gets that sample as its parent and is returned as a unique_ptr to
 * the base class, so the caller owns it.
 */
#include "desktop/sample/sample_parts.h"

#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_tube.h"

void RegisterSampleParts() {
    RegisterSamplePartFactory(kSubsetSampleInformation, [](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new CGasAdsSmpInfo(&sample));
    });
    RegisterSamplePartFactory(kSubsetSampleIdControl, [](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new NewSampleIDControl(&sample));
    });
    RegisterSamplePartFactory(kSubsetSampleLog, [](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new CSampleLog(&sample));
    });
    RegisterSamplePartFactory(kSubsetSampleTube, [](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new CSampleTube(&sample));
    });
}
