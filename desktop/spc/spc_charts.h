// The two kinds of process-control report: the control chart (up to three variables against the
// sample order or date, with centre and control lines) and the regression chart (up to three
// variables against a fourth, with the least-squares line).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "desktop/spc/spc_report.h"

class CReportGraphData;

// The statistics under a control chart's graph.
struct SControlStats {
    int n = 0;
    double mean = 0;
    double s = 0;
    double cv = 0;
};
SControlStats ComputeControlStats(int n, double sum, double sumSquares);

// The least-squares line of a regression chart's graph.
struct SRegressionStats {
    int n = 0;
    double slope = 0;
    double intercept = 0;
    double r = 0;
};
struct SRegressionSums {
    int n = 0;
    double x = 0, xx = 0, y = 0, yy = 0, xy = 0;
    void Add(double px, double py) {
        ++n;
        x += px;
        xx += px * px;
        y += py;
        yy += py * py;
        xy += px * py;
    }
};
SRegressionStats ComputeRegressionStats(const SRegressionSums& sums);

// The settings of one graph of a control chart (no version byte of its own).
// Stored form: the variable's record, the axis options' record, i16 center, i16 limit, f64 sigma,
// f64 centerValue, f64 upperLimit, f64 lowerLimit.
class CControlGraph : public CBaseDataContainer {
public:
    enum ECenter : int16_t { CenterNone = 0, CenterMean = 1, CenterValue = 2 };
    enum ELimit : int16_t { LimitNone = 0, LimitSigma = 1, LimitValues = 2 };

    CControlGraph();
    CControlGraph(const CControlGraph& other);
    CControlGraph& operator=(const CControlGraph& other);
    ~CControlGraph() override;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::unique_ptr<CBaseSPCVariable> variable;
    CGraphAxisOptions axisOptions;
    int16_t limit = LimitNone;
    double centerValue = 0;
    int16_t center = CenterNone;
    double sigma = 3;
    double upperLimit = 0;
    double lowerLimit = 0;
};

class CSPCControl : public CSPCReport {
public:
    CSPCControl(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCVarList> variables,
                CMakeSPCData* maker);
    ~CSPCControl() override;

    uint16_t GetSubsetId() const override { return kControlSubsetId; }
    CStr GetReportName() const override;
    void FillVarTable(CSPCVarTable& table, uint16_t& sortOrderOut) const override;
    bool EditSettings(QWidget* parent) override;
    CInteruptFunc* Generate(CReportTypeData* section, CReportModel& model) override;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    int16_t sortOrder = CSPCSampleList::ByDate;
    std::array<CControlGraph, 3> graphs;
};

// One axis of a regression chart: axis 0 is x, axes 1 to 3 are the y variables.
struct SRegressionAxis {
    SRegressionAxis();
    std::unique_ptr<CBaseSPCVariable> variable;
    CGraphAxisOptions axisOptions;
};

class CSPCRegression : public CSPCReport {
public:
    CSPCRegression(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCVarList> variables,
                   CMakeSPCData* maker);
    ~CSPCRegression() override;

    uint16_t GetSubsetId() const override { return kRegressionSubsetId; }
    CStr GetReportName() const override;
    void FillVarTable(CSPCVarTable& table, uint16_t& sortOrderOut) const override;
    bool EditSettings(QWidget* parent) override;
    CInteruptFunc* Generate(CReportTypeData* section, CReportModel& model) override;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    int16_t labelPoints = 0;
    std::array<SRegressionAxis, 4> axes;
};
