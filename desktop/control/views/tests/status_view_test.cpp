// The analysis status display, fed directly and through the operation-state distributor.
#include "desktop/control/views/status_view.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "linklib/bytestream.h"
#include "views_test_support.h"

namespace {

using Oper = CComOperTypes::SOperationState;

// Looks the expected text up by its resource id, so a test follows the loaded text table and not a
// copied literal. The table must be loaded first, which the fixture's constructor does.
std::string T(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}

// Writes a value into the raw state record at a byte offset, in the encoding of CByteWriter. The
// type V decides how many bytes are written, so each call names it: Put<uint16_t> fills two bytes
// and Put<float> four. A wrong type would leave part of the field stale or spill into the next
// one, and nothing checks the offset against the record's size.
template <typename V>
void Put(Oper& s, size_t offset, V v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(s.data() + offset));
}

class StatusViewTest : public ::testing::Test {
protected:
    // The units live in one instance shared by the whole process. They are reset here and again in
    // the destructor, so a test that switches to kPa can't change the texts another test expects.
    StatusViewTest() {
        LoadViewTexts();
        CBaseUnits::Instance().ResetToDefaults();
        host.resize(1100, 260);
    }
    ~StatusViewTest() override { CBaseUnits::Instance().ResetToDefaults(); }
    // Members are built in the order they are declared, so this reference has to stay above host:
    // Qt needs its application object before a widget is constructed.
    QApplication& app = ViewsApp();  // before any widget
    QWidget host;
};

TEST_F(StatusViewTest, SettersBuildTheTextsOfTheirPortOnly) {
    // Two ports, with indexes 0 and 1, so index 2 below is the first one that has no record.
    CGasAdsStatusView view(&host, 2, Qt::black, Qt::white);
    const int before = view.GetInvalidations();
    view.SetTitle(2, CStr(u"nobody"));
    view.SetMessage(7, CStr(u"nobody"));
    EXPECT_EQ(view.GetInvalidations(), before) << "a port without a record repaints nothing";
    ASSERT_EQ(view.GetPortCount(), 2u);

    struct StepCase {
        int32_t phase;
        bool error;
        int32_t storedPhase;
        unsigned text;
    };
    // Phase 4 is stored as 5 and shows the same text with or without the error flag, while in
    // phase 2 the flag swaps text 8229 for 8224. All rows go to port 1 in turn, so each call must
    // also overwrite what the row before it left there.
    for (const StepCase& c : std::vector<StepCase>{{4, false, 5, 8226},
                                                   {4, true, 5, 8226},
                                                   {0, false, 0, 8227},
                                                   {2, false, 2, 8229},
                                                   {2, true, 2, 8224}}) {
        view.SetStep(1, c.phase, c.error, 40);
        EXPECT_EQ(view.GetPort(1)->phase, c.storedPhase) << c.phase;
        EXPECT_EQ(view.GetPort(1)->stepText.ToUtf8(), T(c.text)) << c.phase << c.error;
    }
    // Port 1 was set five times by now; port 0 must still be untouched.
    EXPECT_TRUE(view.GetPort(0)->stepText.IsEmpty());

    // The time is in seconds and shown as minutes and seconds: 125 = 2 * 60 + 5. Minutes don't
    // roll over into hours, so 3725 = 62 * 60 + 5 reads "62:05".
    view.SetElapsedTime(0, true, 125);
    EXPECT_EQ(view.GetPort(0)->elapsedText.ToUtf8(), "2:05");
    view.SetElapsedTime(0, true, 3725);
    EXPECT_EQ(view.GetPort(0)->elapsedText.ToUtf8(), "62:05");
    // A false flag blanks the text even though a valid time comes with it.
    view.SetElapsedTime(0, false, 3725);
    EXPECT_TRUE(view.GetPort(0)->elapsedText.IsEmpty());

    view.SetPointCount(0, true, 3, 12);
    EXPECT_EQ(view.GetPort(0)->pointText.ToUtf8(), "3 of 12");
    // A total of 0 means no total is known, so the " of " part is left out.
    view.SetPointCount(0, true, 3, 0);
    EXPECT_EQ(view.GetPort(0)->pointText.ToUtf8(), "3");

    // The last argument is the number of decimals, so 12.3456 is rounded to "12.35". The tests
    // below pass -1 to get the default display format.
    view.SetPressure(0, true, 12.3456, 2);
    EXPECT_EQ(view.GetPort(0)->pressureText.ToUtf8(), "12.35");
}

TEST_F(StatusViewTest, ProgressSegmentsFollowThePhase) {
    SPortData p;
    struct Case {
        int32_t phase;
        uint16_t percent;
        int fills[4];
    };
    // Segments before the current one are full, the current one takes the percentage and later
    // ones stay empty. The percentage is capped, so 250 fills 100. Phase 5 belongs to the fourth
    // and last segment: with 30 percent the fills are 100, 100, 100, 30. Phase 0 fills nothing,
    // whatever the percentage.
    for (const Case& c : std::vector<Case>{{0, 50, {0, 0, 0, 0}},
                                           {1, 50, {50, 0, 0, 0}},
                                           {1, 250, {100, 0, 0, 0}},
                                           {2, 10, {100, 10, 0, 0}},
                                           {5, 30, {100, 100, 100, 30}}}) {
        p.phase = c.phase;
        p.percent = c.percent;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(CGasAdsStatusView::SegmentFill(p, k), c.fills[k])
                << "phase " << c.phase << " segment " << k;
    }
    // The port still holds phase 5 from the last row, so segment 0 is a finished one; the error
    // colour must replace its normal colour as well.
    p.error = true;
    EXPECT_EQ(CGasAdsStatusView::SegmentColour(p, 0), QColor(192, 0, 0));
}

TEST_F(StatusViewTest, TheErrorFormOfTheMessageNeedsATitle) {
    SPortData p;
    p.message = CStr(u"leak");
    p.error = true;
    // The error flag is already set here, but with an empty title the message is shown bare. The
    // prefix appears only once the title is there too.
    EXPECT_EQ(CGasAdsStatusView::MessageShown(p).ToUtf8(), "leak");
    p.title = CStr(u"S1");
    EXPECT_EQ(CGasAdsStatusView::MessageShown(p).ToUtf8(), "Stopped: leak");
}

TEST_F(StatusViewTest, AUnitChangeRedrawsShownValuesAndKeepsHiddenOnesHidden) {
    CGasAdsStatusView view(&host, 1, Qt::black, Qt::white);
    view.SetPressure(0, true, 100.0, -1);
    view.SetSecondPressure(0, true, 0.25, -1);
    // A real value is passed with the flag off. The view has to remember that it is hidden, or the
    // redraw after the unit change would bring it up.
    view.SetPo(0, false, 760.0);
    view.SetQuantityAdsorbed(0, true, 5.0);
    const std::string mmHg = view.GetPort(0)->pressureText.ToUtf8();
    const std::string rel = view.GetPort(0)->secondPressureText.ToUtf8();
    // No setter is called after this and no events are pumped, so the new texts must come from the
    // view reacting to the unit change itself, within the call.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);  // kPa
    EXPECT_NE(view.GetPort(0)->pressureText.ToUtf8(), mmHg);
    // The expected text is built from the original 100.0, which shows that the view formats its
    // stored value again and doesn't convert the text it had shown.
    EXPECT_EQ(view.GetPort(0)->pressureText.ToUtf8(), DPressureAbs(100.0).FormatDisplay().ToUtf8());
    // A relative pressure is a ratio: no pressure unit changes it.
    EXPECT_EQ(view.GetPort(0)->secondPressureText.ToUtf8(), rel);
    EXPECT_TRUE(view.GetPort(0)->poText.IsEmpty());
}

TEST_F(StatusViewTest, OperationStatesReachPortZeroThroughTheDistributor) {
    Oper s;
    Put<uint32_t>(s, CStatusSource::kStage, 3);
    Put<uint16_t>(s, CStatusSource::kPercent, 60);
    Put<uint32_t>(s, CStatusSource::kRunning, 1);
    Put<uint16_t>(s, CStatusSource::kPoint, 4);
    Put<uint16_t>(s, CStatusSource::kPointTotal, 20);
    Put<uint32_t>(s, CStatusSource::kPressureValid, 1);
    Put<float>(s, CStatusSource::kPressure, 150.0f);
    Put<float>(s, CStatusSource::kRelativePressure, 0.2f);
    Put<float>(s, CStatusSource::kQuantity, 3.0f);
    Put<uint32_t>(s, CStatusSource::kPoValid, 1);
    Put<float>(s, CStatusSource::kPo, 760.0f);
    Put<uint16_t>(s, CStatusSource::kElapsed, 95);
    Put<uint16_t>(s, CStatusSource::kStatusCode, 1);
    CStatusSource source(s, nullptr);
    // The sample info is set before the view exists, so the title checked below must be handed
    // over when the view connects. The third argument, 0 here and 1 further down, decides whether
    // relative values are hidden; the last one is the sample mass.
    source.SetSampleInfo(CStr(u"Alumina A"), CStr(u"lot 7"), 0, 0.5);
    CStatusView view(&source, &host, Qt::black, Qt::white);
    ASSERT_TRUE(view.IsConnected());
    // The reference is kept across the later updates, so the view must change this record in place
    // and not replace it.
    const SPortData& p = *view.GetPort(0);
    EXPECT_EQ(p.title.ToUtf8(), "Alumina A");
    EXPECT_EQ(p.phase, 5);  // stage 3 is the analysis phase
    EXPECT_EQ(p.percent, 60);
    EXPECT_EQ(p.pointText.ToUtf8(), "4 of 20");
    // The quantity is divided by the sample mass: 3.0 / 0.5 = 6.0.
    EXPECT_EQ(p.quantityText.ToUtf8(), DVolumeAds(6.0).FormatDisplay().ToUtf8());
    // 95 seconds = 1 * 60 + 35.
    EXPECT_EQ(p.elapsedText.ToUtf8(), "1:35");
    EXPECT_EQ(p.message.ToUtf8(), T(30137));
    EXPECT_FALSE(p.poText.IsEmpty());

    // Relative values hidden: both relative columns go blank at the next sample info.
    source.SetSampleInfo(CStr(u"Alumina A"), CStr(), 1, 0.5);
    // New values are written for both hidden columns, so an update that ignored the hiding would
    // put text into them and fail the checks.
    Put<float>(s, CStatusSource::kRelativePressure, 0.3f);
    Put<float>(s, CStatusSource::kPo, 750.0f);
    Put<uint32_t>(s, CStatusSource::kStage, 1);
    source.Update(s);
    EXPECT_TRUE(p.secondPressureText.IsEmpty());
    EXPECT_TRUE(p.poText.IsEmpty());
    EXPECT_EQ(p.phase, 1);

    // The analysis ends: the counters go blank.
    Put<uint32_t>(s, CStatusSource::kRunning, 0);
    source.Update(s);
    EXPECT_TRUE(p.pointText.IsEmpty());
    EXPECT_TRUE(p.elapsedText.IsEmpty());
}

// A module that does not answer is said in the step cell and the message row, over an idle
// analyzer, a running analysis and a panel operation alike; each comes back as it was once the
// module answers again. A view opened while the module is silent says it at once.
TEST_F(StatusViewTest, AModuleThatDoesNotAnswerIsSaidOverWhateverRuns) {
    // One kind of activity: how to write it into the record, and the two texts it must show both
    // before the silence and after it.
    struct SCase {
        const char* what;
        std::function<void(Oper&)> state;
        std::string step, message;  // as shown while the module answers
    };
    const SCase cases[] = {
        {"idle", [](Oper&) {}, T(8227), ""},
        {"an analysis",
         [](Oper& s) {
             Put<uint32_t>(s, CStatusSource::kStage, 2);
             Put<uint16_t>(s, CStatusSource::kStatusCode, 1);
         },
         T(8229), T(30137)},
        {"a panel diagnostic",
         [](Oper& s) { Put<uint32_t>(s, CStatusSource::kPanelOperation, 4506); }, "System Check",
         T(30151)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Oper s;
        c.state(s);
        CStatusSource source(s, nullptr);
        CStatusView view(&source, &host, Qt::black, Qt::white);
        const SPortData& p = *view.GetPort(0);
        EXPECT_EQ(p.stepText.ToUtf8(), c.step);
        EXPECT_EQ(p.message.ToUtf8(), c.message);
        // Only the module state changes. The rest of the record still describes the same activity,
        // so the silence has to win over it in both cells.
        Put<uint16_t>(s, CStatusSource::kModuleState, 1);
        source.Update(s);
        EXPECT_EQ(p.stepText.ToUtf8(), T(CStatusView::kMsgNotResponding));
        EXPECT_EQ(p.message.ToUtf8(), T(CStatusView::kMsgModuleSilent));
        {
            // A second view on the same source starts while the module is silent, so its first
            // texts can't come from a later update. The block destroys it before the module
            // answers again.
            CStatusView opened(&source, &host, Qt::black, Qt::white);
            EXPECT_EQ(opened.GetPort(0)->stepText.ToUtf8(), T(CStatusView::kMsgNotResponding));
        }
        Put<uint16_t>(s, CStatusSource::kModuleState, 0);
        source.Update(s);
        // The record is back to its first content, so the texts must be too; a silence message
        // left over in either cell would show here.
        EXPECT_EQ(p.stepText.ToUtf8(), c.step);
        EXPECT_EQ(p.message.ToUtf8(), c.message);
    }
}

TEST_F(StatusViewTest, TheViewLeavesItsDistributorWhenDestroyed) {
    CStatusSource source(Oper{}, nullptr);
    {
        // The source is declared outside the block because it has to outlive the view, which
        // unregisters from it on destruction.
        CStatusView view(&source, &host, Qt::black, Qt::white);
        EXPECT_EQ(source.GetSinkCount(), 1u);
    }
    EXPECT_EQ(source.GetSinkCount(), 0u);
    // Had the view stayed registered, this update would call a destroyed object.
    source.Update(Oper{});  // nothing left to call
}

// The header's cells: seven equal ones while every heading fits; in a narrower row each cell is
// at least as wide as its heading, so none is cut; in a row too narrow for all, the cells still
// follow one another and end at the row's end.
TEST_F(StatusViewTest, HeaderCellsAreWideEnoughForTheirHeadings) {
    CGasAdsStatusView view(&host, 1, Qt::black, Qt::white);
    const QFontMetrics metrics(GetDialogFont());
    std::vector<int> need;
    int total = 0;
    for (int k = 0; k < CGasAdsStatusView::kColumns; ++k) {
        // The pixel width each heading needs, measured in the dialog font; total is the least
        // width that holds all of them side by side.
        need.push_back(metrics.horizontalAdvance(view.GetColumnCaption(k).ToQString()));
        total += need.back();
    }
    const int widest = *std::max_element(need.begin(), need.end());
    struct SCase {
        int width;
        bool equal;   // seven equal cells expected
        bool allFit;  // every heading fits its cell
    };
    // In the first row a seventh of 8 * widest + 70 is more than widest + 10, so equal cells hold
    // even the longest heading. The second has room for all headings plus about one character
    // each, which is enough only if the cells follow their headings. The third has half the needed
    // width, so headings must be cut, yet no cell may vanish.
    const SCase cases[] = {
        {8 * widest + 70, true, true},
        {total + 7 * StatusCharWidth() + 10, false, true},
        {total / 2, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.width);
        const QRect row(30, 0, c.width, 20);
        const auto edges = view.ColumnEdges(row);
        EXPECT_EQ(edges.front(), row.left());
        // QRect::right() is the last pixel inside the rectangle, so the closing edge lies one
        // further: a row at 30 that is 700 wide has right() 729 and ends at 730.
        EXPECT_EQ(edges.back(), row.right() + 1);
        for (int k = 0; k < CGasAdsStatusView::kColumns; ++k) {
            const int cell = edges[k + 1] - edges[k];
            EXPECT_GT(cell, 0) << "cell " << k;
            if (c.equal) {
                // A width seldom divides by seven, so cells may differ by a pixel: 705 / 7 is
                // about 100.7, which gives cells of 100 and 101.
                EXPECT_NEAR(cell, c.width / 7.0, 1.0) << "cell " << k;
            }
            if (c.allFit) {
                EXPECT_GE(cell, need[k])
                    << "heading " << k << " cut: " << view.GetColumnCaption(k).ToUtf8();
            }
        }
    }
}

// A relative pressure is shown with its nine decimals: its cell is as wide as the value in a row
// with room for every caption and value, not only as wide as its short heading, so the value is
// drawn whole ("0.099988880", not ".09998888").
TEST_F(StatusViewTest, TheRelativePressureCellIsWideEnoughForItsValue) {
    CGasAdsStatusView view(&host, 1, Qt::black, Qt::white);
    view.SetSecondPressure(0, true, 0.09998888, -1);
    const QString value = QStringLiteral("0.099988880");
    // The text is trimmed before it is compared, so padding around the number doesn't matter, but
    // all nine decimals must be there.
    ASSERT_EQ(view.GetPort(0)->secondPressureText.ToQString().trimmed(), value);
    const QFontMetrics metrics(GetDialogFont());
    const int valueWidth = metrics.horizontalAdvance(value);
    int total = valueWidth;
    // Column 3 is the relative pressure; it enters the sum with the width of its value in place of
    // its caption.
    for (int k = 0; k < CGasAdsStatusView::kColumns; ++k)
        if (k != 3) total += metrics.horizontalAdvance(view.GetColumnCaption(k).ToQString());
    // The first width leaves little to spare, so the cell has to be widened at the cost of others.
    // In the second even an equal seventh, total + 10, is wider than the value.
    for (const int width : {total + 7 * StatusCharWidth() + 10, 7 * (total + 10)}) {
        SCOPED_TRACE(width);
        const auto edges = view.ColumnEdges(QRect(30, 0, width, 20));
        EXPECT_GE(edges[4] - edges[3], valueWidth) << "the p/p\u00b0 value is cut";
        EXPECT_EQ(edges.back(), 30 + width);
    }
}

TEST_F(StatusViewTest, ScreenshotOfTheStatusView) {
    Oper s;
    Put<uint32_t>(s, CStatusSource::kStage, 2);
    Put<uint16_t>(s, CStatusSource::kPercent, 45);
    Put<uint32_t>(s, CStatusSource::kRunning, 1);
    Put<uint16_t>(s, CStatusSource::kPoint, 7);
    Put<uint16_t>(s, CStatusSource::kPointTotal, 24);
    Put<uint32_t>(s, CStatusSource::kPressureValid, 1);
    Put<float>(s, CStatusSource::kPressure, 152.25f);
    Put<float>(s, CStatusSource::kRelativePressure, 0.2003f);
    Put<float>(s, CStatusSource::kQuantity, 41.5f);
    Put<uint32_t>(s, CStatusSource::kPoValid, 1);
    Put<float>(s, CStatusSource::kPo, 760.1f);
    Put<uint16_t>(s, CStatusSource::kElapsed, 135);
    Put<uint16_t>(s, CStatusSource::kStatusCode, 4);
    Put<float>(s, CStatusSource::kStatusValue, 30.0f);
    CStatusSource source(s, nullptr);
    source.SetSampleInfo(CStr(u"Alumina reference A-12"), CStr(), 0, 1.0);
    CStatusView view(&source, &host, Qt::black, QColor(240, 240, 240));
    view.GetWnd()->setGeometry(0, 0, 1100, view.GetPreferredHeight() + 20);
    host.show();
    PumpEvents();
    const QImage shot = view.GetWnd()->grab().toImage();
    // The picture is saved before any pixel is checked, so it is there to look at when one of the
    // checks below fails.
    ASSERT_TRUE(SaveScreenshot(shot, "status_view.png"));

    // The first phase is done (full green), the second shows 45 % in navy from its left edge.
    const int cw = StatusCharWidth();
    const int lh = StatusLineHeight();
    // The grabbed image is in device pixels and the positions below are in logical ones. At a
    // ratio of 2, x = 100 is read from pixel 200.
    const qreal dpr = shot.devicePixelRatio();
    const int barTop = lh / 2;
    // These positions repeat the view's own layout: the bar starts ten character widths from the
    // left, ends two before the right edge and is split into four equal segments. A change to that
    // layout in the view has to be made here too.
    const int right = view.GetWnd()->width() - 2 * cw;
    const int c0 = 10 * cw, w = (right - c0) / 4;
    auto at = [&](int x, int y) { return QColor(shot.pixel(qRound(x * dpr), qRound(y * dpr))); };
    // The sample points lie three or four pixels inside a segment, away from its borders.
    EXPECT_EQ(at(c0 + 3, barTop + 3), QColor(0, 128, 0));
    EXPECT_EQ(at(c0 + w - 4, barTop + 3), QColor(0, 128, 0));
    EXPECT_EQ(at(c0 + w + 3, barTop + 3), QColor(0, 0, 128));
    // This point is near the right end of the third segment, which phase 2 has not reached yet.
    EXPECT_EQ(at(c0 + 3 * w - 4, barTop + 3), QColor(255, 255, 255)) << "beyond 45 %";
}

}  // namespace
