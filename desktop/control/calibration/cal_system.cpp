#include "desktop/control/calibration/cal_system.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// The whole content of a file; none when it cannot be read (or is not there).
std::optional<std::string> FileBytes(const CFileSpec& file) {
    std::ifstream in(file.Native(), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Puts back what a file held (or removes it when it was not there).
bool PutBackFile(const CFileSpec& file, const std::optional<std::string>& bytes) {
    if (!bytes) return std::remove(file.Native().c_str()) == 0;
    std::ofstream out(file.Native(), std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    out.close();
    return out.good();
}

}  // namespace

double RoundToTwoDecimals(double value) {
    return std::floor(value * 100.0 + 0.5) / 100.0;
}

bool ScaleReferenceInRange(double value) {
    const double v = RoundToTwoDecimals(value);
    return v >= 500.0 && v <= 1000.0;
}

CCalSystem::CCalSystem(Hub* hub, const CFileSpec& calFile, ICalHost& host, ICalLink& link,
                       bool demo)
    : m_rHost(host), m_rLink(link), m_fDemo(demo) {
    m_pData = std::make_unique<CCalDat>(
        hub, calFile, host.HasPoTube(), demo,
        [this](int id, const CStr& path) { m_rHost.PostNote(id, {path.ToUtf8()}); });
    m_cTimeout.SetHandler(this);
}

CCalSystem::~CCalSystem() {
    m_cTimeout.Stop();
}

void CCalSystem::Attach() {
    CheckCalibrationState();
}

bool CCalSystem::CheckCalibrationState() {
    const bool full = m_pData->IsFullyCalibrated();
    if (full || !m_fToldUncalibrated) {
        m_rHost.ReportCalibrationState(full);
        m_fToldUncalibrated = !full;
        return full;
    }
    // The user was told when the analyzer came up; telling again at every analysis start, while
    // nothing changed and the run goes ahead, only buries the note. The log keeps each start.
    if (!m_fDemo) LogEvent(kTxtNotCalibratedEntry);
    return false;
}

bool CCalSystem::RequestCalibration() {
    if (!m_rLink.ReqCalibration()) return false;
    if (m_ulPending != eNone) {
        m_fAwaiting = true;
        m_cTimeout.Start(CTimeInterval(kRecordTimeoutMs));
    }
    return true;
}

bool CCalSystem::SendCalibration() {
    return m_rLink.ReqSendCalibration(m_pData->Record());
}

void CCalSystem::StartCalibration(uint32_t kind, double first, double second) {
    m_ulPending = kind;
    m_fAwaiting = false;
    m_cTimeout.Stop();
    switch (kind) {
        case eResetPressure:
            if (m_rLink.ReqResetPressureCal()) {
                // The controller answers a reset with its new record.
                m_fAwaiting = true;
                m_cTimeout.Start(CTimeInterval(kRecordTimeoutMs));
            }
            break;
        case eMatch:
            m_rLink.StartMatchTransducers();
            break;
        case eDosingServo:
            m_rLink.StartDosingServoCal();
            break;
        case eBalanceServo:
            m_rLink.StartBalanceServoCal();
            break;
        case eQuantity:
            m_rLink.StartVolumeAdsorbedCal(static_cast<float>(first), static_cast<float>(second));
            break;
        default:
            break;
    }
}

void CCalSystem::StartScaleTransducer(uint32_t sample, uint32_t po, float pressure) {
    m_ulPending = eScale;
    m_fAwaiting = false;
    m_aulScale[0] = sample;
    m_aulScale[1] = po;
    m_fScalePressure = pressure;
    m_rLink.StartScaleTransducer(sample, po, pressure);
}

void CCalSystem::StartZeroTransducer(const uint32_t options[4]) {
    m_ulPending = eZero;
    m_fAwaiting = false;
    for (int i = 0; i < 4; ++i) m_aulZero[i] = options[i];
    m_rLink.StartZeroTransducer(options);
}

void CCalSystem::CancelPending() {
    m_ulPending = eNone;
    m_fAwaiting = false;
    m_cTimeout.Stop();
}

void CCalSystem::TimeExpired() {
    // The record never came: the next record (from another request) is not this result.
    CancelPending();
}

void CCalSystem::RcvCalibration(const CCalRecord& record) {
    // Only a record asked for a pending calibration is that calibration's result.
    const uint32_t pending = m_fAwaiting ? m_ulPending : static_cast<uint32_t>(eNone);
    CCalRecord r = record;
    const uint32_t now = static_cast<uint32_t>(m_rHost.Now());
    using R = CCalRecord;
    // The dates go into the record before it is saved, so the file holds them too. A date the
    // analyzer gave the calibration itself (one that changed) is kept: the file then holds what
    // the analyzer holds, and the next start finds nothing to merge. Only an undated result
    // takes the time it was received.
    const auto dated = [&r, this, now](size_t date) {
        if (r.U32(date) == m_pData->Record().U32(date)) r.SetU32(date, now);
    };
    switch (pending) {
        case eResetPressure:
            for (size_t d :
                 {R::eSampleOffsetDate, R::eSampleScaleDate, R::ePoOffsetDate, R::ePoScaleDate})
                r.SetU32(d, 0);
            break;
        case eScale:
            dated(R::eSampleScaleDate);
            break;
        case eZero:
            dated(R::eSampleOffsetDate);
            break;
        case eDosingServo:
            dated(R::eServoDate);
            break;
        case eBalanceServo:
            dated(R::eBalanceServoDate);
            break;
        case eQuantity:
            dated(R::eQuantityScaleDate);
            break;
        default:
            break;
    }
    m_pData->StoreFromInstrument(r);
    switch (pending) {
        case eResetPressure:
            LogAndNote(30185, 30186);
            break;
        case eScale:
            if (m_aulScale[0] != 0 || m_aulScale[1] != 0)
                ReportRangeResult(30187, 30209, 30188, m_fScalePressure);
            break;
        case eZero:
            if (m_rHost.ServiceMode()) {
                LogEvent(30225);
            } else {
                LogAndNote(30225, 30226);
            }
            break;
        case eMatch:
            LogAndNote(30230, 30231);
            break;
        case eDosingServo:
            LogAndNote(30234, 30235);
            break;
        case eBalanceServo:
            LogAndNote(30238, 30239);
            break;
        case eQuantity:
            LogAndNote(30242, 30243);
            break;
        default:
            break;
    }
    if (pending != eNone) CancelPending();
}

void CCalSystem::LogEvent(int textId, const std::vector<std::string>& args) {
    m_rHost.LogCalibration(textId, args);
}

void CCalSystem::LogAndNote(int logId, int noteId) {
    LogEvent(logId);
    m_rHost.PostNote(noteId, {m_rHost.Title()});
}

void CCalSystem::ReportRangeResult(int inRangeId, int outOfRangeId, int noteId, double value) {
    const double v = RoundToTwoDecimals(value);
    const bool in = ScaleReferenceInRange(value);
    // Logged and shown in the user's pressure unit; the range check stays in mmHg.
    const std::string text = CalPressureNumber(v);
    LogEvent(in ? inRangeId : outOfRangeId, {text, CalPressureUnit()});
    m_rHost.PostNote(noteId, {text, CalPressureUnit(), m_rHost.Title()});
}

bool CCalSystem::UpdateResetPressureCalMenu() const {
    return !m_rHost.IsBusy() && !m_rHost.ManualControl() && m_rHost.ServiceMode() &&
           m_rHost.FullRights();
}

void CCalSystem::OnResetPressureCal() {
    if (!m_rHost.AskYesNo(30212)) return;
    StartCalibration(eResetPressure, 0.0, 0.0);
}

bool CCalSystem::SaveCalibrationFile(const CFileSpec& file) {
    CCalDat& d = *m_pData;
    const CFileSpec own = d.GetOwnFileSpec();
    const bool saved = d.Create(file) != 0;
    // Creating the copy moved the data onto it: it goes back onto its own file, written again
    // with the same record.
    if (!own.IsEqual(file) && d.Create(own) == 0) {
        ReturnToOwnFile();
        m_rHost.PostNote(2276, {own.GetCompactPath(54).ToUtf8()});
    }
    if (saved)
        m_rHost.PostNote(2597, {file.GetCompactPath(54).ToUtf8(), m_rHost.Title()});
    else
        m_rHost.PostNote(2276, {file.GetCompactPath(54).ToUtf8()});
    return saved;
}

std::string CCalSystem::WriteSummary() {
    CCalDat& d = *m_pData;
    return d.WriteQuantityAdsorbedSummary() + d.WriteSampleTransducerSummary() +
           d.WritePoTransducerSummary() + d.WriteBalanceTransducerSummary() +
           d.WriteSampleServoSummary() + d.WriteBalanceServoSummary();
}

bool CCalSystem::RestoreCalibrationFile(const CFileSpec& file, const CFileSpec& backup) {
    CCalDat& d = *m_pData;
    const CFileSpec own = d.GetOwnFileSpec();
    d.PushSnapshot();
    if (d.Open(file, kAccessNoCache) == 0) {
        d.RestoreSnapshot();
        d.PopSnapshot();
        m_rHost.PostNote(2275, {file.GetCompactPath(54).ToUtf8()});
        return false;
    }
    const CCalRecord chosen = d.Record();
    // What the backup held before: when the restore then does not take place, the backup gets
    // it back. Else, restoring from the backup itself, the calibration restored from would be
    // gone, overwritten by the one in use.
    const std::optional<std::string> held = FileBytes(backup);
    // The calibration in use goes to the backup before anything replaces it.
    d.RestoreSnapshot();
    const bool kept = d.Create(backup) != 0;
    if (!kept) {
        // The data goes back onto its own file, unchanged; the restore does not happen.
        if (d.Create(own) == 0) ReturnToOwnFile();
        d.PopSnapshot();
        (void)PutBackBackup(file, backup, held, chosen);
        m_rHost.PostNote(2276, {backup.GetCompactPath(54).ToUtf8()});
        return false;
    }
    d.Record() = chosen;
    if (KeepLoadedCalibration(file, own, &backup)) return true;
    // The analyzer's own file refused the calibration: the data, still on the backup, leaves it
    // before the backup gets back what it held, or the next save or restore would write the
    // backup in the own file's place.
    if (!PutBackBackup(file, backup, held, chosen))
        m_rHost.PostNote(2276, {backup.GetCompactPath(54).ToUtf8()});
    return false;
}

void CCalSystem::ReturnToOwnFile() {
    CCalDat& d = *m_pData;
    const CFileSpec& own = d.GetOwnFileSpec();
    // Taken up without writing: the record in memory is the calibration in use, and the file
    // that refused it keeps what it held.
    if (!d.GetFileSpec().IsEqual(own)) (void)d.SaveAs(own, kAccessExclusive);
}

bool CCalSystem::PutBackBackup(const CFileSpec& file, const CFileSpec& backup,
                               const std::optional<std::string>& held, const CCalRecord& chosen) {
    CCalDat& d = *m_pData;
    ReturnToOwnFile();
    // Where the own file cannot even be opened, the file restored from takes the data: it was
    // only read. Bytes put back under a file the data still holds open would not be what the
    // data reads from it next.
    if (d.GetFileSpec().IsEqual(backup) && !file.IsEqual(backup))
        (void)d.SaveAs(file, kAccessExclusive);
    if (!d.GetFileSpec().IsEqual(backup)) return PutBackFile(backup, held);
    // Restored from the backup itself: the calibration it held goes back through the data.
    const CCalRecord inUse = d.Record();
    d.Record() = chosen;
    const bool written = d.Create(backup) != 0;
    d.Record() = inUse;
    return written;
}

bool CCalSystem::KeepLoadedCalibration(const CFileSpec& file, const CFileSpec& own,
                                       const CFileSpec* backup) {
    CCalDat& d = *m_pData;
    if (d.Create(own) != 0) {
        d.PopSnapshot();
        std::vector<std::string> args = {file.GetCompactPath(54).ToUtf8(), m_rHost.Title()};
        if (backup) args.push_back(backup->GetCompactPath(54).ToUtf8());
        const int text = backup ? kMsgRestoredWithBackup : 2598;
        LogEvent(text, args);
        SendCalibration();
        m_rHost.PostNote(text, args);
        return true;
    }
    m_rHost.PostNote(2275, {own.GetCompactPath(54).ToUtf8()});
    d.RestoreSnapshot();
    d.PopSnapshot();
    return false;
}

bool CCalSystem::LoadCalibrationFile(const CFileSpec& file) {
    CCalDat& d = *m_pData;
    const CFileSpec own = d.GetOwnFileSpec();
    d.PushSnapshot();
    if (d.Open(file, kAccessNoCache) != 0) return KeepLoadedCalibration(file, own);
    d.RestoreSnapshot();
    d.PopSnapshot();
    m_rHost.PostNote(2275, {file.GetCompactPath(54).ToUtf8()});
    return false;
}
