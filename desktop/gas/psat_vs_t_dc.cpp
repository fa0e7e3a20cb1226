/*
 * Keeps a list of saturation pressure and temperature pairs and serves its editing, storage, XML
 * output and report table. Points enter through AddPoint() and InsertPoint(), which hold the count
 * to kMaxPoints, also while a file is read. The class stores values as given and does not sort or
 * check them; the rising order of pressures is left to the grid editor and to NewPsatPoint(),
 * which proposes values that fit between or beyond the existing points.
 */
#include "desktop/gas/psat_vs_t_dc.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "desktop/core/formatted_value.h"
#include "desktop/gas/adsorptive_values.h"
#include "desktop/gas/gas_report.h"
#include "desktop/gas/gas_xml.h"

namespace qvx {

namespace {

// Both columns rise from row to row. A changed row has to keep the pressures rising, as the grid
// editor refuses a pressure that is not between its neighbours.
constexpr CPsatVsTDC::SPoint kDefaultPoints[] = {
    {600.193, 75.4},  {634.512, 75.85}, {674.383, 76.35}, {720.42, 76.9},   {742.119, 77.15},
    {759.833, 77.35}, {777.867, 77.55}, {805.525, 77.85}, {853.268, 78.35}, {903.122, 78.85},
};

// Ranges of the pressure and temperature value types of the table's columns.
constexpr double kPsatMin = 0.1;
constexpr double kPsatMax = 999999.0;
constexpr double kTemperatureMin = 0.0;
constexpr double kTemperatureMax = 999.0;

// Elements of the older table form: a u16 (always 2) and the pressure and temperature.
constexpr size_t kOldElementSize = 2 + 8 + 8;

}  // namespace

// A full table drops the point without a sign, so a caller that has to know compares GetCount().
void CPsatVsTDC::AddPoint(double psat, double temperatureK) {
    if (m_points.size() < kMaxPoints) m_points.push_back({psat, temperatureK});
}

void CPsatVsTDC::InsertPoint(size_t index, double psat, double temperatureK) {
    if (m_points.size() >= kMaxPoints) return;
    // An index past the end means the end, which keeps the iterator below valid.
    index = std::min(index, m_points.size());
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(index), {psat, temperatureK});
}

void CPsatVsTDC::RemovePoint(size_t index) {
    if (index < m_points.size())
        m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(index));
}

// A missing point reads as 0, just like a stored zero; GetCount() tells them apart.
double CPsatVsTDC::GetPsatAt(size_t index) const {
    return index < m_points.size() ? m_points[index].psat : 0.0;
}

double CPsatVsTDC::GetTemperatureAt(size_t index) const {
    return index < m_points.size() ? m_points[index].temperatureK : 0.0;
}

void CPsatVsTDC::SetPsatAt(size_t index, double value) {
    if (index < m_points.size()) m_points[index].psat = value;
}

void CPsatVsTDC::SetTemperatureAt(size_t index, double value) {
    if (index < m_points.size()) m_points[index].temperatureK = value;
}

void CPsatVsTDC::SetDefaults() {
    m_points.clear();
    for (const SPoint& p : kDefaultPoints) AddPoint(p.psat, p.temperatureK);
}

// The old points go first, so a failed read leaves the table empty or with the points read so far,
// not with its former content.
uint16_t CPsatVsTDC::ReadData(CInStream& in) {
    m_points.clear();
    if (m_version == 1) {
        uint16_t count = 0, unused = 0;
        if (!in.Get(count) || !in.Get(unused)) return 0;
        // The default element, then the points; the whole table must be there before any point
        // is taken.
        if (!in.Has((static_cast<size_t>(count) + 1) * kOldElementSize)) return 0;
        in.Skip(kOldElementSize);
        std::vector<SPoint> read;
        for (uint16_t i = 0; i < count; ++i) {
            // Read to step over it; its value is not used.
            uint16_t kind = 0;
            double x = 0, y = 0;
            if (!in.Get(kind) || !in.Get(x) || !in.Get(y)) return 0;
            read.push_back({x, y});
        }
        // Points beyond kMaxPoints are dropped here, but their bytes have been read, so the stream
        // stands at the next field.
        for (const SPoint& p : read) AddPoint(p.psat, p.temperatureK);
        return in.Ok() ? 1 : 0;
    }
    uint32_t count = 0;
    if (!in.Get(count)) return 0;
    // The loop runs over the stored count even when the table is already full, so that what
    // follows is read from the right place. A count far too large ends at the first failed read.
    for (uint32_t i = 0; i < count; ++i) {
        double p = 0, t = 0;
        // A short stream keeps the points read before it.
        if (!in.Get(p) || !in.Get(t)) return 0;
        AddPoint(p, t);
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CPsatVsTDC::WriteData(COutStream& out) const {
    // This is the form with a u32 count; ReadData() still reads the older one, but it is no longer
    // written.
    out.PutU32(static_cast<uint32_t>(m_points.size()));
    for (const SPoint& p : m_points) {
        out.PutF64(p.psat);
        out.PutF64(p.temperatureK);
    }
    return 1;
}

void CPsatVsTDC::WriteXml(pugi::xml_node parent) const {
    for (const SPoint& p : m_points) {
        pugi::xml_node point = parent.append_child("point");
        std::ostringstream text;
        // The precision counts significant digits, not decimals: 759.833 stays whole, while
        // 1234.567 becomes 1234.57.
        text << std::setprecision(6) << p.psat;
        point.append_child("saturationPressure").text().set(text.str().c_str());
        AppendXmlDouble(point, "temperature", p.temperatureK);
    }
}

CPsatVsTDC::SReportTable CPsatVsTDC::GetReportTable() const {
    SReportTable table;
    table.title = CStr::CStrFromResource(3232);
    const TFormatter<double>& pressure = DPoPress::Formatter();
    const TFormatter<double>& temperature = DPsatTemperature::Formatter();
    // The first column has no heading and takes the row numbers, which start at 1. The units stand
    // in the other two headings, so the cells hold bare numbers.
    table.columns = {CStr(), CStr(LoadFormat(3233) % pressure.GetUnitsText().ToWide()),
                     CStr(LoadFormat(3234) % temperature.GetUnitsText().ToWide())};
    for (size_t i = 0; i < m_points.size(); ++i)
        table.rows.push_back({CStr::FromUtf8(std::to_string(i + 1)),
                              pressure.FormatEditText(m_points[i].psat),
                              temperature.FormatEditText(m_points[i].temperatureK)});
    return table;
}

void CPsatVsTDC::AddReportTable(IGasReportPage& page, void*& after) const {
    const SReportTable content = GetReportTable();
    const auto columnCount = static_cast<uint16_t>(content.columns.size());
    std::unique_ptr<IGasTabularTable> table =
        page.AddTabularTable(after, columnCount, content.title);
    for (uint16_t c = 0; c < columnCount; ++c) table->AddColumn(c, content.columns[c]);
    // Cells are added row by row and from left to right; a row longer than the headings is cut at
    // the last column.
    for (const std::vector<CStr>& row : content.rows)
        for (uint16_t c = 0; c < columnCount && c < row.size(); ++c) table->AddText(c, row[c]);
}

// Compares exactly and in order: the same points in another order, or a difference in the last
// digit, make the tables unequal.
bool CPsatVsTDC::operator==(const CPsatVsTDC& other) const {
    if (m_points.size() != other.m_points.size()) return false;
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].psat != other.m_points[i].psat ||
            m_points[i].temperatureK != other.m_points[i].temperatureK)
            return false;
    return true;
}

// Proposes the point to insert before `index`, without changing the table. An index at or past the
// count asks for a point after the last one.
CPsatVsTDC::SPoint NewPsatPoint(const CPsatVsTDC& table, size_t index) {
    const size_t count = table.GetCount();
    if (count == 0) return {kPsatMin, kTemperatureMin};
    if (count == 1)
        return {table.GetPsatAt(0) + kPsatMin, table.GetTemperatureAt(0) + kTemperatureMin};
    // Continues the line through the outer two points by one step. After (853.268, 78.35) and
    // (903.122, 78.85) comes (952.976, 79.35). The pressure is limited on the side it moves to:
    // downwards at the start, upwards at the end.
    auto extrapolate = [](double edgeP, double innerP, double edgeT, double innerT, bool atStart) {
        double p = 2 * edgeP - innerP;
        p = atStart ? std::max(kPsatMin, p) : std::min(kPsatMax, p);
        double t = 2 * edgeT - innerT;
        if (t > kTemperatureMax)
            t = kTemperatureMax;
        else if (t < kTemperatureMin)
            t = edgeT / 2;
        return CPsatVsTDC::SPoint{p, t};
    };
    if (index == 0)
        return extrapolate(table.GetPsatAt(0), table.GetPsatAt(1), table.GetTemperatureAt(0),
                           table.GetTemperatureAt(1), true);
    if (index >= count)
        return extrapolate(table.GetPsatAt(count - 1), table.GetPsatAt(count - 2),
                           table.GetTemperatureAt(count - 1), table.GetTemperatureAt(count - 2),
                           false);
    // Halfway between the neighbours, so rising pressures stay rising: between 600.193 and 634.512
    // comes 617.3525.
    return {(table.GetPsatAt(index - 1) + table.GetPsatAt(index)) / 2,
            (table.GetTemperatureAt(index - 1) + table.GetTemperatureAt(index)) / 2};
}

}  // namespace qvx
