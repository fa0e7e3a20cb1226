// State 1 of the start-analysis wizard: the page on which the analyst chooses what is analysed,
// and the naming of the reference-material samples of the fourth window mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/control/analysis_samples.h"
#include "desktop/control/wizard.h"
#include "desktop/records/file_spec.h"

class CAnalysisWizardNormal;

// Kinds of a reference analysis: file name pattern and template.
struct SReferenceKind {
    int32_t kind;
    int radioControl;
    const char* namePattern;  // "%.4s" the serial number, "%1d" the counter
    const char* templateFile;
};
const SReferenceKind* ReferenceKind(int32_t kind);

// The file for a new reference sample of `kind` in `folder`. The kind's counter (0 to 9, then 0
// again) numbers the files; a name whose file exists is passed over, so an earlier sample is
// never overwritten: the counter moves on to the first free number (beyond 9 when all ten are
// taken). Returns an empty file name (and `problem` 2646 or 2647) when the folder is
// missing or cannot be written.
CFileSpec MakePCPSampleSpec(const std::string& folder, const std::string& serial, int32_t kind,
                            uint16_t& counter, unsigned* problem = nullptr);

// Makes the sample of a reference analysis of `kind` in `folder` from the kind's template there
// and puts it into port 0 (the ports are emptied first). Returns 0, or the message that stopped
// it: 2646/2647 for the folder, 30086 for a missing template (no sample then).
unsigned CreatePCPSample(CGasAnalysisSamplesData& samples, const std::string& folder,
                         const std::string& serial, int32_t kind, uint16_t& counter);

// Whether every port's sample names the same analysis adsorptive, letter case aside. Ports
// without a sample (or whose conditions are not open as a record) are passed over; true for
// none.
bool SameAdsorptive(const CGasAnalysisSamplesData& samples);

// The page's Po and bath temperature written into the analysis conditions of every port's sample
// (a null value: the page has no such field). The Po goes in only while the ports share one
// adsorptive: it is a property of the gas. Returns the number of samples written.
int ApplyPoAndBathTemperature(CGasAnalysisSamplesData& samples, const double* po,
                              const double* bathTemperature);

class CAnalysisSelectSamplesState : public CWizzardState {
public:
    static constexpr unsigned kMsgFolderMissing = 2646;
    static constexpr unsigned kMsgFolderReadOnly = 2647;
    static constexpr unsigned kMsgNoTemplate = 30086;

    CAnalysisSelectSamplesState(CAnalysisWizardNormal* wizard,
                                std::shared_ptr<CGasAnalysisSamplesData> samples, int32_t mode);

    void OnButton1() override;
    void OnButton3() override;
    void Enter() override;
    unsigned GetFormTemplate() const;
    // Mode 3, at the page's construction and whenever the kind changes: makes the kind's sample
    // from its template in `folder` (empty: the program's "data/pcp"); button 1 follows.
    // Returns 0 or the message shown.
    unsigned CreateReferenceSample(int32_t kind, const std::string& folder = {});

    // The page shown for this state: it applies its fields to the wizard and the samples before
    // the analyst goes on, and may hold the page (false: an editor of a sample would not close).
    std::function<bool()> m_ApplyView;
    // The sample list changed under the page (a reference sample made anew).
    std::function<void()> m_RefreshView;

private:
    CAnalysisWizardNormal* m_pWizard;
    std::shared_ptr<CGasAnalysisSamplesData> m_pSamples;
    int32_t m_iMode;
};
