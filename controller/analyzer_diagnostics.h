// What the module's diagnostic tests share besides the step framework: the value types that show
// and judge their figures, the composed result texts, the result builders and the standard sets
// of recorded series. The tests themselves are members of CAnalyzer.
#pragma once

#include <string>
#include <vector>

#include "controller/formatted_value.h"
#include "controller/service_diagnostics.h"

class CAnalyzer;
class CTimeTimer;

// ---- value types ------------------------------------------------------------------------------

// Minutes announced to the operator ("60 min.").
class IActionMinutes : public TFormattedValue<int> {
public:
    explicit IActionMinutes(int minutes);
};

// cm3 STP per minute; shown per the quantity unit of the setup.
class DDiagQuantityAdsorbedSlope : public TFormattedValue<double> {
public:
    DDiagQuantityAdsorbedSlope(double value, double minimum, double maximum, int decimals);
};

// A quantity adsorbed, cm3 STP; shown per the quantity unit of the setup, as the quantity rates
// beside it are (a millimole is 22.4141 cm3 STP, so the mmol form has two decimals more).
class DDiagQuantityAdsorbed : public TFormattedValue<double> {
public:
    DDiagQuantityAdsorbed(double value, double minimum, double maximum, int decimals);
};

// mmHg; shown per the pressure unit of the setup.
class DDiagPressureMM : public TFormattedValue<double> {
public:
    DDiagPressureMM(double value, double minimum, double maximum, int decimals);
};

// Thousandths of a mmHg (umHg); the micro unit of the pressure unit of the setup.
class DDiagPressureUM : public TFormattedValue<double> {
public:
    DDiagPressureUM(double value, double minimum, double maximum, int decimals);
};

// mmHg per minute.
class DDiagPressureSlopeMM : public TFormattedValue<double> {
public:
    DDiagPressureSlopeMM(double value, double minimum, double maximum, int decimals);
};

// umHg per minute.
class DDiagPressureSlopeUM : public TFormattedValue<double> {
public:
    DDiagPressureSlopeUM(double value, double minimum, double maximum, int decimals);
};

// A value with one fixed display format and no unit family: it shows the same in every setting.
TFormattedValue<double> PlainDiagnosticValue(double value, double minimum, double maximum,
                                             int width, int decimals, const std::string& unit);

namespace NDiagnostics {

// ---- composed texts (words in the setup's language) -------------------------------------------

std::string And(const std::string& first, const std::string& second);
std::string Paren(const std::string& text, bool flag = true);
std::string LeakRate(const std::string& text);
std::string BaseRate(const std::string& text);
std::string OutgasRate(const std::string& text);

// ---- result builders (the caller hands the record to CCollectedDiagnostics::Add) ---------------

SDiagnosticResult* LeakDiff(const CTransducerData& series, const std::string& quantity,
                            const std::string& heading, double failMax, double investigateMax,
                            double failMin, double investigateMin, EDiagnosticCriteria failCriteria,
                            EDiagnosticCriteria investigateCriteria);
SDiagnosticResult* LeakDiff(const CTransducerData& first, const CTransducerData& second,
                            const std::string& quantity, const std::string& heading, double failMax,
                            double investigateMax, double failMin, double investigateMin,
                            EDiagnosticCriteria failCriteria,
                            EDiagnosticCriteria investigateCriteria);
SDiagnosticResult* LeakDiff(double value, const std::string& heading, const std::string& name,
                            const std::string& quantity, double failMax, double investigateMax,
                            bool quantityAdsorbed, int decimals, double failMin,
                            double investigateMin, EDiagnosticCriteria failCriteria,
                            EDiagnosticCriteria investigateCriteria);
SDiagnosticResult* Slope(const CTransducerData& series, const std::string& quantity,
                         const std::string& heading, int decimals);
SDiagnosticResult* Max(const CTransducerData& series, const std::string& quantity,
                       const std::string& heading, int decimals);
SDiagnosticResult* Min(const CTransducerData& series, const std::string& quantity,
                       const std::string& heading, int decimals);

// The verdict message of a failed result of the gas line test.
CMessage VerdictMessage(const std::string& title, const SDiagnosticResult& result);

}  // namespace NDiagnostics

// Appends the four standard series (ids 0-3, or the reference readings 4-7 when `gold`).
void InitArrayWithAllTranducers(CAnalyzer* analyzer, CTimeTimer* stopwatch,
                                std::vector<CTransducerData>& series, bool gold);

// The countdown's time text: minutes right-aligned in width - 3 columns, ":", two-digit seconds.
std::string CountdownText(int seconds, int width);
