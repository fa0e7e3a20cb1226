/*
 * Turns catalogue entries into report type objects and keeps one set of them as the program's
 * prototypes. An entry's class name is looked up first in the built-in table, then among the
 * makers registered at run time, so those makers must be in place before the catalogue is built.
 * The start-up function builds the prototypes and then connects the services that the report types
 * rely on: the options' report list, the DFT models, the reflection descriptions and the surface
 * area source. Extra makers and prototypes are two shared stores, each under its own mutex.
 */
#include "desktop/reporttypes/report_catalogue.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <QCoreApplication>

#include "desktop/conditions/report_options.h"
#include "desktop/core/registry_clash.h"
#include "desktop/gas/gas_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/surface_area_selector.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/pore_size/psd_meta.h"
#include "desktop/reporttypes/report_assignments.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/report_base_meta.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"

namespace {

using Maker = std::unique_ptr<CReportTypeBase> (*)();

// Gives the constructors of unrelated report classes one function signature, so that a plain table
// can hold them.
template <class T>
std::unique_ptr<CReportTypeBase> Make() {
    return std::make_unique<T>();
}

// The report types of this program by their class names in the catalogue. A group of report
// types adds its own here.
struct SMaker {
    const char* typeName;
    Maker make;
};
// The names are compared exactly, case included, with the entry's class name. The order of the
// rows does not set the order of the reports, which follows the catalogue walk.
const SMaker kMakers[] = {
    {"CSummaryReportType", Make<CSummaryReportType>},
    {"CIsothermReportType", Make<CIsothermReportType>},
    {"CBETReportType", Make<CBETReportType>},
    {"CLangmuirReportType", Make<CLangmuirReportType>},
    {"CFreundlichReportType", Make<CFreundlichReportType>},
    {"CTemkinReportType", Make<CTemkinReportType>},
    {"CTPlotReportType", Make<CTPlotReportType>},
    {"CAlphaSReportType", Make<CAlphaSReportType>},
    {"CFPlotReportType", Make<CFPlotReportType>},
    {"CBJHAdReportType", Make<CBJHAdReportType>},
    {"CBJHDesReportType", Make<CBJHDesReportType>},
    {"CDHAdReportType", Make<CDHAdReportType>},
    {"CDHDesReportType", Make<CDHDesReportType>},
    {"CHKReportType", Make<CHKReportType>},
    {"CDFTPoreSizeReportType", Make<CDFTPoreSizeReportType>},
    {"CDFTSurfaceEnergyReportType", Make<CDFTSurfaceEnergyReportType>},
    {"CDFTDualModelReportType", Make<CDFTDualModelReportType>},
    {"CDubininReportType", Make<CDubininReportType>},
    {"CMPMethodReportType", Make<CMPMethodReportType>},
    {"COptionsReportType", Make<COptionsReportType>},
    {"CSmpLogReportType", Make<CSmpLogReportType>},
    {"CValidationReportType", Make<CValidationReportType>},
    {"CManuIsothermReport", Make<CManuIsothermReport>},
};

// Receives the catalogue's entries one by one and appends to a vector owned by the caller, which
// must outlive it. Both ways of adding an entry end in the same built-in defaults.
class CPrototypeMaker : public IReportTypeMaker {
public:
    explicit CPrototypeMaker(std::vector<std::unique_ptr<CReportTypeBase>>& out) : m_out(out) {}
    // Each sample's own instance reads its options from its own file; the prototype only gives
    // the kind, so it keeps its built-in defaults.
    bool AppendFromDefaultSample(const SReportCatalogueEntry& entry) override {
        AppendWithBuiltInDefaults(entry);
        return true;
    }
    void AppendWithBuiltInDefaults(const SReportCatalogueEntry& entry) override {
        // An entry without a maker gives null and is skipped, so the prototypes hold no null
        // pointers and can be fewer than the catalogue's entries.
        if (auto type = MakeCatalogueReportType(entry)) m_out.push_back(std::move(type));
    }

private:
    std::vector<std::unique_ptr<CReportTypeBase>>& m_out;
};

struct SExtraMakers {
    std::mutex lock;
    std::map<std::string, CatalogueReportTypeMaker> makers;
};
// The store is created at the first call, so a registration made during static initialisation
// already finds it built.
SExtraMakers& ExtraMakers() {
    static SExtraMakers extra;
    return extra;
}

struct SRegistered {
    std::mutex lock;
    std::vector<std::unique_ptr<CReportTypeBase>> prototypes;
};
SRegistered& Registered() {
    static SRegistered registered;
    return registered;
}

}  // namespace

// An empty maker takes the name out again; for a name that was not registered this changes
// nothing.
void RegisterCatalogueReportType(const char* typeName, CatalogueReportTypeMaker maker) {
    SExtraMakers& extra = ExtraMakers();
    std::lock_guard<std::mutex> g(extra.lock);
    if (maker)
        RegisterOnce(extra.makers, "report type", std::string(typeName), std::move(maker),
                     [](const auto& a, const auto& b) { return SameRegisteredFunction(a, b); });
    else
        extra.makers.erase(typeName);
}

std::unique_ptr<CReportTypeBase> MakeCatalogueReportType(const SReportCatalogueEntry& entry) {
    // The built-in table is searched first, so a maker registered under one of its names is not
    // reached from here.
    for (const SMaker& m : kMakers)
        if (m.make && std::strcmp(m.typeName, entry.typeName) == 0) return m.make();
    // The maker is copied under the lock and called after its release. The mutex is not recursive,
    // so a maker that itself registered or made a report type would otherwise block on it.
    CatalogueReportTypeMaker maker;
    {
        SExtraMakers& extra = ExtraMakers();
        std::lock_guard<std::mutex> g(extra.lock);
        auto it = extra.makers.find(entry.typeName);
        if (it != extra.makers.end()) maker = it->second;
    }
    return maker ? maker() : nullptr;
}

std::vector<std::unique_ptr<CReportTypeBase>> BuildReportTypePrototypes(bool basicReportsOnly) {
    std::vector<std::unique_ptr<CReportTypeBase>> prototypes;
    CPrototypeMaker maker(prototypes);
    BuildSampleReportCatalogue(maker, basicReportsOnly, nullptr);
    return prototypes;
}

void RegisterReportTypeCatalogue(bool basicReportsOnly) {
    {
        SRegistered& r = Registered();
        std::lock_guard<std::mutex> g(r.lock);
        // The build runs while the prototype lock is held and takes the makers' lock inside it.
        // Code that needs both must take them in this order, and a maker must not call
        // RegisteredReportTypes. The assignment destroys the former prototypes, so pointers to
        // them end here.
        r.prototypes = BuildReportTypePrototypes(basicReportsOnly);
    }
    // The function asks for the prototypes when it is called instead of capturing them now, so it
    // follows a later rebuild. The lock above is already released, because RegisteredReportTypes
    // takes it too.
    RegisterReportOptionsSamplePart([] { return RegisteredReportTypes(); });
    // The DFT models of the folder beside the program, listed once for the DFT report types.
    CDFTModelList& models = CDFTModelList::GetInstance();
    // Clearing first makes a second registration start from an empty list instead of adding to the
    // earlier one.
    models.Clear();
    // Qt needs an application object to tell the program's folder; without one the list of models
    // stays empty.
    if (QCoreApplication::instance())
        models.LoadFromProgramFolder(QCoreApplication::applicationDirPath().toStdString());
    RegisterReportAssignmentView();
    // The adsorptive's report shows its lengths through the reports' own length class.
    qvx::SetGasReportLengthFormatter(&DLength::Formatter());
    // The records the report types' options share describe themselves to the reflection, and so
    // do the pore-size report types' options.
    RegisterReportBaseDescriptions();
    RegisterThicknessEquationDescriptions();
    RegisterAdsParametersDescriptions();
    RegisterPoreSizeDescriptions();
    // The thickness-curve dialog offers the areas the sample's own BET and Langmuir report types
    // compute; each calculates on its own and keeps its results.
    SurfaceAreaSelector::SetAreaSource([](uint16_t code, const GAD& dataSet) -> double {
        // A code that finds no report type gives null, both casts then give null as well, and the
        // area is 0, the same answer as for a type that is neither BET nor Langmuir.
        CReportType* type = dataSet.FindReportType(code);
        if (auto* bet = dynamic_cast<CBETReportType*>(type)) return bet->CalcSurfaceArea(dataSet);
        if (auto* langmuir = dynamic_cast<CLangmuirReportType*>(type))
            return langmuir->CalcSurfaceArea(dataSet);
        return 0;
    });
}

// Hands out a copy of the list, but the objects stay owned by the store. The lock covers the
// copying and not the later use, so the pointers must not be kept across another
// RegisterReportTypeCatalogue.
std::vector<const CReportTypeBase*> RegisteredReportTypes() {
    SRegistered& r = Registered();
    std::lock_guard<std::mutex> g(r.lock);
    std::vector<const CReportTypeBase*> out;
    out.reserve(r.prototypes.size());
    for (const auto& p : r.prototypes) out.push_back(p.get());
    return out;
}
