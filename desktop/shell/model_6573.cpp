#include "desktop/shell/model_6573.h"

#include <QDir>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/condition_groups.h"
#include "desktop/conditions/method_wizard.h"
#include "desktop/conditions/method_wizard_window.h"
#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/conditions/pt_cond_editor.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/views/manual_control_view.h"
#include "desktop/core/base_units.h"
#include "desktop/editors/report_editors.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_meta.h"
#include "desktop/gas/gas_report.h"
#include "desktop/gas/gas_startup.h"
#include "desktop/instrument/dialogs/inst_dialogs.h"
#include "desktop/prep/editors/hlv_step_editors.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/prep/scr_script_hlv.h"
#include "desktop/python/editors/udr_editor.h"
#include "desktop/python/editors/udr_file_form.h"
#include "desktop/python/udr_file.h"
#include "desktop/python/udr_register.h"
#include "desktop/python/udr_type.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_sample_hooks.h"
#include "desktop/report/table_builder.h"
#include "desktop/reportdialogs/imported_data_dialog.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/reportdialogs/report_dialogs.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reportdialogs/surface_area_dialog.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/editors/referenced_files.h"
#include "desktop/sample/editors/sample_editors.h"
#include "desktop/sample/editors/sample_record.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
// The service-test sample's headers name parameters after a word Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#pragma pop_macro("signals")
#include "desktop/scripts/service/scr_sample_document.h"
#include "desktop/scripts/service/service_file_commands.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_script_base.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/settings_dialogs.h"

const std::vector<SModelFileType>& ModelFileTypes() {
    // Ascending subset id: Save As offers the types in this order.
    static const std::vector<SModelFileType> types = {
        {300, kSubsetSample, u"*.SMP", true, true, true},
        {300, kSubsetAnalysisConditions, u"*.ANC", false, false, true},
        {300, kSubsetReportOptions, u"*.RPO", false, false, false},
        {300, qvx::CGasAdsAdsorptiveData::kSubsetId, u"*.ADP", false, false, true},
        {300, kSubsetMethod, u"*.MTH", false, true, true},
        {300, CUDRFile::kSubsetId, u"*.PYRPT", false, false, true},
        {300, kSubsetDegasConditions, u"*.DEG", false, false, false},
    };
    return types;
}

namespace {
// File kinds of the directory table, by their codes: where methods, degas conditions and sample
// tubes are kept.
constexpr int32_t kFileKindDegas = 2;
constexpr int32_t kFileKindMethod = 3;
constexpr int32_t kFileKindTube = 8;

// The report types of a sample's report options as its extra forms see them: each type's
// interactive editors, named after the type, open as a view of the sample's container over data
// sets built on the sample, so what they change is the sample's own report options.
std::vector<SExtraFormReportType> SampleReportFormTypes(CGasAdsSample& sample) {
    std::vector<SExtraFormReportType> types;
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    if (!options) return types;
    const CReportTypeList& list = options->GetReportList();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i));
        if (!type) continue;
        SExtraFormReportType form;
        form.code = type->GetReportTypeCode();
        const QString title = type->GetTitle().ToQString();
        const int count = type->GetInteractiveGraphCount();
        for (int n = 0; n < count; ++n)
            form.editorNames.push_back(count == 1 ? title
                                                  : QStringLiteral("%1 %2").arg(title).arg(n + 1));
        form.open = [&sample, options, type](CContainer* container, const SExtraFormReportType&,
                                             int local) {
            if (!container) return false;
            // The container owns the view; the view owns the editor the report type makes in it.
            auto* view = new CInteractiveReportView(container, &sample);
            auto sets =
                std::make_shared<CGasAdsReportGen>(&sample, options, nullptr, sample.GetHub());
            if (type->OpenInteractiveEditor(view->HostWindow(), nullptr, std::move(sets), local) &&
                view->HostedEditor())
                return true;
            delete view;
            return false;
        };
        types.push_back(std::move(form));
    }
    return types;
}

// The forms of the model's documents in the main window's containers: a sample (a method, the
// default sample) shows its simple, full and extra forms; the analysis conditions and the
// adsorptive their own editors; the other kinds the plain form.
std::unique_ptr<IContainerRecord> ModelContainerForms(CCoordSubset& record) {
    // A service-test file (or its conditions on their own) shows the script library's forms.
    if (auto forms = MakeScrContainerForms(record)) return forms;
    // A user report file shows its report options and the settings its scripts declared.
    if (auto forms = MakeUDRFileForms(record)) return forms;
    if (auto* sample = dynamic_cast<CGasAdsSample*>(&record)) {
        SSimpleSampleContext context;
        context.hub = sample->GetHub();
        if (CFileSubsystem* files = GetFileSubsystem()) {
            context.showDegasConditions = files->m_showDegasConditions != 0;
            // The sample's file choices list the program's folders of each kind, through the
            // file manager's caches (descriptions and families without opening every file):
            // without them the method choice offered only the default sample.
            // Methods are listed from their own folder and from the sample folder, where the
            // new-method wizard writes the methods it makes.
            context.methodFolders = {files->GetTypeDirectory(kFileKindMethod).ToQString()};
            const QString sampleFolder = files->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
            if (QDir(sampleFolder) != QDir(context.methodFolders.front()))
                context.methodFolders.push_back(sampleFolder);
            context.degasFolders = {files->GetTypeDirectory(kFileKindDegas).ToQString()};
            context.tubeFolders = {files->GetTypeDirectory(kFileKindTube).ToQString()};
            if (CCoordSubset* def = files->GetDefaultDocument(sample->GetSubsetId()))
                context.defaultMethodPath = def->GetFileSpec().GetFullPath().ToQString();
            context.family = files->GetDefaultFamily(kSubsetSample).ToQString();
            context.sharedSource =
                std::make_shared<CFileManagerPickSource>(files->GetFileManager());
            context.source = context.sharedSource.get();
        }
        return std::make_unique<CSampleContainerRecord>(*sample, context, &SampleReportFormTypes,
                                                        IsOptionKeySet(kOptionBasicReports));
    }
    if (dynamic_cast<CGasAdsAnalysisCond*>(&record) != nullptr) {
        return std::make_unique<CCoordSubsetRecord>(record, [](CCoordSubset& doc, CContainer* c) {
            auto& cond = static_cast<CGasAdsAnalysisCond&>(doc);
            new CGasAdsAnalysisCondEditor(kCondEditorTemplate, c, cond, cond.GetHub(),
                                          cond.GetFileSpec().GetFullPath().ToQString());
            return true;
        });
    }
    if (dynamic_cast<qvx::CGasAdsAdsorptiveData*>(&record) != nullptr) {
        // The adsorptive builds its editor in the container it is given.
        return std::make_unique<CCoordSubsetRecord>(
            record, [](CCoordSubset& doc, CContainer* c) { return doc.EditDialog(c) != 0; });
    }
    return nullptr;
}
}  // namespace

void RegisterModelServices(const CStr& userData) {
    static bool registered = false;
    // The document kinds: a kind already registered stays as it is. The conditions come after
    // the sample's parts, whose conditions part they replace.
    qvx::StartGasLibrary({userData, [](int n) { return IsOptionKeySet(n); }});
    RegisterSampleEditors();
    // The report headers name the user the program runs for, as it is at each report.
    ReportHeaderFiller::SetUserNameSource(
        []() { return CStr::FromQString(CAccountInfo::Instance().GetUserDisplayName()); });
    RegisterAnalysisCondDocType();
    RegisterAnalysisCondSamplePart();
    // Every sample's report options offer the catalogue's report types; the selections of report
    // types the program does not offer are kept byte for byte, so samples written by a fuller
    // program keep them through a save here.
    // The user-defined Python report lives above the catalogue's library: it joins by its maker.
    RegisterCatalogueReportType(
        "CUDRType", [] { return std::unique_ptr<CReportTypeBase>(MakeUserDefinedReportType()); });
    RegisterUDREditors();
    RegisterUDRDocumentKind();
    // The report types' own option pages come from the editors' library.
    RegisterReportEditors();
    // The basic report set (flag 14) keeps its other meanings, but the user-defined Python report
    // stays in the catalogue: analysts pick it in a sample's report options like any other type.
    RegisterReportTypeCatalogue(false);
    RegisterReportDialogs();
    // Stopping the gas library drops its report page factory: it comes back with each start.
    qvx::RegisterGasReportBuilders<COptionTableBuilder, CTabularTableBuilder, CReportTypeData,
                                   CReportModel, CReportDataItemBase>();
    // The report library lends the sample its interactive editors, the import of older files
    // and ".HIsh" files, the new-method wizard its report plan and the simple form its compact
    // report options editor.
    RegisterReportSampleHooks();
    // The full form of a sample shows the conditions' and the report options' own editors.
    RegisterFullFormPartEditor(kSubsetAnalysisConditions, [](CContainer* container,
                                                             CGasAdsSample& sample) {
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        if (!cond || !container) return false;
        new CGasAdsAnalysisCondEditor(kCondEditorTemplate, container, *cond, sample.GetHub(),
                                      sample.GetFileSpec().GetFullPath().ToQString());
        return true;
    });
    RegisterFullFormPartEditor(
        kSubsetReportOptions, [](CContainer* container, CGasAdsSample& sample) {
            auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
            if (!options || !container) return false;
            new CGasAdsReportOptEditor(container, *options, sample.GetHub(),
                                       sample.GetFileSpec().GetFullPath().ToQString());
            return true;
        });
    SetContainerFormsMaker(&ModelContainerForms);
    if (registered) {
        return;
    }
    registered = true;
    qvx::RegisterAnalysisBackfDescription(&CGasAdsAnalysisBackf::BackfillSwitch,
                                          &CGasAdsAnalysisBackf::TerminalBackfill,
                                          &CGasAdsAnalysisBackf::BackfillGas);
    RegisterAnalysisCondTemplates();
    RegisterConditionsCompactEditor([](int n) { return IsOptionKeySet(n); });
    // The simple sample form shows the conditions through their compact editor.
    RegisterSimplePartEditor(
        kCtlSimpleConditions,
        [](CMMIEditor& view, CGasAdsSample& sample, unsigned controlId) -> CSubEditor* {
            auto* cond =
                dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
            return cond ? CreateAnlCondNoviceSubEditor(*cond, &view, controlId) : nullptr;
        });
    RegisterPressureOptTemplate();
    RegisterReportOptionsTemplates();
    RegisterReportDestTemplates();
    RegisterSurfaceAreaTemplate();
    RegisterImportedDataTemplate();
    RegisterAnalysisTemplates();
    RegisterInstrumentDialogs();
    RegisterScriptLibrary();
    RegisterServiceTests();
    RegisterScriptReports();
    // A service test's script goes to its instrument as the steps' byte code. The vacuum degas
    // unit's steps write their microsteps only into the unit's own buffer: in the analyzer's they
    // would leave nothing but the step markers, and the unit would run an empty script.
    SetScriptByteCodeWriter([](CScrAnlScript& script, uint32_t capacity, const CStr& boot) {
        script.SetBootBlockVersion(boot);
        const auto write = [&script](CScrScriptBase& buffer) {
            SScrWrittenScript written;
            written.tableCount = script.WriteScript(buffer);
            written.bufferFull = buffer.IsBufferFull();
            written.tooManyTables = buffer.HasTooManyTables();
            written.bytes = buffer.TakeScript();
            return written;
        };
        if (script.GetKind() == 1) {
            CScrScriptHLV buffer(capacity);
            return write(buffer);
        }
        CScrScriptBase buffer(capacity);
        return write(buffer);
    });
    SetDefaultSampleFactory(
        [](CFileManager& manager, const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
            const bool fresh = !fileSpec.FileExists();
            auto* sample = new CGasAdsDefaultSample(&manager, fileSpec, mode);
            // The first default sample is what every new sample starts from: its conditions
            // get a table that runs.
            if (fresh) {
                GiveDefaultTargets(*sample);
                GiveShippedNitrogen(*sample);
                GiveDefaultReports(*sample);
            }
            return sample;
        });
}

void RegisterModelFileTypes(CMainFrameBase& frame) {
    for (const SModelFileType& t : ModelFileTypes()) {
        frame.RegisterFileType(t.family, t.subsetId, CStr(t.pattern), t.sampleNamed, t.secondFlag);
    }
    // The saturation-pressure adsorptive of the conditions saves as an adsorptive file.
    frame.SetFileTypePattern(qvx::CPsatAdsorptiveData::kId, CStr(u"*.ADP"));
}

void RegisterScriptFileTypes(CMainFrameBase& frame) {
    // The service-test files of a kind become known once its script steps are.
    SetScrFileTypeRegistrar([&frame](const SScrFileType& type) {
        frame.RegisterFileType(type.documentId, type.rootId, CStr(type.mask), false, false);
    });
    SetScrStepsSetHook(&RegisterScriptSampleFileTypes);
    InitAnalyzerScriptLibrary();
    InitHalviconScriptLibrary();
    RegisterHLVStepEditors();
}

void ReleaseScriptFileTypes() {
    SetScrStepsSetHook(nullptr);
    SetScrFileTypeRegistrar(nullptr);
}

void ReleaseModelServices() {
    SetContainerFormsMaker(nullptr);
    RegisterForeignIsothermReader(nullptr);
    ReportHeaderFiller::SetUserNameSource(nullptr);
    qvx::StopGasLibrary();
}

namespace {
// The general default document: the default sample.
CGasAdsSample* DefaultSample() {
    CFileSubsystem* files = GetFileSubsystem();
    auto* sample =
        files ? dynamic_cast<CGasAdsSample*>(files->GetDefaultDocument(kSubsetSample)) : nullptr;
    return sample && sample->IsOpen() ? sample : nullptr;
}

CStr Descriptions(CGasAdsSample& sample) {
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
    if (info == nullptr) {
        return CStr();
    }
    return info->GetDescription(1) + CStr(u"\n") + info->GetDescription(2) + CStr(u"\n") +
           info->GetDescription(3);
}
}  // namespace

bool AdvanceDefaultSampleId() {
    CGasAdsSample* sample = DefaultSample();
    if (sample == nullptr) {
        return false;
    }
    sample->MakeSampleId(true, CStr());
    return true;
}

NewSampleIDControl* DefaultSampleIdGenerator() {
    CGasAdsSample* sample = DefaultSample();
    return sample ? dynamic_cast<NewSampleIDControl*>(sample->GetPart(kSubsetSampleIdControl))
                  : nullptr;
}

QString ProposeNewSampleFile(const QString& folder) {
    NewSampleIDControl* generator = DefaultSampleIdGenerator();
    if (generator == nullptr) {
        return QString();
    }
    const CFileSpec file =
        generator->MakeNewSampleFileSpec(CStr::FromQString(folder), CStr(u"SMP"));
    return file.IsEmpty() ? QString() : file.GetFullPath().ToQString();
}

bool GiveDefaultTargets(CCoordSubset& record) {
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(&record);
    if (auto* sample = dynamic_cast<CGasAdsSample*>(&record))
        cond = dynamic_cast<CGasAdsAnalysisCond*>(sample->GetPart(kSubsetAnalysisConditions));
    return cond && GiveDefaultTargets(cond->PressureTable);
}

bool GiveShippedNitrogen(CGasAdsSample& sample) {
    CCoordSubset* conditions = sample.GetPart(kSubsetAnalysisConditions);
    CCoordSubset* adsorptive =
        conditions ? conditions->FindChild(qvx::CAdsorptiveDataSubset::kSubsetId) : nullptr;
    if (adsorptive == nullptr) return false;
    for (const qvx::SKnownAdsorptive& known :
         qvx::CKnownAdsorptives::Instance().Entries(qvx::GetAdsorptiveFolder())) {
        if (known.mnemonic == QLatin1String("N2"))
            return adsorptive->Open(known.fileSpec, kAccessSharedRead) != 0;
    }
    return false;
}

bool GiveDefaultReports(CGasAdsSample& sample) {
    CCoordSubset* options = sample.GetPart(kSubsetReportOptions);
    SMethodReportPlan plan;
    plan.reports = {kCodeBet};
    return options != nullptr && SetupMethodReportOptions(*options, plan);
}

namespace {
// Earlier releases of the sibling wrote its identifier without the dash.
const char16_t* const kRenamedModelFamily[2] = {u"6573S", u"6573-S"};
}  // namespace

void CheckOpenedModel(CContainer& container) {
    IContainerRecord* record = container.GetRecord();
    if (record == nullptr) return;
    // Family names are identifiers: compared exactly.
    if (record->GetFamily() == QString::fromUtf16(kRenamedModelFamily[0])) {
        record->SetFamily(QString::fromUtf16(kRenamedModelFamily[1]));
        container.SetModified(true);
    }
    CFileSubsystem* files = GetFileSubsystem();
    CCoordSubset* general = files ? files->GetDefaultDocument(0) : nullptr;
    CSubsetFile* generalFile = general ? general->GetRootFile() : nullptr;
    if (generalFile == nullptr) return;
    WarnIfIncompatibleModel(generalFile->GetAttribute(kAttrFamily),
                            CStr::FromQString(record->GetFamily()));
}

bool OpenSampleReferencedFile(CMainFrameBase& frame, const QString& file) {
    auto* sample = dynamic_cast<CGasAdsSample*>(StoreRecordOf(frame.GetActiveContainer()));
    if (!sample || !sample->HasFileType(CFileSpec(CStr::FromQString(file)))) return false;
    // The sample handles the file whatever comes of it: a cancelled selector or a sample
    // without adsorption points is no reason to open the table as a document.
    OpenReferencedSampleFile(sample, file, [&frame, sample](const QString& path) {
        // The sample's own report options: its BET and Langmuir report types give the areas
        // offered, over their own pressure ranges and point selections.
        GAD set(sample, dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions)));
        set.Fill();
        // The area typed in starts at its value class's default: 0 lies below its range and
        // would hold OK back whichever area is chosen.
        SurfaceAreaSelector rules =
            SurfaceAreaSelector::ForDataSet(set, DSurfaceArea::Formatter().GetDefault());
        SurfaceAreaSelectorDlg dialog(frame.window(), rules, set, sample->GetSampleState(), path);
        return dialog.RunModal();
    });
    return true;
}

bool PrepareOpenedSample(CShellDocument& document, bool fresh) {
    auto* record = dynamic_cast<CRecordDocument*>(&document);
    if (fresh && record && record->Record() &&
        dynamic_cast<CGasAdsAnalysisCond*>(record->Record()) != nullptr) {
        // New analysis conditions of their own start with a table that runs.
        return GiveDefaultTargets(*record->Record());
    }
    auto* sample = record ? dynamic_cast<CGasAdsSample*>(record->Record()) : nullptr;
    if (sample == nullptr || !sample->IsOpen()) {
        return false;
    }
    bool changed = false;
    if (fresh && sample->GetSubsetId() == kSubsetSample && AdvanceDefaultSampleId()) {
        sample->ResetToDefaultTemplate();
        changed = true;
    }
    if (sample->GetSubsetId() != kSubsetMethod) {
        // A method keeps its "$": each sample made from it gets its own ID.
        const CStr before = Descriptions(*sample);
        sample->ApplySampleId(CStr());
        changed = changed || Descriptions(*sample).Compare(before) != 0;
    }
    return changed;
}

void FindOpenSamplesIn(CMainFrameBase* frame) {
    if (!frame) {
        SetOpenSampleFinder(nullptr);
        return;
    }
    SetOpenSampleFinder([frame](const CFileSpec& file) -> CGasAdsSample* {
        return dynamic_cast<CGasAdsSample*>(
            StoreRecordOf(frame->FindOpenContainer(file.GetFullPath())));
    });
}

void RegisterUnitsCommand(CMainFrameBase* frame) {
    CBaseUnits& units = CBaseUnits::Instance();
    if (!frame) {
        units.SetSelectionDialogOpener(nullptr);
        return;
    }
    // The groups are appended: they are registered once for the program.
    if (units.GetSelectionGroups().empty()) {
        const std::vector<SUnitSelGroup> groups = CBaseUnits::StandardSelectionGroups();
        units.RegisterSelectionDialog(CBaseUnits::kSelectionTemplateId,
                                      static_cast<uint16_t>(groups.size()), groups.data());
    }
    InstallUnitSelectionDialog(frame);
    frame->MenuEvents().Subscribe(
        kEvMenuCommand, frame,
        [](zEvent*) {
            CBaseUnits::Instance().OnUnitsCommand();
            return 1;
        },
        kCmdUnits, kCmdUnits);
}

bool RunNewMethodWizard(CMainFrameBase& frame) {
    return OpenNewMethodWizard(
        [&frame](CGasAdsSample& method) {
            // The wizard holds the method exclusively until its window goes.
            frame.OpenWhenReleased(method.GetFileSpec().GetFullPath(), true);
            return true;
        },
        []() { AdvanceDefaultSampleId(); });
}

struct CServiceModeFollower::SObserver : COptionKeyNotify {
    void OnOptionKeyChanged(int index, int state) override {
        if (index == kOptionServiceMode) {
            SetServiceModeOn(state != 0);
        }
    }
};

CServiceModeFollower::CServiceModeFollower() : m_observer(std::make_unique<SObserver>()) {
    SetServiceModeOn(IsOptionKeySet(kOptionServiceMode));
}

CServiceModeFollower::~CServiceModeFollower() {
    m_observer.reset();
    SetServiceModeOn(false);
}
