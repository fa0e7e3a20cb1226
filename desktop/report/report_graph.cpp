/*
 * Holds the contents of a report graph and turns them into a binary record, XML, sheet cells or a
 * painter path. The graph owns its axes, curves, overlays and optional surface, and a curve can
 * own a chain of linked curves and a fit line. Curves refer to axes by id and to data columns by
 * id and title, so a graph that has just been read has no data until BindColumns looks the columns
 * up in a list. The columns are borrowed and must outlive their use here. Write and Read of each
 * record must keep the same field order, and Read also accepts older record versions.
 */
#include "desktop/report/report_graph.h"

#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>

using qvx::CByteReader;
using qvx::CByteWriter;
using qvx::CNumPolyCurve;
using qvx::CNumPolynomial;

namespace {

// ReadGraphBody treats version 16 differently, since those graphs carry no subtitle. A change to
// the graph's own layout needs a new number here and a matching branch there; axes, curves,
// overlays and surfaces carry version bytes of their own.
constexpr uint16_t kGraphVersion = 17;
// Linked curves nest inside each other's records; a damaged file must not recurse without end.
constexpr int kMaxLinkedDepth = 64;

// Reads a list count and is done with it when the count is more than the bytes could hold.
bool ReadCount(CByteReader& in, uint32_t& count, size_t minRecord) {
    // Callers pass the smallest size a record can have, so a damaged count is refused before the
    // loop starts. For example, 1000 axes at 130 bytes need 130000 bytes still unread.
    count = in.GetU32();
    return in.Ok() && in.Has(static_cast<size_t>(count) * minRecord);
}

// Returns the first column with the id and, when a title is given, with that same title as well.
// The title tells apart columns that share an id; an empty title matches on the id alone. A
// missing list or column gives null, which callers must expect.
CDataSetColumn* FindBound(const CDataSetColumnList* columns, int32_t id, const CStr& title) {
    if (!columns) return nullptr;
    for (const auto& n : columns->Nodes()) {
        CDataSetColumn* c = n->Get();
        if (static_cast<int32_t>(c->GetId()) != id) continue;
        if (!title.IsEmpty() && c->GetTitle() != title) continue;
        return c;
    }
    return nullptr;
}

}  // namespace

// ---- axis

CRSGraphAxisData::CRSGraphAxisData(uint8_t position, int32_t id) : m_position(position), m_id(id) {
    // Positions 2 and 3 get title rotations of their own; any other position keeps the font's
    // default.
    if (position == 2) m_titleFont.m_rotation = 900;
    if (position == 3) m_titleFont.m_rotation = 2700;
}

// Saves the stored range and options, not the current ones, so a range changed for viewing is lost
// unless it is first copied into the stored fields.
void CRSGraphAxisData::Write(CByteWriter& out) const {
    out.PutU8(kVersion);
    out.PutU8(m_position);
    out.PutI32(m_id);
    m_title.Write(out);
    m_titleFont.Write(out);
    for (uint8_t b : m_options) out.PutU8(b);
    out.PutF64(m_storedMin);
    out.PutF64(m_storedMax);
    m_tickFont.Write(out);
    for (uint8_t b : m_furtherBytes) out.PutU8(b);
    out.PutI32(m_furtherNumber);
    out.PutF64(m_furtherValue);
}

// Accepts record versions 1 to 3. A false return can leave the axis half filled, so the caller has
// to discard it, as ReadGraphBody does.
bool CRSGraphAxisData::Read(CByteReader& in) {
    uint8_t v = in.GetU8();
    if (!in.Ok() || v < 1 || v > 3) return false;
    m_position = in.GetU8();
    m_id = in.GetI32();
    if (!m_title.Read(in) || !m_titleFont.Read(in)) return false;
    for (uint8_t& b : m_options) b = in.GetU8();
    m_storedMin = in.GetF64();
    m_storedMax = in.GetF64();
    if (!m_tickFont.Read(in)) return false;
    m_furtherBytes[0] = in.GetU8();
    m_furtherBytes[1] = in.GetU8();
    // Records before version 3 lack this byte, and version 1 also lacks the number at the end.
    // Reading them regardless would consume the start of the next record and shift everything
    // after it.
    m_furtherBytes[2] = v >= 3 ? in.GetU8() : 0;
    m_furtherNumber = in.GetI32();
    m_furtherValue = v >= 2 ? in.GetF64() : 0;
    // The current range is not part of the record, so it has to be derived from the values just
    // read.
    ResetRange();
    return in.Ok();
}

// The saved state is the manual range and the two autoscale flags (option bytes 1 and 2); the
// linear flag in byte 0 is a style choice that the restore command must leave alone.
void CRSGraphAxisData::ResetRange() {
    m_currentMin = m_storedMin;
    m_currentMax = m_storedMax;
    m_currentOptions[0] = m_options[1];
    m_currentOptions[1] = m_options[2];
}

// ---- overlay

void CRSGraphOverlayData::Write(CByteWriter& out) const {
    out.PutU8(kVersion);
    out.PutU16(m_kind);
    m_curve.Write(out);
    out.PutF64(m_value);
    out.PutU8(m_shown);
    out.PutI32(m_color);
    out.PutI32(m_styleNumber);
    out.PutI32(m_xAxis);
    out.PutI32(m_yAxis);
}

// Brings three layouts to one form. Version 1 has neither kind nor value and is taken as a line;
// versions 1 and 2 hold two numbers where version 3 holds a whole curve.
bool CRSGraphOverlayData::Read(CByteReader& in) {
    uint8_t v = in.GetU8();
    if (!in.Ok() || v < 1 || v > 3) return false;
    m_kind = v == 1 ? static_cast<uint16_t>(kLine) : in.GetU16();
    if (v < 3) {
        double slope = in.GetF64();
        double intercept = in.GetF64();
        m_curve = CNumPolyCurve(CNumPolynomial::CNumPolynomialLinear(intercept, slope));
    } else if (!m_curve.Read(in)) {
        return false;
    }
    m_value = v == 1 ? 0 : in.GetF64();
    m_shown = in.GetU8();
    m_color = in.GetI32();
    m_styleNumber = in.GetI32();
    m_xAxis = in.GetI32();
    m_yAxis = in.GetI32();
    return in.Ok();
}

// ---- surface

void CRSGraphSurfaceData::Write(CByteWriter& out) const {
    out.PutU8(kVersion);
    for (int32_t s : m_settings) out.PutI32(s);
    out.PutI32(m_furtherColumnId);
    out.PutU16(static_cast<uint16_t>(m_columnIds.size()));
    for (int32_t id : m_columnIds) out.PutI32(id);
}

bool CRSGraphSurfaceData::Read(CByteReader& in) {
    uint8_t v = in.GetU8();
    if (!in.Ok() || v < 1 || v > 2) return false;
    for (int32_t& s : m_settings) s = in.GetI32();
    m_furtherColumnId = v >= 2 ? in.GetI32() : 0;
    uint16_t n = in.GetU16();
    // The size check comes before the assign, so the list is not sized from a count that the
    // remaining bytes cannot back up. Each id takes 4 bytes.
    if (!in.Ok() || !in.Has(static_cast<size_t>(n) * 4)) return false;
    m_columnIds.assign(n, 0);
    for (auto& id : m_columnIds) id = in.GetI32();
    return in.Ok();
}

// Looks columns up by id alone, since this record stores no titles. The fourth setting is the id
// of the x column. An id that is not found leaves a null in m_columns, which keeps that list in
// step with m_columnIds, so users of the list must test each entry.
void CRSGraphSurfaceData::BindColumns(const CDataSetColumnList* columns) {
    m_xColumn = FindBound(columns, m_settings[3], CStr());
    m_furtherColumn = FindBound(columns, m_furtherColumnId, CStr());
    m_columns.clear();
    for (int32_t id : m_columnIds) m_columns.push_back(FindBound(columns, id, CStr()));
}

// Writes the x column first and then the found columns side by side, without headings. Missing
// columns leave no gap: with x and ids A, B, C where B is not found, the sheet gets x, A, C and
// columnsOut is 3. Columns may differ in length, and rowsOut is the longest.
void CRSGraphSurfaceData::ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                                      int& columnsOut) const {
    std::vector<const CDataSetColumn*> cols;
    if (m_xColumn) cols.push_back(m_xColumn);
    for (const CDataSetColumn* c : m_columns)
        if (c) cols.push_back(c);
    rowsOut = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        const auto& v = cols[i]->GetNumbers();
        for (size_t r = 0; r < v.size(); ++r)
            sheet.SetCellNumber(row + static_cast<int>(r), column + static_cast<int>(i), v[r]);
        rowsOut = std::max(rowsOut, static_cast<int>(v.size()));
    }
    columnsOut = static_cast<int>(cols.size());
}

// ---- curve

CRSGraphCurveData::CRSGraphCurveData() {
    // The second colour and the font start out equal to the curve's default colour. Red sits in
    // the lowest byte, then green, then blue, so 0x0000FF gives red 255, green 0 and blue 0.
    m_secondColor = m_color;
    m_font.m_red = static_cast<uint8_t>(m_color & 0xFF);
    m_font.m_green = static_cast<uint8_t>((m_color >> 8) & 0xFF);
    m_font.m_blue = static_cast<uint8_t>((m_color >> 16) & 0xFF);
}

CRSGraphCurveData::~CRSGraphCurveData() = default;

// Remembers the id and title next to the pointer, so that BindColumns can find the column again in
// another list. A coordinate out of range is ignored.
void CRSGraphCurveData::SetDataColumn(int coordinate, CDataSetColumn* column, int32_t axis) {
    if (coordinate < 0 || coordinate >= kCoordinates) return;
    SCoordinate& c = m_coord[coordinate];
    if (!column) {
        // Clears just the flag; the old pointer, id and title stay behind. Code that reads the
        // column field must therefore check bound first, as IsEmpty and the export methods do.
        c.bound = 0;
        return;
    }
    c.column = column;
    c.columnId = static_cast<int32_t>(column->GetId());
    c.columnTitle = column->GetTitle();
    c.axis = axis;
    c.bound = 1;
}

// A style change passes down the chain to linked curves that still share this curve's value, so
// that a chain drawn alike stays alike and a linked curve styled on its own keeps its style.
template <typename T>
void CRSGraphCurveData::ChainSet(T CRSGraphCurveData::*member, T v) {
    // The linked curve must be compared and updated before this curve's own value changes, or the
    // comparison would use the new value and the chain would fall apart. The walk ends at the
    // first curve that differs: setting 9 on a chain 1, 1, 2, 1 gives 9, 9, 2, 1.
    if (m_linked && (*m_linked).*member == this->*member) m_linked->ChainSet(member, v);
    this->*member = v;
}

void CRSGraphCurveData::SetGraphType(uint8_t v) {
    ChainSet(&CRSGraphCurveData::m_graphType, v);
}
void CRSGraphCurveData::SetMarker(uint8_t v) {
    ChainSet(&CRSGraphCurveData::m_marker, v);
}
void CRSGraphCurveData::SetStyleByte18(uint8_t v) {
    ChainSet(&CRSGraphCurveData::m_styleByte18, v);
}
void CRSGraphCurveData::SetColor(int32_t v) {
    ChainSet(&CRSGraphCurveData::m_color, v);
}
void CRSGraphCurveData::SetSecondColor(int32_t v) {
    ChainSet(&CRSGraphCurveData::m_secondColor, v);
}
void CRSGraphCurveData::SetStyleNumber32(int32_t v) {
    ChainSet(&CRSGraphCurveData::m_styleNumber32, v);
}
void CRSGraphCurveData::SetLineStyle(int32_t v) {
    ChainSet(&CRSGraphCurveData::m_lineStyle, v);
}
void CRSGraphCurveData::SetStyleByte40(uint8_t v) {
    ChainSet(&CRSGraphCurveData::m_styleByte40, v);
}
void CRSGraphCurveData::SetStyleByte41(uint8_t v) {
    ChainSet(&CRSGraphCurveData::m_styleByte41, v);
}
void CRSGraphCurveData::SetStyleNumber42(uint16_t v) {
    ChainSet(&CRSGraphCurveData::m_styleNumber42, v);
}

// Unlike the style setters, this overrides the whole chain whatever each curve held before, and
// takes the fit lines along, so a curve and its linked curves appear and disappear together.
void CRSGraphCurveData::SetShown(uint8_t v) {
    for (CRSGraphCurveData* c = this; c; c = c->m_linked.get()) {
        c->m_shown = v;
        if (c->m_fitLine) c->m_fitLine->m_shown = v;
    }
}

// Inserts the curve directly behind this one and takes ownership of it. With A linked to B,
// linking C gives A, C, B and returns B. The new curve adopts this curve's shown state. Its own
// link is overwritten, so it should arrive without a chain, as one it brings is destroyed. A null
// argument changes nothing and returns the present link.
CRSGraphCurveData* CRSGraphCurveData::LinkCurve(std::unique_ptr<CRSGraphCurveData> other) {
    if (!other) return m_linked.get();
    other->SetShown(m_shown);
    CRSGraphCurveData* previous = m_linked.get();
    other->m_linked = std::move(m_linked);
    m_linked = std::move(other);
    return previous;
}

// Replaces any earlier fit line, which makes a pointer returned before invalid. The axis ids are
// copied at this moment, so bind the x and y columns first; a later change of axis does not reach
// the line.
CRSGraphOverlayData* CRSGraphCurveData::SetFitLine(double slope, double intercept) {
    auto o = std::make_unique<CRSGraphOverlayData>();
    o->m_kind = CRSGraphOverlayData::kLine;
    o->m_curve = CNumPolyCurve(CNumPolynomial::CNumPolynomialLinear(intercept, slope));
    o->m_shown = 1;
    o->m_xAxis = m_coord[0].axis;
    o->m_yAxis = m_coord[1].axis;
    m_fitLine = std::move(o);
    return m_fitLine.get();
}

// True needs a bound x column that holds no values; an unbound or missing column gives false. With
// includeLinked, one linked curve that is not empty makes the whole chain not empty.
bool CRSGraphCurveData::IsEmpty(bool includeLinked) const {
    if (!m_coord[0].bound || !m_coord[0].column) return false;
    if (m_coord[0].column->GetValueCount() != 0) return false;
    if (includeLinked && m_linked) return m_linked->IsEmpty(true);
    return true;
}

// The linked curve's whole record is nested here, ahead of this curve's fit line and last style
// byte. The fit line's flag takes two bytes where the link's takes one, and Read depends on both
// widths.
void CRSGraphCurveData::Write(CByteWriter& out) const {
    out.PutU8(kVersion);
    m_title.Write(out);
    for (const auto& c : m_coord) c.columnTitle.Write(out);
    out.PutU8(m_graphType);
    out.PutU8(m_marker);
    out.PutU8(m_styleByte18);
    out.PutU8(m_shown);
    out.PutI32(m_color);
    out.PutI32(m_lineStyle);
    out.PutI32(m_secondColor);
    out.PutI32(m_styleNumber32);
    out.PutU8(m_styleByte40);
    out.PutU8(m_styleByte41);
    out.PutU16(m_styleNumber42);
    out.PutU8(m_styleByte44);
    m_font.Write(out);
    for (const auto& c : m_coord) out.PutU8(c.bound);
    for (const auto& c : m_coord) out.PutI32(c.columnId);
    for (const auto& c : m_coord) out.PutI32(c.axis);
    out.PutU8(m_linked ? 1 : 0);
    if (m_linked) m_linked->Write(out);
    out.PutU16(m_fitLine ? 1 : 0);
    if (m_fitLine) m_fitLine->Write(out);
    out.PutU8(m_styleByte20);
}

bool CRSGraphCurveData::Read(CByteReader& in, int depth) {
    uint8_t v = in.GetU8();
    if (!in.Ok() || v == 0 || v > kVersion || depth > kMaxLinkedDepth) return false;
    // Fields joined the record over time: the link in version 2, the fit line in 3, three style
    // values in 4, the last style byte in 5 and a fifth coordinate in 6. Older records get
    // defaults for what they lack.
    int n = v >= 6 ? 5 : 4;
    if (!m_title.Read(in)) return false;
    for (int i = 0; i < kCoordinates; ++i) {
        // Resets every coordinate, including those the record does not hold, so nothing from
        // earlier use of the object survives. The column pointers stay unset until BindColumns
        // runs.
        m_coord[i] = SCoordinate{};
        if (i < n && !m_coord[i].columnTitle.Read(in)) return false;
    }
    m_graphType = in.GetU8();
    m_marker = in.GetU8();
    m_styleByte18 = in.GetU8();
    m_shown = in.GetU8();
    m_color = in.GetI32();
    m_lineStyle = in.GetI32();
    m_secondColor = in.GetI32();
    m_styleNumber32 = in.GetI32();
    if (v < 4) {
        m_styleByte40 = 1;
        m_styleByte41 = 1;
        m_styleNumber42 = 1;
    } else {
        m_styleByte40 = in.GetU8();
        m_styleByte41 = in.GetU8();
        m_styleNumber42 = in.GetU16();
    }
    m_styleByte44 = in.GetU8();
    if (!m_font.Read(in)) return false;
    for (int i = 0; i < n; ++i) m_coord[i].bound = in.GetU8();
    for (int i = 0; i < n; ++i) m_coord[i].columnId = in.GetI32();
    for (int i = 0; i < n; ++i) m_coord[i].axis = in.GetI32();
    m_linked.reset();
    m_fitLine.reset();
    // The fixed-size reads above are not checked one by one; this catches a record that ended
    // early before the flags decide whether to go into nested records.
    if (!in.Ok()) return false;
    if (v > 1 && in.GetU8() == 1) {
        auto linked = std::make_unique<CRSGraphCurveData>();
        // The depth grows by one per link, and a record deeper than kMaxLinkedDepth fails the
        // whole read rather than cutting the chain short.
        if (!linked->Read(in, depth + 1)) return false;
        m_linked = std::move(linked);
    }
    if (v > 2 && in.GetU16() != 0) {
        auto fit = std::make_unique<CRSGraphOverlayData>();
        if (!in.Ok() || !fit->Read(in)) return false;
        m_fitLine = std::move(fit);
    }
    m_styleByte20 = v < 5 ? 0 : in.GetU8();
    return in.Ok();
}

void CRSGraphCurveData::BindColumns(const CDataSetColumnList* columns) {
    for (CRSGraphCurveData* c = this; c; c = c->m_linked.get()) {
        for (auto& co : c->m_coord) {
            // Cleared first, so that no pointer into an earlier column list remains. Ids, titles
            // and bound flags are kept, so passing a null list detaches the curves and a later
            // call can bind them again.
            co.column = nullptr;
            if (co.bound) co.column = FindBound(columns, co.columnId, co.columnTitle);
        }
    }
}

// Writes the points as two parallel lists, cut to the shorter column: 5 x values and 3 y values
// give 3 numbers in each. A curve without both columns writes nothing itself, but its linked
// curves still get their turn. They are labelled with the axis titles passed in, not with titles
// of their own axes.
void CRSGraphCurveData::WriteXml(pugi::xml_node parent, const CStr& xTitle,
                                 const CStr& yTitle) const {
    const CDataSetColumn* x = m_coord[0].bound ? m_coord[0].column : nullptr;
    const CDataSetColumn* y = m_coord[1].bound ? m_coord[1].column : nullptr;
    if (x && y) {
        pugi::xml_node c = parent.append_child("curve");
        c.append_child("title").text().set(ToUtf8(m_title).c_str());
        size_t n = std::min(x->GetNumbers().size(), y->GetNumbers().size());
        pugi::xml_node dx = c.append_child("curvedata");
        dx.append_attribute("axistitle") = ToUtf8(xTitle).c_str();
        for (size_t i = 0; i < n; ++i)
            dx.append_child("number").text().set(FormatStreamNumber(x->GetNumbers()[i]).c_str());
        pugi::xml_node dy = c.append_child("curvedata");
        dy.append_attribute("axistitle") = ToUtf8(yTitle).c_str();
        for (size_t i = 0; i < n; ++i)
            dy.append_child("number").text().set(FormatStreamNumber(y->GetNumbers()[i]).c_str());
    }
    if (m_linked) m_linked->WriteXml(parent, xTitle, yTitle);
}

// Fills two columns: the curve's title, then the axis titles, then the value pairs, cut to the
// shorter column. Linked curves go to the right, starting in the same row. A curve of 3 pairs
// linked to one of 5 pairs reports 7 rows, the larger of 5 and 7, and 4 columns.
void CRSGraphCurveData::ExportCells(CReportSheet& sheet, int r, int c, const CStr& xTitle,
                                    const CStr& yTitle, int& rowsOut, int& columnsOut) const {
    rowsOut = 0;
    columnsOut = 0;
    const CDataSetColumn* x = m_coord[0].bound ? m_coord[0].column : nullptr;
    const CDataSetColumn* y = m_coord[1].bound ? m_coord[1].column : nullptr;
    if (!x || !y) return;
    sheet.SetCellText(r, c, m_title);
    sheet.SetCellText(r + 1, c, xTitle);
    sheet.SetCellText(r + 1, c + 1, yTitle);
    size_t n = std::min(x->GetNumbers().size(), y->GetNumbers().size());
    for (size_t i = 0; i < n; ++i) {
        sheet.SetCellNumber(r + 2 + static_cast<int>(i), c, x->GetNumbers()[i]);
        sheet.SetCellNumber(r + 2 + static_cast<int>(i), c + 1, y->GetNumbers()[i]);
    }
    rowsOut = static_cast<int>(n) + 2;
    columnsOut = 2;
    if (m_linked) {
        int lr = 0, lc = 0;
        m_linked->ExportCells(sheet, r, c + 2, xTitle, yTitle, lr, lc);
        rowsOut = std::max(rowsOut, lr);
        columnsOut += lc;
    }
}

// ---- graph

CReportGraphData::CReportGraphData()
    : CReportDataItemBase(kItemGraph),
      CReportVersionCtrl(kTag, kGraphVersion),
      m_title(std::make_unique<CReportTextData>()),
      m_subtitle(std::make_unique<CReportTextData>()) {
    for (CReportTextData* t : {m_title.get(), m_subtitle.get()}) {
        t->AlignCenter();
        t->SetStyleBit4(true);
        t->SetStyleBit6(true);
    }
    m_title->SetFont(SReportFont::WithSlot(5));
    m_subtitle->SetFont(SReportFont::WithSlot(1));
}

// Any hint is answered with a full refresh; the value passed in is ignored.
void CReportGraphData::UpdateView(CLinkView<CReportDataItemBase>* view, unsigned long) {
    view->OnUpdate(kHintFullRefresh);
}

// The vector holds owning pointers, so the returned axis stays valid while more axes are added,
// but not after a read refills the list. Ids are not checked for duplicates, and FindAxis returns
// the first match.
CRSGraphAxisData* CReportGraphData::AddAxis(uint8_t position, int32_t id, const CStr& title) {
    m_axes.push_back(std::make_unique<CRSGraphAxisData>(position, id));
    m_axes.back()->m_title = title;
    return m_axes.back().get();
}

const CRSGraphAxisData* CReportGraphData::FindAxis(int32_t id) const {
    for (const auto& a : m_axes)
        if (a->m_id == id) return a.get();
    return nullptr;
}

// The third column is optional, and without it that coordinate stays unbound. The graph keeps
// ownership of the returned curve.
CRSGraphCurveData* CReportGraphData::AddCurve(const CStr& title, CDataSetColumn* xColumn,
                                              int32_t xAxis, CDataSetColumn* yColumn, int32_t yAxis,
                                              CDataSetColumn* thirdColumn, int32_t thirdAxis) {
    m_curves.push_back(std::make_unique<CRSGraphCurveData>());
    CRSGraphCurveData* c = m_curves.back().get();
    c->SetDataColumn(0, xColumn, xAxis);
    c->SetDataColumn(1, yColumn, yAxis);
    if (thirdColumn) c->SetDataColumn(2, thirdColumn, thirdAxis);
    c->SetTitle(title);
    NotifyViews(kHintAppearance);
    // Legend modes 1, 2 and 5 give way to mode 3 once there are more curves than the limit; other
    // modes are left as they are. Linked curves do not count, because they live inside their
    // parent and not in m_curves.
    if (m_curves.size() > kLegendCurveLimit &&
        (m_legendMode == 1 || m_legendMode == 2 || m_legendMode == 5))
        m_legendMode = 3;
    return c;
}

// Adds a line to the graph itself, independent of any curve. It is kept in m_overlays, so unlike a
// curve's own fit line it does not follow that curve's SetShown.
CRSGraphOverlayData* CReportGraphData::AddFitLine(double slope, double intercept, int32_t xAxis,
                                                  int32_t yAxis) {
    auto o = std::make_unique<CRSGraphOverlayData>();
    o->m_kind = CRSGraphOverlayData::kLine;
    o->m_curve = CNumPolyCurve(CNumPolynomial::CNumPolynomialLinear(intercept, slope));
    o->m_xAxis = xAxis;
    o->m_yAxis = yAxis;
    m_overlays.push_back(std::move(o));
    return m_overlays.back().get();
}

CRSGraphOverlayData* CReportGraphData::AddValueLine(double value, int32_t xAxis, int32_t yAxis) {
    auto o = std::make_unique<CRSGraphOverlayData>();
    o->m_kind = CRSGraphOverlayData::kValue;
    o->m_value = value;
    o->m_xAxis = xAxis;
    o->m_yAxis = yAxis;
    m_overlays.push_back(std::move(o));
    return m_overlays.back().get();
}

void CReportGraphData::ResetAxisRanges() {
    for (auto& a : m_axes) a->ResetRange();
}

// Needed after reading a graph, since records hold ids and titles but no data, and again whenever
// the column list is replaced. The graph keeps plain pointers into the list and does not own it.
void CReportGraphData::BindColumns(CDataSetColumnList* columns) {
    BeginUpdate();
    m_columns = columns;
    for (auto& c : m_curves) c->BindColumns(columns);
    if (m_surface) m_surface->BindColumns(columns);
    EndUpdate();
}

// ReadBinary and ReadGraphBody consume these fields in exactly this order. The counts are four
// bytes wide, while the surface is announced by a one-byte flag.
void CReportGraphData::WriteBinary(CByteWriter& out) const {
    WriteItemHeader(out);
    out.PutU16(m_tag);
    out.PutU16(m_version);
    out.PutU8(m_graphFlags);
    out.PutI32(m_frameColor);
    out.PutU32(static_cast<uint32_t>(m_axes.size()));
    for (const auto& a : m_axes) a->Write(out);
    out.PutU32(static_cast<uint32_t>(m_curves.size()));
    for (const auto& c : m_curves) c->Write(out);
    out.PutU32(static_cast<uint32_t>(m_overlays.size()));
    for (const auto& o : m_overlays) o->Write(out);
    out.PutU8(m_surface ? 1 : 0);
    if (m_surface) m_surface->Write(out);
    m_title->WriteBinary(out);
    m_subtitle->WriteBinary(out);
    out.PutU8(1);  // legend record version
    out.PutU8(m_legendMode);
    m_legendFont.Write(out);
}

bool CReportGraphData::ReadBinary(CByteReader& in) {
    if (!ReadItemHeader(in)) return false;
    // Steps over the tag to reach the version. The version read is kept in m_versionRead, apart
    // from m_version, so saving again writes the graph in the current layout under the current
    // number.
    in.GetU16();
    m_versionRead = in.GetU16();
    if (!in.Ok()) return false;
    return ReadGraphBody(in, m_versionRead);
}

// Replaces the axes, curves, overlays and surface as it goes. A failure part way leaves a mix of
// new and old contents, so a graph whose read failed must not be used further.
bool CReportGraphData::ReadGraphBody(CByteReader& in, uint16_t version) {
    m_graphFlags = in.GetU8();
    m_frameColor = in.GetI32();
    uint32_t count = 0;
    // Smallest records (with one-byte texts): an axis 130 bytes, a curve 100, an overlay 30.
    if (!ReadCount(in, count, 130)) return false;
    m_axes.clear();
    for (uint32_t i = 0; i < count; ++i) {
        auto a = std::make_unique<CRSGraphAxisData>();
        if (!a->Read(in)) return false;
        m_axes.push_back(std::move(a));
    }
    if (!ReadCount(in, count, 100)) return false;
    m_curves.clear();
    for (uint32_t i = 0; i < count; ++i) {
        auto c = std::make_unique<CRSGraphCurveData>();
        if (!c->Read(in)) return false;
        m_curves.push_back(std::move(c));
    }
    if (!ReadCount(in, count, 30)) return false;
    m_overlays.clear();
    for (uint32_t i = 0; i < count; ++i) {
        auto o = std::make_unique<CRSGraphOverlayData>();
        if (!o->Read(in)) return false;
        m_overlays.push_back(std::move(o));
    }
    m_surface.reset();
    if (in.GetU8() == 1) {
        auto s = std::make_unique<CRSGraphSurfaceData>();
        if (!s->Read(in)) return false;
        m_surface = std::move(s);
    }
    if (!in.Ok() || !m_title->ReadBinary(in)) return false;
    // A version 16 graph goes straight from the title to the legend; the subtitle object then
    // keeps the text it already had.
    if (version != 16 && !m_subtitle->ReadBinary(in)) return false;
    uint8_t legendVersion = in.GetU8();
    if (!in.Ok() || legendVersion != 1) return false;
    m_legendMode = in.GetU8();
    return m_legendFont.Read(in);
}

void CReportGraphData::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node g = parent.append_child("graph");
    g.append_child("title").text().set(ToUtf8(m_title->GetText()).c_str());
    g.append_child("subtitle").text().set(ToUtf8(m_subtitle->GetText()).c_str());
    for (const auto& c : m_curves) {
        const CRSGraphAxisData* xa = FindAxis(c->GetAxis(0));
        const CRSGraphAxisData* ya = FindAxis(c->GetAxis(1));
        c->WriteXml(g, xa ? xa->m_title : CStr(), ya ? ya->m_title : CStr());
    }
}

// Places the title and subtitle in the first two rows, leaves the third empty and starts the data
// in the fourth. Curves stand side by side, each moving the next one right by the width it
// reports, so a curve without data takes no space. The surface follows the last curve.
void CReportGraphData::ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                                   int& columnsOut) const {
    sheet.SetCellText(row, column, m_title->GetText());
    sheet.SetCellText(row + 1, column, m_subtitle->GetText());
    int c = column, rows = 0;
    for (const auto& curve : m_curves) {
        const CRSGraphAxisData* xa = FindAxis(curve->GetAxis(0));
        const CRSGraphAxisData* ya = FindAxis(curve->GetAxis(1));
        int r = 0, cc = 0;
        curve->ExportCells(sheet, row + 3, c, xa ? xa->m_title : CStr(), ya ? ya->m_title : CStr(),
                           r, cc);
        c += cc;
        rows = std::max(rows, r);
    }
    if (m_surface) {
        int r = 0, cc = 0;
        m_surface->ExportCells(sheet, row + 3, c, r, cc);
        c += cc;
        rows = std::max(rows, r);
    }
    // Three rows precede the data and one empty row is counted after it, which separates whatever
    // the caller puts below. With 7 data rows the result is 11.
    rowsOut = rows + 4;
    columnsOut = c - column;
}

// Maps the data range x0 to x1 across the box and y0 to y1 upwards from its bottom edge. The two
// ends of each range must differ, since their difference is a divisor. Values outside the range
// land outside the box; nothing is clipped. Linked curves are not followed.
QPainterPath CurvePathInBox(const CRSGraphCurveData& curve, const QRect& box, double x0, double x1,
                            double y0, double y1, std::vector<QPointF>* points) {
    QPainterPath path;
    if (!curve.GetColumn(0) || !curve.GetColumn(1)) return path;
    const auto& xs = curve.GetColumn(0)->GetNumbers();
    const auto& ys = curve.GetColumn(1)->GetNumbers();
    bool started = false;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        // A pair with a NaN or infinite value is left out and the line joins its neighbours
        // directly. Entries in points can therefore have lower indexes than their rows in the
        // columns.
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
        // With x from 0 to 10 and a box at left 50 with width 200, the value 2.5 lands at 50 +
        // 0.25 * 200 = 100. The y part is subtracted because screen coordinates grow downwards.
        const QPointF p(box.left() + (xs[i] - x0) / (x1 - x0) * box.width(),
                        box.bottom() - (ys[i] - y0) / (y1 - y0) * box.height());
        if (started)
            path.lineTo(p);
        else
            path.moveTo(p);
        started = true;
        // Points are appended and the vector is not cleared, so a caller that reuses it has to
        // empty it first.
        if (points) points->push_back(p);
    }
    return path;
}
