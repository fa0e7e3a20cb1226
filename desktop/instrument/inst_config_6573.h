// The analyzer's instrument configuration: the common configuration plus its volume correction
// ("VolCorrect"), its last saturation pressure, the model letters it reports at initialisation
// (tall elevator, Po tube) and what its configuration dialog changes.
#pragma once

#include <memory>
#include <string>

#include "desktop/instrument/inst_config.h"

class CInstLog;
class CComInitFE;

class CInstConfig6573 : public CInstConfigBase {
public:
    static constexpr double kVolCorrMin = -99.99;
    static constexpr double kVolCorrMax = 99.99;
    static constexpr unsigned kMsgTitle = 2666;
    static constexpr unsigned kMsgVolCorrChanged = 30042;
    static constexpr unsigned kMsgInitStorageQuestion = 30043;
    static constexpr unsigned kMsgInitStorageSent = 30044;

    CInstConfig6573(uint16_t unit, CProfileFile& profile, const std::string& programFolder,
                    const std::string& programStem);
    ~CInstConfig6573() override;

    double GetVolumeCorrection() const { return m_dVolCorr; }
    // The formatter's rule: a value that shows (two decimals) within the range takes the exact
    // limits when it rounds onto them; a value beyond the range stays as it is.
    void SetVolumeCorrection(double value);
    // The text the setting and the log take: fixed, two decimals.
    static std::string VolumeCorrectionText(double value);
    // The dialog was accepted with `before` as the value it opened with: a changed value is
    // written and logged. False when nothing changed.
    bool AcceptVolumeCorrection(double before);

    double GetPoPressure() const { return m_dPoPressure; }
    void SetPoPressure(double mmHg) { m_dPoPressure = mmHg; }

    void SetModelLetters(const std::string& letters) { m_ModelLetters = letters; }
    const std::string& GetModelLetters() const { return m_ModelLetters; }
    bool HasTallElevator() const;
    bool HasPoTube() const;

    void SetLog(std::shared_ptr<CInstLog> log) { m_pLog = std::move(log); }
    const std::shared_ptr<CInstLog>& GetLog() const { return m_pLog; }
    void SetInitChannel(CComInitFE* init) { m_pInit = init; }
    CComInitFE* GetInitChannel() const { return m_pInit; }

    // The dialog's data-storage button, after the user's answer to question 30043: sends the
    // request and logs it. False when the user said No or there is no init channel.
    bool InitDataStorage(bool confirmed);

private:
    double m_dVolCorr = 0.0;
    double m_dPoPressure = 760.0;
    std::string m_ModelLetters;
    std::shared_ptr<CInstLog> m_pLog;
    CComInitFE* m_pInit = nullptr;
};
