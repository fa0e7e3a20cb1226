// The reflected descriptions of the records every report type's options stand on: its pressure
// range, the plot options of its graphs and the points these keep, and the report-type base that
// holds the range.
#pragma once

enum EReportBaseMetaText : unsigned {
    kTxtBaseMetaPressure = 3514,
    kTxtBaseMetaLow = 3541,
    kTxtBaseMetaHigh = 3542,
    kTxtBaseMetaRelative = 3543,
    kTxtBaseMetaPlotFlags = 3561,
    kTxtBaseMetaCoordinates = 3565,
    kTxtBaseMetaRange = 3566,
    kTxtBaseMetaPlotOptions = 3569,
    kTxtBaseMetaAxisRanges = 3571,
};

// Registers, once, the descriptions of `CMMPoint`, `CPressureRange`, `qvx::CPlotData` and
// `CReportType`; a report type's own description finds its range and plot nodes filled by them.
void RegisterReportBaseDescriptions();
