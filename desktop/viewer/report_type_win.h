// The page window of one report section: one item window per item, placed by the items'
// attachments (below or to the right of another item) and scrolled as one page. Created
// invisibly as a whole page it also counts and prints pages and writes the section as text or
// tabbed data.
#pragma once

#include <QRect>
#include <QScrollArea>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/report/report_model.h"
#include "desktop/viewer/report_item_win.h"

class QPainter;

class CReportTypeWin : public QScrollArea, public CLinkView<CReportTypeData> {
public:
    enum EMode { kHeaderPane = 0, kBodyPane = 1, kWholePage = 2 };

    CReportTypeWin(int mode, const QString& name, QWidget* parent);
    ~CReportTypeWin() override;

    int GetMode() const { return m_mode; }
    CReportTypeData* GetSection() const;
    // Deletes every item window, attaches to the section (null detaches) and builds them again.
    void AttachSection(CReportTypeData* section);
    void OnUpdate(unsigned long hint) override;

    size_t GetItemWindowCount() const { return m_windows.size(); }
    CReportItemWin* GetItemWindow(size_t i) const;
    CReportItemWin* FindItemWindow(const CStr& name) const;
    CReportItemWin* GetHeaderWindow() const { return m_header; }
    // The extent of the items in pixels of the page.
    QSize ContentSize() const;
    // The number the section's header shows on the screen: its place in the window's order
    // (0: the header's stored text). Kept while item windows are built again.
    void SetShownPageNumber(int page);
    int GetShownPageNumber() const { return m_shownPage; }

    // Printing at a device resolution: the printable page (area A), the number of pages the
    // section takes, and one page with the header numbered page + 1 of total.
    void SetPrintArea(const QRect& page, int dpiX, int dpiY);
    int CountPages();
    int GetPageCount() const { return m_pageCount; }
    void PrintPage(QPainter& painter, int pageInSection, int pageNumber, int totalPages);
    const QRect& ItemArea() const { return m_areaB; }

    // The header first, then the other items from top to bottom, each followed by CR LF.
    void WriteText(std::u16string& out) const;
    // The tabbed data of every item but the header.
    void WriteTabbed(std::string& out) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void DeleteItemWindows();
    void ResolveAttachments();
    void LayoutItems();
    void ResolvePlacement(CReportItemWin* w, std::set<uint32_t>& done,
                          std::set<CReportItemWin*>& inProgress);
    int PageOfItem(CReportItemWin* w, std::set<uint32_t>& done,
                   std::set<CReportItemWin*>& inProgress);
    int Paginate(CReportItemWin* w);
    CReportItemWin* WindowForAttachment(const SReportAttachment& a) const;
    void UpdateCanvasSize();

    int m_mode;
    QWidget* m_canvas;
    std::vector<std::pair<std::unique_ptr<CReportItemWin>, CStr>> m_windows;
    CReportItemWin* m_header = nullptr;
    QRect m_areaA, m_areaB;
    int m_printDpiX = 0, m_printDpiY = 0;
    int m_pageCount = 0;
    int m_shownPage = 0;
};
