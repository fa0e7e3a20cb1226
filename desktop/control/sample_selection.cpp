/*
 * Prepares the samples for an analysis and drives the wizard page that chooses them. In reference
 * mode the page builds one sample from a template, under a file name made from the analyzer's
 * serial number and a counter per kind held in the wizard; in the other modes entering the page
 * reloads the samples already listed. Creating a reference sample leaves the counter at the number
 * used, and button 1 moves it on before control passes to the wizard. Separate helpers compare the
 * ports' adsorptives and write Po and bath temperature into their conditions.
 */
#include "desktop/control/sample_selection.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_state.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/hub.h"
#include "desktop/sample/sample.h"

namespace {

// The lookup goes by position, so each entry's place must equal its kind. The precision in "%.4s"
// cuts the serial number to four characters: serial "12345" with number 3 and kind 0 gives
// "21234-3.smp".
const SReferenceKind kKinds[5] = {
    {0, 1360, "2%.4s-%1d.smp", "TMPL-2B.TPL"}, {1, 1361, "9%.4s-%1d.smp", "TMPL-9B.TPL"},
    {2, 1362, "B%.4s-%1d.smp", "TMPL-NB.TPL"}, {3, 1363, "V%.4s-%1d.smp", "TMPL-VB.TPL"},
    {4, 1364, "N%.4s-%1d.smp", "TMPL-NR.TPL"},
};

}  // namespace

const SReferenceKind* ReferenceKind(int32_t kind) {
    return kind >= 0 && kind < 5 ? &kKinds[kind] : nullptr;
}

// The folder is checked before the kind, and an unknown kind yields an empty name without touching
// `problem`. The counter changes only when a free name is found.
CFileSpec MakePCPSampleSpec(const std::string& folder, const std::string& serial, int32_t kind,
                            uint16_t& counter, unsigned* problem) {
    const SReferenceKind* k = ReferenceKind(kind);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (problem) *problem = CAnalysisSelectSamplesState::kMsgFolderMissing;
        return CFileSpec();
    }
    if (access(folder.c_str(), W_OK) != 0) {
        if (problem) *problem = CAnalysisSelectSamplesState::kMsgFolderReadOnly;
        return CFileSpec();
    }
    if (!k) return CFileSpec();
    auto name = [&](unsigned n) {
        char buf[64];
        std::snprintf(buf, sizeof buf, k->namePattern, serial.c_str(), n);
        return folder + "/" + buf;
    };
    // First the ten numbers of the counter's cycle from where it stands, then the numbers beyond.
    for (unsigned step = 0; step < 10; ++step) {
        // A counter of 7 tries 7, 8, 9, 0 and so on up to 6. One left at 12 by an earlier overflow
        // starts again from 2.
        const unsigned n = (counter + step) % 10;
        if (!std::filesystem::exists(name(n), ec)) {
            counter = static_cast<uint16_t>(n);
            return CFileSpec(CStr::FromUtf8(name(n)));
        }
    }
    // The loop variable is wider than the 16-bit counter, so it can pass 0xFFFF and end the loop,
    // while every number stored still fits.
    for (unsigned n = 10; n <= 0xFFFF; ++n) {
        if (!std::filesystem::exists(name(n), ec)) {
            counter = static_cast<uint16_t>(n);
            return CFileSpec(CStr::FromUtf8(name(n)));
        }
    }
    return CFileSpec();
}

unsigned CreatePCPSample(CGasAnalysisSamplesData& samples, const std::string& folder,
                         const std::string& serial, int32_t kind, uint16_t& counter) {
    // The ports are emptied before anything is checked, so a failure leaves no earlier sample
    // behind that could be analysed by mistake.
    samples.RemoveSamples();
    const SReferenceKind* k = ReferenceKind(kind);
    std::error_code ec;
    const std::string templ = k ? folder + "/" + k->templateFile : std::string();
    if (templ.empty() || !std::filesystem::is_regular_file(templ, ec))
        return CAnalysisSelectSamplesState::kMsgNoTemplate;
    unsigned problem = 0;
    const CFileSpec sampleSpec = MakePCPSampleSpec(folder, serial, kind, counter, &problem);
    if (sampleSpec.IsEmpty()) return problem;
    auto sample = std::make_shared<CGasAdsSample>(samples.GetHub(), sampleSpec, kAccessExclusive);
    // A file that cannot be created is reported with the same message as a folder without write
    // access.
    if (sample->Create(CFileSpec()) == 0) return CAnalysisSelectSamplesState::kMsgFolderReadOnly;
    // The new sample takes every set-up part of the template, then holds them in its own file.
    sample->CopyFromFile(CFileSpec(CStr::FromUtf8(templ)), true);
    sample->Flush();
    samples.SetSample(0, std::move(sample));
    return 0;
}

// The first name found is the reference for the rest, and the first mismatch ends the search: "N2"
// and "n2" agree, "N2" and "Ar" do not.
bool SameAdsorptive(const CGasAnalysisSamplesData& samples) {
    bool any = false;
    CStr first;
    for (uint16_t p = 0; p < samples.GetPortCount(); ++p) {
        auto sample = samples.GetSample(p);
        // The adsorptive is a part of the conditions record; conditions held only as stored
        // bytes name none and are passed over.
        const auto* cond = sample ? dynamic_cast<const CGasAdsAnalysisCond*>(
                                        sample->GetPart(kSubsetAnalysisConditions))
                                  : nullptr;
        if (!cond) continue;
        const CStr name = cond->GetName();
        if (!any) {
            first = name;
            any = true;
        } else if (first.CompareNoCase(name) != 0) {
            return false;
        }
    }
    return true;
}

int ApplyPoAndBathTemperature(CGasAnalysisSamplesData& samples, const double* po,
                              const double* bathTemperature) {
    // Agreement is settled once, before any sample is written. When the adsorptives differ, a
    // given bath temperature is still written and only the Po is left out.
    const bool withPo = po && SameAdsorptive(samples);
    if (!withPo && !bathTemperature) return 0;
    int written = 0;
    for (uint16_t p = 0; p < samples.GetPortCount(); ++p) {
        auto sample = samples.GetSample(p);
        // A fresh record for each port keeps one sample's conditions from carrying over into the
        // next; the rest of what was read is written back along with the new values.
        CGasAdsAnalysisCond cond;
        if (!sample || !ReadSampleConditions(*sample, cond)) continue;
        if (withPo) cond.PoAndT.SetPoValue(*po);
        if (bathTemperature) cond.PoAndT.bathTemperature.SetValue(*bathTemperature);
        if (WriteSampleConditions(*sample, cond)) ++written;
    }
    return written;
}

CAnalysisSelectSamplesState::CAnalysisSelectSamplesState(
    CAnalysisWizardNormal* wizard, std::shared_ptr<CGasAnalysisSamplesData> samples, int32_t mode)
    : CWizzardState(wizard), m_pWizard(wizard), m_pSamples(std::move(samples)), m_iMode(mode) {}

unsigned CAnalysisSelectSamplesState::GetFormTemplate() const {
    return AnalysisModeInfo(m_iMode).selectCaption;
}

unsigned CAnalysisSelectSamplesState::CreateReferenceSample(int32_t kind,
                                                            const std::string& folder) {
    if (m_iMode != kModeReference || !m_pWizard) return 0;
    // The kind is remembered even if the creation below fails, since button 1 uses it to pick the
    // counter to advance.
    m_pWizard->m_iReferenceKind = kind;
    std::string where = folder.empty() ? m_pWizard->Context().referenceFolder : folder;
    if (where.empty()) where = GetProgramFolder().ToUtf8() + "/data/pcp";
    uint16_t scratch = 0;
    // A kind outside 0 to 4 gets a throwaway counter, which keeps the array index in range; the
    // creation then fails for want of a template.
    uint16_t& counter = kind >= 0 && kind < 5 ? m_pWizard->m_auReferenceCounters[kind] : scratch;
    // The file is named after the analyzer (its serial number), not after the reference cell
    // whose serial text the page takes.
    const SAnalyzerProfile* analyzer = m_pWizard->Context().links.analyzer;
    const std::string serial = analyzer ? analyzer->serialNumber : std::string();
    const unsigned problem = CreatePCPSample(*m_pSamples, where, serial, kind, counter);
    if (problem != 0) {
        // The warning names the template file when that is what is missing, and the folder in the
        // other cases.
        const CStr subject = CStr::FromUtf8(problem == kMsgNoTemplate && ReferenceKind(kind)
                                                ? ReferenceKind(kind)->templateFile
                                                : where);
        CLogMessage().ShowWarning(FormatMessageId(problem, {subject}));
    }
    SetButtonEnabled(1, problem == 0 && m_pSamples->AnyPortHoldsSample());
    if (m_RefreshView) m_RefreshView();
    return problem;
}

// Reference mode skips the reload because its sample is made by the page itself. The base class
// enters last, when the samples are ready.
void CAnalysisSelectSamplesState::Enter() {
    if (m_iMode != kModeReference) {
        for (uint16_t p = 0; p < m_pSamples->GetPortCount(); ++p) {
            m_pSamples->ReloadSample(p, kAccessExclusive);
            // A sample chosen again starts its run without the notes of an earlier one, and a
            // "$" in its descriptions takes the sample's ID.
            if (auto sample = m_pSamples->GetSample(p)) {
                sample->SetDescription2(CStr());
                sample->SetDescription3(CStr());
                sample->ApplySampleId(CStr());
            }
        }
    }
    CWizzardState::Enter();
}

void CAnalysisSelectSamplesState::OnButton1() {
    // The view applies its fields first; if it refuses, nothing below runs and the page stays with
    // its counter and samples unchanged.
    if (m_ApplyView && !m_ApplyView()) return;
    if (m_iMode == kModeReference && m_pWizard) {
        const int32_t kind = m_pWizard->m_iReferenceKind;
        if (kind >= 0 && kind < 5) {
            uint16_t& c = m_pWizard->m_auReferenceCounters[kind];
            // The next reference sample starts from the following number: 3 becomes 4, while 9 and
            // any overflow number such as 12 go back to 0.
            c = static_cast<uint16_t>(c >= 9 ? 0 : c + 1);
        }
        // What the page wrote into the sample is kept before the list lets it go.
        for (uint16_t p = 0; p < m_pSamples->GetPortCount(); ++p)
            if (auto sample = m_pSamples->GetSample(p)) sample->Create(CFileSpec());
        m_pSamples->RemoveSamples();
        m_pSamples->ReloadSamples(kAccessExclusive);
    }
    // The qualified name calls this class's own version directly, so an override in a derived
    // wizard is not entered from here.
    if (m_pWizard) m_pWizard->CAnalysisWizardNormal::OnButton1();
}

void CAnalysisSelectSamplesState::OnButton3() {
    if (m_pWizard) m_pWizard->OnKey(3);
}
