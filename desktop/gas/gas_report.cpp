#include "desktop/gas/gas_report.h"

#include <mutex>

namespace qvx {

namespace {

struct SFactory {
    std::mutex lock;
    FGasReportPageFactory make;
};

SFactory& Factory() {
    static SFactory factory;
    return factory;
}

}  // namespace

void SetGasReportPageFactory(FGasReportPageFactory factory) {
    std::lock_guard<std::mutex> guard(Factory().lock);
    Factory().make = std::move(factory);
}

std::unique_ptr<IGasReportPage> MakeGasReportPage(void* page, void* model, void* exportOptions) {
    FGasReportPageFactory make;
    {
        std::lock_guard<std::mutex> guard(Factory().lock);
        make = Factory().make;
    }
    return make ? make(page, model, exportOptions) : nullptr;
}

}  // namespace qvx
