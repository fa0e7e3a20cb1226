// The on-screen views of the script reports. A report's view is a frame of pages that the window
// hosting it lists in a page selector of its own: a data report has one page per item, a log
// report one page with the sample log. The page on show is a live view: it fills the host
// window's client area and follows what the run records.
#pragma once

#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "desktop/report/table_builder.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/ui/views.h"
#include "desktop/viewer/report_type_win.h"

class CReportGraphData;
class CReportModel;
class CReportTypeData;
class CSampleLog;
class CScrRecTable;
class CScrRecTableList;
class CScrRpt1DStat;
class CScrRpt2DStat;
class CScrRptData;
class CScrRptGraph;
class CScrRptHistogram;
class CScrRptLog;
class CScrRptSummary;
class CScrRptTable;
class CScrSummarySubRpt;
class QComboBox;

// A page of a report's view. The drawing view itself stays out of sight; what the user sees is
// its report page window, a child of the host window.
class CScrRptPageView : public CMMDrawView {
public:
    CScrRptPageView(QWidget* parent, const QRect& rect);
    void Draw(CDC& dc) override { (void)dc; }
    // The host changed size: the page fills its client area again.
    virtual void FitToHost(int type, int width, int height) {
        (void)type;
        (void)width;
        (void)height;
    }
    // Stops following its data and destroys its page window.
    virtual void ClosePageView() {}
    // The page window (null before it is made and once the page is closed).
    virtual QWidget* GetPageWindow() const { return nullptr; }
};

// A page that shows one section of a report model of its own.
class CScrRptSectionPage : public CScrRptPageView {
public:
    CScrRptSectionPage(QWidget* parent, QWidget* host, const QRect& rect, const CStr& modelTitle);
    ~CScrRptSectionPage() override;
    CScrRptSectionPage(const CScrRptSectionPage&) = delete;
    CScrRptSectionPage& operator=(const CScrRptSectionPage&) = delete;

    void FitToHost(int type, int width, int height) override;
    void ClosePageView() override;
    QWidget* GetPageWindow() const override;
    CReportTypeWin* GetSectionWindow() const { return m_pageWnd.data(); }
    CReportModel& Model() { return *m_model; }
    CReportTypeData* Section() const { return m_section; }

protected:
    // Adds the section the page shows.
    CReportTypeData* AddSection(const CStr& name);
    // Creates the page window over the section in the host, at its client area.
    void ShowSection(const CStr& title);
    // Tells the page window its items changed (with a full refresh first when asked).
    void Refresh(bool full);

    QPointer<QWidget> m_host;
    std::unique_ptr<CReportModel> m_model;
    CReportTypeData* m_section = nullptr;
    QPointer<CReportTypeWin> m_pageWnd;
};

// A section page that follows one recorded table: refilled whenever points are added.
class CScrRptLivePage : public CScrRptSectionPage, public CScrCollTableDataNotify {
public:
    CScrRptLivePage(QWidget* parent, QWidget* host, const QRect& rect, const CStr& modelTitle,
                    const CScrRecTable& table, CScrCollTableData& data);
    ~CScrRptLivePage() override;
    CScrRptLivePage(const CScrRptLivePage&) = delete;
    CScrRptLivePage& operator=(const CScrRptLivePage&) = delete;

    void OnDataChanged() override;
    void ClosePageView() override;

protected:
    // Registers with the recorded table and fills the page when it already holds points.
    void Follow();
    // Fills the page's item from every recorded point.
    virtual void Fill() = 0;

    const CScrRecTable& m_table;
    CScrCollTableData* m_data;
};

class CScrRptGraphView : public CScrRptLivePage {
public:
    CScrRptGraphView(QWidget* parent, QWidget* host, const QRect& rect, const CScrRptGraph& graph,
                     const CScrRecTable& table, CScrCollTableData& data);
    ~CScrRptGraphView() override;
    CScrRptGraphView(const CScrRptGraphView&) = delete;
    CScrRptGraphView& operator=(const CScrRptGraphView&) = delete;
    // A graph's window reaches a little past the host's client area, over its frame.
    void FitToHost(int type, int width, int height) override;
    CReportGraphData* GetGraph() const { return m_graph; }

protected:
    void Fill() override;

private:
    const CScrRptGraph& m_item;
    CReportGraphData* m_graph = nullptr;
};

class CScrRptHistogramView : public CScrRptLivePage {
public:
    CScrRptHistogramView(QWidget* parent, QWidget* host, const QRect& rect,
                         const CScrRptHistogram& histogram, const CScrRecTable& table,
                         CScrCollTableData& data);
    ~CScrRptHistogramView() override;
    CScrRptHistogramView(const CScrRptHistogramView&) = delete;
    CScrRptHistogramView& operator=(const CScrRptHistogramView&) = delete;
    // A graph's window reaches a little past the host's client area, over its frame.
    void FitToHost(int type, int width, int height) override;
    CReportGraphData* GetGraph() const { return m_graph; }

protected:
    void Fill() override;

private:
    const CScrRptHistogram& m_item;
    CReportGraphData* m_graph = nullptr;
};

class CScrRptTableView : public CScrRptLivePage {
public:
    CScrRptTableView(QWidget* parent, QWidget* host, const QRect& rect, const CScrRptTable& options,
                     const CScrRecTable& table, CScrCollTableData& data);
    ~CScrRptTableView() override;
    CScrRptTableView(const CScrRptTableView&) = delete;
    CScrRptTableView& operator=(const CScrRptTableView&) = delete;
    CReportTableData* GetTable() const { return m_builder ? m_builder->GetTable() : nullptr; }

protected:
    void Fill() override;

private:
    const CScrRptTable& m_item;
    std::optional<CTabularTableBuilder> m_builder;
};

// The page of a 1-D or a 2-D statistics item: its option table of results.
template <typename TItem>
class CScrRptStatView : public CScrRptLivePage {
public:
    CScrRptStatView(QWidget* parent, QWidget* host, const QRect& rect, const TItem& item,
                    const CStr& modelTitle, const CScrRecTable& table, CScrCollTableData& data);
    ~CScrRptStatView() override;
    CScrRptStatView(const CScrRptStatView&) = delete;
    CScrRptStatView& operator=(const CScrRptStatView&) = delete;
    CReportTableData* GetTable() const { return m_builder ? m_builder->GetTable() : nullptr; }

protected:
    void Fill() override;

private:
    const TItem& m_item;
    std::optional<COptionTableBuilder> m_builder;
};
using CScrRpt1DStatView = CScrRptStatView<CScrRpt1DStat>;
using CScrRpt2DStatView = CScrRptStatView<CScrRpt2DStat>;

// The log report's page: the sample log as a table, refilled whenever the log changes. The view
// never keeps the log alive; once it is gone the page stays as it was.
class CScrRptLogView : public CScrRptSectionPage {
public:
    CScrRptLogView(QWidget* parent, QWidget* host, const QRect& rect, const CScrRptLog& report,
                   const std::shared_ptr<CSampleLog>& log);
    ~CScrRptLogView() override;
    CScrRptLogView(const CScrRptLogView&) = delete;
    CScrRptLogView& operator=(const CScrRptLogView&) = delete;

    void OnLogChanged();
    void ClosePageView() override;
    CReportTableData* GetTable() const { return m_builder ? m_builder->GetTable() : nullptr; }

private:
    // Stops listening to the log (when it is still there).
    void Unfollow();

    std::weak_ptr<CSampleLog> m_log;
    uint32_t m_logKey = 0;
    std::optional<CTabularTableBuilder> m_builder;
};

// The page of a summary's sub-report: its result table, computed again whenever the run stores
// new points in any table.
class CScrSummarySubRptView : public CScrRptSectionPage, public CScrCollDataNotify {
public:
    CScrSummarySubRptView(QWidget* parent, QWidget* host, const QRect& rect,
                          const CScrSummarySubRpt& subReport, const CScrRecTable& table,
                          CScrCollectedData* data);
    ~CScrSummarySubRptView() override;
    CScrSummarySubRptView(const CScrSummarySubRptView&) = delete;
    CScrSummarySubRptView& operator=(const CScrSummarySubRptView&) = delete;

    void OnDataChanged() override;
    void ClosePageView() override;
    CReportTableData* GetTable() const { return m_builder ? m_builder->GetTable() : nullptr; }

private:
    const CScrSummarySubRpt& m_item;
    const CScrRecTable& m_table;
    CScrCollectedData* m_collected;
    std::optional<COptionTableBuilder> m_builder;
};

// The view of a report: a frame of pages that a host window lists in its page selector.
class CScrRptView : public CMMView {
public:
    CScrRptView(QWidget* parent, const QRect& rect);

    virtual bool HasPages() const { return false; }
    // Fills the selector with one line per page and selects `line`; answers the page count.
    virtual int FillPageList(QComboBox* selector, int line) {
        (void)selector;
        (void)line;
        return 0;
    }
    // Shows the page of the selector's current line in the host window.
    virtual void ShowPage(QComboBox* selector, QWidget* host) {
        (void)selector;
        (void)host;
    }
    virtual void ClosePage() {}
    virtual void FitPage(int type, int width, int height) {
        (void)type;
        (void)width;
        (void)height;
    }
};

// The view of a data report (one page per item), a summary report (one page per sub-report) or a
// log report (one page).
class CScrRptDataView : public CScrRptView {
public:
    CScrRptDataView(QWidget* parent, const QRect& rect, CScrRptData& report,
                    const CScrRecTableList* tables, CScrCollectedData* data,
                    const std::shared_ptr<CSampleLog>& log);
    CScrRptDataView(QWidget* parent, const QRect& rect, CScrRptLog& report,
                    const CScrRecTableList* tables, CScrCollectedData* data,
                    const std::shared_ptr<CSampleLog>& log);
    CScrRptDataView(QWidget* parent, const QRect& rect, CScrRptSummary& report,
                    const CScrRecTableList* tables, CScrCollectedData* data,
                    const std::shared_ptr<CSampleLog>& log);
    ~CScrRptDataView() override;
    CScrRptDataView(const CScrRptDataView&) = delete;
    CScrRptDataView& operator=(const CScrRptDataView&) = delete;

    bool HasPages() const override { return true; }
    int FillPageList(QComboBox* selector, int line) override;
    void ShowPage(QComboBox* selector, QWidget* host) override;
    void ClosePage() override;
    void FitPage(int type, int width, int height) override;

    CScrRptPageView* GetPage() const { return m_page.get(); }

private:
    CScrRptLog* m_logReport = nullptr;
    CScrRptData* m_dataReport = nullptr;
    CScrRptSummary* m_summaryReport = nullptr;
    const CScrRecTableList* m_tables;
    CScrCollectedData* m_collected;
    std::weak_ptr<CSampleLog> m_log;
    QPointer<QWidget> m_parent;
    std::unique_ptr<CScrRptPageView> m_page;
};
