// The console of one module process: its screen lives in the module block (the front-panel process
// copies it to the display), its keys and the link's requests arrive on its key pipe.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "controller/analysis_info.h"
#include "controller/console_base.h"
#include "controller/eventgroup.h"

class CAMControl;

// The script system's reader of request 129 (the script engine registers itself). Without one the
// command's data are read and dropped so that the pipe stays in step.
class IScriptPipeReader {
public:
    virtual ~IScriptPipeReader() = default;
    virtual void ReadPipeCommand(int pipe) = 0;
};

class CVirtualConsole : public CConsoleBase, public CEventGroupArmImp {
public:
    CVirtualConsole(int pipe, STaskUIScreenData* screen, IScriptPipeReader* script,
                    CAMControl* control);

    void SetUnitString(const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d) override;
    std::string GetUnitString() const override;
    int GetKey() override { return GetKey(0); }
    int GetKey(int timeoutMs);
    std::string GetLine(unsigned n) const override;
    void SetLine(unsigned n, const std::string& text) override;
    std::string GetTopLine() const override;
    void SetTopLine(const std::string& text) override;
    bool ShowCursor(unsigned row, unsigned column) override;
    void HideCursor() override;
    void Beep(int n) override;
    const std::vector<uint8_t>& GetFrontEndAnalysisParameters() const override {
        return m_abStartAnalysis;
    }
    const std::vector<uint8_t>& GetFrontEndPoParameters() const override { return m_abPo; }
    const std::vector<uint8_t>& GetFrontEndZeroTransducer() const override { return m_abZero; }
    const std::vector<uint8_t>& GetFrontEndVolumeAdsorbedCal() const override {
        return m_abQuantityCal;
    }
    const std::vector<uint8_t>& GetFrontEndScaleTransducersCal() const override {
        return m_abScale;
    }
    const SCalibrationARM& GetFrontEndAMCalData() const override { return m_sCalibration; }
    const SReferenceCalibration& GetFrontEndAMRefCalData() const override { return m_sReference; }
    bool IsRemote() const override;

    unsigned long WaitHandleEvents(unsigned long timeoutMs) override;
    bool EventFlag() const { return m_fEvent; }
    void SetScriptReader(IScriptPipeReader* script) { m_pScript = script; }

    // Keys and requests taken off the pipe while a script waits, handed out by the next GetKey.
    static constexpr size_t kMaxHeldKeys = 16;

private:
    int ReadKey(int timeoutMs);
    int HandleByte(uint8_t byte);
    void DropScriptCommand();

    int m_iPipe;
    bool m_fEvent = false;
    STaskUIScreenData* m_pScreen;
    IScriptPipeReader* m_pScript;
    CAMControl* m_pControl;
    std::deque<int> m_aiHeldKeys;
    std::vector<uint8_t> m_abStartAnalysis;
    std::vector<uint8_t> m_abPo;
    std::vector<uint8_t> m_abZero;
    std::vector<uint8_t> m_abQuantityCal;
    std::vector<uint8_t> m_abScale;
    SCalibrationARM m_sCalibration;
    SReferenceCalibration m_sReference;
};
