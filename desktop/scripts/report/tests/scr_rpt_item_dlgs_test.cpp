// The options dialogs of the report items, driven as the user drives them: OK writes what was
// chosen into the item, Cancel leaves the item byte for byte as it was, a value out of range
// keeps the dialog open with the field's message, and the show-if editor of a block-start step
// edits an item's condition.
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"

#include <gtest/gtest.h>

#include <memory>

#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/report/scr_rpt_stat_dlgs.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"
#include "desktop/scripts/scr_anl_script.h"

// The font library keeps a cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its plain name, hence the C linkage. The text holds one
    // suppression per line, and any leak whose stack mentions the library is left out of the
    // report.
    return "leak:libfontconfig\n";
}

namespace {

using scrdlg::Bytes;
using scrdlg::Choose;
using scrdlg::Click;
using scrdlg::Ctl;
using scrdlg::OnOpenDialog;
using scrdlg::Type;

// Shared ground for the dialog tests. A test registers a callback with OnOpenDialog and then calls
// Edit, which runs the dialog modally and returns true for OK and false for Cancel. Widgets can be
// looked at in the callback, while the dialog is open; the item's fields are checked after Edit
// has returned.
class ScrItemDlgs : public ::testing::Test {
protected:
    void SetUp() override {
        scrdlg::SetUpLibrary();
        // Numbers with gaps, so a position in a list and the channel it stands for cannot be
        // confused: position 1 among the channels is channel 3.
        table.Channels() = {1, 3, 5};
    }
    CScrRecTable table{nullptr, 0, CStr(u"Continuous")};
};

TEST_F(ScrItemDlgs, GraphOkTakesAxesCurvesAndTitle) {
    CScrRptGraph graph(0);
    bool showIfEnabled = true;
    QStringList row0, row2;
    OnOpenDialog([&](QWidget* dlg) {
        showIfEnabled = Ctl<QWidget>(dlg, kScrCtlShowIf)->isEnabled();
        row0 = scrdlg::Entries(dlg, kScrCtlAxisChannel);
        row2 = scrdlg::Entries(dlg, kScrCtlAxisChannel + 2);
        Type(dlg, kScrCtlTitle, "Pressures");
        Type(dlg, kScrCtlEveryNth, "4");
        // The x list starts with two time entries, so position 3 is the second channel, number 3.
        Choose(dlg, kScrCtlAxisChannel, 3);      // x: the table's second channel
        // The first curve cannot be switched off and its list has no entry for none, so position 2
        // is the third channel, number 5. The next row does have that entry, so there position 1
        // is channel 1.
        Choose(dlg, kScrCtlAxisChannel + 1, 2);  // first curve: the third channel
        Choose(dlg, kScrCtlAxisChannel + 2, 1);  // curve 2 on: the first channel
        Click(dlg, kScrCtlAutoRange + 1);
        // Clicking the automatic range off opens the limits of axis 1 and must leave those of axis
        // 2 closed.
        EXPECT_TRUE(Ctl<QWidget>(dlg, kScrCtlAxisMin + 1)->isEnabled());
        EXPECT_FALSE(Ctl<QWidget>(dlg, kScrCtlAxisMin + 2)->isEnabled());
        // Offset 3 belongs to axis 1, so the scale buttons do not advance by one per axis as the
        // range controls do.
        Click(dlg, kScrCtlScale + 3);  // axis 1 logarithmic
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(graph.Edit(nullptr, &table, 0));
    EXPECT_FALSE(showIfEnabled) << "no show-if conditions in this system";
    ASSERT_EQ(row0.size(), 5);  // recorded time, time since the first point, three channels
    EXPECT_EQ(row2.size(), 4);  // none and three channels
    EXPECT_EQ(graph.GetTitle(), CStr(u"Pressures"));
    EXPECT_EQ(graph.m_window.everyNth, 4);
    EXPECT_EQ(graph.m_xMode, CScrRptGraph::kChannelX);
    EXPECT_EQ(graph.m_channels[0], 3);
    EXPECT_EQ(graph.m_channels[1], 5);
    EXPECT_EQ(graph.m_channels[2], 1);
    // Nothing sets this directly; choosing a channel instead of none switches the curve on. Curve
    // 3 was left at none and stays off.
    EXPECT_EQ(graph.m_enabled[2], 1);
    EXPECT_EQ(graph.m_enabled[3], 0);
    EXPECT_EQ(graph.m_autoRange[1], 0);
    EXPECT_EQ(graph.m_scale[1], 0);
    EXPECT_FALSE(graph.HasSnapshot());
}

TEST_F(ScrItemDlgs, GraphWithoutTableTakesTheLibraryChannelByPosition) {
    CScrRptGraph graph(0);
    // Channel 7 is the eighth channel counted from 0, and the entry for none comes before them,
    // which puts it at position 8.
    graph.m_channels[3] = 7;
    graph.m_enabled[3] = 1;
    int shownRow3 = -1;
    OnOpenDialog([&](QWidget* dlg) {
        shownRow3 = Ctl<QComboBox>(dlg, kScrCtlAxisChannel + 3)->currentIndex();
        // With no table and no entry for none in this row, position and channel number are the
        // same.
        Choose(dlg, kScrCtlAxisChannel + 1, 9);
        Choose(dlg, kScrCtlAxisChannel, 0);
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(graph.Edit(nullptr, nullptr, 0));
    EXPECT_EQ(shownRow3, 8) << "none, then channels 0, 1, ... by id";
    EXPECT_EQ(graph.m_channels[1], 9);
    EXPECT_EQ(graph.m_xMode, CScrRptGraph::kRecordedTime);
    // A row the user did not touch must give back the channel it showed.
    EXPECT_EQ(graph.m_channels[3], 7);
}

TEST_F(ScrItemDlgs, TableColumnsFromTheirChoices) {
    CScrRptTable item(0);
    QStringList entries;
    int shown0 = -1, shown1 = -1, shown2 = -1;
    OnOpenDialog([&](QWidget* dlg) {
        // Six entries: none, recorded time, elapsed time, then channels 1, 3 and 5 at positions 3
        // to 5.
        entries = scrdlg::Entries(dlg, kScrCtlColumn);
        shown0 = Ctl<QComboBox>(dlg, kScrCtlColumn)->currentIndex();
        shown1 = Ctl<QComboBox>(dlg, kScrCtlColumn + 1)->currentIndex();
        shown2 = Ctl<QComboBox>(dlg, kScrCtlColumn + 2)->currentIndex();
        Choose(dlg, kScrCtlColumn, 1);      // recorded time
        Choose(dlg, kScrCtlColumn + 1, 5);  // the table's third channel
        Choose(dlg, kScrCtlColumn + 2, 0);  // none
        // Choosing this mode must open the first-N field and close the last-N field, as the two
        // checks below confirm.
        Click(dlg, kScrCtlLastNMode - 1);   // first N
        EXPECT_TRUE(Ctl<QWidget>(dlg, kScrCtlFirstN)->isEnabled());
        EXPECT_FALSE(Ctl<QWidget>(dlg, kScrCtlLastN)->isEnabled());
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(item.Edit(nullptr, &table, 0));
    EXPECT_EQ(entries.size(), 6);
    // Defaults: elapsed time, then channels 0, 1, ...: channel 0 is not recorded, 1 is first.
    EXPECT_EQ(shown0, 2);
    // Column 1 starts with channel 0, which this table lacks, so none is shown. Column 2 has
    // channel 1, the first recorded one, at position 3.
    EXPECT_EQ(shown1, 0);
    EXPECT_EQ(shown2, 3);
    EXPECT_EQ(item.m_columnKinds[0], CScrRptTable::kRecordedTime);
    EXPECT_EQ(item.m_columnKinds[1], CScrRptTable::kChannel);
    EXPECT_EQ(item.m_columnChannels[1], 5);
    EXPECT_EQ(item.m_columnKinds[2], CScrRptTable::kNone);
    EXPECT_EQ(item.m_columnChannels[2], 1) << "a column that is no channel keeps its channel";
    EXPECT_EQ(item.m_window.countMode, 0);
    EXPECT_FALSE(item.HasSnapshot());
}

TEST_F(ScrItemDlgs, HistogramWritesItsCopiesOnOk) {
    CScrRptHistogram item(0);
    OnOpenDialog([&](QWidget* dlg) {
        Type(dlg, kScrCtlBinCount, "64");
        Type(dlg, kScrCtlHistMax, "250");
        Click(dlg, kScrCtlScale);
        // The first series has no entry for none, so position 1 is channel 3. The second series
        // does, so position 3 is channel 5.
        Choose(dlg, kScrCtlAxisChannel, 1);
        Choose(dlg, kScrCtlAxisChannel + 1, 3);
        // Checked while the dialog is open and after the new count has been typed: the item must
        // still hold the old 128.
        EXPECT_EQ(item.m_binCount, 128) << "the copies reach the item only on OK";
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(item.Edit(nullptr, &table, 0));
    EXPECT_EQ(item.m_binCount, 64);
    EXPECT_DOUBLE_EQ(item.m_max, 250);
    EXPECT_EQ(item.m_scale, 0);
    EXPECT_EQ(item.m_channels[0], 3);
    EXPECT_EQ(item.m_channels[1], 5);
    EXPECT_EQ(item.m_enabled[1], 1);
    EXPECT_EQ(item.m_enabled[2], 0);
}

TEST_F(ScrItemDlgs, HistogramOverATableWithoutChannelsKeepsItsSeries) {
    CScrRecTable empty{nullptr, 0, CStr(u"Empty")};
    CScrRptHistogram item(0);
    // A channel that no list entry can represent. OK finds just one blank entry to choose from and
    // must not overwrite the 4 with it.
    item.m_channels[0] = 4;
    QStringList series0;
    OnOpenDialog([&](QWidget* dlg) {
        series0 = scrdlg::Entries(dlg, kScrCtlAxisChannel);
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(item.Edit(nullptr, &empty, 0));
    EXPECT_EQ(series0, QStringList{QString()});
    EXPECT_EQ(item.m_channels[0], 4);
}

// Every item dialog: whatever was changed, Cancel gives the item back as it was.
struct SCancelCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // A factory rather than a finished item: test parameters are copied, which a unique_ptr does
    // not allow, and the test needs a fresh item of its own.
    std::function<std::unique_ptr<CScrRptItem>()> make;
    unsigned check;  // a check box or radio button of the dialog
};

// The fixture already derives from the test class, so the parameter comes in through the interface
// class; TestWithParam would bring in a second test base.
class ScrItemDlgCancel : public ScrItemDlgs, public ::testing::WithParamInterface<SCancelCase> {};

TEST_P(ScrItemDlgCancel, LeavesTheItemAsItWas) {
    std::unique_ptr<CScrRptItem> item = GetParam().make();
    // The stored record serves as the item's fingerprint, so the one comparison works for all the
    // item kinds without knowing their fields.
    const std::vector<uint8_t> before = Bytes(*item);
    OnOpenDialog([&](QWidget* dlg) {
        Type(dlg, kScrCtlTitle, "Changed");
        Click(dlg, GetParam().check);
        // Not every dialog has these lists. Ctl gives null where one is missing, so the same steps
        // can run on all five dialogs.
        if (Ctl<QComboBox>(dlg, kScrCtlAxisChannel + 1)) Choose(dlg, kScrCtlAxisChannel + 1, 1);
        if (Ctl<QComboBox>(dlg, kScrCtlSignal1D)) Choose(dlg, kScrCtlSignal1D, 2);
        if (Ctl<QComboBox>(dlg, kScrCtlXChoice)) Choose(dlg, kScrCtlXChoice, 3);
        Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(item->Edit(nullptr, &table, 0));
    EXPECT_EQ(Bytes(*item), before);
    // Cancel has to give the item back and also let go of the copy it was restored from.
    EXPECT_FALSE(item->HasSnapshot());
}

// Adding a kind of item takes its factory and one check box or radio button that its dialog really
// has.
INSTANTIATE_TEST_SUITE_P(
    Items, ScrItemDlgCancel,
    ::testing::Values(
        SCancelCase{"Graph", [] { return std::make_unique<CScrRptGraph>(0); }, kScrCtlPoints},
        SCancelCase{"Table", [] { return std::make_unique<CScrRptTable>(0); }, kScrCtlUseStart},
        SCancelCase{"Histogram", [] { return std::make_unique<CScrRptHistogram>(0); },
                    kScrCtlScale},
        SCancelCase{"Stat1D", [] { return std::make_unique<CScrRpt1DStat>(0); },
                    kScrCtlSelected + 6},
        SCancelCase{"Stat2D", [] { return std::make_unique<CScrRpt2DStat>(0); },
                    kScrCtlXRangeUsed}),
    [](const auto& info) { return std::string(info.param.name); });

// A value out of its range keeps the dialog open; the status bar names the field's range.
struct SRefuseCase {
    const char* name;
    std::function<std::unique_ptr<CScrRptItem>()> make;
    // A field may be disabled until its box or mode is chosen, so this click has to come before
    // the typing.
    unsigned enable;  // clicked first to enable the field (0 for none)
    unsigned field;
    const char* text;
    // Pieces of text rather than the whole message, so the wording stays free while both ends of
    // the range must be named. An empty list asks just for some message.
    QStringList message;  // what the status text holds
};

class ScrItemDlgRefuse : public ScrItemDlgs, public ::testing::WithParamInterface<SRefuseCase> {};

TEST_P(ScrItemDlgRefuse, KeepsTheDialogOpenWithTheMessage) {
    std::unique_ptr<CScrRptItem> item = GetParam().make();
    const std::vector<uint8_t> before = Bytes(*item);
    bool open = false;
    QString status;
    OnOpenDialog([&](QWidget* dlg) {
        if (GetParam().enable) Click(dlg, GetParam().enable);
        Type(dlg, GetParam().field, GetParam().text);
        Click(dlg, IDOK);
        // Read straight after the OK click, before Cancel closes the dialog.
        open = dlg->isVisible();
        status = scrdlg::Status(dlg);
        // Needed to end the test: a refused OK leaves the dialog running, and Edit would not
        // return.
        Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(item->Edit(nullptr, &table, 0));
    EXPECT_TRUE(open);
    // The one check on the text for the histogram title case, which lists no pieces to look for.
    EXPECT_FALSE(status.isEmpty());
    for (const QString& expected : GetParam().message)
        EXPECT_TRUE(status.contains(expected)) << status.toStdString();
    EXPECT_EQ(Bytes(*item), before);
}

// Each number lies just outside its range: 0 where 1 is the least, 10001 above 10,000, 2001 above
// 2,000, and 9 below 10. The title case leaves a required text empty.
INSTANTIATE_TEST_SUITE_P(
    Items, ScrItemDlgRefuse,
    ::testing::Values(SRefuseCase{"GraphStep",
                                  [] { return std::make_unique<CScrRptGraph>(0); },
                                  0,
                                  kScrCtlEveryNth,
                                  "0",
                                  {"1", "10,000"}},
                      SRefuseCase{"TableStart",
                                  [] { return std::make_unique<CScrRptTable>(0); },
                                  kScrCtlUseStart,
                                  kScrCtlStart,
                                  "10001",
                                  {"0.00", "10,000.00"}},
                      SRefuseCase{"TableFirstN",
                                  [] { return std::make_unique<CScrRptTable>(0); },
                                  kScrCtlFirstNMode,
                                  kScrCtlFirstN,
                                  "2001",
                                  {"1", "2,000"}},
                      SRefuseCase{"HistogramBins",
                                  [] { return std::make_unique<CScrRptHistogram>(0); },
                                  0,
                                  kScrCtlBinCount,
                                  "9",
                                  {"10", "1,024"}},
                      SRefuseCase{"HistogramTitle",
                                  [] { return std::make_unique<CScrRptHistogram>(0); },
                                  0,
                                  kScrCtlTitle,
                                  "",
                                  {}},
                      SRefuseCase{"Stat1DWindow",
                                  [] { return std::make_unique<CScrRpt1DStat>(0); },
                                  kScrCtlSelected + 6,
                                  kScrCtlWindow,
                                  "0",
                                  {"1", "999"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrItemDlgs, Stat1DSignalAndLimitsReachTheItemOnlyOnOk) {
    CScrRpt1DStat item(0);
    // Channel 3 is the second of 1, 3 and 5, so the list must open at position 1; choosing
    // position 2 later means channel 5.
    item.m_choice.signal = 3;
    int shownSignal = -1;
    bool windowEnabledBefore = true;
    OnOpenDialog([&](QWidget* dlg) {
        shownSignal = Ctl<QComboBox>(dlg, kScrCtlSignal1D)->currentIndex();
        windowEnabledBefore = Ctl<QWidget>(dlg, kScrCtlWindow)->isEnabled();
        Choose(dlg, kScrCtlSignal1D, 2);
        EXPECT_EQ(item.m_choice.signal, 3) << "the signal changes only on OK";
        Click(dlg, kScrCtlSelected);
        Type(dlg, kScrCtlDecimals, " ");
        Type(dlg, kScrCtlLabel, "Average");
        // The limits of the mean: a fail-high limit with its message.
        OnOpenDialog([&](QWidget* limits) {
            Click(limits, kScrCtlFailHighUsed);
            Type(limits, kScrCtlFailHigh, "12.5");
            Type(limits, kScrCtlFailHighMsg, "Too high");
            Click(limits, IDOK);
        });
        Click(dlg, kScrCtlLimits);
        // Again, cancelled: the message typed there is dropped.
        OnOpenDialog([&](QWidget* limits) {
            Type(limits, kScrCtlFailHighMsg, "Dropped");
            Click(limits, IDCANCEL);
        });
        Click(dlg, kScrCtlLimits);
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(item.Edit(nullptr, &table, 0));
    EXPECT_EQ(shownSignal, 1);
    // The largest-spread box is not ticked at the start, so the window field must be disabled
    // then.
    EXPECT_FALSE(windowEnabledBefore) << "the window follows the largest-spread box";
    EXPECT_EQ(item.m_choice.signal, 5);
    EXPECT_EQ(item.m_stats[0].selected, 1);
    EXPECT_EQ(item.m_stats[0].decimals, CStr()) << "white space is trimmed";
    EXPECT_EQ(item.m_stats[0].label, CStr(u"Average"));
    EXPECT_EQ(item.m_stats[0].fail.highUsed, 1);
    EXPECT_DOUBLE_EQ(item.m_stats[0].fail.high, 12.5);
    EXPECT_EQ(item.m_stats[0].fail.highMessage, CStr(u"Too high"));
    EXPECT_FALSE(item.HasSnapshot());
}

TEST_F(ScrItemDlgs, Stat1DSignalNotInTheTableStartsAtTheTablesFirst) {
    CScrRpt1DStat item(0);
    // Not among the table's channels. The list then starts at its first entry, and a plain OK
    // stores channel 1 in place of the 9.
    item.m_choice.signal = 9;
    OnOpenDialog([&](QWidget* dlg) { Click(dlg, IDOK); });
    ASSERT_TRUE(item.Edit(nullptr, &table, 0));
    EXPECT_EQ(item.m_choice.signal, 1);
}

TEST_F(ScrItemDlgs, Stat2DXAndYFromTheirLists) {
    CScrRpt2DStat item(0);
    QStringList xUnitsBefore, xUnitsAfter;
    bool decimalsOf4 = true;
    OnOpenDialog([&](QWidget* dlg) {
        // A missing control and a disabled one both count as having no field to type in; the null
        // test must come first to protect the second call.
        decimalsOf4 = Ctl<QWidget>(dlg, kScrCtlDecimals + 4) != nullptr &&
                      Ctl<QWidget>(dlg, kScrCtlDecimals + 4)->isEnabled();
        // Read before and after x changes, because the choice of x decides what the unit list
        // offers.
        xUnitsBefore = scrdlg::Entries(dlg, kScrCtlXUnit);
        // Two time entries come first, so position 3 is channel 3. The y list below holds channels
        // alone, and there position 2 is channel 5.
        Choose(dlg, kScrCtlXChoice, 3);  // x: the table's second channel
        xUnitsAfter = scrdlg::Entries(dlg, kScrCtlXUnit);
        Choose(dlg, kScrCtlYChoice, 2);
        Click(dlg, kScrCtlXRangeUsed);
        Type(dlg, kScrCtlXMax, "5");
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(item.Edit(nullptr, &table, 0));
    EXPECT_FALSE(decimalsOf4) << "value 4 has no text fields";
    EXPECT_EQ(xUnitsBefore.size(), 1) << "minutes for a time";
    EXPECT_FALSE(xUnitsAfter.isEmpty());
    EXPECT_EQ(item.m_choice.xKind, 2);
    EXPECT_EQ(item.m_choice.xSignal, 3);
    EXPECT_EQ(item.m_choice.ySignal, 5);
    EXPECT_EQ(item.m_choice.xRangeUsed, 1);
    EXPECT_DOUBLE_EQ(item.m_choice.xMax, 5);
}

// A block-start step that carries a show-if condition; its editor sets "must hold" on the
// first condition.
class ShowIfBlockStart : public CScrAnlStep, public CScrShowIfBase {
public:
    // These values differ from what the test gives the item, so it shows whether the step edits
    // its own condition or the item's.
    ShowIfBlockStart() : CScrShowIfBase(0) {
        m_showIf.m_entries = {2, 2};
        m_showIf.m_always = 1;
    }
    uint16_t GetStepKind() const override { return 99; }
    // Gives a step with the starting values; the accept flag and what was seen are not carried
    // over.
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<ShowIfBlockStart>();
    }
    CStr GetStepName() const override { return CStr(u"Block"); }
    // Marks the step as one EditConditions can borrow as its editor.
    bool IsBlockStart() const override { return true; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    // Notes the condition it was handed, then changes it whether or not the edit is accepted. A
    // cancelled edit therefore leaves altered values behind in the step, and the item must not
    // pick them up.
    bool Edit(QWidget*, bool editable, CScrRecTableList&, bool newStep) override {
        seenAlways = m_showIf.m_always;
        seenEntries = m_showIf.m_entries;
        EXPECT_TRUE(editable);
        EXPECT_FALSE(newStep);
        m_showIf.m_always = 0;
        m_showIf.m_entries[0] = 0;
        return accept;
    }
    bool accept = true;
    uint16_t seenAlways = 0;
    std::vector<uint16_t> seenEntries;
};

TEST_F(ScrItemDlgs, EditConditionsThroughTheBlockStartStep) {
    CScrRptGraph item(0);
    // Has to come before the step is added below, since it relies on the library having none.
    EXPECT_FALSE(item.EditConditions(nullptr)) << "no block-start step in the library";

    SScrLibrary& library = GetScriptLibrary(0);
    auto step = std::make_unique<ShowIfBlockStart>();
    // The library takes ownership in the next line, so this plain pointer is kept to steer the
    // step. It is valid until pop_back destroys the step.
    ShowIfBlockStart* prototype = step.get();
    library.prototypes.push_back(std::move(step));
    // Differs from the step's own {2, 2} in the second entry, so seenEntries shows whose condition
    // reached the editor.
    item.ShowIf().m_entries = {2, 1};

    prototype->accept = false;
    EXPECT_FALSE(item.EditConditions(nullptr));
    EXPECT_EQ(item.ShowIf().m_always, 1) << "cancelled: the item keeps its condition";
    EXPECT_EQ(prototype->seenEntries, (std::vector<uint16_t>{2, 1})) << "edits the item's";

    prototype->accept = true;
    EXPECT_TRUE(item.EditConditions(nullptr));
    EXPECT_EQ(item.ShowIf().m_always, 0);
    // The editor cleared the first entry; the second must arrive unchanged from the item.
    EXPECT_EQ(item.ShowIf().m_entries, (std::vector<uint16_t>{0, 1}));
    // The item's condition was lent to the step for the edit, so the step has to get its own back
    // afterwards.
    EXPECT_EQ(prototype->ShowIf().m_always, 1) << "the step keeps its own condition";
    EXPECT_EQ(prototype->ShowIf().m_entries, (std::vector<uint16_t>{2, 2}));
    // The library is shared with the other tests, and some of them expect no block-start step. The
    // checks above use EXPECT, so a failure does not skip this line.
    library.prototypes.pop_back();
}

}  // namespace

namespace {

// The signal sub-editor with its statistic list, as the summary variables use it.
class StatListHost : public CMessageFormDlg {
public:
    static constexpr unsigned kTemplate = 59121;
    // Builds its dialog in code: three combos in rows 0 to 2, the window field in row 3 and OK in
    // row 4. The layout is registered here so that it exists before RunModal opens the dialog.
    StatListHost(CScr1DComboBoxData& choice, const CScrRecTable* table)
        : CMessageFormDlg(nullptr, kTemplate), m_choice(choice), m_table(table) {
        std::vector<SDlgItem> items;
        int row = 0;
        for (unsigned id : {kScrCtlSignal1D, kScrCtlUnit1D, kScrCtlStatList1D}) {
            SDlgItem c;
            c.id = static_cast<int>(id);
            c.kind = ECtlKind::Combo;
            c.row = row++;
            items.push_back(c);
        }
        SDlgItem window;
        window.id = kScrCtlWindow;
        window.kind = ECtlKind::Edit;
        window.row = row++;
        items.push_back(window);
        SDlgItem ok;
        ok.id = IDOK;
        ok.kind = ECtlKind::DefButton;
        ok.row = row;
        items.push_back(ok);
        RegisterDialogTemplate({static_cast<int>(kTemplate), 0, "", items});
    }
    // Null until OnInitDialog has run, so it can be used once the dialog is open and not before.
    CNoviceRpt1DStatSubEditor* sub = nullptr;

protected:
    bool OnInitDialog() override {
        // Made before the base call, so the base's initialisation runs with the sub-editor in
        // place. The 6 is the statistic the list starts with, the largest spread.
        sub = new CNoviceRpt1DStatSubEditor(0, this, m_table, m_choice, 6, true);
        return CMessageFormDlg::OnInitDialog();
    }

private:
    // A reference to the caller's object, which must therefore outlive the dialog.
    CScr1DComboBoxData& m_choice;
    const CScrRecTable* m_table;
};

TEST_F(ScrItemDlgs, StatisticListEnablesTheWindowForTheLargestSpreadOnly) {
    CScr1DComboBoxData choice;
    choice.signal = 3;
    choice.windowMinutes = 15;
    uint16_t chosen = 0;
    // Set to the opposite of the expected results, so a callback that never runs cannot pass the
    // test.
    bool windowAtSpread = false, windowAtMean = true;
    QString spreadText;
    StatListHost host(choice, &table);
    // Queued before RunModal, because that call blocks; the zero timer fires once its event loop
    // is running and the dialog is there.
    QTimer::singleShot(0, qApp, [&] {
        QWidget* dlg = host.GetWnd();
        // The entry for the largest spread names its window, so it must contain the 15 minutes set
        // in the choice above.
        spreadText = Ctl<QComboBox>(dlg, kScrCtlStatList1D)->itemText(6);
        // Read before anything is chosen: the list already stands at statistic 6, so the window
        // field must be open.
        windowAtSpread = Ctl<QWidget>(dlg, kScrCtlWindow)->isEnabled();
        Choose(dlg, kScrCtlStatList1D, 0);
        windowAtMean = Ctl<QWidget>(dlg, kScrCtlWindow)->isEnabled();
        Choose(dlg, kScrCtlStatList1D, 4);
        // Statistic 4 was picked just above, and the answer is taken while the dialog is still
        // open.
        chosen = host.sub->ChosenStatistic();
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(host.RunModal());
    EXPECT_TRUE(windowAtSpread);
    EXPECT_FALSE(windowAtMean);
    EXPECT_EQ(chosen, 4);
    EXPECT_TRUE(spreadText.contains("15")) << spreadText.toStdString();
}

}  // namespace
