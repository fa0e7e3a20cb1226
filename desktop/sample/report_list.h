// The list of report types a table's rows are assigned to, by report type code. The report
// subsystem's lists derive from it; the pressure tables need only the codes and their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CReportListBase {
public:
    CReportListBase() = default;
    explicit CReportListBase(std::vector<uint16_t> codes) : m_codes(std::move(codes)) {}
    virtual ~CReportListBase() = default;

    virtual int GetCount() const { return static_cast<int>(m_codes.size()); }
    // The report type code of entry i; 0 out of range.
    virtual uint16_t GetAt(int i) const {
        return i >= 0 && i < GetCount() ? m_codes[static_cast<size_t>(i)] : 0;
    }
    // The index of the first entry with the code, or -1.
    virtual int IndexOfCode(uint16_t code) const {
        for (size_t i = 0; i < m_codes.size(); ++i)
            if (m_codes[i] == code) return static_cast<int>(i);
        return -1;
    }
    void Add(uint16_t code) { m_codes.push_back(code); }
    const std::vector<uint16_t>& Codes() const { return m_codes; }

private:
    std::vector<uint16_t> m_codes;
};

// Report type codes the sample model and the older file formats name.
enum EReportTypeCode : uint16_t {
    kReportSummary = 100,
    kReportIsotherm = 102,
    kReportBet = 103,
    kReportLangmuir = 104,
    kReportTPlot = 105,
    kReportBjhAdsorption = 106,
    kReportBjhDesorption = 107,
    kReportHorvathKawazoe = 108,
    kReportDubinin = 109,
    kReportMp = 110,
    kReportDesorption121 = 121,
};
