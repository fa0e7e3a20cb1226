#include "desktop/control/analysis_state.h"

#include <algorithm>
#include <string>

#include "desktop/calc/gas_ads_arithmetic.h"
#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/records/hub.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/value_formats.h"

namespace {

// Offsets of the records the run reads.
constexpr size_t kStartAdsorptionCount = 110;
// The start record's Po source: 2 when the analyzer measures Po.
constexpr size_t kStartPoSource = 88;
constexpr uint32_t kStartPoMeasured = 2;
constexpr size_t kOperState = 8;
constexpr size_t kOperPointCount = 12;
constexpr size_t kOperFreeSpaceFlag = 28;
constexpr size_t kDataCount = 8;
constexpr size_t kDataPressure = 12;
constexpr size_t kDataDosed = 8012;
constexpr size_t kDataMinutes = 16012;
constexpr size_t kDataPo = 24012;
constexpr size_t kFreeSpaceFlags = 0;
constexpr size_t kFreeSpaceValue = 4;

template <size_t N>
uint16_t U16(const SWireRecord<N>& r, size_t at) {
    qvx::CByteReader in(reinterpret_cast<const uint8_t*>(r.data()) + at, at + 2 <= N ? 2 : 0);
    return in.GetU16();
}
template <size_t N>
float F32(const SWireRecord<N>& r, size_t at) {
    qvx::CByteReader in(reinterpret_cast<const uint8_t*>(r.data()) + at, at + 4 <= N ? 4 : 0);
    return in.GetF32();
}

CStr Compact(const CFileSpec& fileSpec) {
    return fileSpec.GetCompactPath(54);
}

}  // namespace

CStr FormatMessageId(unsigned id, std::initializer_list<CStr> args) {
    CStr text = CStr::CStrFromResource(id);
    if (text.IsEmpty() || !IsSafeFormatText(text.View())) {
        // Without the language table the line still says what happened.
        CStr line = CStr::FromUtf8(std::to_string(id));
        for (const CStr& a : args) line += u" " + a;
        return line;
    }
    CWideFormat f = LoadFormat(id);
    f.exceptions(boost::io::no_error_bits);
    for (const CStr& a : args) f % a.ToWide();
    return CStr(f);
}

// ---- CGasReviewState

CGasReviewState::CGasReviewState(CWizzardHandler* wizard,
                                 std::shared_ptr<CGasAnalysisSamplesData> samples)
    : CWizzardState(wizard), m_pSamples(std::move(samples)), m_pWizard(wizard) {}

void CGasReviewState::Enter() {
    SetButtonEnabled(2, true);
    m_pSamples->RemoveSamples();
    m_pSamples->ReloadSamples(kAccessSharedRead);
    CWizzardState::Enter();
}

void CGasReviewState::OnButton1() {
    m_pSamples->RemoveSamples();
    m_pSamples->SetDefaults();
    if (m_pWizard) m_pWizard->OnKey(1);
}

void CGasReviewState::OnButton3() {
    if (m_pWizard) m_pWizard->OnKey(3);
}

void CGasReviewState::Leave() {
    m_pSamples->RemoveSamples();
    CWizzardState::Leave();
    SaveState();
}

void CGasReviewState::ReadState(CInStream& in) {
    uint16_t marker = 0;
    if (!in.Get(marker) || marker != kSavedMarker) in.Seek(in.Size() + 1);
}

void CGasReviewState::WriteState(COutStream& out) const {
    out.PutU16(kSavedMarker);
}

// ---- CGasAnalysisState

CGasAnalysisState::CGasAnalysisState(CWizzardHandler* wizard,
                                     std::shared_ptr<CGasAnalysisSamplesData> samples,
                                     CInstLog* log, PublishHook publish)
    : CGasReviewState(wizard, std::move(samples)), m_pLog(log), m_Publish(std::move(publish)) {}

bool CGasAnalysisState::IsPortInStatus(int kind, uint16_t port) const {
    const uint16_t s = m_pSamples->GetPortState(port);
    switch (kind) {
        case 0:
            return s == kPortRunning || s == kPortSuspended;
        case 1:
        case 3:
            return s == kPortRunning;
        case 2:
            return s == kPortSuspended;
        default:
            return false;
    }
}

void CGasAnalysisState::Leave() {
    for (uint16_t p = 0; p < m_pSamples->GetPortCount(); ++p) PublishResults(p);
    CGasReviewState::Leave();
}

void CGasAnalysisState::PublishResults(uint16_t port) {
    auto sample = m_pSamples->GetSample(port);
    if (sample && m_Publish) m_Publish(sample);
}

// ---- CAnlysisState

CAnlysisState::CAnlysisState(CWizzardHandler* wizard,
                             std::shared_ptr<CGasAnalysisSamplesData> samples, int32_t mode,
                             int32_t referenceKind, const SLinks& links,
                             const CAnalysisDataTypes::SStartAnalysis* start, PublishHook publish)
    : CGasAnalysisState(wizard, std::move(samples), links.log, std::move(publish)),
      CStatusSnk(links.status),
      m_iMode(mode),
      m_iReferenceKind(referenceKind),
      m_Links(links),
      m_pStart(start) {
    m_RequestTimer.SetHandler(this);
    if (m_Links.requests) m_Links.requests->AddNotify(this);
}

CAnlysisState::~CAnlysisState() {
    m_RequestTimer.Stop();
    m_pSamples->RemoveSamples();
    if (m_Links.requests) {
        m_Links.requests->CancelRequests(this);
        m_Links.requests->RemoveNotify(this);
    }
    if (IsConnected()) Disconnect();
}

bool CAnlysisState::SaveSample(CGasAdsSample& sample) {
    // The run's own save is not another window's: reopening the sample under the caller that
    // still holds it would leave that caller with a closed sample.
    const bool guard = m_fReloadGuard;
    m_fReloadGuard = true;
    const bool saved = sample.Create(CFileSpec()) != 0;
    m_fReloadGuard = guard;
    if (!saved) return false;
    sample.Flush();
    return true;
}

namespace {

// Port 0 of the run's sample list: the sample there now (the list opens it anew after saves).
class CRunPortSample : public IScrPortSample {
public:
    explicit CRunPortSample(std::weak_ptr<CGasAnalysisSamplesData> samples)
        : m_pSamples(std::move(samples)) {}
    void AddLogEntry(const CDateTime& time, const CStr& text) override {
        auto samples = m_pSamples.lock();
        auto sample = samples ? samples->GetSample(0) : nullptr;
        if (!sample) return;
        sample->AddLogEntry(time, text);
        if (sample->Create(CFileSpec()) != 0) sample->Flush();
    }

private:
    std::weak_ptr<CGasAnalysisSamplesData> m_pSamples;
};

}  // namespace

void CAnlysisState::AttachPortSample() {
    if (!m_Links.scriptLog) return;
    m_pPortSample = std::make_shared<CRunPortSample>(m_pSamples);
    m_Links.scriptLog->SetPortSample(0, m_pPortSample);
}

void CAnlysisState::DetachPortSample() {
    if (!m_pPortSample) return;
    m_pPortSample.reset();
    if (m_Links.scriptLog) m_Links.scriptLog->SetPortSample(0, {});
}

void CAnlysisState::PublishSampleInfo(CGasAdsSample& sample) {
    if (!GetSource()) return;
    // The status views show the quantity per gram of this sample's mass.
    double mass = 1.0;
    if (auto* info =
            dynamic_cast<const ISampleInformationLink*>(sample.GetPart(kSubsetSampleInformation)))
        mass = info->GetSampleMassG();
    GetSource()->SetSampleInfo(sample.GetFileSpec().GetStem(), sample.GetSampleDescription(), 0,
                               mass);
}

void CAnlysisState::Log(const CStr& line, CGasAdsSample* sample) {
    CDateTime now;
    now.SetTime(CDateTime::Now());
    if (m_pLog) m_pLog->LogAnalysisEvent(now, line, false);
    // The sample's own log keeps the line too (saved with the sample's next save).
    if (auto* log = sample ? dynamic_cast<CSampleLog*>(sample->GetPart(kSubsetSampleLog)) : nullptr)
        log->AddEntry(now, line);
}

void CAnlysisState::Enter() {
    if (m_iMode == 2) {
        m_pSamples->RemoveSamples();
        m_pSamples->ReloadSamples(kAccessExclusive);
        if (auto s = m_pSamples->GetSample(0)) {
            // A blank holds no sample: its mass part is the blank's (1 g), whatever was typed.
            if (auto* info =
                    dynamic_cast<CSampleInformationBase*>(s->GetPart(kSubsetSampleInformation)))
                info->Mass.SetDefaults();
            SaveSample(*s);
        }
    }
    m_pSamples->RemoveSamples();
    m_pSamples->ReloadSamples(kAccessAnalysisSave);
    // The review's entering (reload for viewing, button 2) is not the run's.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    CWizzardState::Enter();
    SaveState();
    m_fReloadGuard = false;
    m_fDoneSent = false;
    m_fRefused = false;
    m_fCutOffByAnalyzer = false;
    m_fStartLost = false;
    m_fStageSeen = false;
    m_fStartSent = false;
    m_fStartInDoubt = false;
    m_fResetBeforeTaken = false;
    m_fNotStarted = false;

    auto sample = m_pSamples->GetSample(0);
    if (!sample) {
        CLogMessage().PostNote(
            FormatMessageId(kMsgNoSample, {m_pSamples->GetFileSpec(0).GetFullPath()}));
        if (m_pWizard) m_pWizard->OnKey(3);
        return;
    }
    m_uiPreviousState = sample->GetSampleState();
    // A sample without data took its conditions over again as it was reloaded, where a family
    // keeps Po at intervals as an entered Po; this run asks the analyzer to measure its Po, and
    // its collected data name the option the run carries out.
    if (CGasAdsCollectedData* cd = sample->GetCollectedData();
        cd && m_pStart && m_pStart->U32At(kStartPoSource) == kStartPoMeasured) {
        CGasAdsAnalysisCond cond;
        if (ReadSampleConditions(*sample, cond) &&
            CGasCollPoAndT::IsMeasuredByAnalyzer(cond.PoAndT.poOption))
            cd->GetPoAndT().m_poOption = cond.PoAndT.poOption;
    }
    sample->SetSampleState(kStateRunning);
    if (!SaveSample(*sample)) {
        // Said, not silent: the analyst is back on the page and chooses again.
        CLogMessage().PostNote(
            FormatMessageId(kMsgNotSaved, {sample->GetFileSpec().GetFullPath()}));
        m_pSamples->RemoveSample(0);
        if (m_pWizard) m_pWizard->OnKey(3);
        return;
    }

    AttachPortSample();
    const SAnalyzerProfile* an = m_Links.analyzer;
    const CStr serial = CStr::FromUtf8(an ? an->serialNumber : std::string());
    const CStr instrument = FormatMessageId(kMsgInstrument, {serial});
    CGasAdsCollectedData* cd = sample->GetCollectedData();
    const CStr user = cd ? cd->m_userText : CStr();
    const CStr path = Compact(sample->GetFileSpec());
    Log(user.IsEmpty() ? FormatMessageId(kMsgStarted, {instrument, path})
                       : FormatMessageId(kMsgStartedBy, {user, instrument, path}),
        sample.get());

    SetPortState(0, kPortNoAnalysis);
    PublishSampleInfo(*sample);
    m_uiAdsorptionCount = m_pStart ? U16(*m_pStart, kStartAdsorptionCount) : 0;

    if (cd) {
        cd->SetStartTime(CDateTime::Now());
        cd->ClearEndTime();
        cd->SetInterrupted(false);
        cd->m_applicationText = CStr::FromUtf8("6573");
        cd->m_unitNumber = an ? an->unitNumber : 1;
        cd->m_serialNumber = serial;
        cd->m_portNumber = 1;
        if (an && !an->modelLetters.empty())
            cd->SetInstrumentLetter(static_cast<uint8_t>(an->modelLetters[0]));
        cd->m_fsFactorStored = CGasAdsCollectedData::GetDefaultFreeSpaceFactor();
    }
    SaveSample(*sample);
    SaveState();

    Connect();
    if (m_Links.script) m_Links.script->SendEmptyScript();
    m_fStartSent = m_pStart && m_Links.requests && m_Links.requests->StartAnalysis(*m_pStart);
    m_fRequestPending = false;
    OnDataAvailable();
}

uint16_t CAnlysisState::ReportedPointCount() const {
    if (!GetSource()) return 0;
    return static_cast<uint16_t>(GetSource()->GetLastState().U32At(kOperPointCount) & 0xFFFFu);
}

void CAnlysisState::OnOperationState(uint32_t state) {
    auto sample = m_pSamples->GetSample(0);
    const uint16_t port = m_pSamples->GetPortState(0);
    switch (state) {
        case 0:
            // Idle while the run was going, without the finished or cancelled state in between:
            // the analyzer no longer runs it (its controller was restarted). The run did not
            // end: it was cut off, and the sample says so.
            if (port == kPortRunning && !m_fRefused && sample &&
                sample->GetSampleState() == kStateRunning) {
                CutOff(*sample);
                m_fDoneSent = true;
                if (m_Links.script) m_Links.script->EndScriptRun();
                SetPortState(0, kPortDone);
                if (m_pWizard) m_pWizard->OnKey(1);
                break;
            }
            if (port != kPortNoAnalysis) {
                FinishSample();
                SetPortState(0, kPortDone);
                if (m_pWizard) m_pWizard->OnKey(1);
            }
            break;
        case 1:
            if (port == kPortNoAnalysis) SetPortState(0, kPortRunning);
            break;
        case 2:
        case 3:
            // Cancelled by the analyzer itself before it measured a thing, and not by the
            // analyst: it did not take the start.
            if (state == 3 && !m_fStageSeen && sample &&
                (port == kPortNoAnalysis || port == kPortRunning) && ReportedPointCount() == 0 &&
                sample->GetCollectedData() && sample->GetCollectedData()->GetPointCount() == 0) {
                // After a reset of the link that came before the start was seen taken, the
                // analyzer reporting it ended is the controller restarted meanwhile (it keeps
                // the start it took, with nothing measured): the run did not start.
                if (m_fResetBeforeTaken)
                    m_fNotStarted = true;
                else
                    m_fRefused = true;
            }
            // Ended as failed while the analyst had not cancelled it: the analyzer cut it off. A
            // run taken up after a restart of the program may not have been seen running yet.
            if (state == 3 && !m_fRefused && sample &&
                (port == kPortRunning || (port == kPortNoAnalysis && m_fStageSeen)))
                m_fCutOffByAnalyzer = true;
            if (sample && port != kPortDone)
                SetPortState(0, state == 2 ? kPortFinished : kPortCancelled);
            OnDataAvailable();
            break;
        default:
            break;
    }
}

void CAnlysisState::OnStage(uint32_t stage, uint32_t second, uint16_t percent) {
    (void)second;
    (void)percent;
    if (stage != 0) m_fStageSeen = true;
}

void CAnlysisState::StartLost(unsigned char request) {
    if (request != CComOperFE::eStartAnalysis) return;
    const uint16_t port = m_pSamples->GetPortState(0);
    if (m_fStageSeen || (port != kPortNoAnalysis && port != kPortRunning)) return;
    // The analyzer never had the start (the link was reset while it went out) and reports idle
    // for good, so no change of its state will end the run: it ends here as not taken, as one
    // the analyzer refused. Not from within the link's reset: on the next turn of the loop.
    m_fRefused = true;
    m_fStartLost = true;
    SetPortState(0, kPortCancelled);
    m_RequestTimer.Start(CTimeInterval(0));
}

void CAnlysisState::ChannelReset() {
    // The start went out, but the analyzer has not been seen to take it: a controller that took
    // it runs it now, one restarted meanwhile never began it and reports idle as it did before
    // the start, so no change of its state would ever end the run. Its state is asked for on the
    // new link; not from within the link's reset: on the next turn of the loop.
    if (!m_fStartSent || m_fStageSeen || m_fStartLost || m_fDoneSent ||
        m_pSamples->GetPortState(0) != kPortNoAnalysis)
        return;
    m_fStartInDoubt = true;
    m_fResetBeforeTaken = true;
    m_RequestTimer.Start(CTimeInterval(0));
}

void CAnlysisState::AskOperState() {
    if (m_Links.requests) {
        m_Links.requests->CancelRequests(this);
        m_Links.requests->ReqOperState(this);
    }
    // An answer lost with another reset is asked for again.
    m_RequestTimer.Start(CTimeInterval(kRequestTimeoutMs));
}

void CAnlysisState::RcvOperState(const CComOperTypes::SOperationState& state) {
    if (!m_fStartInDoubt) return;
    m_fStartInDoubt = false;
    if (!m_fRequestPending) m_RequestTimer.Stop();
    // Running, ended or refused: the analyzer has the start, and the run follows its state.
    if (state.U32At(kOperState) != 0 || m_fStageSeen ||
        m_pSamples->GetPortState(0) != kPortNoAnalysis)
        return;
    // Idle on the new link: the start is gone with the controller's restart. The run ends as
    // one that did not start (its sample as it was), on the next turn of the loop.
    m_fNotStarted = true;
    m_fStartLost = true;
    SetPortState(0, kPortCancelled);
    m_RequestTimer.Start(CTimeInterval(0));
}

void CAnlysisState::OnDataAvailable() {
    if (m_fRequestPending) return;
    auto sample = m_pSamples->GetSample(0);
    if (!sample || !GetSource()) return;
    CGasAdsCollectedData* cd = sample->GetCollectedData();
    if (!cd) return;
    const uint16_t port = m_pSamples->GetPortState(0);
    const bool running = port == kPortRunning;
    const bool ending = port == kPortFinished || port == kPortCancelled;
    if (!running && !ending) return;

    const auto& s = GetSource()->GetLastState();
    const bool freeSpace =
        !(cd->IsAnalysisFreeSpaceMeasured() && cd->IsAmbientFreeSpaceMeasured()) &&
        s.U32At(kOperFreeSpaceFlag) != 0;
    const uint16_t reported = ReportedPointCount();
    // A count beyond what the data block can hold is not the analyzer's: no request for it.
    const bool points = reported <= kMaxPoints && reported > cd->GetPointCount();
    if (freeSpace || points) {
        SendRequest(points, freeSpace);
        return;
    }
    // Every reported point is in the sample: only now may the analyzer go back to idle.
    if (ending) EndRun();
}

void CAnlysisState::SendRequest(bool analysisData, bool freeSpace) {
    if (!m_Links.requests) return;
    bool sent = false;
    if (freeSpace) sent |= m_Links.requests->ReqFreespaceData(this);
    if (analysisData) sent |= m_Links.requests->ReqAnalysisData(this);
    // A request that could not even be queued is tried again after the time-out as well.
    m_fRequestPending = true;
    (void)sent;
    m_RequestTimer.Start(CTimeInterval(kRequestTimeoutMs));
}

void CAnlysisState::TimeExpired() {
    if (m_fStartLost) {
        m_fStartLost = false;
        OnDataAvailable();
        OnOperationState(0);
        return;
    }
    if (m_fStartInDoubt) {
        if (m_pSamples->GetPortState(0) == kPortNoAnalysis && !m_fStageSeen) {
            AskOperState();
            return;
        }
        m_fStartInDoubt = false;  // the analyzer was seen to take it meanwhile
    }
    if (!m_fRequestPending) return;
    // The answer is lost (a reset link or dropped connection forgets the requesters): ask again.
    ++m_uiReasks;
    if (m_Links.requests) m_Links.requests->CancelRequests(this);
    m_fRequestPending = false;
    OnDataAvailable();
}

void CAnlysisState::EndRun() {
    if (m_fDoneSent) return;
    m_fDoneSent = true;
    if (m_Links.script) m_Links.script->EndScriptRun();
    if (m_Links.requests) m_Links.requests->DoneToIdle();
    FinishSample();
}

uint32_t CAnlysisState::StartFreeSpaceMode(uint16_t freeSpaceType) {
    switch (freeSpaceType) {
        // Both measured forms are measured by the analyzer: the record carries no other
        // evacuation time than the analysis's, which the second form's measurement then takes.
        case 0:
        case 1:
            return 0;
        case 2:
            return 1;
        case 5:
            return 2;
        case 6:
            return 3;
        default:
            return kFreeSpaceModeNone;
    }
}

void CAnlysisState::RcvAnalysisData(const CComOperTypes::SAnalysisData& data) {
    // Both replies of one check may be waiting: the pending mark ends with the last of them.
    m_fRequestPending = false;
    m_RequestTimer.Stop();
    auto sample = m_pSamples->GetSample(0);
    if (!sample || !sample->GetCollectedData()) return;
    CGasAdsCollectedData& cd = *sample->GetCollectedData();
    const uint16_t n = U16(data, kDataCount);
    if (n > kMaxPoints) {
        Log(FormatMessageId(kMsgTooManyPoints, {CStr::FromUtf8(std::to_string(n))}), nullptr);
        return;
    }
    const uint16_t k = cd.GetPointCount();
    CGasCollPoAndT& poAndT = cd.GetPoAndT();
    // Po measured for the sample: the analyzer measures it as for each point, and the Po it
    // measured at the first point is the sample's.
    const bool measureSample = poAndT.m_poOption == kPoMeasureSample;
    // The other measured options keep the analyzer's readings in their own table, one with each
    // point (at intervals: one per interval of the conditions).
    const bool measured = !measureSample && CGasCollPoAndT::IsMeasuredByAnalyzer(poAndT.m_poOption);
    double intervalMinutes = 0;
    if (CGasAdsAnalysisCond cond; measured && ReadSampleConditions(*sample, cond))
        intervalMinutes = cond.PoAndT.poInterval.GetValue();
    double plast = m_Links.analyzer ? m_Links.analyzer->lastPoMmHg : 760.0;
    const bool analyzerFreeSpace =
        StartFreeSpaceMode(cd.GetFreespace().m_type) != kFreeSpaceModeNone;
    cd.BeginUpdate();
    for (uint16_t i = k; i < n; ++i) {
        const double p = F32(data, kDataPressure + 4u * i);
        const double q = F32(data, kDataDosed + 4u * i);
        const uint16_t minutes = U16(data, kDataMinutes + 2u * i);
        double po = plast;
        if (measured) {
            // Each reading is its point's own, at its point's time: a reading from the block's
            // header would stand as a Po row of its own beside the first point.
            po = F32(data, kDataPo + 4u * i);
            poAndT.AddMeasuredPo(po, minutes, intervalMinutes);
        } else if (measureSample) {
            if (i == 0) {
                po = F32(data, kDataPo);
                poAndT.m_poOverSample = po;
                poAndT.m_poOverSampleMinutes = minutes;
                poAndT.m_havePoOverSample = 1;
                cd.AddPoPoint(0, po, minutes);
            } else {
                po = poAndT.m_poOverSample;
            }
        }
        // The analyzer took the gas of the free space it was told of out of each quantity; that
        // gas goes back in. Told of none, it took nothing out: its quantity is the one dosed,
        // and the sample's free space (entered, calculated) is taken out by the recalculation.
        double dosed = q;
        if (analyzerFreeSpace) {
            double warm = 0, cold = 0;
            cd.GetFreeSpace(warm, cold, true);
            dosed = qvx::AddFreeSpaceGas(q, cold, p, cd.GetNonIdealityFactor());
        }
        cd.AddPoint(i, p, dosed, minutes, i < m_uiAdsorptionCount);
        plast = po;
    }
    cd.EndUpdate();
    if (m_Links.analyzer) m_Links.analyzer->lastPoMmHg = plast;
    cd.RecalculateWithReportOptions();
    SaveSample(*sample);
    // A block that brought nothing new is not asked for again at once; at the end it closes the
    // run (the analyzer has no more to give).
    if (n > k) {
        OnDataAvailable();
    } else {
        const uint16_t port = m_pSamples->GetPortState(0);
        if (port == kPortFinished || port == kPortCancelled) EndRun();
    }
}

void ReadAnalyzerSettings(SAnalyzerProfile& profile, const CInstConfig6573& config) {
    profile.volumeCorrection = config.GetVolumeCorrection();
    profile.hasPoTube = config.HasPoTube();
    profile.hasTallElevator = config.HasTallElevator();
}

void CAnlysisState::RcvFreespaceData(const CComOperTypes::SFreespaceData& data) {
    m_fRequestPending = false;
    m_RequestTimer.Stop();
    auto sample = m_pSamples->GetSample(0);
    if (!sample || !sample->GetCollectedData()) return;
    CGasAdsCollectedData& cd = *sample->GetCollectedData();
    // The analyzer's volume correction goes with the free space it measured.
    if (m_Links.analyzer)
        cd.GetFreespace().m_referenceAnalysis = m_Links.analyzer->volumeCorrection;
    const double freeSpace = static_cast<double>(F32(data, kFreeSpaceValue)) * 760.0;
    cd.SetMeasuredAnalysisFreeSpace(freeSpace, U16(data, kFreeSpaceFlags));
    cd.SetMeasuredAmbientFreeSpace(0.0, 0);
    // The third measured form measures nothing in this run: the analyzer takes the free space it
    // has kept from its last measurement (none on an analyzer that never measured one). The log
    // names the value the run is reduced with and where it came from.
    if (m_pStart && m_pStart->U32At(80) == 3) {
        const DFreespaceVolume v(freeSpace);
        Log(FormatMessageId(kMsgStoredFreeSpace, {v.FormatEdit() + CStr(u" ") + v.GetUnitsText()}),
            sample.get());
    }
    SaveSample(*sample);
    OnDataAvailable();
}

void CAnlysisState::FinishSample() {
    auto sample = m_pSamples->GetSample(0);
    if (!sample || sample->GetSampleState() != kStateRunning) return;
    CGasAdsCollectedData* cd = sample->GetCollectedData();
    if (cd && cd->GetPointCount() > 0) {
        sample->SetSampleState(kStateComplete);
        // A run the analyzer cut off is kept as one: marked, with no completion time.
        if (m_fCutOffByAnalyzer) {
            cd->SetInterrupted(true);
            cd->ClearEndTime();
        } else {
            cd->SetEndTime(CDateTime::Now());
        }
    } else {
        sample->SetSampleState(m_uiPreviousState);
        if (cd) cd->SetDefaults();
    }
    if (m_fCutOffByAnalyzer) {
        const CStr line = FormatMessageId(
            kMsgCutOffByAnalyzer, {Compact(sample->GetFileSpec()),
                                   CStr::FromUtf8(std::to_string(cd ? cd->GetPointCount() : 0))});
        Log(line, sample.get());
        CLogMessage().PostNote(line);
    } else {
        const unsigned id =
            m_pSamples->GetPortState(0) == kPortCancelled ? kMsgCancelled : kMsgFinished;
        Log(FormatMessageId(id, {Compact(sample->GetFileSpec()), CStr::FromUtf8("1")}),
            sample.get());
    }
    if (m_fNotStarted) {
        const CStr why = FormatMessageId(kMsgNotStartedRestarted, {Compact(sample->GetFileSpec())});
        Log(why, sample.get());
        CLogMessage().PostNote(why);
    }
    if (m_fRefused) {
        const CStr why = FormatMessageId(kMsgNotTaken, {Compact(sample->GetFileSpec())});
        Log(why, sample.get());
        CLogMessage().PostNote(why);
    }
    SaveSample(*sample);
    if (!(m_iMode == 3 && m_iReferenceKind == 3)) PublishResults(0);
}

void CAnlysisState::Cancel() {
    if (m_Links.requests) m_Links.requests->Cancel();
    if (m_Links.script) m_Links.script->EndScriptRun();
    SetPortState(0, kPortCancelled);
    m_pSamples->SetPortValue(0, 0);
}

bool CAnlysisState::Resume() {
    m_fReloadGuard = false;
    bool running = false;
    if (m_Links.script) {
        running = m_Links.script->IsScriptRunning();
    } else if (GetSource()) {
        // Without a script channel the operation state tells: a run that has not been sent back
        // to idle is still ours.
        const uint32_t s = GetSource()->GetLastState().U32At(kOperState);
        running = s >= 1 && s <= 3;
    }
    if (!running) {
        MarkInterrupted();
        return false;
    }
    CWizzardState::Resume();
    m_pSamples->RemoveSamples();
    if (m_pSamples->ReloadSamples(kAccessAnalysisSave) == 0) return false;
    auto sample = m_pSamples->GetSample(0);
    if (sample) PublishSampleInfo(*sample);
    AttachPortSample();
    m_fRequestPending = false;
    m_fDoneSent = false;
    m_fStageSeen = true;  // it ran before the program stopped
    Connect();
    return true;
}

void CAnlysisState::MarkInterrupted() {
    // The analyzer no longer runs the analysis this record says is running (its controller was
    // restarted, or the connection was lost until the run had gone): the sample keeps the points
    // it had and says that the run was cut off; nothing of it is left "running".
    m_pSamples->RemoveSamples();
    if (m_pSamples->ReloadSamples(kAccessAnalysisSave) == 0) return;
    auto sample = m_pSamples->GetSample(0);
    if (sample && sample->GetSampleState() == kStateRunning) CutOff(*sample);
    m_pSamples->RemoveSamples();
}

void CAnlysisState::CutOff(CGasAdsSample& sample) {
    CGasAdsCollectedData* cd = sample.GetCollectedData();
    if (cd && cd->GetPointCount() > 0) {
        sample.SetSampleState(kStateComplete);
        cd->SetInterrupted(true);
        cd->ClearEndTime();
    } else {
        sample.SetSampleState(m_uiPreviousState);
        if (cd) cd->SetDefaults();
    }
    const CStr line = FormatMessageId(
        kMsgInterrupted, {Compact(sample.GetFileSpec()),
                          CStr::FromUtf8(std::to_string(cd ? cd->GetPointCount() : 0))});
    Log(line, &sample);
    SaveSample(sample);
    CLogMessage().PostNote(line);
}

void CAnlysisState::Leave() {
    m_RequestTimer.Stop();
    if (GetSource()) GetSource()->SetSampleInfo(CStr(), CStr(), 0, 1.0);
    FinishSample();
    DetachPortSample();
    // The results were published by FinishSample, once: not again per port on the way out.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    CGasReviewState::Leave();
}

void CAnlysisState::OnButton2() {
    // The header's prompt asks first; without a header the wizard cancels at once.
    if (m_PromptStop && m_PromptStop()) return;
    Cancel();
}

void CAnlysisState::ReadState(CInStream& in) {
    CGasReviewState::ReadState(in);
    m_uiPreviousState = in.GetU16();
    m_uiAdsorptionCount = in.GetU16();
}

void CAnlysisState::WriteState(COutStream& out) const {
    CGasReviewState::WriteState(out);
    out.PutU16(m_uiPreviousState);
    out.PutU16(m_uiAdsorptionCount);
}

void CAnlysisState::OnSampleSaved(const CFileSpec& saved, const CFileSpec& target) {
    (void)saved;
    if (m_fReloadGuard) return;
    {
        auto sample = m_pSamples->GetSample(0);
        if (!sample || !target.IsEqual(sample->GetFileSpec())) return;
        // The run's sample is let go before it opens again: while it is held, the file refuses
        // a second open for the analysis and the run would lose its sample.
    }
    m_fReloadGuard = true;
    m_pSamples->ReloadSample(0, kAccessAnalysisSave);
    if (auto s = m_pSamples->GetSample(0)) {
        if (s->GetCollectedData()) s->GetCollectedData()->RecalculateWithReportOptions();
        PublishSampleInfo(*s);
    }
    m_fReloadGuard = false;
}
