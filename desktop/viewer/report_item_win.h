// The windows that show one report item each: the part they share (the item's rectangle in
// pixels of the screen or of a printer, the top offset below a page's header, the placement
// links by which a page stacks items below or beside each other, the pieces of a printed item)
// and the text, table, header, graph and image windows.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/report/report_item.h"

class CReportTypeWin;
class QPainter;

// Layout units (1/100 inch) to pixels at a resolution, rounded as the report draws.
inline int LayoutToPixels(int32_t units, int dpi) {
    return (units * dpi + 50) / 100;
}

// One printed piece of an item on one page.
struct SPagePiece {
    unsigned page = 0;
    QRect rect;  // device pixels on its page
    // The lines of a table on this piece: from the first to before the end; 0 and 0 otherwise.
    int firstLine = 0;
    int endLine = 0;
};

class CReportDataItemViewBase;

// Where an item window sits relative to others of its page.
struct SViewLink {
    static constexpr int kFree = 4;
    static constexpr int kRightOf = 1;
    static constexpr int kBelow = 3;

    CReportDataItemViewBase* left = nullptr;
    CReportDataItemViewBase* upper = nullptr;
    int horizontalMode = kFree;
    int verticalMode = kFree;

    void Reset() { *this = SViewLink(); }
    bool IsLinked() const { return horizontalMode != kFree || verticalMode != kFree; }
};

class CReportDataItemViewBase : public CLinkView<CReportDataItemBase> {
public:
    explicit CReportDataItemViewBase(const CStr& name) : m_name(name) {}
    ~CReportDataItemViewBase() override = default;

    const CStr& GetName() const { return m_name; }
    CReportDataItemBase* GetItem() const;
    void AttachItem(CReportDataItemBase* item);

    // The screen resolution the pixel rectangle uses.
    void SetResolution(int dpiX, int dpiY);
    int ResolutionX() const { return m_dpiX; }
    int ResolutionY() const { return m_dpiY; }
    // Layout units added to the top of the item (the bottom of the page's header plus 1).
    void SetTopOffset(int32_t offset);
    int32_t GetTopOffset() const { return m_topOffset; }

    // The rectangle in layout units: the window's own when it keeps one, else the item's.
    SReportRect GetItemRect() const;
    // The rectangle in screen pixels.
    QRect GetPixelRect() const;
    // The rectangle on a device of the given resolution, less the scroll origin.
    QRect GetDeviceRect(int dpiX, int dpiY, QPoint scrollOrigin = {}) const;
    // From now on the window keeps its own rectangle (in screen pixels) instead of the item's.
    void StoreItemRect();
    bool KeepsOwnRect() const { return m_keepsOwnRect; }
    // The rectangle in layout units: the window's own when it keeps one, else the item's.
    void PlaceWindow(const SReportRect& rect, bool notify);
    void MoveTo(int32_t left, int32_t top, bool notify);
    void SetRectPx(const QRect& rect, bool notify);

    SViewLink& Link() { return m_link; }
    std::vector<SPagePiece>& Pieces() { return m_pieces; }
    const std::vector<SPagePiece>& Pieces() const { return m_pieces; }

    void OnUpdate(unsigned long hint) override;
    // Draws the item into a device rectangle at a device resolution.
    virtual void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const = 0;
    // Items printed line by line (tables) continue on the next page; others are placed whole.
    virtual int LineCount() const { return 0; }
    virtual int LineHeight(int /*dpiY*/) const { return 0; }
    virtual void PaintLines(QPainter& painter, const QRect& area, int dpiX, int dpiY, int first,
                            int end) const {
        (void)first;
        (void)end;
        Paint(painter, area, dpiX, dpiY);
    }
    // The item as text lines; the tabbed data of a table (others write nothing).
    virtual void WriteText(std::u16string& out) const = 0;
    virtual void WriteTabbed(std::string& /*out*/) const {}
    // The window itself (its rectangle follows the item).
    virtual QWidget* Window() = 0;

protected:
    virtual void OnGeometryChanged() {}
    virtual void OnContentChanged() {}

private:
    CStr m_name;
    int m_dpiX = 0, m_dpiY = 0;
    int32_t m_topOffset = 0;
    bool m_keepsOwnRect = false;
    QRect m_ownRect;
    SViewLink m_link;
    std::vector<SPagePiece> m_pieces;
};

// The window part every item window shares: it sits in its page at the item's pixel rectangle,
// less the page's scroll position, and paints through the item's drawing.
class CReportItemWin : public QWidget, public CReportDataItemViewBase {
public:
    CReportItemWin(const CStr& name, QWidget* parent);
    QWidget* Window() override { return this; }

protected:
    void paintEvent(QPaintEvent*) override;
    void OnGeometryChanged() override;
    void OnContentChanged() override { update(); }
};

class CReportTextWin : public CReportItemWin {
public:
    using CReportItemWin::CReportItemWin;
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    void WriteText(std::u16string& out) const override;
};

// Tables and the header draw their cells row by row.
class CReportTableWin : public CReportItemWin {
public:
    using CReportItemWin::CReportItemWin;
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    int LineCount() const override;
    int LineHeight(int dpiY) const override;
    void PaintLines(QPainter& painter, const QRect& area, int dpiX, int dpiY, int first,
                    int end) const override;
    // The aligned text of the table (see report_table_text.h).
    void WriteText(std::u16string& out) const override;
    void WriteTabbed(std::string& out) const override;
    // The item's text on the clipboard as Unicode text.
    void CopyToClipboard() const;
    // What a long export runs between blocks of rows (the message pump unless replaced).
    void SetMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }

private:
    std::function<void()> m_pump;
};

class CReportHeaderWin : public CReportTableWin {
public:
    using CReportTableWin::CReportTableWin;
    // The header is printed whole on every page.
    int LineCount() const override { return 0; }
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    // Its rows, cells separated by tabs.
    void WriteText(std::u16string& out) const override;
    void WriteTabbed(std::string&) const override {}
    // "Page n of N" while a page is printed; empty on the screen.
    void SetPageNumbering(int page, int total);
    const QString& PageText() const { return m_pageText; }

private:
    QString m_pageText;
};

class CReportImageWin : public CReportItemWin {
public:
    using CReportItemWin::CReportItemWin;
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    void WriteText(std::u16string&) const override {}
};

// The window for an item kind (0 text, 1 table, 2 graph, 3 image, 4 header); null for others.
std::unique_ptr<CReportItemWin> CreateReportItemView(int32_t kind, const CStr& name,
                                                     QWidget* parent);

// The cells an item exports, row by row: what tables and headers draw and write.
std::vector<std::vector<QString>> ItemCells(const CReportDataItemBase& item);
