// The pressure interval over which a report type takes its points: relative pressures (flag 1)
// or absolute pressures in mmHg (flag 0).
#pragma once

#include <algorithm>
#include <cstdint>

#include "linklib/bytestream.h"

class CMMBaseView;
class CPressureRangeSubEditor;

class CPressureRange {
public:
    static constexpr uint8_t kVersion = 2;

    CPressureRange() = default;
    CPressureRange(double low, double high, short flag)
        : m_low(low), m_high(high), m_flag(static_cast<uint16_t>(flag)) {}
    virtual ~CPressureRange() = default;

    double GetLow() const { return m_low; }
    double GetHigh() const { return m_high; }
    uint16_t GetFlag() const { return m_flag; }
    void SetLow(double v) { m_low = v; }
    void SetHigh(double v) { m_high = v; }
    // The bounds themselves, for the edit fields that write into them.
    double* LowPtr() { return &m_low; }
    double* HighPtr() { return &m_high; }
    virtual void SetFlag(uint16_t f) { m_flag = f; }
    virtual void Set(double low, double high, uint16_t flag) {
        m_low = low;
        m_high = high;
        m_flag = flag;
    }
    bool IsAbsolute() const { return m_flag == 0; }
    // Between the bounds inclusive, whichever of the two is larger.
    bool Contains(double v) const {
        return std::min(m_low, m_high) <= v && v <= std::max(m_low, m_high);
    }
    void SetDefaults() { Set(0, 1.0, 1); }
    // The two edit fields of the range on a view (owned by the view).
    CPressureRangeSubEditor* CreateSubEditor(CMMBaseView* view, unsigned lowId, unsigned lowLabel,
                                             unsigned highId, unsigned highLabel);

    // Stored form: version byte, f64 low, f64 high, u16 flag. Version 1 has no flag (relative
    // when high is at most 1.5) and two further words after high.
    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in);

private:
    double m_low = 0;
    double m_high = 1.0;
    uint16_t m_flag = 1;
};
