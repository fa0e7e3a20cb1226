/*
 * Produces a sample's reports: it loads the data sets, collects what went wrong and writes one
 * section with a header for each selected output. CGasAdsReportGen holds the primary set at
 * position 0 and the overlay sets after it, and owns the overlay samples those sets point to.
 * ReportHeaderFiller writes the same header content for each section from the sample, its parts
 * and the options. Errors gather in m_runErrors during loading and checking, and go on a page of
 * their own before the other sections. Built without a model, the generator only loads data, which
 * is how the interactive editor uses it.
 */
#include "desktop/report/report_gen.h"

#include <QDateTime>
#include <QLocale>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/header_content.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/value_formats.h"

namespace {

// Header texts of a sample's pages.
enum EHeaderFillMessage : unsigned {
    kMsgSampleFileLabel = 2183,
    kMsgProgramSuffix = 2557,
    kMsgDate = 6864,
    kMsgTemperature = 6867,
    kMsgReportDate = 6870,
    kMsgThermalTranspiration = 6871,
    kMsgMass = 6872,
    kMsgWarmFreeSpace = 6873,
    kMsgColdFreeSpace = 6874,
    kMsgPo = 6930,
    kMsgColdFreeSpaceMeasured = 6940,
    kMsgAnalyzerModel = 6942,
    kMsgNotMeasured = 6690,
    kMsgNotePrefix = 1496,
    kMsgNoteIncomplete = 2549,
    kMsgNoteInterrupted = 6875,
    kMsgAdsorptive = 6865,
    kMsgCompleted = 6866,
    kMsgEquilibrationInterval = 6941,
    kMsgScanTime = 6911,
    kMsgSeconds = 1451,
    kMsgMinutes = 1452,
    kMsgAnalysisOperator = 3657,
    kMsgReportOperator = 3659,
    kMsgFreeSpaceMethod = 6937,
    kMsgDensity = 6900,
    kMsgEvacuationRate = 6921,
    kMsgWarmFreeSpaceMeasured = 8149,
    kMsgColdFreeSpaceMeasuredPair = 8150,
    kMsgEquilibration = 6876,
    kMsgLowPressureDose = 6877,
    kMsgNone = 6890,
    kMsgDegassed = 6901,
    kMsgStepTitle = 8325,
    kMsgSoakTempTitle = 8326,
    kMsgRampRateTitle = 8327,
    kMsgSoakTimeTitle = 8328,
    kMsgFillTemperature = 6255,
    kMsgFillSmoothing = 6455,
    kMsgFillNoRelative = 6453,
    kMsgPoMeasuredOutsideTable = 6975,
    kMsgNoteQuasiEntered = 6976,
    kMsgNoteDesorptionLeftOut = 6977,
};
constexpr uint16_t kStateIncomplete = 4;
// Feature options of the sample file's family that change the header.
constexpr int32_t kOptAnalyzerHeader = 1030;
constexpr int32_t kOptShowPortNumber = 1046;
// The equilibration and low-pressure dose come from the pressure table's rows.
constexpr int32_t kOptRowIntervals = 1047;
// The option flag that stamps operators' names into samples and headers.
constexpr unsigned kFlagOperatorNames = 8;
// File attributes that name a sample when its collected data does not.
constexpr uint16_t kAttrSampleName = 8;
constexpr uint16_t kAttrFileFamily = 0;

CStr GenMsg(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr CountText(int n) {
    CWideFormat f = MakeFormat(u"%d");
    f % n;
    return CStr(f);
}

CStr CountWithUnit(int n, unsigned unitId) {
    CWideFormat f = MakeFormat(u"%d %s");
    f % n % GenMsg(unitId).ToWide();
    return CStr(f);
}

// Why the collected data could not give their report data, by the recalculation's code.
CStr FillResultText(int code, CGasAdsSample* sample) {
    switch (code) {
        case kRecalcTemperatureBelowZero: {
            // The sample or its collected data may be absent; the message then shows a pressure of
            // zero.
            CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr;
            return FormatMessage(kMsgFillTemperature,
                                 DPoPress(cd ? cd->GetPo() : 0.0).FormatWithUnits(0));
        }
        case kRecalcSmoothingFailed:
            return FormatMessage(kMsgFillSmoothing, DPoPress().GetUnitsText());
        case kRecalcNoRelativePressures:
            return GenMsg(kMsgFillNoRelative);
        // Codes without a text of their own give an empty string.
        default:
            return CStr();
    }
}

// A free space is the gas the sample tube's free volume holds at one atmosphere, kept as cm3 STP
// (the analyzer's value per mmHg times 760): its unit says so, not a bare volume.
constexpr unsigned kMsgCm3Stp = 1163;
CStr FreeSpaceText(double value) {
    return DFreespaceVolume(value).FormatWithUnits(kMsgCm3Stp);
}

// One source serves all fillers. Being a static inside a function, it is built on first use and so
// is ready whenever SetUserNameSource is called.
std::function<CStr()>& UserNameSource() {
    static std::function<CStr()> source;
    return source;
}

}  // namespace

// The path is tried as given first, then its bare file name in the default folder, so a logo path
// from another folder can still be resolved. An empty result means there is no logo to show.
CStr ReportHeaderFiller::FindLogoFile(const CStr& logoFile, const CStr& defaultFolder) {
    if (logoFile.IsEmpty()) return CStr();
    CFileSpec given(logoFile);
    if (given.FileExists()) return given.GetFullPath();
    CFileSpec inFolder(defaultFolder + u"/" + given.GetFileName());
    return inFolder.FileExists() ? inFolder.GetFullPath() : CStr();
}

void ReportHeaderFiller::SetUserNameSource(std::function<CStr()> source) {
    UserNameSource() = std::move(source);
}

CStr ReportHeaderFiller::CurrentUserDisplayName() {
    // The first call returns the stored function and the second runs it. With no source set, the
    // USER environment variable gives the name, and it may be empty.
    if (UserNameSource()) return UserNameSource()();
    return CStr::FromQString(qEnvironmentVariable("USER"));
}

CStr ReportHeaderFiller::ProgramText(const CStr& applicationName) {
    CStr text = applicationName;
    const CStr suffix = GenMsg(kMsgProgramSuffix);
    if (!suffix.IsEmpty()) text.Remove(suffix);
    return text;
}

void ReportHeaderFiller::FillHeader(CReportHeaderData& header) const {
    if (m_options) {
        header.SetTitle(m_options->GetHeaderTitle());
        header.m_showTitle = m_options->IsHeaderTitleShown();
    }
    // The logo stays off until a file has been found and the header has accepted it; only then
    // does the option decide whether it is shown.
    header.m_showLogo = false;
    if (m_options) {
        const CStr logo = FindLogoFile(m_options->GetLogoFile(), GetProgramFolder());
        if (!logo.IsEmpty() && header.SetLogoFile(logo)) {
            header.m_showLogo = m_options->IsLogoShown();
            header.SetLogoSize(m_options->GetLogoHeight(), m_options->GetLogoWidth());
        }
    }
    header.SetProgramText(ProgramText(GetProgramName()));
    // Without a sample the header ends here, with the title, the logo and the program text.
    if (!m_sample) return;
    CGasAdsCollectedData* cd = m_sample->GetCollectedData();
    CFileSpec fileSpec = m_sample->GetFileSpec();
    const bool incomplete = m_sample->GetSampleState() == kStateIncomplete;
    const CSubsetOptions& fileOptions = m_sample->GetOptionFlags();
    const bool analyzerHeader = fileOptions.IsEnabled(kOptAnalyzerHeader);
    const bool operatorPairs = CReportOptionFlags::IsSet(kFlagOperatorNames);
    // A part that is absent or of another type gives null, so each later use of info and
    // conditions tests for it.
    auto* info = dynamic_cast<CSampleInformationBase*>(m_sample->GetPart(kSubsetSampleInformation));
    const auto* conditions =
        dynamic_cast<const CGasAdsAnalysisCond*>(m_sample->GetPart(kSubsetAnalysisConditions));

    // The collected data keep no name of their own: the file's attributes name the sample.
    CStr name;
    // The names are tried in order: the sample name attribute, the family attribute, then the stem
    // of the file name, which also serves when there is no root file.
    if (CSubsetFile* file = m_sample->GetRootFile()) {
        name = file->GetAttribute(kAttrSampleName);
        if (name.IsEmpty()) name = file->GetAttribute(kAttrFileFamily);
    }
    if (name.IsEmpty()) name = fileSpec.GetStem();
    // Port 0 stands for both no collected data and a file family without the port option.
    const int port = cd && fileOptions.IsEnabled(kOptShowPortNumber) ? cd->m_portNumber : 0;
    // The collected data keep no sequence number either: the number cell shows 0.
    // The identification line names the analyzer that collected the data, by its serial number.
    header.SetIdentification(name, cd ? cd->m_serialNumber : CStr(), 0, port);
    header.SetNumberCell(1);

    if (info) {
        // Prompts are numbered from 1, so the loop includes kDescriptionCount itself.
        for (int n = 1; n <= CSampleInformationBase::kDescriptionCount; ++n)
            if (!info->IsPromptUnused(n))
                header.AddLabelValueRow(info->GetPrompt(n), info->GetDescription(n));
    }
    header.SetFileLine(fileSpec, GenMsg(kMsgSampleFileLabel));

    if (cd) {
        CDateTime start = cd->GetStartTime();
        header.AddInfoPair(GenMsg(kMsgDate), start.GetDateTimeText());
    }
    // This casts across to another interface of the same object. A null conditions pointer stays
    // null, and the pair is then added with an empty value.
    const auto* adsorptive = dynamic_cast<const IAdsorptiveLink*>(conditions);
    header.AddInfoPair(GenMsg(kMsgAdsorptive), adsorptive ? adsorptive->GetName() : CStr());
    // The collected data are tested a second time so that the adsorptive pair comes between the
    // start and the completion.
    if (cd) {
        CDateTime end = cd->GetEndTime();
        header.AddInfoPair(GenMsg(kMsgCompleted), end.IsEmpty() ? CStr() : end.GetDateTimeText());
    }
    if (analyzerHeader && conditions) {
        const CGasAdsAnalysisEquil& equil = conditions->Equilibration;
        // The method decides which pair appears: equilibration shows the interval of the first
        // entry in seconds, a scan shows its time in minutes, and other methods add nothing.
        if (equil.AnalysisMethod == CGasAdsAnalysisEquil::kEquilibration)
            header.AddInfoPair(GenMsg(kMsgEquilibrationInterval),
                               CountWithUnit(equil.Entries[0].interval, kMsgSeconds));
        else if (equil.AnalysisMethod == CGasAdsAnalysisEquil::kScan)
            header.AddInfoPair(GenMsg(kMsgScanTime), CountWithUnit(equil.ScanTime, kMsgMinutes));
    }
    if (cd && !analyzerHeader)
        header.AddInfoPair(GenMsg(kMsgTemperature),
                           DBathTemp(cd->GetAnalysisTemperature()).FormatWithUnits(0));
    if (cd && operatorPairs) header.AddInfoPair(GenMsg(kMsgAnalysisOperator), cd->m_userText);
    header.AddInfoPair(
        GenMsg(kMsgReportDate),
        CStr::FromQString(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)));
    if (operatorPairs) header.AddInfoPair(GenMsg(kMsgReportOperator), CurrentUserDisplayName());
    if (cd && analyzerHeader) {
        // A Po the saturation-pressure tables do not reach is the one measured: the header says
        // so beside it.
        CStr po = DPoPress(cd->GetPo()).FormatWithUnits(0);
        if (cd->GetPoAndT().PsatReadingsOutsideTables())
            po += CStr(u" ") + GenMsg(kMsgPoMeasuredOutsideTable);
        header.AddInfoPair(GenMsg(kMsgPo), po);
    }
    if (!analyzerHeader) {
        // Only the surface-area report options know the correction; others leave it off.
        const auto* link = dynamic_cast<const IReportOptionsLink*>(m_options);
        // Options that do not offer the link give a null pointer here, which reads as no
        // correction.
        const bool used = link && link->GetUseThermTransCorrection();
        header.AddInfoPair(GenMsg(kMsgThermalTranspiration), GenMsg(used ? kMsgYes : kMsgNo));
    }
    if (info) header.AddInfoPair(GenMsg(kMsgMass), DSampleMass(info->GetMass()).FormatWithUnits(0));
    if (cd) AddFreeSpacePairs(header, *cd, info, conditions, analyzerHeader);
    if (info) header.SetRemark(info->Comment);
    if (incomplete) header.AddNoteLine(GenMsg(kMsgNotePrefix) + GenMsg(kMsgNoteIncomplete));
    if (cd && cd->IsInterrupted())
        header.AddNoteLine(GenMsg(kMsgNotePrefix) + GenMsg(kMsgNoteInterrupted));
    if (cd) AddRunNotes(header, *cd, conditions);
    // The caller's notes come after those found here; in a report run they are the header notes of
    // the primary data set.
    for (const CStr& note : m_notes) header.AddNoteLine(GenMsg(kMsgNotePrefix) + note);
    // The same word that prints yes or no beside the degassed label decides whether the steps are
    // listed.
    if (info && info->ReservedWord != 0) AddDegasSteps(header);
}

void ReportHeaderFiller::AddRunNotes(CReportHeaderData& header, CGasAdsCollectedData& cd,
                                     const CGasAdsAnalysisCond* conditions) const {
    // What the run took in place of what its choices name, or left out of them.
    const CGasCollFreespace& fs = cd.GetFreespace();
    // This note is for a quasi free space with an empty reference table; it states the cold value
    // that the collected data return.
    if (fs.m_type == CGasCollFreespace::kQuasi && fs.m_reference.GetCount() == 0) {
        double warm = 0, cold = 0;
        cd.GetFreeSpace(warm, cold, false);
        const DFreespaceVolume v(cold);
        CStr text = GenMsg(kMsgNoteQuasiEntered);
        text.Replace(CStr(u"%s"), v.FormatWithUnits(kMsgCm3Stp));
        header.AddNoteLine(GenMsg(kMsgNotePrefix) + text);
    }
    // An analyzer without the tall elevator measures no desorption points.
    if (conditions && m_sample->GetSampleState() == kStateComplete &&
        cd.GetInstrumentLetter() != 't' && cd.GetPointCount() > 0) {
        std::vector<double> targets;
        uint16_t adsorption = 0;
        conditions->PressureTable.ExpandTargets(targets, adsorption);
        // The comparison also guards the subtraction below, which is unsigned and would wrap
        // round. With 40 targets of which 25 are adsorption, the note reports 15 left out.
        if (targets.size() > adsorption) {
            CStr text = GenMsg(kMsgNoteDesorptionLeftOut);
            text.Replace(CStr(u"%s"), CStr::FromUtf8(std::to_string(targets.size() - adsorption)));
            header.AddNoteLine(GenMsg(kMsgNotePrefix) + text);
        }
    }
}

void ReportHeaderFiller::AddFreeSpacePairs(CReportHeaderData& header, CGasAdsCollectedData& cd,
                                           const CSampleInformationBase* info,
                                           const CGasAdsAnalysisCond* conditions,
                                           bool analyzerHeader) const {
    double warm = 0, cold = 0;
    cd.GetFreeSpace(warm, cold, false);
    const CStr method = FreeSpaceMethodText(cd.GetFreespace());
    // The analyzer header shows only the cold value, with the method in a pair of its own, and
    // returns before the warm and cold pairs below.
    if (analyzerHeader) {
        header.AddInfoPair(GenMsg(kMsgColdFreeSpaceMeasured), FreeSpaceText(cold));
        header.AddInfoPair(GenMsg(kMsgFreeSpaceMethod), method);
        if (info && FreeSpaceUsesDensity(cd.GetFreespace()))
            header.AddInfoPair(GenMsg(kMsgDensity),
                               DSampleDensity(info->Mass.Density).FormatWithUnits(0));
        if (conditions)
            header.AddInfoPair(
                GenMsg(kMsgEvacuationRate),
                DHLEvacRate(conditions->Preparation.EvacuationRate).FormatWithUnits(0));
        header.AddInfoPair(GenMsg(kMsgAnalyzerModel), AnalyzerModelText(cd.GetInstrumentLetter()));
        return;
    }
    const bool measured = cd.IsAnalysisFreeSpaceMeasured();
    const unsigned warmLabel = measured ? kMsgWarmFreeSpaceMeasured : kMsgWarmFreeSpace;
    const unsigned coldLabel = measured ? kMsgColdFreeSpaceMeasuredPair : kMsgColdFreeSpace;
    // The method is written beside the first value shown. With a warm value it stands there and
    // the cold one follows bare; with warm 0 and cold 85 it stands beside the cold one. Two zeros
    // mean that neither was measured.
    if (warm != 0) {
        header.AddInfoPair(GenMsg(warmLabel), FreeSpaceText(warm) + u" " + method);
        header.AddInfoPair(GenMsg(coldLabel), FreeSpaceText(cold));
    } else if (cold != 0) {
        header.AddInfoPair(GenMsg(coldLabel), FreeSpaceText(cold) + u" " + method);
    } else {
        header.AddInfoPair(GenMsg(kMsgWarmFreeSpace), GenMsg(kMsgNotMeasured));
        header.AddInfoPair(GenMsg(kMsgColdFreeSpace), GenMsg(kMsgNotMeasured));
    }
    if (conditions) {
        // One flag governs both the interval range and the dose, so the two pairs describe the
        // same source: the rows of the pressure table or the general settings.
        const bool perRow = m_sample->GetOptionFlags().IsEnabled(kOptRowIntervals);
        uint16_t low = 0, high = 0;
        conditions->GetEquilibrationIntervalRange(low, high, perRow);
        header.AddInfoPair(GenMsg(kMsgEquilibration), IntervalRangeText(low, high));
        const double dose = conditions->GetLowPressureDose(perRow);
        // A dose of zero is shown as the word for none, not as an amount.
        header.AddInfoPair(GenMsg(kMsgLowPressureDose),
                           dose == 0 ? GenMsg(kMsgNone) : DDoseAmount(dose).FormatWithUnits(0));
    }
    if (info) {
        // A density beside a free space that did not use it reads as if it had.
        if (FreeSpaceUsesDensity(cd.GetFreespace()))
            header.AddInfoPair(GenMsg(kMsgDensity),
                               DSampleDensity(info->Mass.Density).FormatWithUnits(0));
        header.AddInfoPair(GenMsg(kMsgDegassed),
                           GenMsg(info->ReservedWord != 0 ? kMsgYes : kMsgNo));
    }
}

// Writes the table of heating steps, one row per step. The caller has checked that the sample's
// information marks it as degassed.
void ReportHeaderFiller::AddDegasSteps(CReportHeaderData& header) const {
    const auto* degas = dynamic_cast<const CDegasCond*>(m_sample->GetPart(kSubsetDegasConditions));
    // Only the prep units with heating steps keep a table of them.
    if (degas && degas->DegasType != kDegasFlowing && degas->DegasType != kDegasVacuumTable) return;
    // The column count is set before the table is fetched and its columns are given titles.
    header.SetPrepColumnCount(4);
    const CStr tempUnit = DSoakTemp().GetUnitsText();
    const CStr titles[4] = {GenMsg(kMsgStepTitle), FormatMessage(kMsgSoakTempTitle, tempUnit),
                            FormatMessage(kMsgRampRateTitle, tempUnit), GenMsg(kMsgSoakTimeTitle)};
    CReportTableData* table = header.GetPrepTable();
    for (size_t c = 0; c < 4 && c < table->GetColumnCount(); ++c)
        table->GetColumn(c)->m_title = titles[c];
    // Without the degas conditions the table has its titles and no rows.
    if (!degas || !degas->DegasTable) return;
    const uint16_t rows = degas->DegasTable->GetCount();
    for (uint16_t i = 0; i < rows; ++i) {
        // Steps are shown from 1 while the table counts from 0. Each pass fills the four columns
        // once, so a row stays complete.
        header.AddInfoCell(0, CountText(i + 1));
        header.AddInfoCell(1, degas->GetSoakTemperature(i).FormatDisplay());
        header.AddInfoCell(2, degas->GetRampRate(i).FormatDisplay());
        header.AddInfoCell(3, degas->GetSoakTime(i).FormatDisplay());
    }
}

CStr ReportHeaderFiller::IntervalRangeText(uint16_t low, uint16_t high) {
    // Equal ends collapse into one number: 10 and 10 give "10" with the unit, while 10 and 30 give
    // "10 to 30" with the unit.
    if (low == high) return CountWithUnit(low, kMsgSeconds);
    CWideFormat f = MakeFormat(u"%d to %d %s");
    f % low % high % GenMsg(kMsgSeconds).ToWide();
    return CStr(f);
}

// Loads first and writes afterwards. The sample and the options are kept as plain pointers, so
// both must outlive the generator.
CGasAdsReportGen::CGasAdsReportGen(CGasAdsSample* sample, const CReportOptionsBase* options,
                                   CReportModel* model, Hub* hub)
    : m_sample(sample), m_options(options) {
    auto primary = std::make_unique<GAD>(sample, options);
    // A failed fill is recorded, but the set is still inserted, because position 0 belongs to the
    // primary sample.
    if (int code = primary->Fill()) AddRunError(kFillResult, sample, CStr(), code);
    InsertAt(0, std::move(primary));

    m_hub = hub;
    LoadOverlays();
    // Callers that want only the data sets pass no model and stop here.
    if (!model || !options) return;

    ReportHeaderFiller filler;
    filler.SetSample(sample, options);
    if (const GAD* primary = GetAt(0)) filler.SetNotes(primary->m_headerNotes);

    const int selected = options->CountSelectedReports();
    // The answers are stored by position and used again in the last loop, so each report is asked
    // once. An empty slot keeps false.
    std::vector<bool> canGenerate(static_cast<size_t>(selected), false);
    for (int j = 0; j < selected; ++j) {
        CReportType* type = options->GetSelectedReportType(j);
        if (!type) continue;
        canGenerate[static_cast<size_t>(j)] =
            type->DoPlotReport(*this, type->GetDataSetCount(*this));
    }
    for (int j = 0; j < selected; ++j) {
        CReportType* type = options->GetSelectedReportType(j);
        // A report with no output chosen gets an error line. If it could otherwise be generated,
        // its loop below runs zero times and the line is its only trace.
        if (type && type->GetSelectedOutputCount() == 0)
            AddRunError(kNoOutputs, sample, type->GetTitle(), 0);
    }
    // The page is built after the checks above, so it includes their errors, and before the
    // sections below, so it is added first.
    if (!m_runErrors.empty()) BuildErrorPage(*model, filler);

    for (int j = 0; j < selected; ++j) {
        CReportType* type = options->GetSelectedReportType(j);
        if (!type) continue;
        const bool can = canGenerate[static_cast<size_t>(j)];
        // A report that cannot be generated still gets one section under its plain title, and
        // GenerateReport is called for it with output 0.
        const int outputs = can ? type->GetSelectedOutputCount() : 1;
        for (int k = 0; k < outputs; ++k) {
            CStr title = can ? type->GetDefaultTitle(k) : type->GetTitle();
            CReportTypeData* section = model->AddReportType(title);
            CReportHeaderData* header = section ? section->AddHeader() : nullptr;
            // Failing to get a section or header ends the whole run, not just this report.
            if (!header) return;
            filler.FillHeader(*header);
            if (model->IsRestricted()) {
                // FillHeader has already set the options' title. A restricted model replaces it
                // with the wrapped form and shows it even when the options hide the title.
                header->m_showTitle = true;
                CWideFormat f = LoadFormat(kMsgRestrictedTitle);
                f % options->GetHeaderTitle().ToWide();
                header->SetTitle(CStr(f));
            } else {
                header->m_showTitle = options->IsHeaderTitleShown();
                header->SetTitle(options->GetHeaderTitle());
            }
            type->GenerateReport(k, *model, *section, *this, nullptr);
        }
    }
}

// Notes which stretch of m_runErrors came from loading overlays, so that RefreshOverlays can take
// out exactly those lines. With one earlier error and two from overlays, the start is 1 and the
// count 2.
void CGasAdsReportGen::LoadOverlays() {
    m_overlayErrorsFrom = m_runErrors.size();
    LoadOverlaySets();
    m_overlayErrorCount = m_runErrors.size() - m_overlayErrorsFrom;
}

void CGasAdsReportGen::LoadOverlaySets() {
    // Position 0 is the primary set. The position moves on only after an insertion, so the sets
    // stay in a row even when slots do not: overlays in slots 1 and 3 become sets 1 and 2.
    size_t p = 1;
    const CReportOptionsBase* options = m_options;
    CGasAdsSample* sample = m_sample;
    Hub* hub = m_hub;
    for (int i = 0; options && i < kOverlaySlots; ++i) {
        const CStr& name = options->GetOverlayFile(i);
        // The name is recorded even when it is empty or its file fails to load, so RefreshOverlays
        // sees a change only when the options really name something else.
        m_overlayNames[static_cast<size_t>(i)] = name;
        if (name.IsEmpty()) continue;
        CFileSpec fileSpec(name);
        // A relative overlay name is taken from the location of the sample's own file.
        if (!fileSpec.IsFullPath() && sample) fileSpec.ResolveRelative(sample->GetFileSpec());
        if (!fileSpec.FileExists()) {
            AddRunError(kOverlayMissing, nullptr, fileSpec.GetFullPath(), 0);
            continue;
        }
        // A file that exists but does not open as a sample is left out; the run says so, or
        // the reader would take the page for one with that overlay drawn.
        std::unique_ptr<CGasAdsSample> overlay;
        // Without a hub no sample can be made, so an existing overlay file is reported as one that
        // could not be opened.
        if (hub) overlay = std::make_unique<CGasAdsSample>(hub, fileSpec, kAccessEditShared);
        if (!overlay || !overlay->IsOpen()) {
            AddRunError(kOverlayUnopenable, nullptr, fileSpec.GetFullPath(), 0);
            continue;
        }
        // The sample goes into its slot before the data set is made, since the set works with a
        // plain pointer to it.
        m_overlaySamples[static_cast<size_t>(i)] = std::move(overlay);
        CGasAdsSample* os = m_overlaySamples[static_cast<size_t>(i)].get();
        auto set = std::make_unique<GAD>(os, options);
        if (int code = set->Fill()) AddRunError(kFillResult, os, fileSpec.GetFullPath(), code);
        if (p <= GetCount() && InsertAt(p, std::move(set))) ++p;
    }
}

// Returns true only when the overlays were loaded again, and false when there are no options or
// the names are unchanged. The primary set is kept in either case.
bool CGasAdsReportGen::RefreshOverlays() {
    if (!m_options) return false;
    bool same = true;
    // The loop ends at the first slot whose name differs, as one difference is enough to reload
    // them all.
    for (int i = 0; i < kOverlaySlots && same; ++i)
        same = m_options->GetOverlayFile(i) == m_overlayNames[static_cast<size_t>(i)];
    if (same) return false;
    // The overlays the options name now: the sets made of the others go, with their samples,
    // and so do the errors of their loading.
    while (GetCount() > 1) RemoveAt(GetCount() - 1);
    // The sets were removed first because they refer to these samples.
    for (auto& o : m_overlaySamples) o.reset();
    const auto from = m_runErrors.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(m_overlayErrorsFrom, m_runErrors.size()));
    m_runErrors.erase(
        from, from + static_cast<std::ptrdiff_t>(std::min(
                         m_overlayErrorCount, static_cast<size_t>(m_runErrors.end() - from))));
    // Loading marks a new stretch from the present end of the list, so the new errors follow the
    // ones that were kept.
    LoadOverlays();
    return true;
}

CGasAdsReportGen::~CGasAdsReportGen() {
    // The data sets refer to the overlay samples: they go first.
    RemoveAll();
    for (auto& s : m_overlaySamples) s.reset();
}

// Turns an error kind into a line of text. What text holds depends on the kind: a file path for
// the overlay kinds, a report title for missing outputs. An unknown kind leaves the line empty,
// and it is not stored.
void CGasAdsReportGen::AddRunError(int kind, CGasAdsSample* sample, const CStr& text, int code) {
    CStr line;
    switch (kind) {
        case kOverlayMissing:
            line = FormatMessage(kMsgOverlayMissing, text);
            break;
        case kOverlayUnopenable: {
            CWideFormat f = MakeFormat(u"The overlay file %s could not be opened as a sample.");
            f % text.ToWide();
            line = CStr(f);
            break;
        }
        case kNoOutputs:
            line = GenMsg(kMsgNoOutputs) + u"  " + FormatMessage(kMsgNoOutputsFor, text);
            break;
        case kFillResult: {
            // Only an overlay gets the line naming its file; for the primary sample the result
            // text stands alone.
            if (sample != m_sample)
                line = CStr(u"\n") + GenMsg(kMsgOverlayPrefix) + u" " + text + u"\n";
            line += FillResultText(code, sample) + u"\n";
            break;
        }
        default:
            break;
    }
    if (!line.IsEmpty()) m_runErrors.push_back(line);
}

// Writes the errors as a single column of text without column titles. It needs m_options, which
// the constructor has checked before calling.
void CGasAdsReportGen::BuildErrorPage(CReportModel& model, const ReportHeaderFiller& filler) {
    CReportTypeData* section = model.AddReportType(CStr(u"Error Report"));
    section->MarkErrorPage();
    CReportHeaderData* header = section->AddHeader();
    filler.FillHeader(*header);
    header->m_showTitle = m_options->IsHeaderTitleShown();
    header->SetTitle(m_options->GetHeaderTitle());

    CReportTableData* table = section->AddTable();
    table->SetTitle(GenMsg(kMsgErrorTable));
    table->SetRect({75, 0, 775, 50}, true);
    table->ClearAttachments();
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(false);
    table->SetFlagBit2(false);
    CDataSetColumn* column = model.FindColumn(kErrorColumnId);
    // A column with this id is used again if the model has one; otherwise a new one is appended.
    if (!column)
        column = model.GetColumns()
                     .Append(std::make_unique<CDataSetColumn>(kErrorColumnId), kErrorColumnId)
                     ->Get();
    for (const CStr& e : m_runErrors) column->AddString(e);
    auto* entry = table->InsertColumn(static_cast<int32_t>(kErrorColumnId), CStr(), column);
    entry->Get()->SetAlignment(STableColumnInfo::kAlignLeft);
    entry->Get()->m_width = 500;
}

// The index counts through the interactive graphs of all report types in list order. With types of
// 2, 0 and 3 graphs, index 3 falls to the third type, where first is 2, and opens its graph 1.
bool OpenSampleInteractiveEditor(CGasAdsSample& sample, const CReportOptionsBase* options,
                                 QWidget* parent, void* context, int index, Hub* hub) {
    // Without options from the caller, the sample's own report options are used, and the function
    // gives up if those are absent too.
    if (!options)
        options = dynamic_cast<const CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    if (!options || index < 0) return false;
    const CReportTypeList& list = options->GetReportList();
    int first = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i));
        // An entry that is not a CReportType is skipped and does not advance the count.
        if (!type) continue;
        const int count = type->GetInteractiveGraphCount();
        if (index < first + count) {
            // The null model makes this load data only. Ownership passes to the editor call, so
            // the sets can live on after this function returns, and the sample and options must
            // last as long as they do.
            auto dataSets = std::make_shared<CGasAdsReportGen>(&sample, options, nullptr, hub);
            return type->OpenInteractiveEditor(parent, context, std::move(dataSets), index - first);
        }
        first += count;
    }
    // Reached when the index lies beyond the last graph, or when no type offers one.
    return false;
}
