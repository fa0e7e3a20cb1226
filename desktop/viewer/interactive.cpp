/*
 * Builds and runs up to four report pages in the quadrants of an editor form, all backed by one
 * private report model. The Add and Create calls set up a page window, its data and a hidden
 * message page for the quadrant. LayoutWindows then computes the split, decides whether the page
 * or its message is visible and moves everything, including loose controls of the form.
 * Recalculate refills pages through virtual hooks that derived editors override, and
 * OnRangeChanged passes range changes to ApplyRange. The position index 0 to 3 ties together the
 * per-quadrant arrays of windows, builders, graphs and flags.
 */
#include "desktop/viewer/interactive.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "desktop/ui/container.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/ui_env.h"

namespace {

// Page windows are children of the editor form and shared by the editor; whichever goes first,
// the window is deleted once.
template <typename T>
std::shared_ptr<T> SharedChildWindow(T* window) {
    // The guard turns null when the form destroys its child first, so the deleter then deletes a
    // null pointer, which does nothing. If the last shared_ptr goes first, the deleter destroys
    // the window and Qt takes it out of the form's children.
    QPointer<QWidget> guard(window);
    return std::shared_ptr<T>(window, [guard](T*) { delete guard.data(); });
}

// The frame measures the layout reads, once per run.
struct SInteractiveFrameMetrics {
    int verticalScrollWidth;
    int horizontalScrollHeight;
    int edgeHeight;
};

const SInteractiveFrameMetrics& InteractiveFrameMetrics() {
    // The first call needs a running QApplication, because the style is read there. The values
    // stay as they are if the style changes later.
    static const SInteractiveFrameMetrics metrics = [] {
        const QStyle* style = QApplication::style();
        // Qt has a single extent for both kinds of scroll bar, so it serves as the width of the
        // vertical one and the height of the horizontal one.
        const int scroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int edge = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        return SInteractiveFrameMetrics{scroll, scroll, edge};
    }();
    return metrics;
}

// kNoPosition is 4 and fails this test, so a results or second page that was never placed is
// skipped by the same check that guards the array accesses.
bool ValidPosition(int position) {
    return position >= 0 && position < 4;
}

// The position digit keeps the four message sections apart in the model, so CreateMessagePage can
// find the earlier section of the same quadrant by name.
CStr MessageSectionName(int position) {
    return CStr::FromQString(CStr::CStrFromResource(CInteractive::kTextMessage).ToQString() +
                             QString::number(position));
}

}  // namespace

CInteractive::CInteractive(QWidget* form, QSize templateExtent)
    : m_form(form), m_extent(templateExtent), m_model(std::make_unique<CReportModel>()) {}

// A template size with a negative side, such as a default QSize of -1 by -1, is raised to 0, so it
// sets no minimum in LayoutWindows.
CInteractive::CInteractive(Editor& form)
    : CInteractive(form.GetWnd(), form.GetTemplateSize().expandedTo(QSize(0, 0))) {
    m_editor = &form;
}

// Members go in reverse order of declaration: each window before the builder or graph it shows,
// and the model last. Keep that order in the class when adding members.
CInteractive::~CInteractive() = default;

// ---- pages

std::shared_ptr<CReportTypeWin> CInteractive::MakePageWindow(CReportTypeData* section,
                                                             const char* emptyName) {
    // Without a section the window takes the fallback name and has nothing attached.
    const QString name = section ? section->GetName().ToQString() : QString::fromLatin1(emptyName);
    auto window = SharedChildWindow(new CReportTypeWin(CReportTypeWin::kBodyPane, name, m_form));
    if (section) window->AttachSection(section);
    return window;
}

void CInteractive::CreateMessagePage(int position, const CStr& heading) {
    if (!ValidPosition(position)) return;
    const CStr name = MessageSectionName(position);
    // A second call for the same position replaces the page. The window and the builder were both
    // made on the old section, so they are dropped before the model removes it; the reverse order
    // would leave them referring to a removed section.
    if (CReportTypeData* old = FindSectionByName(name)) {
        m_messageWindows[static_cast<size_t>(position)].reset();
        m_messageBuilders[static_cast<size_t>(position)].reset();
        m_model->RemoveReportType(old);
    }
    CReportTypeData* section = m_model->AddReportType(name);
    auto builder = std::make_unique<COptionTableBuilder>(section, heading, 0, 450, *m_model);
    // A message is only read, so its table loses the interactive flag, while the results table
    // gets it set.
    if (CReportTableData* t = builder->GetTable())
        t->SetItemFlags(t->GetItemFlags() & ~CReportDataItemBase::kFlagInteractive);
    builder->SetLabelShare(0.2);
    m_messageBuilders[static_cast<size_t>(position)] = std::move(builder);
    auto window = MakePageWindow(section, "EmptyError");
    // The page waits hidden until ShowMessagePage. The flag below must agree with that, since
    // LayoutWindows sets visibility from it.
    window->hide();
    m_messageWindows[static_cast<size_t>(position)] = window;
    m_messageShown[static_cast<size_t>(position)] = false;
}

void CInteractive::CreateDefaultResultsPage(int position, double labelShare) {
    CreateResultsPage(position, labelShare, CStr::CStrFromResource(kTextResults));
}

void CInteractive::CreateResultsPage(int position, double labelShare, const CStr& heading) {
    // The quadrant gets its message page too, so that a message can later stand in for the
    // results.
    CreateMessagePage(position, heading);
    m_resultsPosition = position;
    CReportTypeData* section = m_model->AddReportType(heading);
    m_resultsBuilder = std::make_unique<COptionTableBuilder>(section, heading, 0, 450, *m_model);
    m_resultsBuilder->SetLabelShare(labelShare);
    if (CReportTableData* t = m_resultsBuilder->GetTable())
        t->SetItemFlags(t->GetItemFlags() | CReportDataItemBase::kFlagInteractive);
    m_resultsWindow = MakePageWindow(section, "EmptyTop");
}

void CInteractive::AddGraph(int position, bool live) {
    if (!ValidPosition(position)) return;
    // With live false, OnRangeChanged ignores intermediate changes for this position and applies
    // only the final one.
    m_live[static_cast<size_t>(position)] = live;
    m_graphs[static_cast<size_t>(position)] = std::make_shared<CReportGraphData>();
    m_graphWindows[static_cast<size_t>(position)] =
        SharedChildWindow(new CReportGraphWin(CStr(u"graph"), m_form));
    AttachGraph(position);
}

void CInteractive::AddRangeGraph(int position, bool live) {
    if (!ValidPosition(position)) return;
    m_live[static_cast<size_t>(position)] = live;
    m_graphs[static_cast<size_t>(position)] = std::make_shared<CReportGraphData>();
    // SetPickRange recognises this window type by a dynamic_cast; a window made by AddGraph holds
    // no range.
    m_graphWindows[static_cast<size_t>(position)] =
        SharedChildWindow<CReportGraphWin>(new CReportGraphRangeWin(CStr(u"graph"), m_form));
    AttachGraph(position);
}

// Both the graph and the window slot of the position must be filled before this runs, as they are
// dereferenced without a check.
void CInteractive::AttachGraph(int position) {
    CreateMessagePage(position, CStr::CStrFromResource(kTextMessage));
    CReportGraphData& g = *m_graphs[static_cast<size_t>(position)];
    // The flag is set before BuildGraph, so an override can still change it.
    MarkGraphInteractive(g);
    // This is a virtual call: when a graph is added from a derived class's constructor, it reaches
    // that class's override but not one in a class derived further. The graph's name is read
    // afterwards so that a name given in the override reaches the window.
    BuildGraph(position, *m_model, g);
    CReportGraphWin& w = *m_graphWindows[static_cast<size_t>(position)];
    w.setObjectName(g.GetName().ToQString());
    w.AttachItem(&g);
    w.AddContext(this);
    w.OnUpdate(kHintFullRefresh);
}

void CInteractive::MarkGraphInteractive(CReportGraphData& graph) {
    // With restricted users the graphs only display.
    uint8_t flags = graph.GetItemFlags();
    if (UiSettings().restrictUser)
        flags &= static_cast<uint8_t>(~CReportDataItemBase::kFlagInteractive);
    else
        flags |= CReportDataItemBase::kFlagInteractive;
    graph.SetItemFlags(flags);
}

void CInteractive::SetPickRange(int index, double low, double high) {
    if (!ValidPosition(index) || !m_graphWindows[static_cast<size_t>(index)]) return;
    CReportGraphWin* w = m_graphWindows[static_cast<size_t>(index)].get();
    // On a plain graph window the cast gives null, and the call only refreshes the window.
    if (auto* range = dynamic_cast<CReportGraphRangeWin*>(w))
        range->SetRange(low, high, this, index);
    w->OnUpdate(kHintFullRefresh);
    w->update();
}

int CInteractive::ShowMessagePage(const CStr& message, const CStr& heading, int position) {
    if (!ValidPosition(position)) return 0;
    const auto p = static_cast<size_t>(position);
    COptionTableBuilder* builder = m_messageBuilders[p].get();
    CReportTypeWin* window = m_messageWindows[p].get();
    // Returns 0 when CreateMessagePage has not prepared this position, and leaves the normal page
    // as it was.
    if (!builder || !window) return 0;
    m_messageShown[p] = true;
    builder->ClearRows();
    // An empty message still covers the page, with a blank title and one blank row.
    if (message.IsEmpty()) {
        builder->SetTitle(CStr());
        builder->AddRow(CStr(), CStr());
    } else {
        builder->SetTitle(heading);
        builder->AddRow(CStr::CStrFromResource(kTextMessage), message);
    }
    window->OnUpdate(kHintFullRefresh);
    window->OnUpdate(kHintItemsChanged);
    window->show();
    window->update();
    // Page and message occupy the same rectangle, so only one of them may be visible.
    if (QWidget* normal = GetPageWindow(position)) normal->hide();
    return 1;
}

int CInteractive::HideMessagePage(int position) {
    // If no message is shown, the call returns 0 and does not touch the visibility of the normal
    // page.
    if (!ValidPosition(position) || !m_messageShown[static_cast<size_t>(position)]) return 0;
    const auto p = static_cast<size_t>(position);
    m_messageShown[p] = false;
    if (m_messageWindows[p]) m_messageWindows[p]->hide();
    if (QWidget* normal = GetPageWindow(position)) {
        normal->show();
        normal->update();
    }
    return 1;
}

bool CInteractive::IsMessageShown(int position) const {
    return ValidPosition(position) && m_messageShown[static_cast<size_t>(position)];
}

QWidget* CInteractive::GetPageWindow(int position) const {
    // Both positions start as kNoPosition, so asking for position 4 before a results page exists
    // returns null.
    if (position == m_resultsPosition) return m_resultsWindow.get();
    if (position == m_secondPosition) return m_secondWindow.get();
    return GraphWindow(position);
}

CReportGraphWin* CInteractive::GraphWindow(int position) const {
    return ValidPosition(position) ? m_graphWindows[static_cast<size_t>(position)].get() : nullptr;
}

CReportGraphData* CInteractive::GraphItem(int position) const {
    return ValidPosition(position) ? m_graphs[static_cast<size_t>(position)].get() : nullptr;
}

CReportTypeData* CInteractive::FindSectionByName(const CStr& name) const {
    // Empty model slots are skipped, and the first section with the name wins.
    for (size_t i = 0; i < m_model->GetSectionCount(); ++i)
        if (CReportTypeData* s = m_model->GetSection(i); s && s->GetName() == name) return s;
    return nullptr;
}

// ---- layout

QRect CInteractive::MapToWindow(int position, int width, int height, int splitX, int splitY) const {
    // The form's scroll position is already in its children's coordinates here.
    QRect r;
    // Quadrants run 0 upper left, 1 upper right, 2 lower left, 3 lower right. Neighbours share an
    // edge value without overlapping: with splitX 640 and width 1000, quadrant 0 covers x 0 to 639
    // and quadrant 1 starts at 640 with width 360.
    switch (position) {
        case 0:
            r.setCoords(0, 0, splitX, splitY);
            break;
        case 1:
            r.setCoords(splitX, 0, width, splitY);
            break;
        case 2:
            r.setCoords(0, splitY, splitX, height);
            break;
        case 3:
            r.setCoords(splitX, splitY, width, height);
            break;
        default:
            return QRect();
    }
    // Windows coordinates: right and bottom are exclusive.
    return QRect(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top());
}

QWidget* CInteractive::FrameBarWindow() const {
    if (!m_editor || !m_editor->GetContainer()) return nullptr;
    CMMView* bar = m_editor->GetContainer()->ButtonBar();
    return bar ? bar->GetWnd() : nullptr;
}

QSize CInteractive::AvailableSize(int width, int height) const {
    // In a container the form gets the frame's client area less room for the button bar and the
    // status bar above it (twice the bar's height), and less its scroll bars or its edges.
    const QWidget* bar = FrameBarWindow();
    const QWidget* parent = m_form ? m_form->parentWidget() : nullptr;
    // Outside a container the caller's size is used as given; inside one it is ignored and the
    // frame is measured instead.
    if (!bar || !parent) return {width, height};
    const SInteractiveFrameMetrics& m = InteractiveFrameMetrics();
    const auto* scrolled = qobject_cast<const QAbstractScrollArea*>(m_form);
    const bool vertical = scrolled && scrolled->verticalScrollBar()->isVisible();
    const bool horizontal = scrolled && scrolled->horizontalScrollBar()->isVisible();
    const QRect client = parent->contentsRect();
    // For a client area of 1000 by 700, a bar 30 high, edges of 2 and no scroll bars, this gives
    // 1000 - 4 = 996 by 700 - 60 - 4 = 636.
    return {client.width() - (vertical ? m.verticalScrollWidth : 2 * m.edgeHeight),
            client.height() - 2 * bar->height() -
                (horizontal ? m.horizontalScrollHeight : 2 * m.edgeHeight)};
}

std::vector<SWindowPos> CInteractive::LayoutWindows(int width, int height,
                                                    std::array<QWidget*, 4> windows) {
    const QSize available = AvailableSize(width, height);
    const int w = std::max(available.width(), m_extent.width());
    const int h = std::max(available.height(), m_extent.height());
    // The shares are cut to whole percents before use, so 0.645 counts as 64. With the default
    // shares and an area of 1000 by 600, splitY is 300 and splitX is 640.
    int splitY = static_cast<int>(std::floor(m_verticalShare * 100)) * h / 100;
    int splitX = static_cast<int>(std::floor(m_horizontalShare * 100)) * w / 100;
    // The upper right holds the editor's form: it gets the room its controls need, or they would
    // lie over one another (and over the pages beside them). The left keeps a fifth.
    int rightMin = kMinRightWidth;
    if (windows[1]) {
        const QSize need = windows[1]->minimumSizeHint();
        rightMin = std::max(rightMin, std::min(need.width(), w * 4 / 5));
        // The upper row only grows, and leaves the lower row at least a fifth. With h 600 and
        // splitY 300, a needed height of 400 gives 400, and 550 is capped at 480.
        if (need.height() > splitY) splitY = std::min(need.height(), h * 4 / 5);
    }
    // With w 1000 and splitX 640 the right side would get 360, below the minimum of 450, so splitX
    // becomes 550.
    if (w - splitX < rightMin) splitX = w - rightMin;
    // The first layout only establishes the split: the form's controls already sit where its
    // template put them.
    const int dx = m_laidOut ? splitX - m_splitX : 0;
    const int dy = m_laidOut ? splitY - m_splitY : 0;
    // The new split is stored only after the differences are taken from the old one. Going from
    // splitX 800 to 960 gives dx 160 for the controls that follow it.
    m_laidOut = true;
    m_splitX = splitX;
    m_splitY = splitY;

    // Later assignments win: the default window fills only an empty lower right, then the results
    // page, the second page and finally a graph replace whatever the caller gave for their
    // quadrant.
    if (!windows[3])
        if (QWidget* d = GetDefaultWindow()) windows[3] = d;
    if (ValidPosition(m_resultsPosition))
        windows[static_cast<size_t>(m_resultsPosition)] = m_resultsWindow.get();
    if (ValidPosition(m_secondPosition))
        windows[static_cast<size_t>(m_secondPosition)] = m_secondWindow.get();
    for (size_t p = 0; p < 4; ++p)
        if (m_graphWindows[p]) windows[p] = m_graphWindows[p].get();
    // Visibility is set again on every layout from m_messageShown, so a window the caller passed
    // in is hidden while a message covers its quadrant.
    for (size_t p = 0; p < 4; ++p) {
        if (windows[p]) windows[p]->setVisible(!m_messageShown[p]);
        if (m_messageWindows[p]) m_messageWindows[p]->setVisible(m_messageShown[p]);
    }
    for (size_t p = 0; p < 4; ++p)
        if (m_fixed[p]) windows[p] = m_fixed[p];

    std::vector<SWindowPos> moves;
    // The page and its message get the same rectangle even when one is hidden, so showing or
    // hiding a message needs no new layout.
    for (int p = 0; p < 4; ++p) {
        const QRect r = MapToWindow(p, w, h, splitX, splitY);
        if (windows[static_cast<size_t>(p)]) moves.push_back({windows[static_cast<size_t>(p)], r});
        if (m_messageWindows[static_cast<size_t>(p)])
            moves.push_back({m_messageWindows[static_cast<size_t>(p)].get(), r});
    }
    // Without anchored controls only a horizontal shift matters, so a change of splitY alone moves
    // none of the form's other controls.
    if (dx != 0 || (!m_anchored.empty() && dy != 0)) {
        // Windows that already have a quadrant are collected first and left out below, or they
        // would get a second move that overrides the first.
        std::vector<QWidget*> paged;
        paged.reserve(moves.size());
        for (const SWindowPos& m : moves) paged.push_back(m.window);
        auto isPaged = [&](QWidget* c) {
            return std::find(paged.begin(), paged.end(), c) != paged.end();
        };
        // With no anchors registered, every other direct child of the form with a non-empty
        // geometry shifts sideways. Once one control is anchored, only anchored controls follow
        // the split.
        if (m_anchored.empty()) {
            if (m_form)
                for (QWidget* c : m_form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (!isPaged(c) && !c->geometry().isEmpty())
                        moves.push_back({c, c->geometry().translated(dx, 0)});
        } else {
            for (const auto& [c, mode] : m_anchored) {
                if (!c || isPaged(c) || c->geometry().isEmpty()) continue;
                moves.push_back(
                    {c, c->geometry().translated((mode & 1) ? dx : 0, (mode & 2) ? dy : 0)});
            }
        }
    }
    // Nothing has been moved until here, so the geometries read above are still those of the
    // previous layout, to which dx and dy refer.
    ApplyWindowPositions(moves);
    return moves;
}

void CInteractive::ApplyWindowPositions(const std::vector<SWindowPos>& moves) {
    // Rectangles are in form coordinates and setGeometry works relative to the parent, so the
    // windows should be direct children of the form.
    for (const SWindowPos& m : moves)
        if (m.window) m.window->setGeometry(m.rect);
}

// ---- calculation

void CInteractive::Recalculate() {
    if (ValidPosition(m_resultsPosition) && m_resultsBuilder) {
        // The fill hooks add rows, so the old ones are cleared first; otherwise each recalculation
        // would append to the last.
        m_resultsBuilder->ClearRows();
        FillResults(*m_resultsBuilder);
        if (m_resultsWindow) {
            m_resultsWindow->OnUpdate(kHintFullRefresh);
            m_resultsWindow->OnUpdate(kHintItemsChanged);
            m_resultsWindow->update();
        }
    }
    if (ValidPosition(m_secondPosition) && m_secondBuilder) {
        m_secondBuilder->ClearRows();
        FillSecondPage(*m_secondBuilder);
        if (m_secondWindow) {
            m_secondWindow->OnUpdate(kHintFullRefresh);
            m_secondWindow->OnUpdate(kHintItemsChanged);
            m_secondWindow->update();
        }
    }
    for (size_t p = 0; p < 4; ++p) {
        if (!m_graphWindows[p] || !m_graphs[p]) continue;
        // The ranges are saved after the fill so that they belong to the new graph data.
        FillGraph(static_cast<int>(p), *m_graphs[p]);
        axisrec::SaveGraphRanges(*m_graphs[p]);
        m_graphWindows[p]->update();
        m_graphWindows[p]->OnUpdate(kHintFullRefresh);
    }
    for (const auto& w : m_messageWindows)
        if (w) {
            w->OnUpdate(kHintFullRefresh);
            w->OnUpdate(kHintItemsChanged);
            w->update();
        }
}

void CInteractive::OnAllUnitsChanged() {
    // The second page is rebuilt first, because Recalculate then clears and refills its rows.
    if (ValidPosition(m_secondPosition) && m_secondBuilder && m_secondWindow)
        RebuildSecondPage(*m_secondBuilder);
    Recalculate();
}

void CInteractive::OnRangeChanged(int index, bool final, double low, double high) {
    // A final change is passed on even when the index lies outside 0 to 3; only intermediate
    // changes need a valid, live position.
    if (final || (ValidPosition(index) && m_live[static_cast<size_t>(index)]))
        ApplyRange(index, low, high);
}

int CInteractive::MarkPointsInRange(CRSGraphCurveData& curve, double low, double high) {
    return MarkPointsInRangeExcept(curve, low, high, {});
}

int CInteractive::MarkPointsInRangeExcept(CRSGraphCurveData& curve, double low, double high,
                                          const std::vector<uint16_t>& excluded) {
    // Column 0 holds the x values and column 4 the selection marks. A curve without x values is
    // left unchanged and gives 0.
    const CDataSetColumn* x = curve.GetColumn(0);
    if (!x || x->GetValueCount() == 0) return 0;
    CDataSetColumn* selection = curve.GetColumn(4);
    const bool own = selection != nullptr;
    // A curve without a selection column gets a new one from the model, attached only after it is
    // filled; an existing column is overwritten in place.
    if (!own) selection = m_model->NewColumn();
    std::vector<double> marks;
    const auto& xs = x->GetNumbers();
    for (size_t i = 0; i < x->GetValueCount(); ++i) {
        // A point without a stored number becomes NAN, which fails both comparisons and is marked
        // 0. An exclusion list shorter than the points excludes none of the rest.
        const double v = i < xs.size() ? xs[i] : NAN;
        const bool out = i < excluded.size() && excluded[i] != 0;
        marks.push_back(!out && low <= v && v <= high ? 1.0 : 0.0);
    }
    selection->Clear();
    selection->SetNumbers(marks);
    if (!own) curve.SetDataColumn(4, selection, 0);
    // The result counts all points, marked or not: x values 1, 2, 3 with range 2 to 3 and the
    // third excluded give marks 0, 1, 0 and the result 3.
    return static_cast<int>(marks.size());
}
