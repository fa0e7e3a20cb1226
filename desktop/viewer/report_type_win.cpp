/*
 * Shows the items of one report section as child windows on a scrollable canvas, and splits the
 * same items over printed pages or writes them out as text. An update matches the windows to the
 * section's items, resolves the attachments into links between windows, places them along those
 * links and sizes the canvas. Printing follows the links again: SetPrintArea comes first, then
 * CountPages, which stores page pieces in each window, and PrintPage paints the pieces of one
 * page. The header window stands apart throughout, as the other items are placed below it and it
 * is painted on every page.
 */
#include "desktop/viewer/report_type_win.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

CReportTypeWin::CReportTypeWin(int mode, const QString& name, QWidget* parent)
    : QScrollArea(parent), m_mode(mode), m_canvas(new QWidget) {
    setObjectName(name);
    // The canvas gets its size from UpdateCanvasSize; a resizable widget would be stretched to the
    // viewport instead.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    m_canvas->setBackgroundRole(QPalette::Base);
    m_canvas->setAutoFillBackground(true);
    // The scroll area takes ownership of the canvas, so the destructor does not delete it.
    setWidget(m_canvas);
}

CReportTypeWin::~CReportTypeWin() {
    DeleteItemWindows();
    Detach();
}

// The cast is unchecked, so only a CReportTypeData may ever be attached as the model.
CReportTypeData* CReportTypeWin::GetSection() const {
    return static_cast<CReportTypeData*>(GetModel());
}

CReportItemWin* CReportTypeWin::GetItemWindow(size_t i) const {
    return i < m_windows.size() ? m_windows[i].first.get() : nullptr;
}

// Compares with the name stored beside the window when OnUpdate made it, and returns the first
// match or null.
CReportItemWin* CReportTypeWin::FindItemWindow(const CStr& name) const {
    for (const auto& [w, n] : m_windows)
        if (n == name) return w.get();
    return nullptr;
}

void CReportTypeWin::DeleteItemWindows() {
    // m_header only points into m_windows, which owns the windows, so it must not outlive the
    // clear below.
    m_header = nullptr;
    m_windows.clear();
}

// The old windows go before the old section is detached. A null section is allowed and leaves the
// view without windows.
void CReportTypeWin::AttachSection(CReportTypeData* section) {
    DeleteItemWindows();
    Detach();
    if (section) Attach(*section);
    OnUpdate(kHintItemsChanged);
}

// A full refresh is only passed on to the existing windows. Any other hint matches windows to
// items again and repeats the whole layout.
void CReportTypeWin::OnUpdate(unsigned long hint) {
    CReportTypeData* section = GetSection();
    if (!section) return;
    if (hint == kHintFullRefresh) {
        for (const auto& entry : m_windows)
            if (entry.first->GetItem()) entry.first->OnUpdate(kHintFullRefresh);
        return;
    }
    // Windows whose items went away go with them.
    std::erase_if(m_windows, [&](const auto& e) {
        if (e.first->GetItem()) return false;
        // The window is destroyed by this erase, so the header pointer has to be dropped with it.
        if (e.first.get() == m_header) m_header = nullptr;
        return true;
    });
    // The body pane has no header of its own, so its items get no offset below one.
    CReportHeaderData* header = m_mode == kBodyPane ? nullptr : section->GetHeader();
    for (size_t i = 0; i < section->GetItemCount(); ++i) {
        CReportDataItemBase* item = section->GetItem(i);
        if (!item) continue;
        const bool isHeader = item == section->GetHeader();
        if ((m_mode == kBodyPane && isHeader) || (m_mode == kHeaderPane && !isHeader)) continue;
        // Windows that exist are kept across updates. The match is by name, so of two items with
        // the same name only the first gets a window.
        if (FindItemWindow(item->GetName())) continue;
        std::unique_ptr<CReportItemWin> made =
            CreateReportItemView(item->GetKind(), item->GetName(), m_canvas);
        // A kind without a window is not shown.
        if (!made) continue;
        // The move on the next line empties the unique_ptr, so the plain pointer is taken first.
        CReportItemWin* w = made.get();
        m_windows.emplace_back(std::move(made), item->GetName());
        w->AttachItem(item);
        // The header builds its children before it measures itself.
        if (isHeader) w->OnUpdate(kHintItemsChanged);
    }
    // The header is measured first: the other items sit below it.
    if (header) {
        if (CReportItemWin* w = FindItemWindow(header->GetName())) {
            m_header = w;
            // Gives the current page number to a header window that may have just been made.
            if (auto* hw = dynamic_cast<CReportHeaderWin*>(w)) hw->ShowPageNumber(m_shownPage);
            w->FitToContent();
            w->OnUpdate(kHintItemsChanged);
            // Qt keeps a child hidden when it is added to a visible parent, so it is shown
            // explicitly; in kWholePage mode the windows are laid out but not shown here.
            if (m_mode != kWholePage) w->show();
        }
    }
    // Rectangles include their bottom row: a header ending at 119 puts the other items' origin at
    // 120.
    const int32_t offset = header ? header->GetRect().bottom + 1 : 0;
    for (const auto& entry : m_windows) {
        CReportItemWin* w = entry.first.get();
        if (w == m_header) continue;
        if (header) w->SetTopOffset(offset);
        w->FitToContent();
        w->OnUpdate(kHintItemsChanged);
        if (m_mode != kWholePage) w->show();
    }
    // The order matters: links need all windows to exist, the layout needs the links, and the
    // canvas needs the final rectangles.
    ResolveAttachments();
    LayoutItems();
    UpdateCanvasSize();
}

// An id match on any window wins over a name match. Ids are compared as 64-bit signed values, so a
// negative neighbourId matches nothing. Among equal names the last window is taken; null means no
// neighbour was found.
CReportItemWin* CReportTypeWin::WindowForAttachment(const SReportAttachment& a) const {
    for (const auto& entry : m_windows)
        if (const CReportDataItemBase* item = entry.first->GetItem())
            if (static_cast<int64_t>(item->GetId()) == a.neighbourId) return entry.first.get();
    CReportItemWin* byName = nullptr;
    for (const auto& [w, name] : m_windows)
        if (name == a.neighbourName) byName = w.get();
    return byName;
}

void CReportTypeWin::ResolveAttachments() {
    for (const auto& entry : m_windows) {
        CReportItemWin* w = entry.first.get();
        const CReportDataItemBase* item = w->GetItem();
        if (!item) continue;
        SViewLink& link = w->Link();
        // Old links may point to windows that were deleted since, so each is cleared before it is
        // worked out again.
        link.Reset();
        if (item->HasNoAttachments()) continue;
        if (item->GetAttachMode() == CReportDataItemBase::kModeBelow) {
            if (CReportItemWin* upper = WindowForAttachment(item->GetAttachment(0))) {
                // An item that names itself as its neighbour stays unlinked.
                if (upper != w) {
                    link.upper = upper;
                    link.verticalMode = SViewLink::kBelow;
                }
            }
        }
        // Attachment 3 holds the left neighbour and counts when it has an id or a name. It is
        // independent of the attach mode, so an item can be linked both ways.
        const SReportAttachment& right = item->GetAttachment(3);
        if (right.neighbourId >= 0 || !right.neighbourName.IsEmpty()) {
            if (CReportItemWin* left = WindowForAttachment(right); left && left != w) {
                link.left = left;
                link.horizontalMode = SViewLink::kRightOf;
            }
        }
    }
}

void CReportTypeWin::LayoutItems() {
    if (!GetSection()) return;
    if (m_windows.size() == 1 && m_mode != kWholePage) {
        // A single item fills the page. Tables and the header are not squeezed below their
        // own size: a narrow or short pane scrolls to the rest of them.
        CReportItemWin* w = m_windows.front().first.get();
        const bool keepsSize = w->GetItem() && (w->GetItem()->GetKind() == kItemTable ||
                                                w->GetItem()->GetKind() == kItemHeader);
        // The item's own width comes from the item (the window may have filled a smaller pane).
        const int itemRight =
            w->GetItem() ? LayoutToPixels(w->GetItem()->GetRect().right, w->ResolutionX()) + 1 : 0;
        w->StoreItemRect();
        w->FitToContent();
        // With a viewport 400 wide, a table whose right edge gives 650 is made 650 wide and
        // scrolls, while an item of another kind is made 400.
        const int width = std::max(viewport()->width(), keepsSize ? itemRight : 0);
        const int height =
            std::max(viewport()->height(), keepsSize ? w->GetPixelRect().height() : 0);
        w->SetRectPx(QRect(0, 0, std::max(1, width), std::max(1, height)), true);
        return;
    }
    // done holds the ids of placed items, so each is moved once; inProgress holds the windows on
    // the current recursion path and breaks cycles.
    std::set<uint32_t> done;
    std::set<CReportItemWin*> inProgress;
    for (const auto& entry : m_windows) ResolvePlacement(entry.first.get(), done, inProgress);
}

// Places the neighbours first, by recursion, because the position of w is computed from their
// final rectangles.
void CReportTypeWin::ResolvePlacement(CReportItemWin* w, std::set<uint32_t>& done,
                                      std::set<CReportItemWin*>& inProgress) {
    const CReportDataItemBase* item = w->GetItem();
    if (!item || done.count(item->GetId())) return;
    const SViewLink& link = w->Link();
    // A window met again while it is placed is part of a cycle: it stays where it is.
    if (link.IsLinked() && !inProgress.count(w)) {
        inProgress.insert(w);
        if (link.verticalMode == SViewLink::kBelow && link.upper) {
            auto* upper = static_cast<CReportItemWin*>(link.upper);
            ResolvePlacement(upper, done, inProgress);
            // An upper item ending at 99 with a gap of 10 puts this one at 110.
            const int32_t bottom = upper->GetItemRect().bottom + 1;
            w->MoveTo(w->GetItemRect().left, item->GetAttachment(0).gap + bottom, true);
        }
        if (link.horizontalMode == SViewLink::kRightOf && link.left) {
            auto* left = static_cast<CReportItemWin*>(link.left);
            ResolvePlacement(left, done, inProgress);
            // The top is read after the move above, so an item with both links keeps the row its
            // upper neighbour gave it.
            w->MoveTo(left->GetItemRect().right + item->GetAttachment(3).gap, w->GetItemRect().top,
                      true);
        }
        inProgress.erase(w);
    }
    done.insert(item->GetId());
}

// The number is kept even without a header window, and OnUpdate hands it to the header later.
// Negative pages become 0.
void CReportTypeWin::SetShownPageNumber(int page) {
    m_shownPage = std::max(0, page);
    if (auto* hw = dynamic_cast<CReportHeaderWin*>(m_header)) hw->ShowPageNumber(m_shownPage);
}

QSize CReportTypeWin::ContentSize() const {
    int right = 0, bottom = 0;
    for (const auto& entry : m_windows) {
        // QRect::right() and bottom() are the last pixel inside, hence the added 1. Sizes count
        // from the canvas origin, so space left of or above the items is included.
        const QRect r = entry.first->GetPixelRect();
        right = std::max(right, r.right() + 1);
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return QSize(right, bottom);
}

void CReportTypeWin::UpdateCanvasSize() {
    m_canvas->resize(ContentSize().expandedTo(QSize(1, 1)));
}

void CReportTypeWin::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    // There is nothing to lay out in an empty viewport.
    if (e->size().width() == 0 && e->size().height() == 0) return;
    LayoutItems();
    UpdateCanvasSize();
}

// ---- printing

void CReportTypeWin::SetPrintArea(const QRect& page, int dpiX, int dpiY) {
    m_printDpiX = dpiX;
    m_printDpiY = dpiY;
    // m_areaA is the whole page and m_areaB the part for the other items, which starts at the
    // header's bottom edge in device pixels.
    m_areaA = m_areaB = page;
    if (m_header) m_areaB.setTop(m_header->GetDeviceRect(dpiX, dpiY).bottom());
}

// Fills the window's pieces and returns the zero-based page of the last one. The upper neighbour
// must have been paginated before, which PageOfItem sees to.
int CReportTypeWin::Paginate(CReportItemWin* w) {
    const QRect d = w->GetDeviceRect(m_printDpiX, m_printDpiY);
    const int t = d.top();
    const int h = m_areaA.bottom() - m_areaA.top();
    const int m = m_areaB.top();
    // Each page holds the part of the continuous layout below the header.
    const int perPage = std::max(1, h + 1 - m);
    // On a page from 0 to 1199 with the header ending at 200, perPage is 1000: an item at 2500
    // gets page (2500 - 200) / 1000 = 2 and y = 500.
    int c = t > m ? (t - m) / perPage : 0;
    int y = t - c * perPage;
    const SViewLink& link = w->Link();
    // A linked item follows the last piece of its upper neighbour, since that one may have grown
    // over several pages and the continuous position no longer holds.
    if (link.verticalMode == SViewLink::kBelow && link.upper && !link.upper->Pieces().empty()) {
        const SPagePiece& last = link.upper->Pieces().back();
        c = static_cast<int>(last.page);
        // The gap is in hundredths of an inch: 50 at 300 dpi gives 150 device pixels.
        y = w->GetItem()->GetAttachment(0).gap * m_printDpiY / 100 + last.rect.bottom();
        if (y >= m_areaB.bottom()) {
            ++c;
            y = m;
        }
    }
    // Pieces of an earlier count would otherwise be printed again.
    w->Pieces().clear();
    const std::vector<int> tops = w->LineTops(m_printDpiX, m_printDpiY);
    // The line tops have one closing entry more than there are lines, so the difference of two
    // neighbours is a line's height.
    const int lines = tops.empty() ? 0 : static_cast<int>(tops.size()) - 1;
    if (lines > 0 && tops.back() > 0) {
        // A table goes on line by line, on as many pages as it needs, its title and column
        // titles repeated above each piece. It starts on the next page when its titles and its
        // first lines to be kept together do not fit on this one.
        const int head = w->PieceHeadHeight(m_printDpiX, m_printDpiY);
        const int kept = std::clamp(w->KeepTogetherLines(), 1, lines);
        // An item already at the top of a page is not moved, as the next page would offer no more
        // room.
        if (y != m && y + head + tops[static_cast<size_t>(kept)] >= m_areaB.bottom()) {
            ++c;
            y = m;
        }
        int first = 0;
        int top = y;
        y += head;
        // Ends the open piece at the current y. The line range is half open: end is the first line
        // of the next piece.
        auto close = [&](int end) {
            QRect piece;
            piece.setCoords(d.left(), top, d.right(), y);
            w->Pieces().push_back({static_cast<unsigned>(c), piece, first, end});
        };
        for (int line = 0; line < lines; ++line) {
            const int a = tops[static_cast<size_t>(line) + 1] - tops[static_cast<size_t>(line)];
            // At least one line a page, so that a line taller than the page still ends.
            if (line > first && y + a > m_areaB.bottom()) {
                close(line);
                ++c;
                first = line;
                top = m;
                y = m + head;
            }
            y += a;
        }
        close(lines);
        return c;
    }
    const int height = d.bottom() - d.top();
    if (y + height + 1 >= m_areaB.bottom()) {
        ++c;
        y = m;
    }
    QRect piece;
    piece.setCoords(d.left(), y, d.right(), y + height);
    if (piece.bottom() > m_areaB.bottom()) {
        // An item that must stay whole and cannot is not printed.
        if (w->GetItem()->GetItemFlags() & CReportDataItemBase::kFlagKeepTogether) return 0;
        // Any other item taller than the page is cut off at the bottom rather than continued.
        piece.setBottom(m_areaB.bottom());
    }
    w->Pieces().push_back({static_cast<unsigned>(c), piece});
    return c;
}

// Paginates the neighbours before w and returns the highest page reached among them. An item
// already done returns 0, which is harmless because its page was counted on the first visit.
int CReportTypeWin::PageOfItem(CReportItemWin* w, std::set<uint32_t>& done,
                               std::set<CReportItemWin*>& inProgress) {
    const CReportDataItemBase* item = w->GetItem();
    if (!item || done.count(item->GetId())) return 0;
    int p = 0;
    const SViewLink& link = w->Link();
    if (link.IsLinked() && !inProgress.count(w)) {
        inProgress.insert(w);
        if (link.verticalMode == SViewLink::kBelow && link.upper)
            p = std::max(p, PageOfItem(static_cast<CReportItemWin*>(link.upper), done, inProgress));
        if (link.horizontalMode == SViewLink::kRightOf && link.left)
            p = std::max(p, PageOfItem(static_cast<CReportItemWin*>(link.left), done, inProgress));
        inProgress.erase(w);
    }
    // The header gets no pieces, as PrintPage paints it on each page by itself.
    const int q = w == m_header ? 0 : Paginate(w);
    done.insert(item->GetId());
    return std::max(p, q);
}

// Needs the area set by SetPrintArea. Without a section the count is 0; a section without windows
// still counts as one page.
int CReportTypeWin::CountPages() {
    if (!GetSection()) return m_pageCount = 0;
    std::set<uint32_t> done;
    std::set<CReportItemWin*> inProgress;
    int last = 0;
    CReportItemWin* graph = nullptr;
    for (const auto& entry : m_windows) {
        last = std::max(last, PageOfItem(entry.first.get(), done, inProgress));
        if (entry.first->GetItem() && entry.first->GetItem()->GetKind() == kItemGraph)
            graph = entry.first.get();
    }
    if (m_windows.size() == 2 && m_header && graph) {
        // A page of a header and one graph: the graph is fitted below the header.
        const QRect d = graph->GetDeviceRect(m_printDpiX, m_printDpiY);
        QRect piece;
        piece.setCoords(d.left(), std::max(d.top(), m_areaB.top()), d.right(),
                        std::min(d.bottom(), m_areaB.bottom()));
        // Replaces whatever Paginate stored, so the graph has a single piece on page 0 and the
        // section takes one page.
        graph->Pieces().assign(1, {0u, piece});
        last = 0;
    }
    return m_pageCount = last + 1;
}

// pageInSection selects the pieces and pageNumber is what the header prints; both count from 0, so
// pageNumber 4 is shown as 5.
void CReportTypeWin::PrintPage(QPainter& painter, int pageInSection, int pageNumber,
                               int totalPages) {
    if (auto* header = dynamic_cast<CReportHeaderWin*>(m_header)) {
        // The header repeats on every page with its numbering, then shows its own text again.
        const QString kept = header->GetPageText();
        header->SetPageNumber(pageNumber + 1, totalPages);
        painter.save();
        header->Paint(painter, header->GetDeviceRect(m_printDpiX, m_printDpiY), m_printDpiX,
                      m_printDpiY);
        painter.restore();
        header->SetPageText(kept);
    }
    for (const auto& entry : m_windows) {
        CReportItemWin* w = entry.first.get();
        if (w == m_header) continue;
        for (const SPagePiece& piece : w->Pieces()) {
            if (static_cast<int>(piece.page) != pageInSection) continue;
            painter.save();
            // The clip keeps a cut item inside its piece, because Paint below is given the item's
            // full height.
            painter.setClipRect(piece.rect);
            QRect area = w->GetDeviceRect(m_printDpiX, m_printDpiY);
            area.moveTop(piece.rect.top());
            if (piece.endLine > piece.firstLine)
                w->PaintLines(painter, piece.rect, m_printDpiX, m_printDpiY, piece.firstLine,
                              piece.endLine);
            else
                w->Paint(painter, area, m_printDpiX, m_printDpiY);
            painter.restore();
        }
    }
}

// ---- exports

void CReportTypeWin::WriteText(std::u16string& out) const {
    if (!GetSection()) return;
    std::vector<CReportItemWin*> order;
    for (const auto& entry : m_windows)
        if (entry.first.get() != m_header) order.push_back(entry.first.get());
    // The sort is stable, so items with the same top stay in window order.
    std::stable_sort(order.begin(), order.end(), [](CReportItemWin* a, CReportItemWin* b) {
        return a->GetItemRect().top < b->GetItemRect().top;
    });
    // The header leads the text wherever its rectangle lies.
    if (m_header) order.insert(order.begin(), m_header);
    for (CReportItemWin* w : order) {
        w->WriteText(out);
        out += u"\r\n";
    }
}

// Goes in window order, not by position as WriteText does, and leaves the header out.
void CReportTypeWin::WriteTabbed(std::string& out) const {
    if (!GetSection()) return;
    for (const auto& entry : m_windows)
        if (entry.first.get() != m_header) entry.first->WriteTabbed(out);
}
