#include "desktop/viewer/report_item_win.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <map>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_table.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/report_table_text.h"

namespace {

// Collects the cells an item exports.
class CItemCellGrid : public CReportSheet {
public:
    void SetCellText(int row, int column, const CStr& text) override {
        Cell(row, column) = text.ToQString();
    }
    void SetCellNumber(int row, int column, double value) override {
        Cell(row, column) = std::isfinite(value) ? QString::number(value, 'g', 8) : QString();
    }
    std::vector<std::vector<QString>> Rows() const {
        std::vector<std::vector<QString>> rows;
        if (m_cells.empty()) return rows;
        rows.resize(static_cast<size_t>(m_cells.rbegin()->first) + 1);
        for (const auto& [row, cells] : m_cells) {
            auto& line = rows[static_cast<size_t>(row)];
            line.resize(static_cast<size_t>(cells.rbegin()->first) + 1);
            for (const auto& [column, text] : cells) line[static_cast<size_t>(column)] = text;
        }
        return rows;
    }

private:
    QString& Cell(int row, int column) {
        // Items write from row and column 0; anything else is not a cell of this item.
        return m_cells[std::max(0, row)][std::max(0, column)];
    }
    std::map<int, std::map<int, QString>> m_cells;
};

}  // namespace

std::vector<std::vector<QString>> ItemCells(const CReportDataItemBase& item) {
    CItemCellGrid grid;
    int rows = 0, columns = 0;
    item.ExportCells(grid, 0, 0, rows, columns);
    return grid.Rows();
}

// ---- CReportDataItemViewBase

CReportDataItemBase* CReportDataItemViewBase::GetItem() const {
    return static_cast<CReportDataItemBase*>(GetModel());
}

void CReportDataItemViewBase::AttachItem(CReportDataItemBase* item) {
    if (!item) {
        Detach();
        return;
    }
    Attach(*item);
    if (m_keepsOwnRect) PlaceWindow(item->GetRect(), true);
}

void CReportDataItemViewBase::SetResolution(int dpiX, int dpiY) {
    m_dpiX = dpiX;
    m_dpiY = dpiY;
}

void CReportDataItemViewBase::SetTopOffset(int32_t offset) {
    m_topOffset = offset;
    OnGeometryChanged();
}

SReportRect CReportDataItemViewBase::GetItemRect() const {
    if (m_keepsOwnRect) {
        if (m_dpiX == 0 || m_dpiY == 0) return SReportRect();
        auto back = [](int p, int dpi) { return (p * 100 + 50) / dpi; };
        return {back(m_ownRect.left(), m_dpiX), back(m_ownRect.top(), m_dpiY),
                back(m_ownRect.right(), m_dpiX), back(m_ownRect.bottom(), m_dpiY)};
    }
    if (const CReportDataItemBase* item = GetItem()) return item->GetRect();
    return SReportRect();
}

QRect CReportDataItemViewBase::GetPixelRect() const {
    if (m_keepsOwnRect) return m_ownRect;
    const CReportDataItemBase* item = GetItem();
    if (!item || m_dpiX == 0) return QRect();
    const SReportRect& r = item->GetRect();
    // The offset scales with the horizontal resolution, as the page has always placed it.
    const int o = LayoutToPixels(m_topOffset, m_dpiX);
    QRect px;
    px.setCoords(LayoutToPixels(r.left, m_dpiX), LayoutToPixels(r.top, m_dpiY) + o,
                 LayoutToPixels(r.right, m_dpiX) + 1, LayoutToPixels(r.bottom, m_dpiY) + o + 1);
    return px;
}

QRect CReportDataItemViewBase::GetDeviceRect(int dpiX, int dpiY, QPoint scrollOrigin) const {
    const SReportRect r = GetItemRect();
    const int h = LayoutToPixels(m_topOffset, dpiX) - scrollOrigin.y();
    QRect d;
    d.setCoords(LayoutToPixels(r.left, dpiX) - scrollOrigin.x(), LayoutToPixels(r.top, dpiY) + h,
                LayoutToPixels(r.right, dpiX) - scrollOrigin.x(),
                LayoutToPixels(r.bottom, dpiY) + h);
    return d;
}

void CReportDataItemViewBase::StoreItemRect() {
    m_ownRect = GetPixelRect();
    m_keepsOwnRect = true;
}

void CReportDataItemViewBase::PlaceWindow(const SReportRect& rect, bool notify) {
    if (!m_keepsOwnRect) {
        if (CReportDataItemBase* item = GetItem()) item->SetRect(rect, notify);
        return;
    }
    const int o = LayoutToPixels(m_topOffset, m_dpiX);
    QRect px;
    px.setCoords(LayoutToPixels(rect.left, m_dpiX), LayoutToPixels(rect.top, m_dpiY) + o,
                 LayoutToPixels(rect.right, m_dpiX), LayoutToPixels(rect.bottom, m_dpiY) + o);
    SetRectPx(px, notify);
}

void CReportDataItemViewBase::MoveTo(int32_t left, int32_t top, bool notify) {
    if (!m_keepsOwnRect) {
        if (CReportDataItemBase* item = GetItem()) item->MoveTo(left, top, notify);
        return;
    }
    if (m_dpiX == 0 || m_dpiY == 0) return;
    const QPoint to(LayoutToPixels(left, m_dpiX),
                    LayoutToPixels(top, m_dpiY) + LayoutToPixels(m_topOffset, m_dpiX));
    if (to == m_ownRect.topLeft()) return;
    m_ownRect.moveTopLeft(to);
    if (notify) OnUpdate(kHintMoved);
}

void CReportDataItemViewBase::SetRectPx(const QRect& rect, bool notify) {
    if (!m_keepsOwnRect) return;
    if (rect == m_ownRect) return;
    m_ownRect = rect;
    if (notify) OnUpdate(kHintRect);
}

void CReportDataItemViewBase::SetHeightPx(int height, bool notify) {
    if (m_keepsOwnRect) {
        if (height == m_ownRect.height()) return;
        m_ownRect.setHeight(height);
        if (notify) OnUpdate(kHintResized);
        return;
    }
    CReportDataItemBase* item = GetItem();
    if (!item || m_dpiX == 0 || m_dpiY == 0) return;
    const int32_t h = (height * 100 + 50) / m_dpiY;
    const SReportRect& r = item->GetRect();
    if (r.Height() != h) item->SetSize(r.Width(), h, notify);
}

void CReportDataItemViewBase::OnUpdate(unsigned long hint) {
    switch (hint) {
        case kHintItemsChanged:
        case kHintMoved:
        case kHintResized:
        case kHintRect:
            OnGeometryChanged();
            OnContentChanged();
            break;
        default:
            OnContentChanged();
            break;
    }
}

// ---- CReportItemWin

CReportItemWin::CReportItemWin(const CStr& name, QWidget* parent)
    : QWidget(parent), CReportDataItemViewBase(name) {
    setObjectName(name.ToQString());
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    SetResolution(logicalDpiX(), logicalDpiY());
}

void CReportItemWin::OnGeometryChanged() {
    const QRect r = GetPixelRect();
    if (r.isValid()) setGeometry(r.translated(-m_parentOrigin));
}

void CReportItemWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, rect(), ResolutionX(), ResolutionY());
}

// ---- text

void CReportTextWin::Paint(QPainter& painter, const QRect& area, int, int dpiY) const {
    const auto* text = dynamic_cast<const CReportTextData*>(GetItem());
    if (!text) return;
    painter.save();
    painter.setFont(ToQFont(text->GetFont(), dpiY));
    painter.setPen(ReportFontColor(text->GetFont()));
    int align = Qt::AlignLeft;
    switch (text->GetStyleBits() & CReportTextData::kAlignMask) {
        case CReportTextData::kAlignCenter:
            align = Qt::AlignHCenter;
            break;
        case CReportTextData::kAlignRight:
            align = Qt::AlignRight;
            break;
        default:
            break;
    }
    painter.drawText(area, align | Qt::AlignTop | Qt::TextWordWrap, text->GetText().ToQString());
    painter.restore();
}

void CReportTextWin::WriteText(std::u16string& out) const {
    if (const auto* text = dynamic_cast<const CReportTextData*>(GetItem()))
        out += text->GetText().Text();
}

// ---- image

void CReportImageWin::Paint(QPainter& painter, const QRect& area, int, int) const {
    const auto* image = dynamic_cast<const CReportImageData*>(GetItem());
    if (!image) return;
    QImage picture;
    if (image->GetImageKind() == CReportImageData::kBitmapData) {
        const auto& data = image->GetData();
        picture.loadFromData(data.data(), static_cast<int>(data.size()));
    } else if (image->GetImageKind() == CReportImageData::kBitmapFile) {
        picture.load(image->GetFileName().ToQString());
    }
    if (!picture.isNull()) painter.drawImage(area, picture);
}

std::unique_ptr<CReportItemWin> CreateReportItemView(int32_t kind, const CStr& name,
                                                     QWidget* parent) {
    switch (kind) {
        case kItemText:
            return std::make_unique<CReportTextWin>(name, parent);
        case kItemTable:
            return std::make_unique<CReportTableWin>(name, parent);
        case kItemGraph:
            return std::make_unique<CReportGraphWin>(name, parent);
        case kItemImage:
            return std::make_unique<CReportImageWin>(name, parent);
        case kItemHeader:
            return std::make_unique<CReportHeaderWin>(name, parent);
        default:
            return nullptr;
    }
}
