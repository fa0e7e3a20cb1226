// The reflected descriptions of the records every report type's options stand on: its pressure
// range, the plot options of its graphs and the points these keep, the report-type base that
// holds the range, and the overlay files of the report options.
#pragma once

#include "desktop/calc/plot_data.h"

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

// A graph that keeps its own axis settings (the two autoscale flags and the two ranges) is shown
// as the plot options that every other report graph keeps; what it does not keep stays at the
// plot options' defaults.
template <class Axes>
qvx::CPlotData PlotOptionsOfAxes(const Axes& axes) {
    qvx::CPlotData options;
    options.m_xAuto = axes.xAuto;
    options.m_yAuto = axes.yAuto;
    options.m_xMin = axes.xLow;
    options.m_xMax = axes.xHigh;
    options.m_yMin = axes.yLow;
    options.m_yMax = axes.yHigh;
    return options;
}
