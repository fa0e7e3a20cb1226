/*
 * Runs up to five Python scripts on gas adsorption data and turns what they produce into report
 * outputs. DoPlotReport first computes the other report types that the scripts mention, then
 * builds a job for a slot, which copies isotherm, sample and result values out of the data sets
 * and later hands them to Python as dictionaries. The outputs land in the slots' shared lists,
 * from which GenerateReport and the titles are served, so a run has to come before them. Slot
 * settings, scripts, outputs and control values live in one shared state object, while the editors
 * are reached through factories registered at run time.
 */
#include "desktop/python/udr_type.h"

#include "desktop/core/log.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/python/py_ref.h"
#include "desktop/python/udr_meta.h"
#include "desktop/python/udr_output.h"
#include "desktop/report/base_report.h"
#include "desktop/report/export_options.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_report_sections.h"

namespace ZEveZad {

void SUDRConfig::SetDefaults() {
    Enabled = 0;
    UseOverlays = 0;
    ScriptId = 0;
    Title = CStr::CStrFromResource(kMsgUDRUntitled);
    PressureRange.SetDefaults();
}

// The first 11 bytes are 1 for the version, 4 for Enabled, 2 for UseOverlays and 4 for ScriptId;
// the last 19 are 1 + 8 + 8 + 2 for the range. A field added to WriteData has to be added to this
// sum as well.
uint32_t SUDRConfig::GetDataSize() const {
    // version, Enabled, UseOverlays, ScriptId, the title, the range (version, two f64, u16)
    return 11 + Title.GetStreamSize() + 19;
}

// Reads into locals and assigns the members only after the title, the range and the stream have
// all proved good, so a failed read leaves the settings as they were. The order of the reads has
// to match WriteData.
uint16_t SUDRConfig::ReadData(CInStream& in) {
    if (m_version != 1) return 0;
    uint32_t enabled = 0, scriptId = 0;
    int16_t overlays = 0;
    CStr title;
    CPressureRange range;
    in.Get(enabled);
    in.Get(overlays);
    in.Get(scriptId);
    if (!title.Read(in) || !range.Read(in) || !in.Ok()) return 0;
    Enabled = enabled;
    UseOverlays = overlays;
    ScriptId = scriptId;
    Title = title;
    PressureRange = range;
    return 1;
}

// The version byte that GetDataSize counts is not written here. Widths matter: UseOverlays takes
// two bytes, the other two numbers four each.
uint16_t SUDRConfig::WriteData(COutStream& out) const {
    out.PutU32(Enabled);
    out.PutI16(UseOverlays);
    out.PutU32(ScriptId);
    Title.Write(out);
    PressureRange.Write(out);
    return 1;
}

}  // namespace ZEveZad

// Fills every pointer of the arrays, because the code that uses them dereferences them without a
// null test.
SUDRState::SUDRState() : Scripts(std::make_shared<CUDRScripts>(10)) {
    for (auto& s : SubReports) s = std::make_shared<CUDRSubReport>();
    for (auto& pair : ControlSets)
        for (auto& set : pair) set = std::make_shared<CUDRControlSet>();
}

SUDRGasAdsState::SUDRGasAdsState() {
    for (auto& c : Configs) c = std::make_shared<ZEveZad::SUDRConfig>();
}

namespace ZEveZad {

namespace {

// The factory sits in a function-local static, so it exists by the first call, even if an editor
// library registers during static initialisation. It stays empty until something is registered,
// which is how CanOpenOptionsEditor can tell.
CUDRType::OptionsEditorFactory& OptionsFactory() {
    static CUDRType::OptionsEditorFactory f;
    return f;
}
CUDRType::InteractiveEditorFactory& InteractiveFactory() {
    static CUDRType::InteractiveEditorFactory f;
    return f;
}

// The report types whose results a script may name, by code, in ascending order.
const std::pair<uint16_t, const char16_t*> kReportKeys[] = {
    {103, u"bet"}, {105, u"tplot"}, {106, u"bjhads"}, {107, u"bjhdes"}, {108, u"hk"},
    {118, u"dft"}, {120, u"dhads"}, {121, u"dhdes"},  {125, u"nldft"}};

// The array is a copy, but its pointers lead to the same output lists as the state's.
std::array<std::shared_ptr<CUDRSubReport>, 5> Outputs(const SUDRState& state) {
    return state.SubReports;
}

}  // namespace

// The state has to be built in the initialiser list, since SetDefaults goes straight through its
// pointers.
CUDRType::CUDRType() : CReportType(0), m_state(std::make_shared<SUDRGasAdsState>()) {
    RegisterUDRDescriptions();
    SetDefaults();
}

CUDRType::CUDRType(CCoordSubset* parent)
    : CReportType(parent, 0), m_state(std::make_shared<SUDRGasAdsState>()) {
    RegisterUDRDescriptions();
    SetDefaults();
}

// A second registration replaces the first, and an empty function takes the editor away again.
void CUDRType::SetOptionsEditorFactory(OptionsEditorFactory factory) {
    OptionsFactory() = std::move(factory);
}

void CUDRType::SetInteractiveEditorFactory(InteractiveEditorFactory factory) {
    InteractiveFactory() = std::move(factory);
}

CStr CUDRType::GetReportName() const {
    return CStr::CStrFromResource(kMsgUDRReportName);
}

CStr CUDRType::GetTitle() const {
    return CStr::CStrFromResource(kMsgUDRTitle);
}

std::unique_ptr<CReportTypeBase> CUDRType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CUDRType>(parent);
}

// Outputs are counted across the slots in slot order. Slots holding 2, 0, 1, 0 and 0 outputs give
// 3. With no script in use the count is 1, for the error page that GenerateReport then makes.
int CUDRType::GetSelectedOutputCount() const {
    if (m_noScriptInUse) return 1;
    size_t n = 0;
    for (const auto& s : m_state->SubReports) n += s->GetCount();
    return static_cast<int>(n);
}

void CUDRType::SetDefaults() {
    for (auto& s : m_state->SubReports) s->Clear();
    for (auto& c : m_state->Configs) c->SetDefaults();
    m_state->Scripts->SetDefaults();
    pressureRange.Set(0, 1.0, 1);
    m_reportKinds.clear();
}

// One byte of its own comes on top of the five slot settings and the script list.
uint32_t CUDRType::GetDataSize() const {
    uint32_t size = 1;
    for (const auto& c : m_state->Configs) size += c->GetDataSize();
    return size + m_state->Scripts->GetDataSize();
}

// Takes the five slot settings and then the script list, in the order WriteData puts them. Version
// 2 starts directly with the settings.
uint16_t CUDRType::ReadData(CInStream& in) {
    if (m_version != 1 && m_version != 2) return 0;
    // Version 1 carried a report header of the older report types first; nothing of it is used.
    if (m_version == 1 && !SkipOldReportHeader(in)) return 0;
    for (auto& c : m_state->Configs) c->Read(in);
    if (!in.Ok()) return 0;
    if (m_state->Scripts->Read(in) == 0) return 0;
    return in.Ok() ? 1 : 0;
}

uint16_t CUDRType::WriteData(COutStream& out) const {
    for (const auto& c : m_state->Configs) c->Write(out);
    m_state->Scripts->Write(out);
    return 1;
}

// Tells how many data sets the script of a slot gets: none if the slot is off or there is no data,
// otherwise all of them with overlays and one without. With three data sets that is 3 or 1. During
// interactive editing the type's own overlaysEnabled decides in place of the stored UseOverlays.
int CUDRType::GetScriptDataSetCount(const GADList& dataSets, int slot) const {
    if (slot < 0 || slot > 4) return 0;
    const SUDRConfig& config = *m_state->Configs[static_cast<size_t>(slot)];
    if (!config.Enabled || dataSets.GetCount() == 0) return 0;
    if (interactive) return overlaysEnabled ? dataSets.GetCount() : 1;
    return config.UseOverlays ? dataSets.GetCount() : 1;
}

// Searches the script texts for the keys of kReportKeys and computes the report types found, so
// that their results are ready when the jobs collect them.
void CUDRType::SelectReportData(GADList& dataSets) {
    m_reportKinds.clear();
    const CUDRScripts& scripts = *m_state->Scripts;
    for (const auto& [code, key] : kReportKeys) {
        for (const auto& config : m_state->Configs) {
            // In interactive editing only the slots being edited have a say in which reports are
            // needed.
            if (interactive && !config->InInteractiveEdit) continue;
            if (interactive && !scripts.Contains(config->ScriptId)) break;
            if (scripts.Contains(config->ScriptId) &&
                scripts.TextMentionsKey(config->ScriptId, CStr(key))) {
                m_reportKinds.emplace_back(code, CStr(key));
                // One mention is enough. Leaving the slot loop here keeps a key that several
                // scripts name from being listed and computed twice.
                break;
            }
        }
    }
    // The report types of the first data set do the work for all data sets. Without a first data
    // set nothing is computed, though m_reportKinds keeps the keys.
    const GAD* first = dataSets.GetAt(0);
    for (const auto& [code, key] : m_reportKinds) {
        CReportType* type = first ? first->FindReportType(code) : nullptr;
        // Plotting this same object would enter RunScripts again and never come to an end.
        if (!type || type == this) continue;
        // Error collection is off during this side calculation and is set to 1 afterwards,
        // whatever it was before.
        type->collectErrors = 0;
        type->DoPlotReport(dataSets, dataSets.GetCount());
        type->collectErrors = 1;
    }
}

bool CUDRType::DoPlotReport(GADList& dataSets, int) {
    return RunScripts(dataSets);
}

// Runs the slots one after another. The result is false only when no script could be started at
// all; errors inside scripts are gathered as text and still give true.
bool CUDRType::RunScripts(GADList& dataSets) {
    // Cleared first, so that the error page of an earlier run does not stay once a script has been
    // chosen.
    m_noScriptInUse = false;
    m_packagesMissing = !PythonPackagesPresent();
    if (m_packagesMissing) {
        AddErrorRes(kMsgUDRPackagesMissing);
        return false;
    }
    // A report chosen without any script to run would only say that it has no outputs: the
    // page says where the scripts are chosen instead.
    bool anyInUse = false;
    for (const auto& config : m_state->Configs)
        anyInUse = anyInUse || (config->Enabled && m_state->Scripts->Find(config->ScriptId));
    // An interactive run goes on even without a usable script; the loop below then clears the
    // edited slot and moves on.
    if (!anyInUse && !interactive) {
        for (const auto& output : m_state->SubReports) output->Clear();
        // The flag takes the result of AddErrorRes, so the single error page is counted and built
        // only if that call returned true.
        m_noScriptInUse = AddErrorRes(kMsgUDRNoScriptInUse);
        return false;
    }
    // Has to come before the jobs are made: their constructor reads m_reportKinds and fetches
    // results from the report types computed here.
    SelectReportData(dataSets);
    CStr errors;
    for (size_t i = 0; i < SUDRConfig::kSlots; ++i) {
        // These are owning copies, so the objects live through this pass even if the state's
        // pointers were replaced meanwhile.
        const std::shared_ptr<SUDRConfig> config = m_state->Configs[i];
        const std::shared_ptr<CUDRSubReport> output = m_state->SubReports[i];
        const std::shared_ptr<CUDRScripts> scripts = m_state->Scripts;
        // The order of the next three lines matters. A slot that is not being edited is passed
        // over before Clear and keeps its earlier outputs, while a slot that is off or has lost
        // its script is emptied first and stays empty.
        if (interactive && !config->InInteractiveEdit) continue;
        output->Clear();
        if (!config->Enabled || !scripts->Find(config->ScriptId)) continue;
        CStr prefix;
        // A title still equal to the default text says nothing about the slot, so the numbered
        // slot title is used. The index counts from 0 and the title from 1: the slot with i = 2 is
        // shown as 3. A title such as Pores gives the prefix "Pores : ".
        if (config->Title == CStr::CStrFromResource(kMsgUDRUntitled)) {
            CWideFormat f = LoadFormat(kMsgUDRSlotTitle);
            f % static_cast<int>(i + 1);
            prefix = CStr(f);
        } else {
            prefix = config->Title + u" : ";
        }
        auto job = std::make_shared<CPyScript>(
            output, prefix, m_reportKinds, config->PressureRange, dataSets,
            GetScriptDataSetCount(dataSets, static_cast<int>(i)),
            scripts->GetText(config->ScriptId), scripts->GetName(config->ScriptId));
        // The control values of the last run go into the job, and the job's sets are copied back
        // after it, which carries the values from one run to the next.
        auto& sets = m_state->ControlSets[i];
        job->SetControlSets(*sets[0], *sets[1]);
        // Only the first slot keeps its control values in a file, and only if a state file was
        // set.
        if (i == 0 && !m_stateFile.IsEmpty()) {
            CStr folder = m_stateFile.GetFolder();
            // The parts are joined as plain text, so the folder needs its closing slash. For
            // /data/a.x the path compared below is /data/a.pyrpt, which differs, and the state is
            // kept; for /data/a.pyrpt it is the file itself.
            if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'/') folder += u'/';
            // A file named with the state file's own extension would be written over by the
            // script's state: it keeps none.
            if (folder + m_stateFile.GetStem() + u".pyrpt" != m_stateFile.GetFullPath()) {
                // The stored values count until the program knows the controls of a run.
                job->SetStateFile(
                    folder, m_stateFile.GetStem(),
                    sets[0]->OrderedControls().empty() && sets[1]->OrderedControls().empty());
            }
        }
        const auto result = CUDRScript::RunJob(job);
        if (result != CPyManager::kAbandoned && result != CPyManager::kHostBusy) {
            *sets[0] = job->GetFirstControlSet();
            *sets[1] = job->GetSecondControlSet();
        }
        // Error texts are collected from all the jobs and posted as one note after the loop, not
        // one note per slot.
        errors += job->GetErrorText();
    }
    if (!errors.IsEmpty()) CLogMessage().PostNote(errors);
    return true;
}

CStr CUDRType::GetDefaultTitle(int output) const {
    return MakeUDRSectionTitle(Outputs(*m_state), output);
}

// Builds one output from what the last run left in the lists; no script runs here, and the data
// sets passed in are not used. The output number counts across the slots, as in
// GetSelectedOutputCount.
CReportDataItemBase* CUDRType::GenerateReport(int output, CReportModel& model,
                                              CReportTypeData& section, GADList&,
                                              CReportDataItemBase* after) {
    // Without the scientific packages every output is the error page, naming them.
    if (m_packagesMissing || m_noScriptInUse) return DoError(section, model, after);
    const CUDRSubReport::SItem item = GetUDROutputAt(Outputs(*m_state), output);
    return BuildUDROutputItem(*this, item, model, section, after);
}

// Adds a yes/no row and a blank row for each slot, and three more rows for a slot that is on. One
// enabled slot therefore gives 5 + 5 + 3 = 13 rows.
CReportDataItemBase* CUDRType::AddOptionsSection(CReportTypeData& section, CReportModel& model,
                                                 const CExportOptions& options,
                                                 CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    // The caller says whether the table shows its title and labels.
    COptionTableBuilder table = COptionTableBuilder::ConstructAfterFlagged(
        options.headings != 0, &section, last, CStr::CStrFromResource(kMsgUDRTitle), 75, 775,
        model);
    for (size_t i = 0; i < SUDRConfig::kSlots; ++i) {
        const SUDRConfig& c = *m_state->Configs[i];
        CWideFormat f = LoadFormat(kMsgUDRSlotTitle);
        f % static_cast<int>(i + 1);
        table.AddYesNoRow(CStr(f), c.Enabled != 0);
        if (c.Enabled) {
            table.AddRowRes(kMsgUDRRowTitle, c.Title);
            table.AddRowRes(kMsgUDRRowScript, m_state->Scripts->GetName(c.ScriptId));
            table.AddYesNoRowRes(kMsgUDRUseOverlays, c.UseOverlays != 0);
        }
        table.AddBlankRow();
    }
    return table.GetTable();
}

// Gives false if no editor has been registered, as in a program without the editor library.
bool CUDRType::OpenOptionsEditor(CContainer& container) {
    return OptionsFactory() ? OptionsFactory()(*this, container) : false;
}

bool CUDRType::CanOpenOptionsEditor() const {
    return static_cast<bool>(OptionsFactory());
}

// The index is the report slot, 0 to 4. The context pointer is not used, and the caller's share of
// the data sets is passed on to the editor.
bool CUDRType::OpenInteractiveEditor(QWidget* parent, void*, std::shared_ptr<GADList> dataSets,
                                     int index) {
    if (index < 0 || index > 4 || !InteractiveFactory()) return false;
    return InteractiveFactory()(*this, parent, std::move(dataSets), index);
}

// ---- the script job of one slot

std::shared_ptr<CPyScript::SData> CPyScript::MakeData(const GAD& dataSet,
                                                      const CPressureRange& range) {
    // Everything is copied, so a script works on values and not on the live data set. A data set
    // without a sample is allowed: the values that come from it stay 0 or empty.
    auto data = std::make_shared<SData>();
    CGasAdsSample* sample = dataSet.GetSample();
    // A missing part and a part of another type both end as a null pointer here, and the reads
    // below test for it.
    const auto* info =
        sample
            ? dynamic_cast<const CSampleInformationBase*>(sample->GetPart(kSubsetSampleInformation))
            : nullptr;
    // Has to run before the two free spaces are copied into Numbers further down. Without
    // collected data both stay 0.
    if (CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr)
        cd->GetFreeSpace(data->WarmFreeSpace, data->ColdFreeSpace, true);
    const auto* adsorptive =
        sample ? dynamic_cast<const qvx::CAdsorptiveDataSubset*>(sample->GetPart(kSubsetAdsorptive))
               : nullptr;
    // These names become the keys of the SampleInfo dictionary, so renaming one breaks the scripts
    // that look it up. FillParameters also searches for "sample mass" and "sample description"
    // itself.
    data->Texts["analysis gas"] = dataSet.m_adsorptiveName;
    data->Texts["sample description"] = info ? info->GetDescription(1) : CStr();
    data->Numbers["analysis temperature"] = dataSet.m_analysisTemperatureK;
    data->Numbers["warm freespace"] = data->WarmFreeSpace;
    data->Numbers["cold freespace"] = data->ColdFreeSpace;
    data->Numbers["sample mass"] = info ? info->GetMass() : 0.0;
    data->Numbers["sample density"] = info ? info->Mass.Density : 0.0;
    data->Numbers["molecular weight"] =
        adsorptive ? adsorptive->GetMolecularWeight().GetValue() : 0.0;
    data->Numbers["molecular csa"] = dataSet.m_crossSectionNm2;
    data->Numbers["hard sphere diameter"] = dataSet.m_hardSphereDiameter;
    data->Numbers["density conversion factor"] = dataSet.m_densityConversionFactor;

    const std::vector<CPressureData>& rows = dataSet.m_points;
    // Adds one point to all three lists or to none, which keeps them the same length. The range is
    // tested on the relative pressure.
    auto take = [&](size_t row) {
        const double rel = rows[row].ValueAt(GAD::kRelative);
        if (!range.Contains(rel)) return;
        data->RelPressures.push_back(rel);
        data->AbsPressures.push_back(rows[row].ValueAt(GAD::kAbsolute));
        data->Quantities.push_back(rows[row].ValueAt(GAD::kQuantity));
    };
    // The flags mark points to leave out: a point is taken when its flag is zero. The adsorption
    // flags apply to the rows from the first one on.
    std::vector<uint16_t> ads, des;
    dataSet.GetPointSelection(true, CUDRType::kCode, ads);
    const size_t a = ads.size();
    for (size_t r = 0; r < a && r < rows.size(); ++r)
        if (!ads[r]) take(r);
    // Counted after selection and range have been applied, and before any desorption point is
    // added. It tells a script where the lists change from one branch to the other.
    data->AdsorptionCount = static_cast<uint32_t>(data->Quantities.size());
    dataSet.GetPointSelection(false, CUDRType::kCode, des);
    const size_t d = des.size();
    const size_t t = rows.size();
    // A desorption branch that shares its first point with the adsorption branch starts one
    // flag later: the shared point is taken once, among the adsorption points.
    const size_t s = t < a + d ? a + d - t : 0;
    // With 5 adsorption flags, 5 desorption flags and 9 rows, s is 1: flag 1 belongs to row 5 and
    // flag 0 to the shared point. With 10 rows s is 0 and flag 0 belongs to row 5.
    for (size_t j = s; j < d; ++j) {
        const size_t row = a + j - s;
        if (row < t && !des[j]) take(row);
    }
    return data;
}

// Collects all the script's input while the job is made. The count comes from
// GetScriptDataSetCount; with 0 the job has no sample data, but still gets the imported
// distributions.
CPyScript::CPyScript(std::shared_ptr<CUDRSubReport> output, const CStr& titlePrefix,
                     const std::vector<std::pair<uint16_t, CStr>>& reportKinds,
                     const CPressureRange& range, const GADList& dataSets, int count,
                     const CStr& scriptText, const CStr& scriptName)
    : CUDRScript(std::move(output), titlePrefix, scriptText, scriptName) {
    const GAD* first = dataSets.GetAt(0);
    for (int k = 0; k < count; ++k) {
        const GAD* set = dataSets.GetAt(static_cast<size_t>(k));
        // A missing data set is left out of SampleData and ReportResults alike, so the two stay
        // parallel, as FillParameters demands.
        if (!set) continue;
        SampleData.push_back(MakeData(*set, range));
        std::vector<std::shared_ptr<SReportResults>> results;
        for (const auto& [code, key] : reportKinds) {
            // The entry is added even if the report type is not found, so a script that names the
            // key meets an empty dictionary and not a missing one.
            auto r = std::make_shared<SReportResults>(key);
            if (CReportType* type = first ? first->FindReportType(code) : nullptr)
                type->GetResultValues(*r, k);
            results.push_back(std::move(r));
        }
        ReportResults.push_back(std::move(results));
    }
    // The pore distributions imported into the sample's report options, as the script reads
    // them with imported_pore_data(): boundaries and values under the distribution's name.
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    const CImportedPoreDataSetList* imported =
        options ? options->GetImportedPoreDataSets() : nullptr;
    // At most kMaxSets distributions are taken, and none without report options or an imported
    // list.
    const size_t n =
        imported ? std::min<size_t>(imported->GetCount(), CImportedPoreDataSetList::kMaxSets) : 0;
    for (size_t j = 0; j < n; ++j) {
        const CImportedPoreDataSet& set = imported->GetAt(j);
        auto r = std::make_shared<SReportResults>(CStr(u"imported data"));
        r->title = set.GetName();
        set.GetEdgeValues(r->x, r->y);
        ImportedData.push_back(std::move(r));
    }
}

namespace {

// Returns a new reference that the caller has to own. Single values become floats under their own
// names; a distribution, if there is one, is added last as the list [x, y] under its title.
PyObject* ResultsToDict(const SReportResults& r) {
    PyObject* d = PyDict_New();
    for (const auto& [key, value] : r.values) {
        CPyRef f(PyFloat_FromDouble(value));
        PyDict_SetItemString(d, key.c_str(), f.get());
    }
    if (!r.x.empty()) {
        CPyRef x(ToPyList(r.x)), y(ToPyList(r.y));
        CPyRef pair(Py_BuildValue("[OO]", x.get(), y.get()));
        CPyRef title(ToPyText(r.title));
        PyDict_SetItem(d, title.get(), pair.get());
    }
    return d;
}

// A null key or value means that an earlier conversion failed. It is reported as false here and
// never reaches PyDict_SetItem.
bool SetItem(PyObject* dict, PyObject* key, PyObject* value) {
    return key && value && PyDict_SetItem(dict, key, value) == 0;
}

}  // namespace

// Fills the dictionary the script reads its input from, and needs the interpreter lock like any
// use of the Python C API. Data set 0 goes under Isotherm, the others under Overlay with the keys
// 1, 2 and so on; ReportData and SampleInfo count from 0 and include the first set. After a false
// result the dictionary may be partly filled.
bool CPyScript::FillParameters(PyObject* params) {
    if (SampleData.size() != ReportResults.size()) return false;
    CPyRef overlays(PyDict_New()), reportData(PyDict_New()), sampleInfo(PyDict_New()),
        imports(PyDict_New());
    for (size_t k = 0; k < SampleData.size(); ++k) {
        const SData& d = *SampleData[k];
        auto mass = d.Numbers.find("sample mass");
        auto desc = d.Texts.find("sample description");
        CPyRef rel(ToPyList(d.RelPressures)), abs(ToPyList(d.AbsPressures)),
            qty(ToPyList(d.Quantities));
        CPyRef description(ToPyText(desc == d.Texts.end() ? CStr() : desc->second));
        // An isotherm is a list of eight items, which scripts read by position: relative
        // pressures, absolute pressures, quantities, adsorption count, warm and cold free space,
        // mass and description. The letter O adds a reference, so the local objects can let go of
        // theirs.
        CPyRef iso(Py_BuildValue("[OOOIdddO]", rel.get(), abs.get(), qty.get(), d.AdsorptionCount,
                                 d.WarmFreeSpace, d.ColdFreeSpace,
                                 mass == d.Numbers.end() ? 0.0 : mass->second, description.get()));
        if (!iso) return false;
        CPyRef key(PyLong_FromSize_t(k));
        if (k == 0) {
            if (PyDict_SetItemString(params, "Isotherm", iso.get()) < 0) return false;
        } else if (!SetItem(overlays.get(), key.get(), iso.get())) {
            return false;
        }
        CPyRef info(PyDict_New());
        for (const auto& [name, value] : d.Numbers) {
            CPyRef f(PyFloat_FromDouble(value));
            PyDict_SetItemString(info.get(), name.c_str(), f.get());
        }
        for (const auto& [name, value] : d.Texts) {
            CPyRef t(ToPyText(value));
            PyDict_SetItemString(info.get(), name.c_str(), t.get());
        }
        if (!SetItem(sampleInfo.get(), key.get(), info.get())) return false;
        CPyRef reports(PyDict_New());
        for (const auto& r : ReportResults[k]) {
            CPyRef name(ToPyText(r->name));
            CPyRef values(ResultsToDict(*r));
            if (!SetItem(reports.get(), name.get(), values.get())) return false;
        }
        if (!SetItem(reportData.get(), key.get(), reports.get())) return false;
    }
    for (size_t j = 0; j < ImportedData.size(); ++j) {
        // Imported distributions are numbered from 1, unlike the data sets.
        CPyRef key(PyLong_FromSize_t(j + 1));
        CPyRef values(ResultsToDict(*ImportedData[j]));
        if (!SetItem(imports.get(), key.get(), values.get())) return false;
    }
    return PyDict_SetItemString(params, "Overlay", overlays.get()) == 0 &&
           PyDict_SetItemString(params, "ReportData", reportData.get()) == 0 &&
           PyDict_SetItemString(params, "SampleInfo", sampleInfo.get()) == 0 &&
           PyDict_SetItemString(params, "Import", imports.get()) == 0;
}

}  // namespace ZEveZad

// The constructor registers the descriptions, so a call here does that as well as making the
// object.
std::unique_ptr<ZEveZad::CUDRType> MakeUserDefinedReportType() {
    return std::make_unique<ZEveZad::CUDRType>();
}
