/*
 * Shows report items as windows on a page and draws them on a painter at a given resolution. The
 * item holds the content and, by default, the rectangle; its view turns layout units into pixels
 * and answers changes in OnUpdate, which calls OnGeometryChanged and OnContentChanged. A view can
 * instead keep its own pixel rectangle, and the geometry methods then work on that. The text
 * window also writes back: edits go into the item as rich text, while a loading flag and the last
 * shown text keep the two directions apart.
 */
#include "desktop/viewer/report_item_win.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <map>

#include <emf2svg.h>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_rich_text.h"
#include "desktop/report/report_table.h"
#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/report_table_text.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Collects the cells an item exports.
class CItemCellGrid : public CReportSheet {
public:
    void SetCellText(int row, int column, const CStr& text) override {
        Cell(row, column) = text.ToQString();
    }
    void SetCellNumber(int row, int column, double value) override {
        // Eight significant digits are kept, so 1234567.891 becomes 1234567.9. A value that is not
        // finite gives an empty text, but its cell still exists and counts towards the size of the
        // grid.
        Cell(row, column) = std::isfinite(value) ? QString::number(value, 'g', 8) : QString();
    }
    // Turns the sparse map into rows that can be indexed. Each row is only as long as its own last
    // written cell, so rows may differ in length: cells at (0,0) and (2,1) give three rows of one,
    // zero and two texts.
    std::vector<std::vector<QString>> Rows() const {
        std::vector<std::vector<QString>> rows;
        if (m_cells.empty()) return rows;
        // The map is ordered by row, so its last key is the highest row written. This needs at
        // least one entry, hence the check for an empty map above.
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
    // The item writes from the origin of an empty grid. What it reports in rows and columns is not
    // used; the size of the result comes from the cells it wrote.
    item.ExportCells(grid, 0, 0, rows, columns);
    return grid.Rows();
}

// ---- CReportDataItemViewBase

CReportDataItemBase* CReportDataItemViewBase::GetItem() const {
    // The cast is unchecked and relies on the attached model being a report item, which AttachItem
    // ensures by its parameter type. Without a model the result is null, so callers test it.
    return static_cast<CReportDataItemBase*>(GetModel());
}

void CReportDataItemViewBase::AttachItem(CReportDataItemBase* item) {
    if (!item) {
        Detach();
        return;
    }
    Attach(*item);
    // A view with its own rectangle does not read the item's in GetPixelRect, so the new item's
    // place has to be copied over once here.
    if (m_keepsOwnRect) PlaceWindow(item->GetRect(), true);
}

void CReportDataItemViewBase::SetResolution(int dpiX, int dpiY) {
    // Only the numbers are stored. Unlike SetTopOffset this does not lay the window out again, so
    // a new resolution shows at the next geometry update.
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
        // Converts a pixel back to hundredths of an inch, taken at the pixel's middle: pixel 96 at
        // 96 dpi gives (9600 + 50) / 96 = 100. A resolution of 0 would divide by zero, hence the
        // check above.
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
    // Without an item or a resolution the result is an invalid rectangle, which
    // CReportItemWin::OnGeometryChanged ignores.
    if (!item || m_dpiX == 0) return QRect();
    const SReportRect& r = item->GetRect();
    // The offset scales with the horizontal resolution, as the page has always placed it.
    const int o = LayoutToPixels(m_topOffset, m_dpiX);
    QRect px;
    px.setCoords(LayoutToPixels(r.left, m_dpiX), LayoutToPixels(r.top, m_dpiY) + o,
                 LayoutToPixels(r.right, m_dpiX) + 1, LayoutToPixels(r.bottom, m_dpiY) + o + 1);
    return px;
}

// Works out the rectangle for another device from layout units instead of scaling the window's
// pixels, so rounding for the screen does not carry over from an item's rectangle. The scroll
// origin is subtracted on both axes.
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
    // The pixel rectangle must be read before the flag is set. Once the flag is on, GetPixelRect
    // returns m_ownRect itself and the item's place would never be copied.
    m_ownRect = GetPixelRect();
    m_keepsOwnRect = true;
}

void CReportDataItemViewBase::PlaceWindow(const SReportRect& rect, bool notify) {
    // In the default mode the item owns the rectangle, so the change goes to the item, and notify
    // is passed on to it. Otherwise the item stays as it is and only this view's rectangle
    // changes.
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
    // A move to the present place ends here, so it sends no update. The comparison is made in
    // pixels, so a move in layout units too small to reach another pixel is dropped as well.
    if (to == m_ownRect.topLeft()) return;
    m_ownRect.moveTopLeft(to);
    if (notify) OnUpdate(kHintMoved);
}

void CReportDataItemViewBase::SetRectPx(const QRect& rect, bool notify) {
    // A pixel rectangle has a meaning only for a view that keeps its own; in the default mode the
    // call does nothing.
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
    // The same conversion as in GetItemRect: a height of 48 pixels at 96 dpi becomes (4800 + 50) /
    // 96 = 50 layout units. The width is handed back unchanged, so it does not suffer from a round
    // trip through pixels.
    const int32_t h = (height * 100 + 50) / m_dpiY;
    const SReportRect& r = item->GetRect();
    if (r.Height() != h) item->SetSize(r.Width(), h, notify);
}

void CReportDataItemViewBase::OnUpdate(unsigned long hint) {
    // Hints that can change the rectangle place the window first and then refresh the content, so
    // the content sees the new size. Other hints, unknown ones included, refresh the content only.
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
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Pixel sizes depend on the resolution, and several geometry methods give up while it is 0, so
    // it is taken from the screen before an item can be attached.
    SetResolution(logicalDpiX(), logicalDpiY());
}

void CReportItemWin::OnGeometryChanged() {
    const QRect r = GetPixelRect();
    // The pixel rectangle is relative to the page, while setGeometry wants coordinates of the
    // parent widget, so the parent's origin is taken off. With an invalid rectangle the window
    // stays where it is.
    if (r.isValid()) setGeometry(r.translated(-m_parentOrigin));
}

void CReportItemWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, rect(), ResolutionX(), ResolutionY());
    // The border comes after the content, so that the content cannot cover it.
    PaintBorder(painter);
}

bool CReportItemWin::IsInteractiveItem() const {
    const CReportDataItemBase* item = GetItem();
    return item && (item->GetItemFlags() & CReportDataItemBase::kFlagInteractive) != 0;
}

QScrollArea* CReportItemWin::Page() const {
    // A scroll area holds its content inside a viewport widget, so it is not the direct parent of
    // the content. The search therefore climbs until it meets one, and gives null for a window
    // outside a page.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = dynamic_cast<QScrollArea*>(w)) return page;
    return nullptr;
}

void CReportItemWin::PaintBorder(QPainter& painter) const {
    if (!IsInteractiveItem()) return;
    painter.save();
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height.
    // Without the adjustment the right and bottom edges would fall outside the window.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (hasFocus()) {
        // A raised-then-sunken edge, two pixels wide.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(r);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(r.adjusted(1, 1, -1, -1));
    } else if (m_hovered) {
        QPen pen(palette().color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(r);
    }
    painter.restore();
}

// Takes a point in this window's coordinates. The subclass fills the menu and stores a command id
// in each action; the chosen id goes to OnCommand, and the focus then returns to the item.
void CReportItemWin::OpenItemMenu(QPoint at) {
    if (!IsInteractiveItem()) return;
    QMenu menu(this);
    FillContextMenu(menu);
    if (menu.isEmpty()) return;
    QObject::connect(&menu, &QMenu::triggered, this, [this](QAction* a) {
        OnCommand(a->data().toInt());
        setFocus(Qt::OtherFocusReason);
    });
    // A replacement for the menu's own loop gets the menu by reference. The menu lives on this
    // stack frame, so the replacement must not keep it after returning.
    if (runMenu)
        runMenu(menu);
    else
        menu.exec(mapToGlobal(at));
}

void CReportItemWin::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F9 && (e->modifiers() & Qt::ShiftModifier)) {
        OpenItemMenu(QPoint(0, 0));
        return;
    }
    // Qt reports Shift+Tab as Key_Backtab, so both keys are handled: plain Tab goes forward, and
    // Backtab or Tab with Shift goes back.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    QScrollArea* page = Page();
    if (!page) {
        QWidget::keyPressEvent(e);
        return;
    }
    // The page scrolls under the keys: an eighth of a page a line, a page a page.
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    // Ctrl turns the arrow and page keys to the horizontal bar, while Home and End stay with the
    // vertical one. The bars clamp in setValue, so the sums below need no range checks.
    QScrollBar* bar = ctrl ? page->horizontalScrollBar() : page->verticalScrollBar();
    QScrollBar* vertical = page->verticalScrollBar();
    // With a page step of 400 a line is 50. The minimum of 1 keeps the arrows working when the
    // page step is below 8 and the division gives 0.
    const int line = std::max(1, bar->pageStep() / 8);
    switch (e->key()) {
        case Qt::Key_PageUp:
            bar->setValue(bar->value() - bar->pageStep());
            break;
        case Qt::Key_PageDown:
            bar->setValue(bar->value() + bar->pageStep());
            break;
        case Qt::Key_Up:
            bar->setValue(bar->value() - line);
            break;
        case Qt::Key_Down:
            bar->setValue(bar->value() + line);
            break;
        case Qt::Key_Home:
            vertical->setValue(vertical->minimum());
            break;
        case Qt::Key_End:
            vertical->setValue(vertical->maximum());
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
}

void CReportItemWin::mousePressEvent(QMouseEvent* e) {
    if (IsInteractiveItem()) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
}

void CReportItemWin::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        OpenItemMenu(e->position().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void CReportItemWin::enterEvent(QEnterEvent* e) {
    // An item that has the focus already shows the focus edge, so it is not marked as hovered.
    m_hovered = IsInteractiveItem() && !hasFocus();
    update();
    QWidget::enterEvent(e);
}

void CReportItemWin::leaveEvent(QEvent* e) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(e);
}

void CReportItemWin::focusInEvent(QFocusEvent* e) {
    m_hovered = false;
    update();
    // The page shows the whole of an item that takes the focus.
    if (QScrollArea* page = Page()) page->ensureWidgetVisible(this, 0, 0);
    QWidget::focusInEvent(e);
}

void CReportItemWin::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

// ---- text

namespace {

Qt::Alignment TextAlignment(const CReportTextData& text) {
    switch (text.GetStyleBits() & CReportTextData::kAlignMask) {
        case CReportTextData::kAlignCenter:
            return Qt::AlignHCenter;
        case CReportTextData::kAlignRight:
            return Qt::AlignRight;
        // Left is also the answer for a bit pattern that is none of the named alignments.
        default:
            return Qt::AlignLeft;
    }
}

}  // namespace

CReportTextWin::CReportTextWin(const CStr& name, QWidget* parent)
    : CReportItemWin(name, parent), m_edit(new QTextEdit(this)) {
    // The editor covers the window except for a two-pixel margin, so keys and right clicks reach
    // it first. The event filter and the custom context menu bring them back to this class.
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setAcceptRichText(false);
    // A tab moves on to the next item; it is never typed into the text.
    m_edit->setTabChangesFocus(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->document()->setDocumentMargin(0);
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_edit->installEventFilter(this);
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, Qt::white);
    m_edit->setPalette(p);
    // Focus given to the window goes on to the editor, so OpenItemMenu and the page can call
    // setFocus on the window without knowing of the editor.
    setFocusProxy(m_edit);
    QObject::connect(m_edit, &QTextEdit::textChanged, this, [this] { StoreContent(); });
    // The point arrives in the editor's coordinates and is mapped to the window's, which
    // OpenItemMenu expects.
    QObject::connect(m_edit, &QWidget::customContextMenuRequested, this,
                     [this](QPoint at) { OpenItemMenu(m_edit->mapTo(this, at)); });
}

namespace {

bool IsRichItem(const CReportTextData& text) {
    return IsReportRtf(text.GetText().ToQString());
}

// The item's font as a character format of the whole text (its colour unless automatic).
QTextCharFormat ItemCharFormat(const SReportFont& font, int dpiY) {
    QTextCharFormat f;
    f.setFont(ToQFont(font, dpiY));
    f.setForeground(ReportFontColor(font));
    return f;
}

// Fills a document with the item's text as it is drawn at a resolution: a rich text with its own
// formats, a plain text in the item's font; both with the item's alignment unless it is kept.
void FillItemDocument(QTextDocument& doc, const CReportTextData& text, int dpiY) {
    doc.setDocumentMargin(0);
    const QString stored = text.GetText().ToQString();
    if (IsReportRtf(stored)) {
        ReadReportRtf(stored, doc);
        ScaleReportDocument(doc, dpiY);
        // A rich text ends here: its formats were scaled to the resolution, and the item's own
        // font and alignment are not laid over them.
        return;
    }
    doc.setDefaultFont(ToQFont(text.GetFont(), dpiY));
    doc.setPlainText(stored);
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(ItemCharFormat(text.GetFont(), dpiY));
    QTextBlockFormat block;
    block.setAlignment(TextAlignment(text));
    all.mergeBlockFormat(block);
}

}  // namespace

// Brings the editor in line with the item, touching only what differs from the last shown text,
// font and alignment. Setting the text anew on each update would lose the caret and the selection
// while the analyst types.
void CReportTextWin::OnContentChanged() {
    const auto* text = dynamic_cast<const CReportTextData*>(GetItem());
    if (!text || m_loading) {
        update();
        return;
    }
    // Changing the document emits textChanged, which calls StoreContent. The flag makes that call
    // return at once, so loading a text does not write it back to the item.
    m_loading = true;
    const SReportFont font = text->GetFont();
    const QString stored = text->GetText().ToQString();
    const bool rich = IsRichItem(*text);
    const uint8_t alignment = text->GetStyleBits() & CReportTextData::kAlignMask;
    // On the first load there are no shown values to compare with, so font and alignment do not
    // count as changed. A rich text thus opens with its own formats intact.
    const bool firstLoad = !m_loaded;
    const bool contentChanged = firstLoad || stored != m_shownText;
    const bool fontChanged = !firstLoad && !(font == m_shownFont);
    const bool alignmentChanged = !firstLoad && alignment != m_shownAlignment;
    QTextDocument* doc = m_edit->document();
    m_edit->setFont(ToQFont(font, ResolutionY()));
    if (contentChanged) {
        if (rich)
            ReadReportRtf(stored, *doc);
        else
            m_edit->setPlainText(stored);
        m_shownText = stored;
    }
    // A plain text is always in the item's font and alignment; a rich text keeps its own formats
    // and takes the item's font or alignment only when the analyst changes them.
    bool restyled = false;
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    if ((!rich && (contentChanged || fontChanged)) || (rich && fontChanged)) {
        all.mergeCharFormat(ItemCharFormat(font, ResolutionY()));
        // Only a rich text needs to be stored again, since its formats are part of the text. For a
        // plain text the font is kept in the item itself.
        restyled = rich;
    }
    // An alignment value of 3 leaves the paragraphs as they are. Otherwise a plain text is aligned
    // after a new text or a changed alignment, and a rich text only after a changed alignment.
    if (alignment != 3 &&
        ((!rich && (contentChanged || alignmentChanged)) || (rich && alignmentChanged))) {
        QTextBlockFormat block;
        block.setAlignment(TextAlignment(*text));
        all.mergeBlockFormat(block);
        restyled = restyled || rich;
    }
    m_shownFont = font;
    m_shownAlignment = alignment;
    m_loaded = true;
    const bool editable =
        IsInteractiveItem() && !(text->GetStyleBits() & CReportTextData::kReadOnly);
    m_edit->setReadOnly(!editable);
    m_edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    m_loading = false;
    // This has to follow the reset of m_loading, because StoreContent returns without storing
    // while the flag is set.
    if (restyled) StoreContent();
    update();
}

void CReportTextWin::StoreContent() {
    if (m_loading) return;
    auto* text = dynamic_cast<CReportTextData*>(GetItem());
    if (!text) return;
    // What the analyst typed and formatted becomes the item's text, kept as rich text; this
    // window already shows it.
    const QString rtf = WriteReportRtf(*m_edit->document(), ResolutionY());
    text->StoreRichText(CStr::FromQString(rtf));
    // Remembering the written text lets the next OnContentChanged find it equal to the item's, so
    // the editor is not reloaded under the caret.
    m_shownText = rtf;
    if (text->GetStyleBits() & CReportTextData::kHeightFollowsText) FitToContent();
}

void CReportTextWin::OnGeometryChanged() {
    CReportItemWin::OnGeometryChanged();
    // The same margin as in resizeEvent; it leaves the two-pixel border of PaintBorder uncovered
    // by the editor.
    m_edit->setGeometry(rect().adjusted(2, 2, -2, -2));
}

void CReportTextWin::resizeEvent(QResizeEvent* e) {
    m_edit->setGeometry(rect().adjusted(2, 2, -2, -2));
    CReportItemWin::resizeEvent(e);
}

void CReportTextWin::FitToContent() {
    const auto* text = dynamic_cast<const CReportTextData*>(GetItem());
    if (!text) return;
    // The content's height at the window's width, as it is drawn.
    const QRect r = GetPixelRect();
    // The height is measured on a separate document filled from the item, not on the editor's, so
    // the item must already hold the latest text.
    QTextDocument doc;
    FillItemDocument(doc, *text, ResolutionY());
    if (doc.isEmpty()) doc.setPlainText(QStringLiteral(" "));
    // The width loses the two-pixel margin on each side: a window of 200 pixels wraps the text at
    // 196. The minimum of 1 covers a window narrower than the margins.
    doc.setTextWidth(std::max(1, r.width() - 4));
    const int height = static_cast<int>(std::ceil(doc.size().height()));
    // Takes the larger of the present and the needed height, so deleting text does not shrink the
    // window. A text 40 pixels high asks for 46. The change is made without notifying.
    SetHeightPx(std::max(r.height(), height + 6), false);
}

// Applies a formatting key to the text and tells whether the key was used. A false result lets
// eventFilter pass the key on to the editor. The present format decides the direction of a toggle,
// so it is read before the change is built.
bool CReportTextWin::ApplyFormatKey(int key, Qt::KeyboardModifiers modifiers) {
    auto* text = dynamic_cast<CReportTextData*>(GetItem());
    if (!text) return false;
    // In the uniform mode every format change applies to the whole text.
    const bool uniform = (text->GetStyleBits() & CReportTextData::kOneCharFormat) != 0;
    QTextCursor cursor = m_edit->textCursor();
    const QTextCursor kept = cursor;
    if (uniform) cursor.select(QTextCursor::Document);
    const QTextCharFormat current =
        cursor.hasSelection() ? [&] {
            QTextCursor start(cursor);
            // A cursor's charFormat describes the character before it. One past the start of the
            // selection therefore gives the format of the first selected character, which decides
            // for a mixed selection.
            start.setPosition(std::min(cursor.anchor(), cursor.position()) + 1);
            return start.charFormat();
        }()
                              : m_edit->currentCharFormat();
    QTextCharFormat change;
    bool paragraph = false;
    QTextBlockFormat block;
    bool refit = true;
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    switch (key) {
        case Qt::Key_B:
            change.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
            break;
        case Qt::Key_I:
            change.setFontItalic(!current.fontItalic());
            refit = false;
            break;
        case Qt::Key_U:
            change.setFontUnderline(!current.fontUnderline());
            break;
        case Qt::Key_E:
        case Qt::Key_L:
        case Qt::Key_R:
            paragraph = true;
            refit = false;
            block.setAlignment(key == Qt::Key_E   ? Qt::AlignHCenter
                               : key == Qt::Key_L ? Qt::AlignLeft
                                                  : Qt::AlignRight);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Minus: {
            // Only the keypad's plus and minus change the size; the same keys elsewhere are left
            // to the editor.
            if (!keypad) return false;
            // A size step of 72 twips (3.6 points).
            double points = current.fontPointSize();
            // A font set in pixels has no point size, so it is worked out from the resolution: 16
            // pixels at 96 dpi are 16 * 72 / 96 = 12 points.
            if (points <= 0) {
                const int px = current.font().pixelSize() > 0 ? current.font().pixelSize()
                                                              : m_edit->font().pixelSize();
                points = px * 72.0 / std::max(1, ResolutionY());
            }
            points += key == Qt::Key_Plus ? 3.6 : -3.6;
            // The size stops at 1 point: 12 points shrink to 8.4, but 3 points would give -0.6 and
            // become 1.
            change.setFontPointSize(std::max(1.0, points));
            break;
        }
        default:
            return false;
    }
    if (!paragraph && !cursor.hasSelection()) {
        // Without a selection the word at the caret changes; between words, what is typed next.
        cursor.select(QTextCursor::WordUnderCursor);
        if (!cursor.hasSelection()) {
            m_edit->mergeCurrentCharFormat(change);
            // No character has changed yet, so there is nothing to store; the format takes effect
            // with the next typing.
            return true;
        }
    }
    if (paragraph)
        cursor.mergeBlockFormat(block);
    else
        cursor.mergeCharFormat(change);
    // The whole text was selected only in a copy of the cursor. Setting the kept one leaves the
    // analyst's caret and selection as they were.
    if (uniform) m_edit->setTextCursor(kept);
    StoreContent();
    if (refit && (text->GetStyleBits() & CReportTextData::kHeightFollowsText)) FitToContent();
    return true;
}

// Sees the editor's keys before the editor does. Returning true stops a key here, so a formatting
// key does not also trigger the editor's own shortcut.
bool CReportTextWin::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_edit && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_F9 && (key->modifiers() & Qt::ShiftModifier)) {
            OpenItemMenu(QPoint(0, 0));
            return true;
        }
        if (!m_edit->isReadOnly() && (key->modifiers() & Qt::ControlModifier)) {
            // A key held down with Ctrl acts once. Its repeats are swallowed, as they would
            // otherwise toggle bold on and off.
            if (key->isAutoRepeat()) return true;
            if (ApplyFormatKey(key->key(), key->modifiers())) return true;
        }
    }
    return CReportItemWin::eventFilter(watched, e);
}

bool CReportTextWin::OnCommand(int id) {
    auto* text = dynamic_cast<CReportTextData*>(GetItem());
    if (!text) return false;
    switch (id) {
        case kCmdAlignLeft:
            text->AlignLeft();
            return true;
        case kCmdAlignCenter:
            text->AlignCenter();
            return true;
        case kCmdAlignRight:
            text->AlignRight();
            return true;
        case kCmdFont: {
            SReportFont font = text->GetFont();
            // The font is a copy, and the item gets it only when the chooser reports success. The
            // command counts as handled even after a cancel.
            if (askFont ? askFont(font) : EditReportFont(font, this)) text->SetFont(font);
            return true;
        }
        case kCmdCopy: {
            // The selection, or the whole text when nothing is selected.
            QString selected = m_edit->textCursor().selectedText();
            // selectedText separates paragraphs with U+2029 instead of a line break, so the
            // character is replaced before the text leaves the program.
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(selected.isEmpty() ? m_edit->toPlainText()
                                                      : selected.replace(QChar(0x2029), '\n'));
            return true;
        }
        default:
            return false;
    }
}

void CReportTextWin::FillContextMenu(QMenu& menu) {
    for (auto [id, label] : {std::pair<int, const char*>{kCmdAlignLeft, "Align left"},
                             {kCmdAlignCenter, "Centre"},
                             {kCmdAlignRight, "Align right"},
                             {kCmdFont, "Font..."},
                             {kCmdCopy, "Copy"}}) {
        QAction* a = menu.addAction(DialogText(id, label));
        // The id must be set on the action, since OpenItemMenu reads it from there to call
        // OnCommand.
        a->setData(id);
    }
}

// Draws from the item and not from the editor, so the same code serves another resolution. The
// text wraps at the width of the area, and drawContents clips what is below its height.
void CReportTextWin::Paint(QPainter& painter, const QRect& area, int, int dpiY) const {
    const auto* text = dynamic_cast<const CReportTextData*>(GetItem());
    if (!text) return;
    QTextDocument doc;
    FillItemDocument(doc, *text, dpiY);
    doc.setTextWidth(std::max(1, area.width()));
    painter.save();
    painter.translate(area.topLeft());
    doc.drawContents(&painter, QRectF(0, 0, area.width(), area.height()));
    painter.restore();
}

void CReportTextWin::WriteText(std::u16string& out) const {
    if (const auto* text = dynamic_cast<const CReportTextData*>(GetItem()))
        out += text->GetReadableText().ToQString().toStdU16String();
}

// ---- image

namespace {

// A picture read from a file: a bitmap, or a drawing (SVG, or EMF converted to SVG) scaled to
// its rectangle.
struct SPicture {
    // The time of the file this picture was read from. At most one of image and svg is filled, and
    // both stay empty when the file could not be read or decoded.
    QDateTime modified;
    QImage image;
    QByteArray svg;
};

bool IsEnhancedMetafile(const QByteArray& bytes) {
    // The header record (type 1) carries the signature " EMF" at offset 40.
    return bytes.size() >= 88 && bytes.at(0) == 1 && bytes.at(1) == 0 && bytes.at(2) == 0 &&
           bytes.at(3) == 0 && bytes.mid(40, 4) == QByteArray(" EMF", 4);
}

QByteArray MetafileToSvg(const QByteArray& emf) {
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("svg");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t length = 0;
    // The converter wants a pointer it may write through; data() on this copy detaches it, so the
    // caller's bytes are left alone.
    QByteArray bytes = emf;
    const int ok =
        emf2svg(bytes.data(), static_cast<size_t>(bytes.size()), &out, &length, &options);
    QByteArray svg;
    if (ok && out) svg = QByteArray(out, static_cast<qsizetype>(length));
    free(out);  // NOLINT(cppcoreguidelines-no-malloc): the converter's buffer
    return svg;
}

// Pictures are read once per file and version, however often the pages are drawn.
const SPicture& PictureOfFile(const QString& path) {
    // Keyed by path and checked against the modification time, so a changed file is read again in
    // place of its old entry. Entries are not removed, and a failed read is kept too, until the
    // file's time changes.
    static std::map<QString, SPicture> cache;
    const QDateTime modified = QFileInfo(path).lastModified();
    auto it = cache.find(path);
    if (it != cache.end() && it->second.modified == modified) return it->second;
    SPicture picture;
    picture.modified = modified;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        if (IsEnhancedMetafile(bytes)) {
            picture.svg = MetafileToSvg(bytes);
        } else if (bytes.trimmed().startsWith("<?xml") || bytes.trimmed().startsWith("<svg")) {
            picture.svg = bytes;
        } else {
            picture.image.loadFromData(bytes);
        }
    }
    // The assignment yields the entry in the map, not the local picture. Map entries stay in place
    // when others are added, so the reference remains usable, but its content is replaced when the
    // same file is read again.
    return cache[path] = std::move(picture);
}

}  // namespace

void CReportImageWin::Paint(QPainter& painter, const QRect& area, int, int) const {
    const auto* image = dynamic_cast<const CReportImageData*>(GetItem());
    if (!image) return;
    // A picture embedded in the item is decoded at each drawing, without the cache used for files.
    // One that cannot be decoded draws nothing.
    if (image->GetImageKind() == CReportImageData::kBitmapData) {
        QImage picture;
        const auto& data = image->GetData();
        picture.loadFromData(data.data(), static_cast<int>(data.size()));
        if (!picture.isNull()) painter.drawImage(area, picture);
        return;
    }
    if (image->GetImageKind() == CReportImageData::kNone || image->GetFileName().IsEmpty()) return;
    const SPicture& picture = PictureOfFile(image->GetFileName().ToQString());
    if (!picture.svg.isEmpty()) {
        QSvgRenderer renderer(picture.svg);
        if (renderer.isValid()) renderer.render(&painter, area);
    } else if (!picture.image.isNull()) {
        // The bitmap is stretched to fill the area, so its proportions follow the item's
        // rectangle.
        painter.drawImage(area, picture.image);
    }
}

bool CReportImageWin::PickPicture() {
    auto* image = dynamic_cast<CReportImageData*>(GetItem());
    if (!image) return false;
    const QString file = chooseFile
                             ? chooseFile()
                             : QFileDialog::getOpenFileName(
                                   this, QString(), image->GetFileName().ToQString(),
                                   QStringLiteral("Pictures (*.emf *.EMF *.svg *.png *.bmp *.jpg)"),
                                   nullptr, QFileDialog::DontUseNativeDialog);
    // An empty name means that nothing was chosen; the item keeps its picture, and the caller gets
    // false.
    if (file.isEmpty()) return false;
    // The path is made absolute, so finding the picture later does not depend on the current
    // directory.
    image->LoadFromFile(CStr::FromQString(QFileInfo(file).absoluteFilePath()));
    update();
    setFocus(Qt::OtherFocusReason);
    return true;
}

void CReportImageWin::keyPressEvent(QKeyEvent* e) {
    // This comes before the base class, which would open the item menu for the same key. For a
    // picture the key goes straight to the file chooser, as the right button does below.
    if (e->key() == Qt::Key_F9 && (e->modifiers() & Qt::ShiftModifier)) {
        PickPicture();
        return;
    }
    CReportItemWin::keyPressEvent(e);
}

void CReportImageWin::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        PickPicture();
        return;
    }
    CReportItemWin::mouseReleaseEvent(e);
}

// The caller owns the window, but with a parent Qt would delete it too. It must therefore be
// destroyed or released before the parent goes. An unknown kind gives null, which the caller has
// to check.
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
