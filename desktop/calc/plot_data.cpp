/*
 * Holds the display flags and axis ranges of a plot, writes and reads them as a fixed sequence of
 * fields, and imports them from an older packed record. ReadData must follow the field order of
 * WriteData, and changes members only if the whole sequence was read.
 */
#include "desktop/calc/plot_data.h"

namespace qvx {

void CPlotData::SetDefaults() {
    m_showFirst = m_showSecond = 1;
    m_xAuto = m_yAuto = 1;
    m_fifth = 0;
    m_xMin = 0;
    m_xMax = 1;
    m_yMin = 0;
    m_yMax = 1000;
}

bool CPlotData::WriteData(CByteWriter& out) const {
    out.PutU16(m_showFirst);
    out.PutU16(m_showSecond);
    out.PutU16(m_xAuto);
    out.PutU16(m_yAuto);
    out.PutU16(m_fifth);
    out.PutU16(2);
    out.PutF64(m_xMin);
    out.PutF64(m_yMin);
    out.PutU16(2);
    out.PutF64(m_xMax);
    out.PutF64(m_yMax);
    return true;
}

bool CPlotData::ReadData(CByteReader& in) {
    uint16_t f[5] = {};
    uint16_t dim = 0;
    double v[4] = {};
    for (auto& x : f) in.Get(x);
    in.Get(dim);
    in.Get(v[0]);
    in.Get(v[1]);
    in.Get(dim);
    in.Get(v[2]);
    in.Get(v[3]);
    if (!in.Ok()) return false;
    m_showFirst = f[0];
    m_showSecond = f[1];
    m_xAuto = f[2];
    m_yAuto = f[3];
    m_fifth = f[4];
    m_xMin = v[0];
    m_yMin = v[1];
    m_xMax = v[2];
    m_yMax = v[3];
    return true;
}

void CPlotData::ImportOldRanges(float xMin, float xMax, float yMin, float yMax) {
    // A range of 0 to 0 means automatic scaling and leaves the stored limits alone; 0 to 5 becomes
    // a fixed range.
    m_xAuto = (xMin == 0 && xMax == 0) ? 1 : 0;
    if (!m_xAuto) {
        m_xMin = xMin;
        m_xMax = xMax;
    }
    m_yAuto = (yMin == 0 && yMax == 0) ? 1 : 0;
    if (!m_yAuto) {
        m_yMin = yMin;
        m_yMax = yMax;
    }
}

bool CPlotData::ImportOldPlotOptions(const uint8_t* record, size_t size) {
    // Two leading bytes, four 4-byte floats and the selector at index 18 make 19 bytes.
    if (!record || size < 19) return false;
    CByteReader in(record + 2, 16);
    const float xMin = in.GetF32(), xMax = in.GetF32(), yMin = in.GetF32(), yMax = in.GetF32();
    const uint8_t selector = record[18];
    // Selector 0 shows both, 1 only the second, 2 only the first, and other values neither.
    m_showFirst = (selector == 0 || selector == 2) ? 1 : 0;
    m_showSecond = (selector == 0 || selector == 1) ? 1 : 0;
    ImportOldRanges(xMin, xMax, yMin, yMax);
    return true;
}

}  // namespace qvx
