// The reflected descriptions of the records every report type's options stand on: its pressure
// range, the plot options of its graphs and the points these keep, the report-type base that
// holds the range, and the overlay files of the report options.
#pragma once

enum EReportBaseMetaText : unsigned {
    kTxtBaseMetaPressure = 3514,
    kTxtBaseMetaFileTexts = 3531,
    kTxtBaseMetaLow = 3541,
    kTxtBaseMetaHigh = 3542,
    kTxtBaseMetaRelative = 3543,
    kTxtBaseMetaOverlays = 3559,
    kTxtBaseMetaPlotFlags = 3561,
    kTxtBaseMetaFiles = 3563,
    kTxtBaseMetaCoordinates = 3565,
    kTxtBaseMetaRange = 3566,
    kTxtBaseMetaPlotOptions = 3569,
    kTxtBaseMetaAxisRanges = 3571,
};

// Registers, once, the descriptions of `CMMPoint`, `CPressureRange`, `qvx::CPlotData`,
// `CReportType` and `OverlayList`; a report type's own description finds its range and plot nodes
// filled by them.
void RegisterReportBaseDescriptions();
