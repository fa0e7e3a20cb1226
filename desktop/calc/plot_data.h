// Stored plot options of a report graph: which of two curves to draw, whether each axis scales
// itself or keeps a fixed range, and a fifth display flag.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linklib/bytestream.h"

namespace qvx {

class CPlotData {
public:
    static constexpr uint8_t kVersion = 1;

    CPlotData() { SetDefaults(); }
    virtual ~CPlotData() = default;

    virtual void SetDefaults();
    // The record without its version byte: five u16 flags, then the minimum and the maximum point,
    // each u16 2 and two f64 (x, y).
    virtual bool WriteData(CByteWriter& out) const;
    virtual bool ReadData(CByteReader& in);
    // Including the version byte.
    virtual size_t GetDataSize() const { return 47; }

    void ImportOldRanges(float xMin, float xMax, float yMin, float yMax);
    // The older options record: four floats from its third byte on, the curve selector at its
    // nineteenth byte.
    bool ImportOldPlotOptions(const uint8_t* record, size_t size);

    uint16_t m_showFirst = 1, m_showSecond = 1, m_xAuto = 1, m_yAuto = 1, m_fifth = 0;
    double m_xMin = 0, m_yMin = 0, m_xMax = 1, m_yMax = 1000;
};

}  // namespace qvx
