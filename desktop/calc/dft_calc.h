// Fits a DFT kernel to an isotherm: the non-negative surface area in each pore-width (or energy)
// class whose model isotherms add up to the measured one, optionally regularised, with the
// incremental and cumulative area and volume, the fitted isotherm and a roughness measure.
#pragma once

#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"

namespace qvx {

struct SDFTDataSet {
    std::vector<double> x;  // relative pressure, ascending
    std::vector<double> y;  // quantity adsorbed, cm3/g STP
    int category = 0;
    std::string adsorptive;
    double temperatureK = 77.35;
};

struct SDFTModelChoice {
    std::string path;
    bool given = false;
    std::string gas;              // from the report's model choice; empty: the file's own
    double bathTemperatureK = 0;  // 0: the file's own
};

struct SDFTInput {
    SDFTDataSet first, second;
    SDFTModelChoice firstModel, secondModel;
    bool dual = false;
    double lambda = 0;
    bool logSmoothing = false;
};

class CDFTCalc {
public:
    enum EError {
        eNoError = 0,
        eNoModel = 1,
        eModelDoesNotFit = 4,
        eGasMismatch = 5,
        eTemperatureMismatch = 6,
        eSecondGasMismatch = 7,
        eSecondTemperatureMismatch = 8,
        // The two models of a dual fit cannot be joined (a model missing, or width grids apart).
        eModelsCannotBeJoined = 9,
        // The fit did not converge, or found no distribution under a non-empty isotherm.
        eFitFailed = 10,
    };

    explicit CDFTCalc(const SDFTInput& input);
    // The same over models already read (the benchmark and tests reuse one kernel).
    CDFTCalc(const SDFTInput& input, CDFTModel first, const CDFTModel* second);

    std::vector<double> GetDensity() const;
    std::vector<double> GetLogDensity() const;
    double GetTotalVolume() const;
    double GetTotalArea() const;
    double GetFitDifference(size_t row) const;
    double GetRelativeDeviation(size_t row) const;
    double GetFitRms() const;

    double m_lambda = 0;
    int m_category = 0;
    bool m_dual = false;
    int m_error = eNoError;
    size_t m_firstPointCount = 0;
    std::vector<double> m_x, m_y;
    std::vector<double> m_fitPressures, m_fitMeasured, m_fitValues;
    size_t m_fitRowsFromFirst = 0;
    std::vector<double> m_widths, m_areaIncrements, m_volumeIncrements, m_areaCumulative,
        m_volumeCumulative;
    bool m_hasAreaBeyond = false;
    double m_areaBeyond = 0;
    bool m_hasVolumeBelow = false;
    double m_volumeBelow = 0;
    double m_roughness = 0;

private:
    void Run(const SDFTInput& input, CDFTModel& first, const CDFTModel* second);
};

}  // namespace qvx
