// The report data set that every report of a sample starts from: the isotherm points, the
// branches, the analysis temperature and the adsorptive's constants. The report subsystem's data
// set builds on this interface; the collected data fills it.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/sample/pressure_data.h"

class CReportDataSet {
public:
    virtual ~CReportDataSet() = default;

    virtual void Reset() {
        m_desorptionStart = 0;
        m_desorptionCount = 0;
        m_analysisTemperatureK = 0;
        m_adsorptiveName = CStr(u"N2");
        m_densityConversionFactor = 0;
        m_crossSectionNm2 = 0;
        m_hardSphereDiameter = 0;
        m_modelLetter = ' ';
        m_points.clear();
        m_headerNotes.clear();
    }
    // Lets the data set find its branches in the points it holds; the report subsystem's set
    // refines this.
    virtual void AnalyzeBranches() {}

    size_t GetPointCount() const { return m_points.size(); }
    // The plain vectors of one branch: [first, end) of the points.
    std::vector<double> Column(unsigned column, size_t first, size_t end) const {
        std::vector<double> v;
        for (size_t i = first; i < end && i < m_points.size(); ++i)
            v.push_back(m_points[i].ValueAt(column));
        return v;
    }
    // The adsorption branch ends before the desorption start.
    size_t GetAdsorptionEnd() const {
        return m_desorptionStart < m_points.size() ? m_desorptionStart : m_points.size();
    }

    uint16_t m_desorptionStart = 0;
    uint16_t m_desorptionCount = 0;
    double m_analysisTemperatureK = 0;
    CStr m_adsorptiveName{u"N2"};
    double m_densityConversionFactor = 0;
    double m_crossSectionNm2 = 0;
    double m_hardSphereDiameter = 0;
    char m_modelLetter = ' ';
    std::vector<CPressureData> m_points;
    // Lines the report header shows above the results (switches that change every result).
    std::vector<CStr> m_headerNotes;
};

// The last highest point before the first fall of more than 2 % of the largest value, and the
// last lowest point after it before the first rise of more than 2 %.
void FindIsothermBranches(const std::vector<double>& values, size_t start, bool ascending,
                          size_t& peak, size_t& trough);
