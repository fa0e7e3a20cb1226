// The calibrations' requests on the analyzer's real channel front ends, and the replies routed
// back: the calibration record to the calibration system, the volume data to the volume wizard,
// the pressure reference to the scale wizard.
#pragma once

#include "desktop/control/calibration/cal_system.h"
#include "desktop/control/calibration/cal_wizards.h"
#include "desktop/instrument/channel_front_ends.h"
#include "desktop/instrument/inst_init.h"

class CCalFrontEnds : public ICalLink,
                      public CComInitFENotify,
                      public CComOperFENotify,
                      public CComManualFENotify {
public:
    CCalFrontEnds(CComInitFE& init, CComOperFE& oper, CComManualFE& manual)
        : m_rInit(init), m_rOper(oper), m_rManual(manual) {}
    CCalFrontEnds(const CCalFrontEnds&) = delete;
    CCalFrontEnds& operator=(const CCalFrontEnds&) = delete;

    // Where the replies go (any may be null).
    void SetSystem(CCalSystem* system) { m_pSystem = system; }
    void SetVolumeWizard(CCalVolumeWizard* wizard) { m_pVolume = wizard; }
    void SetScaleWizard(CCalScalePressureWizard* wizard) { m_pScale = wizard; }

    bool Cancel() override { return m_rOper.Cancel(); }
    bool DoneToIdle() override { return m_rOper.DoneToIdle(); }
    bool StartScaleTransducer(uint32_t sample, uint32_t po, float pressure) override;
    bool StartZeroTransducer(const uint32_t options[4]) override;
    bool StartConfirmTransducerEnter() override { return m_rOper.StartConfirmTransducerEnter(); }
    bool StartZeroPressSaveAsRef(uint32_t flag) override {
        return m_rOper.StartZeroPressSaveAsRef(flag);
    }
    bool StartMatchTransducers() override { return m_rOper.StartMatchTransducers(); }
    bool StartDosingServoCal() override { return m_rOper.StartDosingServoCal(); }
    bool StartBalanceServoCal() override { return m_rOper.StartBalanceServoCal(); }
    bool StartVolumeAdsorbedCal(float first, float second) override {
        return m_rOper.StartVolumeAdsorbedCal(first, second);
    }
    bool ReqVolumeCalData() override {
        return m_rOper.ReqVolumeCalData(static_cast<CComOperFENotify*>(this));
    }
    bool StartPo(uint32_t value) override;
    bool ReqCalibration() override {
        return m_rInit.ReqCalibration(static_cast<CComInitFENotify*>(this));
    }
    bool ReqSendCalibration(const CCalRecord& record) override;
    bool ReqResetPressureCal() override {
        return m_rInit.ReqResetPressureCal(static_cast<CComInitFENotify*>(this));
    }
    bool ReqOpenValve(uint32_t valve, uint32_t flag) override {
        return m_rManual.ReqOpenValve(valve, flag);
    }
    bool ReqCloseValve(uint32_t valve, uint32_t flag) override {
        return m_rManual.ReqCloseValve(valve, flag);
    }
    bool ReqServoSampleOn(uint32_t flag) override { return m_rManual.ReqServoSampleOn(flag); }
    bool ReqServoBalanceEnable(uint32_t flag) override {
        return m_rManual.ReqServoBalanceEnable(flag);
    }
    bool ReqPressureReference() override {
        return m_rManual.ReqPressureReference(static_cast<CComManualFENotify*>(this));
    }

    void RcvCalibration(const CComInitTypes::SCalibration& cal) override;
    void RcvVolumeCalData(const CComOperTypes::SVolumeCalData& data) override;
    void RcvPressureReference(float reference) override;

private:
    CComInitFE& m_rInit;
    CComOperFE& m_rOper;
    CComManualFE& m_rManual;
    CCalSystem* m_pSystem = nullptr;
    CCalVolumeWizard* m_pVolume = nullptr;
    CCalScalePressureWizard* m_pScale = nullptr;
};

// The analyzer start's merge of the controller's calibration record into the desktop's (saved
// when it changed): when the controller's record is the older one, the desktop's record goes
// back with the result to be sent to it.
SCalibrationMerge MergeInstrumentCalibration(CCalDat& data,
                                             const CComInitTypes::SCalibration& received);

// The same merge into the analyzer's calibration file, as the analyzer's start does it before the
// calibration system opens that file: a file that was missing or could not be read is written
// with the controller's record, so the next start finds it, and counts as updated, so that the
// user learns where the calibrations now come from. The merge's note then says which it was
// (not found, unreadable, or not writable: the file could not be written), naming the file;
// `warn` gets no warning about the file itself. A demonstration analyzer's user is told nothing
// about its file.
inline constexpr unsigned kMsgCalFileUnreadable = 2275;
inline constexpr unsigned kMsgCalFileNotWritten = 2276;
inline constexpr unsigned kMsgCalFileNotFound = 2378;
inline constexpr unsigned kMsgCalFileUnreadableNote = 2379;
inline constexpr unsigned kMsgCalFileNotWritable = 2380;
SCalibrationMerge MergeInstrumentCalibrationFile(Hub* hub, const CFileSpec& file, bool hasPoTube,
                                                 bool demo, const CCalDat::Warning& warn,
                                                 const CComInitTypes::SCalibration& received);
