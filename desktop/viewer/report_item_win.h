// The windows that show one report item each: the part they share (the item's rectangle in
// pixels of the screen or of a printer, the top offset below a page's header, the placement
// links by which a page stacks items below or beside each other, the pieces of a printed item)
// and the text, table, header, graph and image windows.
#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/report/report_header.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_table.h"

class CReportTypeWin;
class QMenu;
class QTextEdit;
class QPainter;
class QScrollArea;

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
    // A new height in screen pixels, the top kept.
    void SetHeightPx(int height, bool notify);
    // Sizes the window to what it shows (a table to its rows, the header to its children);
    // others keep the item's rectangle.
    virtual void FitToContent() {}

    SViewLink& Link() { return m_link; }
    std::vector<SPagePiece>& Pieces() { return m_pieces; }
    const std::vector<SPagePiece>& Pieces() const { return m_pieces; }

    void OnUpdate(unsigned long hint) override;
    // Draws the item into a device rectangle at a device resolution.
    virtual void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const = 0;
    // Items printed line by line (tables) continue on the next page; others are placed whole.
    virtual int LineCount() const { return 0; }
    // Where each line starts below the first, one more than the lines (the last is the height
    // of all lines); empty for items that are not printed line by line.
    virtual std::vector<int> LineTops(int /*dpiX*/, int /*dpiY*/) const { return {}; }
    // The lines that must start on the same page as the item's first.
    virtual int KeepTogetherLines() const { return 0; }
    // What each printed piece repeats above its lines (a table's title and column titles).
    virtual int PieceHeadHeight(int /*dpiX*/, int /*dpiY*/) const { return 0; }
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
    // Items the analyst may restyle: they take the focus, show a frame and have a context menu.
    bool IsInteractiveItem() const;
    bool IsHovered() const { return m_hovered; }
    // The scrolled page this window sits in, if any.
    QScrollArea* Page() const;
    // A context-menu command (the table's 34000-34016 and column commands, the text's
    // 34009-34013, the header's 34017-34018); false when the window has no such command.
    virtual bool OnCommand(int id) {
        (void)id;
        return false;
    }
    // Builds the context menu at a point of the window and runs it (or hands it to `runMenu`).
    void OpenItemMenu(QPoint at);
    // Replaces running the menu (tests choose a command through it).
    std::function<void(QMenu&)> runMenu;
    // Where the window's parent sits in the page's pixels (the header's children live in the
    // header window).
    void SetParentOrigin(QPoint origin) {
        m_parentOrigin = origin;
        OnGeometryChanged();
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void OnGeometryChanged() override;
    void OnContentChanged() override { update(); }
    // The menu's entries, each action's data its command id; none by default.
    virtual void FillContextMenu(QMenu& menu) { (void)menu; }
    // The focused edge, the hover frame or nothing, over what the window drew.
    void PaintBorder(QPainter& painter) const;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPoint m_parentOrigin;
    bool m_hovered = false;
};

// A text item, edited in place as rich text: what the analyst types and formats (Ctrl+B, Ctrl+I,
// Ctrl+U, Ctrl+L, Ctrl+E, Ctrl+R, Ctrl+numeric-pad plus and minus) is stored in the item as RTF.
class CReportTextWin : public CReportItemWin {
public:
    enum ECommand {
        kCmdAlignLeft = 34009,
        kCmdAlignCenter = 34010,
        kCmdAlignRight = 34011,
        kCmdFont = 34012,
        kCmdCopy = 34013,
    };
    CReportTextWin(const CStr& name, QWidget* parent);
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    void WriteText(std::u16string& out) const override;
    void FitToContent() override;
    bool OnCommand(int id) override;
    // The editor that shows the text on the screen.
    QTextEdit* Editor() const { return m_edit; }
    // The font dialog of the font command; replaceable for tests.
    std::function<bool(SReportFont& font)> askFont;
    // The system font dialog of Ctrl+F (on the selection or the word at the caret): the font
    // shown and chosen; true on OK. Replaceable for tests.
    std::function<bool(QFont& font)> askSelectionFont;

protected:
    void OnContentChanged() override;
    void OnGeometryChanged() override;
    void FillContextMenu(QMenu& menu) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void StoreContent();
    // Fits the height to the content and shows it on the page (a text whose height follows it).
    void RefitHeight();
    // Ctrl with B, I, U (style), E, L, R (paragraph alignment), numeric-pad plus and minus
    // (size): on the selection, the word at the caret, or the whole text in the uniform mode.
    bool ApplyFormatKey(int key, Qt::KeyboardModifiers modifiers);
    QTextEdit* m_edit;
    bool m_loading = false;
    // What the editor shows: the stored text it was loaded from or stored as, the font and the
    // alignment it last took from the item.
    bool m_loaded = false;
    QString m_shownText;
    SReportFont m_shownFont;
    uint8_t m_shownAlignment = 0;
};

// How a table lies out on a device: title and column-title bands, blocks side by side, the
// row height (with room for raised exponents) and where each block starts.
struct STableLayout {
    int dpiX = 0, dpiY = 0;
    int titleHeight = 0;        // T: 0 while the title is hidden
    int columnTitleHeight = 0;  // H: 0 while column titles are hidden
    int blocks = 1;
    int blockGap = 0;
    int rowHeight = 0;
    int raise = 0;
    int tableLeft = 0;
    int lines = 0;  // R: lines of each block
    int itemWidth = 0;
    std::vector<size_t> visible;  // the visible columns in order
    // A table of one block without automatic exponent columns gives each row the height of
    // its tallest cell: where each row starts (one more than the rows) and its raise.
    bool variableRows = false;
    std::vector<int> rowTops;
    std::vector<int> rowRaises;
    int ColumnWidth(const STableColumnInfo& c) const { return c.m_width * dpiX / 100; }
    // Where line `line` starts below the column titles, and how high it is.
    int LineTop(int line) const {
        if (!variableRows) return line * rowHeight;
        return rowTops[static_cast<size_t>(std::clamp(line, 0, lines))];
    }
    int LineHeightAt(int line) const { return LineTop(line + 1) - LineTop(line); }
    int RaiseAt(int line) const {
        return variableRows && line >= 0 && line < lines ? rowRaises[static_cast<size_t>(line)]
                                                         : raise;
    }
    int ContentHeight() const { return titleHeight + columnTitleHeight + LineTop(lines); }
};

// Tables draw each column in its own format, width and alignment, fold narrow tables into
// blocks and continue long ones on the next pages with their titles repeated.
class CReportTableWin : public CReportItemWin {
public:
    using CReportItemWin::CReportItemWin;
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    int LineCount() const override;
    std::vector<int> LineTops(int dpiX, int dpiY) const override;
    int KeepTogetherLines() const override;
    int PieceHeadHeight(int dpiX, int dpiY) const override;
    void PaintLines(QPainter& painter, const QRect& area, int dpiX, int dpiY, int first,
                    int end) const override;
    void FitToContent() override;
    // The layout at a device resolution.
    STableLayout Layout(int dpiX, int dpiY) const;
    // The aligned text of the table (see report_table_text.h).
    void WriteText(std::u16string& out) const override;
    void WriteTabbed(std::string& out) const override;
    // The item's text on the clipboard as Unicode text.
    void CopyToClipboard() const;
    // What a long export runs between blocks of rows (the message pump unless replaced).
    void SetMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }
    // The text of a text column's row; replacing it (nothing for number columns).
    CStr GetCellText(size_t row, size_t column) const;
    void SetCellText(size_t row, size_t column, const CStr& text);
    // A text drawn in place of one text cell's own, the table's data untouched (the header's
    // page number in the window's order); an empty text draws the cell's own again.
    void SetShownCellText(size_t row, size_t column, const CStr& text);
    // The text the cell draws: the one shown in its place, else its own.
    CStr ShownCellText(size_t row, size_t column) const;
    // Every text drawn by the last paint, in drawing order (what a user can read on the page).
    const QStringList& DrawnTexts() const { return m_drawn; }

    enum ECommand {
        kCmdColumnName = 34000,
        kCmdColumnLeft = 34001,
        kCmdColumnRight = 34002,
        kCmdAlignLeft = 34003,
        kCmdAlignRight = 34004,
        kCmdAlignCenter = 34005,
        kCmdCellFont = 34006,
        kCmdColumnTitleFont = 34007,
        kCmdCopy = 34008,
        kCmdColumnWidth = 34015,
        kCmdTitle = 34016,
        kCmdHideColumn = 1244,  // + column
        kCmdShowColumn = 1345,  // + column
    };
    // The selected column (-1 for none) and block.
    int SelectedColumn() const { return m_selected; }
    void SelectColumn(int column, int block = 0);
    bool OnCommand(int id) override;
    // The text dialogs of the commands (column name, width in inches, table title): the text
    // shown and edited in place; true on OK. Replaceable for tests.
    std::function<bool(int templateId, QString& text)> askText;
    // The font dialog of the commands; replaceable for tests.
    std::function<bool(SReportFont& font)> askFont;

protected:
    void paintEvent(QPaintEvent* e) override;
    void FillContextMenu(QMenu& menu) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    CReportTableData* Table() const;
    // The text a cell of the column (the table's column index) draws.
    CStr CellText(const STableColumnInfo& c, size_t column, size_t row) const;
    void DrawLines(QPainter& painter, const STableLayout& l, int x0, int y, int first, int count,
                   bool titles) const;
    int ColumnAt(int x) const;
    bool AskText(int templateId, QString& text);
    bool AskFont(SReportFont& font);
    void Refit();
    std::function<void()> m_pump;
    mutable QStringList m_drawn;
    int m_selected = -1;
    int m_selectedBlock = 0;
    mutable bool m_active = false;  // drawing on the screen: the selection shows
    struct SShownCell {
        size_t row = 0;
        size_t column = 0;
        CStr text;
    } m_shownCell;
};

// The header: a window for each of its children (logo, title, tables, remark, notes) stacked in
// its own rectangle; printed on every page with "Page n of N" in its number cell, and on the
// screen numbered by its section's place in the window.
class CReportHeaderWin : public CReportItemWin {
public:
    CReportHeaderWin(const CStr& name, QWidget* parent);
    ~CReportHeaderWin() override;
    void OnUpdate(unsigned long hint) override;
    void FitToContent() override;
    // Places the children below each other; returns the height the header needs (layout units).
    int32_t ArrangeChildren();
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    // Its children's texts, each on a line; the hidden and the empty ones left out.
    void WriteText(std::u16string& out) const override;
    void WriteTabbed(std::string&) const override {}
    // The number cell: its stored text, "Page n of N" while a page is printed, and back.
    QString GetPageText() const;
    void SetPageNumber(int page, int total);
    void SetPageText(const QString& text);
    // The number the header shows on the screen ("Page n", its place in the window's order),
    // the stored text untouched; 0, or a header without a number, shows the stored text. A page
    // being printed shows its own numbering instead until SetPageText puts the stored text back.
    void ShowPageNumber(int page);
    int GetShownPageNumber() const { return m_shownPage; }
    size_t ChildCount() const { return m_children.size(); }
    CReportItemWin* Child(size_t i) const { return m_children[i].first.get(); }
    CReportItemWin* ChildFor(const CReportDataItemBase* item) const;
    // Whether a child takes part in the layout (a hidden title or logo, an empty remark do not).
    bool IsChildShown(const CReportItemWin* child) const;
    enum ECommand { kCmdEditHeader = 34017, kCmdCopy = 34018 };
    bool OnCommand(int id) override;
    // Copies the header's text to the clipboard.
    void CopyToClipboard() const;
    // The header dialog: title shown and its text, logo shown, its file and size; true on OK.
    bool EditHeader();
    // Replaces running the header dialog (tests).
    std::function<bool(class CRSHeaderDialog&)> runHeaderDialog;

protected:
    void OnGeometryChanged() override;
    void paintEvent(QPaintEvent*) override;
    void FillContextMenu(QMenu& menu) override;

private:
    CReportHeaderData* Header() const;
    CReportTableWin* NumberTable() const;
    // Puts the shown number into the number cell, or takes it away.
    void ApplyShownPage();
    std::vector<std::pair<std::unique_ptr<CReportItemWin>, CStr>> m_children;
    int m_shownPage = 0;
};

// A picture item: a bitmap or metafile stretched to its rectangle. The right button and
// Shift+F9 pick another metafile, for every image item (the header's logo included).
class CReportImageWin : public CReportItemWin {
public:
    using CReportItemWin::CReportItemWin;
    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    void WriteText(std::u16string&) const override {}
    // Asks for another picture and loads it; true when one was chosen.
    bool PickPicture();
    // The file chooser (a file dialog unless replaced); an empty answer chooses nothing.
    std::function<QString()> chooseFile;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The window for an item kind (0 text, 1 table, 2 graph, 3 image, 4 header); null for others.
std::unique_ptr<CReportItemWin> CreateReportItemView(int32_t kind, const CStr& name,
                                                     QWidget* parent);

// The cells an item exports, row by row: what tables and headers draw and write.
std::vector<std::vector<QString>> ItemCells(const CReportDataItemBase& item);
