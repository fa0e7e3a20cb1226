// The printed report of one analysis, over the module's data set and the results calculated from
// it: a title block and five-line header on every page, the surface-area and pore-volume
// sections the report options ask for, the isotherm table, and the BJH and Horvath-Kawazoe
// sections with their tables. Paged for the printer (page numbers, 56-line pages, form feeds) or
// continuous for the HTML page and the serial port.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "controller/analysis_results.h"
#include "controller/analysis_setup.h"
#include "controller/report.h"

// Layout helpers of the reports (76-column page).
std::string ReportCenter(const std::string& text);
std::string ReportTwoColumn(const std::string& left, const std::string& right);
std::string ReportAlignStrings(const std::string& text, char separator);
// Puts the unit labels into a column heading in place of "[P]", "[Q]", "[T]", "[S]", "[W]", "[D]".
std::string FillInUnits(const std::string& heading);
// The leading blanks of each column under a heading's last line of dash groups.
std::vector<std::string> ParseColumnHeading(const std::vector<size_t>& widths,
                                            const std::string& heading);

class CAnalysisReport : public CReport {
public:
    CAnalysisReport(const CCollectedData& data, const SAnalysisResults& results,
                    const SRunSetup& setup);

    bool HasData() const override { return m_rData.NumberOfPoints() > 0; }
    std::string Title() const override;
    std::string SerialNumber() const override { return m_rData.Serial(); }

private:
    // What stands in place of a result its method could not give.
    std::string NoResultText() const;
    // A desktop run that gave the analyzer no free space: the desktop program reduces it.
    bool DesktopReducesFreeSpace() const;
    int GetHeaderStyle() const;
    std::string ColumnHeading() const override;
    void PrintTitleBlock(std::ostream& out) override;
    void PrintHeader(std::ostream& out) override;
    void PrintBody(std::ostream& out) override;
    void PrintTabularData(std::ostream& out) override;
    // The header block of the transmission (identity, sample, times, the options the results
    // depend on), then the results with their pass flags and the points.
    void SendSerialHeader(std::ostream& out) override;
    void SendSerialData(std::ostream& out) override;
    void ForcePageBreak(std::ostream& out);
    void PrintStandardReports(std::ostream& out);
    void PrintSurfaceAreaReport(std::ostream& out, const SAreaResult& r, bool bet, int option);
    void PrintBETSinglePointReport(std::ostream& out);
    void PrintTPVReport(std::ostream& out, const SPoreVolumeResult& r, bool adsorption, int option);
    void PrintTMethodReport(std::ostream& out);
    void PrintBJHReports(std::ostream& out);
    void PrintBJHReport(std::ostream& out, bool desorption);
    void PrintHKReport(std::ostream& out);
    std::string GetThicknessCurve(int curve, const double parameters[3]);

    const CCollectedData& m_rData;
    const SAnalysisResults& m_rResults;
    const SRunSetup& m_rSetup;
    int m_iSection = 0;
};
