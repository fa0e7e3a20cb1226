// The building blocks of the module's diagnostic tests: steps that act on the module (valves,
// servos, elevator, prompts, countdowns, recordings), conditions that end a repeat group, the
// recorded transducer series, and the judged results of one test.
//
// Steps and conditions are made by the factories on the heap and handed to an owner at once: a
// step list (which CAnalyzer::RunDiagnostic empties) or a repeat group (which deletes its members).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/date_and_time.h"
#include "controller/formatted_value.h"
#include "controller/message.h"
#include "controller/named_values.h"

class CAnalyzer;
class CNumSmoothSG;
class CTimeTimer;

// The dewar elevator as the module status word reports it.
enum EElevatorState : int32_t {
    eElevatorDown = 0,
    eElevatorLowering = 1,
    eElevatorStopped = 2,  // between the ends, not moving
    eElevatorRaising = 3,
    eElevatorUp = 4
};

namespace NDiagnostics {
// When a judged value is bad. The values are distinct bits, but one kind is used at a time.
enum EDiagnosticCriteria : int32_t {
    CriteriaNone = 0,
    CriteriaBelowMin = 1,
    CriteriaAboveMax = 2,
    CriteriaInRange = 4,
    CriteriaOutOfRange = 8
};
enum EElevatorOp : int32_t { eLower = 0, eRaise = 1, eStop = 2 };
enum EDiagnosticUnitType : int32_t { eOperation = 0, eCondition = 1 };
// The verdict of a result.
enum EStatus : int32_t { eNoVerdict = 0, ePass = 1, eFail = 2, eInvestigate = 3 };
}  // namespace NDiagnostics

// Which reading a series or a condition takes: 0 sample pressure, 1 port differential, 2 Po,
// 3 quantity adsorbed, 4-7 the module's reference readings; anything else reads as 0.
struct STransducerId {
    int32_t id = 0;
};

// A step: true to go on, false to stop the run (the operator cancelled).
class IDiagnosticOp {
public:
    virtual ~IDiagnosticOp() = default;
    virtual bool Execute() = 0;
};

// A condition: 0 met (or its time or count used up), 1 not yet, 2 cancelled.
class IDiagnosticCond {
public:
    enum EAnswer : int32_t { eMet = 0, eNotYet = 1, eAbort = 2 };
    virtual ~IDiagnosticCond() = default;
    virtual int32_t Check() = 0;
};

// ---- recorded series and results ----------------------------------------------------------------

// One recorded transducer series: points of (minutes on the test's stopwatch, reading).
class CTransducerData {
public:
    CTransducerData(STransducerId id, CAnalyzer* analyzer, CTimeTimer* stopwatch)
        : m_sId(id), m_pAnalyzer(analyzer), m_pStopwatch(stopwatch) {}

    void Record();
    // Least-squares slope per minute; times 1000 for every transducer but the quantity adsorbed,
    // so pressure slopes come out in thousandths of a mmHg per minute. 0.0 when degenerate.
    double Slope() const;
    double Min() const;
    double Max() const;
    double Range() const;
    std::string Name() const;
    std::string Label(const std::string& unit) const;

    STransducerId Id() const { return m_sId; }
    const std::vector<std::pair<double, double>>& Points() const { return m_aPoints; }
    // For tests and replays: a point taken elsewhere.
    void AddPoint(double minutes, double reading) { m_aPoints.emplace_back(minutes, reading); }

private:
    STransducerId m_sId;
    CAnalyzer* m_pAnalyzer;
    CTimeTimer* m_pStopwatch;
    std::vector<std::pair<double, double>> m_aPoints;
};

// The name of a transducer id in the setup's language ("--" for an unknown id).
std::string TransducerName(int32_t id);

// Whether the value meets the criteria against its own minimum and maximum, all three compared
// in the unit the value is displayed in.
bool CheckCriteria(NDiagnostics::EDiagnosticCriteria kind, const TFormattedValue<double>& value);

struct SDiagnosticResult {
    std::string heading;   // non-empty: opens a new group of the report
    std::string name;      // the judged item
    std::string quantity;  // what was measured
    int32_t status = NDiagnostics::eNoVerdict;
    NDiagnostics::EDiagnosticCriteria criteria = NDiagnostics::CriteriaNone;
    TFormattedValue<double> value{0.0, 0.0, 1.0, 1, 0, "", NNamedValues::EValue(5613), nullptr};
};

// The results of one diagnostic test.
class CCollectedDiagnostics {
public:
    CCollectedDiagnostics(std::string serialNumber, NNamedValues::EValue title);
    ~CCollectedDiagnostics();
    CCollectedDiagnostics(const CCollectedDiagnostics&) = delete;
    CCollectedDiagnostics& operator=(const CCollectedDiagnostics&) = delete;

    static SDiagnosticResult* CreateResult(const std::string& heading, const std::string& name,
                                           const std::string& quantity,
                                           const TFormattedValue<double>& failValue,
                                           NDiagnostics::EDiagnosticCriteria failCriteria,
                                           const TFormattedValue<double>& investigateValue,
                                           NDiagnostics::EDiagnosticCriteria investigateCriteria);
    // Takes ownership; a null result is dropped. Either way the end time moves to now.
    void Add(SDiagnosticResult* result);
    void Add(const std::string& heading, const std::string& name, const std::string& quantity,
             const TFormattedValue<double>& failValue,
             NDiagnostics::EDiagnosticCriteria failCriteria,
             const TFormattedValue<double>& investigateValue,
             NDiagnostics::EDiagnosticCriteria investigateCriteria);
    void Add(const std::string& name, const std::string& quantity,
             const TFormattedValue<double>& failValue,
             NDiagnostics::EDiagnosticCriteria failCriteria,
             const TFormattedValue<double>& investigateValue,
             NDiagnostics::EDiagnosticCriteria investigateCriteria);

    const std::string& SerialNumber() const { return m_sSerialNumber; }
    NNamedValues::EValue Title() const { return m_eTitle; }
    const std::vector<SDiagnosticResult*>& Results() const { return m_aResults; }
    const CDate& StartDate() const { return m_cStartDate; }
    const CTime& StartTime() const { return m_cStartTime; }
    const CDate& EndDate() const { return m_cEndDate; }
    const CTime& EndTime() const { return m_cEndTime; }

private:
    std::string m_sSerialNumber;
    NNamedValues::EValue m_eTitle;
    std::vector<SDiagnosticResult*> m_aResults;
    CDate m_cStartDate;
    CTime m_cStartTime;
    CDate m_cEndDate;
    CTime m_cEndTime;
};

// ---- steps ------------------------------------------------------------------------------------

class COperSetValves : public IDiagnosticOp {
public:
    COperSetValves(CAnalyzer* a, int32_t mask) : m_pAnalyzer(a), m_lMask(mask) {}
    bool Execute() override;
    bool ValveState(int bits) const { return (m_lMask & bits) != 0; }

private:
    CAnalyzer* m_pAnalyzer;
    int32_t m_lMask;
};

class COperSetElevator : public IDiagnosticOp {
public:
    COperSetElevator(CAnalyzer* a, NDiagnostics::EElevatorOp op) : m_pAnalyzer(a), m_eOp(op) {}
    bool Execute() override;

private:
    CAnalyzer* m_pAnalyzer;
    NDiagnostics::EElevatorOp m_eOp;
};

class COperRecordElevator : public IDiagnosticOp {
public:
    COperRecordElevator(CAnalyzer* a, std::vector<EElevatorState>& states)
        : m_pAnalyzer(a), m_rStates(states) {}
    bool Execute() override;

private:
    CAnalyzer* m_pAnalyzer;
    std::vector<EElevatorState>& m_rStates;
};

class COperSetBalanceServo : public IDiagnosticOp {
public:
    COperSetBalanceServo(CAnalyzer* a, bool enable, double target)
        : m_pAnalyzer(a), m_fEnable(enable), m_dTarget(target) {}
    bool Execute() override;

private:
    CAnalyzer* m_pAnalyzer;
    bool m_fEnable;
    double m_dTarget;  // mmHg
};

class COperSetSampleServo : public IDiagnosticOp {
public:
    COperSetSampleServo(CAnalyzer* a, bool on, bool up, double target)
        : m_pAnalyzer(a), m_fOn(on), m_fUp(up), m_dTarget(target) {}
    bool Execute() override;

private:
    CAnalyzer* m_pAnalyzer;
    bool m_fOn;
    bool m_fUp;        // true raises the pressure (direction 0)
    double m_dTarget;  // mmHg
};

class COperWaitOnUser : public IDiagnosticOp {
public:
    COperWaitOnUser(CAnalyzer* a, CMessage message)
        : m_pAnalyzer(a), m_cMessage(std::move(message)) {}
    bool Execute() override;
    const CMessage& Message() const { return m_cMessage; }

private:
    CAnalyzer* m_pAnalyzer;
    CMessage m_cMessage;
};

// ---- conditions -------------------------------------------------------------------------------

class CCondCount : public IDiagnosticCond {
public:
    explicit CCondCount(int32_t count) : m_lCount(count) {}
    int32_t Check() override;

private:
    int32_t m_lCount;
};

class CCondElevator : public IDiagnosticCond {
public:
    CCondElevator(CAnalyzer* a, EElevatorState state) : m_pAnalyzer(a), m_eState(state) {}
    int32_t Check() override;

private:
    CAnalyzer* m_pAnalyzer;
    EElevatorState m_eState;
};

class CCondPress : public IDiagnosticCond {
public:
    // 0: met at or above the threshold; any other: met at or below it.
    enum ECriterion : int32_t { eAtOrAbove = 0, eAtOrBelow = 1 };
    CCondPress(CAnalyzer* a, STransducerId id, ECriterion criterion, double threshold)
        : m_pAnalyzer(a), m_sId(id), m_eCriterion(criterion), m_dThreshold(threshold) {}
    int32_t Check() override;

private:
    CAnalyzer* m_pAnalyzer;
    STransducerId m_sId;
    ECriterion m_eCriterion;
    double m_dThreshold;
};

class CCondPressStable : public IDiagnosticCond {
public:
    // rate per minute; one reading per interval of seconds.
    CCondPressStable(CAnalyzer* a, STransducerId id, double ratePerMinute, int intervalS,
                     int points);
    ~CCondPressStable() override;
    CCondPressStable(const CCondPressStable&) = delete;
    CCondPressStable& operator=(const CCondPressStable&) = delete;
    int32_t Check() override;

private:
    CAnalyzer* m_pAnalyzer;
    STransducerId m_sId;
    double m_dThreshold;  // per reading
    std::unique_ptr<CNumSmoothSG> m_pSmoother;
};

class CCondSampleServo : public IDiagnosticCond {
public:
    CCondSampleServo(CAnalyzer* a, bool up, double end, double step, double tolerance)
        : m_pAnalyzer(a), m_fUp(up), m_dEnd(end), m_dStep(step), m_dTolerance(tolerance) {}
    int32_t Check() override;

private:
    CAnalyzer* m_pAnalyzer;
    bool m_fUp;
    double m_dEnd, m_dStep, m_dTolerance;  // mmHg
};

// ---- operations that are also conditions ------------------------------------------------------

// Passes over its members in the order added until a pass answers other than 1.
class COperCondRepeatGroup : public IDiagnosticOp, public IDiagnosticCond {
public:
    explicit COperCondRepeatGroup(bool stopAtFirstAnswer) : m_fStopAtFirst(stopAtFirstAnswer) {}
    COperCondRepeatGroup(const COperCondRepeatGroup&) = delete;
    COperCondRepeatGroup& operator=(const COperCondRepeatGroup&) = delete;
    bool Execute() override;
    int32_t Check() override;  // one pass
    COperCondRepeatGroup* AddOper(IDiagnosticOp* step);
    COperCondRepeatGroup* AddCond(IDiagnosticCond* condition);

private:
    bool m_fStopAtFirst;
    std::vector<std::pair<NDiagnostics::EDiagnosticUnitType, int>> m_aEntries;
    std::vector<std::unique_ptr<IDiagnosticOp>> m_aOpers;
    std::vector<std::unique_ptr<IDiagnosticCond>> m_aConds;
};

// A countdown of `remaining` seconds, one interval per check.
class COperCondWait : public IDiagnosticOp, public IDiagnosticCond {
public:
    COperCondWait(CAnalyzer* a, TFormattedValue<NNamedValues::EValue> text, int32_t remaining,
                  int32_t interval)
        : m_pAnalyzer(a),
          m_cText(std::move(text)),
          m_lRemaining(remaining),
          m_lInterval(interval) {}
    bool Execute() override;
    int32_t Check() override;
    int32_t Remaining() const { return m_lRemaining; }

private:
    CAnalyzer* m_pAnalyzer;
    TFormattedValue<NNamedValues::EValue> m_cText;
    int32_t m_lRemaining;
    int32_t m_lInterval;
};

class COperCondRecordTransducer : public IDiagnosticOp, public IDiagnosticCond {
public:
    COperCondRecordTransducer(std::vector<CTransducerData>& series, int32_t count)
        : m_rSeries(series), m_lCount(count) {}
    bool Execute() override;  // one point of every series
    int32_t Check() override;

private:
    std::vector<CTransducerData>& m_rSeries;
    int32_t m_lCount;
};

// ---- factories --------------------------------------------------------------------------------

// A text id as the steps take it (the range bound 5613 is only the value's own bound).
TFormattedValue<NNamedValues::EValue> DiagnosticText(int id);

class CDiagnosticStepFactory {
public:
    explicit CDiagnosticStepFactory(CAnalyzer* a) : m_pAnalyzer(a) {}
    COperCondRepeatGroup* Repeat(bool stopAtFirstAnswer) const;
    IDiagnosticOp* Elevator(NDiagnostics::EElevatorOp op) const;
    IDiagnosticOp* Record(std::vector<CTransducerData>& series) const;
    IDiagnosticOp* Record(std::vector<EElevatorState>& states) const;
    IDiagnosticOp* Record(std::vector<CTransducerData>& series, int total, int interval) const;
    IDiagnosticOp* SetBalanceServo(bool enable, double target) const;
    IDiagnosticOp* SetSampleServo(bool on, bool up, double target) const;
    IDiagnosticOp* Valve(int mask) const;
    IDiagnosticOp* Wait(TFormattedValue<NNamedValues::EValue> text, int total,
                        int interval = 0) const;
    IDiagnosticOp* Acknowledge(const TFormattedValue<NNamedValues::EValue>& text) const;
    IDiagnosticOp* Acknowledge(const std::string& line1, const std::string& line2) const;
    IDiagnosticOp* RampSampleServo(bool up, double end, double rate, int total, int interval,
                                   double tolerance) const;
    IDiagnosticOp* Stabilize(STransducerId id, double rate, int total, int interval,
                             int points) const;
    IDiagnosticOp* WaitForPressure(STransducerId id, CCondPress::ECriterion criterion,
                                   double threshold, int total, int interval) const;

private:
    CAnalyzer* m_pAnalyzer;
};

class CDiagnosticConditionFactory {
public:
    explicit CDiagnosticConditionFactory(CAnalyzer* a) : m_pAnalyzer(a) {}
    IDiagnosticCond* Count(int count) const;
    IDiagnosticCond* Record(std::vector<CTransducerData>& series, int count) const;
    IDiagnosticCond* Wait(TFormattedValue<NNamedValues::EValue> text, int total,
                          int interval) const;
    IDiagnosticCond* Stable(STransducerId id, double rate, int total, int interval,
                            int points) const;

private:
    CAnalyzer* m_pAnalyzer;
};
