#include "desktop/report/report_gen.h"

#include <QDateTime>
#include <QLocale>

#include "desktop/core/app_paths.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/header_content.h"
#include "desktop/sample/collected_data.h"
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
    kMsgYes = 1480,
    kMsgNo = 1481,
    kMsgWarmFreeSpace = 6873,
    kMsgColdFreeSpace = 6874,
    kMsgPo = 6930,
    kMsgColdFreeSpaceMeasured = 6940,
    kMsgAnalyzerModel = 6942,
    kMsgNotMeasured = 6690,
    kMsgNotePrefix = 1496,
    kMsgNoteIncomplete = 2549,
};
constexpr uint16_t kStateIncomplete = 4;
// Feature options of the sample file's family that change the header.
constexpr int32_t kOptAnalyzerHeader = 1030;
constexpr int32_t kOptShowPortNumber = 1046;
// File attributes that name a sample when its collected data does not.
constexpr uint16_t kAttrSampleName = 8;
constexpr uint16_t kAttrFileFamily = 0;

CStr Msg(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

CStr ReportHeaderFiller::FindLogoFile(const CStr& logoFile, const CStr& defaultFolder) {
    if (logoFile.IsEmpty()) return CStr();
    CFileSpec given(logoFile);
    if (given.FileExists()) return given.GetFullPath();
    CFileSpec inFolder(defaultFolder + u"/" + given.GetFileName());
    return inFolder.FileExists() ? inFolder.GetFullPath() : CStr();
}

CStr ReportHeaderFiller::ProgramText(const CStr& applicationName) {
    CStr text = applicationName;
    const CStr suffix = Msg(kMsgProgramSuffix);
    if (!suffix.IsEmpty()) text.Remove(suffix);
    return text;
}

void ReportHeaderFiller::FillHeader(CReportHeaderData& header) const {
    if (m_options) {
        header.SetTitle(m_options->GetHeaderTitle());
        header.m_showTitle = m_options->IsHeaderTitleShown();
    }
    header.m_showLogo = false;
    if (m_options) {
        const CStr logo = FindLogoFile(m_options->GetLogoFile(), GetProgramFolder());
        if (!logo.IsEmpty() && header.SetLogoFile(logo)) {
            header.m_showLogo = m_options->IsLogoShown();
            header.SetLogoSize(m_options->GetLogoHeight(), m_options->GetLogoWidth());
        }
    }
    header.SetProgramText(ProgramText(GetProgramName()));
    if (!m_sample) return;
    CGasAdsCollectedData* cd = m_sample->GetCollectedData();
    CFileSpec fileSpec = m_sample->GetFileSpec();
    const bool incomplete = m_sample->GetSampleState() == kStateIncomplete;
    const CSubsetOptions& fileOptions = m_sample->GetOptionFlags();
    const bool analyzerHeader = fileOptions.IsEnabled(kOptAnalyzerHeader);

    // The collected data keep no name of their own: the file's attributes name the sample.
    CStr name;
    if (CSubsetFile* file = m_sample->GetRootFile()) {
        name = file->GetAttribute(kAttrSampleName);
        if (name.IsEmpty()) name = file->GetAttribute(kAttrFileFamily);
    }
    if (name.IsEmpty()) name = fileSpec.GetStem();
    const int port = cd && fileOptions.IsEnabled(kOptShowPortNumber) ? cd->m_portNumber : 0;
    header.SetIdentification(name, m_sample->GetSampleDescription(), 0, port);
    header.SetNumberCell(1);

    auto* info = dynamic_cast<CSampleInformationBase*>(m_sample->GetPart(kSubsetSampleInformation));
    if (info) {
        for (int n = 1; n <= CSampleInformationBase::kDescriptionCount; ++n)
            if (!info->IsPromptUnused(n))
                header.AddLabelValueRow(info->GetPrompt(n), info->GetDescription(n));
    }
    header.SetFileLine(fileSpec, Msg(kMsgSampleFileLabel));

    if (cd) {
        CDateTime start = cd->GetStartTime();
        header.AddInfoPair(Msg(kMsgDate), start.GetDateTimeText());
        if (!analyzerHeader)
            header.AddInfoPair(Msg(kMsgTemperature),
                               DBathTemp(cd->GetAnalysisTemperature()).FormatWithUnits(0));
    }
    header.AddInfoPair(
        Msg(kMsgReportDate),
        CStr::FromQString(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)));
    if (cd && analyzerHeader)
        header.AddInfoPair(Msg(kMsgPo), DPoPress(cd->GetPo()).FormatWithUnits(0));
    if (!analyzerHeader) {
        // Only the surface-area report options know the correction; others leave it off.
        const auto* link = dynamic_cast<const IReportOptionsLink*>(m_options);
        const bool used = link && link->GetUseThermTransCorrection();
        header.AddInfoPair(Msg(kMsgThermalTranspiration), Msg(used ? kMsgYes : kMsgNo));
    }
    if (info) header.AddInfoPair(Msg(kMsgMass), DSampleMass(info->GetMass()).FormatWithUnits(0));
    if (cd) {
        double warm = 0, cold = 0;
        cd->GetFreeSpace(warm, cold, false);
        if (analyzerHeader) {
            header.AddInfoPair(Msg(kMsgColdFreeSpaceMeasured),
                               DFreespaceVolume(cold).FormatWithUnits(0));
            header.AddInfoPair(Msg(kMsgAnalyzerModel),
                               AnalyzerModelText(cd->GetInstrumentLetter()));
        } else if (warm != 0) {
            header.AddInfoPair(Msg(kMsgWarmFreeSpace), DFreespaceVolume(warm).FormatWithUnits(0));
            header.AddInfoPair(Msg(kMsgColdFreeSpace), DFreespaceVolume(cold).FormatWithUnits(0));
        } else if (cold != 0) {
            header.AddInfoPair(Msg(kMsgColdFreeSpace), DFreespaceVolume(cold).FormatWithUnits(0));
        } else {
            header.AddInfoPair(Msg(kMsgWarmFreeSpace), Msg(kMsgNotMeasured));
            header.AddInfoPair(Msg(kMsgColdFreeSpace), Msg(kMsgNotMeasured));
        }
    }
    if (info) header.SetRemark(info->Comment);
    if (incomplete) header.AddNoteLine(Msg(kMsgNotePrefix) + Msg(kMsgNoteIncomplete));
}

CGasAdsReportGen::CGasAdsReportGen(CGasAdsSample* sample, const CReportOptionsBase* options,
                                   CReportModel* model, Hub* hub)
    : m_sample(sample), m_options(options) {
    auto primary = std::make_unique<GAD>(sample, options);
    if (int code = primary->Fill()) AddRunError(kFillResult, sample, CStr(), code);
    InsertAt(0, std::move(primary));

    size_t p = 1;
    for (int i = 0; options && i < kOverlaySlots; ++i) {
        const CStr& name = options->GetOverlayFile(i);
        if (name.IsEmpty()) continue;
        CFileSpec fileSpec(name);
        if (!fileSpec.IsFullPath() && sample) fileSpec.ResolveRelative(sample->GetFileSpec());
        if (!fileSpec.FileExists()) {
            AddRunError(kOverlayMissing, nullptr, fileSpec.GetFullPath(), 0);
            continue;
        }
        // A file that exists but does not open as a sample is left out; the run says so, or
        // the reader would take the page for one with that overlay drawn.
        std::unique_ptr<CGasAdsSample> overlay;
        if (hub) overlay = std::make_unique<CGasAdsSample>(hub, fileSpec, kAccessEditShared);
        if (!overlay || !overlay->IsOpen()) {
            AddRunError(kOverlayUnopenable, nullptr, fileSpec.GetFullPath(), 0);
            continue;
        }
        m_overlaySamples[static_cast<size_t>(i)] = std::move(overlay);
        CGasAdsSample* os = m_overlaySamples[static_cast<size_t>(i)].get();
        auto set = std::make_unique<GAD>(os, options);
        if (int code = set->Fill()) AddRunError(kFillResult, os, fileSpec.GetFullPath(), code);
        if (p <= GetCount() && InsertAt(p, std::move(set))) ++p;
    }
    if (!model || !options) return;

    ReportHeaderFiller filler;
    filler.SetSample(sample, options);

    const int selected = options->CountSelectedReports();
    std::vector<bool> canGenerate(static_cast<size_t>(selected), false);
    for (int j = 0; j < selected; ++j) {
        CReportType* type = options->GetSelectedReportType(j);
        if (!type) continue;
        canGenerate[static_cast<size_t>(j)] =
            type->DoPlotReport(*this, type->GetDataSetCount(*this));
    }
    for (int j = 0; j < selected; ++j) {
        CReportType* type = options->GetSelectedReportType(j);
        if (type && type->GetSelectedOutputCount() == 0)
            AddRunError(kNoOutputs, sample, type->GetTitle(), 0);
    }
    if (!m_runErrors.empty()) BuildErrorPage(*model, filler);

    for (int j = 0; j < selected; ++j) {
        CReportType* type = options->GetSelectedReportType(j);
        if (!type) continue;
        const bool can = canGenerate[static_cast<size_t>(j)];
        const int outputs = can ? type->GetSelectedOutputCount() : 1;
        for (int k = 0; k < outputs; ++k) {
            CStr title = can ? type->GetDefaultTitle(k) : type->GetTitle();
            CReportTypeData* section = model->AddReportType(title);
            CReportHeaderData* header = section ? section->AddHeader() : nullptr;
            if (!header) return;
            filler.FillHeader(*header);
            if (model->IsRestricted()) {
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

CGasAdsReportGen::~CGasAdsReportGen() {
    // The data sets refer to the overlay samples: they go first.
    RemoveAll();
    for (auto& s : m_overlaySamples) s.reset();
}

void CGasAdsReportGen::AddRunError(int kind, const CGasAdsSample* sample, const CStr& text,
                                   int code) {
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
            line = Msg(kMsgNoOutputs) + u"  " + FormatMessage(kMsgNoOutputsFor, text);
            break;
        case kFillResult: {
            if (sample != m_sample)
                line = CStr(u"\n") + Msg(kMsgOverlayPrefix) + u" " + text + u"\n";
            CWideFormat f = MakeFormat(u"Collected data result %d");
            f % code;
            line += CStr(f) + u"\n";
            break;
        }
        default:
            break;
    }
    if (!line.IsEmpty()) m_runErrors.push_back(line);
}

void CGasAdsReportGen::BuildErrorPage(CReportModel& model, const ReportHeaderFiller& filler) {
    CReportTypeData* section = model.AddReportType(CStr(u"Error Report"));
    CReportHeaderData* header = section->AddHeader();
    filler.FillHeader(*header);
    header->m_showTitle = m_options->IsHeaderTitleShown();
    header->SetTitle(m_options->GetHeaderTitle());

    CReportTableData* table = section->AddTable();
    table->SetTitle(Msg(kMsgErrorTable));
    table->SetRect({75, 0, 775, 50}, true);
    table->ClearAttachments();
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(false);
    table->SetFlagBit2(false);
    CDataSetColumn* column = model.FindColumn(kErrorColumnId);
    if (!column)
        column = model.GetColumns()
                     .Append(std::make_unique<CDataSetColumn>(kErrorColumnId), kErrorColumnId)
                     ->Get();
    for (const CStr& e : m_runErrors) column->AddString(e);
    auto* entry = table->InsertColumn(static_cast<int32_t>(kErrorColumnId), CStr(), column);
    entry->Get()->SetAlignment(STableColumnInfo::kAlignLeft);
    entry->Get()->m_width = 500;
}
