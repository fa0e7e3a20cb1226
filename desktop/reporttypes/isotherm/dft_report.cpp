/*
 * Computes and lays out the DFT reports of a sample, built from one of two lists of sub-reports. A
 * run starts in DoPlotReport: FillCalcInput turns a data set into calculation input, FindModel
 * picks the model file, and the calculations go into calcs in data set order. GenerateReport needs
 * such a run first; it numbers the outputs, with the error page in front when there is one, and
 * hands calcs to the selected sub-report. In interactive mode a call of DoPlotReport adds at most
 * one calculation, first for the data sets and then for a scan of smoothing values kept in
 * smoothingCalcs. The remaining code stores the options, exports them as XML and fills graph
 * curves.
 */
#include "desktop/reporttypes/isotherm/dft_report.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <utility>

#include "desktop/conditions/method_wizard.h"
#include "desktop/conditions/report_options.h"
#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/meta.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_results.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"

using dft::FormatText;
using dft::Number;
using dft::Utf8;
using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

constexpr unsigned kTxtOverlayLabel = 5416;
constexpr unsigned kTxtCoverageLabel = 8013;
constexpr unsigned kTxtLowStartValue = 8046;
constexpr unsigned kTxtLowStartNote = 8047;
constexpr unsigned kTxtPoreEndValue = 8048;
constexpr unsigned kTxtPoreEndNote = 8049;
constexpr unsigned kTxtEnergyEndValue = 8050;
constexpr unsigned kTxtEnergyEndNote = 8051;
constexpr unsigned kTxtOptMethod = 7411;
constexpr unsigned kTxtOptGeometry = 7412;
constexpr unsigned kTxtOptModel = 7410;
constexpr unsigned kTxtOptReference = 7414;
constexpr unsigned kTxtOptReferenceModel = 7413;
constexpr unsigned kTxtOptSmoothing = 7409;
// Limits how many overlay labels are remembered as already announced. A label past the limit is
// still reported, but not remembered, so a later run reports it again.
constexpr size_t kOverlayNoticeSlots = 25;
// The first point must lie at or below 0.1 mmHg of 760 for the smallest pores to be resolved.
constexpr double kLowestStartRelative = 0.1 / 760.0;

// The file's own identity for a specification, from the program's model list. Options that
// name no model yet (a new sample's) take the first model of the category made for the data
// set's gas and temperature, else the first of the category, so that a report is never empty
// only because nobody has opened its options.
bool FindModel(const CDFTModelSpec& wanted, const GAD* d, qvx::SDFTModelHeader& out) {
    const CDFTModelList& models = CDFTModelList::GetInstance();
    // This is a copy of the list, so the pointer kept in the loop below stays valid until the
    // function returns. The result is copied out for the same reason.
    const std::vector<SDFTModelEntry> entries = models.GetModels();
    const int index = models.IndexOf(wanted);
    if (index >= 0) {
        out = entries[static_cast<size_t>(index)].header;
        return true;
    }
    // A model that is named but not installed is a failure. Substituting another one here would
    // compute a report with a model the analyst did not choose.
    if (!wanted.identifier.empty()) return false;
    const SDFTModelEntry* first = nullptr;
    for (const SDFTModelEntry& e : entries) {
        if (e.header.category != wanted.category) continue;
        // Remembers the first model of the category while the loop goes on looking for one that
        // also fits gas and temperature. Without a data set nothing can fit, and this first one is
        // the answer.
        if (!first) first = &e;
        if (d && e.header.MatchesGas(d->m_adsorptiveName.ToUtf8()) &&
            e.header.MatchesTemperature(d->m_analysisTemperatureK)) {
            out = e.header;
            return true;
        }
    }
    if (!first) return false;
    out = first->header;
    return true;
}

}  // namespace

// The list starts empty. The constructors of the derived reports fill it and then set the
// defaults, since a virtual call made from this constructor would not reach their overrides.
CDFTReportType::CDFTReportType(CCoordSubset* parent)
    : CReportType(parent, 0), subReports(0, true), goodnessVsSmoothing(this) {
    RegisterDescriptions();
}

namespace {

enum EDftReportMetaText : unsigned {
    kTxtDftReportMetaPoreSize = 3418,
    kTxtDftReportMetaSurfaceEnergy = 3419,
    kTxtDftReportMetaDualModel = 3425,
    kTxtDftReportMetaReferenceFile = 3563,
    kTxtDftReportMetaReports = 3564,
    kTxtDftReportMetaRange = 3566,
    kTxtDftReportMetaOptions = 3569,
    kTxtDftReportMetaPressure = 3514,
    kTxtDftReportMetaGeometry = 3614,
    kTxtDftReportMetaSmoothing = 3626,
    kTxtDftReportMetaModel = 3628,
    kTxtDftReportMetaReferenceSample = 3629,
};

// "A (B)" and "A (B, C)" of the member labels.
NMeta::TextGetter DftReportMetaLabel(unsigned a, unsigned b, unsigned c = 0) {
    return NMeta::JoinParen(
        NMeta::TextFromId(a),
        c ? NMeta::JoinComma(NMeta::TextFromId(b), NMeta::TextFromId(c)) : NMeta::TextFromId(b));
}

// A nested record of the member's run-time type, among the member nodes.
template <class M>
NMeta::SMemberInfo DftReportMetaNested(NMeta::TextGetter name, const M CDFTReportType::*member) {
    return NMeta::SMemberInfo{
        NMeta::DescribeRecordPointer([](const void* o) -> const std::type_info& {
            return typeid(*static_cast<const M*>(o));
        }),
        std::move(name), [member](const void* o) -> const void* {
            return &(static_cast<const CDFTReportType*>(o)->*member);
        }};
}

// The sub-reports: each entry by the description of its own class, named by it, in list order.
NMeta::STypeValue& DescribeDftSubReports(const NMeta::SMemberDesc& d, NMeta::STypeValue& node) {
    // Builds one parent node with a child for each entry present. Null entries are skipped, so the
    // position of a child can be lower than the index of its entry in the list.
    if (!d.object) {
        NMeta::AddNullMember(d, node);
        return node;
    }
    const auto& list = *static_cast<const CBaseReportList*>(d.object);
    auto parent = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), d.getter);
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const CBaseReport* entry = list.GetAt(i);
        if (!entry) continue;
        // The lookup goes by the run-time class of the entry. When its description has no describe
        // function, the child still appears, but without content.
        const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(*entry));
        auto child = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), desc.getter);
        if (desc.describe) desc.describe(NMeta::SMemberDesc{entry, desc.getter}, *child);
        parent->m_first.push_back(std::move(child));
    }
    node.m_first.push_back(std::move(parent));
    return node;
}

}  // namespace

void CDFTReportType::RegisterDescriptions() {
    static const bool registered = [] {
        using R = CDFTReportType;
        // The records the members nest describe themselves first.
        CDFTRegularization::RegisterDescription();
        CDFTModelSpec::RegisterDescription();
        CDFTSubReport::RegisterDescriptions();
        NMeta::RegisterType(
            typeid(R),
            NMeta::MakeRecordDesc(
                {DftReportMetaNested(
                     DftReportMetaLabel(kTxtDftReportMetaOptions, kTxtDftReportMetaSmoothing),
                     &R::regularization),
                 DftReportMetaNested(
                     DftReportMetaLabel(kTxtDftReportMetaModel, kTxtDftReportMetaGeometry),
                     &R::modelSpec),
                 DftReportMetaNested(
                     DftReportMetaLabel(kTxtDftReportMetaRange, kTxtDftReportMetaPressure),
                     static_cast<const CPressureRange CDFTReportType::*>(&R::pressureRange)),
                 NMeta::SMemberInfo{DescribeDftSubReports,
                                    NMeta::TextFromId(kTxtDftReportMetaReports),
                                    [](const void* o) -> const void* {
                                        return &static_cast<const R*>(o)->subReports;
                                    }},
                 NMeta::SMemberInfo{NMeta::DescribeText(),
                                    DftReportMetaLabel(kTxtDftReportMetaReferenceFile,
                                                       kTxtDftReportMetaReferenceSample),
                                    [](const void* o) -> const void* {
                                        return &static_cast<const R*>(o)->dualSamplePath;
                                    }},
                 DftReportMetaNested(
                     DftReportMetaLabel(kTxtDftReportMetaModel, kTxtDftReportMetaReferenceSample),
                     &R::dualModelSpec),
                 DftReportMetaNested(
                     DftReportMetaLabel(kTxtDftReportMetaRange, kTxtDftReportMetaPressure,
                                        kTxtDftReportMetaReferenceSample),
                     &R::dualPressureRange)}));
        // Each leaf: its label and its base.
        const std::pair<const std::type_info*, unsigned> leaves[] = {
            {&typeid(CDFTPoreSizeReportType), kTxtDftReportMetaPoreSize},
            {&typeid(CDFTSurfaceEnergyReportType), kTxtDftReportMetaSurfaceEnergy},
            {&typeid(CDFTDualModelReportType), kTxtDftReportMetaDualModel}};
        // A derived report has one nameless member, itself, described as the common base. Passing
        // the address on unchanged relies on the base part beginning where the derived object
        // does.
        for (const auto& [type, label] : leaves)
            NMeta::RegisterType(
                *type, NMeta::MakeRecordDesc({NMeta::SMemberInfo{NMeta::DescribeRecord(typeid(R)),
                                                                 {},
                                                                 [](const void* o) { return o; }}},
                                             NMeta::TextFromId(label)));
        return true;
    }();
    (void)registered;
}

CDFTReportType::~CDFTReportType() = default;

// The positions matter outside this function. Stored options are read back by position, the
// conversion of version 1 maps old positions to these, and the interactive graph is taken from
// entry 2.
void CDFTReportType::BuildPoreList() {
    using G = CDFTResultGraph;
    subReports = CBaseReportList(12, true);
    subReports.SetAt(0, std::make_unique<CDFTPoreResultTable>());
    subReports.SetAt(1, std::make_unique<CDFTIsothermTable>());
    const uint16_t area[] = {G::kCumArea, G::kIncArea, G::kAreaPerWidth, G::kAreaPerLogWidth};
    const uint16_t volume[] = {G::kCumVolume, G::kIncVolume, G::kVolumePerWidth,
                               G::kVolumePerLogWidth};
    // The area graphs take entries 2 to 5 and the volume graphs 6 to 9. With i = 1, for example,
    // the incremental area lands in entry 3 and the incremental volume in entry 7. Only the volume
    // graphs are given this report.
    for (size_t i = 0; i < 4; ++i) {
        subReports.SetAt(2 + i, std::make_unique<CDFTResultGraph>(0, area[i], nullptr));
        subReports.SetAt(6 + i, std::make_unique<CDFTResultGraph>(0, volume[i], this));
    }
    subReports.SetAt(10, std::make_unique<CDFTGoodnessOfFitGraph>(true));
    subReports.SetAt(11, std::make_unique<CDFTGoodnessOfFitGraph>(false));
}

// Holds no volume graphs. The cumulative area graph sits at entry 2 as in the pore list, so code
// that asks for entry 2 finds a result graph in both.
void CDFTReportType::BuildEnergyList() {
    using G = CDFTResultGraph;
    subReports = CBaseReportList(7, true);
    subReports.SetAt(0, std::make_unique<CDFTSurfaceEnergyResultTable>());
    subReports.SetAt(1, std::make_unique<CDFTIsothermTable>());
    subReports.SetAt(2, std::make_unique<CDFTResultGraph>(1, G::kCumArea, nullptr));
    subReports.SetAt(3, std::make_unique<CDFTResultGraph>(1, G::kIncArea, nullptr));
    subReports.SetAt(4, std::make_unique<CDFTResultGraph>(1, G::kAreaPerWidth, nullptr));
    subReports.SetAt(5, std::make_unique<CDFTGoodnessOfFitGraph>(true));
    subReports.SetAt(6, std::make_unique<CDFTGoodnessOfFitGraph>(false));
}

CDFTPoreSizeReportType::CDFTPoreSizeReportType(CCoordSubset* parent) : CDFTReportType(parent) {
    // The list has to exist before SetDefaults runs, because that call also resets the entries of
    // the list.
    BuildPoreList();
    SetDefaults();
}

CDFTSurfaceEnergyReportType::CDFTSurfaceEnergyReportType(CCoordSubset* parent)
    : CDFTReportType(parent) {
    BuildEnergyList();
    SetDefaults();
}

CDFTDualModelReportType::CDFTDualModelReportType(CCoordSubset* parent) : CDFTReportType(parent) {
    BuildPoreList();
    SetDefaults();
    // Comes after SetDefaults and keeps further data sets out of a dual-model report;
    // EnableOverlays refuses to switch them on later.
    overlaysEnabled = 0;
}

CStr CDFTPoreSizeReportType::GetReportName() const {
    return Text(kTxtDftPoreName);
}
CStr CDFTSurfaceEnergyReportType::GetReportName() const {
    return Text(kTxtDftEnergyName);
}
CStr CDFTDualModelReportType::GetReportName() const {
    return Text(kTxtDftDualName);
}

// Takes the first installed model whose identifier contains the planned name, with case respected.
// A null or empty name, or one that no identifier contains, leaves the model specification as it
// is.
void CDFTPoreSizeReportType::TakeMethodPlan(const SMethodReportPlan& plan) {
    if (!plan.dftModelName || !*plan.dftModelName) return;
    const std::string wanted = plan.dftModelName;
    for (const SDFTModelEntry& e : CDFTModelList::GetInstance().GetModels()) {
        if (e.header.identifier.find(wanted) == std::string::npos) continue;
        modelSpec.Assign(e.header);
        // Assign copies the identity and the path but not the kind, so the kind is set separately.
        modelSpec.kind = e.kind;
        return;
    }
}

// Gives a new report with default options, not a copy of this one; only the type is carried over.
std::unique_ptr<CReportTypeBase> CDFTPoreSizeReportType::CreateInstance(
    CCoordSubset* parent) const {
    return std::make_unique<CDFTPoreSizeReportType>(parent);
}
std::unique_ptr<CReportTypeBase> CDFTSurfaceEnergyReportType::CreateInstance(
    CCoordSubset* parent) const {
    return std::make_unique<CDFTSurfaceEnergyReportType>(parent);
}
std::unique_ptr<CReportTypeBase> CDFTDualModelReportType::CreateInstance(
    CCoordSubset* parent) const {
    return std::make_unique<CDFTDualModelReportType>(parent);
}

CStr CDFTReportType::GetTitle() const {
    return GetReportName() + Text(kTxtDftTitleSuffix);
}

void CDFTReportType::SetDefaults() {
    regularization.SetDefaults();
    pressureRange.SetDefaults();
    // Must follow the range's own defaults, which would otherwise replace the lower limit of 0.
    pressureRange.SetLow(0);
    subReports.SetDefaults();
    modelSpec.SetDefaults();
    // The specification's defaults reset the category to 0, so the category of this report type is
    // put back right after them, here and for the reference model.
    modelSpec.category = GetModelCategory();
    dualModelSpec.SetDefaults();
    dualModelSpec.category = GetModelCategory();
    dualSamplePath = CStr();
    // ReadData repeats these reference defaults for version 1 data, so a change here belongs there
    // as well.
    dualPressureRange.Set(1e-9, 1.0, 1);
}

uint32_t CDFTReportType::GetDataSize() const {
    // The size of one stored pressure range, counted twice below. It is a fixed number and has to
    // follow if the stored form of the range changes.
    constexpr uint32_t kRange = 19;
    return 1 + regularization.GetDataSize() + modelSpec.GetDataSize() + kRange +
           subReports.GetDataSize() + dualSamplePath.GetStreamSize() + dualModelSpec.GetDataSize() +
           kRange;
}

// The reference fields are written for every report type, dual or not, so that ReadData needs no
// case for the type from version 2 on.
uint16_t CDFTReportType::WriteData(COutStream& out) const {
    regularization.Write(out);
    modelSpec.Write(out);
    pressureRange.Write(out);
    subReports.Write(out);
    dualSamplePath.Write(out);
    dualModelSpec.Write(out);
    dualPressureRange.Write(out);
    return 1;
}

// Accepts versions 1 to kVersion. Versions 1 and 2 begin with an older header that is skipped, and
// version 1 also lacks the reference fields and has a shorter pore list. Members are filled as the
// stream goes, so after a failure the report can be partly changed.
uint16_t CDFTReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v < 1 || v > kVersion) return 0;
    if (v < 3 && !SkipOldReportHeader(in)) return 0;
    if (!regularization.Read(in) || !modelSpec.Read(in) || !pressureRange.Read(in)) return 0;
    if (v == 1 && HasPoreDistribution()) {
        // The first pore list had ten entries; the graphs per width step came later.
        using G = CDFTResultGraph;
        // The old list is rebuilt with the same entry classes in the same order as it was stored,
        // because each entry must read its own bytes. The surface energy list needs no such step.
        CBaseReportList old(10, true);
        old.SetAt(0, std::make_unique<CDFTPoreResultTable>());
        old.SetAt(1, std::make_unique<CDFTIsothermTable>());
        const uint16_t kinds[] = {G::kCumArea,   G::kIncArea,   G::kAreaPerLogWidth,
                                  G::kCumVolume, G::kIncVolume, G::kVolumePerLogWidth};
        for (size_t i = 0; i < 6; ++i)
            old.SetAt(2 + i,
                      std::make_unique<CDFTResultGraph>(0, kinds[i], i >= 3 ? this : nullptr));
        old.SetAt(8, std::make_unique<CDFTGoodnessOfFitGraph>(true));
        old.SetAt(9, std::make_unique<CDFTGoodnessOfFitGraph>(false));
        if (!old.Read(in)) return 0;
        BuildPoreList();
        // The new index of each old entry. Old entry 4, the area per log width, moves to 5, and
        // old entry 7, the volume per log width, moves to 9. Entries 4 and 8 receive nothing; they
        // are the graphs per width.
        const size_t to[] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11};
        for (size_t i = 0; i < 10; ++i) {
            // Each entry moves by its own bytes into the entry of its new index.
            CBaseReport* e = old.GetAt(i);
            if (!e) continue;
            COutStream bytes(e->GetDataSize());
            e->Write(bytes);
            const std::vector<uint8_t> data = bytes.Take();
            CInStream back(data);
            subReports.GetAt(to[i])->Read(back);
        }
        // The two graphs that version 1 did not have are switched off, so that an old report keeps
        // the output it was saved with.
        subReports.GetAt(4)->selected = 0;
        subReports.GetAt(8)->selected = 0;
    } else if (!subReports.Read(in)) {
        return 0;
    }
    if (v == 1) {
        dualSamplePath = CStr();
        dualModelSpec.SetDefaults();
        dualModelSpec.category = GetModelCategory();
        dualPressureRange.Set(1e-9, 1.0, 1);
    } else {
        // The operands are read from left to right and the chain stops at the first failure, so
        // their order is the order in the stream.
        if (!dualSamplePath.Read(in) || !dualModelSpec.Read(in) || !dualPressureRange.Read(in))
            return 0;
    }
    return in.Ok() ? 1 : 0;
}

namespace {

// The model a report computes with: the one its options name, else the one its last run took,
// else the first installed model of the category, one for the gas when there is.
qvx::SDFTModelHeader ModelInUse(const CDFTModelSpec& named, const qvx::SDFTModelHeader& used,
                                const std::string& gas) {
    // A named model is returned as the options give it, installed or not, so the export shows the
    // choice even on a computer that lacks the file.
    if (!named.identifier.empty()) return named;
    // The category test stops a model left over from a run of the other category from being
    // reported here.
    if (!used.identifier.empty() && used.category == named.category) return used;
    const std::vector<SDFTModelEntry> entries = CDFTModelList::GetInstance().GetModels();
    const SDFTModelEntry* first = nullptr;
    for (const SDFTModelEntry& e : entries) {
        if (e.header.category != named.category) continue;
        // Only the gas is compared, while FindModel also wants the temperature to fit. An empty
        // gas skips the test and leads to the first model of the category.
        if (!gas.empty() && e.header.MatchesGas(gas)) return e.header;
        if (!first) first = &e;
    }
    // With no installed model of the category the specification itself is returned, so the export
    // still has an element with its category.
    return first ? first->header : qvx::SDFTModelHeader(named);
}

}  // namespace

// Passes an empty gas, so a report that names no model and has not run yet exports the first
// installed model of its category.
void CDFTReportType::WriteOptionsXml(CParamXmlDoc& doc) const {
    WriteSampleOptionsXml(doc, CStr());
}

void CDFTReportType::WriteSampleOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const {
    pugi::xml_node options = doc.GetRoot().child("reportOptions");
    // Nothing is written unless the document already has a "reportOptions" element; the caller has
    // to create it first.
    if (!options) return;
    pugi::xml_node report = options.append_child("report");
    report.append_attribute("id") = IsDualModel() ? "nldft" : "dft";
    // Exports the smoothing value in use, not its index in the table, so a reader of the XML does
    // not need the table.
    WriteXmlFloat(report, "regularization", regularization.GetSelectedValue());
    ModelInUse(modelSpec, usedModel, adsorptive.ToUtf8())
        .WriteXml(report.append_child("modelSpec"), "modelSpec");
    doc.AddRange(report, "relativePressure", pressureRange.GetLow(), pressureRange.GetHigh());
    if (!IsDualModel()) return;
    report.append_child("dualSampleId").text().set("");
    // The reference model has no record of a last run and no gas to go by, so an unnamed one
    // resolves to the first installed model of the category.
    ModelInUse(dualModelSpec, qvx::SDFTModelHeader(), std::string())
        .WriteXml(report.append_child("dualModelSpec"), "dualModelSpec");
    doc.AddRange(report, "dualRelativePressure", dualPressureRange.GetLow(),
                 dualPressureRange.GetHigh());
}

// The rows show what the options name, not what a run would pick. A report that names no model has
// an empty model cell here, although FindModel can still find one for it.
CReportDataItemBase* CDFTReportType::AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                                       const CExportOptions&,
                                                       CReportDataItemBase* after) {
    COptionTableBuilder t =
        COptionTableBuilder::ConstructAfter(&page, after, GetTitle(), kLeft, kRight, model);
    t.AddRow(Text(kTxtOptMethod), modelSpec.GetTypeText());
    t.AddRow(Text(kTxtOptGeometry), modelSpec.GetGeometryText());
    t.AddRow(Text(kTxtOptModel), Utf8(modelSpec.identifier));
    if (IsDualModel()) {
        t.AddRow(Text(kTxtOptReference), CFileSpec(dualSamplePath).GetCompactPath(54));
        t.AddRow(Text(kTxtOptReferenceModel), Utf8(dualModelSpec.identifier));
    }
    t.AddRow(Text(kTxtOptSmoothing), regularization.GetSelectedText());
    t.FitHeight();
    CReportDataItemBase* last = t.GetTable();
    subReports.AddReportSection(page, model, last, true);
    return last;
}

void CDFTReportType::EnableOverlays(bool on) {
    overlaysEnabled = on && !IsDualModel() ? 1 : 0;
}

// Further data sets count only when at least one sub-report can draw overlays and they are
// enabled. With four data sets and overlays off the answer is 1, and for an empty list it is 0.
int CDFTReportType::GetDataSetCount(const GADList& dataSets) const {
    bool any = false;
    for (size_t i = 0; i < subReports.GetCount(); ++i)
        if (const CDFTSubReport* s = GetSubReport(i); s && s->WantsOverlays()) any = true;
    if (!any || !overlaysEnabled) return dataSets.GetCount() > 0 ? 1 : 0;
    return static_cast<int>(dataSets.GetCount());
}

// Gives null for an entry that is empty or is not a DFT sub-report, so callers test the result.
CDFTSubReport* CDFTReportType::GetSubReport(size_t i) const {
    return dynamic_cast<CDFTSubReport*>(subReports.GetAt(i));
}

// The file and the data set may be null. The mismatch messages then show an empty gas or a
// temperature of 0.00 in their place, so the function can be called before a model was found.
CStr CDFTReportType::GetErrorText(int code, const std::string& model,
                                  const qvx::SDFTModelHeader* file, const GAD* d) {
    const CStr name = Utf8(model);
    switch (code) {
        case qvx::CDFTCalc::eNoError:
            return CStr();
        case qvx::CDFTCalc::eNoModel:
        case 2:
            return FormatText(kTxtDftModelMissing, {name});
        case 3:
            return Text(kTxtDftNoKernel);
        case qvx::CDFTCalc::eModelDoesNotFit:
            return Text(kTxtDftKernelRange);
        case qvx::CDFTCalc::eGasMismatch:
        case qvx::CDFTCalc::eSecondGasMismatch:
            return FormatText(kTxtDftGasMismatch, {name, file ? Utf8(file->gas) : CStr(),
                                                   d ? d->m_adsorptiveName : CStr()});
        case qvx::CDFTCalc::eTemperatureMismatch:
        case qvx::CDFTCalc::eSecondTemperatureMismatch:
            return FormatText(kTxtDftTemperatureMismatch,
                              {name, Number(u"%.2f", file ? file->bathTemperatureK : 0),
                               Number(u"%.2f", d ? d->m_analysisTemperatureK : 0)});
        case qvx::CDFTCalc::eFitFailed:
            return FormatText(kTxtDftFitFailed, {name});
        case qvx::CDFTCalc::eModelsCannotBeJoined:
            return Text(kTxtDftModelsApart);
        default:
            // Every failure has a message: the code at least.
            return FormatText(kTxtDftFitFailed, {name}) + Number(u" (%g)", code);
    }
}

namespace {

// The reference sample of a dual-model report, opened on the hub of the sample that asks.
std::unique_ptr<CGasAdsSample> OpenReference(const CStr& path, const GAD& asking) {
    // Gives null when the path is empty, the file does not exist, the asking data set has no
    // sample or hub, or the sample does not open. The caller owns the result, and each call opens
    // the sample again.
    if (path.IsEmpty()) return nullptr;
    CFileSpec file(path);
    const CGasAdsSample* own = asking.GetSample();
    // A relative path is resolved against the file of the asking sample, so a sample and its
    // reference can be moved together.
    if (!file.IsFullPath() && own) file.ResolveRelative(own->GetFileSpec());
    if (!file.FileExists() || !own || !own->GetHub()) return nullptr;
    auto sample = std::make_unique<CGasAdsSample>(own->GetHub(), file, kAccessEditShared);
    if (!sample->IsOpen()) return nullptr;
    return sample;
}

}  // namespace

qvx::SDFTInput CDFTReportType::FillCalcInput(const GAD& d) const {
    qvx::SDFTInput in;
    // The smoothing, the models and the sample's pressure range come from the report of this type
    // that the data set carries, not from this object. An overlay is therefore computed with the
    // options of its own sample. Without such a report the input stays at its defaults.
    const auto* source = dynamic_cast<const CDFTReportType*>(d.FindReportType(GetReportTypeCode()));
    if (!source) return in;
    in.lambda = source->regularization.GetSelectedValue();
    in.logSmoothing = source->regularization.flag != 0;
    in.first.adsorptive = d.m_adsorptiveName.ToUtf8();
    in.first.temperatureK = d.m_analysisTemperatureK;
    in.first.category = GetModelCategory();
    qvx::SDFTModelHeader file;
    // When no model is found, the given flag stays false and the path stays empty; the calculation
    // receives the input all the same.
    if (FindModel(source->modelSpec, &d, file)) {
        in.firstModel.path = file.path;
        in.firstModel.given = true;
    }
    d.GetPointVectors(in.first.x, in.first.y, GAD::kRelative, GetReportTypeCode(),
                      source->pressureRange, GAD::kAdsorption);
    // The input becomes a dual one only when the reference sample opens. An empty path, as in the
    // reports without a reference, leaves the second half of the input unused.
    if (std::unique_ptr<CGasAdsSample> reference = OpenReference(source->dualSamplePath, d)) {
        GAD set(reference.get(), nullptr);
        // Fill has to run before the gas, the temperature and the points are read. The data set is
        // declared after the sample it reads from and is destroyed before it.
        set.Fill();
        in.dual = true;
        in.second.adsorptive = set.m_adsorptiveName.ToUtf8();
        in.second.temperatureK = set.m_analysisTemperatureK;
        in.second.category = GetModelCategory();
        if (FindModel(source->dualModelSpec, &set, file)) {
            in.secondModel.path = file.path;
            in.secondModel.given = true;
        }
        set.GetPointVectors(in.second.x, in.second.y, GAD::kRelative, GetReportTypeCode(),
                            dualPressureRange, GAD::kAdsorption);
    }
    return in;
}

// Never gives null: a missing calculation is replaced by one made from empty input, so the summary
// functions can use the result without a test.
std::shared_ptr<qvx::CDFTCalc> CDFTReportType::GetCalc(size_t n) const {
    if (n < calcs.size() && calcs[n]) return calcs[n];
    return std::make_shared<qvx::CDFTCalc>(qvx::SDFTInput());
}

// Computes the data sets in order and collects messages along the way. The result says only that
// there was something to plot; a failed calculation shows in errorPage and showSubReports, not in
// the return value.
bool CDFTReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    // An interactive run keeps its calculations between calls, so it has to branch off before the
    // lists are cleared below.
    if (interactive) return DoPlotStep(list, count);
    calcs.clear();
    smoothingCalcs.clear();
    ResetReferenceTables(*list.GetAt(0));
    errorPage = false;
    showSubReports = true;
    const CDFTModelList& models = CDFTModelList::GetInstance();
    const int n = std::min(count, static_cast<int>(list.GetCount()));
    for (int g = 0; g < n; ++g) {
        const GAD& d = *list.GetAt(static_cast<size_t>(g));
        if (g == 0) {
            const CStr notice = Text(kTxtPrimaryNote);
            // The note is added once and not again on later runs, unless its text has changed
            // since.
            if (notice != m_lastNotice) {
                AddError(notice);
                m_lastNotice = notice;
            }
            if (models.GetCount() == 0) AddErrorRes(kTxtDftNoModels);
        } else {
            const CStr label = Text(kTxtOverlayLabel) + d.GetSampleFileSpec().GetCompactPath(54);
            bool seen = false;
            for (const CStr& s : m_overlayNotices) seen = seen || s == label;
            if (!seen) {
                AddErrorRes(kTxtOverlayHeading);
                AddError(label);
                if (m_overlayNotices.size() < kOverlayNoticeSlots)
                    m_overlayNotices.push_back(label);
            }
        }
        // The model of the first data set is remembered for the model line and the export. When
        // none is found, the specification takes its place, so no model of an earlier run is left
        // behind.
        if (g == 0 && !FindModel(modelSpec, &d, usedModel)) usedModel = modelSpec;
        const qvx::SDFTInput in = FillCalcInput(d);
        auto calc = std::make_shared<qvx::CDFTCalc>(in);
        // A failed calculation is kept too, so that the position in calcs always equals the
        // position of the data set.
        calcs.push_back(calc);
        if (calc->m_error != qvx::CDFTCalc::eNoError) {
            errorPage = true;
            qvx::SDFTModelHeader file;
            const bool found = FindModel(modelSpec, &d, file);
            // These two errors concern the reference, so the message has to name the reference
            // model and its file instead of the sample's.
            const bool second = calc->m_error == qvx::CDFTCalc::eSecondGasMismatch ||
                                calc->m_error == qvx::CDFTCalc::eSecondTemperatureMismatch;
            qvx::SDFTModelHeader secondFile;
            // No data set is passed, so a reference specification without a name resolves to the
            // first model of its category.
            const bool foundSecond = second && FindModel(dualModelSpec, nullptr, secondFile);
            const std::string name =
                second  ? (foundSecond ? secondFile.identifier : dualModelSpec.identifier)
                : found ? file.identifier
                        : modelSpec.identifier;
            AddError(GetErrorText(
                calc->m_error, name,
                second ? (foundSecond ? &secondFile : nullptr) : (found ? &file : nullptr), &d));
            // Without the first data set there is nothing to show, and the run ends with the error
            // page alone. If only the second of three sets fails, the third is still computed and
            // the sub-reports follow the error page.
            if (g == 0) {
                showSubReports = false;
                break;
            }
        }
    }
    return true;
}

// Reads the reference sample's points once per run for the graphs, apart from the calculation,
// which opens the sample for itself. Old points and flags go first, so nothing of a former
// reference remains when the new one cannot be opened.
void CDFTReportType::ResetReferenceTables(const GAD& first) {
    referencePoints.clear();
    referenceDescription = CStr();
    std::fill(referencePointFlags.begin(), referencePointFlags.end(), 0);
    if (!IsDualModel()) return;
    const auto* source =
        dynamic_cast<const CDFTReportType*>(first.FindReportType(GetReportTypeCode()));
    std::unique_ptr<CGasAdsSample> reference =
        OpenReference(source ? source->dualSamplePath : dualSamplePath, first);
    if (!reference) return;
    // Unlike FillCalcInput, this data set is built with the reference sample's own report options.
    GAD set(reference.get(),
            dynamic_cast<const CReportOptionsBase*>(reference->GetPart(kSubsetReportOptions)));
    set.Fill();
    if (const auto* info = dynamic_cast<const CSampleInformationBase*>(
            reference->GetPart(kSubsetSampleInformation)))
        referenceDescription = info->GetDescription(1);
    // Takes the points over the data set's own range, not the report's dual range. Points outside
    // the dual range can then still be drawn, and FillReferenceCurve marks them as unused.
    set.SelectPoints(referencePoints, GAD::kRelative, kCodeIsotherm, set.m_range, GAD::kAdsorption,
                     false);
    set.GetPointSelection(true, GetReportTypeCode(), referencePointFlags);
}

// Returns the number of points drawn, not the number marked as used. It gives 0 when the curve
// lacks one of its first two columns or there are no points.
size_t CDFTReportType::FillReferenceCurve(CRSGraphCurveData* curve, CReportModel& model) const {
    if (!curve || !curve->GetColumn(0) || !curve->GetColumn(1)) return 0;
    std::vector<double> x, y;
    for (const SXYPoint& p : referencePoints) {
        x.push_back(DPressureRel::Formatter().ToDisplayUnits(p.x));
        y.push_back(DVolumeAds::Formatter().ToDisplayUnits(p.y));
    }
    // Set even when there are no points, so that an earlier reference curve disappears.
    curve->GetColumn(0)->SetNumbers(x);
    curve->GetColumn(1)->SetNumbers(y);
    if (x.empty()) return 0;
    // The use column is the one the interactive graphs mark their chosen points in.
    constexpr int kUseCoordinate = 4;
    CDataSetColumn* use = curve->GetColumn(kUseCoordinate);
    const bool fresh = use == nullptr;
    if (fresh) use = model.NewColumn();
    std::vector<double> marks;
    for (size_t i = 0; i < x.size(); ++i) {
        // A point is in use, marked 1, when it lies within the dual range, limits included, and is
        // not flagged as left out. With a range of 0.1 to 0.5, a point at 0.3 gets 1, or 0 if
        // flagged, and one at 0.6 gets 0.
        const bool left = i < referencePointFlags.size() && referencePointFlags[i] != 0;
        const bool inside =
            dualPressureRange.GetLow() <= x[i] && x[i] <= dualPressureRange.GetHigh();
        marks.push_back(inside && !left ? 1.0 : 0.0);
    }
    use->Clear();
    use->SetNumbers(marks);
    // A new column is attached to the curve only after it has been filled; an existing one is
    // reused in place.
    if (fresh) curve->SetDataColumn(kUseCoordinate, use, 0);
    return marks.size();
}

const CImportedPoreDataSetList* CDFTReportType::GetImportedDistributions(const GADList& list) {
    const GAD* first = list.GetAt(0);
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    return options ? options->GetImportedPoreDataSets() : nullptr;
}

// Imported distributions are drawn only in interactive mode, for reports with a pore distribution
// and while the option is on. Adding and filling both ask here, so the two agree on whether there
// are curves.
const CImportedPoreDataSetList* CDFTReportType::ImportedToDraw(const GADList& list) const {
    if (!HasPoreDistribution() || !interactive || !importedDataEnabled) return nullptr;
    return GetImportedDistributions(list);
}

void CDFTReportType::AddImportedCurves(CReportModel& model, CReportGraphData& graph,
                                       const GADList& list) {
    auto* result = dynamic_cast<CDFTResultGraph*>(GetSubReport(2));
    if (!result) return;
    result->BuildInteractiveGraph(model, graph, *this, list);
    const CImportedPoreDataSetList* imported = ImportedToDraw(list);
    if (!imported) return;
    // The count is taken once, before the loop adds curves, so both curves of an imported set get
    // the same style number and look alike.
    const int before = static_cast<int>(graph.GetCurveCount());
    // Adds two curves per set, first the volume and then the volume per width, at the end of the
    // graph. FillImportedCurves finds them by counting back from the end, so no other curve may be
    // added after them.
    for (uint16_t i = 0; i < imported->GetCount() && i < CImportedPoreDataSetList::kMaxSets; ++i) {
        const CStr name = imported->GetAt(i).GetName() + CStr(u" : ");
        AddStyledCurve(graph, model, name + Text(kTxtDftImportedVolume), 1, 2, before + i, 0, false,
                       0);
        AddStyledCurve(graph, model, name + Text(kTxtDftImportedPerWidth), 1, 3, before + i, 0,
                       false, 1);
    }
}

void CDFTReportType::FillImportedCurves(CReportGraphData& graph, const GADList& list) const {
    auto* result = dynamic_cast<CDFTResultGraph*>(GetSubReport(2));
    if (!result) return;
    result->FillInteractiveCurves(graph, calcs);
    const CImportedPoreDataSetList* imported = ImportedToDraw(list);
    // The imported curves stay unfilled until the data sets and the smoothing scan are both
    // finished.
    if (!imported || !IsCalculationComplete(list)) return;
    const size_t d = std::min<size_t>(imported->GetCount(), CImportedPoreDataSetList::kMaxSets);
    const size_t m = graph.GetCurveCount();
    // Guards the subtraction below: the counts are unsigned, and a graph without the imported
    // curves would give a huge index.
    if (m < 2 * d) return;
    const CUnitsTypeList widths = CDFTResultGraph::XValueType(0).Units();
    for (size_t i = 0; i < d; ++i) {
        const qvx::CImportedPoreDistribution& dist = imported->GetAt(i);
        // With 10 curves and 2 imported sets, the first set has curves 6 and 7 and the second 8
        // and 9.
        if (CRSGraphCurveData* c = graph.GetCurve(m - 2 * d + 2 * i))
            FillCurveColumns(dist, *c,
                             CDFTResultGraph::ImportedPlotType(CDFTResultGraph::kCumVolume), widths,
                             false, false);
        if (CRSGraphCurveData* c = graph.GetCurve(m - 2 * d + 2 * i + 1))
            FillCurveColumns(dist, *c,
                             CDFTResultGraph::ImportedPlotType(CDFTResultGraph::kVolumePerWidth),
                             widths, false, false);
    }
}

bool CDFTReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                           std::shared_ptr<GADList> dataSets, int index) {
    if (index == 0 && sa::OpenInteractiveEditor(*this, parent, dataSets)) return true;
    // The list is moved only here. The call above needs it first, and if that call does not open
    // an editor, the base class still gets the full list.
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

// One call does one calculation, so the caller can redraw between steps. For two data sets, two
// calls fill calcs, and the next kSmoothingSteps calls fill the scan. The call after that begins
// again from nothing.
bool CDFTReportType::DoPlotStep(GADList& list, int count) {
    // A finished run (or none) starts over; otherwise this call adds the next calculation.
    if (IsCalculationComplete(list) || IsNothingComputed()) {
        ClearCalcs();
        ResetReferenceTables(*list.GetAt(0));
    }
    errorPage = false;
    showSubReports = true;
    const size_t sets = std::min(static_cast<size_t>(count), static_cast<size_t>(list.GetCount()));
    if (calcs.size() < sets) {
        const GAD& d = *list.GetAt(calcs.size());
        if (calcs.empty() && !FindModel(modelSpec, &d, usedModel)) usedModel = modelSpec;
        calcs.push_back(std::make_shared<qvx::CDFTCalc>(FillCalcInput(d)));
    } else if (smoothingCalcs.size() < kSmoothingSteps) {
        // The scan uses the first data set with its own options and replaces only the smoothing
        // value.
        qvx::SDFTInput in = FillCalcInput(*list.GetAt(0));
        // The number of finished steps is the index of the next value, so smoothingCalcs[k]
        // belongs to entry k of the smoothing table. UseSelectedSmoothing and FindNearestScanIndex
        // rely on this.
        in.lambda = regularization.GetValue(smoothingCalcs.size());
        smoothingCalcs.push_back(std::make_shared<qvx::CDFTCalc>(in));
    }
    return true;
}

namespace {

// Accepts a null curve and skips a missing column, so the callers need no tests of their own.
void SetDftCurve(CRSGraphCurveData* curve, const std::vector<double>& x,
                 const std::vector<double>& y) {
    if (!curve) return;
    if (CDataSetColumn* cx = curve->GetColumn(0)) cx->SetNumbers(x);
    if (CDataSetColumn* cy = curve->GetColumn(1)) cy->SetNumbers(y);
}

}  // namespace

void CDFTReportType::FillResultSeries(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc,
                                      int kind) {
    // The curve is emptied first, so an unsuitable kind or a mismatch in length leaves an empty
    // curve and not the previous series.
    SetDftCurve(curve, {}, {});
    const bool series =
        (kind >= CDFTResultGraph::kCumArea && kind <= CDFTResultGraph::kVolumePerLogWidth) ||
        kind == CDFTResultGraph::kAreaPerWidth || kind == CDFTResultGraph::kVolumePerWidth;
    if (!curve || !series) return;
    // Widths and the per-width-step series in the analyst's length unit, as the axis titles
    // name them (the surface-energy series keep their own units).
    const int modelKind = calc.m_category == 1 ? 1 : 0;
    const std::vector<double> y =
        CDFTResultGraph::GetShownValues(calc, static_cast<uint16_t>(kind), modelKind);
    // Each value needs a width of its own; a series of another length cannot be drawn against the
    // widths.
    if (y.size() != calc.m_widths.size()) return;
    SetDftCurve(curve, CDFTResultGraph::GetShownWidths(calc, modelKind), y);
}

// Copies the points from the first index up to, but not including, the second, converted to
// display units. An end past the data is cut to the shorter of the two lists.
void CDFTReportType::FillMeasuredCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc,
                                       size_t from, size_t to) {
    std::vector<double> x, y;
    for (size_t i = from; i < to && i < calc.m_x.size() && i < calc.m_y.size(); ++i) {
        x.push_back(DPressureRel::Formatter().ToDisplayUnits(calc.m_x[i]));
        y.push_back(DVolumeAds::Formatter().ToDisplayUnits(calc.m_y[i]));
    }
    SetDftCurve(curve, x, y);
}

// With 65 measured points of which m_firstPointCount is 40, this draws points 0 to 39, and
// FillReferenceMeasuredCurve draws 40 to 64.
void CDFTReportType::FillSampleMeasuredCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc) {
    FillMeasuredCurve(curve, calc, 0, calc.m_firstPointCount);
}

void CDFTReportType::FillReferenceMeasuredCurve(CRSGraphCurveData* curve,
                                                const qvx::CDFTCalc& calc) {
    // The reference sample's points follow the sample's in the measured list.
    FillMeasuredCurve(curve, calc, calc.m_firstPointCount, calc.m_x.size());
}

void CDFTReportType::FillFitCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc, size_t from,
                                  size_t to) {
    std::vector<double> x, y;
    for (size_t i = from; i < to && i < calc.m_fitPressures.size() && i < calc.m_fitValues.size();
         ++i) {
        x.push_back(calc.m_fitPressures[i]);
        y.push_back(DVolumeAds::Formatter().ToDisplayUnits(calc.m_fitValues[i]));
    }
    SetDftCurve(curve, x, y);
}

// The fitted rows are split like the measured points, but at m_fitRowsFromFirst, since the fit has
// its own number of rows.
void CDFTReportType::FillSampleFitCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc) {
    FillFitCurve(curve, calc, 0, calc.m_fitRowsFromFirst);
}

void CDFTReportType::FillReferenceFitCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc) {
    FillFitCurve(curve, calc, calc.m_fitRowsFromFirst, calc.m_fitValues.size());
}

// The number of data sets is worked out again on each call, so switching overlays on or off can
// change the answer without a new calculation.
bool CDFTReportType::IsCalculationComplete(const GADList& dataSets) const {
    return calcs.size() == static_cast<size_t>(GetDataSetCount(dataSets)) &&
           smoothingCalcs.size() == kSmoothingSteps;
}

void CDFTReportType::ClearCalcs() {
    smoothingCalcs.clear();
    calcs.clear();
}

// After this, the next interactive step computes the dropped value again, because the length of
// the list decides which value is next.
void CDFTReportType::DropLastSmoothingCalc() {
    if (!smoothingCalcs.empty()) smoothingCalcs.pop_back();
}

// Puts the finished scan result for the chosen smoothing in place of the first data set's
// calculation, without computing again. Nothing happens when the scan has not reached that entry.
// Overlays keep their calculations, and both lists then share one object.
void CDFTReportType::UseSelectedSmoothing() {
    const size_t k = regularization.GetSelectedIndex();
    if (calcs.empty() || k >= smoothingCalcs.size() || !calcs.front()) return;
    if (calcs.front()->m_lambda != regularization.GetSelectedValue())
        calcs.front() = smoothingCalcs[k];
}

int CDFTReportType::FindNearestScanIndex(double value) const {
    int answer = regularization.GetSelectedIndex();
    // Starts far below the smoothing values, so that the first step of the scan is nearer to any
    // value in their range.
    double best = -1000;
    for (size_t k = 0; k < kSmoothingSteps && k < smoothingCalcs.size(); ++k) {
        // Entry 0 counts as 1e-6 instead of its table value. Distances are plain differences, and
        // a tie keeps the earlier entry. With the default table and a scan that covers both
        // neighbours, 0.002 gives entry 5 (0.001 away from it) and not entry 6 (0.00116 away).
        const double step = k == 0 ? 1e-6 : regularization.GetValue(k);
        if (std::fabs(value - best) > std::fabs(value - step)) {
            answer = static_cast<int>(k);
            best = step;
        }
    }
    return answer;
}

// Counts from 0 over the selected entries only. If entries 0, 1 and 6 are selected, k = 2 gives
// entry 6 and k = 3 gives null.
CDFTSubReport* CDFTReportType::FindSelectedSubReport(int k) const {
    int seen = 0;
    for (size_t i = 0; i < subReports.GetCount(); ++i) {
        CDFTSubReport* s = GetSubReport(i);
        if (!s || !s->selected) continue;
        if (seen++ == k) return s;
    }
    return nullptr;
}

// The outputs are numbered from 0 with the error page first, if there is one, and the selected
// sub-reports after it. GetDefaultTitle and GenerateReport must follow the same numbering.
int CDFTReportType::GetSelectedOutputCount() const {
    int n = errorPage ? 1 : 0;
    if (showSubReports)
        for (size_t i = 0; i < subReports.GetCount(); ++i)
            if (const CBaseReport* s = subReports.GetAt(i); s && s->selected) ++n;
    return n;
}

CStr CDFTReportType::GetDefaultTitle(int output) const {
    CStr name = GetDFTReportName() + CStr(u" ");
    if (errorPage && output == 0) return name + CStr(u" ") + Text(kTxtDftErrorTitle);
    // The error page takes number 0, so the sub-reports behind it move up by one: output 2 is then
    // the second selected sub-report, k = 1.
    const int k = errorPage ? output - 1 : output;
    const CDFTSubReport* s = FindSelectedSubReport(k);
    // When no selected sub-report has this number, the title of the first one in the list is used.
    if (!s) s = GetSubReport(0);
    return s ? name + s->GetTitle() : name;
}

CReportDataItemBase* CDFTReportType::GenerateReport(int output, CReportModel& model,
                                                    CReportTypeData& section, GADList& dataSets,
                                                    CReportDataItemBase* after) {
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    if (errorPage && output == 0) return DoError(section, model, item);
    if (!showSubReports) return item;
    CDFTSubReport* s = FindSelectedSubReport(errorPage ? output - 1 : output);
    // The sub-reports need a valid first calculation. Only that one is tested, so calcs can still
    // hold a failed overlay, which the sub-report has to handle.
    if (!s || calcs.empty() || !calcs[0] || calcs[0]->m_error != qvx::CDFTCalc::eNoError)
        return item;
    return s->AddItems(*this, dataSets, calcs, section, model, item);
}

// A data set without a calculation leaves the output untouched, so the caller should pass in an
// empty result.
void CDFTReportType::GetResultValues(SReportResults& out, int dataSet) const {
    if (dataSet < 0 || static_cast<size_t>(dataSet) >= calcs.size() || !calcs[dataSet]) return;
    const qvx::CDFTCalc& c = *calcs[static_cast<size_t>(dataSet)];
    out.name = CStr(u"incremental distribution");
    out.x.clear();
    out.y.clear();
    for (size_t i = 0; i < c.m_widths.size(); ++i) {
        out.x.push_back(c.m_widths[i]);
        // A missing volume increment counts as 0, which keeps x and y at the same length.
        out.y.push_back(i < c.m_volumeIncrements.size() ? c.m_volumeIncrements[i] : 0);
    }
}

// Returns whether the measured range is too short at either end. With a table it also adds one row
// for each end; with null it only judges. Without adsorption points in the range it adds no rows
// and gives no warning.
bool CDFTReportType::CheckPressureCoverage(const GADList& dataSets,
                                           COptionTableBuilder* table) const {
    if (dataSets.GetCount() == 0 || !dataSets.GetAt(0)) return false;
    std::vector<double> x, y;
    dataSets.GetAt(0)->GetPointVectors(x, y, GAD::kRelative, GetReportTypeCode(), pressureRange,
                                       GAD::kAdsorption);
    if (x.empty()) return false;
    // The limit is about 0.00013, so a first point at 0.0002 warns and one at 0.0001 passes. The
    // first and last points stand for the lowest and highest pressure, which needs points in
    // rising order.
    const bool lowWarn = x.front() > kLowestStartRelative;
    if (table)
        table->AddRowWithNote(Text(kTxtCoverageLabel),
                              Text(lowWarn ? kTxtLowStartValue : kTxtCheckPassed),
                              lowWarn ? Text(kTxtLowStartNote) : CStr());
    const bool pores = HasPoreDistribution();
    // A pore distribution needs points up to 0.9, surface energy only up to 0.6. A last point at
    // 0.85 therefore warns in a pore report and passes in the other.
    const bool highWarn = pores ? x.back() > 0.9 : x.back() > 0.6;
    const unsigned value = !highWarn ? kTxtCheckPassed
                           : pores   ? kTxtPoreEndValue
                                     : kTxtEnergyEndValue;
    if (table)
        table->AddRowWithNote(
            CStr(u" "), Text(value),
            highWarn ? Text(pores ? kTxtPoreEndNote : kTxtEnergyEndNote) : CStr());
    return lowWarn || highWarn;
}

CReportDataItemBase* CDFTReportType::AddValidationTable(CReportTypeData& section,
                                                        CReportModel& model, GADList& dataSets,
                                                        CReportDataItemBase* after) {
    return sa::AddCheckTable(
        *this, section, model, dataSets, after,
        [&](COptionTableBuilder& t) { CheckPressureCoverage(dataSets, &t); }, true);
}

CStr CDFTReportType::GetReferenceTitle() const {
    return CFileSpec(dualSamplePath).GetCompactPath(54);
}

void CDFTReportType::AddModelRows(COptionTableBuilder& t, const qvx::CDFTCalc& c) const {
    t.AddRow(CStr(), FormatText(kTxtDftCategoryLine,
                                {modelSpec.GetCategoryText(), modelSpec.GetTypeText()}));
    // Prefers the model that the last run took, which is the only one known when the options name
    // none.
    const std::string& name =
        usedModel.identifier.empty() ? modelSpec.identifier : usedModel.identifier;
    t.AddRow(CStr(), FormatText(kTxtDftModelLine, {Utf8(name)}));
    if (c.m_dual) {
        t.AddRow(CStr(), Text(kTxtDftReferenceLine) + GetReferenceTitle());
        t.AddRow(CStr(), Text(kTxtDftReferenceModelLine) + Utf8(dualModelSpec.identifier));
    }
    // Prints the smoothing of this calculation, which can differ from the option when the
    // calculation comes from the scan.
    t.AddRow(CStr(), FormatText(kTxtDftSmoothingLine, {CDFTRegularization::EditText(c.m_lambda)}));
    t.AddRow(CStr(), GetDeviationLine(c));
}

CStr CDFTReportType::GetDeviationLine(const qvx::CDFTCalc& c) {
    // The fit works in cm3/g STP; the line names the analyst's unit, so it shows the value in it.
    const TFormatter<double>& f = DVolumeAdsErr::Formatter();
    return FormatText(kTxtDftDeviationLine, {f.FormatEditText(c.GetFitRms()), f.GetUnitsText()});
}

// Five columns without titles make up each line: label, comparison sign, pore size, colon and
// value. The lines for volume below and area beyond the range appear only when the calculation has
// them.
CReportDataItemBase* CDFTReportType::AddPoreSummary(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase* after,
                                                    const qvx::CDFTCalc& c,
                                                    const CStr& title) const {
    CTabularTableBuilder t =
        CTabularTableBuilder::ConstructAfter(&section, after, 5, title, kLeft, kRight, model);
    for (uint16_t k = 0; k < 5; ++k) t.AddColumn(k, CStr());
    t.HideColumnTitles();
    // The limits are pore sizes as the analyst's pore dimension, named in the labels, as the
    // result table below gives them.
    const TFormatter<double>& width = CDFTResultGraph::XValueType(0);
    auto shown = [&width](double w) {
        CStr text = width.FormatDisplayText(w);
        text.Trim();
        return text + CStr(u" ") + width.GetUnitsText();
    };
    // The first and last widths serve as the smallest and largest, so the widths must be in rising
    // order. Without widths both texts stay empty and the rows still appear.
    const CStr smallest = c.m_widths.empty() ? CStr() : shown(c.m_widths.front());
    const CStr largest = c.m_widths.empty() ? CStr() : shown(c.m_widths.back());
    const CStr dimension = CStr(u" (") + CDFTResultGraph::PoreDimensionName() + CStr(u")");
    auto row = [&t, &dimension](const CStr& label, const char16_t* sign, const CStr& width,
                                const CStr& value) {
        t.AddText(0, label + dimension);
        t.AddText(1, CStr(sign));
        t.AddText(2, width);
        t.AddText(3, CStr(u":"));
        t.AddText(4, value);
    };
    if (c.m_hasVolumeBelow)
        row(Text(kTxtDftVolumeBelow), u"<", smallest,
            FormatText(kTxtDftVolumeValue, {Number(u"%.5f", c.m_volumeBelow)}));
    row(Text(kTxtDftVolumeTotal), u"<=", largest,
        FormatText(kTxtDftVolumeValue, {Number(u"%.5f", c.GetTotalVolume())}));
    if (c.m_hasAreaBeyond)
        row(Text(kTxtDftAreaAbove), u">", largest,
            FormatText(kTxtDftAreaValue, {Number(u"%.3f", c.m_areaBeyond)}));
    row(Text(kTxtDftAreaTotal), u">=", smallest,
        FormatText(kTxtDftAreaValue, {Number(u"%.3f", c.GetTotalArea())}));
    t.FitHeight();
    return t.GetTable();
}

CReportDataItemBase* CDFTReportType::AddEnergySummary(CReportTypeData& section, CReportModel& model,
                                                      CReportDataItemBase* after,
                                                      const qvx::CDFTCalc& c,
                                                      const CStr& title) const {
    COptionTableBuilder t =
        COptionTableBuilder::ConstructAfter(&section, after, title, kLeft, kRight, model);
    t.AddRow(CStr(), FormatText(kTxtDftEnergyTotal, {Number(u"%.3f", c.GetTotalArea())}));
    t.FitHeight();
    return t.GetTable();
}

// Sums up the first data set only, whatever the number of overlays. GetCalc supplies a calculation
// in any case, so the table can be built before a run.
CReportDataItemBase* CDFTReportType::AddSummaryTable(CReportTypeData& section, CReportModel& model,
                                                     CReportDataItemBase* after) const {
    const std::shared_ptr<qvx::CDFTCalc> calc = GetCalc(0);
    return HasPoreDistribution() ? AddPoreSummary(section, model, after, *calc, GetReportName())
                                 : AddEnergySummary(section, model, after, *calc, GetReportName());
}

// Like GetTotalPoreVolume, this reads the first data set's calculation, and before a run the one
// that GetCalc makes from empty input.
double CDFTReportType::GetTotalSurfaceArea() const {
    return GetCalc(0)->GetTotalArea();
}

double CDFTReportType::GetTotalPoreVolume() const {
    return GetCalc(0)->GetTotalVolume();
}
