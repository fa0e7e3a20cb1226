// The report model's lists, observer hints and item operations.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "desktop/report/report_model.h"

namespace {

// Items of differing classes share the CReportDataItemBase view type, so this one recorder serves
// text and graph items alike. Hints are kept in arrival order, repeats included, so comparing the
// whole vector checks number, order and value at once.
struct SRecordingView : CLinkView<CReportDataItemBase> {
    std::vector<unsigned long> hints;
    void OnUpdate(unsigned long hint) override { hints.push_back(hint); }
};

// Sections are a different model class from items, so they need a view typed on CReportTypeData;
// the recording is the same.
struct SSectionView : CLinkView<CReportTypeData> {
    std::vector<unsigned long> hints;
    void OnUpdate(unsigned long hint) override { hints.push_back(hint); }
};

TEST(ReportLink, HeldHintsAreQueuedOnceEachAndDeliveredInOrder) {
    CReportTextData item;
    SRecordingView view;
    view.Attach(item);
    item.BeginUpdate();
    item.NotifyViews(3);
    item.NotifyViews(3);
    item.NotifyViews(1);
    EXPECT_TRUE(view.hints.empty());
    item.EndUpdate();
    // Three notifications went in as 3, 3, 1. The second 3 finds itself already queued and adds
    // nothing, and delivery keeps the order of first arrival, not numeric order.
    EXPECT_EQ(view.hints, (std::vector<unsigned long>{3, 1}));
    EXPECT_TRUE(item.GetQueuedHints().empty());
}

TEST(ReportLink, HintZeroReplacesTheQueueAndAbsorbsLaterHints) {
    CReportTextData item;
    SRecordingView view;
    view.Attach(item);
    item.BeginUpdate();
    item.NotifyViews(4);
    item.NotifyViews(0);
    item.NotifyViews(2);
    // The queue goes from {4} to {0} and stays {0} when 2 arrives, so the view gets a single hint
    // at release.
    EXPECT_EQ(item.GetQueuedHints(), (std::vector<unsigned long>{0}));
    item.EndUpdate();
    EXPECT_EQ(view.hints, (std::vector<unsigned long>{0}));
}

TEST(ReportLink, WithoutViewsHintsAreDroppedAndEndUpdateNeverGoesNegative) {
    CReportTextData item;
    item.BeginUpdate();
    item.NotifyViews(3);
    // The hold alone does not fill the queue: with no view attached, the 3 is dropped at once and
    // not kept for a view that might attach later.
    EXPECT_TRUE(item.GetQueuedHints().empty());
    item.EndUpdate();
    // This second call has no matching BeginUpdate; the count stays at 0, so a later hold still
    // starts from a correct base.
    item.EndUpdate();
    EXPECT_EQ(item.GetHoldCount(), 0);
}

TEST(ReportLink, DeletingTheModelDetachesItsViews) {
    SRecordingView view;
    {
        // The inner scope makes the item die before the view, the reverse of plain declaration
        // order.
        CReportTextData item;
        view.Attach(item);
        EXPECT_EQ(item.GetViewCount(), 1u);
    }
    EXPECT_EQ(view.GetModel(), nullptr);
    // And a view that goes first leaves no dangling entry behind.
    CReportTextData item;
    {
        SRecordingView v2;
        v2.Attach(item);
    }
    EXPECT_EQ(item.GetViewCount(), 0u);
}

TEST(ReportLink, GraphViewsAlwaysGetAFullRefresh) {
    CReportGraphData graph;
    SRecordingView view;
    view.Attach(graph);
    // On a text item a move sends hint 1; the graph turns it into 5. Adding a curve without
    // points, with null arrays and counts of 0, sends 5 as well.
    graph.MoveTo(5, 5, true);
    graph.AddCurve(CStr(u"c"), nullptr, 0, nullptr, 0);
    EXPECT_EQ(view.hints, (std::vector<unsigned long>{5, 5}));
}

TEST(ReportModel, SectionNamesAreUniqueAndColumnIdsFillGaps) {
    CReportModel model;
    CReportTypeData* first = model.AddReportType(CStr(u"BET"));
    first->AddText();
    // The name is already present, so the count stays at 1, yet the section found afterwards has
    // no items. The earlier section's text is gone, which is why `first` is not used past this
    // point.
    model.AddReportType(CStr(u"BET"));
    EXPECT_EQ(model.GetSectionCount(), 1u);
    EXPECT_EQ(model.GetSection(0)->GetItemCount(), 0u);

    for (int i = 0; i < 4; ++i) model.AddDataSetColumn();
    auto& nodes = model.GetColumns().Nodes();
    nodes.erase(nodes.begin() + 2);  // ids 0, 1, 3 remain
    EXPECT_EQ(model.GetFreeColumnId(), 2u);
    // Asking for the free id does not reserve it: the column added next gets the same 2, the
    // lowest gap, and not 4.
    EXPECT_EQ(model.AddDataSetColumn()->Get()->GetId(), 2u);
}

TEST(ReportModel, SectionAddSendsHintZeroAndRecordsTheHeader) {
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    SSectionView view;
    view.Attach(*s);
    s->AddText();
    CReportHeaderData* h = s->AddHeader();
    EXPECT_EQ(view.hints, (std::vector<unsigned long>{0, 0}));
    EXPECT_EQ(s->GetHeader(), h);
}

TEST(ReportModel, SortItemsPutsHeadersFirstThenByTopKeepingTies) {
    CReportTypeData s(CStr(u"s"));
    auto* a = s.AddText();
    a->SetRect({0, 50, 10, 60}, false);
    auto* b = s.AddText();
    b->SetRect({0, 10, 10, 20}, false);
    auto* c = s.AddText();
    c->SetRect({0, 50, 10, 55}, false);
    auto* h = s.AddHeader();
    h->MoveTo(75, 900, false);
    // Tops are a 50, b 10, c 50 and h 900. The header leads despite its 900, then b. The tie at 50
    // keeps insertion order, a before c, although c has the smaller bottom edge.
    s.SortItems();
    EXPECT_EQ(s.GetItem(0), h);
    EXPECT_EQ(s.GetItem(1), b);
    EXPECT_EQ(s.GetItem(2), a);
    EXPECT_EQ(s.GetItem(3), c);
}

TEST(ReportItem, RectangleOperationsAndTheirHints) {
    CReportTextData t;
    SRecordingView v;
    v.Attach(t);
    t.SetRect({0, 0, 99, 49}, true);
    t.SetRect({0, 0, 99, 49}, true);
    t.MoveTo(0, 0, true);
    // Edges are inclusive, so 0 to 99 is already 100 wide and 0 to 49 is 50 high. Like the two
    // calls before it, this changes nothing and sends no hint.
    t.SetSize(100, 50, true);
    EXPECT_EQ(v.hints, (std::vector<unsigned long>{3}));
    t.MoveTo(10, 20, true);
    // The size is kept: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
    EXPECT_EQ(t.GetRect(), (SReportRect{10, 20, 109, 69}));
    // Passing false changes the rectangle silently, so no second 3 shows up in the final hint
    // list.
    t.SetRect({75, 25, 774, 49}, false);
    t.SetSize(200, 30, true);
    // The top left corner stays put: 75 + 200 - 1 = 274 and 25 + 30 - 1 = 54.
    EXPECT_EQ(t.GetRect(), (SReportRect{75, 25, 274, 54}));
    EXPECT_EQ(v.hints, (std::vector<unsigned long>{3, 1, 2}));
}

TEST(ReportItem, PlaceBelowLinksNeighboursWithoutCycles) {
    CReportTextData a, b, x, c;
    SRecordingView v;
    v.Attach(a);
    // An item below itself or below nothing is refused without a hint or an attachment.
    a.PlaceBelow(&a, 6);
    a.PlaceBelow(nullptr, 6);
    EXPECT_TRUE(v.hints.empty());
    EXPECT_TRUE(a.HasNoAttachments());

    b.PlaceBelow(&a, 6);
    EXPECT_EQ(b.GetAttachMode(), CReportDataItemBase::kModeBelow);
    // Slot 0 of the lower item names the neighbour above, and slot 1 of the upper item names the
    // one below. Both ends are set by the one call.
    EXPECT_EQ(b.GetAttachment(0).neighbourId, static_cast<int32_t>(a.GetId()));
    EXPECT_EQ(b.GetAttachment(0).gap, 6);
    EXPECT_EQ(a.GetAttachment(1).neighbourId, static_cast<int32_t>(b.GetId()));
    // A below B would make the two hang below each other.
    a.PlaceBelow(&b, 6);
    // A negative neighbour id marks an empty slot.
    EXPECT_TRUE(a.GetAttachment(0).neighbourId < 0);
    // A's slot 1 is taken: C hangs below A but A keeps pointing at B.
    c.PlaceBelow(&a, 3);
    EXPECT_EQ(c.GetAttachment(0).neighbourId, static_cast<int32_t>(a.GetId()));
    EXPECT_EQ(a.GetAttachment(1).neighbourId, static_cast<int32_t>(b.GetId()));
}

TEST(ReportItem, IdsAndNamesAreUniqueAmongLiveItems) {
    std::vector<std::unique_ptr<CReportDataItemBase>> items;
    std::set<uint32_t> ids;
    std::set<std::u16string> names;
    for (int i = 0; i < 200; ++i) {
        // The vector keeps all 200 items alive, so uniqueness is tested among items that exist
        // together. Kinds 0 to 4 come up 40 times each; 5 is past the last kind and yields null.
        items.push_back(CreateReportItem(static_cast<uint32_t>(i % 5)));
        ASSERT_TRUE(items.back());
        ids.insert(items.back()->GetId());
        names.insert(items.back()->GetName().Text());
    }
    // The header makes children of its own: they are live items too.
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(names.size(), 200u);
    EXPECT_EQ(CreateReportItem(5), nullptr);
}

TEST(ReportText, FitHeightToLines) {
    struct {
        int size, lines, height;
    } cases[] = {{13, 1, 26}, {20, 2, 66}};
    for (auto c : cases) {
        CReportTextData t;
        SReportFont f = t.GetFont();
        f.m_size = c.size;
        // The font goes in before the fit, since the height is worked out from its size.
        t.SetFont(f);
        // The start is 700 wide (774 - 75 + 1) and 25 high; the fit may change the height alone.
        t.SetRect({75, 25, 774, 49}, false);
        t.FitHeightToLines(c.lines);
        EXPECT_EQ(t.GetRect().Height(), c.height) << "size " << c.size;
        EXPECT_EQ(t.GetRect().Width(), 700);
    }
}

TEST(ReportText, NewTextDefaults) {
    CReportTextData t;
    EXPECT_TRUE(t.IsPlainText());
    EXPECT_EQ(t.GetStyleBits(), 0x0C);
    EXPECT_TRUE(t.GetFont().m_usesDefaultStyle);
    EXPECT_EQ(t.GetFont().m_defaultStyleSlot, 1);
    EXPECT_EQ(t.GetItemFlags(), 0x0B);
    t.AlignRight();
    t.SetStyleBit4(true);
    // The two calls add 0x02 and 0x10 to the 0x0C of a new text, whose own bits stay set.
    EXPECT_EQ(t.GetStyleBits(), 0x1E);
}

}  // namespace
