// The printed configuration of the module: its address, boot source, last Po, volume correction
// and transducer calibrations, one labelled line each with the values in one column, under a
// title block and a dated header.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "controller/named_values.h"

struct SUnitConfigurationItem {
    NNamedValues::EValue eLabel;
    std::string sText;  // the value; calibrated values add a line break and their time
};

class CUnitConfigurationReport {
public:
    // `now` (seconds since the epoch) dates the header.
    CUnitConfigurationReport(const std::vector<SUnitConfigurationItem>& entries, int64_t now);

    // Continuous text (no page number, no form feed), or one printer page.
    void Print(std::ostream& out, bool continuous);
    int Lines() const { return m_iLine; }

private:
    void PrintTitleBlock(std::ostream& out);
    void PrintHeader(std::ostream& out);
    void PrintBody(std::ostream& out);

    const std::vector<SUnitConfigurationItem>& m_rEntries;
    int64_t m_llNow;
    bool m_fContinuous = false;
    int m_iPage = 0;
    int m_iLine = 0;
};
