// The manual-control framework, its controls and the analyzer's schematic driven by fed hardware
// status records; requests go out over a local link to a recording controller channel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "desktop/control/views/manual_control_view_6573.h"
#include "desktop/core/base_units.h"
#include "desktop/instrument/channel_front_ends.h"
#include "linklib/bytestream.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/dc.h"
#include "views_test_support.h"

namespace {

using Full = CComManualTypes::SFullHardwareState;

// Offsets are bytes from the start of the status record. The tests below use 0 to 3 for the
// elevator, 4 to 12 for the sample servo's direction, switch and target, 24 and 32 for the balance
// servo being on and present, 36 and 40 for the pressure as counts and as a value, 48 for the
// quantity, 56 for the differential pressure, and 76 + 4 * n for valve n.
void PutU32(Full& s, size_t offset, uint32_t v) {
    s.SetU32At(offset, v);
}
// A float goes in through the link library's encoder, so its bytes have the form that the library
// uses and not simply the machine's own.
void PutF32(Full& s, size_t offset, float v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(s.data() + offset));
}

// The controller's manual channel: records each request as its id and first two words.
struct Request {
    unsigned char id;
    uint32_t a, b;
    // Comparing all three fields lets a test check a whole request at once, and an unexpected
    // second word fails it too.
    bool operator==(const Request&) const = default;
};
class ControllerChannel : public CCommTransport {
public:
    ControllerChannel(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    std::vector<Request> got;

protected:
    void MessageSent(unsigned char, const char*, unsigned long) override {}
    void MessageReset(unsigned char, const char*, unsigned long) override {}
    // One buffer serves all incoming messages. It is resized and cleared here, so the pointer
    // holds until the next call.
    char* GetMemory(unsigned char, unsigned long size) override {
        m_In.assign(size, 0);
        return m_In.data();
    }
    // The words are decoded into a request of its own, so the entries in the list do not depend on
    // the buffer that the next message reuses.
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        Request r{id, 0, 0};
        qvx::CByteReader reader(data, size);
        reader.Get(r.a);
        reader.Get(r.b);
        got.push_back(r);
    }

private:
    std::vector<char> m_In;
};

class SchematicTest : public ::testing::Test {
protected:
    // The two ends are joined before the desktop link is started, and pumping then gives the
    // start-up messages a chance to cross before a test sends its first request. Service mode is
    // static, so it is set to a known value first.
    SchematicTest() {
        LoadViewTexts();
        CBaseUnits::Instance().ResetToDefaults();
        CManualControlView6573::SetServiceMode(false);
        CCommPhysicalLocal::Join(desktopPhys, controllerPhys);
        desktopLink.Init();
        Pump();
        host.resize(700, 320);
    }
    // The menu runner and the service mode are static and outlast the fixture. A runner left
    // behind could refer to variables of a test that has ended.
    ~SchematicTest() override {
        CManualControlViewBase::SetMenuRunner(nullptr);
        CManualControlView6573::SetServiceMode(false);
    }
    // The tests run on a manual clock, so nothing moves over the link until this is called. Five
    // rounds advance 50 ms in total, run the timers that are due and carry data between the two
    // ends. Code that checks intervals has to count those 50 ms.
    void Pump() {
        for (int i = 0; i < 5; ++i) {
            clock.Advance(10);
            CTimeOneShot::Tick();
            CCommPhysicalLocal::Pump(desktopPhys, controllerPhys);
        }
    }
    // A view starts without manual control, which is switched on here by the same notification
    // that the view gets for a later change. Without it the view selects controls but sends
    // nothing.
    std::unique_ptr<CManualControlView6573> Make(bool poTube, bool manual) {
        auto v = std::make_unique<CManualControlView6573>(&host, &source, nullptr, poTube,
                                                          QRect(0, 0, 680, 300));
        if (manual) v->OnManualControlChanged(true);
        return v;
    }
    // The image starts white, so a pixel that the view does not paint reads as white in the colour
    // checks.
    QImage Render(CManualControlView6573& v) {
        QImage img(680, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        CDC dc(&img);
        v.Draw(dc);
        return img;
    }
    static QColor At(const QImage& img, QPoint p) { return QColor(img.pixel(p)); }

    // The order of the members matters: the application comes before the widget, the manual clock
    // is in force before the links are built, and the channels come after the links they use.
    // Destruction runs the other way round.
    QApplication& app = ViewsApp();
    CTimeManualClock clock{100000};
    CTimeScopedClock scoped{clock};
    CCommPhysicalLocal desktopPhys, controllerPhys;
    CCommDataLink desktopLink{&desktopPhys}, controllerLink{&controllerPhys};
    ControllerChannel controller{&controllerLink, 2};
    CComManualFE manual{&desktopLink};
    Full state;
    CManualStatusSource source{state, &manual};
    QWidget host;
};

struct Named {
    char c;
    uint16_t parameter;
    int x, y;
};

TEST_F(SchematicTest, TheLayoutPlacesEveryNamedControlAndOrdersTheTabStops) {
    auto view = Make(true, false);
    // Positions are in pixels and are multiples of 8, the size of one layout cell. V0 at (120,
    // 24), for example, stands in column 15 of row 3.
    for (const Named& n : std::vector<Named>{{'X', 1, 88, 0},
                                             {'X', 3, 336, 0},
                                             {'V', 8, 528, 8},
                                             {'V', 0, 120, 24},
                                             {'N', 3, 120, 56},
                                             {'E', 1, 208, 56},
                                             {'V', 7, 560, 64},
                                             {'T', 1, 240, 80},
                                             {'S', 1, 464, 96},
                                             {'U', 1, 216, 120},
                                             {'X', 6, 488, 120},
                                             {'J', 1, 120, 128},
                                             {'K', 1, 368, 128},
                                             {'M', 1, 248, 160},
                                             {'H', 5, 80, 168},
                                             {'O', 1, 440, 192},
                                             {'D', 1, 208, 200},
                                             {'R', 1, 80, 256}}) {
        CMCControl* c = view->FindNamed(n.c, n.parameter);
        ASSERT_NE(c, nullptr) << n.c << n.parameter;
        EXPECT_EQ(c->GetPosition(), QPoint(n.x, n.y)) << n.c << n.parameter;
    }
    std::string order;
    // Tab goes through the layout from top to bottom and from left to right within a row. The text
    // boxes and the labels, such as O1 and X6, are not stops. The cast is used unchecked, so a
    // stop of another type would crash here.
    for (CMCControl* c : view->TabOrder()) {
        auto* b = dynamic_cast<CMCCtrlBitmap*>(c);
        order += b->GetLayoutChar() + std::to_string(b->GetParameter()) + " ";
    }
    EXPECT_EQ(order, "V8 V9 V0 V1 V2 N3 N4 V7 T1 J1 K1 H5 H6 R1 ");
    auto* v3 = dynamic_cast<CMCCtrlValveKnTandem*>(view->FindValve(3));
    ASSERT_NE(v3, nullptr);
    // The label is not the parameter: the tandem for valve 3 reads "4-b", so code has to look
    // valves up by number and not by what the screen shows.
    EXPECT_EQ(v3->ShownLabel().ToUtf8(), "4-b");
    auto* x6 = dynamic_cast<CMCCtrlBorderText*>(view->FindNamed('X', 6));
    EXPECT_FALSE(x6->GetText().IsEmpty());
    // A hidden valve is still found, because hiding changes its visibility and does not remove it
    // from the view.
    EXPECT_FALSE(view->FindValve(8)->IsVisible()) << "service valves hidden outside service mode";

    // Without the tube, valve 7 and the two boxes that go with it are not built at all, so callers
    // must expect null from a lookup.
    auto plain = Make(false, false);
    EXPECT_EQ(plain->FindValve(7), nullptr);
    EXPECT_EQ(plain->FindNamed('S', 1), nullptr);
    EXPECT_EQ(plain->FindNamed('X', 6), nullptr);
}

TEST_F(SchematicTest, HardwareStatusSetsValvePicturesAndBoxes) {
    auto view = Make(true, false);
    // Drawn before any status arrives, to have the closed valves for comparison.
    const QImage closed = Render(*view);
    PutU32(state, 76 + 4 * 3, 1);  // valve 3: the tandem labelled 4-b
    PutU32(state, 76 + 4 * 5, 1);  // valve 5: the tandem labelled 5-b
    PutU32(state, 76 + 4 * 1, 1);
    PutF32(state, 40, 123.456f);
    PutU32(state, 36, 4711);
    source.Update(state);
    EXPECT_EQ(dynamic_cast<CMCCtrlBitmap*>(view->FindValve(3))->GetFrame(), 1);
    EXPECT_EQ(dynamic_cast<CMCCtrlBitmap*>(view->FindValve(5))->GetFrame(), 1);
    EXPECT_EQ(dynamic_cast<CMCCtrlBitmap*>(view->FindValve(4))->GetFrame(), 0);
    EXPECT_EQ(dynamic_cast<CMCCtrlBitmap*>(view->FindNamed('H', 5))->GetFrame(), 1);

    // The open valve's body is drawn green; a closed one stays white (view not interactive).
    const QImage open = Render(*view);
    // Six pixels right and twelve down from the top left corner falls inside the valve's body,
    // where the fill colour shows. The same offset is used for clicks in the tests below.
    const QPoint inV1 = view->FindValve(1)->GetPosition() + QPoint(6, 12);
    const QPoint inV2 = view->FindValve(2)->GetPosition() + QPoint(6, 12);
    EXPECT_EQ(At(closed, inV1), QColor(255, 255, 255));
    EXPECT_EQ(At(open, inV1), QColor(0, 192, 0));
    EXPECT_EQ(At(open, inV2), QColor(255, 255, 255));

    auto* o1 = dynamic_cast<CMCCtrlBorderText*>(view->FindNamed('O', 1));
    // The box rounds to two decimals, so 123.456 appears as 123.46.
    EXPECT_NE(o1->GetText().ToUtf8().find("123.46"), std::string::npos) << o1->GetText().ToUtf8();
    // Raw counts: every box is written again at once, not at the next poll.
    view->SetShowUnits(false);
    // No new status was fed in between. The view must keep the last record to be able to switch
    // from the value at offset 40 to the counts at offset 36.
    EXPECT_EQ(o1->GetText().ToUtf8(), "4711");
}

TEST_F(SchematicTest, DifferentialPressureOutsideItsRangeShowsMarks) {
    auto view = Make(true, false);
    auto* d1 = dynamic_cast<CMCCtrlBorderText*>(view->FindNamed('D', 1));
    struct Case {
        float value;
        const char* text;
    };
    // Values past either end give three signs in place of a number: 12 is already too high and -10
    // too low. The value of 1.5 afterwards shows that the marks give way to a number again.
    for (const Case& c : std::vector<Case>{{12.0f, "+++"}, {-10.0f, "---"}}) {
        PutF32(state, 56, c.value);
        source.Update(state);
        EXPECT_EQ(d1->GetText().ToUtf8(), c.text);
    }
    PutF32(state, 56, 1.5f);
    source.Update(state);
    EXPECT_EQ(d1->GetText().ToUtf8().substr(0, 3), "1.5");
}

TEST_F(SchematicTest, ElevatorAndServosFollowTheirStatusGroups) {
    auto view = Make(true, false);
    auto* r1 = dynamic_cast<CMCCtrlBitmap*>(view->FindNamed('R', 1));
    struct Case {
        uint8_t bytes[4];
        uint16_t frame;
    };
    // The rows fix which byte decides when several are set. The third wins over the first two
    // (frame 3), and the first over the second (frame 2). The second alone gives frame 0, the
    // fourth alone frame 4, and no byte set gives frame 1, so an idle record is not the same as
    // frame 0.
    for (const Case& c : std::vector<Case>{{{0, 0, 0, 1}, 4},
                                           {{1, 1, 1, 0}, 3},
                                           {{1, 1, 0, 0}, 2},
                                           {{0, 1, 0, 0}, 0},
                                           {{0, 0, 0, 0}, 1}}) {
        for (int i = 0; i < 4; ++i)
            state.bytes[static_cast<size_t>(i)] = static_cast<char>(c.bytes[i]);
        source.Update(state);
        EXPECT_EQ(r1->GetFrame(), c.frame);
    }
    PutU32(state, 4, 1);  // sample servo direction
    PutU32(state, 8, 1);  // on
    PutF32(state, 12, 500.0f);
    PutU32(state, 24, 0);  // balance servo off
    PutU32(state, 32, 0);  // and not present
    // The two balance values above were zero before, so on their own they would change nothing in
    // that group. A group is passed on when its bytes differ from the last record.
    PutU32(state, 20, 7);  // a change so the group is reported
    source.Update(state);
    auto* k1 = dynamic_cast<CMCCtrlSampleServoKn*>(view->FindNamed('K', 1));
    auto* j1 = dynamic_cast<CMCCtrlBalanceServoKn*>(view->FindNamed('J', 1));
    EXPECT_EQ(k1->GetFrame(), 2);
    EXPECT_DOUBLE_EQ(k1->GetTarget(), 500.0);
    EXPECT_EQ(j1->GetFrame(), 0);
    // A servo that is not present is drawn grey in addition to showing the picture for off.
    EXPECT_EQ(j1->GetColor(), QColor(192, 192, 192));
}

TEST_F(SchematicTest, UserActionsSendRequestsAndLeavePicturesToTheStatus) {
    auto view = Make(true, true);
    ASSERT_TRUE(view->IsInteractive());
    CMCControl* v0 = view->FindValve(0);
    // The double click also selects the valve, which is why the Ctrl+P presses that follow act on
    // valve 0.
    const QPoint inside = v0->GetPosition() + QPoint(6, 12);
    view->OnLeftButtonDoubleClick(inside);
    Pump();
    ASSERT_EQ(controller.got.size(), 1u);
    EXPECT_EQ(controller.got[0], (Request{CComManualFE::eReqOpenValve, 0, 0}));
    // The view does not assume that the request succeeds. A picture changes when a status record
    // reports the new state, so what is shown stays what the hardware says.
    EXPECT_EQ(dynamic_cast<CMCCtrlBitmap*>(v0)->GetFrame(), 0) << "the picture waits for status";

    // Pulses: none in the first 2 s after the view was built, then one per 2 s.
    view->OnKeyDown(Qt::Key_P, Qt::ControlModifier);
    // Exactly 2000 ms more opens the pulse interval. The first press after it is sent, and the
    // second comes at the same clock time and is dropped, which makes two requests in all.
    clock.Advance(2000);
    view->OnKeyDown(Qt::Key_P, Qt::ControlModifier);
    view->OnKeyDown(Qt::Key_P, Qt::ControlModifier);
    Pump();
    ASSERT_EQ(controller.got.size(), 2u);
    EXPECT_EQ(controller.got[1], (Request{CComManualFE::eReqPulseValve, 0, 8}));

    // The tandem's context menu opens both halves together.
    CMCControl* n3 = view->FindValve(3);
    // The runner replaces the popup menu and returns the chosen command. It answers 0, no choice,
    // when the menu lacks 3543, so a wrong menu shows up as a missing request.
    CManualControlViewBase::SetMenuRunner(
        [](CMCMenu& menu, QPoint) -> uint16_t { return menu.Find(3543) ? 3543 : 0; });
    view->OnRightButtonUp(n3->GetPosition() + QPoint(6, 12));
    Pump();
    ASSERT_EQ(controller.got.size(), 3u);
    // The second word is 1 here, where both halves open, and was 0 for the single valve above.
    EXPECT_EQ(controller.got[2], (Request{CComManualFE::eReqOpenValve, 3, 1}));

    // The sample servo's target: the dialog starts at the stored target within 0 to 1,050 and
    // OK sends the edited value.
    auto* k1 = dynamic_cast<CMCCtrlSampleServoKn*>(view->FindNamed('K', 1));
    // 5000 lies above the upper end, so the dialog must start at 1050. A start at 5000 would mean
    // that the stored value was passed on without a limit.
    k1->SetTarget(5000.0);
    double started = 0;
    const auto saved = CMCCtrlSampleServoKn::Dialog();
    CMCCtrlSampleServoKn::Dialog() = [&](double& target, QWidget*) {
        started = target;
        target = 400.0;
        return true;
    };
    // A window command carries no control and goes to the selected one, so the servo has to be
    // selected first.
    view->SelectControl(view->IndexOf(k1));
    view->OnWindowCommand(1155, 0);
    // The hook refers to a local variable and is static, so the saved one goes back as soon as the
    // command is done.
    CMCCtrlSampleServoKn::Dialog() = saved;
    Pump();
    EXPECT_DOUBLE_EQ(started, 1050.0);
    ASSERT_EQ(controller.got.size(), 4u);
    // The channel read the word as an integer. Copying its four bytes gives back the float that
    // was sent.
    float sent = 0;
    std::memcpy(&sent, &controller.got[3].a, 4);
    EXPECT_FLOAT_EQ(sent, 400.0f);
}

TEST_F(SchematicTest, WithoutManualControlClicksSelectButNothingIsSent) {
    auto view = Make(true, false);
    bool menuShown = false;
    // This runner would choose a valve command if it were ever asked, so a menu that opened by
    // mistake would be noticed twice: by the flag and by a request.
    CManualControlViewBase::SetMenuRunner([&](CMCMenu&, QPoint) -> uint16_t {
        menuShown = true;
        return 3540;
    });
    CMCControl* v1 = view->FindValve(1);
    const QPoint inside = v1->GetPosition() + QPoint(6, 12);
    view->OnLeftButtonDown(inside);
    // Selecting a control needs no manual control. The double click, the right click and the space
    // bar that follow do.
    EXPECT_EQ(view->GetControl(view->GetSelectedIndex()), v1);
    view->OnLeftButtonDoubleClick(inside);
    view->OnRightButtonUp(inside);
    view->OnKeyDown(Qt::Key_Space, Qt::NoModifier);
    // Requests cross the link when it is pumped. Without this the list would be empty even if
    // something had been sent.
    Pump();
    EXPECT_FALSE(menuShown);
    EXPECT_TRUE(controller.got.empty());
}

// A gate that refuses (an analyzer whose module does not answer): each way of driving a control
// asks it and sends nothing; a plain modifier key asks nothing; once the gate lets the actions
// through, the same ways send again.
TEST_F(SchematicTest, ActionsTheGateRefusesSendNothing) {
    auto view = Make(true, true);
    bool open = false;
    int asked = 0;
    // The view asks the gate at the moment of the action, so changing the variable takes effect
    // without setting the gate again.
    view->SetCommandGate([&] {
        ++asked;
        return open;
    });
    CManualControlViewBase::SetMenuRunner(
        [](CMCMenu& menu, QPoint) -> uint16_t { return menu.Find(3543) ? 3543 : 0; });
    CMCControl* v0 = view->FindValve(0);
    CMCControl* n3 = view->FindValve(3);
    clock.Advance(2000);  // past the pulses' first wait
    const struct {
        const char* way;
        std::function<void()> act;
    } ways[] = {
        {"double click", [&] { view->OnLeftButtonDoubleClick(v0->GetPosition() + QPoint(6, 12)); }},
        {"space bar",
         [&] {
             // Keys go to the selected control, and an earlier way may have selected another, so
             // each key action selects its valve first.
             view->SelectControl(view->IndexOf(v0));
             view->OnKeyDown(Qt::Key_Space, Qt::NoModifier);
         }},
        {"context menu", [&] { view->OnRightButtonUp(n3->GetPosition() + QPoint(6, 12)); }},
        {"Ctrl+P",
         [&] {
             view->SelectControl(view->IndexOf(v0));
             view->OnKeyDown(Qt::Key_P, Qt::ControlModifier);
         }},
    };
    // The refused round comes first. The second round repeats the same actions and shows that they
    // were stopped by the gate and not by something else in the setup.
    for (const bool gate : {false, true}) {
        open = gate;
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.way) + (gate ? ", let through" : ", refused"));
            const size_t sent = controller.got.size();
            const int before = asked;
            w.act();
            // The wait keeps the 2 s pulse interval from holding back the next Ctrl+P, so a
            // missing request can be put down to the gate.
            clock.Advance(2000);
            Pump();
            // One action asks exactly once. A second question could get a different answer halfway
            // through the action.
            EXPECT_EQ(asked, before + 1);
            EXPECT_EQ(controller.got.size(), sent + (gate ? 1u : 0u));
        }
    }
    const int before = asked;
    // Pressing Ctrl alone arrives as a key event too, before the letter does. If it asked the
    // gate, each shortcut would ask twice.
    view->OnKeyDown(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(asked, before);
}

TEST_F(SchematicTest, TheTransducerMenuOffersUnitsOnlyInServiceMode) {
    auto view = Make(true, true);
    auto* t1 = view->FindNamed('T', 1);
    CMCMenu menu(t1->GetMenuId());
    t1->PrepareMenu(menu);
    EXPECT_EQ(menu.Find(1160), nullptr);
    view->OnServiceModeChanged(true);
    // The menu is prepared afresh for the new mode, since preparing changes the menu object it is
    // given.
    CMCMenu service(t1->GetMenuId());
    t1->PrepareMenu(service);
    EXPECT_NE(service.Find(1161), nullptr);
    EXPECT_TRUE(view->FindValve(8)->IsVisible());
    view->OnServiceModeChanged(false);
    EXPECT_FALSE(view->FindValve(8)->IsVisible());
}

TEST_F(SchematicTest, ScreenshotOfTheSchematic) {
    auto view = Make(true, true);
    for (int v : {0, 3, 4, 7}) PutU32(state, 76 + 4 * static_cast<size_t>(v), 1);
    PutU32(state, 8, 1);
    PutF32(state, 12, 380.0f);
    PutU32(state, 24, 1);
    PutU32(state, 32, 1);
    PutF32(state, 40, 152.3f);
    PutF32(state, 48, 2.345f);
    PutF32(state, 56, 0.4f);
    PutF32(state, 72, 760.2f);
    state.bytes[0] = 1;
    source.Update(state);
    host.resize(700, 380);
    view->GetWnd()->setGeometry(0, 0, 680, 370);
    host.show();
    PumpEvents();
    const QImage shot = view->GetWnd()->grab().toImage();
    ASSERT_TRUE(SaveScreenshot(shot, "schematic.png"));
    // The grabbed image is measured in device pixels and the layout in logical ones. With a ratio
    // of 2 the point (126, 36) inside valve 0 is found at (252, 72).
    const qreal dpr = shot.devicePixelRatio();
    const QPoint p = view->FindValve(0)->GetPosition() + QPoint(6, 12);
    EXPECT_EQ(QColor(shot.pixel(qRound(p.x() * dpr), qRound(p.y() * dpr))), QColor(0, 192, 0));
}

// What the screen shows after a change: the picture before it with only the areas the view asked
// to repaint painted again. Every pixel that the change moves must lie in those areas, or the old
// picture stays on the screen until the window is painted whole (minimised and restored).
class PaintedAreas : public QObject {
public:
    // The filter is installed on construction and removed on destruction, so the object has to be
    // gone before the widget is.
    explicit PaintedAreas(QWidget* w) : m_w(w) { w->installEventFilter(this); }
    ~PaintedAreas() override { m_w->removeEventFilter(this); }
    QRegion region;

protected:
    // Several paint events may follow one change, so their regions are added up. Returning false
    // lets the event go on to the widget, which still paints itself.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_w && e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }

private:
    QWidget* m_w;
};

// The pixels of `after` that differ from `before` and lie outside the repainted region.
int StalePixels(const QImage& before, const QImage& after, const QRegion& painted) {
    const qreal dpr = after.devicePixelRatio();
    int stale = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) &&
                !painted.contains(QPoint(static_cast<int>(x / dpr), static_cast<int>(y / dpr))))
                ++stale;
    return stale;
}

TEST_F(SchematicTest, TheServoTargetIsRepaintedWhenTheTargetOrThePressureUnitChanges) {
    auto view = Make(true, true);
    PutU32(state, 8, 1);  // the sample servo on, so its target is drawn
    PutF32(state, 12, 760.0f);
    source.Update(state);
    host.resize(700, 380);
    view->GetWnd()->setGeometry(0, 0, 680, 370);
    host.show();
    PumpEvents();
    auto* k1 = dynamic_cast<CMCCtrlSampleServoKn*>(view->FindNamed('K', 1));
    ASSERT_NE(k1, nullptr);
    const QRect box = k1->TargetBox();
    // Repainting just the control's own rectangle would therefore leave the old target text
    // standing beside it.
    EXPECT_LT(box.left(), k1->Rect().left());  // the box lies beside the picture

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other. After the second one the unit stays kPa, so 300 mmHg reads
    // about 40.00, and the third feeds 400, still in mmHg, which reads 53.33.
    const std::vector<Step> steps{
        {"target 300 mmHg",
         [&] {
             PutF32(state, 12, 300.0f);
             source.Update(state);
         }},
        {"pressure unit kPa",
         [&] { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32); }},
        {"target 400 mmHg (53.33 kPa)",
         [&] {
             PutF32(state, 12, 400.0f);
             source.Update(state);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QImage before = view->GetWnd()->grab().toImage();
        QRegion region;
        {
            // The watcher lives only for the change itself. A grab sends a paint event for the
            // whole view, and if that were recorded too, no pixel could ever count as stale.
            PaintedAreas painted(view->GetWnd());
            step.change();
            PumpEvents();
            region = painted.region;
        }
        // A grab paints the whole view: the picture as it is now, to compare with.
        const QImage after = view->GetWnd()->grab().toImage();
        const qreal dpr = after.devicePixelRatio();
        // The box is in logical pixels and is scaled to cut the same area out of both images. If
        // the text had not changed, the stale count of zero would prove nothing.
        const QRect shown(qRound(box.left() * dpr), qRound(box.top() * dpr),
                          qRound(box.width() * dpr), qRound(box.height() * dpr));
        EXPECT_NE(before.copy(shown), after.copy(shown)) << "the target's text did not change";
        EXPECT_EQ(StalePixels(before, after, region), 0);
    }
    // The destructor of this fixture does not reset the units, so this test puts back the shared
    // ones it changed.
    CBaseUnits::Instance().ResetToDefaults();
}

TEST_F(SchematicTest, AQuantityOfAThousandIsDrawnWholeNotCutOnItsLeft) {
    auto view = Make(true, false);
    auto* e1 = dynamic_cast<CMCCtrlBorderText*>(view->FindNamed('E', 1));
    ASSERT_NE(e1, nullptr);
    // From a thousand on, the separator adds a character, and with three decimals the text is nine
    // characters long before its unit.
    PutF32(state, 48, 1000.0f);
    source.Update(state);
    EXPECT_EQ(e1->GetText().ToUtf8().substr(0, 9), "1,000.000");
    const QImage img = Render(*view);
    // The columns just inside the box's left border stay the white of the box: a text cut at
    // the left edge (or run over it) marks them.
    const QRect r = e1->Rect();
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
        for (int x = r.left() + 2; x < r.left() + 4; ++x)
            ASSERT_EQ(At(img, QPoint(x, y)), QColor(Qt::white)) << x << "," << y;
    // And the text is there: dark pixels inside the box.
    int dark = 0;
    // White columns at the left would also be found in an empty box, so the dark pixels are
    // counted to show that the text was really drawn.
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
        for (int x = r.left() + 3; x < r.right() - 2; ++x)
            if (QColor(img.pixel(x, y)).lightness() < 128) ++dark;
    EXPECT_GT(dark, 40);
}

// ---- the framework and the controls on their own ----

class FrameworkTest : public ::testing::Test {
protected:
    FrameworkTest() {
        valve.SetParameter(CMCCtrlBitmap::kNoParameter);
        // The position of a letter in the alphabet is the frame it selects, so 'l' in "rlud" gives
        // frame 1. A letter that is not in it gives frame 0.
        tee.SetAlphabet("rlud");
        tee.SetLayoutChar('t');
    }
    QApplication& app = ViewsApp();
    QWidget host;
    CMCCtrlValve valve{true, true, 'V'};
    CMCCtrlBitmap tee{1036, 4, false, 0, 0, false};
    CMCCtrlBorderText box{40, 16, 0, 0, 1, CMCCtrlBorderText::kRight, 'B', 32};
};

TEST_F(FrameworkTest, LayoutCharactersParametersAndLetters) {
    // A layout is a list of lines that ends with a null pointer. Each character is a cell of 8 by
    // 8 pixels, and a character that belongs to a prototype places a control there, with the next
    // character as its parameter or frame.
    CManualControlViewGraph view(&host, 0, 0, 400, 200);
    const char* lines[] = {"V1-- ?? tl tx V", " #  B#  V3--   Vb", nullptr};
    view.BuildFromLayout(lines, {&valve, &tee, &box});
    ASSERT_EQ(view.GetControlCount(), 7);
    struct Want {
        QPoint at;
        uint16_t parameter;
        uint16_t frame;
    };
    // The controls are numbered in reading order. V3 begins at column 8 of the second line, so it
    // is at (64, 8), and Vb has parameter 11 because letters count on from 10 after the digits.
    // The question marks, the dashes and the '#' at column 1 make no control.
    const std::vector<Want> want = {{{0, 0}, 1, 0},
                                    {{64, 0}, CMCCtrlBitmap::kNoParameter, 1},   // 'l' in "rlud"
                                    {{88, 0}, CMCCtrlBitmap::kNoParameter, 0},   // 'x' not in it
                                    {{112, 0}, CMCCtrlBitmap::kNoParameter, 0},  // at line end
                                    {{32, 8}, CMCCtrlBitmap::kNoParameter, 0},   // '#'
                                    {{64, 8}, 3, 0},
                                    {{120, 8}, 11, 0}};
    for (size_t i = 0; i < want.size(); ++i) {
        auto* c = dynamic_cast<CMCCtrlBitmap*>(view.GetControl(static_cast<int>(i)));
        EXPECT_EQ(c->GetPosition(), want[i].at) << i;
        EXPECT_EQ(c->GetParameter(), want[i].parameter) << i;
        EXPECT_EQ(c->GetFrame(), want[i].frame) << i;
    }
    EXPECT_EQ(view.TabOrder().size(), 4u);  // the valves
    EXPECT_EQ(valve.FindInstance(3), view.GetControl(5));
    // With no instance for the number, the prototype itself comes back and not null, so a caller
    // cannot use null to tell that there is none.
    EXPECT_EQ(valve.FindInstance(42), &valve);
    EXPECT_EQ(CMCCtrlBitmap::ParameterOfChar('B'), CMCCtrlBitmap::ParameterOfChar('b'));
}

TEST_F(FrameworkTest, TabWrapsSkipsHiddenControlsAndHitsTheNearestLeftEdge) {
    CManualControlViewGraph view(&host, 0, 0, 400, 200);
    // Four cells apart, the valves start at x 0, 32, 64 and 96 and touch without overlapping once
    // they are 32 wide.
    const char* lines[] = {"V1  V2  V3  V4", nullptr};
    view.BuildFromLayout(lines, {&valve});
    view.SetActive(true);
    view.SetInteractive(true);
    view.SelectControl(3);
    view.OnKeyDown(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(view.GetSelectedIndex(), 0);
    view.OnKeyDown(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.GetSelectedIndex(), 3);
    // With the first valve hidden, Tab from the last one wraps past it to index 1.
    view.GetControl(0)->SetVisible(false);
    view.OnKeyDown(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(view.GetSelectedIndex(), 1);

    // Sizes come from the strip at the first drawing; until then nothing can be hit.
    EXPECT_EQ(view.FindControlAt(QPoint(40, 4)), -1);
    QImage img(400, 200, QImage::Format_RGB32);
    {
        CDC dc(&img);
        view.Draw(dc);
    }
    ASSERT_EQ(view.GetControl(1)->GetSize(), QSize(32, 24));
    // Move the third valve onto the second one's right half: both are hit between x 48 and 63.
    view.GetControl(2)->SetPosition(48, 0);
    // At x 60 the left edges are 12 and 28 pixels away, at 48 and at 32, so the third valve is
    // taken. At x 40 only the second one reaches.
    EXPECT_EQ(view.FindControlAt(QPoint(60, 4)), 2) << "the nearer left edge wins";
    EXPECT_EQ(view.FindControlAt(QPoint(40, 4)), 1);

    // Queued twice, drawn once; commands with a notification code reach no control.
    view.InvalidateControl(view.GetControl(1));
    view.InvalidateControl(view.GetControl(1));
    view.InvalidateControl(nullptr);
    EXPECT_EQ(view.GetQueuedCount(), 1u);
    view.UpdateInvalidControls();
    EXPECT_EQ(view.GetQueuedDrawCount(), 1);
    auto* selected = dynamic_cast<CMCCtrlValve*>(view.GetControl(view.GetSelectedIndex()));
    view.OnWindowCommand(3540, 1);
    EXPECT_EQ(selected->GetFrame(), 0);
    // A code of 0 lets the command through to the selected valve. This view has no hardware behind
    // it, so the valve changes its own picture at once.
    view.OnWindowCommand(3540, 0);
    EXPECT_EQ(selected->GetFrame(), 1);
    // Ctrl with an arrow goes to the control, not to navigation.
    const int before = view.GetSelectedIndex();
    view.OnKeyDown(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view.GetSelectedIndex(), before);
}

TEST_F(FrameworkTest, ControlBehaviours) {
    // The return value tells whether the text changed. The box starts empty, so setting an empty
    // text is no change, and callers can skip a repaint on false.
    EXPECT_FALSE(box.SetText(CStr()));
    EXPECT_TRUE(box.SetText(CStr(u"12")));
    EXPECT_FALSE(box.SetText(CStr(u"12")));
    valve.SetParameter(4);
    EXPECT_EQ(valve.ShownLabel().ToUtf8(), "4");
    // Without a view the valve switches its own frame, from 0 to 1. The menu below then offers
    // closing and greys out opening.
    valve.Activate(nullptr);
    EXPECT_EQ(valve.GetFrame(), 1);
    CMCMenu menu(3531);
    valve.PrepareMenu(menu);
    EXPECT_FALSE(menu.Find(3540)->enabled);
    EXPECT_TRUE(menu.Find(3541)->enabled);

    CMCCtrlElevator lift('R');
    lift.SetFrame(CMCCtrlElevator::eBetween);
    // Between its ends the elevator has no clear opposite to go to, so activating it does nothing.
    // When it is down, activating raises it, and Ctrl with the down key can still turn it round
    // while it is rising.
    lift.Activate(nullptr);
    EXPECT_EQ(lift.GetFrame(), CMCCtrlElevator::eBetween);
    lift.SetFrame(CMCCtrlElevator::eDown);
    lift.Activate(nullptr);
    EXPECT_EQ(lift.GetFrame(), CMCCtrlElevator::eRaising);
    lift.OnKey(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(lift.GetFrame(), CMCCtrlElevator::eLowering);
}

TEST(BitmapCache, ControlsShareOneStripAndTheLastOneFreesIt) {
    ViewsApp();
    // Other controls may already hold strips, so the counts below are compared with this start
    // value and not with zero.
    const int cached = CMCCtrlBitmap::CachedBitmaps();
    auto a = std::make_unique<CMCCtrlBitmap>(2031, 1, false, 0, 0, false);
    auto b = std::make_unique<CMCCtrlBitmap>(2031, 1, false, 0, 0, false);
    EXPECT_EQ(CMCCtrlBitmap::CachedBitmaps(), cached + 1);
    QImage img(40, 40, QImage::Format_RGB32);
    {
        CDC dc(&img);
        // The shared context is there after the first drawing, and both controls draw from the
        // same strip.
        a->Draw(dc);
        b->Draw(dc);
    }
    EXPECT_TRUE(CMCCtrlBitmap::HasSharedContext());
    a.reset();
    EXPECT_EQ(CMCCtrlBitmap::CachedBitmaps(), cached + 1);
    // Changing the number gives up the old strip, which this control was the last to hold, and
    // takes the new one. The count therefore stays one above the start.
    b->SetBitmapId(2030);  // an LED lit
    EXPECT_EQ(CMCCtrlBitmap::CachedBitmaps(), cached + 1);
    // The context goes with the last control in the whole process, so this is checked only when no
    // other control is alive. Resetting the pointer again afterwards does nothing.
    if (CMCCtrlBitmap::LiveControls() == 1) {
        b.reset();
        EXPECT_FALSE(CMCCtrlBitmap::HasSharedContext());
    }
    b.reset();
    EXPECT_EQ(CMCCtrlBitmap::CachedBitmaps(), cached);
}

}  // namespace

namespace {

// A servo valve whose actions are recorded instead of sent.
class RecordingServoValve : public CMCCtrlStdServoValve {
public:
    using CMCCtrlStdServoValve::CMCCtrlStdServoValve;
    std::vector<std::string> actions;
    // The switch is written as 0 or 1 and the target is cut to a whole number, so a test can
    // compare an action as plain text.
    void ApplyTarget(bool on, double target) override {
        actions.push_back("apply " + std::to_string(on) + " " + std::to_string(int(target)));
    }
    void SwitchOff() override { actions.push_back("off"); }
};

TEST(StdServoValve, TheTargetDialogStartsClampedAndOkAppliesItsValues) {
    ViewsApp();
    struct Asked {
        bool numeric;
        bool on;
        double target;
    };
    std::vector<Asked> asked;
    const auto saved = CMCCtrlStdServoValve::Dialog();
    // The answer confirms the dialog with the valve switched off and a target of 300, values that
    // differ from those the dialog started with, so it shows which ones are applied.
    CMCCtrlStdServoValve::Dialog() = [&](bool numeric, bool on, double target, QWidget*) {
        asked.push_back({numeric, on, target});
        return CMCCtrlStdServoValve::STargetAnswer{true, false, 300.0};
    };
    RecordingServoValve valve('W', CMCCtrlStdServoValve::eBelow, 1, false);
    EXPECT_EQ(valve.GetBitmapId(), 1069);
    valve.SetTarget(2000.0);
    valve.SetFrame(0);
    valve.Activate(nullptr);  // closed: the dialog
    ASSERT_EQ(asked.size(), 1u);
    // The stored 2000 is limited to 925 before the dialog sees it. The dialog also starts with the
    // switch on although the valve is closed, since opening is what activating a closed valve asks
    // for.
    EXPECT_DOUBLE_EQ(asked[0].target, 925.0);
    EXPECT_TRUE(asked[0].on);
    EXPECT_EQ(valve.actions, std::vector<std::string>{"apply 0 300"});
    EXPECT_FALSE(valve.IsOn()) << "the radio group's answer is kept";
    CMCMenu menu(3551);
    // While the valve is off, this command is greyed out and no target text is shown. Both follow
    // the switch, not the stored target.
    valve.PrepareMenu(menu);
    EXPECT_FALSE(menu.Find(3553)->enabled);
    EXPECT_TRUE(valve.TargetText().IsEmpty());
    valve.SetOn();
    EXPECT_FALSE(valve.TargetText().IsEmpty());
    valve.Activate(nullptr);  // open: switch off
    EXPECT_EQ(valve.actions.back(), "off");
    // The hook refers to the local list above, so it must not stay in place after the test.
    CMCCtrlStdServoValve::Dialog() = saved;
}

// The schematic's target dialogs over a window that goes while they are open (the analyzer is
// lost and its windows close): the dialog goes with the window, the answer is a cancel and
// nothing is left to be deleted twice.
TEST(SchematicTargetDialogs, AWindowThatGoesWhileTheDialogIsOpenCancelsIt) {
    ViewsApp();
    const struct {
        const char* name;
        std::function<bool(QWidget*)> ask;
    } cases[] = {
        {"sample servo target",
         [](QWidget* owner) {
             double target = 500;
             return CMCCtrlSampleServoKn::Dialog()(target, owner);
         }},
        {"servo valve target",
         [](QWidget* owner) {
             return CMCCtrlStdServoValve::Dialog()(true, true, 300.0, owner).ok;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is made with new because the timer deletes it while the dialog runs. A local
        // variable would be destroyed a second time at the end of its scope.
        auto* owner = new QWidget;
        owner->show();
        bool deleted = false;
        // The window goes once the dialog runs; a dialog that never came fails below.
        QTimer::singleShot(0, [&] {
            // The zero timer fires when the dialog's own event loop starts. With no dialog open it
            // leaves the window alone, and the check of the flag then fails.
            if (!QApplication::activeModalWidget()) return;
            deleted = true;
            delete owner;
        });
        // If the dialog outlived its window, the call would block for good. After five seconds
        // this closes whatever is modal, so the test can go on and report. It is local to the
        // round, so it cannot fire into the next one.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start(5000);
        // The call must return in the normal way although the owner it was given no longer exists,
        // and must report a cancel, so that no target is sent.
        EXPECT_FALSE(c.ask(owner));
        EXPECT_TRUE(deleted) << "the dialog was open when its window went";
        if (!deleted) delete owner;
    }
}

}  // namespace
