/*
 * Computes the process-control values of one sample file and keeps them as a cache inside that
 * file. Load reads the sample while a watch listens for complaints, and if the cache is not valid
 * runs the reports that the asked variables need, in a fixed order. It then takes each value from
 * the sample or through the taker registered for the report's code. Variables and values sit in
 * two parallel lists, and an attribute of the file says whether they are still valid. The maker
 * registers the takers, so it must be built before a Load that needs reports.
 */
#include "desktop/spc/spc_data.h"

#include <algorithm>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/registry_clash.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/spc/pore_size_values.h"
#include "desktop/spc/spc_var_list.h"
#include "desktop/spc/surface_area_values.h"

namespace {

// Being local to the function, the map is built at its first use, so a registration that runs
// early in the program still finds it ready.
std::map<uint16_t, SPCValueTaker>& Takers() {
    static std::map<uint16_t, SPCValueTaker> takers;
    return takers;
}

// Report codes, and the order in which the asked-for ones are computed: the summary after the
// reports it reads, the DFT models last.
enum : uint16_t {
    kSummary = 100,
    kBet = 103,
    kLangmuir = 104,
    kTPlot = 105,
    kBjhAdsorption = 106,
    kBjhDesorption = 107,
    kHorvathKawazoe = 108,
    kDubinin = 109,
    kMp = 110,
    kAlphaS = 116,
    kDftPoreSize = 118,
    kDftSurfaceEnergy = 119,
    kDhAdsorption = 120,
    kDhDesorption = 121,
    kDftDualModel = 125,
};
// Load goes through this list both to find the report types and to run them, so a report code that
// is not in it is never computed.
constexpr uint16_t kComputeOrder[] = {kMp,
                                      kBet,
                                      kLangmuir,
                                      kDubinin,
                                      kTPlot,
                                      kBjhAdsorption,
                                      kBjhDesorption,
                                      kDhAdsorption,
                                      kDhDesorption,
                                      kSummary,
                                      kAlphaS,
                                      kHorvathKawazoe,
                                      kDftPoreSize,
                                      kDftSurfaceEnergy,
                                      kDftDualModel};

// Answers null when there is no file subsystem.
Hub* ProgramHub() {
    CFileSubsystem* files = GetFileSubsystem();
    return files ? &files->GetFileManager() : nullptr;
}

bool In(int16_t code, std::initializer_list<int16_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The values taken from the sample itself; false when the sample does not give one.
bool TakeSampleValue(CGasAdsSample& sample, int16_t code, double& value) {
    // Either part may be absent or of another type, in which case the cast gives null. Each case
    // tests only what it reads, so a missing part costs only the values that come from it.
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
    CGasAdsCollectedData* collected = sample.GetCollectedData();
    switch (code) {
        case 100:
            if (!info) return false;
            value = info->GetMass();
            return true;
        case 101:
        case 134:
        case 135: {
            double warm = 0, cold = 0;
            if (!collected || !collected->GetFreeSpace(warm, cold, true)) return false;
            // Codes 101 and 134 both give the cold value; only 135 gives the warm one.
            value = code == 135 ? warm : cold;
            return true;
        }
        case 102:
            if (!cond) return false;
            value = static_cast<double>(cond->Equilibration.Entries[0].interval);
            return true;
        case 103:
            if (!cond) return false;
            value = cond->Preparation.EvacuationRate;
            return true;
        case 104:
            if (!cond) return false;
            value = cond->Preparation.EvacuationRatePerMinute;
            return true;
        case 105:
            if (!collected) return false;
            value = collected->GetAnalysisTemperature();
            return true;
        case 106:
            if (!collected) return false;
            value = collected->GetPo();
            return true;
        case 143:
        case 144:
        case 145: {
            if (!info) return false;
            // Codes 143 to 145 map to entries 0 to 2, so 144 reads entry 1.
            const CUserParameter& p = info->UserParameters[static_cast<uint16_t>(code - 143)];
            // A parameter the method switched off has no value to track.
            if (p.Unused != 0) return false;
            value = p.Value;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Takers are keyed by report code, not by variable code: one taker serves all the variables of its
// report and receives the variable's code when called.
void RegisterSPCValueTaker(uint16_t reportCode, SPCValueTaker taker) {
    RegisterOnce(Takers(), "SPC value taker", reportCode, std::move(taker),
                 [](const auto& a, const auto& b) { return SameRegisteredFunction(a, b); });
}

// Until takers are registered again, Load gets no value for variables that need a report; those
// taken from the sample itself still work.
void ClearSPCValueTakers() {
    Takers().clear();
}

// Says which reports must be run for a variable code. An empty answer means that no report is
// needed, which covers both the sample's own values and unknown codes. The first entry matters:
// GetSPCValueSource uses it as the taker for most codes.
std::vector<uint16_t> GetSPCMarkedReports(int16_t c) {
    if (In(c, {107, 108, 119, 120, 121, 146})) return {kBet, kSummary};
    if (In(c, {114, 115, 153, 154})) return {kSummary};
    if (In(c, {109, 122, 123, 124})) return {kLangmuir};
    if (In(c, {110, 111, 116})) return {kTPlot};
    if (In(c, {112, 117, 125})) return {kBjhAdsorption};
    if (In(c, {113, 118, 126})) return {kBjhDesorption};
    if (c >= 127 && c <= 130) return {kDubinin};
    if (c >= 131 && c <= 133) return {kMp};
    if (In(c, {136, 137})) return {kAlphaS};
    if (In(c, {138, 139})) return {kDftPoreSize};
    if (c == 140) return {kDftSurfaceEnergy};
    if (In(c, {141, 142})) return {kHorvathKawazoe};
    if (In(c, {147, 149, 151})) return {kDhAdsorption};
    if (In(c, {148, 150, 152})) return {kDhDesorption};
    if (In(c, {155, 156})) return {kDftDualModel};
    return {};
}

// Separates the reports that must have succeeded from the one whose taker is called. Code 107
// needs 103 and 100 and is read through 100. Code 119 has both run but depends only on 103. For
// the remaining codes the marked reports are the needs, and the first of them is the taker.
SSPCValueSource GetSPCValueSource(int16_t c) {
    if (In(c, {107, 146})) return {{kBet, kSummary}, kSummary};
    if (In(c, {108, 119, 120, 121})) return {{kBet}, kBet};
    const std::vector<uint16_t> marked = GetSPCMarkedReports(c);
    if (marked.empty()) return {};
    return {marked, marked.front()};
}

// ---- reading a sample file ----

CSPCReadWatch::CSPCReadWatch() : m_previous(&RecordsLog::Sink()) {
    // The previous sink is remembered before this one replaces it, and the destructor puts it
    // back. Watches must therefore end in the reverse order of their start, as scoped objects do.
    RecordsLog::SetSink(this);
}

CSPCReadWatch::~CSPCReadWatch() {
    RecordsLog::SetSink(m_previous);
}

int CSPCReadWatch::ShowFileError(int code, const CStr& path) {
    m_complained = true;
    // The complaint is still passed on to the previous sink, as text made of the path and the
    // error; the flag only records that there was one.
    m_previous->Log(CStr(path + CStr(u": ") + RecordsLog::ErrorText(code)));
    return 0;
}

void CSPCReadWatch::ShowWarning(const CStr& text) {
    m_complained = true;
    m_previous->Log(text);
}

void CSPCReadWatch::PostNoteOnce(const CStr& text) {
    m_complained = true;
    m_previous->Log(text);
}

// ---- the cache ----

CBaseSPCData::CBaseSPCData(Hub* hub, const CFileSpec& sampleFile,
                           std::unique_ptr<CSPCVarTable> variables)
    : CCoordSubset(hub, sampleFile, kAccessSPCData, false), m_variables(std::move(variables)) {
    m_analysisTime.Clear();
    m_values.SetDefaults();
    if (GetRootFile()) Initialize();
}

CBaseSPCData::~CBaseSPCData() = default;

// Refuses a request of kind 7 for this object's own file unless it is a CodeRequest with a count
// other than 0. Everything else goes to the base class.
int32_t CBaseSPCData::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    if (request.m_kind == 7 && !key.IsEmpty() && key == GetFileKey()) {
        auto* code = dynamic_cast<CodeRequest*>(&request);
        if (!code || code->m_count == 0) return kHubRefuse;
    }
    return CCoordSubset::OnHubRequest(key, request);
}

// An empty file spec under the cache's access mode means writing into the file already open, and
// the answer is 0 if there is none. MarkClean relies on this form.
uint16_t CBaseSPCData::Create(const CFileSpec& fileSpec) {
    if (fileSpec.IsEmpty() && GetAccessMode() == kAccessSPCData) {
        CSubsetFile* file = GetRootFile();
        // A damaged cache is rebuilt, not kept: everything in it can be computed again.
        return file && IsOpen() ? file->WriteSubset(this) : 0;
    }
    return CCoordSubset::Create(fileSpec);
}

void CBaseSPCData::SetDefaults() {
    m_analysisTime.Clear();
    ClearValues();
}

uint32_t CBaseSPCData::GetDataSize() const {
    return m_variables->GetDataSize() + m_values.GetDataSize() + 19;
}

// Reads the time, then the variables, then the values, in the order WriteData puts them.
uint16_t CBaseSPCData::ReadData(CInStream& in) {
    if (!m_analysisTime.Read(in)) return 0;
    if (!m_variables->Read(in)) return 0;
    if (!m_values.Read(in)) return 0;
    return in.Ok() ? 1 : 0;
}

uint16_t CBaseSPCData::WriteData(COutStream& out) const {
    m_analysisTime.Write(out);
    if (!m_variables->Write(out)) return 0;
    return m_values.Write(out);
}

int64_t CBaseSPCData::GetAnalysisTime() const {
    return m_analysisTime.IsEmpty() ? 0 : m_analysisTime.GetTime();
}

void CBaseSPCData::SetAnalysisTime(int64_t seconds) {
    m_analysisTime = CDateTime();
    m_analysisTime.SetTime(seconds);
}

// Position i in one list belongs to position i in the other. The first matching variable wins;
// without a match the answer is 0 and `value` is not touched.
uint16_t CBaseSPCData::GetValue(const CBaseSPCVariable& variable, double& value) const {
    for (size_t i = 0; i < m_variables->GetCount(); ++i) {
        const CBaseSPCVariable* cached = m_variables->GetAt(i);
        if (cached && cached->Matches(variable)) {
            value = m_values[static_cast<uint16_t>(i)];
            return 1;
        }
    }
    return 0;
}

// Does not look for an earlier entry, and GetValue stops at the first match, so a second value for
// the same variable would never be seen. Load clears both lists before it adds.
void CBaseSPCData::AddValue(const CBaseSPCVariable& variable, double value) {
    m_variables->Append(variable.Clone().release());
    m_values.Append(value);
}

void CBaseSPCData::ClearValues() {
    m_variables->Clear();
    m_values.Clear();
}

// The cache counts as valid only if the file has the state attribute, its text is the clean mark
// and at least one variable is stored. A sample that yielded no values is therefore computed again
// each time.
uint16_t CBaseSPCData::NeedsRecalculation(uint16_t force) const {
    if (force) return 1;
    CSubsetFile* file = GetRootFile();
    if (!file || !file->HasAttribute(SFileAttrFilter(kAttrSPCState, CStr()))) return 1;
    if (file->GetAttribute(kAttrSPCState).Text() != std::u16string(kSPCClean)) return 1;
    return m_variables->GetCount() == 0 ? 1 : 0;
}

void CBaseSPCData::MarkClean() {
    CSubsetFile* file = GetRootFile();
    if (!file) return;
    // The cache goes in first: a file marked clean over a cache that failed to be written would
    // show the old values as valid.
    if (Create(CFileSpec()) == 0) return;
    file->SetAttribute(kAttrSPCState, CStr(kSPCClean));
    file->Commit();
}

// ---- the gas-adsorption data ----

CGasLibSPCData::CGasLibSPCData(const CFileSpec& sampleFile)
    : CGasLibSPCData(ProgramHub(), sampleFile) {}

CGasLibSPCData::CGasLibSPCData(Hub* hub, const CFileSpec& sampleFile)
    : CBaseSPCData(hub, sampleFile, std::make_unique<CGasLibSPCVarTable>()) {}

void CGasLibSPCData::Load(const CBaseSPCVarList& list, uint16_t recalculate, uint16_t write) {
    // The sample is read also when the cache is valid: a file damaged since its values were
    // cached must not lend them to a statistic. Nothing is computed or written for such a file.
    std::unique_ptr<CGasAdsSample> sample;
    {
        // The watch lives only in this block, so complaints made later by the calculations do not
        // count against the file. The sample is declared outside because the rest of the method
        // uses it.
        CSPCReadWatch watch;
        sample = std::make_unique<CGasAdsSample>(GetHub(), GetFileSpec(), kAccessSharedRead);
        m_readWhole = sample->IsOpen() && !sample->IsSampleDamaged() && !watch.Complained();
    }
    if (!m_readWhole) return;
    if (NeedsRecalculation(recalculate) == 0) return;
    // A sample without data leaves the cache as it is: there is nothing to compute from.
    if (sample->GetSampleState() == kStateNoData) return;

    auto* options = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
    GADList sets;
    // The set works on a bare pointer to the sample. `sets` is declared after `sample` and so is
    // destroyed before it.
    auto set = std::make_unique<GAD>(sample.get(), options);
    set->Fill();
    sets.InsertAt(0, std::move(set));

    SSPCReportSet reports;
    reports.dataSets = &sets;
    reports.info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
    // Without report options no report type is found, and only the values that come from the
    // sample itself can be had.
    if (options)
        for (uint16_t code : kComputeOrder)
            if (auto* type = dynamic_cast<CReportType*>(options->GetReportList().FindByCode(code)))
                reports.found[code] = type;
    // Collects the reports of all listed variables, so a report that several of them need is run
    // once.
    for (uint16_t i = 0; i < list.GetCount(); ++i)
        for (uint16_t code : GetSPCMarkedReports(list.GetVariable(i).type))
            reports.marks[code] = true;
    for (uint16_t code : kComputeOrder) {
        CReportType* type = reports.Find(code);
        if (!type || !reports.IsMarked(code)) continue;
        const bool ok = type->DoPlotReport(sets, type->GetDataSetCount(sets));
        // The summary's own result does not decide: its calculations are asked for one by one.
        if (code != kSummary) reports.marks[code] = ok;
    }

    const int64_t analysed = sample->GetStartTime().GetTime();
    if (analysed > 0)
        SetAnalysisTime(analysed);
    else
        m_analysisTime.Clear();
    // Emptied only now, after the early returns, so a Load that stops before this point leaves the
    // cached values in place.
    ClearValues();
    for (uint16_t i = 0; i < list.GetCount(); ++i) {
        const CBaseSPCVariable& variable = list.GetVariable(i);
        const int16_t code = variable.type;
        if (code < kSPCFirstCode || code > kSPCLastCode) continue;
        double value = 0;
        const SSPCValueSource source = GetSPCValueSource(code);
        bool got = false;
        if (source.needs.empty()) {
            got = TakeSampleValue(*sample, code, value);
        } else {
            const bool marked = std::all_of(source.needs.begin(), source.needs.end(),
                                            [&](uint16_t r) { return reports.IsMarked(r); });
            auto taker = Takers().find(source.taker);
            // A report the sample does not hold has no results, whatever its mark.
            if (marked && reports.Find(source.taker) && taker != Takers().end())
                got = taker->second(reports, code, value);
        }
        // A variable without a value gets no entry, and GetValue then answers 0 for it instead of
        // giving a false number.
        if (got) AddValue(variable, value);
    }
    // Without `write` the new values exist only in this object, and the file's state is not
    // changed.
    if (write) MarkClean();
}

// ---- the maker ----

CGasLibSPCDataMaker::CGasLibSPCDataMaker() {
    RegisterSurfaceAreaSPCValueTakers();
    RegisterPoreSizeSPCValueTakers();
    RegisterSampleSpcDataFactory(
        [](const CFileSpec& fileSpec) { return std::make_unique<CGasLibSPCData>(fileSpec); });
}

SFileResult CGasLibSPCDataMaker::Open(const CFileSpec& fileSpec,
                                      std::unique_ptr<CBaseSPCData>& data) {
    std::unique_ptr<ISampleSpcData> record;
    SFileResult result = CGasLibMakeSPCData().MakeData(fileSpec, record);
    data.reset();
    // The type is tested before release(), so a record of another type stays with its owner and is
    // destroyed. `data` is then null, and a result that was fine so far is turned into an error.
    if (dynamic_cast<CBaseSPCData*>(record.get()))
        data.reset(static_cast<CBaseSPCData*>(record.release()));
    else if (result.IsOk())
        result.Set(2, 1);
    return result;
}
