// The module's calibrations as the desktop program and the key dispatcher see them: the records
// that arrive on the key pipe with a calibration request, the balance-calibration page, and the
// dispatcher's entry that starts the calibration a request names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class CAnalyzer;
class CConsoleBase;

namespace CComOperTypes {

// Four words, one per transducer (sample, Po, balance, quantity adsorbed); nonzero selects.
struct SZeroTransducerOptions {
    uint32_t aulSelected[4] = {0, 0, 0, 0};
    static constexpr size_t kSize = 16;
    // False (and the record untouched) unless exactly kSize bytes are given.
    bool FromBytes(const uint8_t* data, size_t size);
};

struct SScalePressure {
    uint32_t ulSample = 0;
    uint32_t ulPo = 0;
    float fPressureMmHg = 0.0f;
    static constexpr size_t kSize = 12;
    bool FromBytes(const uint8_t* data, size_t size);
};

// The desktop program's Po request: nonzero measures in the Po tube, zero in the sample tube.
struct SPoOptions {
    uint32_t ulPoTube = 0;
    static constexpr size_t kSize = 4;
    bool FromBytes(const uint8_t* data, size_t size);
};

struct SQuantityAdsorbedCalData {
    float fReferenceVolumeCm3 = 0.0f;
    float fEvacuationTimeMin = 0.0f;
    static constexpr size_t kSize = 8;
    bool FromBytes(const uint8_t* data, size_t size);
};

// One branch of the volume calibration as it lies in the shared record (84 bytes).
struct SVolumeCalBranch {
    uint16_t uPoints = 0;
    float afTransducer[10] = {};
    float afReference[10] = {};
    static constexpr size_t kSize = 84;
    void ToBytes(uint8_t* out) const;  // kSize bytes; the two reserved bytes are zero
    bool FromBytes(const uint8_t* data, size_t size);
};

}  // namespace CComOperTypes

// The slope of the least-squares straight line through the points (0 with fewer than two
// distinct x values).
double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y);

// The balance calibration's page: one row per try, then the result, or an error section when the
// run ends without one. A page that cannot be opened leaves the stream failed and every write
// ignored; the calibration runs on.
class CZeroBalanceReport : public std::ofstream {
public:
    static constexpr double kTolerance = 0.05;     // mmHg
    static constexpr double kLargeOutlier = 0.1;   // mmHg
    static constexpr double kVerifyAbove = 499.0;  // sample targets of the verification tries
    static constexpr int kPassesNeeded = 4;

    explicit CZeroBalanceReport(const std::string& serial);
    ~CZeroBalanceReport() override;
    CZeroBalanceReport(const CZeroBalanceReport&) = delete;
    CZeroBalanceReport& operator=(const CZeroBalanceReport&) = delete;

    void AddLine(double sampleTarget, double samplePressure, double balanceTarget,
                 double balancePressure);
    bool Passed() const { return m_iPasses >= kPassesNeeded && m_iLargeOutliers == 0; }
    void AddResult();
    const std::string& Path() const { return m_sPath; }

private:
    void Newline();

    std::string m_sPath;
    int m_iTries = 0;
    int m_iPasses = 0;
    int m_iFails = 0;
    int m_iLargeOutliers = 0;
    double m_dOffset = 0.0;
    bool m_fResultWritten = false;
};

// The first free "<folder><name>.html", "<folder><name>-2.html", ... in the folder.
std::string MakeUniqueFilePath(const std::string& folder, const std::string& name,
                               const std::string& extension);

// The key dispatcher's part for calibration requests (codes 133 and 135-144): runs the request's
// calibration with the record the console took with it. False for any other key.
bool DispatchCalibrationRequest(CAnalyzer& analyzer, const CConsoleBase& console, int key);
