/*
 * Holds the two things the report side registers, the page factory and the length formatter, and
 * hands them to the records. Without a factory no page is made, while without a formatter the
 * built-in one is used. The formatter is kept as a bare pointer, so it must live as long as it is
 * registered.
 */
#include "desktop/gas/gas_report.h"

#include <atomic>
#include <mutex>

#include "desktop/core/units.h"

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

std::atomic<const TFormatter<double>*> g_lengthFormatter{nullptr};

const TFormatter<double>& BuiltInLengthFormatter() {
    // Built on first use and kept to the end, as the value classes' formatters are.
    static const TFormatter<double>* formatter =
        new TFormatter<double>(0.0, 100.0, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                               CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()));
    return *formatter;
}

}  // namespace

void SetGasReportPageFactory(FGasReportPageFactory factory) {
    std::lock_guard<std::mutex> guard(Factory().lock);
    Factory().make = std::move(factory);
}

std::unique_ptr<IGasReportPage> MakeGasReportPage(void* page, void* model, void* exportOptions) {
    // The factory is copied under the lock but run after its release, so it may itself register
    // another factory without deadlocking.
    FGasReportPageFactory make;
    {
        std::lock_guard<std::mutex> guard(Factory().lock);
        make = Factory().make;
    }
    return make ? make(page, model, exportOptions) : nullptr;
}

void SetGasReportLengthFormatter(const TFormatter<double>* formatter) {
    g_lengthFormatter = formatter;
}

const TFormatter<double>& GasReportLengthFormatter() {
    const TFormatter<double>* registered = g_lengthFormatter;
    return registered ? *registered : BuiltInLengthFormatter();
}

}  // namespace qvx
