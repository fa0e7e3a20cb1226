// The isotherm acceptance-band report type: draws the measured isotherm of the sample (and of
// the overlay samples) into up to four fixed plots, each with the acceptance band lines of the
// analyzer family that wrote the sample file, so that a measurement can be compared by eye with
// that family's limits. It calculates nothing.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

class GAD;

enum EAcceptanceBandText : unsigned {
    kTxtBandName = 6481,
    kTxtBandPlot1 = 6482,
    kTxtBandPlot3 = 6483,
    kTxtBandPlot4 = 6484,
    kTxtBandPlot2 = 6485,
    kTxtBandAdsorption = 6491,
    kTxtBandDesorption = 6492,
    kTxtBandBox = 6493,
    kTxtBandErrorPage = 6494,
    kTxtBandTitle = 6495,
    kTxtBandReference = 6496,
    kTxtBandLow = 6450,
    kTxtBandHigh = 6451,
    kTxtBandNoPoints = 8147,
    kTxtBandPrimaryNoPoints = 5071,
    kTxtBandOverlays = 5415,
    kTxtBandAxisPressure = 5500,
    kTxtBandAxisQuantity = 7223,  // "Quantity Adsorbed (%s)", a text of this library
};

class CManuIsothermReport : public sa::TReportType<CManuIsothermReport> {
public:
    static constexpr uint16_t kCode = 111;
    static constexpr uint16_t kSubsetId = 322;
    static constexpr int kEditorTemplate = 5172;
    static constexpr uint8_t kVersion = 2;
    static constexpr size_t kPlots = 4;

    struct SLine {
        CStr name;
        int32_t color = 0x00FF0000;
        std::vector<std::array<double, 2>> points;
    };
    struct SPlot {
        unsigned title = 0;
        unsigned subtitle = 0;  // 0: none; else a format of the reference value
        uint16_t id = 0;
        bool scaled = false;
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // a pair of zeros: autoscaled
        std::vector<SLine> lines;
    };
    struct SPoints {
        size_t desorptionStart = 0;
        std::vector<std::array<double, 2>> relative, absolute;  // (P/Po or P, quantity)
        bool HasPoints() const { return !relative.empty(); }
    };

    CManuIsothermReport();
    explicit CManuIsothermReport(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"ManuIsotherm"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 19; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool IsAnyGraphSelected() const override { return true; }
    bool DoPlotReport(GADList& dataSets, int count) override;
    // The band lines of the analyzer family (the text of the family that wrote the sample file).
    void BuildPlots(const CStr& family);

    int GetSelectedOutputCount() const override;
    // The plot (0-3) of an output; -1 for the error page or none.
    int GetOutputPlot(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // Stored options.
    std::array<uint16_t, kPlots> plotSelected{};
    uint16_t drawOverlays = 1;
    double referenceValue = 400;  // cm3/g STP

    // Rebuilt by each plot step.
    std::array<SPlot, kPlots> plots;
    std::vector<std::unique_ptr<SPoints>> points;
    std::array<uint8_t, 26> dataSetFailed{};
    bool failed = false;

private:
    void ResetPlots();
};
