/*
 * Controls one unit's calibration: it owns the desktop's record and exchanges it with the unit
 * through the instrument's front end. A change of the unit's calibration counter leads to a
 * request, the answer arrives in OnCalibration, and MergeUnitRecord merges it, replies where
 * needed and refreshes the configuration's valid mark. The Apply calls send a new value and note
 * it as pending; its log entry and message follow once a record has been merged. Restore and
 * export borrow the same data object for another file, then return it to the unit's own.
 */
#include "desktop/prep/halvicon/hlv_calibration.h"

#include <QString>
#include <utility>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/records/file_spec.h"

namespace {

uint32_t CalNow() {
    return static_cast<uint32_t>(NHLV::Now());
}

CDateTime CalTime() {
    CDateTime time;
    time.SetTime(NHLV::Now());
    return time;
}

CStr CalCompact(const std::string& path) {
    return CFileSpec(CStr::FromUtf8(path)).GetCompactPath(54);
}

}  // namespace

CCalSystemHLV::CCalSystemHLV(std::shared_ptr<CInstConfig941> config, std::shared_ptr<CInstLog> log)
    : m_pConfig(std::move(config)), m_pLog(std::move(log)) {
    // Takes m_pConfig, as config has been moved from by now. The record is loaded here, so Attach
    // can judge it before the unit has answered.
    m_pData = std::make_unique<CCalData941>(m_pConfig);
}

CCalSystemHLV::~CCalSystemHLV() {
    // Detached first, so that no counter call arrives once m_pData is gone.
    COperHLVSnk::Detach();
    m_pData.reset();
}

void CCalSystemHLV::Attach(std::shared_ptr<CInstrumentHLV> instrument) {
    // Stored before the source is attached below, because the source's immediate first call
    // reaches FrontEnd, which needs the instrument.
    m_pInstrument = std::move(instrument);
    m_pConfig->SetCalibrationValid(m_pData->IsCalibrated());
    // Said once until it changes (a demonstration unit says nothing); the log keeps each connect.
    m_pConfig->ReportCalibrationState(m_pLog.get(), m_pConfig->IsCalibrationValid(),
                                      kMsgNotCalibrated);
    // The source tells the counter once at once: the unit's record is asked for then.
    if (m_pInstrument) COperHLVSnk::Attach(&m_pInstrument->OperationSource());
}

CComHLVOpFE* CCalSystemHLV::FrontEnd() const {
    return m_pInstrument ? m_pInstrument->OperationFE() : nullptr;
}

void CCalSystemHLV::OnCalibrationCounter(uint32_t) {
    // The unit made or took a calibration: its record is merged when it arrives.
    if (CComHLVOpFE* fe = FrontEnd()) fe->ReqCalibration(kModeUpdate, this);
}

void CCalSystemHLV::OnCalibration(const SHLVCalibrationMsg& message) {
    MergeUnitRecord(message, FrontEnd());
}

void CCalSystemHLV::MergeUnitRecord(const CComHLVOpTypes::SHLVCalibrationMsg& message,
                                    CComHLVOpFE* fe) {
    const uint32_t mode = message.U32At(SHLVCalibrationMsg::kMode);
    SCalRecord941 unit;
    std::copy(message.bytes.begin(), message.bytes.begin() + SCalRecord941::kSize,
              unit.bytes.begin());
    const CCalData941::SMerge merge = m_pData->MergeFromUnit(unit, mode == kModeReplace, CalNow());
    // If the unit's servo low point is undated and ours has date 0, it is taken and stamped, and
    // the unit has to be told that date. Newer items that came with a date need no reply, as the
    // unit already has them. After kModeReplace the flags are all false and nothing is sent.
    if (merge.oursNewer || (merge.tookUnit && merge.stamped)) {
        // The unit gets the merged record: newer items of ours, and the dates we stamped.
        SHLVCalibrationMsg reply;
        std::copy(m_pData->Record().bytes.begin(), m_pData->Record().bytes.end(),
                  reply.bytes.begin());
        reply.SetU32At(SHLVCalibrationMsg::kMode, mode);
        if (fe) fe->SendCalibration(reply, this);
    }
    m_pConfig->SetCalibrationValid(m_pData->IsCalibrated());
    // These two notes belong to the kModeInit exchange; a merge in kModeUpdate posts neither.
    if (mode == kModeInit && !m_pConfig->IsDemo()) {
        if (merge.oursNewer) CLogMessage().PostNote(CStr::CStrFromResource(kMsgUnitOlder));
        if (merge.tookUnit) CLogMessage().PostNote(CStr::CStrFromResource(kMsgUnitNewer));
    }
    CompletePending();
}

// Runs at the end of each merge. With nothing pending the default case returns, so an ordinary
// merge leaves no entry; resetting m_iPending at the end keeps the next merge from logging the
// same change twice.
void CCalSystemHLV::CompletePending() {
    const CStr title = CStr::FromUtf8(m_pConfig->GetTitle());
    CStr logText;
    CStr note;
    // The value as typed and as the field shows it, each named with the unit it is in.
    const auto withUnit = [](const TFormatter<double>& f, const CStr& number) {
        return CStr::FromQString(number.ToQString().trimmed() + QStringLiteral(" ") +
                                 f.GetUnitsText().ToQString());
    };
    switch (m_iPending) {
        case kPressureScale: {
            const TFormatter<double>& f = DCalPressure1000Scale::Formatter();
            const CStr edited = withUnit(f, f.FormatEditText(m_dPendingValue));
            const CStr shown = withUnit(f, f.FormatDisplayText(m_dPendingValue));
            logText = CStr(LoadFormat(kMsgScaleLog) % edited % shown);
            note = CStr(LoadFormat(kMsgScaleNote) % edited % shown % title);
            break;
        }
        case kPressureReset:
            logText = CStr::CStrFromResource(kMsgResetLog);
            note = CStr(LoadFormat(kMsgResetNote) % title);
            break;
        case kVacuumLevel: {
            const TFormatter<double>& f = DHLVCalVacuum::Formatter();
            const CStr edited = withUnit(f, f.FormatEditText(m_dPendingValue));
            const CStr shown = withUnit(f, f.FormatDisplayText(m_dPendingValue));
            logText = CStr(LoadFormat(kMsgVacuumLog) % edited % shown);
            note = CStr(LoadFormat(kMsgVacuumNote) % edited % shown % title);
            break;
        }
        default:
            return;
    }
    if (m_pLog) m_pLog->LogCalibrationEvent(CalTime(), logText);
    CLogMessage().PostNote(note);
    m_iPending = kNone;
}

bool CCalSystemHLV::ApplyPressureScale(int mode, double pressure) {
    CComHLVOpFE* fe = FrontEnd();
    if (!fe) return false;
    bool sent = false;
    if (mode == 1) {
        SHLVCalValue value;
        // The value travels as a float at offset 0 with its date at offset 4, the layout
        // ApplyVacuumLevel uses too.
        HLVSetF32At(value, 0, static_cast<float>(pressure));
        value.SetU32At(4, CalNow());
        sent = fe->CalPressureScale(value, this);
        // Set before ReqCalibration, since the merge of its answer ends in CompletePending, which
        // needs the kind and the value.
        m_iPending = kPressureScale;
        m_dPendingValue = pressure;
    } else {
        // Back to the nominal transducer, dated now; the unit takes the record whole.
        SHLVCalibrationMsg nominal;
        nominal.SetU32At(SCalRecord941::kOffsetDate, CalNow());
        nominal.SetU32At(SCalRecord941::kScaleDate, CalNow());
        HLVSetF32At(nominal, SCalRecord941::kPressureOffset, SCalRecord941::kNominalOffset);
        HLVSetF32At(nominal, SCalRecord941::kPressureScale, SCalRecord941::kNominalScale);
        nominal.SetU32At(SHLVCalibrationMsg::kMode, kModeReplace);
        sent = fe->SendCalibration(nominal, this);
        m_iPending = kPressureReset;
        m_dPendingValue = 0;
    }
    // The request stands left of &&, so the record is asked for even when the send failed; true
    // needs both to succeed.
    return fe->ReqCalibration(kModeUpdate, this) && sent;
}

bool CCalSystemHLV::ApplyVacuumLevel(double vacuum) {
    CComHLVOpFE* fe = FrontEnd();
    if (!fe) return false;
    SHLVCalValue value;
    HLVSetF32At(value, 0, static_cast<float>(vacuum));
    value.SetU32At(4, CalNow());
    const bool sent = fe->CalVacuumGauge(value, this);
    m_iPending = kVacuumLevel;
    m_dPendingValue = vacuum;
    return fe->ReqCalibration(kModeUpdate, this) && sent;
}

bool CCalSystemHLV::RestoreFromFile(const std::string& path) {
    CCalData941& data = *m_pData;
    // Kept because Open loads a file's record over the one in the data object.
    const SCalRecord941 before = data.Record();
    const CFileSpec chosen(CStr::FromUtf8(path));
    if (data.Open(chosen, kAccessSharedRead | kAccessNoCache) == 0) {
        data.SetRecord(before);
        data.Open(CFileSpec(CStr::FromUtf8(m_pConfig->GetCalibrationFileSpec())), kAccessExclusive);
        // Needed a second time: opening the unit's own file has just loaded the record stored
        // there.
        data.SetRecord(before);
        CLogMessage().ShowWarning(CStr(LoadFormat(CCalData941::kMsgCannotOpen) % CalCompact(path)));
        return false;
    }
    // A copy, since the next Open replaces the data object's record again.
    const SCalRecord941 restored = data.Record();
    // The restored record becomes the unit's calibration file.
    data.Open(CFileSpec(CStr::FromUtf8(m_pConfig->GetCalibrationFileSpec())), kAccessExclusive);
    data.SetRecord(restored);
    if (!data.SaveToUnitFile(false)) {
        // The user restored from the chosen file: the warning names it, as the open's does.
        CLogMessage().ShowWarning(
            CStr(LoadFormat(CCalData941::kMsgCannotWrite) % CalCompact(path)));
        // Memory goes back to the old record, and the return comes before the log entry, the send
        // to the unit and the valid mark.
        data.SetRecord(before);
        return false;
    }
    const CStr text(LoadFormat(kMsgRestored) % CalCompact(path) %
                    CStr::FromUtf8(m_pConfig->GetTitle()));
    if (m_pLog) m_pLog->LogCalibrationEvent(CalTime(), text);
    // Without a front end the restore still succeeds, with the record in memory and in the unit's
    // file.
    if (CComHLVOpFE* fe = FrontEnd()) {
        SHLVCalibrationMsg message;
        std::copy(restored.bytes.begin(), restored.bytes.end(), message.bytes.begin());
        message.SetU32At(SHLVCalibrationMsg::kMode, kModeUpdate);
        fe->SendCalibration(message, this);
    }
    m_pConfig->SetCalibrationValid(data.IsCalibrated());
    CLogMessage().PostNote(text);
    return true;
}

bool CCalSystemHLV::ExportToFile(const std::string& path) {
    CCalData941& data = *m_pData;
    const SCalRecord941 record = data.Record();
    // Create moves the data object onto the chosen file, so the unit's file is opened again below,
    // after a failure too.
    const bool ok = data.Create(CFileSpec(CStr::FromUtf8(path))) != 0;
    if (ok) {
        data.Flush();
        CLogMessage().PostNote(CStr(LoadFormat(kMsgExported) % CalCompact(path) %
                                    CStr::FromUtf8(m_pConfig->GetTitle())));
    } else {
        CLogMessage().ShowWarning(
            CStr(LoadFormat(CCalData941::kMsgCannotWrite) % CalCompact(path)));
    }
    // Back to the unit's own file.
    data.Open(CFileSpec(CStr::FromUtf8(m_pConfig->GetCalibrationFileSpec())), kAccessExclusive);
    // Opening loaded what the unit's file holds; the copy puts back what was in memory, which can
    // differ if an earlier save failed.
    data.SetRecord(record);
    return ok;
}

std::string CCalSystemHLV::WriteReport() const {
    // Sections end with a blank line of their own, so they are joined without separators.
    return m_pData->WriteVacuumGaugeReport() + m_pData->WritePressureOffsetReport() +
           m_pData->WritePressureScaleReport() + m_pData->WriteServoValveReport();
}
