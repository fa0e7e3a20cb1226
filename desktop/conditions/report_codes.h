// The list of calculation report types a pressure table assigns its rows to, by report type code.
// The report model owns the real list; the conditions need only the codes in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Report type codes that older files name by fixed flag bits.
enum EReportCode : uint16_t {
    kReportSummary = 100,
    kReportBet = 103,
    kReportLangmuir = 104,
    kReportTPlot = 105,
    kReportBjhAdsorption = 106,
    kReportBjhDesorption = 107,
    kReportHorvathKawazoe = 108,
    kReportDubinin = 109,
    kReportMp = 110,
};

class CReportListBase {
public:
    CReportListBase() = default;
    explicit CReportListBase(std::vector<uint16_t> codes) : m_codes(std::move(codes)) {}
    virtual ~CReportListBase() = default;

    virtual int GetCount() const { return static_cast<int>(m_codes.size()); }
    // The report type code of entry i.
    virtual uint16_t GetAt(int i) const { return m_codes.at(static_cast<size_t>(i)); }
    // Index of the first entry with this code, or -1.
    virtual int IndexOfCode(uint16_t code) const {
        for (size_t i = 0; i < m_codes.size(); ++i)
            if (m_codes[i] == code) return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<uint16_t> m_codes;
};
