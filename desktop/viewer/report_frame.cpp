/*
 * Builds and runs the report window: section tabs over a header pane and a body pane divided by a
 * draggable bar, with a selector list at the side. CReportFrame holds the model and a shown flag
 * for each section; selector commands change the flags and have CRSysView rebuild its tabs, and a
 * tab change makes the view replace its splitter with one for the chosen section.
 * SendReportToDestination uses the same frame and view, left hidden, for files and printers.
 * OpenReport must succeed before the view can be used. Tabs and list rows hold plain section
 * pointers, so they are rebuilt when a section is removed.
 */
#include "desktop/viewer/report_frame.h"

#include "desktop/viewer/report_export.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/report/report_dest.h"
#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/report_print_dlg.h"
#include "desktop/viewer/report_type_win.h"
#include "platform/desktop/dialog_template.h"

namespace {

QString ViewerText(unsigned id, const char* fallback) {
    const QString t = DialogText(static_cast<int>(id), fallback);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// View windows get ids from one counter for the whole program.
int g_nextViewId = 11000;

}  // namespace

void IReportFrameOwner::ShowReportFrame(QWidget* frame) {
    ShowReportFrameWindow(frame);
}

void ShowReportFrameWindow(QWidget* frame) {
    frame->show();
    frame->raise();
    frame->activateWindow();
}

// ---- CRptTabCtrl

CRptTabCtrl::CRptTabCtrl(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("Report Tab Control"));
    setExpanding(false);
    setDrawBase(true);
    connect(this, &QTabBar::currentChanged, this, [this](int) {
        if (!m_silent && onTabChanged) onTabChanged();
    });
}

int CRptTabCtrl::InsertTab(const QString& text, int position, CReportTypeData* data) {
    // QTabBar makes the first inserted tab current and emits currentChanged from within insertTab,
    // before setTabData has run. The flag keeps the view from acting on a tab whose section is not
    // yet attached.
    m_silent = true;
    // Callers pass -1 to append; a position at or past the end appends as well.
    if (position < 0 || position >= count()) position = count();
    const int at = insertTab(position, text);
    setTabData(at, QVariant::fromValue(static_cast<void*>(data)));
    m_silent = false;
    return at;
}

// Null stands both for an index out of range and for the overview tab, which is inserted with null
// data. OnTabChanged tells the cases apart by the tab mode and the tab count.
CReportTypeData* CRptTabCtrl::TabData(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return static_cast<CReportTypeData*>(tabData(index).value<void*>());
}

int CRptTabCtrl::FindTab(const CReportTypeData* data) const {
    for (int i = 0; i < count(); ++i)
        if (TabData(i) == data) return i;
    return -1;
}

CReportTypeData* CRptTabCtrl::GetCurrentTabData() const {
    return TabData(currentIndex());
}

// No callback is made, so the caller has to bring the displayed panes in line with the tabs
// itself, as ShowOverview does by building a new splitter.
void CRptTabCtrl::DeleteAllTabs() {
    m_silent = true;
    for (int i = count() - 1; i >= 0; --i) removeTab(i);
    m_silent = false;
}

// QTabBar emits nothing when the index is already current, so its signal is silenced and the
// callback is made by hand, once in either case. Selecting the current tab again therefore still
// rebuilds its page. Out-of-range indexes are clamped: with three tabs, 7 becomes 2.
void CRptTabCtrl::SelectTabIndex(int index) {
    m_silent = true;
    setCurrentIndex(std::clamp(index, 0, std::max(0, count() - 1)));
    m_silent = false;
    if (onTabChanged) onTabChanged();
}

bool CRptTabCtrl::SelectTabData(const CReportTypeData* data) {
    const int i = FindTab(data);
    if (i < 0) return false;
    SelectTabIndex(i);
    return true;
}

// ---- CRSysSplitterWnd

CStr CRSysSplitterWnd::ProfilePath() {
    const CStr folder = GetProgramFolder();
    return folder.IsEmpty() ? CStr(u"rptsys.ini") : folder + u"/rptsys.ini";
}

CRSysSplitterWnd::CRSysSplitterWnd(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CReportTypeWinFrame"));
    setCursor(Qt::SizeVerCursor);
    CProfileFile profile(ProfilePath());
    // An unreadable value gives 0; the value is taken as it stands.
    profile.ReadDouble(CStr(u"Settings"), CStr(u"SplitLoc"), m_fraction, 0.2);
}

CRSysSplitterWnd::~CRSysSplitterWnd() = default;

int CRSysSplitterWnd::Width() const {
    return std::max(1, width());
}

// Never less than the bar, so the height left for the panes, Height() - kBarHeight, cannot be
// negative in BarTop or in the layout.
int CRSysSplitterWnd::Height() const {
    return std::max(kBarHeight, height());
}

int CRSysSplitterWnd::BarTop() const {
    // With 500 pixels left beside the bar's own height and a fraction of 0.2, the bar starts at
    // 100.
    return static_cast<int>((Height() - kBarHeight) * m_fraction);
}

// Replaces both panes, also for a null section: the overview is a pair of panes without a section.
// The sizes are set before AttachSection, so the panes already have their place when they receive
// their content.
void CRSysSplitterWnd::ShowSection(CReportTypeData* section) {
    delete m_header;
    delete m_body;
    const QString name = section ? section->GetName().ToQString() : QString();
    m_header = new CReportTypeWin(CReportTypeWin::kHeaderPane,
                                  section ? name : QStringLiteral("EmptyTop"), this);
    m_body = new CReportTypeWin(CReportTypeWin::kBodyPane,
                                section ? name : QStringLiteral("EmprtBottom"), this);
    m_header->setCursor(Qt::ArrowCursor);
    m_body->setCursor(Qt::ArrowCursor);
    m_header->show();
    m_body->show();
    LayoutPanes();
    m_header->AttachSection(section);
    m_body->AttachSection(section);
}

void CRSysSplitterWnd::LayoutPanes() {
    const int y = BarTop();
    if (m_header) m_header->setGeometry(0, 0, Width(), y);
    if (m_body) {
        // The body starts one pixel above the bar's lower edge and is one pixel taller in return,
        // so it still ends at the window's bottom: y + kBarHeight - 1 plus Height() - y -
        // kBarHeight + 1 is Height().
        if (m_header)
            m_body->setGeometry(0, y + kBarHeight - 1, Width(), Height() - y - kBarHeight + 1);
        else
            m_body->setGeometry(0, 0, Width(), Height());
    }
}

void CRSysSplitterWnd::resizeEvent(QResizeEvent*) {
    LayoutPanes();
}

void CRSysSplitterWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, BarTop(), Width(), kBarHeight),
               m_header ? QColor(192, 192, 192) : QColor(Qt::white));
}

void CRSysSplitterWnd::mousePressEvent(QMouseEvent* e) {
    const int y = static_cast<int>(e->position().y());
    if (!m_dragging && y >= BarTop() && y <= BarTop() + kBarHeight) {
        m_dragging = true;
        m_dragY = y;
    }
}

void CRSysSplitterWnd::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_dragging) return;
    m_dragging = false;
    // The bar moves once, on release, by the distance between press and release, so it does not
    // matter where in the bar it was gripped.
    DragBar(m_dragY, static_cast<int>(e->position().y()));
}

void CRSysSplitterWnd::DragBar(int fromY, int toY) {
    // Too little height to divide: the drag is ignored.
    if (height() <= kBarHeight) return;
    // The distance is turned into a share of the height the panes divide: from 0.2, a drag of 50
    // pixels down with 500 to divide gives 0.3. The clamp keeps the bar inside the window when the
    // mouse is released outside it.
    m_fraction = std::clamp(m_fraction + static_cast<double>(toY - fromY) / (Height() - kBarHeight),
                            0.0, 1.0);
    update();
    LayoutPanes();
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", m_fraction);
    // Written at once because the view makes a new splitter for each section it shows, and the
    // constructor takes its fraction from this file. Without the write the bar would jump back on
    // the next tab change.
    CProfileFile profile(ProfilePath());
    profile.WriteString(CStr(u"Settings"), CStr(u"SplitLoc"),
                        CStr::FromQString(QString::fromLatin1(text)));
}

// ---- CRSysView

CRSysView::CRSysView(CReportFrame* frame) : QWidget(frame), m_frame(frame) {
    setObjectName(QStringLiteral("Report View"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new CRptTabCtrl(this);
    layout->addWidget(m_tabs);
    m_tabs->onTabChanged = [this] { OnTabChanged(); };
    ShowOverview();
}

CRSysView::~CRSysView() {
    // The tab bar is a child widget, destroyed by the QWidget base after this body has run. A tab
    // change signalled in that time must not call into a view that is already partly gone.
    m_tabs->onTabChanged = nullptr;
}

// Without a frame or model the callers get a shared, default-built model, so they can loop over
// its sections without a null check. It is never deleted and so stays valid while the program
// shuts down.
CReportModel& CRSysView::GetReportModel() const {
    if (m_frame && m_frame->GetModel()) return *m_frame->GetModel();
    static CReportModel* empty = new CReportModel;
    return *empty;
}

// The starting point for rebuilding the tabs: CReportFrame calls it before adding the shown
// sections again. It also frees the panes of the section displayed until now, which RemoveSection
// relies on. Deleting the splitter takes it out of the layout too.
void CRSysView::ShowOverview() {
    delete m_splitter;
    m_tabs->DeleteAllTabs();
    m_tabs->InsertTab(ViewerText(kCaptionOverview, "Overview"), -1, nullptr);
    m_splitter = new CRSysSplitterWnd(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_splitter, 1);
    m_splitter->ShowSection(nullptr);
    m_tabMode = kOverview;
}

// Adds a tab without displaying its section; SelectSectionTab does that. A null section, one that
// already has a tab or one that is not in the model is ignored.
void CRSysView::AddSectionTab(CReportTypeData* section) {
    CReportModel& model = GetReportModel();
    if (!section || m_tabs->FindTab(section) >= 0) return;
    int position = 0;
    bool found = false;
    for (size_t i = 0; i < model.GetSectionCount() && !found; ++i) {
        // Ends as the model index plus one. When sections are added in model order there are never
        // more tabs than that, so InsertTab appends: the third section gets position 3 with at
        // most two tabs present.
        ++position;
        found = model.GetSection(i) == section;
    }
    if (!found) return;
    if (m_tabMode == kOverview) {
        m_tabs->DeleteAllTabs();
        m_tabMode = kSections;
    }
    m_tabs->InsertTab(section->GetName().ToQString(), position, section);
    // An added tab can shift the index of the displayed one, so its page number is worked out
    // again.
    NumberDisplayedPage();
}

// Brings a section to the front, adding its tab when there is none. The search through the model
// compares pointers only, so a pointer the model does not hold is turned away before it is
// dereferenced.
void CRSysView::SelectSectionTab(CReportTypeData* section) {
    const CReportModel& model = GetReportModel();
    bool inModel = false;
    for (size_t i = 0; i < model.GetSectionCount(); ++i) inModel |= model.GetSection(i) == section;
    if (!section || !inModel) return;
    if (m_tabMode == kOverview) {
        m_tabs->DeleteAllTabs();
        m_tabMode = kSections;
    }
    if (!m_tabs->SelectTabData(section)) {
        m_tabs->InsertTab(section->GetName().ToQString(), -1, section);
        m_tabs->SelectTabData(section);
    }
    NumberDisplayedPage();
}

// Rebuilds the tabs from the frame's shown flags instead of taking one away, so the flag must be
// cleared before the call, as HideSection does. The first section still shown is displayed; when
// none is left, the overview stays.
void CRSysView::RemoveSectionTab(CReportTypeData* section) {
    const CReportModel& model = GetReportModel();
    ShowOverview();
    CReportTypeData* first = nullptr;
    for (size_t i = 0; i < model.GetSectionCount(); ++i) {
        CReportTypeData* s = model.GetSection(i);
        if (!IsSectionShown(s)) continue;
        AddSectionTab(s);
        if (!first) first = s;
    }
    (void)section;
    if (first) SelectSectionTab(first);
    NumberDisplayedPage();
}

void CRSysView::OnTabChanged() {
    // SelectTabIndex calls back into this method, and the guard makes such a nested call return at
    // once.
    if (m_inTabChange) return;
    m_inTabChange = true;
    CReportTypeData* data = m_tabs->GetCurrentTabData();
    if (data) {
        ShowSection(data);
    } else if (m_tabMode == kOverview || m_tabs->count() == 0) {
        // The overview tab carries no section: showing the overview again is all there is.
        if (m_tabs->count() == 0) ShowOverview();
    } else {
        m_tabs->SelectTabIndex(0);
    }
    m_inTabChange = false;
}

void CRSysView::ShowSection(CReportTypeData* section) {
    const CReportModel& model = GetReportModel();
    bool inModel = false;
    for (size_t i = 0; i < model.GetSectionCount(); ++i) inModel |= model.GetSection(i) == section;
    if (!section || !inModel) return;
    delete m_splitter;
    m_splitter = new CRSysSplitterWnd(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_splitter, 1);
    m_splitter->ShowSection(section);
    NumberDisplayedPage();
    // With the focus on the tab bar, the arrow keys go on moving between pages after the panes
    // were replaced.
    m_tabs->setFocus();
}

// The page number is the tab's place counted from 1: a section on the third tab gets 3. FindTab's
// -1, and the overview, give 0.
void CRSysView::NumberDisplayedPage() {
    CReportTypeWin* pane = m_splitter ? m_splitter->HeaderPane() : nullptr;
    if (!pane) return;
    const int tab =
        m_tabMode == kSections && pane->GetSection() ? m_tabs->FindTab(pane->GetSection()) : -1;
    pane->SetShownPageNumber(tab + 1);
}

bool CRSysView::IsSectionDisplayed(const CReportTypeData* section) const {
    if (!m_splitter) return section == nullptr;
    if (CReportTypeWin* h = m_splitter->HeaderPane()) return h->GetSection() == section;
    if (CReportTypeWin* b = m_splitter->BodyPane()) return b->GetSection() == section;
    return section == nullptr;
}

bool CRSysView::IsSectionShown(const CReportTypeData* section) const {
    return section && m_frame && m_frame->IsSectionShown(section) != 0;
}

QStringList CRSysView::SaveAsFilters() {
    // PDF is always written here (Qt's own PDF writer), so it is always offered, last.
    return {QStringLiteral("Report files (*.REP)"), QStringLiteral("Spreadsheets (*.XLS)"),
            QStringLiteral("XML files (*.XML)"), QStringLiteral("Text files (*.TXT)"),
            QStringLiteral("PDF files (*.PDF)")};
}

void CRSysView::SaveAs() {
    if (m_saveBusy) return;
    // The file dialog runs an event loop of its own, so a second Save As could start while the
    // first is still open.
    m_saveBusy = true;
    CFileSpec suggested(m_frame ? m_frame->GetReportPath() : CStr());
    // When the report's folder no longer exists the suggestion is dropped altogether, and the
    // dialog opens without a proposed name.
    if (!suggested.IsEmpty() && !suggested.DirectoryExists()) suggested = CFileSpec();
    if (!suggested.IsEmpty()) suggested.SetExtension(CStr(u".REP"));
    QString chosen;
    if (chooseFile) {
        chosen = chooseFile(suggested.GetFullPath().ToQString(), SaveAsFilters());
    } else {
        chosen = QFileDialog::getSaveFileName(this, QString(), suggested.GetFullPath().ToQString(),
                                              SaveAsFilters().join(QStringLiteral(";;")));
    }
    if (!chosen.isEmpty()) {
        CFileSpec file(CStr::FromQString(chosen));
        if (file.CanWrite(true)) {
            if (GetReportModel().HasSaveNote()) CLogMessage().PostNoteOnceId(kMsgSaveNote);
            SaveToFile(file);
        } else {
            CLogMessage().ShowWarning(FormatMessage(kMsgCannotWrite, file.GetFullPath()));
        }
    }
    m_saveBusy = false;
}

std::vector<CStr> CRSysView::AllSectionNames() const {
    std::vector<CStr> names;
    const CReportModel& model = GetReportModel();
    for (size_t i = 0; i < model.GetSectionCount(); ++i)
        if (const CReportTypeData* s = model.GetSection(i)) names.push_back(s->GetName());
    return names;
}

// Keeps the order of the names and leaves out those the model has no section for, so the result
// can be shorter than the list.
std::vector<CReportTypeData*> CRSysView::SectionsByName(const std::vector<CStr>& names) const {
    std::vector<CReportTypeData*> sections;
    for (const CStr& name : names)
        if (CReportTypeData* s = GetReportModel().FindSection(name)) sections.push_back(s);
    return sections;
}

// The extension alone chooses the writer, not the filter picked in the dialog. ECD is accepted
// here although SaveAsFilters does not offer it, and an unknown extension writes nothing and ends
// in the warning.
bool CRSysView::SaveToFile(const CFileSpec& file) {
    QWidget* main = window();
    // The earlier state is put back afterwards instead of plain true, so a window that was already
    // disabled stays so. Qt keeps override cursors on a stack, so no path may return between
    // setting the cursor and restoring it.
    const bool wasEnabled = main->isEnabled();
    if (main != this) main->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path = file.GetFullPath().ToQString();
    bool written = false;
    if (file.MatchesExtension(CStr(u"*.REP"))) {
        written = GetReportModel().SaveToPath(file.Native()) == EReportFileStatus::kOk;
    } else {
        const std::vector<CStr> names = AllSectionNames();
        if (file.MatchesExtension(CStr(u"*.XLS")))
            written = ExportSpreadsheet(path, names);
        else if (file.MatchesExtension(CStr(u"*.XML")))
            written = ExportXml(path);
        else if (file.MatchesExtension(CStr(u"*.TXT")))
            written = ExportText(path, names);
        else if (file.MatchesExtension(CStr(u"*.ECD")))
            written = ExportTabbed(path, names);
        else if (file.MatchesExtension(CStr(u"*.PDF")))
            written = ExportPdf(path, names);
    }
    QApplication::restoreOverrideCursor();
    if (main != this) main->setEnabled(wasEnabled);
    // Whoever sent the report here, the user learns that the file is not there.
    if (!written)
        CLogMessage().ShowWarning(FormatMessage(kMsgReportNotWritten, file.GetFullPath()));
    return written;
}

void CRSysView::Print() {
    if (m_printing || !m_frame) return;
    std::unique_ptr<QPrinter> printer =
        MakeReportPrinterBeside(m_frame->GetReportPath().ToQString());
    // The dialog works on this same printer object and may change both values, so they are noted
    // first. If the user switches from a real printer to PDF without naming a file, there is no
    // earlier name to fall back on and nothing is printed.
    const QPrinter::OutputFormat format = printer->outputFormat();
    const QString file = printer->outputFileName();
    CRSPrintDlg dlg(*m_frame, printer.get());
    const bool ok = runPrintDialog ? runPrintDialog(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok) return;
    // A file left unnamed by the dialog is the one offered to it.
    if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty()) {
        if (format != QPrinter::PdfFormat || file.isEmpty()) return;
        printer->setOutputFileName(file);
    }
    // A printer that makes its own copies gets the job once; otherwise each copy is drawn.
    const int copies = printer->supportsMultipleCopies() ? 1 : std::max(1, printer->copyCount());
    // Both stay 0 unless a page range was chosen. A range is made usable first: from 0 to 0
    // becomes 1 to 1, and from 4 to 2 becomes 4 to 4.
    int first = 0, last = 0;
    if (printer->printRange() == QPrinter::PageRange) {
        first = std::max(1, printer->fromPage());
        last = std::max(first, printer->toPage());
    }
    const int drawn = PrintSections(*printer, dlg.Chosen(), copies, first, last);
    // Printed to a file (no printer on this system, or the user's choice): say where it went.
    if (drawn > 0 && printer->outputFormat() == QPrinter::PdfFormat)
        CLogMessage().PostNote(
            FormatMessage(kMsgReportWrittenTo, CStr::FromQString(printer->outputFileName())));
}

// ---- CTBRptSel

CTBRptSel::CTBRptSel(CReportModel& model, CReportFrame& frame)
    : QWidget(&frame), m_model(model), m_frame(frame), m_list(new QListWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    SetControlId(m_list, kCtlSelectorList);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    struct SButton {
        int id;
        const char* text;
    } buttons[] = {
        {kCtlSelectorShow, "Show"},      {kCtlSelectorHide, "Hide"},
        {kCtlSelectorRemove, "Remove"},  {kCtlSelectorSaveAs, "Save As..."},
        {kCtlSelectorPrint, "Print..."}, {kCtlSelectorStyles, "Default styles..."},
        {kCtlSelectorClose, "Close"},
    };
    for (const SButton& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        SetControlId(button, b.id);
        layout->addWidget(button);
        // The id is copied into the handler because the button table is local to this constructor
        // and gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] {
            switch (id) {
                case kCtlSelectorShow:
                    OnShow();
                    break;
                case kCtlSelectorHide:
                    OnHide();
                    break;
                case kCtlSelectorRemove:
                    OnRemove();
                    break;
                case kCtlSelectorSaveAs:
                    if (m_frame.View()) m_frame.View()->SaveAs();
                    break;
                case kCtlSelectorPrint:
                    if (m_frame.View()) m_frame.View()->Print();
                    break;
                case kCtlSelectorStyles:
                    m_frame.ApplyDefaultStyles();
                    break;
                case kCtlSelectorClose:
                    // The close waits for the event loop, so the click is fully handled before the
                    // frame that contains the button goes away. The timer is bound to the frame
                    // and is dropped if the frame is destroyed first.
                    QTimer::singleShot(0, &m_frame, [f = &m_frame] { f->close(); });
                    break;
                default:
                    break;
            }
        });
    }
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnShow(); });
    // A plain click on one page shows it, as a click in a list of pages is expected to; a click
    // that extends the selection (Shift, Ctrl) only selects.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
        if (QApplication::keyboardModifiers() == Qt::NoModifier && Selected().size() == 1) OnShow();
    });
    // The filter sees key presses before the list does, which is how Delete reaches OnRemove.
    m_list->installEventFilter(this);
    Populate();
}

QPushButton* CTBRptSel::Button(int id) const {
    return qobject_cast<QPushButton*>(FindControl(this, id));
}

// Each row carries a plain pointer to its section, so this must run again after sections are
// removed. It also sets the Save As button anew: enabled only with at least one row and an
// unrestricted model.
void CTBRptSel::Populate() {
    m_list->clear();
    for (size_t i = 0; i < m_model.GetSectionCount(); ++i) {
        CReportTypeData* s = m_model.GetSection(i);
        auto* item = new QListWidgetItem(s->GetName().ToQString(), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s)));
    }
    if (QPushButton* save = Button(kCtlSelectorSaveAs))
        save->setEnabled(m_list->count() > 0 && !m_model.IsRestricted());
}

// The result follows the order of the list, not the order of clicking, so its front is the topmost
// selected row.
std::vector<CReportTypeData*> CTBRptSel::Selected() const {
    std::vector<CReportTypeData*> sections;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            sections.push_back(
                static_cast<CReportTypeData*>(m_list->item(i)->data(Qt::UserRole).value<void*>()));
    return sections;
}

bool CTBRptSel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CTBRptSel::OnShow() {
    const std::vector<CReportTypeData*> sections = Selected();
    if (sections.empty()) return;
    for (CReportTypeData* s : sections) m_frame.ShowSection(s);
    // Each ShowSection call picks a page to display by its own rule, so the topmost selected
    // section is brought to the front last.
    if (m_frame.View()) m_frame.View()->SelectSectionTab(sections.front());
}

void CTBRptSel::OnHide() {
    for (CReportTypeData* s : Selected()) m_frame.HideSection(s);
}

void CTBRptSel::OnRemove() {
    const std::vector<CReportTypeData*> sections = Selected();
    if (sections.empty()) return;
    // A set confirmRemove replaces the question box and its answer is taken instead.
    const bool ok = confirmRemove
                        ? confirmRemove()
                        : QMessageBox::question(this, QString(),
                                                QStringLiteral("Remove the selected "
                                                               "reports?")) == QMessageBox::Yes;
    if (!ok) return;
    for (CReportTypeData* s : sections) m_frame.RemoveSection(s);
    Populate();
}

// ---- CReportFrame

CReportFrame::CReportFrame() {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CReportFrame::~CReportFrame() {
    // The owner is set only when OpenReport was given one, and it must still exist when the frame
    // is destroyed.
    if (m_owner) m_owner->RemoveReportFrame(this);
}

// An opened frame frees itself through closing, on a later pass of the event loop, so that code
// still running on it can finish. Callers close such a frame and do not delete it.
void CReportFrame::closeEvent(QCloseEvent* e) {
    e->accept();
    deleteLater();
}

bool CReportFrame::OpenReport(IReportFrameOwner* owner, std::shared_ptr<CReportModel> model,
                              bool hidden) {
    if (!model) return false;
    m_model = std::move(model);
    if (owner) {
        setParent(owner->ReportFrameParent(), Qt::Window);
        m_owner = owner;
        owner->AddReportFrame(this);
    }
    setWindowTitle(hidden ? ViewerText(kCaptionReports, "Reports")
                          : m_model->GetTitle().ToQString());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new CRSysView(this);
    m_view->setProperty("ctrlId", ++g_nextViewId);
    layout->addWidget(m_view, 1);
    for (size_t i = 0; i < m_model->GetSectionCount(); ++i) {
        CReportTypeData* s = m_model->GetSection(i);
        for (size_t k = 0; k < s->GetItemCount(); ++k)
            if (auto* graph = dynamic_cast<CReportGraphData*>(s->GetItem(k)))
                axisrec::SaveGraphRanges(*graph);
        // m_shown runs parallel to the model's sections: the same index means the same section in
        // both. Whatever adds or removes a section has to change both, as RemoveSection does.
        m_shown.insert(m_shown.begin() + static_cast<std::ptrdiff_t>(i), 1);
        m_view->AddSectionTab(s);
    }
    // A hidden frame gets neither an opening page nor a selector; its view exists only to save or
    // print.
    if (!hidden) {
        // The window opens on the first page with results: a page that only lists what could
        // not be reported is opened on only when there is nothing else.
        CReportTypeData* opening = nullptr;
        for (size_t i = 0; i < m_model->GetSectionCount() && !opening; ++i)
            if (!m_model->GetSection(i)->IsErrorPage()) opening = m_model->GetSection(i);
        if (!opening && m_model->GetSectionCount() > 0) opening = m_model->GetSection(0);
        if (opening) m_view->SelectSectionTab(opening);
        m_selector = new CTBRptSel(*m_model, *this);
        // The pages get the room; the selector keeps to its buttons' width.
        m_selector->setMaximumWidth(220);
        layout->addWidget(m_selector);
        if (m_model->IsRestricted()) {
            m_selector->Button(kCtlSelectorSaveAs)->setEnabled(false);
            m_selector->Button(kCtlSelectorPrint)->setEnabled(false);
        }
    }
    return true;
}

int CReportFrame::IndexOf(const CReportTypeData* section) const {
    if (!m_model) return -1;
    for (size_t i = 0; i < m_model->GetSectionCount(); ++i)
        if (m_model->GetSection(i) == section) return static_cast<int>(i);
    return -1;
}

int CReportFrame::IsSectionShown(const CReportTypeData* section) const {
    const int i = IndexOf(section);
    if (i < 0 || static_cast<size_t>(i) >= m_shown.size()) return 0;
    return m_shown[static_cast<size_t>(i)];
}

// Picks the section to display after a change, before the change is made. Later matches overwrite
// earlier ones, so the last section not on display wins, unless the displayed one is the section
// itself and comes after it. With A, B, C and C displayed, hiding C goes A, B, then C's left
// neighbour B, and B is the answer. Hiding the only, displayed section gives null. The model and
// view must exist; the callers check that.
CReportTypeData* CReportFrame::Candidate(const CReportTypeData* section, bool showing) const {
    CReportTypeData* candidate =
        showing && m_model->GetSectionCount() > 0 ? m_model->GetSection(0) : nullptr;
    const size_t n = m_model->GetSectionCount();
    for (size_t i = 0; i < n; ++i) {
        CReportTypeData* s = m_model->GetSection(i);
        if (!m_view->IsSectionDisplayed(s)) {
            candidate = s;
        } else if (s == section) {
            if (i > 0)
                candidate = m_model->GetSection(i - 1);
            else if (n > 1)
                candidate = m_model->GetSection(i + 1);
        }
    }
    return candidate;
}

void CReportFrame::ShowSection(CReportTypeData* section) {
    const int i = IndexOf(section);
    if (i < 0 || !m_view) return;
    // Asked before ShowOverview, because the choice depends on which section the view displays
    // now.
    CReportTypeData* candidate = Candidate(section, true);
    m_view->ShowOverview();
    m_shown[static_cast<size_t>(i)] = 1;
    for (size_t k = 0; k < m_model->GetSectionCount(); ++k)
        if (m_shown[k]) m_view->AddSectionTab(m_model->GetSection(k));
    if (IsSectionShown(candidate)) m_view->SelectSectionTab(candidate);
}

void CReportFrame::HideSection(CReportTypeData* section) {
    const int i = IndexOf(section);
    if (i < 0 || !m_view) return;
    CReportTypeData* candidate = Candidate(section, false);
    // Cleared before RemoveSectionTab, which rebuilds the tabs from these flags.
    m_shown[static_cast<size_t>(i)] = 0;
    m_view->RemoveSectionTab(section);
    // RemoveSectionTab has already displayed the first section still shown; the candidate replaces
    // it. A null candidate counts as not shown and changes nothing.
    if (IsSectionShown(candidate)) m_view->SelectSectionTab(candidate);
}

void CReportFrame::RemoveSection(CReportTypeData* section) {
    if (!m_view || !m_model) return;
    // Comes first so that no tab or pane still refers to the section when the model removes it.
    m_view->ShowOverview();
    const int i = IndexOf(section);
    if (i < 0) return;
    // The flag goes together with the section, at the index found before the model shrinks;
    // otherwise the flags of the later sections would each be off by one.
    m_shown.erase(m_shown.begin() + i);
    m_model->RemoveReportType(section);
    bool first = true;
    for (size_t k = 0; k < m_model->GetSectionCount(); ++k) {
        if (!m_shown[k]) continue;
        m_view->AddSectionTab(m_model->GetSection(k));
        if (first) m_view->SelectSectionTab(m_model->GetSection(k));
        first = false;
    }
}

void CReportFrame::ApplyDefaultStyles() {
    RunDefaultStyleDialog(this);
    // The page windows are built again, so that they draw with the styles as they are now.
    if (!m_view || !m_model) return;
    for (size_t k = 0; k < m_model->GetSectionCount(); ++k) {
        CReportTypeData* s = m_model->GetSection(k);
        // On the overview no section matches, so nothing is rebuilt.
        if (m_view->IsSectionDisplayed(s)) {
            m_view->ShowSection(s);
            break;
        }
    }
}

// ---- destinations

CFileSpec ReportOutputFile(const CReportDest& destination, const CFileSpec& document) {
    CFileSpec out;
    out.ResolveRelative(destination.GetFile());
    const std::u16string name = out.GetStem().Text();
    const size_t star = name.find(u'*');
    // The document's name takes the place of the star and of what follows it: "run*x" with a
    // document named "blank" gives "runblank".
    if (star != std::u16string::npos) out.SetStem(CStr(name.substr(0, star)) + document.GetStem());
    // SaveToFile goes by the extension, so setting it here is what makes the destination's format
    // take effect.
    switch (destination.fileFormat) {
        case 0:
            out.SetExtension(CStr(u".REP"));
            break;
        case 1:
            out.SetExtension(CStr(u".XLS"));
            break;
        case 2:
            out.SetExtension(CStr(u".XML"));
            break;
        case 3:
            out.SetExtension(CStr(u".PDF"));
            break;
        case 4:
            out.SetExtension(CStr(u".TXT"));
            break;
        case 6:
            out.SetExtension(CStr(u".ECD"));
            break;
        default:
            break;  // the destination's own extension chooses the format
    }
    return out;
}

bool SendReportToDestination(IReportFrameOwner* owner, std::shared_ptr<CReportModel> model,
                             const CReportDest& destination, const CFileSpec& document) {
    auto* frame = new CReportFrame;
    const bool hidden = destination.kind != CReportDest::kScreen;
    if (!frame->OpenReport(owner, std::move(model), hidden)) {
        // OpenReport refuses only a missing model, before it registers with the owner, so the
        // frame can be deleted directly.
        delete frame;
        return false;
    }
    // After the frame has opened, only a file that could not be written turns this false; a
    // printer destination with 0 copies prints nothing and still counts as delivered.
    bool delivered = true;
    CFileSpec out = ReportOutputFile(destination, document);
    if (destination.kind == CReportDest::kPrinter) {
        if (destination.copies > 0) {
            std::unique_ptr<QPrinter> printer =
                MakeReportPrinterBeside(document.GetFullPath().ToQString());
            // Without a printer the pages went to a file: the user is told where.
            if (frame->View()->PrintAll(*printer, destination.copies) &&
                printer->outputFormat() == QPrinter::PdfFormat)
                CLogMessage().PostNote(FormatMessage(kMsgReportWrittenTo,
                                                     CStr::FromQString(printer->outputFileName())));
        }
    } else if (destination.kind == CReportDest::kFile) {
        if (destination.fileFormat == 0 && frame->GetModel()->HasSaveNote())
            CLogMessage().PostNoteOnceId(kMsgSaveNote);
        delivered = frame->View()->SaveToFile(out);
    }
    if (hidden) {
        // Closing leads to closeEvent, which deletes the frame, so a hidden frame lasts until the
        // event loop runs again.
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
        return delivered;
    }
    // Whatever the destination's format, the frame remembers a .REP path, which SaveAs later
    // offers as its suggestion.
    out.SetExtension(CStr(u".REP"));
    frame->SetReportPath(out.GetFullPath());
    if (owner)
        owner->ShowReportFrame(frame);
    else
        ShowReportFrameWindow(frame);
    return delivered;
}

CReportFrame* ShowReportModel(IReportFrameOwner* owner, std::shared_ptr<CReportModel> model,
                              const CStr& reportPath) {
    auto* frame = new CReportFrame;
    if (!frame->OpenReport(owner, std::move(model), false)) {
        delete frame;
        return nullptr;
    }
    frame->SetReportPath(reportPath);
    if (owner)
        owner->ShowReportFrame(frame);
    else
        ShowReportFrameWindow(frame);
    // The returned frame deletes itself once closed, so the pointer is good only until then.
    return frame;
}

bool OpenReportFileInFrame(IReportFrameOwner* owner, const CStr& path) {
    auto model = std::make_shared<CReportModel>();
    // A file that loads but holds no section is treated like one that cannot be read, so no empty
    // window opens.
    if (model->LoadFromPath(path.ToUtf8()) != EReportFileStatus::kOk ||
        model->GetSectionCount() == 0) {
        CLogMessage().ShowWarning(FormatMessage(kMsgNoReportInFile, path));
        return false;
    }
    return ShowReportModel(owner, std::move(model), path) != nullptr;
}
