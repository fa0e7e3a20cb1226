/*
 * Shows the progress of gas adsorption on each port as a block of progress bar, title, value table
 * and message. The setters turn incoming values into text at once and ask for a repaint; Draw then
 * places the finished texts. Values with units are also kept as raw numbers, so that a change of
 * units can run the same setters again with them. Row heights and column widths derive from the
 * dialog font, and the blocks are stacked by the height each one reports back.
 */
#include "desktop/control/views/gas_ads_status_view.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdio>

#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dc.h"
#include "platform/desktop/windows.h"

namespace {

QString Q(const CStr& s) {
    return s.ToQString();
}

CStr Caption(unsigned id) {
    return CStr::FromQString(UiText(static_cast<int>(id)));
}

CStr UnitLabel(const CUnitsType& type) {
    return CBaseUnits::Instance().GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(type), true);
}

const QColor kSegmentColours[CGasAdsStatusView::kPhases] = {
    QColor(0, 128, 0), QColor(0, 0, 128), QColor(230, 230, 20), QColor(90, 90, 90)};
const QColor kErrorColour(192, 0, 0);
// Segment k is full once the phase passed its threshold and shows the percent while in it.
const int kSegmentThreshold[CGasAdsStatusView::kPhases] = {1, 2, 3, 5};

}  // namespace

// Measured once, at the first call, and kept for the life of the program; the dialog font must be
// available by then.
int StatusLineHeight() {
    static const int height = [] {
        const QFontMetrics m(GetDialogFont());
        return m.height() + m.leading();
    }();
    return height;
}

int StatusCharWidth() {
    static const int width = [] {
        const int w = QFontMetrics(GetDialogFont()).averageCharWidth();
        // At least 1, so that the widths and margins built from it never collapse to zero.
        return w > 0 ? w : 1;
    }();
    return width;
}

CGasAdsStatusView::CGasAdsStatusView(QWidget* parent, uint8_t portCount, QColor text,
                                     QColor background)
    : CMMDrawView(parent, QRect(), QColor(255, 255, 255)),
      m_TextColour(text),
      m_BackColour(background) {
    // The index stored in a port equals its place in m_Ports; OnUnitsChanged passes it back to the
    // setters and depends on that.
    for (uint8_t i = 0; i < portCount; ++i) {
        auto port = std::make_shared<SPortData>();
        port->portIndex = i;
        m_Ports.push_back(port);
    }
    LoadCaptions();
}

CGasAdsStatusView::~CGasAdsStatusView() = default;

// Answers null for a port that does not exist, and the setters then return without changing
// anything or asking for a repaint.
SPortData* CGasAdsStatusView::Port(uint8_t port) {
    return port < m_Ports.size() ? m_Ports[port].get() : nullptr;
}

const SPortData* CGasAdsStatusView::GetPort(uint8_t port) const {
    return port < m_Ports.size() ? m_Ports[port].get() : nullptr;
}

void CGasAdsStatusView::Invalidate() {
    ++m_iInvalidations;
    if (m_wnd) m_wnd->update();
}

// Several column captions contain unit names, so they are built again after each change of units,
// not just at construction.
void CGasAdsStatusView::LoadCaptions() {
    m_TitleCaption = Caption(kTitleCaption);
    m_ColumnCaptions[0] = Caption(kStepCaption);
    m_ColumnCaptions[1] = Caption(kPointsCaption);
    m_ColumnCaptions[2] =
        CStr(LoadFormat(kPressureCaption) % UnitLabel(GasPressureSym_T::Instance()) %
             DPressureAbs::Formatter().GetUnitsText());
    m_ColumnCaptions[3] = DPressureRel::Formatter().GetUnitsText();
    m_ColumnCaptions[4] =
        CStr(LoadFormat(kQuantityCaption) % DVolumeAds::Formatter().GetUnitsText());
    m_ColumnCaptions[5] = CStr(LoadFormat(kPoCaption) % UnitLabel(GasPo_T::Instance()) %
                               DPoPress::Formatter().GetUnitsText());
    m_ColumnCaptions[6] = Caption(kElapsedCaption);
    m_MessageCaption = Caption(kMessageCaption);
    for (int k = 0; k < kPhases; ++k)
        m_PhaseCaptions[k] = Caption(kPhaseCaption1 + static_cast<unsigned>(k));
}

void CGasAdsStatusView::SetTitle(uint8_t port, const CStr& text) {
    SPortData* p = Port(port);
    if (!p) return;
    p->title = text;
    Invalidate();
}

// Phase 4 is stored as 5, the threshold of the last progress segment, so that segment shows the
// percent while the first three are full. Phase 4 also keeps its finished text when error is set;
// in the other phases the error text replaces the phase's text. The error flag is stored either
// way and colours the whole bar.
void CGasAdsStatusView::SetStep(uint8_t port, int32_t phase, bool error, uint16_t percent) {
    SPortData* p = Port(port);
    if (!p) return;
    if (phase == 4) {
        p->stepText = Caption(kFinishedStep);
        p->phase = 5;
    } else {
        p->stepText =
            error ? Caption(kErrorStep) : Caption(kPhaseStep0 + static_cast<unsigned>(phase));
        p->phase = phase;
    }
    p->error = error;
    p->percent = percent;
    Invalidate();
}

// A second number of 0 means that no total is known, and the text then holds the first number
// alone. With shown false the cell is cleared.
void CGasAdsStatusView::SetPointCount(uint8_t port, bool shown, uint16_t first, uint16_t second) {
    SPortData* p = Port(port);
    if (!p) return;
    if (!shown)
        p->pointText.Empty();
    else if (second != 0)
        p->pointText = CStr(LoadFormat(kPointOfTotal) % first % second);
    else
        p->pointText = CStr(LoadFormat(kPointOnly) % first);
    Invalidate();
}

// Negative decimals select the unit formatter, which follows the chosen pressure unit. Otherwise
// the number is printed as given, without conversion: 760.123 with 2 decimals gives "760.12".
// Decimals are limited to 20, and snprintf cuts whatever would overrun the buffer.
CStr CGasAdsStatusView::PressureText(bool shown, double value, int32_t decimals) {
    if (!shown) return CStr();
    if (decimals < 0) return DPressureAbs(value).FormatDisplay();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(std::min(decimals, 20)), value);
    return CStr::FromUtf8(buf);
}

void CGasAdsStatusView::SetPressure(uint8_t port, bool shown, double value, int32_t decimals) {
    SPortData* p = Port(port);
    if (!p) return;
    // The raw arguments are kept beside the text because OnUnitsChanged needs them to format the
    // value again.
    p->pressureShown = shown;
    p->pressure = value;
    p->pressureDecimals = decimals;
    p->pressureText = PressureText(shown, value, decimals);
    Invalidate();
}

void CGasAdsStatusView::SetSecondPressure(uint8_t port, bool shown, double value,
                                          int32_t decimals) {
    SPortData* p = Port(port);
    if (!p) return;
    p->secondPressureShown = shown;
    p->secondPressure = value;
    p->secondPressureDecimals = decimals;
    // The column is captioned with the relative-pressure unit: its value is a ratio, which a
    // pressure unit's factor would falsify.
    if (shown && decimals < 0)
        p->secondPressureText = DPressureRel(value).FormatDisplay();
    else
        p->secondPressureText = PressureText(shown, value, decimals);
    Invalidate();
}

void CGasAdsStatusView::SetQuantityAdsorbed(uint8_t port, bool shown, double value) {
    SPortData* p = Port(port);
    if (!p) return;
    p->quantityShown = shown;
    p->quantity = value;
    p->quantityText = shown ? DVolumeAds(value).FormatDisplay() : CStr();
    Invalidate();
}

void CGasAdsStatusView::SetPo(uint8_t port, bool shown, double value) {
    SPortData* p = Port(port);
    if (!p) return;
    p->poShown = shown;
    p->po = value;
    p->poText = shown ? DPoPress(value).FormatDisplay() : CStr();
    Invalidate();
}

void CGasAdsStatusView::SetElapsedTime(uint8_t port, bool shown, uint16_t minutes) {
    SPortData* p = Port(port);
    if (!p) return;
    if (shown) {
        // Hours are not wrapped into days: 135 minutes give "2:15", and the largest argument,
        // 65535, gives "1092:15".
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, minutes % 60);
        p->elapsedText = CStr::FromUtf8(buf);
    } else {
        p->elapsedText.Empty();
    }
    Invalidate();
}

void CGasAdsStatusView::SetMessage(uint8_t port, const CStr& text) {
    SPortData* p = Port(port);
    if (!p) return;
    p->message = text;
    Invalidate();
}

void CGasAdsStatusView::SetStepText(uint8_t port, const CStr& text) {
    SPortData* p = Port(port);
    if (!p) return;
    p->stepText = text;
    Invalidate();
}

void CGasAdsStatusView::SetWideLayout(uint8_t port, bool wide) {
    if (SPortData* p = Port(port)) p->wideLayout = wide;
}

// Runs the setters again with the stored values, so text is formatted in one place. A pressure
// with fixed decimals comes out unchanged, and one that is not shown stays empty. The last
// Invalidate repaints the new captions even when there are no ports.
void CGasAdsStatusView::OnUnitsChanged() {
    LoadCaptions();
    for (auto& p : m_Ports) {
        const uint8_t i = p->portIndex;
        SetPressure(i, p->pressureShown, p->pressure, p->pressureDecimals);
        SetSecondPressure(i, p->secondPressureShown, p->secondPressure, p->secondPressureDecimals);
        SetQuantityAdsorbed(i, p->quantityShown, p->quantity);
        SetPo(i, p->poShown, p->po);
    }
    Invalidate();
}

void CGasAdsStatusView::OnUnitChanged(CUnitsType type, int16_t code) {
    (void)type;
    (void)code;
    OnUnitsChanged();
}

int CGasAdsStatusView::GetMinWidth() {
    return 130 * StatusCharWidth();
}

// Eight text lines for each port, and room for one block when there are no ports. Draw fills at
// least this height with the background.
int CGasAdsStatusView::GetPreferredHeight() const {
    return 8 * StatusLineHeight() * std::max<int>(1, static_cast<int>(m_Ports.size()));
}

// Segments before the current phase are full and later ones empty. With phase 2 and 40 percent the
// four segments show 100, 40, 0 and 0. A percent above 100 is cut to 100.
int CGasAdsStatusView::SegmentFill(const SPortData& port, int segment) {
    const int t = kSegmentThreshold[segment];
    if (port.phase > t) return 100;
    if (port.phase == t) return std::min<int>(port.percent, 100);
    return 0;
}

QColor CGasAdsStatusView::SegmentColour(const SPortData& port, int segment) {
    return port.error ? kErrorColour : kSegmentColours[segment];
}

// The message is wrapped in the error format only when the port has a title as well as an error;
// otherwise it appears as it was set.
CStr CGasAdsStatusView::MessageShown(const SPortData& port) {
    if (!port.title.IsEmpty() && port.error) return CStr(LoadFormat(kErrorMessage) % port.message);
    return port.message;
}

void CGasAdsStatusView::Draw(CDC& dc) {
    if (!m_wnd) return;
    dc.SaveDC();
    const QRect client = m_wnd->rect();
    const int height = std::max(client.height(), GetPreferredHeight());
    const int cw = StatusCharWidth();
    const int lh = StatusLineHeight();
    QRect block(QPoint(2 * cw, GetTopMargin(lh)), QPoint(client.width() - 2 * cw - 1, height - 1));
    dc.FillSolidRect(QRect(0, 0, client.width(), height), m_BackColour);
    dc.SetTextColor(m_TextColour);
    dc.SetBkColor(m_BackColour);
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SelectFont(GetDialogFont());
    for (const auto& port : m_Ports) {
        const int c0 = 10 * cw;
        const int right = block.right() + 1;
        int columns[5];
        // Sets the five edges of the four progress segments. With c0 at 80 and right at 580, the
        // wide layout gives 80, 180, 410, 480 and 580, and the normal one 80, 205, 455, 455 and
        // 580, where the third segment has no width. The last edge is right itself, not a multiple
        // of w, so pixels lost in the integer division go to the last segment.
        if (port->wideLayout) {
            const int w = (right - c0) / 5;
            columns[0] = c0;
            columns[1] = c0 + w;
            columns[2] = c0 + static_cast<int>(3.3 * w);
            columns[3] = c0 + 4 * w;
        } else {
            const int w = (right - c0) / 4;
            columns[0] = c0;
            columns[1] = c0 + w;
            columns[2] = columns[3] = c0 + 3 * w;
        }
        columns[4] = right;
        const QRect used = DrawPortBlock(dc, *port, block, columns);
        // Moves on by the height actually used, not by the preferred height.
        block.translate(0, used.height());
    }
    dc.RestoreDC();
}

// Stacks the rows from the top of the block and answers the area used, with 10 pixels of space
// below. With a line height of 16 and a character width of 8, the bar takes 32 pixels, the title
// starts at 34, the header at 52, the values at 68 and the message at 93, and the block is 119
// high. The bottom of the incoming block is not used.
QRect CGasAdsStatusView::DrawPortBlock(CDC& dc, const SPortData& port, const QRect& block,
                                       const int* columns) {
    const int cw = StatusCharWidth();
    const int lh = StatusLineHeight();
    const QRect box(block.left(), block.top(), 2 * cw, 2 * lh);
    DrawPortNumber(dc, port, box);
    DrawProgress(dc, port, QRect(columns[0], box.top(), columns[4] - columns[0], 2 * lh), columns);
    const int rowLeft = box.left() + box.width() + cw;
    const int rowRight = block.right() + 1;
    int top = box.top() + 2 * lh + cw / 4;
    const QRect title(rowLeft, top, rowRight - rowLeft, lh);
    DrawTitleRow(dc, port, title);
    top = title.bottom() + 1 + cw / 4;
    const QRect header(rowLeft, top, rowRight - rowLeft, lh);
    DrawHeaderRow(dc, header);
    const QRect values(rowLeft, header.bottom() + 1, rowRight - rowLeft, lh);
    DrawValueRow(dc, port, values);
    const QRect message(rowLeft, values.bottom() + 1 + lh / 2 + 1, columns[4] - rowLeft, lh);
    const QRect drawn = DrawMessageRow(dc, port, message);
    return QRect(QPoint(block.left(), block.top()), QPoint(rowRight - 1, drawn.bottom() + 10));
}

void CGasAdsStatusView::DrawPortNumber(CDC& dc, const SPortData& port, const QRect& box) {
    dc.DrawText(QString::asprintf("%d:", port.portIndex + 1), box,
                DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
}

void CGasAdsStatusView::DrawProgress(CDC& dc, const SPortData& port, const QRect& bar,
                                     const int* columns) {
    for (int k = 0; k < kPhases; ++k) {
        const QRect seg(columns[k], bar.top(), columns[k + 1] - columns[k], bar.height());
        if (seg.width() <= 0) continue;  // the normal layout leaves phase 3 without room
        DrawProgressBar(dc, seg, SegmentColour(port, k), Q(m_PhaseCaptions[k]),
                        SegmentFill(port, k));
    }
}

void CGasAdsStatusView::DrawTitleRow(CDC& dc, const SPortData& port, const QRect& row) {
    // A seventh of the row, the same unit as the equal cells in ColumnEdges, so the title starts
    // at the second column while those cells are in use.
    const double u = row.width() / 7.0;
    const QRect caption(row.left(), row.top(), static_cast<int>(u), row.height());
    dc.DrawText(Q(m_TitleCaption), caption, DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
    const QRect title(caption.right() + 1, row.top(), static_cast<int>(6 * u), row.height());
    dc.DrawText(Q(port.title), title, DT_LEFT_ | DT_VCENTER_ | DT_SINGLELINE_);
}

std::array<int, CGasAdsStatusView::kColumns + 1> CGasAdsStatusView::ColumnEdges(
    const QRect& row) const {
    std::array<int, kColumns + 1> edges{};
    const double u = row.width() / 7.0;
    for (int k = 0; k < kColumns; ++k) edges[k] = row.left() + static_cast<int>(k * u);
    // Taken from the row, not from a multiple of u, and left alone by the second pass, so the last
    // cell ends at the row's edge in both cases.
    edges[kColumns] = row.right() + 1;
    // Seven equal cells while every caption and every value fits in its cell. Long unit names or
    // a long value (a relative pressure has nine decimals) in a narrow window would be cut: then
    // each cell gets the width of its caption or its widest value and an equal share of the room
    // left over (or, when even that is too little, a share in proportion to it).
    const QFontMetrics metrics(GetDialogFont());
    std::array<int, kColumns> need{};
    int total = 0;
    bool fits = true;
    for (int k = 0; k < kColumns; ++k) {
        int widest = metrics.horizontalAdvance(Q(m_ColumnCaptions[k]));
        // Measures the values of all ports, not just the one being drawn, so that the columns line
        // up from block to block. Values are trimmed as DrawValueRow trims them.
        for (const auto& port : m_Ports)
            widest =
                std::max(widest, metrics.horizontalAdvance(Q(*ValueTexts(*port)[k]).trimmed()));
        need[k] = widest + StatusCharWidth();
        total += need[k];
        fits = fits && need[k] <= edges[k + 1] - edges[k];
    }
    if (fits || total <= 0) return edges;
    // At most one of the two has an effect. In a row of 700, needs of 140 and six times 70 total
    // 560, so each cell gets 20 more: 160 and six times 90. If the needs total 1400, spare is 0
    // and each cell gets half its need.
    const double spare = std::max(0, row.width() - total) / static_cast<double>(kColumns);
    const double scale = std::min(1.0, row.width() / static_cast<double>(total));
    // Kept as a double, so the fractions cut off at one edge do not add up across the row.
    double left = row.left();
    for (int k = 0; k < kColumns; ++k) {
        edges[k] = static_cast<int>(left);
        left += need[k] * scale + spare;
    }
    return edges;
}

namespace {
QRect Cell(const std::array<int, CGasAdsStatusView::kColumns + 1>& edges, const QRect& row, int k) {
    return QRect(edges[k], row.top(), edges[k + 1] - edges[k], row.height());
}
}  // namespace

void CGasAdsStatusView::DrawHeaderRow(CDC& dc, const QRect& row) {
    const auto edges = ColumnEdges(row);
    for (int k = 0; k < kColumns; ++k)
        dc.DrawText(
            Q(m_ColumnCaptions[k]), Cell(edges, row, k),
            k == 0 ? DT_CENTER_ | DT_SINGLELINE_ : DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
}

// The order must match m_ColumnCaptions, since both are indexed by column. The pointers lead into
// the port itself and hold only as long as it lives.
std::array<const CStr*, CGasAdsStatusView::kColumns> CGasAdsStatusView::ValueTexts(
    const SPortData& port) {
    return {&port.stepText,     &port.pointText, &port.pressureText, &port.secondPressureText,
            &port.quantityText, &port.poText,    &port.elapsedText};
}

void CGasAdsStatusView::DrawValueRow(CDC& dc, const SPortData& port, const QRect& row) {
    const auto texts = ValueTexts(port);
    // The edges depend on the row's left and width, which DrawPortBlock gives equally to header
    // and values, so both rows get the same cells.
    const auto edges = ColumnEdges(row);
    for (int k = 0; k < kColumns; ++k)
        dc.DrawText(Q(*texts[k]).trimmed(), Cell(edges, row, k),
                    DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
}

QRect CGasAdsStatusView::DrawMessageRow(CDC& dc, const SPortData& port, const QRect& row) {
    const int cw = StatusCharWidth();
    const QRect caption(row.left(), row.top(), 10 * cw, row.height());
    dc.DrawText(Q(m_MessageCaption), caption, DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
    // Starts one pixel further right than the caption's end, which leaves room for the border that
    // outer adds around it.
    const QRect frame(QPoint(caption.right() + 2, row.top()), QPoint(row.right(), row.bottom()));
    const QRect outer = frame.adjusted(-1, -1, 1, 1);
    dc.FillSolidRect(outer, m_BackColour);
    dc.FrameRect(outer, m_TextColour);
    dc.DrawText(Q(MessageShown(port)), frame.adjusted(2, 0, 0, 0), DT_LEFT_ | DT_VCENTER_);
    return row;
}
