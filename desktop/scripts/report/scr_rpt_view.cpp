/*
 * Builds the live pages of script reports and swaps them inside a host window.
 * CScrRptDataView::ShowPage closes the page on show and asks the chosen item's CreateView for a
 * new one. A page's constructor adds a section to its own model, puts a graph or table in it,
 * opens a window over the section and only then starts observing its data. Later notifications
 * refill that graph or table and refresh the window. Pages keep references or raw pointers to
 * items, tables and recorded data, so those must outlive the page or its closing, while the sample
 * log is held weakly.
 */
#include "desktop/scripts/report/scr_rpt_view.h"

#include <QComboBox>
#include <algorithm>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/report/scr_rpt.h"
#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/viewer/report_type_win.h"

namespace {

// Left and right bounds handed to the statistics, log and summary tables, which are therefore all
// 700 wide (775 - 75). The table item's page does not use them, because CScrRptTable::BuildTable
// lays out its own table.
constexpr int32_t kScrViewLeft = 75;
constexpr int32_t kScrViewRight = 775;
constexpr double kScrViewStatShare = 0.33;
const QColor kScrViewWhite(255, 255, 255);
// Added to the right and bottom edges only, so a host area of 600 by 400 gives a graph window of
// 633 by 410 with the same top left corner.
constexpr int kScrViewGraphWiden = 33;
constexpr int kScrViewGraphLower = 10;

// The area is in the host's own coordinates and leaves out its content margins, which suits the
// geometry of a child window. Without a host it is an empty rectangle.
QRect ScrViewClientRect(const QWidget* host) {
    return host ? host->contentsRect() : QRect();
}

// A graph page after a size change: its window widened past the host's client area.
void ScrViewFitGraph(QWidget* window, const QWidget* host) {
    // Both come from guarded pointers and are null once Qt has destroyed the widget or the page
    // has been closed.
    if (!window || !host) return;
    window->setGeometry(
        ScrViewClientRect(host).adjusted(0, 0, kScrViewGraphWiden, kScrViewGraphLower));
}

// Takes the item's window out of focus and selection handling.
void ScrViewNotInteractive(CReportDataItemBase& item) {
    // Only the interactive bit is cleared and the other flags survive. The cast is needed because
    // ~ and & work on int.
    item.SetItemFlags(
        static_cast<uint8_t>(item.GetItemFlags() & ~CReportDataItemBase::kFlagInteractive));
}

}  // namespace

// ---- pages

CScrRptPageView::CScrRptPageView(QWidget* parent, const QRect& rect)
    : CMMDrawView(parent, rect, kScrViewWhite) {
    // The page window in the host is what shows; this one only anchors the page in its parent.
    if (m_wnd) m_wnd->hide();
}

// The model exists from the start, so AddSection and Model() can be used as soon as this
// constructor has run. The host is held by a guarded pointer, which turns null if the host is
// destroyed before the page.
CScrRptSectionPage::CScrRptSectionPage(QWidget* parent, QWidget* host, const QRect& rect,
                                       const CStr& modelTitle)
    : CScrRptPageView(parent, rect), m_host(host), m_model(std::make_unique<CReportModel>()) {
    m_model->SetTitle(modelTitle);
}

// The guarded pointer does not own the window, so it has to be deleted explicitly. If
// ClosePageView or the host has already destroyed it, the pointer is null and the delete does
// nothing.
CScrRptSectionPage::~CScrRptSectionPage() {
    // The window reads the section: it goes before the model.
    delete m_pageWnd.data();
}

// Has to run before ShowSection, which opens no window while m_section is null. The result can be
// null, so derived constructors test it before adding their items.
CReportTypeData* CScrRptSectionPage::AddSection(const CStr& name) {
    m_section = m_model->AddReportType(name);
    return m_section;
}

// Derived constructors call this after building their items, so the window opens on a complete
// section. Without a section or a host there is no window, and Refresh and FitToHost then return
// early.
void CScrRptSectionPage::ShowSection(const CStr& title) {
    if (!m_section || !m_host) return;
    // As a child of the host the window is deleted along with it, and m_pageWnd then becomes null
    // by itself.
    m_pageWnd = new CReportTypeWin(CReportTypeWin::kBodyPane, title.ToQString(), m_host.data());
    m_pageWnd->setWindowTitle(title.ToQString());
    m_pageWnd->setGeometry(ScrViewClientRect(m_host.data()));
    // Attached before show(), so the window never appears without its section.
    m_pageWnd->AttachSection(m_section);
    m_pageWnd->show();
}

// A missing window is a normal state: the page may be closed or may never have had a host.
// Refilled data asks for the full refresh, while a mere change of size does not.
void CScrRptSectionPage::Refresh(bool full) {
    if (!m_pageWnd) return;
    if (full) m_pageWnd->OnUpdate(kHintFullRefresh);
    m_pageWnd->OnUpdate(kHintItemsChanged);
}

// The arguments are ignored and the size is read from the host itself, so the host must already
// have its new size when this is called.
void CScrRptSectionPage::FitToHost(int type, int width, int height) {
    (void)type;
    (void)width;
    (void)height;
    if (!m_pageWnd || !m_host) return;
    m_pageWnd->setGeometry(ScrViewClientRect(m_host.data()));
    Refresh(false);
}

// Deleting the window clears the guarded pointer, so a second call or the destructor finds nothing
// left to delete. The model and its section stay until the page itself is destroyed.
void CScrRptSectionPage::ClosePageView() {
    delete m_pageWnd.data();
}

QWidget* CScrRptSectionPage::GetPageWindow() const {
    return m_pageWnd.data();
}

// Does not register with the data yet: a notification calls Fill, which is pure virtual here and
// needs the graph or table that the derived constructor builds. Each derived constructor therefore
// ends with Follow. The data is kept as a pointer so that closing can set it to null.
CScrRptLivePage::CScrRptLivePage(QWidget* parent, QWidget* host, const QRect& rect,
                                 const CStr& modelTitle, const CScrRecTable& table,
                                 CScrCollTableData& data)
    : CScrRptSectionPage(parent, host, rect, modelTitle), m_table(table), m_data(&data) {}

CScrRptLivePage::~CScrRptLivePage() {
    // Covers a page destroyed without ClosePageView. After a close the pointer is null and the
    // recorded table is not touched again.
    if (m_data) m_data->RemoveObserver(this);
}

// Must be the last step of a derived constructor. A page opened in the middle of a run shows the
// points already recorded at once. With an empty table it keeps its bare layout until the first
// notification.
void CScrRptLivePage::Follow() {
    if (!m_data) return;
    m_data->AddObserver(this);
    if (m_data->GetRowCount() > 0) {
        Fill();
        Refresh(true);
    }
}

// Fill works from the whole table and not just the new points, so it must replace the earlier
// content. A notification that finds no rows leaves the page as it was.
void CScrRptLivePage::OnDataChanged() {
    if (!m_data || m_data->GetRowCount() == 0) return;
    Fill();
    Refresh(true);
}

// The null pointer marks the page as closed: Follow and OnDataChanged return early, and the
// destructor does not unregister a second time.
void CScrRptLivePage::ClosePageView() {
    if (m_data) m_data->RemoveObserver(this);
    m_data = nullptr;
    CScrRptSectionPage::ClosePageView();
}

// ---- graph and histogram

CScrRptGraphView::CScrRptGraphView(QWidget* parent, QWidget* host, const QRect& rect,
                                   const CScrRptGraph& graph, const CScrRecTable& table,
                                   CScrCollTableData& data)
    : CScrRptLivePage(parent, host, rect, CStr(u"SVT Graph Report Model"), table, data),
      m_item(graph) {
    if (CReportTypeData* section = AddSection(graph.GetTitle())) {
        m_graph = section->AddGraph();
        if (m_graph) {
            // Comes before BuildGraph so that anything BuildGraph attaches is kept. The axis
            // ranges are reset last, on the graph as BuildGraph has set it up.
            m_graph->ClearAttachments();
            graph.BuildGraph(*m_graph, Model());
            m_graph->ResetAxisRanges();
        }
    }
    // The window opens even if the graph could not be made. Fill then has nothing to do and the
    // section stays empty.
    ShowSection(graph.GetTitle());
    // Follow can call Fill from inside this constructor. That works because the object is already
    // a CScrRptGraphView here, so the virtual call reaches this class's Fill.
    Follow();
}

CScrRptGraphView::~CScrRptGraphView() = default;

// ShowSection opens the window at exactly the host's client area. The extra width and height come
// with the first call of this method.
void CScrRptGraphView::FitToHost(int type, int width, int height) {
    (void)type;
    (void)width;
    (void)height;
    ScrViewFitGraph(m_pageWnd.data(), m_host.data());
    Refresh(false);
}

// m_data is used without a test because Follow and OnDataChanged, which call Fill, have already
// checked it.
void CScrRptGraphView::Fill() {
    if (m_graph) m_item.FillGraph(*m_graph, m_table, *m_data);
}

CScrRptHistogramView::CScrRptHistogramView(QWidget* parent, QWidget* host, const QRect& rect,
                                           const CScrRptHistogram& histogram,
                                           const CScrRecTable& table, CScrCollTableData& data)
    : CScrRptLivePage(parent, host, rect, CStr(u"SVT Histogram Report Model"), table, data),
      m_item(histogram) {
    // Same order as for a graph: build the item in the section, open the window, then follow the
    // data.
    if (CReportTypeData* section = AddSection(histogram.GetTitle())) {
        m_graph = section->AddGraph();
        if (m_graph) {
            m_graph->ClearAttachments();
            histogram.BuildGraph(*m_graph, Model());
            m_graph->ResetAxisRanges();
        }
    }
    ShowSection(histogram.GetTitle());
    // The histogram's window takes no part in focus and selection.
    if (m_graph) ScrViewNotInteractive(*m_graph);
    Follow();
}

CScrRptHistogramView::~CScrRptHistogramView() = default;

void CScrRptHistogramView::FitToHost(int type, int width, int height) {
    (void)type;
    (void)width;
    (void)height;
    ScrViewFitGraph(m_pageWnd.data(), m_host.data());
    Refresh(false);
}

void CScrRptHistogramView::Fill() {
    // The histogram is worked out again from the whole recorded table on each notification.
    if (m_graph) m_item.FillHistogram(*m_graph, m_table, *m_data);
}

// ---- table

CScrRptTableView::CScrRptTableView(QWidget* parent, QWidget* host, const QRect& rect,
                                   const CScrRptTable& options, const CScrRecTable& table,
                                   CScrCollTableData& data)
    : CScrRptLivePage(parent, host, rect, CStr(u"SVT Table Report Model"), table, data),
      m_item(options) {
    if (CReportTypeData* section = AddSection(options.GetTitle())) {
        // BuildTable takes the preceding item by reference, so a variable is needed even for none.
        // Null leaves the table unplaced, and whatever BuildTable writes back is dropped.
        CReportDataItemBase* unplaced = nullptr;
        // The builder is optional because it can only exist once there is a section. It is kept
        // for the page's lifetime, since each refill goes through it.
        m_builder.emplace(options.BuildTable(*section, Model(), unplaced, table));
        if (CReportTableData* t = m_builder->GetTable()) ScrViewNotInteractive(*t);
    }
    ShowSection(options.GetTitle());
    Follow();
}

CScrRptTableView::~CScrRptTableView() = default;

void CScrRptTableView::Fill() {
    // FillRows empties the columns before it appends, so repeated notifications do not pile up
    // rows. With 10 selected points and then 12, the table ends with 12 rows and not 22.
    if (m_builder) m_item.FillRows(*m_builder, m_table, *m_data);
}

// ---- statistics

template <typename TItem>
CScrRptStatView<TItem>::CScrRptStatView(QWidget* parent, QWidget* host, const QRect& rect,
                                        const TItem& item, const CStr& modelTitle,
                                        const CScrRecTable& table, CScrCollTableData& data)
    : CScrRptLivePage(parent, host, rect, modelTitle, table, data), m_item(item) {
    // This code serves both statistics items, so an item type needs GetTitle, GetName and
    // FillReportTable. The section gets the item's title and the table inside it gets the item's
    // name.
    if (CReportTypeData* section = AddSection(item.GetTitle())) {
        m_builder.emplace(section, item.GetName(), kScrViewLeft, kScrViewRight, Model());
        m_builder->SetLabelShare(kScrViewStatShare);
    }
    ShowSection(item.GetTitle());
    Follow();
}

template <typename TItem>
CScrRptStatView<TItem>::~CScrRptStatView() = default;

template <typename TItem>
void CScrRptStatView<TItem>::Fill() {
    if (!m_builder) return;
    // Cleared first so that the new results replace those of the previous notification.
    m_builder->ClearRows();
    m_item.FillReportTable(*m_builder, m_table, *m_data);
}

// The template's members are defined in this source file, so other files can link only against the
// types instantiated here. A further statistics item type needs its own line.
template class CScrRptStatView<CScrRpt1DStat>;
template class CScrRptStatView<CScrRpt2DStat>;

// ---- log

CScrRptLogView::CScrRptLogView(QWidget* parent, QWidget* host, const QRect& rect,
                               const CScrRptLog& report, const std::shared_ptr<CSampleLog>& log)
    : CScrRptSectionPage(parent, host, rect, CStr(u"SVT Log Report Model")), m_log(log) {
    const unsigned titleId = CSampleLog::GetSampleLogTitleId(false);
    if (CReportTypeData* section = AddSection(report.GetTitle())) {
        // A default-made log table is enough here, because only its heading ids and column widths
        // are read. The rows come later from the log itself.
        const SSampleLogTable layout;
        m_builder.emplace(section, 3, CStr::CStrFromResource(titleId), kScrViewLeft, kScrViewRight,
                          Model());
        // The column order is a contract with OnLogChanged, which writes date, time and text to
        // columns 0, 1 and 2. A column that could not be added is skipped.
        for (uint16_t c = 0; c < 3; ++c)
            if (STableColumnInfo* info =
                    m_builder->AddColumn(c, CStr::CStrFromResource(layout.headingIds[c])))
                info->m_width = layout.widths[c];
    }
    ShowSection(report.GetTitle());
    // The callback captures a raw this, so it must be removed before the page goes, which both the
    // destructor and ClosePageView do. The entry passed in is ignored because the table is rebuilt
    // whole.
    if (log) m_logKey = log->AddObserver([this](const CSampleLogItem&) { OnLogChanged(); });
    // Shows the entries the log already holds, since the observer reports only later changes.
    OnLogChanged();
}

CScrRptLogView::~CScrRptLogView() {
    Unfollow();
}

// Key 0 stands for not registered, which makes repeated calls harmless, as when the page is closed
// and then destroyed. If the log is already gone there is nothing to remove and only the key is
// reset.
void CScrRptLogView::Unfollow() {
    if (m_logKey == 0) return;
    if (const std::shared_ptr<CSampleLog> log = m_log.lock()) log->RemoveObserver(m_logKey);
    m_logKey = 0;
}

void CScrRptLogView::OnLogChanged() {
    const std::shared_ptr<CSampleLog> log = m_log.lock();
    // With the log gone or empty the rows on show are left alone.
    if (!log || log->Entries().empty() || !m_builder) return;
    const SSampleLogTable rows = log->MakeSampleLogTable(false);
    // Clearing first keeps earlier entries from appearing twice: when a third entry joins two, the
    // table is rebuilt with three rows and not five.
    m_builder->ClearAllColumns();
    for (const auto& row : rows.rows) {
        m_builder->AddText(0, row.date);
        m_builder->AddText(1, row.time);
        m_builder->AddText(2, row.text);
    }
    Refresh(true);
}

// Unfollows first, so no later log entry rebuilds a table that has no window.
void CScrRptLogView::ClosePageView() {
    Unfollow();
    CScrRptSectionPage::ClosePageView();
}

// ---- summary sub-report

CScrSummarySubRptView::CScrSummarySubRptView(QWidget* parent, QWidget* host, const QRect& rect,
                                             const CScrSummarySubRpt& subReport,
                                             const CScrRecTable& table, CScrCollectedData* data)
    : CScrRptSectionPage(parent, host, rect, CStr(u"SVT 1-D Stat Report Model")),
      m_item(subReport),
      m_table(table),
      m_collected(data) {
    const CStr& title = subReport.GetTitle();
    if (CReportTypeData* section = AddSection(title)) {
        // A null predecessor, passed by reference, as there is no earlier item for the table to
        // follow.
        CReportDataItemBase* first = nullptr;
        m_builder.emplace(COptionTableBuilder::ConstructAfter(section, first, title, kScrViewLeft,
                                                              kScrViewRight, Model()));
        m_builder->SetLabelShare(kScrViewStatShare);
        // The section and the window already carry the same title.
        m_builder->HideTitle();
    }
    ShowSection(title);
    // Registers with the whole collection and not with one table, because the formula may read
    // several.
    if (m_collected) m_collected->AddObserver(this);
    // Presents the table even when nothing is recorded yet. OnDataChanged then computes the result
    // if some table already has points.
    Refresh(false);
    OnDataChanged();
}

CScrSummarySubRptView::~CScrSummarySubRptView() {
    if (m_collected) m_collected->RemoveObserver(this);
}

void CScrSummarySubRptView::OnDataChanged() {
    if (!m_collected || !m_builder) return;
    // The result reads every table the formula's variables name, so any recorded point counts;
    // it is the same whichever table holds it, so one computation serves them all.
    for (uint16_t i = 0; i < CScrCollectedData::kTableCount; ++i) {
        // Looks for the first table that has rows. If tables 0 and 1 are empty and table 2 has a
        // row, the result is computed once at i = 2 and the loop ends. If all are empty, the page
        // stays as it is.
        if (m_collected->GetTable(i).GetRowCount() == 0) continue;
        m_item.FillResultTable(*m_builder, m_collected, m_table.GetOwner());
        Refresh(true);
        return;
    }
}

// Setting the pointer to null keeps the destructor from unregistering again and turns a later
// OnDataChanged into a no-op.
void CScrSummarySubRptView::ClosePageView() {
    if (m_collected) m_collected->RemoveObserver(this);
    m_collected = nullptr;
    CScrRptSectionPage::ClosePageView();
}

// ---- report views

CScrRptView::CScrRptView(QWidget* parent, const QRect& rect) : CMMView(parent, rect) {}

// Each of the three constructors sets just one report pointer and leaves the other two null. The
// methods below tell the kind of report by which pointer is set. The report is not owned and must
// outlive the view.
CScrRptDataView::CScrRptDataView(QWidget* parent, const QRect& rect, CScrRptData& report,
                                 const CScrRecTableList* tables, CScrCollectedData* data,
                                 const std::shared_ptr<CSampleLog>& log)
    : CScrRptView(parent, rect),
      m_dataReport(&report),
      m_tables(tables),
      m_collected(data),
      m_log(log),
      m_parent(parent) {}

CScrRptDataView::CScrRptDataView(QWidget* parent, const QRect& rect, CScrRptLog& report,
                                 const CScrRecTableList* tables, CScrCollectedData* data,
                                 const std::shared_ptr<CSampleLog>& log)
    : CScrRptView(parent, rect),
      m_logReport(&report),
      m_tables(tables),
      m_collected(data),
      m_log(log),
      m_parent(parent) {}

CScrRptDataView::CScrRptDataView(QWidget* parent, const QRect& rect, CScrRptSummary& report,
                                 const CScrRecTableList* tables, CScrCollectedData* data,
                                 const std::shared_ptr<CSampleLog>& log)
    : CScrRptView(parent, rect),
      m_summaryReport(&report),
      m_tables(tables),
      m_collected(data),
      m_log(log),
      m_parent(parent) {}

// The page must be detached from the recorded data before it is destroyed, so that data must still
// exist here. The qualified name states that this class's version runs, as virtual calls in a
// destructor do not reach derived classes.
CScrRptDataView::~CScrRptDataView() {
    CScrRptDataView::ClosePage();
}

// Lines are appended, so the selector must arrive empty for its indexes to match the page numbers
// ShowPage takes from it.
int CScrRptDataView::FillPageList(QComboBox* selector, int line) {
    if (!selector) return 0;
    int count = 0;
    if (m_dataReport) {
        count = m_dataReport->GetItemCount();
        for (uint16_t n = 0; n < m_dataReport->GetItemCount(); ++n)
            selector->addItem(m_dataReport->GetItem(n)->GetName().ToQString());
    } else if (m_summaryReport) {
        const auto& subReports = m_summaryReport->GetSubReports();
        count = static_cast<int>(subReports.size());
        for (const auto& sub : subReports) selector->addItem(sub->GetName().ToQString());
    } else if (m_logReport) {
        count = 1;
        selector->addItem(m_logReport->GetTitle().ToQString());
    }
    // A line past the end selects nothing: with three lines, 2 selects the last one and 3 becomes
    // -1. ShowPage then shows no page for a data or summary report.
    selector->setCurrentIndex(line < selector->count() ? line : -1);
    return count;
}

void CScrRptDataView::ShowPage(QComboBox* selector, QWidget* host) {
    if (!selector) return;
    const int s = selector->currentIndex();
    if (m_dataReport) {
        // The checks and the table lookup come before ClosePage, so a selection that cannot be
        // shown leaves the current page in place.
        if (s < 0 || s >= m_dataReport->GetItemCount() || !m_tables || !m_collected) return;
        const CScrRecTable* table = m_tables->Find(m_dataReport->GetTableName());
        if (!table) return;
        // The old page goes before the new one is made, so the host does not hold two page windows
        // at once.
        ClosePage();
        // Recorded tables are matched by position: the table's index in the script's list is also
        // its index in the collected data. Find has just succeeded for this name, so the index is
        // valid.
        CScrCollTableData& recorded =
            m_collected->GetTable(m_tables->IndexOf(m_dataReport->GetTableName()));
        // The empty rectangle is enough because the page window takes its geometry from the host.
        // An item without a view of its own gives a null page, which ClosePage and FitPage accept.
        m_page = m_dataReport->GetItem(static_cast<uint16_t>(s))
                     ->CreateView(m_parent.data(), host, QRect(), *table, recorded, m_log.lock());
    } else if (m_summaryReport) {
        const auto& subReports = m_summaryReport->GetSubReports();
        if (s < 0 || s >= static_cast<int>(subReports.size()) || !m_tables || !m_collected) return;
        // The page follows the table of the first variable that names one of the script's.
        const CScrRecTable* table = nullptr;
        // Each failed lookup writes null to table again, so it is null after the loop exactly when
        // no variable names a known table. If the first variable's table is unknown and the
        // second's is found, the second is used.
        for (const auto& v : m_summaryReport->GetVariables())
            if ((table = m_tables->Find(v->GetTableName())) != nullptr) break;
        if (!table) return;
        ClosePage();
        CScrCollTableData& recorded = m_collected->GetTable(m_tables->IndexOf(table->GetName()));
        m_page = subReports[static_cast<size_t>(s)]->CreateView(m_parent.data(), host, QRect(),
                                                                *table, recorded, m_log.lock());
    } else if (m_logReport) {
        // A log report has a single page, so the selected index is not checked and even -1 shows
        // it.
        ClosePage();
        m_page = std::make_unique<CScrRptLogView>(m_parent.data(), host, QRect(), *m_logReport,
                                                  m_log.lock());
    }
}

// ClosePageView stops the notifications and removes the window while the page is still whole; only
// then is the object destroyed.
void CScrRptDataView::ClosePage() {
    if (!m_page) return;
    m_page->ClosePageView();
    m_page.reset();
}

void CScrRptDataView::FitPage(int type, int width, int height) {
    if (m_page) m_page->FitToHost(type, width, height);
}

// ---- the reports' and items' views

std::unique_ptr<CScrRptView> CScrRpt::CreateView(QWidget* parent, const QRect& rect,
                                                 const CScrRecTableList* tables,
                                                 CScrCollectedData* data,
                                                 const std::shared_ptr<CSampleLog>& log) {
    (void)parent;
    (void)rect;
    (void)tables;
    (void)data;
    (void)log;
    // The default for a report kind that does not override this: it has no view, and callers must
    // expect null.
    return nullptr;
}

std::unique_ptr<CScrRptPageView> CScrRptItem::CreateView(QWidget* parent, QWidget* host,
                                                         const QRect& rect,
                                                         const CScrRecTable& table,
                                                         CScrCollTableData& data,
                                                         std::shared_ptr<CSampleLog> log) {
    (void)parent;
    (void)host;
    (void)rect;
    (void)table;
    (void)data;
    // The log arrives by value, so the reset gives up this share of it at once and not when the
    // call ends. The overrides below do the same, as their pages do not read the log.
    log.reset();
    return nullptr;
}

std::unique_ptr<CScrRptView> CScrRptData::CreateView(QWidget* parent, const QRect& rect,
                                                     const CScrRecTableList* tables,
                                                     CScrCollectedData* data,
                                                     const std::shared_ptr<CSampleLog>& log) {
    // The type of *this picks the matching CScrRptDataView constructor and so the kind of pages
    // the view offers.
    return std::make_unique<CScrRptDataView>(parent, rect, *this, tables, data, log);
}

std::unique_ptr<CScrRptView> CScrRptLog::CreateView(QWidget* parent, const QRect& rect,
                                                    const CScrRecTableList* tables,
                                                    CScrCollectedData* data,
                                                    const std::shared_ptr<CSampleLog>& log) {
    return std::make_unique<CScrRptDataView>(parent, rect, *this, tables, data, log);
}

std::unique_ptr<CScrRptView> CScrRptSummary::CreateView(QWidget* parent, const QRect& rect,
                                                        const CScrRecTableList* tables,
                                                        CScrCollectedData* data,
                                                        const std::shared_ptr<CSampleLog>& log) {
    return std::make_unique<CScrRptDataView>(parent, rect, *this, tables, data, log);
}

std::unique_ptr<CScrRptPageView> CScrSummarySubRpt::CreateView(QWidget* parent, QWidget* host,
                                                               const QRect& rect,
                                                               const CScrRecTable& table,
                                                               CScrCollTableData& data,
                                                               std::shared_ptr<CSampleLog> log) {
    log.reset();
    // Passes on the owner of the recorded table, the whole collection, because a sub-report's
    // formula can draw on more tables than the one it was opened with.
    return std::make_unique<CScrSummarySubRptView>(parent, host, rect, *this, table,
                                                   data.GetOwner());
}

std::unique_ptr<CScrRptPageView> CScrRptGraph::CreateView(QWidget* parent, QWidget* host,
                                                          const QRect& rect,
                                                          const CScrRecTable& table,
                                                          CScrCollTableData& data,
                                                          std::shared_ptr<CSampleLog> log) {
    log.reset();
    // The page keeps a reference to this item, so the item must not be deleted while its page
    // exists. The same holds for the item pages created below.
    return std::make_unique<CScrRptGraphView>(parent, host, rect, *this, table, data);
}

std::unique_ptr<CScrRptPageView> CScrRptHistogram::CreateView(QWidget* parent, QWidget* host,
                                                              const QRect& rect,
                                                              const CScrRecTable& table,
                                                              CScrCollTableData& data,
                                                              std::shared_ptr<CSampleLog> log) {
    log.reset();
    return std::make_unique<CScrRptHistogramView>(parent, host, rect, *this, table, data);
}

std::unique_ptr<CScrRptPageView> CScrRptTable::CreateView(QWidget* parent, QWidget* host,
                                                          const QRect& rect,
                                                          const CScrRecTable& table,
                                                          CScrCollTableData& data,
                                                          std::shared_ptr<CSampleLog> log) {
    log.reset();
    return std::make_unique<CScrRptTableView>(parent, host, rect, *this, table, data);
}

std::unique_ptr<CScrRptPageView> CScrRpt1DStat::CreateView(QWidget* parent, QWidget* host,
                                                           const QRect& rect,
                                                           const CScrRecTable& table,
                                                           CScrCollTableData& data,
                                                           std::shared_ptr<CSampleLog> log) {
    log.reset();
    return std::make_unique<CScrRpt1DStatView>(parent, host, rect, *this,
                                               CStr(u"SVT 1-D Stat Report Model"), table, data);
}

std::unique_ptr<CScrRptPageView> CScrRpt2DStat::CreateView(QWidget* parent, QWidget* host,
                                                           const QRect& rect,
                                                           const CScrRecTable& table,
                                                           CScrCollTableData& data,
                                                           std::shared_ptr<CSampleLog> log) {
    log.reset();
    return std::make_unique<CScrRpt2DStatView>(parent, host, rect, *this,
                                               CStr(u"SVT 2-D Stat Report Model"), table, data);
}
