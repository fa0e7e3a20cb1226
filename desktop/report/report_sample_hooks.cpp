/*
 * Connects the sample's parts and the report options to the code that imports older files, opens
 * sample editors and sets up new methods. RegisterReportSampleHooks hands the callbacks over, and
 * control then arrives through them. An older file's import fills the adsorptive, the conditions,
 * the report options and then the collected data, because later steps read what earlier ones
 * stored. A foreign file's values are copied into an isotherm object that also keeps the file, so
 * that the parts can draw on it afterwards. A step of the older import that fails adds to the
 * error text, and the remaining steps still run.
 */
#include "desktop/report/report_sample_hooks.h"

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/legacy_conditions.h"
#include "desktop/conditions/method_wizard.h"
#include "desktop/core/log.h"
#include "desktop/gas/adsorptive_import.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"
#include "desktop/report/foreign_data_file.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/file_pick_combo.h"

namespace {

// The file-type entry of the report-options files.
constexpr int32_t kFileTypeReportOptions = 4;
// Lock kind of the compact editors' file choice.
constexpr unsigned short kLockFileChoice = 3;
constexpr unsigned kTextPointsLeftOut = 1791;
constexpr uint16_t kSummaryCode = 100, kIsothermCode = 102;

// The adsorptive the older file names: the whole ".MGD" record carries its factors, "SI" a code
// of the first table, "SM" a code of the second with a hard-sphere diameter, "SK" a gas code.
void ImportAdsorptive(qvx::CAdsorptiveDataSubset& adsorptive, const SLegacyPartsInput& in,
                      CStr& errors) {
    // A negative code of an old file is beyond every table (empty names).
    const uint16_t code = in.gasCode < 0 ? UINT16_MAX : static_cast<uint16_t>(in.gasCode);
    switch (in.kind) {
        case ELegacyKind::kMgd:
            qvx::ImportAdsorptiveFactors(errors, in.record->Bytes(), adsorptive);
            break;
        case ELegacyKind::kSi:
            qvx::ImportAdsorptiveFromCodeA(errors, code, adsorptive);
            break;
        case ELegacyKind::kSm:
            qvx::ImportAdsorptiveFromCodeB(errors, code, in.adsorptiveValue, adsorptive);
            break;
        // This kind takes the raw gasCode and not the mapped one: 0 gives N2, 1 gives Kr, and any
        // other value, a negative one included, gives OTH.
        case ELegacyKind::kSk:
            qvx::ImportAdsorptiveByName(errors,
                                        CStr(in.gasCode == 0   ? u"N2"
                                             : in.gasCode == 1 ? u"Kr"
                                                               : u"OTH"),
                                        adsorptive);
            break;
        default:
            break;
    }
}

// The conditions block of each layout; stored target pressures are relative in records of kind
// 1, else they are divided by the saturation pressure.
void ImportConditions(CGasAdsAnalysisCond& cond, const SLegacyPartsInput& in, CStr& errors) {
    using namespace NLegacyConditions;
    // The ".MGD" conversion takes no such flag, as it reads the whole record; the other layouts
    // need it together with meanPo to interpret their pressures.
    const bool relative = in.recordKind == 1;
    bool ok = true;
    switch (in.kind) {
        case ELegacyKind::kMgd:
            ok = ConvertLegacyForm1(cond, in.record->Bytes());
            break;
        case ELegacyKind::kSi: {
            bool skipped = false;
            ok = ConvertLegacyForm5(cond, in.conditionsBlock, relative, in.meanPo, skipped,
                                    static_cast<uint16_t>(in.gasCode), in.conditionsByte);
            // The note on left-out points is added only when the conversion succeeded. A failed
            // one gets the message about damaged conditions below instead, so the user never sees
            // both.
            if (ok && skipped)
                errors.Append(CStr::CStrFromResource(kTextPointsLeftOut)).Append(CStr(u"\r\n"));
            break;
        }
        case ELegacyKind::kSm:
            // Free spaces of 0 in the block keep the conditions' current values.
            ok = ConvertLegacyForm4(cond, in.conditionsBlock, relative, in.meanPo);
            break;
        case ELegacyKind::kSk:
            ok = ConvertLegacyForm3(cond, in.conditionsBlock, relative, in.meanPo);
            break;
        default:
            break;
    }
    // A failure is reported as text and not returned, so the caller goes on to the report options.
    // A kind without a case leaves ok true and adds nothing.
    if (!ok)
        errors.Append(
            CStr(u"The analysis conditions of the imported file are damaged; the defaults are "
                 u"kept.\r\n"));
}

// Picks the report layout by file kind: the ".MGD" record is read whole, while the other kinds
// pass their title and report block separately, with the adsorptive's name. SI and SK files share
// one layout. The name is empty when the sample has no conditions part to take it from.
void ImportReportOptions(CReportOptionsBase& options, const SLegacyPartsInput& in,
                         const CStr& adsorptive, CStr& errors) {
    bool ok = true;
    switch (in.kind) {
        case ELegacyKind::kMgd:
            ok = options.ImportOldLayout1(errors, *in.record);
            break;
        case ELegacyKind::kSm:
            ok = options.ImportOldLayout2(errors, in.reportTitle, CLegacyRecord(in.reportBlock),
                                          adsorptive);
            break;
        case ELegacyKind::kSi:
        case ELegacyKind::kSk:
            ok = options.ImportOldLayout3(errors, in.reportTitle, CLegacyRecord(in.reportBlock),
                                          adsorptive);
            break;
        default:
            break;
    }
    if (!ok)
        errors.Append(
            CStr(u"The report settings of the imported file are damaged; the defaults are "
                 u"kept.\r\n"));
}

// The collected data takes the conditions' Po and temperature and free-space settings and the
// adsorptive's gas data, as when a sample is opened.
void WireCollectedData(CGasAdsSample& sample, CGasAdsAnalysisCond& cond) {
    // A sample without collected data is left as it is.
    CGasAdsCollectedData* collected = sample.GetCollectedData();
    if (!collected) return;
    // The gas data comes from the adsorptive inside the conditions part, the same one
    // ImportAdsorptive filled, so both imports must have run before this point.
    qvx::CGasAdsAdsorptiveData& adsorptive =
        cond.AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId);
    SCollectedConditions c;
    c.poOption = cond.PoAndT.poOption;
    c.enteredPo = cond.PoAndT.po.GetValue();
    c.temperatureOption = static_cast<int16_t>(cond.PoAndT.temperatureOption);
    c.enteredTemperature = cond.PoAndT.bathTemperature.GetValue();
    c.ambientTemperature = cond.PoAndT.GetAmbientTemperature();
    c.freeSpaceType = cond.FreeSpace.Type;
    c.enteredAnalysisFreeSpace = cond.FreeSpace.EnteredAnalysis;
    c.enteredAmbientFreeSpace = cond.FreeSpace.EnteredAmbient;
    c.nonIdealityFactor = adsorptive.GetNonIdealityFactor();
    c.portVolume = 0;
    c.fpiFileName = adsorptive.GetFpiFileName();
    // This is a pointer to the adsorptive's own data and not a copy made here, unlike the numbers
    // above.
    c.gasData = &adsorptive.GetCompressibilityData();
    collected->ApplyAnalysisConditions(c, false);
}

// The parts' share of a foreign data file: the adsorptive by the file's gas, the conditions by
// the importer's record (free spaces, Po and bath temperature at the offsets the conditions read),
// the report options the isotherm and Langmuir reports.
struct SForeignFileIsotherm : SForeignIsotherm {
    // Owned here so that ImportPart can still read the file after ForeignIsothermFrom has
    // returned. ForeignIsothermFrom leaves it null when it is given no file, and ImportPart needs
    // it set.
    std::unique_ptr<CForeignDataFile> file;
    // Called with one part at a time and finds out by cast which share the part takes. A part of
    // another type is left alone and adds no error.
    void ImportPart(CCoordSubset& part, CStr& errors) override {
        if (auto* adsorptive = dynamic_cast<qvx::CAdsorptiveDataSubset*>(&part)) {
            qvx::ImportAdsorptiveFromForeignFile(
                errors, {file->m_gasName, file->m_molarMass, file->m_saturationComputed},
                *adsorptive);
        } else if (auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(&part)) {
            // Builds a record in memory so that the foreign file goes through the same kind of
            // converter as the older files. It starts as zeros, so every field not put below reads
            // as 0. The size of 456 leaves 8 bytes for the last value, at offset 448.
            qvx::CByteWriter record;
            record.PutZeros(kForeignRecordSize);
            record.PutAt(416, file->m_freeSpace1);
            record.PutAt(424, file->m_freeSpace2);
            record.PutAt(432, file->m_saturationPressure);
            record.PutAt(448, file->m_meanSampleTemperature);
            NLegacyConditions::ConvertLegacyForm2(*cond, record.Take());
        } else if (auto* options = dynamic_cast<CReportOptionsBase*>(&part)) {
            // The file's conditions flag says the run was measured against a saturation
            // pressure: relative pressures, and with them the isotherm's relative plots and
            // the BET report.
            qvx::CByteWriter record;
            // The record ends right after the highest pressure, the last field put into it. The
            // rest stays zero.
            record.PutZeros(CReportOptionsBase::kOldFamilyHighestPressureAt + sizeof(double));
            record.PutAt(CReportOptionsBase::kOldFamilyRelativeAt,
                         static_cast<uint8_t>(file->m_flag ? 1 : 0));
            // The Langmuir report fits up to the highest pressure the file reached.
            record.PutAt(CReportOptionsBase::kOldFamilyHighestPressureAt,
                         file->GetHighestPressure());
            options->ImportOldIsothermSettings(CLegacyRecord(record.Take()));
        }
    }
    static constexpr size_t kForeignRecordSize = 456;
};

// Gives one folder, or an empty list when no file subsystem exists.
std::vector<QString> ReportOptionsFolders() {
    std::vector<QString> folders;
    if (CFileSubsystem* files = GetFileSubsystem())
        folders.push_back(
            files->GetDirectoryInfoForType(kFileTypeReportOptions).GetBrowseLocation().ToQString());
    return folders;
}

}  // namespace

void ImportLegacySampleParts(CGasAdsSample& sample, const SLegacyPartsInput& in, CStr& errors) {
    // Nothing is imported without a record: the ".MGD" branches dereference it unchecked.
    if (!in.record) return;
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
    // Stays empty when the sample has no conditions part; the report options are still imported
    // then.
    CStr adsorptiveName;
    if (cond) {
        qvx::CGasAdsAdsorptiveData& adsorptive =
            cond->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId);
        ImportAdsorptive(adsorptive, in, errors);
        // Read only after ImportAdsorptive, so that the report options get the name of the
        // imported gas and not the one the sample had before.
        adsorptiveName = adsorptive.GetAdsorptiveName();
        ImportConditions(*cond, in, errors);
    }
    if (auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions)))
        ImportReportOptions(*options, in, adsorptiveName, errors);
    // Runs last because it copies values out of the conditions and the adsorptive. Run earlier, it
    // would give the collected data the settings from before the import.
    if (cond) WireCollectedData(sample, *cond);
}

std::unique_ptr<SForeignIsotherm> ForeignIsothermFrom(std::unique_ptr<CForeignDataFile> file) {
    auto iso = std::make_unique<SForeignFileIsotherm>();
    // Without a file the object goes back with the values it was constructed with.
    if (!file) return iso;
    iso->valid = file->IsValid();
    iso->errorText = file->GetErrorText();
    iso->pressures = file->m_pressures;
    iso->quantities = file->m_quantities;
    iso->ambientFreeSpace = file->m_freeSpace1;
    iso->analysisFreeSpace = file->m_freeSpace2;
    iso->saturationPressure = file->m_saturationPressure;
    iso->sampleTemperature = file->m_meanSampleTemperature;
    iso->manifoldTemperature = file->m_meanManifoldTemperature;
    // The move comes after the copies above, since file is null from here on. An invalid file is
    // kept too, along with its error text.
    iso->file = std::move(file);
    return iso;
}

bool SetupMethodReportOptions(CCoordSubset& part, const SMethodReportPlan& plan) {
    auto* options = dynamic_cast<CReportOptionsBase*>(&part);
    if (!options) return false;
    // Clears the options first, so that nothing selected earlier survives beside the plan's
    // reports.
    options->SetDefaults();
    CReportTypeList& list = options->GetReportList();
    CReportType* summary = options->FindReportType(kSummaryCode);
    if (summary) {
        options->SelectReport(kSummaryCode);
        // Turns off the summary flag of every report type in the list, so that only the plan's
        // reports, switched on in the last loop, appear in the summary. Entries that are not a
        // CReportType are passed over.
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i)))
                type->SetSummaryFlag(false);
    }
    if (CReportType* isotherm = options->FindReportType(kIsothermCode)) {
        isotherm->SetDefaults();
        options->SelectReport(kIsothermCode);
    }
    // Without a summary type the plan's reports are not selected at all, yet the result is true,
    // because the part was report options.
    if (!summary) return true;
    for (uint16_t code : plan.reports) {
        // Both were handled above. With plan codes 100, 102 and 105, only 105 goes on; going
        // through the steps below, code 100 would get its own summary flag set.
        if (code == kSummaryCode || code == kIsothermCode) continue;
        CReportType* type = options->FindReportType(code);
        if (!type) continue;
        // The reset must come before TakeMethodPlan, or it would wipe out what the plan has just
        // set.
        type->SetDefaults();
        type->TakeMethodPlan(plan);
        options->SelectReport(code);
        type->SetSummaryFlag(true);
    }
    return true;
}

// ---- the compact editor

CNoviceReportsSubEditor::CNoviceReportsSubEditor(CMMIEditor* view, CReportOptionsBase& options,
                                                 unsigned controlId, std::vector<QString> folders,
                                                 IFilePickSource* source)
    : CSubEditor(view),
      m_owner(view),
      m_options(options),
      m_name(options.GetDescription().ToQString()) {
    // The combo gets the address of m_name, so the name must live as long as the combo, and a
    // later change of m_name reaches the combo through that pointer.
    m_combo =
        new CFileSelectComboField(controlId, std::move(folders), &m_name, QStringLiteral("*.RPO"),
                                  true, m_options.GetFileFamily().ToQString(), source);
    AddField(m_combo);
    // The view may be null; the combo then works without being registered as a lock field.
    if (m_owner) m_owner->RegisterLockField(m_combo, kLockFileChoice);
    m_combo->Subscribe(kEvSelChanged, this, &CNoviceReportsSubEditor::OnFileSelected);
}

int CNoviceReportsSubEditor::OnFileSelected(zEvent*) {
    QString path;
    // An empty path is no choice and leaves the options alone. The event result is 1 either way.
    if (m_combo && m_combo->TrySelectedFile(path) && !path.isEmpty()) OnFileChosen(path);
    return 1;
}

bool CNoviceReportsSubEditor::OnFileChosen(const QString& path) {
    const CFileSpec fileSpec(CStr::FromQString(path));
    const bool ok = m_options.OpenChosenFile(fileSpec);
    if (!ok) {
        // A failed open may leave error code 0, which would say nothing to the user, so it is
        // shown as a file that was not found.
        const int32_t error = m_options.GetFileError();
        CLogMessage().ShowFileError(error ? error : kFileErrNotFound, fileSpec.GetFullPath());
    }
    // Taken again after a failure too, so that the combo goes back to the description of the
    // options still held. It must precede RefreshFields, which redraws from it.
    m_name = m_options.GetDescription().ToQString();
    if (m_owner) {
        m_owner->RefreshFields();
        // Only a file that was really read marks the sample as changed.
        if (ok) m_owner->SetModified(true);
    }
    return ok;
}

CNoviceReportsSubEditor* CreateNoviceReportsSubEditor(unsigned controlId,
                                                      CReportOptionsBase& options,
                                                      CMMIEditor& view) {
    return new CNoviceReportsSubEditor(&view, options, controlId, ReportOptionsFolders());
}

void RegisterReportSampleHooks() {
    RegisterLegacyPartsImporter(&ImportLegacySampleParts);
    RegisterInteractiveEditorOpener(
        [](CGasAdsSample& sample, QWidget* parent, void* context, int index) {
            return OpenSampleInteractiveEditor(sample, nullptr, parent, context, index,
                                               sample.GetHub());
        });
    RegisterForeignIsothermReader([](const CFileSpec& source) {
        return ForeignIsothermFrom(
            std::make_unique<CForeignDataFile>(source.GetFullPath().ToUtf8()));
    });
    RegisterMethodReportSetup(&SetupMethodReportOptions);
    RegisterSimplePartEditor(
        kCtlSimpleReports,
        [](CMMIEditor& view, CGasAdsSample& sample, unsigned controlId) -> CSubEditor* {
            // A sample without report options gets no compact editor: the result is null.
            auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
            return options ? CreateNoviceReportsSubEditor(controlId, *options, view) : nullptr;
        });
}
