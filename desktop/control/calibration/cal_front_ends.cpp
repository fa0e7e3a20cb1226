#include "desktop/control/calibration/cal_front_ends.h"

#include <cstring>

bool CCalFrontEnds::StartScaleTransducer(uint32_t sample, uint32_t po, float pressure) {
    CComOperTypes::SScalePressure s;
    s.SetU32At(0, sample);
    s.SetU32At(4, po);
    uint32_t bits = 0;
    std::memcpy(&bits, &pressure, 4);
    s.SetU32At(8, bits);
    return m_rOper.StartScaleTransducer(s);
}

bool CCalFrontEnds::StartZeroTransducer(const uint32_t options[4]) {
    CComOperTypes::SZeroTransducerOptions o;
    for (size_t i = 0; i < 4; ++i) o.SetU32At(4 * i, options[i]);
    return m_rOper.StartZeroTransducer(o);
}

bool CCalFrontEnds::StartPo(uint32_t value) {
    CComOperTypes::SPoOptions o;
    o.SetU32At(0, value);
    return m_rOper.StartPo(o);
}

bool CCalFrontEnds::ReqSendCalibration(const CCalRecord& record) {
    CComInitTypes::SCalibration c;
    std::memcpy(c.data(), record.Bytes().data(), CCalRecord::kSize);
    return m_rInit.ReqSendCalibration(c);
}

void CCalFrontEnds::RcvCalibration(const CComInitTypes::SCalibration& cal) {
    if (m_pSystem)
        m_pSystem->RcvCalibration(CCalRecord(reinterpret_cast<const uint8_t*>(cal.data())));
}

void CCalFrontEnds::RcvVolumeCalData(const CComOperTypes::SVolumeCalData& data) {
    if (m_pVolume)
        m_pVolume->RcvVolumeCalData(reinterpret_cast<const uint8_t*>(data.data()), data.kSize);
}

void CCalFrontEnds::RcvPressureReference(float reference) {
    if (m_pScale) m_pScale->OnPressureReference(reference);
}

SCalibrationMerge MergeInstrumentCalibration(CCalDat& data,
                                             const CComInitTypes::SCalibration& received) {
    const CCalDat::SMergeResult merged =
        data.MergeFromInstrument(CCalRecord(reinterpret_cast<const uint8_t*>(received.data())));
    SCalibrationMerge result;
    result.instrumentOlder = merged.instrumentOlder;
    result.updated = merged.updated;
    for (const std::string& name : merged.changed)
        result.changed += (result.changed.empty() ? "" : ", ") + name;
    std::memcpy(result.record.data(), data.Record().Bytes().data(), CCalRecord::kSize);
    return result;
}

SCalibrationMerge MergeInstrumentCalibrationFile(Hub* hub, const CFileSpec& file, bool hasPoTube,
                                                 bool demo, const CCalDat::Warning& warn,
                                                 const CComInitTypes::SCalibration& received) {
    const bool existed = file.FileExists();
    // What went wrong with the file is said in the note about the merge, not in notes of its own.
    bool notWritten = false;
    const CCalDat::Warning capture = [&](int id, const CStr& path) {
        if (id == kMsgCalFileUnreadable) return;
        if (id == kMsgCalFileNotWritten) {
            notWritten = true;
            return;
        }
        if (warn) warn(id, path);
    };
    CCalDat data(hub, file, hasPoTube, demo, capture);
    const bool unreadable = !existed || !data.IsOpen() || data.IsDamaged();
    SCalibrationMerge result = MergeInstrumentCalibration(data, received);
    // The merge saves only what changed; a file that was not there is written whatever it took.
    if (unreadable && !result.updated) data.Save();
    if (demo) {
        // A demonstration analyzer's user is not told about its file.
        return result;
    }
    result.file = file.GetCompactPath(54).ToUtf8();
    if (existed && unreadable) {
        // A file that cannot be read is replaced when the store allows it; either way the
        // analyzer's own calibrations are the ones in use.
        result.updated = true;
        result.updatedNote = kMsgCalFileUnreadableNote;
    } else if (notWritten) {
        result.updated = true;
        result.updatedNote = kMsgCalFileNotWritable;
    } else if (!existed) {
        result.updated = true;
        result.updatedNote = kMsgCalFileNotFound;
    }
    return result;
}
