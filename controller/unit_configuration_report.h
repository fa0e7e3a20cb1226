// The printed configuration of the module: its address, boot source, last Po, volume correction
// and transducer calibrations, one labelled line each with the values in one column, under a
// title block and a dated header.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "controller/named_values.h"
#include "controller/report.h"

struct SUnitConfigurationItem {
    NNamedValues::EValue eLabel;
    std::string sText;  // the value; calibrated values add a line break and their time
};

class CUnitConfigurationReport : public CReport {
public:
    // `now` (seconds since the epoch) dates the header.
    CUnitConfigurationReport(const std::vector<SUnitConfigurationItem>& entries, int64_t now);

    // Always something to print: an empty list still gives the title block and the header.
    bool HasData() const override { return true; }
    std::string Title() const override;
    std::string SerialNumber() const override { return std::string(); }
    int Lines() const { return m_iLine; }

private:
    void PrintTitleBlock(std::ostream& out) override;
    void PrintHeader(std::ostream& out) override;
    void PrintBody(std::ostream& out) override;
    std::string ColumnHeading() const override { return std::string(); }
    void PrintTabularData(std::ostream&) override {}
    void SendSerialHeader(std::ostream&) override {}
    void SendSerialData(std::ostream&) override {}

    const std::vector<SUnitConfigurationItem>& m_rEntries;
    int64_t m_llNow;
};
