// The isosteric heat-of-adsorption report: the isotherms of several sample files of one material
// measured at different bath temperatures, joined into isosteres at the quantities the analyst
// lists, and their pages: the isostere table, the isostere graph (ln P against 1/T) and the heat
// against the quantity adsorbed. It is no report type of a sample: its editor assembles it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/reporttypes/isotherm/hoa_calculation.h"

class CReportModel;
class CReportTypeData;
class CReportDataItemBase;
class CReportGraphData;
class CFileSpec;
class Hub;

enum EHOAReportText : unsigned {
    kTxtHoaReportTitle = 7159,
    kTxtHoaTableTitle = 7160,
    kTxtHoaColQuantity = 7161,
    kTxtHoaColSlope = 7162,
    kTxtHoaColIntercept = 7163,
    kTxtHoaColHeat = 7164,
    kTxtHoaColHeatError = 7165,
    kTxtHoaIsostereGraph = 7180,
    kTxtHoaInverseT = 7181,
    kTxtHoaLnP = 7182,
    kTxtHoaHeatGraph = 7183,
    kTxtHoaHeatX = 7184,
    kTxtHoaHeatY = 7190,
    kTxtHoaHeatCurve = 7191,
    kTxtHoaSampleLowPoints = 7195,
    kTxtHoaSampleChanged = 2490,
    kTxtHoaSampleMissing = 7198,
    kTxtHoaSampleUnopened = 7199,
    kTxtHoaNoQuantityReached = 7201,
    kTxtHoaReportTime = 6870,
};

// What the report reads of its editor: the samples with their bath temperatures and the points
// used, the quantities, the pages and the header.
struct SHOAReportInput {
    struct SSample {
        std::string path;
        double bathTemperatureK = 77.3;
        std::vector<uint8_t> used;  // per quantity
    };
    std::vector<SSample> samples;
    std::vector<double> quantities;  // cm3/g STP
    std::array<uint16_t, 3> outputs{1, 1, 1};
    uint16_t titleFlag = 1;
    CStr title;
    // The header's logo: a picture file (a bare name lies beside the program), inches.
    uint16_t logoFlag = 1;
    CStr logoFile;
    double logoHeightInches = 0.25, logoWidthInches = 2.0;
};

class CHOAReport {
public:
    // Reads every sample file through the hub; a sample that cannot be used is listed in the
    // skipped texts and left out. False, with the reason, when no report can be made.
    bool Calculate(const SHOAReportInput& input, Hub* hub);
    // The pages of the selected outputs (after a successful calculation).
    std::shared_ptr<CReportModel> BuildModel(const SHOAReportInput& input, bool screen) const;
    // The name of an output's page; empty for another kind.
    static CStr GetSectionName(int kind);
    // The document a printed or written report is named after: the first sample's file with
    // the stem "HOAReport"; a bare "HOAReport" without samples.
    static CFileSpec GetReportFileSpec(const SHOAReportInput& input);

    CHOACalculation calc;
    std::vector<CStr> skipped;
    CStr error;
    // Whether a sample file is open in a window with changes not saved: the report reads the
    // files, so such a sample is left out with a warning. None: no file is open.
    std::function<bool(const CStr& path)> openWithChanges;
    // Shows a warning on a sample left out: over the options' window when `overOptions`, else
    // on its own. None: the warnings are only kept in `skipped`.
    std::function<void(const CStr& text, bool overOptions)> warn;

private:
    CReportDataItemBase* AddTable(CReportModel& model, CReportTypeData& section,
                                  CReportDataItemBase* after) const;
    CReportDataItemBase* AddIsostereGraph(CReportModel& model, CReportTypeData& section) const;
    CReportDataItemBase* AddHeatGraph(CReportModel& model, CReportTypeData& section) const;
};
