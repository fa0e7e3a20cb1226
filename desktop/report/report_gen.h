// One report run: the data sets of the analysed sample and its overlay samples, the can-generate
// pass over the selected report types, the error page with the problems of the run, and one page
// per output of every selected report type, each opening with its header.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"

class Hub;
class CGasAdsAnalysisCond;
class CGasAdsCollectedData;
class CSampleInformationBase;

// Fills the header of each page of a sample's report.
class ReportHeaderFiller {
public:
    void SetSample(CGasAdsSample* sample, const CReportOptionsBase* options) {
        m_sample = sample;
        m_options = options;
    }
    void FillHeader(CReportHeaderData& header) const;
    // What the collected data asks every header of the run to note (one line each).
    void SetNotes(std::vector<CStr> notes) { m_notes = std::move(notes); }

    // The logo to show: the options' file, else a file of that name in the default folder;
    // empty when neither exists.
    static CStr FindLogoFile(const CStr& logoFile, const CStr& defaultFolder);
    // The program's name as the header shows it: without the first occurrence of its suffix.
    static CStr ProgramText(const CStr& applicationName);
    // The equilibration pair's text: "5 s", or "5 to 20 s" when the intervals differ.
    static CStr IntervalRangeText(uint16_t low, uint16_t high);
    // The name of the user who asks for the report (the shell gives its account's display name;
    // without one, the login name).
    static void SetUserNameSource(std::function<CStr()> source);
    static CStr CurrentUserDisplayName();

private:
    void AddFreeSpacePairs(CReportHeaderData& header, CGasAdsCollectedData& cd,
                           const CSampleInformationBase* info,
                           const CGasAdsAnalysisCond* conditions, bool analyzerHeader) const;
    void AddRunNotes(CReportHeaderData& header, CGasAdsCollectedData& cd,
                     const CGasAdsAnalysisCond* conditions) const;
    void AddDegasSteps(CReportHeaderData& header) const;

    CGasAdsSample* m_sample = nullptr;
    const CReportOptionsBase* m_options = nullptr;
    std::vector<CStr> m_notes;
};

enum EReportGenMessage : unsigned {
    kMsgOverlayPrefix = 2183,
    kMsgOverlayMissing = 2629,
    kMsgRestrictedTitle = 3658,
    kMsgErrorTable = 5072,
    kMsgNoOutputs = 6456,
    kMsgNoOutputsFor = 6458,
};

class QWidget;

class CGasAdsReportGen : public GADList {
public:
    static constexpr int kOverlaySlots = 25;
    static constexpr uint32_t kErrorColumnId = 48000;
    enum ERunError { kOverlayMissing = 0, kNoOutputs = 1, kFillResult = 2, kOverlayUnopenable = 3 };

    // The whole run. Without a model only the data sets are built. The hub opens the overlay
    // samples; without one overlays are not opened.
    CGasAdsReportGen(CGasAdsSample* sample, const CReportOptionsBase* options, CReportModel* model,
                     Hub* hub = nullptr);
    ~CGasAdsReportGen() override;

    void AddRunError(int kind, CGasAdsSample* sample, const CStr& text, int code);
    const std::vector<CStr>& GetRunErrors() const { return m_runErrors; }
    // The overlays the options name now, when they are not those loaded: true when the data
    // sets after the first were made again.
    bool RefreshOverlays() override;

private:
    void BuildErrorPage(CReportModel& model, const ReportHeaderFiller& filler);
    void LoadOverlays();
    void LoadOverlaySets();

    CGasAdsSample* m_sample;
    const CReportOptionsBase* m_options;
    Hub* m_hub = nullptr;
    std::array<std::unique_ptr<CGasAdsSample>, kOverlaySlots> m_overlaySamples;
    std::array<CStr, kOverlaySlots> m_overlayNames;  // the names the sets were loaded from
    std::vector<CStr> m_runErrors;
    size_t m_overlayErrorsFrom = 0, m_overlayErrorCount = 0;
};

// Opens the sample's interactive graph editor with that index: the report types of the options
// (the sample's own when none are given), in list order, each offer their interactive graphs,
// and the index counts across them. The data sets are built once, without a model, and shared
// with the editor. False when no report type offers that index or its editor did not open.
bool OpenSampleInteractiveEditor(CGasAdsSample& sample, const CReportOptionsBase* options,
                                 QWidget* parent, void* context, int index, Hub* hub = nullptr);
