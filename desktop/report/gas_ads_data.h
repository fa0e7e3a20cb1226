// The data set of one sample during report generation: the adsorptive constants, the analysis
// temperature, the first cycle's points split into an adsorption and a desorption branch (each
// point with one exclusion flag per report type), and every collected point with its cycles.
#pragma once

#include <memory>
#include <vector>

#include "desktop/report/pressure_range.h"
#include "desktop/sample/report_data.h"

class CGasAdsSample;
class CReportOptionsBase;
class CReportType;
class CFileSpec;

struct SXYPoint {
    double x;
    double y;
    bool operator==(const SXYPoint&) const = default;
};
using CXYPoints = std::vector<SXYPoint>;

class GAD : public CReportDataSet {
public:
    enum EBranchMode { kAdsorption = 0, kDesorption = 1, kBothBranches = 2 };
    // Value indexes of a point row.
    enum EValue : unsigned { kRelative = 1, kAbsolute = 3, kQuantity = 4 };
    static constexpr int kMaxCycleSearches = 10000;

    // The options give the report list (exclusion flag indexes) and the report types' ranges;
    // either pointer may be null (a stand-alone data set).
    GAD(CGasAdsSample* sample, const CReportOptionsBase* options);

    // Fills the data set from the sample's collected data; 0 or the filler's error code.
    int Fill();
    void Reset() override;
    // The collected data calls this with every point before it keeps only the first cycle.
    void AnalyzeBranches() override { SetAllPoints(m_points); }
    void AssignPoints(const std::vector<CPressureData>& table) { m_points = table; }
    void SetAllPoints(const std::vector<CPressureData>& table);

    uint16_t GetAdsorptionCount() const { return m_desorptionStart; }
    uint16_t GetDesorptionCount() const { return m_desorptionCount; }
    void SetCounts(uint16_t adsorption, uint16_t desorption) {
        m_desorptionStart = adsorption;
        m_desorptionCount = desorption;
    }
    size_t GetBranchStart(bool adsorption) const;
    size_t GetBranchEnd(bool adsorption) const;

    void SelectPoints(CXYPoints& out, unsigned column, uint16_t code, const CPressureRange& range,
                      int branchMode, bool skipNegative) const;
    void GetReportPoints(CXYPoints& out, unsigned column, uint16_t code) const;
    void GetPointVectors(std::vector<double>& xs, std::vector<double>& ys, unsigned column,
                         uint16_t code, const CPressureRange& range, int branchMode) const;
    void GetAllPoints(CXYPoints& relative, CXYPoints& absolute) const;
    int GetCycleCount() const;
    bool HasCycles() const { return m_hasCycles != 0; }
    void GetCyclePoints(CXYPoints& relative, CXYPoints& absolute, size_t cycle, int part) const;
    bool GetQuantityAtPressure(double& p, double& q, uint16_t code, const CPressureRange& range,
                               int branchMode, bool interpolate) const;

    void GetPointSelection(bool adsorption, uint16_t code, std::vector<uint16_t>& flags) const;
    void SetPointSelection(bool adsorption, uint16_t code, const std::vector<uint16_t>& flags);
    void CopyExclusionsToSample(uint16_t code);
    CReportType* FindReportType(uint16_t code) const;
    CFileSpec GetSampleFileSpec() const;
    CStr FormatTitle() const;
    bool IsStale() const;

    // The gas compressibility factor at the last adsorption point's pressure and the analysis
    // temperature; `shift` the temperature the answer belongs to less the analysis temperature.
    // 0 (shift 0) without adsorption points or without the sample's gas properties.
    double GetCompressibilityAtTop(double& shift) const;
    CGasAdsSample* GetSample() const { return m_sample; }
    const CReportOptionsBase* GetReportOptions() const { return m_options; }
    const std::vector<uint32_t>& GetCycleStarts() const { return m_cycleStarts; }
    const std::vector<uint32_t>& GetCycleEnds() const { return m_cycleEnds; }
    const std::vector<CPressureData>& GetAllPointRows() const { return m_allPoints; }

    CPressureRange m_range{-380000, 380000, 0};

private:
    size_t SharedTop() const;
    size_t BranchFirst(int mode) const;
    size_t BranchLast(int mode) const;  // one past the last row
    int FlagIndex(uint16_t code) const;

    std::vector<uint32_t> m_cycleStarts;
    std::vector<uint32_t> m_cycleEnds;
    std::vector<CPressureData> m_allPoints;
    uint8_t m_hasCycles = 0;
    CGasAdsSample* m_sample;
    const CReportOptionsBase* m_options;
};

// The owning list of the data sets of one report run; the analysed sample's is always first.
class GADList {
public:
    GADList() = default;
    GADList(const GADList&) = delete;
    GADList& operator=(const GADList&) = delete;
    virtual ~GADList() = default;

    uint16_t GetCount() const { return static_cast<uint16_t>(m_sets.size()); }
    GAD* GetAt(size_t i) const { return i < m_sets.size() ? m_sets[i].get() : nullptr; }
    bool InsertAt(size_t pos, std::unique_ptr<GAD> set);
    void RemoveAt(size_t i);
    void RemoveAll() { m_sets.clear(); }
    // Makes the overlay data sets again when the options now name other samples; true when it
    // did. A list of fixed sets has nothing to do.
    virtual bool RefreshOverlays() { return false; }

private:
    std::vector<std::unique_ptr<GAD>> m_sets;
};
