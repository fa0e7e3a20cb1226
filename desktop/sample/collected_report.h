// The sections the collected data of a sample adds to its report and exports: a header table
// with the instrument and the analysis times, the Po and temperature and the free space the
// points were calculated with, and the collected pressure table (the isotherm). The report model,
// which sits above the sample, turns each table into its items.
#pragma once

#include <utility>
#include <vector>

#include "desktop/core/str.h"

class CGasAdsCollectedData;

struct SCollectedReportTable {
    CStr title;
    bool shown = true;
    // Label and value rows, or titled columns with their lines when it has columns.
    std::vector<std::pair<CStr, CStr>> rows;
    std::vector<CStr> columns;
    std::vector<std::vector<CStr>> grid;
    // Beside the grid, line for line: the number each cell shows, whole and in the unit it is
    // shown in (NaN for a cell that is no number), so that a sheet keeps every digit.
    std::vector<std::vector<double>> values;
};

struct SCollectedReportOptions {
    bool shown = true;      // the visibility flag of the tables
    bool header = false;    // the header table
    bool parts = false;     // the Po and temperature and free-space tables, and the pressure
                            // table's dosed and time columns
    bool isotherm = false;  // the pressure table's relative pressure and volume adsorbed
};

// Text ids of the tables.
enum ECollectedReportText : unsigned {
    kTextStartTime = 7012,
    kTextEndTime = 7013,
    kTextModelLetter = 7014,
    kTextInstrumentNumber = 7015,
    kTextSerialNumber = 7016,
    kTextDataFlag = 7019,
    kTextPoAndTTitle = 7020,
    kTextPoValue = 7021,
    kTextAnalysisTemperature = 7022,
    kTextFreeSpaceTitle = 6730,
    kTextFreeSpaceMeasured = 6687,
    kTextFreeSpaceNotEntered = 6690,
    kTextFreeSpaceCalculated = 6691,
    kTextFreeSpaceEntered = 6692,
    kTextWarmFreeSpace = 6693,
    kTextColdFreeSpace = 6694,
    kTextFreeSpaceFromTube = 6700,
    kTextNoFreeSpace = 6701,
    kTextExternalWarm = 6720,
    kTextExternalCold = 6721,
    kTextPortVolume = 8148,
    kTextQuasiWithoutReference = 8173,
    kTextFreeSpaceBothMeasured = 8249,
    kTextFreeSpaceNonIdeal = 8252,
    kTextPressureTableTitle = 6296,
    kTextPressureTableAltTitle = 6297,
    kTextRelativePressureColumn = 6295,
    kTextAbsolutePressureColumn = 6300,
    kTextVolumeAdsorbedColumn = 6301,
    kTextQuantityDosedColumn = 6309,
    kTextElapsedTimeColumn = 6294,
    kTextMinutes = 1452,
    kTextSampleTubeTitle = 6961,
    kTextDosingTitle = 7129,
    kTextDosingMinutes = 7130,
    kTextDosingPressure = 7131,
    kTextDosingAmount = 7132,
};

// The free-space table: its kind and the free spaces (with their correction terms) it gives.
SCollectedReportTable CollectedFreeSpaceTable(const CGasAdsCollectedData& data, bool shown);
// The free-space section: its table and, for the quasi kind, the free space's own section after
// it: the reference (dosing) table when it has points, then the tube copy's table.
std::vector<SCollectedReportTable> CollectedFreeSpaceSection(const CGasAdsCollectedData& data,
                                                             bool shown);
// The collected pressure table (the isotherm), its columns by the switches; no table without a
// column. The quantities are recalculated first.
SCollectedReportTable CollectedPressureTable(CGasAdsCollectedData& data,
                                             const SCollectedReportOptions& options, bool altTitle);
// Every section in order: the header, the Po and temperature, the free space, the pressure table.
std::vector<SCollectedReportTable> CollectedReportTables(CGasAdsCollectedData& data,
                                                         const SCollectedReportOptions& options);
