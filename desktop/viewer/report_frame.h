// The report frame: one report model shown as tabs of its sections, each tab's section in a
// header pane and a body pane with a bar between them, and a selector on the right to show, hide
// and remove sections, save, print and close. Every report reaches the screen, the printer or a
// file through SendReportToDestination.
#pragma once

#include <QString>
#include <QTabBar>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/records/file_spec.h"
#include "desktop/report/report_model.h"

class CReportDest;
class CReportFrame;
class CReportTypeWin;
class CRSPrintDlg;
class CSpreadsheetWriter;
class CRSysView;
class QListWidget;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QPushButton;

// What the main frame does for report frames: it parents them, keeps the list of open ones and
// shows a frame meant for the screen. The shell implements it.
class IReportFrameOwner {
public:
    virtual ~IReportFrameOwner() = default;
    virtual QWidget* ReportFrameParent() = 0;
    virtual void AddReportFrame(QWidget* frame) = 0;
    virtual void RemoveReportFrame(QWidget* frame) = 0;
    // Shows a frame on the screen (an MDI child in the main window); by default a window of its
    // own.
    virtual void ShowReportFrame(QWidget* frame);
};

enum EReportViewerIds : int {
    kSelectorTemplate = 1016,
    kCtlSelectorList = 1003,
    kCtlSelectorShow = 1004,
    kCtlSelectorRemove = 1005,
    kCtlSelectorHide = 1006,
    kCtlSelectorSaveAs = 1025,
    kCtlSelectorPrint = 1026,
    kCtlSelectorStyles = 1027,
    kCtlSelectorClose = 1028,
    kMsgSaveNote = 3077,
    kMsgCannotWrite = 1398,
    kCaptionReports = 3067,
    kCaptionOverview = 3074,
    kMsgNoReportInFile = 1568,
    kMsgReportWrittenTo = 3004,
    kMsgReportNotWritten = 2647,
};

// The tab strip over the sections; each tab carries its section (null for the overview tab).
class CRptTabCtrl : public QTabBar {
public:
    explicit CRptTabCtrl(QWidget* parent);
    // A position below 0 or past the tabs appends.
    int InsertTab(const QString& text, int position, CReportTypeData* data);
    int FindTab(const CReportTypeData* data) const;
    CReportTypeData* GetCurrentTabData() const;
    CReportTypeData* TabData(int index) const;
    void DeleteAllTabs();
    void SelectTabIndex(int index);
    bool SelectTabData(const CReportTypeData* data);
    std::function<void()> onTabChanged;

private:
    bool m_silent = false;
};

// The two panes of a section and the bar between them, whose place is kept as a fraction of the
// height in "rptsys.ini" beside the program.
class CRSysSplitterWnd : public QWidget {
public:
    static constexpr int kBarHeight = 5;
    explicit CRSysSplitterWnd(QWidget* parent);
    ~CRSysSplitterWnd() override;

    void ShowSection(CReportTypeData* section);
    void LayoutPanes();
    int BarTop() const;
    double Fraction() const { return m_fraction; }
    CReportTypeWin* HeaderPane() const { return m_header; }
    CReportTypeWin* BodyPane() const { return m_body; }
    // The end of a drag of the bar from one height to another.
    void DragBar(int fromY, int toY);

    static CStr ProfilePath();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    // The client size, at least 1 wide and 5 high.
    int Width() const;
    int Height() const;

    double m_fraction = 0.2;
    bool m_dragging = false;
    int m_dragY = 0;
    CReportTypeWin* m_header = nullptr;
    CReportTypeWin* m_body = nullptr;
};

class CRSysView : public QWidget {
public:
    enum ETabMode { kOverview = 0, kSections = 1 };

    explicit CRSysView(CReportFrame* frame);
    ~CRSysView() override;

    CReportModel& GetReportModel() const;
    void ShowOverview();
    void AddSectionTab(CReportTypeData* section);
    void SelectSectionTab(CReportTypeData* section);
    void RemoveSectionTab(CReportTypeData* section);
    void ShowSection(CReportTypeData* section);
    bool IsSectionDisplayed(const CReportTypeData* section) const;
    bool IsSectionShown(const CReportTypeData* section) const;
    int GetTabMode() const { return m_tabMode; }
    CRptTabCtrl* Tabs() const { return m_tabs; }
    CRSysSplitterWnd* Splitter() const { return m_splitter; }

    // Save As: asks for a file (the chooser can be replaced) and writes it.
    void SaveAs();
    // Writes the report in the format the file's extension names; false when nothing was
    // written (an extension of no format, or a file that could not be written).
    bool SaveToFile(const CFileSpec& file);
    // The print command: the print dialog chooses the sections, then they go to the printer.
    // Ignored while printing.
    void Print();
    // Runs the print dialog (modally by default); true when it was closed with OK.
    std::function<bool(CRSPrintDlg&)> runPrintDialog;
    // Every section on the printer, `copies` times in one job; false when nothing printed.
    bool PrintAll(QPrinter& printer, int copies);
    // Pages of the listed sections (by name) onto a paged device; the page count, 0 when
    // nothing was drawn.
    int PrintSections(QPagedPaintDevice& device, const std::vector<CStr>& names, int copies = 1,
                      int firstPage = 0, int lastPage = 0);

    bool ExportText(const QString& path, const std::vector<CStr>& names);
    bool ExportTabbed(const QString& path, const std::vector<CStr>& names);
    bool ExportXml(const QString& path);
    bool ExportPdf(const QString& path, const std::vector<CStr>& names);
    bool ExportSpreadsheet(const QString& path, const std::vector<CStr>& names);
    // The sections side by side, each from row 0, a column of "|" between two of them.
    void WriteSpreadsheet(CSpreadsheetWriter& writer, const std::vector<CStr>& names);

    // The file types Save As offers, in order.
    static QStringList SaveAsFilters();
    // Save As's file choice (a file dialog by default); empty: cancelled.
    std::function<QString(const QString& suggested, const QStringList& filters)> chooseFile;

private:
    void OnTabChanged();
    // The displayed section's header shows its place among the tabs ("Page 2" on the second),
    // so that no page on the screen claims to be the first one.
    void NumberDisplayedPage();
    std::vector<CReportTypeData*> SectionsByName(const std::vector<CStr>& names) const;
    std::vector<CStr> AllSectionNames() const;

    CReportFrame* m_frame;
    CRptTabCtrl* m_tabs;
    CRSysSplitterWnd* m_splitter = nullptr;
    int m_tabMode = kOverview;
    bool m_saveBusy = false;
    bool m_printing = false;
    bool m_inTabChange = false;
};

// The report selector docked on the right of a frame shown on the screen.
class CTBRptSel : public QWidget {
public:
    CTBRptSel(CReportModel& model, CReportFrame& frame);
    void Populate();
    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    // The confirmation of Remove (a question box by default).
    std::function<bool()> confirmRemove;

    void OnShow();
    void OnRemove();
    void OnHide();

protected:
    // The Delete key in the list removes, as the Remove button does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<CReportTypeData*> Selected() const;

    CReportModel& m_model;
    CReportFrame& m_frame;
    QListWidget* m_list;
};

class CReportFrame : public QWidget {
public:
    CReportFrame();
    ~CReportFrame() override;

    // Creates the view, the tabs and (not hidden) the selector; false, and nothing opened,
    // without a model.
    bool OpenReport(IReportFrameOwner* owner, std::shared_ptr<CReportModel> model, bool hidden);

    CReportModel* GetModel() const { return m_model.get(); }
    CRSysView* View() const { return m_view; }
    CTBRptSel* Selector() const { return m_selector; }
    int IsSectionShown(const CReportTypeData* section) const;
    void ShowSection(CReportTypeData* section);
    void HideSection(CReportTypeData* section);
    void RemoveSection(CReportTypeData* section);
    void ApplyDefaultStyles();
    const CStr& GetReportPath() const { return m_reportPath; }
    void SetReportPath(const CStr& path) { m_reportPath = path; }

protected:
    void closeEvent(QCloseEvent*) override;

private:
    CReportTypeData* Candidate(const CReportTypeData* section, bool showing) const;
    int IndexOf(const CReportTypeData* section) const;

    IReportFrameOwner* m_owner = nullptr;
    std::shared_ptr<CReportModel> m_model;
    CTBRptSel* m_selector = nullptr;
    CRSysView* m_view = nullptr;
    std::vector<int32_t> m_shown;
    CStr m_reportPath;
};

// The output file of a destination for a document: the destination's file resolved, a "*" in
// its name replaced by the document's name (from the "*" on), and the extension of its file type.
CFileSpec ReportOutputFile(const CReportDest& destination, const CFileSpec& document);

// A frame on the screen for a model, Save As suggesting `reportPath`; null without a model.
CReportFrame* ShowReportModel(IReportFrameOwner* owner, std::shared_ptr<CReportModel> model,
                              const CStr& reportPath);
// Opens a report file (".REP") in a frame on the screen; a file that cannot be read or holds no
// section is reported (message 1568 with its path) and opens nothing.
bool OpenReportFileInFrame(IReportFrameOwner* owner, const CStr& path);

// Shows a report frame as a window of its own (when no main window takes it).
void ShowReportFrameWindow(QWidget* frame);

// Opens a frame for the model and sends the report to the destination: the screen (the frame
// stays open), the printer with the destination's copies, or a file in the destination's format;
// a frame for the printer or a file stays hidden and closes itself after the output. False when
// the report did not open or its file could not be written (the user has been told).
bool SendReportToDestination(IReportFrameOwner* owner, std::shared_ptr<CReportModel> model,
                             const CReportDest& destination, const CFileSpec& document);

// The printer reports go to. Without a printer on the system Qt's printer writes a PDF file
// (in the temporary folder) instead; tests replace the whole printer.
void SetReportPrinterFactory(std::function<std::unique_ptr<QPrinter>()> factory);
std::unique_ptr<QPrinter> MakeReportPrinter();

// Pages of the sections onto a paged device as the viewer prints them: a whole-page window per
// section (a child of `parent`, which may be none) lays it out, pages are numbered across all the
// sections ("Page n of N" in each header), `copies` times over. The pages drawn; -1 when the
// device does not start (a file that cannot be written).
// Only the pages from `firstPage` to `lastPage` (counted from 1 over all sections) are drawn
// when a range is given; 0 and 0 draw every page.
int PrintReportSections(QPagedPaintDevice& device, const std::vector<CReportTypeData*>& sections,
                        int copies, QWidget* parent, int firstPage = 0, int lastPage = 0);
// The sections as a PDF file, A4 at the screen's resolution, page for page as printed. No
// section: nothing is written, and that is no failure. A file that cannot be written is logged
// (no box) and gives false with the logged text.
bool WriteReportSectionsPdf(const QString& path, const std::vector<CReportTypeData*>& sections,
                            const CStr& title, QWidget* parent, QString* error);
// Every section of the model as a PDF file, as WriteReportSectionsPdf writes it.
bool WriteReportModelPdf(CReportModel& model, const QString& path, QString* error);
// Makes every PDF the report library writes of a model (the batch commands' file destinations)
// come out as the viewer prints it.
void UseViewerPagesForReportPdf();
