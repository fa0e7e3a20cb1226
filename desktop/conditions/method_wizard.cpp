/*
 * Builds a new method from the wizard's answers. The model turns material, adsorptive kind and
 * checked results into degas steps, a pressure table and a report plan, while Finish drives the
 * document side through choosing a name, creating, filling, saving and opening. CMethodFileSide
 * does these steps on a real file, and its FillMethod calls back into the model for the contents.
 * The steps share the chosen file and the open method object, so they must run in that order.
 */
#include "desktop/conditions/method_wizard.h"

#include <cmath>
#include <cstdio>

#include "desktop/core/formatted_value.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"

// Adds a segment from where the last row ends, or from 0 in an empty table, up to p. Because each
// start comes from the row before, the order of calls shapes the table.
bool AddPressurePoint(CPressureTable& table, double p, double step, double dose,
                      uint16_t interval) {
    const auto& rel = DPressureRel::Formatter();
    double start = 0;
    if (table.GetRowCount() > 0) {
        start = table.GetAt(static_cast<uint16_t>(table.GetRowCount() - 1)).ValueAt(1);
        // Compared as displayed, so two targets that look the same to the user don't make a
        // segment of no length.
        if (rel.RoundToDisplayPrecision(start) == rel.RoundToDisplayPrecision(p)) return false;
    }
    table.AppendSegment(start, p, step, dose, interval);
    return true;
}

// Fills an empty table with one segment from 0 to 0.3 in steps of 0.05. False means that the table
// already had rows and was left alone.
bool GiveDefaultTargets(CPressureTable& table) {
    if (table.GetRowCount() > 0) return false;
    return AddPressurePoint(table, 0.3, 0.05, 0, 10);
}

bool AddDegasStep(CDegasTable& table, double soakTemp, double rampRate, uint16_t soakMinutes) {
    if (table.Count >= CDegasTable::kMaxSteps) return false;
    CDegasTableEntry& e = table.Entries[table.Count];
    // Setting Count to 0 doesn't clear the entries, so a reused slot can still hold an earlier
    // step's values until this call.
    e.SetDefaults();
    // The fraction is cut off, not rounded: 90.7 becomes 90.
    e.SoakTemp = std::trunc(soakTemp);
    e.BXRampRate = rampRate;
    e.StepSoakTime = soakMinutes;
    ++table.Count;
    return true;
}

// An index out of range selects no material. The soak temperature is set anew on each call, so a
// value entered earlier is lost when a material is selected.
void CGasMethodWizardModel::SelectMaterial(int material) {
    m_material = (material >= 0 && material < kMaterialCount) ? material : kNoMaterial;
    SoakTemperature = m_material == 3 ? 190.0 : m_material == 6 ? 40.0 : 300.0;
}

void CGasMethodWizardModel::SetAdsorptiveKind(int kind) {
    m_kind = kind;
}

// The choices depend on the material, and for material 0 also on the gas: krypton leaves choice 1
// alone. No material offers nothing, so Validate then fails.
std::vector<int> CGasMethodWizardModel::OfferedChoices() const {
    switch (m_material) {
        case 0:
            return m_kind == kAdsorptiveKr ? std::vector<int>{1} : std::vector<int>{1, 3, 4, 5};
        case 1:
            return {1, 2, 3, 4, 5};
        case 2:
        case 3:
        case 5:
            return {0, 1, 2, 3, 4, 5};
        case 4:
            return {1, 2};
        case 6:
            return {1};
        default:
            return {};
    }
}

// A mark counts only while its choice is offered. Choice 0 marked under material 2 reads as
// unchecked under material 4, though the mark itself is kept and counts again on return.
bool CGasMethodWizardModel::IsResultChecked(int n) const {
    if (n < 0 || n >= kChoiceCount) return false;
    for (int offered : OfferedChoices())
        if (offered == n) return m_checked[static_cast<size_t>(n)];
    return false;
}

bool CGasMethodWizardModel::Validate(IMethodDocumentSide& side) const {
    for (int n = 0; n < kChoiceCount; ++n)
        if (IsResultChecked(n)) return true;
    side.WarnNoResult();
    return false;
}

bool CGasMethodWizardModel::Finish(IMethodDocumentSide& side) const {
    // No file has been made yet, so there is nothing to discard.
    if (!side.ChooseNewMethodFile()) return false;
    if (!side.CreateMethod()) {
        side.WarnCannotCreate();
        return false;
    }
    if (!side.FillMethod(*this) || !side.SaveMethod()) {
        // Nothing is left behind, and the wizard says so instead of closing as if it had worked.
        side.DiscardMethod();
        side.WarnCannotCreate();
        return false;
    }
    // Only a method that exists uses up a sample ID.
    side.AdvanceSampleIdSequence();
    if (!side.OpenMethodEditor()) {
        // The method is saved whole: it stays for the user to open later, and the warning names
        // its file. The wizard has done its part and closes.
        side.ReleaseMethod();
        side.WarnCannotCreate();
    }
    return true;
}

// Rebuilds the table from its start. Materials 2 and 5 get an hour at 90 before eight hours at the
// chosen temperature, material 4 ten minutes at 25 before an hour, and the others a single
// one-hour step.
void CGasMethodWizardModel::SetupDegasConditions(CDegasTable& table) const {
    table.Count = 0;
    const double t = SoakTemperature;
    if (m_material == 2 || m_material == 5) {
        AddDegasStep(table, 90, 10, 60);
        AddDegasStep(table, t, 10, 480);
    } else if (m_material == 4) {
        AddDegasStep(table, 25, 10, 10);
        AddDegasStep(table, t, 10, 60);
    } else {
        AddDegasStep(table, t, 10, 60);
    }
}

// Targets are added in rising order, then falling for desorption, since each segment starts at the
// end of the last. Several choices can ask for the same target; the joined conditions add it once.
void CGasMethodWizardModel::SetupAnalysisConditions(CGasAdsAnalysisCond& cond) const {
    cond.SetDefaults();
    cond.AbsolutePressure = 0;
    CPressureTable& t = cond.PressureTable;
    t.Resize(0);
    const int m = m_material;
    auto c = [this](int n) { return IsResultChecked(n); };
    auto endRows = [&t] {
        for (double p : {0.99, 0.995, 0.998}) AddPressurePoint(t, p, 0, 0, 10);
    };
    bool krypton = false;
    if (m == 0 || m == 4 || m == 6) {
        // For these materials krypton replaces all choices by one run up to 0.25 and also
        // suppresses the desorption targets below.
        if (m_kind == kAdsorptiveKr) {
            krypton = true;
            AddPressurePoint(t, 0.25, 0.05, 0, 10);
        } else {
            // With choice 4 alone the targets are 0.01, 0.025, 0.3, 0.9, 0.95, 0.99, 0.995 and
            // 0.998.
            if (c(4)) {
                AddPressurePoint(t, 0.01, 0, 0, 10);
                AddPressurePoint(t, 0.025, 0, 0, 10);
            }
            if (c(1) || c(4)) AddPressurePoint(t, 0.3, 0.05, 0, 10);
            if (c(2)) AddPressurePoint(t, 0.7, 0.05, 0, 10);
            if (c(4)) AddPressurePoint(t, 0.9, 0.05, 0, 10);
            if (c(3) || c(4)) {
                AddPressurePoint(t, 0.95, 0, 0, 10);
                endRows();
            }
        }
    } else if (m == 1) {
        if (c(2) || c(4)) AddPressurePoint(t, 0.05, 0.01, 0, 10);
        if (c(1) || c(2) || c(4)) AddPressurePoint(t, 0.3, 0.05, 0, 10);
        if (c(2) || c(4)) AddPressurePoint(t, 0.8, 0.05, 0, 10);
        if (c(3) || c(4)) {
            AddPressurePoint(t, 0.95, 0.05, 0, 10);
            endRows();
        }
    } else if (m == 2 || m == 3 || m == 5) {
        if (c(0)) {
            AddPressurePoint(t, 0.001, 0, m == 3 ? 10.0 : 3.0, 45);
            AddPressurePoint(t, 0.01, 0.001, 0, 10);
        }
        if (c(1) || c(2) || c(4)) {
            AddPressurePoint(t, 0.1, 0.01, 0, 10);
            AddPressurePoint(t, 0.3, 0.05, 0, 10);
        }
        if (c(2) || c(4)) AddPressurePoint(t, 0.8, 0.05, 0, 10);
        if (c(4)) AddPressurePoint(t, 0.95, 0.05, 0, 10);
        if (c(3) || c(4)) endRows();
    }
    if (m < kMaterialCount && !krypton && c(5)) {
        // If adsorption ended at 0.998, AddPressurePoint drops the first target here and
        // desorption starts with 0.995. With choice 5 alone the table is still empty, and the
        // first segment runs from 0 to 0.998.
        for (double p : {0.998, 0.995, 0.99, 0.95, 0.9}) AddPressurePoint(t, p, 0, 0, 10);
        AddPressurePoint(t, 0.1, 0.05, 0, 10);
    }

    cond.Preparation.EvacuationRate = Morphology == 0 ? 10 : 50;
    if (m == 2 || m == 3 || m == 5) {
        cond.FreeSpace.Type = 2;
    } else if (m < kMaterialCount) {
        cond.FreeSpace.Type = 0;
        cond.FreeSpace.MeasuredSwitch = 1;
    }
    cond.Backfill.BackfillGas = CStr(u"N2");
    // Po: calculated from the saturation-pressure table for krypton, measured at each point
    // otherwise; the bath temperature follows from Po.
    cond.PoAndT.poOption = m_kind == kAdsorptiveKr ? 2 : 5;
    cond.PoAndT.temperatureOption = 1;
}

// Codes 100 and 102 are selected whatever is checked. Choice 0 adds two reports and choice 3 none;
// choices 1 and 4 together give 100, 102, 103, 106.
std::vector<uint16_t> CGasMethodWizardModel::ReportSelection() const {
    std::vector<uint16_t> codes = {100, 102};
    const std::pair<uint16_t, int> byChoice[] = {{103, 1}, {105, 2}, {106, 4},
                                                 {107, 5}, {108, 0}, {118, 0}};
    for (const auto& [code, choice] : byChoice)
        if (IsResultChecked(choice)) codes.push_back(code);
    return codes;
}

SMethodReportPlan CGasMethodWizardModel::ReportPlan() const {
    SMethodReportPlan plan;
    plan.reports = ReportSelection();
    plan.carbonBlackThickness = m_material == kCarbonBlack;
    plan.hkGeometry = m_material == 5 ? 0 : 1;
    plan.hkParameterSet = m_material == 5 ? 2 : 1;
    plan.dftModelName = m_material == 5 ? "Carbon Slit" : "Tarazona";
    return plan;
}

namespace {
// A local static is built on first use, so a registration made during the start-up of another
// source file already finds it constructed.
MethodReportSetup& ReportSetup() {
    static MethodReportSetup setup;
    return setup;
}
}  // namespace

// A later registration replaces the earlier one. With none, FillMethod leaves the report options
// as they were created.
void RegisterMethodReportSetup(MethodReportSetup setup) {
    ReportSetup() = std::move(setup);
}

// ---- the document side over files ----

CMethodFileSide::CMethodFileSide(CFileManager& manager, CStr folder)
    : m_manager(manager), m_folder(std::move(folder)) {}

CMethodFileSide::~CMethodFileSide() = default;

bool CMethodFileSide::ChooseNewMethodFile() {
    // The first free "NewMethodNNN.MTH" of the folder; a name is never reused while its file
    // exists, so a method is never written over another.
    std::string folder = m_folder.ToUtf8();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Tries 001 to 999; if all of them exist the result is false and m_file is unchanged.
    for (int n = 1; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "NewMethod%03d.MTH", n);
        CFileSpec candidate(CStr::FromUtf8(folder + name));
        if (!candidate.FileExists()) {
            m_file = candidate;
            return true;
        }
    }
    return false;
}

bool CMethodFileSide::CreateMethod() {
    m_method = std::make_unique<CGasAdsSample>(&m_manager, m_file, kAccessExclusive, nullptr,
                                               kSubsetMethod);
    if (m_method->IsComplete()) return true;
    // An incomplete object is dropped at once, so a non-null m_method means that creation
    // succeeded.
    m_method.reset();
    return false;
}

// False at any point makes Finish discard the whole method, so a partly filled one is never saved.
bool CMethodFileSide::FillMethod(const CGasMethodWizardModel& wizard) {
    auto* cond =
        m_method ? dynamic_cast<CGasAdsAnalysisCond*>(m_method->GetPart(kSubsetAnalysisConditions))
                 : nullptr;
    if (!cond) return false;
    // Starts with SetDefaults, so it has to come before the gas data is copied in.
    wizard.SetupAnalysisConditions(*cond);
    // Copies an adsorptive file's data into a part; a file that cannot be read fails the method.
    auto copy = [this](const CFileSpec& from,
                       std::initializer_list<qvx::CGasAdsAdsorptiveData*> into) {
        // An empty file name is no error: the part keeps the data it has.
        if (from.IsEmpty()) return true;
        qvx::CGasAdsAdsorptiveData source(&m_manager, from, kAccessSharedRead, 320, CStr(u"N2"));
        if (!source.IsOpen()) return false;
        for (qvx::CGasAdsAdsorptiveData* part : into) part->Data().Assign(source.Data());
        return true;
    };
    if (!copy(analysisAdsorptive, {&cond->AdsorptivePart(320)})) return false;
    if (!copy(nitrogen,
              {&cond->AdsorptivePart(334), &cond->AdsorptivePart(335), &cond->AdsorptivePart(336)}))
        return false;
    // Po's saturation data is taken from part 336, which the copy above has just filled. Without a
    // nitrogen file the Po group is left as it is.
    if (!nitrogen.IsEmpty()) {
        const qvx::CGasAdsAdsorptiveData& n2 = cond->AdsorptivePart(336);
        cond->PoAndT.psatGasName = n2.GetAdsorptiveName();
        cond->PoAndT.psatGasDescription = n2.GetDescription();
        cond->PoAndT.psatVsT = n2.Data().psatVsT;
        cond->PoAndT.psatManifoldPressure = n2.Data().manifoldPressure;
    }
    // A method without a degas table is accepted and simply gets no steps, whereas carbon black
    // below insists on the sample information, as its density must be stored.
    if (auto* degas = dynamic_cast<CDegasCond*>(m_method->GetPart(kSubsetDegasConditions));
        degas && degas->DegasTable)
        wizard.SetupDegasConditions(*degas->DegasTable);
    // New samples made from the method name their files in the program's sample folder, not in
    // whatever folder the default sample last used.
    if (auto* ids = dynamic_cast<NewSampleIDControl*>(m_method->GetPart(kSubsetSampleIdControl)))
        ids->ResetFolder();
    if (wizard.GetMaterialIndex() == CGasMethodWizardModel::kCarbonBlack) {
        auto* info =
            dynamic_cast<CSampleInformationBase*>(m_method->GetPart(kSubsetSampleInformation));
        if (!info) return false;
        info->Mass.Density = CGasMethodWizardModel::kCarbonBlackDensity;
    }
    if (const MethodReportSetup& setup = ReportSetup()) {
        CCoordSubset* reports = m_method->GetPart(kSubsetReportOptions);
        if (!reports || !setup(*reports, wizard.ReportPlan())) return false;
    }
    return true;
}

bool CMethodFileSide::SaveMethod() {
    return m_method && m_method->Create(CFileSpec());
}

bool CMethodFileSide::OpenMethodEditor() {
    // Without an openInEditor callback a saved method counts as opened, so Finish gives no warning
    // and the object stays held.
    return m_method && (!openInEditor || openInEditor(*m_method));
}

void CMethodFileSide::ReleaseMethod() {
    m_method.reset();
}

void CMethodFileSide::DiscardMethod() {
    // Released before the removal because the object was opened with exclusive access, and a file
    // still open can refuse deletion.
    m_method.reset();
    if (m_file.FileExists()) std::remove(m_file.GetFullPath().ToUtf8().c_str());
}

void CMethodFileSide::AdvanceSampleIdSequence() {
    if (advanceSampleId) advanceSampleId();
}

void CMethodFileSide::WarnCannotCreate() {
    // The text takes the full path, so the user learns which file is concerned, also when the
    // method was saved but its editor didn't open.
    RecordsLog::ShowWarning(CStr(LoadFormat(1397) % m_file.GetFullPath().ToWide()));
}

void CMethodFileSide::WarnNoResult() {
    RecordsLog::ShowWarningId(8294);
}
