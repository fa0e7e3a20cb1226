// The calibration windows driven by their fields and buttons: the page follows the machine's
// state, its fields reach the machine before the bar's buttons do, and the window closes when
// the machine has left.
#include "desktop/control/frames/cal_frame.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>

#include "../../calibration/tests/cal_fakes.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/ui/views.h"
#include "frames_test_support.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

using namespace caltest;

namespace {

// Each test gets a fresh fixture, so nothing but the process-wide units and texts passes from one
// test to the next. The system is built from the manager, host and link and is declared after
// them, so it is destroyed before them. Settings on the host, such as service, poTube and tall,
// are made before the wizard is opened.
class CalFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before any widget, and the texts before any window title or
        // label is read.
        FramesApp();
        LoadFrameTexts();
        system = std::make_unique<CCalSystem>(
            &manager, CFileSpec(CStr::FromUtf8(dir.File("calS1.dat"))), host, link, true);
    }
    // The controllers are locals of the tests and are gone by now; what their windows left queued
    // runs here, while the system, host and link still exist.
    void TearDown() override { PumpEvents(); }

    // Takes the machine over. A test that needs it later reaches it through Wizard()->Machine(),
    // or keeps a raw pointer taken before the move.
    std::unique_ptr<CCalController> Controller(std::unique_ptr<CCalWizardBase> machine,
                                               int command) {
        CCalWizardBase* m = machine.get();
        (void)m;
        CInstrumentControllerDescriptor d{
            static_cast<uint16_t>(command), 0, "CalWindow", 30100, 0, 0};
        return std::make_unique<CCalController>(nullptr, d, std::move(machine),
                                                std::function<bool()>());
    }
    // Null once the window has closed, as the cast of a null frame gives null.
    static CCalFrame* Frame(CCalController& c) { return dynamic_cast<CCalFrame*>(c.GetFrame()); }
    // Null without a frame or bar, which Click turns into false, so ASSERT_TRUE(Click(...)) fails
    // cleanly. The tests go forward with button 0 and leave with button 3.
    static QPushButton* BarButton(CCalController& c, int n) {
        CCalFrame* f = Frame(c);
        return f && f->Bar() ? f->Bar()->Button(n) : nullptr;
    }
    // Enters text by key events, so the page reacts as it does to a user; selecting all first
    // makes the keys replace the old value. A failed ASSERT here ends only this helper, and the
    // test goes on.
    static void Type(QWidget* page, int id, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(page, id));
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    CQuietSink quiet;
    CScratch dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CFakeHost host;
    CFakeLink link;
    CMemoryStore store;
    std::unique_ptr<CCalSystem> system;
};

TEST_F(CalFrameTest, TheZeroOptionsOfThePageGoWithTheStartAndTheMonitorShowsTheConsole) {
    auto c = Controller(std::make_unique<CCalExtendedWizard>(
                            *system, store, CCalExtendedWizard::eZeroTransducer, 0),
                        CCalExtendedWizard::CommandId(CCalExtendedWizard::eZeroTransducer));
    ASSERT_TRUE(OpenCalibration(*c));
    CCalPage* page = Frame(*c)->Page();
    ASSERT_NE(page, nullptr);
    auto* po = qobject_cast<QCheckBox*>(FindControl(page, CCalPage::kFirstOption + 1));
    ASSERT_NE(po, nullptr) << "the ready page offers the four options";
    EXPECT_TRUE(po->isChecked());
    po->click();
    // Drops the requests made while opening, so that the first one taken below comes from the
    // start button.
    link.Take();
    ASSERT_TRUE(Click(BarButton(*c, 0)));
    const auto sent = link.Take();
    ASSERT_FALSE(sent.empty());
    // One digit for each option in page order: clearing the second of four set options turns 1111
    // into 1011.
    EXPECT_EQ(sent.front(), "zero 1011") << "the cleared Po option is not zeroed";

    c->Wizard()->OnStatusText(0, "Evacuating");
    // The page pointer from before the start is still used: the page object stays while its
    // controls change. Control pointers such as po must be looked up again.
    auto* monitor = qobject_cast<QLabel*>(FindControl(page, CCalPage::kMonitor));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->text(), QStringLiteral("Evacuating"));
    EXPECT_EQ(FindControl(page, CCalPage::kFirstOption), nullptr)
        << "the running page has no options";
}

TEST_F(CalFrameTest, AReferencePressureOutOfRangeHoldsTheScaleCalibrationBack) {
    host.service = true;
    auto c = Controller(std::make_unique<CCalScalePressureWizard>(*system, store, 0), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    // Past the choice page to the reference page.
    for (int i = 0; i < 3 && c->Wizard()->Machine().State() != CCalScalePressureWizard::eReference;
         ++i)
        Click(BarButton(*c, 0));
    // The loop above gives up after three clicks, so a wizard that refuses to move on fails here
    // and doesn't hang the test.
    ASSERT_EQ(c->Wizard()->Machine().State(), CCalScalePressureWizard::eReference);
    CCalPage* page = Frame(*c)->Page();
    ASSERT_NE(page, nullptr);
    struct SCase {
        const char* text;
        bool usable;
    };
    // Unusable and usable values alternate, so a button that kept its state from the previous
    // value would fail the next case. 1000 is usable and 1000.5 is not, so the upper limit itself
    // belongs to the range.
    for (const SCase& k : {SCase{"400", false}, SCase{"760", true}, SCase{"x", false},
                           SCase{"1000", true}, SCase{"1000.5", false}}) {
        Type(page, CCalPage::kReference, QString::fromUtf8(k.text));
        EXPECT_EQ(BarButton(*c, 0)->isEnabled(), k.usable) << k.text;
    }
}

TEST_F(CalFrameTest, TheVolumeInputsOfThePageGoWithTheStart) {
    host.service = true;
    auto c = Controller(std::make_unique<CCalVolumeWizard>(*system, store, 0), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    ASSERT_EQ(c->Wizard()->Machine().State(), CCalVolumeWizard::eInput);
    CCalPage* page = Frame(*c)->Page();
    ASSERT_NE(page, nullptr);
    Type(page, CCalPage::kFirstInput, QStringLiteral("0.5"));
    EXPECT_FALSE(BarButton(*c, 0)->isEnabled()) << "a first volume below 1 cm3";
    Type(page, CCalPage::kFirstInput, QStringLiteral("60"));
    Type(page, CCalPage::kSecondInput, QStringLiteral("25"));
    // Emptied after the typing, so that only requests of the click are looked at.
    link.Take();
    ASSERT_TRUE(Click(BarButton(*c, 0)));
    const auto sent = link.Take();
    ASSERT_FALSE(sent.empty());
    // The last request is checked, as others may go out before it.
    EXPECT_EQ(sent.back(), "volume");
    // The whole list is compared: the volumes go in page order, and one swapped, missing or sent
    // twice fails.
    EXPECT_EQ(link.floats, (std::vector<float>{60.0f, 25.0f}));
}

// A reply of the volume calibration data: each branch with its points (x, y).
std::vector<uint8_t> VolumeReply(const std::vector<std::pair<float, float>>& ads,
                                 const std::vector<std::pair<float, float>>& des) {
    // Two blocks of 84 bytes: the point count at 0, ten x floats from 4 and ten y floats from 44.
    // A branch can hold at most ten points; an eleventh x would land on the first y.
    std::vector<uint8_t> b(168, 0);
    // Writes the low byte first whatever the machine's own order: 1.0f, with the bits 3F800000,
    // goes out as 00 00 80 3F.
    const auto put = [&b](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const auto branch = [&](size_t at, const std::vector<std::pair<float, float>>& points) {
        b[at] = static_cast<uint8_t>(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            uint32_t x = 0, y = 0;
            // Copies the bits of the float; a cast to uint32_t would convert the value instead.
            std::memcpy(&x, &points[i].first, 4);
            std::memcpy(&y, &points[i].second, 4);
            // The third adsorption point (i = 2) has its x at 12 and its y at 52; the first
            // desorption point has them at 88 and 128.
            put(at + 4 + 4 * i, x);
            put(at + 44 + 4 * i, y);
        }
    };
    // An empty branch writes a count of 0 and leaves the rest of its block zero.
    branch(0, ads);
    branch(84, des);
    return b;
}

// The running volume page shows the fitted scales as percentages of the nominal 32.5, and the
// result page the old and new ones; the desorption branch only with the tall elevator. Points on
// lines of slope 33.15 and 31.85 are 102.00% and 98.00% of nominal (by hand: 33.15 / 32.5).
TEST_F(CalFrameTest, TheVolumePagesGiveTheFittedScalesAsPercentagesOfNominal) {
    host.service = true;
    for (const bool tall : {true, false}) {
        SCOPED_TRACE(tall ? "tall elevator" : "no tall elevator");
        // Set before the wizard is made, as the page takes its desorption fields from it.
        host.tall = tall;
        auto c = Controller(std::make_unique<CCalVolumeWizard>(*system, store, 0), 0);
        ASSERT_TRUE(OpenCalibration(*c));
        ASSERT_TRUE(Click(BarButton(*c, 0)));
        auto& volume = dynamic_cast<CCalVolumeWizard&>(c->Wizard()->Machine());
        ASSERT_EQ(volume.State(), CCalVolumeWizard::eRunning);
        CCalPage* page = Frame(*c)->Page();
        ASSERT_NE(page, nullptr);
        // Holds the page variable by reference, so the page fetched for the result state below is
        // the one read from then on. A missing label gives "(none)", which can't be mistaken for
        // an empty one.
        const auto text = [&page](int id) {
            auto* l = qobject_cast<QLabel*>(FindControl(page, id));
            return l ? l->text().toStdString() : std::string("(none)");
        };
        const auto ads = VolumeReply({{1, 33.15f}, {2, 66.3f}, {3, 99.45f}}, {});
        // The order is that of a real run: the operation runs, the data arrives, and Sync brings
        // the page up to the machine.
        c->Wizard()->OnOperationState(CalOperation::kRunning);
        volume.RcvVolumeCalData(ads.data(), ads.size());
        c->Wizard()->Sync();
        EXPECT_EQ(text(CCalPage::kAdsorptionPercent), "102.00% of Nominal");
        // Checked before any desorption points have come: the elevator decides whether the label
        // is there, not the data.
        EXPECT_EQ(FindControl(page, CCalPage::kDesorptionPercent) != nullptr, tall);
        if (tall) {
            // A reply carries both branches, so the adsorption points are sent again with the new
            // desorption ones.
            const auto des =
                VolumeReply({{1, 33.15f}, {2, 66.3f}, {3, 99.45f}}, {{1, 31.85f}, {2, 63.7f}});
            volume.RcvVolumeCalData(des.data(), des.size());
            c->Wizard()->Sync();
            EXPECT_EQ(text(CCalPage::kDesorptionPercent), "98.00% of Nominal");
        }
        // The run has to be seen finishing and then going idle before the result page is expected.
        c->Wizard()->OnOperationState(CalOperation::kFinished);
        c->Wizard()->OnOperationState(CalOperation::kIdle);
        ASSERT_EQ(volume.State(), CCalVolumeWizard::eResult);
        page = Frame(*c)->Page();
        EXPECT_EQ(text(CCalPage::kAdsorptionPercent), "100.00% of Nominal") << "the stored 32.5";
        EXPECT_EQ(text(CCalPage::kNewAdsorptionPercent), "102.00% of Nominal");
        if (tall) {
            EXPECT_EQ(text(CCalPage::kNewDesorptionPercent), "98.00% of Nominal");
        } else {
            EXPECT_EQ(FindControl(page, CCalPage::kDesorptionPercent), nullptr);
            EXPECT_EQ(FindControl(page, CCalPage::kNewDesorptionPercent), nullptr);
        }
        // Leaves without keeping the new scales: the second pass uses the same system and store
        // and again expects the old scale at 100.00%.
        ASSERT_TRUE(Click(BarButton(*c, 3)));
        PumpEvents();
    }
}

// Each calibration's running page shows the readings it works on and no others.
TEST_F(CalFrameTest, EachRunningCalibrationShowsTheReadingsItWorksOn) {
    struct SCase {
        CCalExtendedWizard::EType type;
        std::vector<int> shown;
    };
    const SCase cases[] = {
        {CCalExtendedWizard::eZeroTransducer, {210, 230, 241, 243}},
        {CCalExtendedWizard::eMatchTransducers, {210, 230}},
        {CCalExtendedWizard::eDosingServo, {210}},
        {CCalExtendedWizard::eBalanceServo, {241}},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.type));
        auto c = Controller(std::make_unique<CCalExtendedWizard>(*system, store, k.type, 0),
                            CCalExtendedWizard::CommandId(k.type));
        ASSERT_TRUE(OpenCalibration(*c));
        ASSERT_TRUE(Click(BarButton(*c, 0)));
        CCalWizardBase& m = c->Wizard()->Machine();
        // All four readings are given to every calibration, so a label that is absent was left out
        // by the page and not for want of a value.
        m.OnReading(CCalWizardBase::eSamplePressure, 42.5);
        m.OnReading(CCalWizardBase::ePoPressure, 760.0);
        m.OnReading(CCalWizardBase::ePortDifferential, 0.26);
        m.OnReading(CCalWizardBase::eQuantityAdsorbed, 1.5);
        c->Wizard()->Sync();
        CCalPage* page = Frame(*c)->Page();
        std::vector<int> shown;
        // Goes through the ids in the order of the expected lists, as the vectors are compared
        // element by element.
        for (int id : {210, 230, 241, 243})
            if (auto* l = qobject_cast<QLabel*>(FindControl(page, id))) {
                shown.push_back(id);
                EXPECT_FALSE(l->text().isEmpty()) << id;
            }
        EXPECT_EQ(shown, k.shown);
        if (auto* sample = qobject_cast<QLabel*>(FindControl(page, 210))) {
            EXPECT_EQ(sample->text(), QStringLiteral("42.50 mmHg"));
        }
        // The balance servo gives the differential as a pressure of two decimals, the zero
        // calibration with one.
        if (auto* diff = qobject_cast<QLabel*>(FindControl(page, 241))) {
            // 0.26 is chosen because the two formats differ on it: two decimals keep 0.26, one
            // decimal rounds it to 0.3.
            EXPECT_EQ(diff->text(), k.type == CCalExtendedWizard::eBalanceServo
                                        ? QStringLiteral("0.26 mmHg")
                                        : QStringLiteral("0.3 mmHg"));
        }
        // Ends the run before the controller goes, so the next calibration can start on the same
        // system.
        c->Wizard()->OnOperationState(CalOperation::kRunning);
        c->Wizard()->OnOperationState(CalOperation::kIdle);
        PumpEvents();
    }
}

// Without a Po tube the scale calibration's first page offers no choice: the sample transducer
// alone is scaled and no Po valve is opened.
TEST_F(CalFrameTest, WithoutAPoTubeTheScaleCalibrationScalesTheSampleTransducerAlone) {
    host.service = true;
    host.poTube = false;
    auto c = Controller(std::make_unique<CCalScalePressureWizard>(*system, store, 0), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    CCalPage* page = Frame(*c)->Page();
    EXPECT_EQ(FindControl(page, CCalPage::kSampleFlag), nullptr);
    EXPECT_EQ(FindControl(page, CCalPage::kPoFlag), nullptr);
    link.Take();
    ASSERT_TRUE(Click(BarButton(*c, 0)));
    // rfind from position 0 tests only the beginning: it gives 0 for a request that starts with
    // "open" and npos for others.
    for (const std::string& request : link.Take())
        EXPECT_NE(request.rfind("open", 0), 0u) << request;
    auto& scale = dynamic_cast<CCalScalePressureWizard&>(c->Wizard()->Machine());
    EXPECT_EQ(scale.SampleFlag(), 1);
    EXPECT_EQ(scale.PoFlag(), 0);
}

TEST_F(CalFrameTest, WithoutAPoTubeThePressureZeroOffersNoChoiceAndMeasuresInTheSampleTube) {
    host.poTube = false;
    auto c = Controller(std::make_unique<CPressZeroWizard>(*system, store), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    CCalPage* page = Frame(*c)->Page();
    // A choice may be absent or merely hidden here; either way the user can't see it.
    for (int id :
         {CCalPage::kPoTubeChoice, CCalPage::kSampleTubeChoice, CCalPage::kTubeChoiceLabel}) {
        const QWidget* w = FindControl(page, id);
        EXPECT_TRUE(w == nullptr || !w->isVisible()) << id;
    }
    QWidget* note = FindControl(page, CCalPage::kSampleTubeNote);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isEnabled());
    link.Take();
    ASSERT_TRUE(Click(BarButton(*c, 0)));
    // Comparing the whole list also shows that the start sends this one request and nothing else.
    EXPECT_EQ(link.Take(), std::vector<std::string>{"po 0"});
}

// The request value: 1 measures in the Po tube, 0 in the sample tube; the sample tube's note is
// enabled only while that tube is chosen.
TEST_F(CalFrameTest, ThePressureZeroTubeChosenIsTheOneMeasured) {
    struct SCase {
        int choice;
        bool noteEnabled;
        std::string request;
    };
    for (const SCase& k : {SCase{CCalPage::kPoTubeChoice, false, "po 1"},
                           SCase{CCalPage::kSampleTubeChoice, true, "po 0"}}) {
        // A new store for each case, so the second one also begins at the default tube whatever
        // the first one kept. It is declared before the controller and so outlives it.
        CMemoryStore fresh;
        auto c = Controller(std::make_unique<CPressZeroWizard>(*system, fresh), 0);
        ASSERT_TRUE(OpenCalibration(*c));
        CCalPage* page = Frame(*c)->Page();
        auto* poTube = qobject_cast<QRadioButton*>(FindControl(page, CCalPage::kPoTubeChoice));
        ASSERT_NE(poTube, nullptr);
        EXPECT_TRUE(poTube->isChecked()) << "the Po tube is the default";
        QTest::mouseClick(qobject_cast<QRadioButton*>(FindControl(page, k.choice)), Qt::LeftButton);
        EXPECT_EQ(FindControl(page, CCalPage::kSampleTubeNote)->isEnabled(), k.noteEnabled)
            << k.request;
        link.Take();
        ASSERT_TRUE(Click(BarButton(*c, 0)));
        EXPECT_EQ(link.Take(), std::vector<std::string>{k.request});
        ASSERT_TRUE(Click(BarButton(*c, 3)));
        PumpEvents();
    }
}

// While the pressure zero runs the page shows the Po measured so far: the saturation pressure
// the controller reports replaces the one kept from before the start.
TEST_F(CalFrameTest, TheRunningPressureZeroShowsThePoMeasured) {
    auto machine = std::make_unique<CPressZeroWizard>(*system, store);
    // Taken before the move below empties the unique_ptr; the controller's wizard keeps the
    // machine alive.
    CPressZeroWizard* zero = machine.get();
    auto c = Controller(std::move(machine), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    ASSERT_TRUE(Click(BarButton(*c, 0)));
    ASSERT_EQ(zero->State(), CPressZeroWizard::eRunning);
    // Looks the label up at each call, as the page may have replaced it since the last one.
    auto shown = [&] {
        auto* l = qobject_cast<QLabel*>(FindControl(Frame(*c)->Page(), CCalPage::kResult));
        return l ? l->text().toStdString() : std::string();
    };
    EXPECT_NE(shown().find("760.00"), std::string::npos) << shown();
    zero->OnPo(true, 765.0);
    c->Wizard()->Sync();
    EXPECT_NE(shown().find("765.00"), std::string::npos) << shown();
}

// The user's choice of the pressure symbol renames the open window and its choice at once; a
// change of another unit leaves them as they are.
TEST_F(CalFrameTest, ThePressureZeroWindowFollowsThePoNameChosen) {
    CBaseUnits& units = CBaseUnits::Instance();
    const int16_t before = units.GetSelectedUnit(GasPressureSym_T::Instance());
    // Puts the symbol back even when an ASSERT leaves the test early. Declared before the
    // controller, it runs after the window is gone.
    struct SBack {
        int16_t code;
        ~SBack() { CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), code); }
    } back{before};
    units.SetUnit(GasPressureSym_T::Instance(), 38);
    auto c = Controller(std::make_unique<CPressZeroWizard>(*system, store), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    QWidget* window = Frame(*c)->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Measure Po - ")))
        << window->windowTitle().toStdString();
    auto text = [&](int id) {
        auto* b = qobject_cast<QAbstractButton*>(FindControl(Frame(*c)->Page(), id));
        auto* l = qobject_cast<QLabel*>(FindControl(Frame(*c)->Page(), id));
        return b ? b->text().toStdString() : l ? l->text().toStdString() : std::string();
    };
    EXPECT_EQ(text(CCalPage::kPoName), "Po");
    // The sample tube is chosen before the change: the choice outlives the new texts.
    QTest::mouseClick(
        qobject_cast<QRadioButton*>(FindControl(Frame(*c)->Page(), CCalPage::kSampleTubeChoice)),
        Qt::LeftButton);

    units.SetUnit(GasPressureSym_T::Instance(), 39);
    // No events are pumped after SetUnit: the title and texts have to change within the call
    // itself.
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Measure p\u00b0 - ")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(text(CCalPage::kPoName), "p\u00b0");
    EXPECT_EQ(text(CCalPage::kPoTubeChoice), "In the p\u00b0 tube");
    // Looked up again and not kept from before the change, as the page may have made a new button.
    auto* sampleTube =
        qobject_cast<QRadioButton*>(FindControl(Frame(*c)->Page(), CCalPage::kSampleTubeChoice));
    ASSERT_NE(sampleTube, nullptr);
    EXPECT_TRUE(sampleTube->isChecked());

    const QString title = window->windowTitle();
    const int16_t pressure = units.GetSelectedUnit(GasPressure_T::Instance());
    units.SetUnit(GasPressure_T::Instance(), 32);  // kPa
    EXPECT_EQ(window->windowTitle(), title);
    // Reached even when the title check fails, because EXPECT, unlike ASSERT, goes on.
    units.SetUnit(GasPressure_T::Instance(), pressure);
}

// A calibration's window that has no saved place opens with room for its page: 72 average
// characters by 22 lines of the dialog font (it opened as a bare title bar).
TEST_F(CalFrameTest, AWindowWithoutASavedPlaceOpensAtItsPreferredSize) {
    auto c = Controller(std::make_unique<CPressZeroWizard>(*system, store), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    QWidget* window = Frame(*c)->Window();
    ASSERT_NE(window, nullptr);
    const QFontMetrics fm(GetDialogFont());
    // Measured in the dialog font and not in fixed pixels: with characters averaging 7 pixels and
    // lines of 16, the least size is 504 by 352.
    EXPECT_GE(window->width(), 72 * fm.averageCharWidth());
    EXPECT_GE(window->height(), 22 * fm.lineSpacing());
}

// In a main window too small for that size the window is made to fit its area, buttons in reach.
TEST_F(CalFrameTest, AWindowWithoutASavedPlaceFitsTheMainWindowsArea) {
    // Declared before the controller, so the hosted window goes before its main window does.
    CMdiMainWindow main;
    main.resize(480, 280);
    main.show();
    auto c = Controller(std::make_unique<CPressZeroWizard>(*system, store), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    QWidget* outer = Frame(*c)->Window()->Outer();
    ASSERT_NE(outer, Frame(*c)->Window()) << "hosted in the main window";
    // The parent's rect and the outer window's geometry share the parent's coordinates, so they
    // can be compared directly.
    const QRect area = outer->parentWidget()->rect();
    EXPECT_TRUE(area.contains(outer->geometry())) << outer->width() << "x" << outer->height()
                                                  << " in " << area.width() << "x" << area.height();
}

TEST_F(CalFrameTest, TheWindowClosesWhenTheMachineLeaves) {
    auto c = Controller(
        std::make_unique<CCalExtendedWizard>(*system, store, CCalExtendedWizard::eDosingServo, 0),
        CCalExtendedWizard::CommandId(CCalExtendedWizard::eDosingServo));
    ASSERT_TRUE(OpenCalibration(*c));
    ASSERT_TRUE(c->Wizard()->Machine().IsOpen());
    ASSERT_TRUE(Click(BarButton(*c, 3)));
    // The machine is closed as soon as the click returns, but the window goes only with the queued
    // events; hence the frame is checked after the pump.
    EXPECT_FALSE(c->Wizard()->Machine().IsOpen());
    PumpEvents();
    EXPECT_EQ(c->GetFrame(), nullptr);
    EXPECT_EQ(host.busy, 0);
}

}  // namespace

// With kPa chosen the reference is entered in kPa (1 kPa = 7.50062 mmHg): the 500-1000 mmHg range
// is 66.66-133.32 kPa, and the wizard keeps what was entered in mmHg.
TEST_F(CalFrameTest, TheReferencePressureIsEnteredInTheChosenUnit) {
    // Sets the fixed code 34 and not the unit found before, also when an ASSERT ends the test
    // early.
    struct SUnitBack {
        ~SUnitBack() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } back;
    // Chosen before the window opens, so the field and its label are made in kPa.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);  // kPa
    host.service = true;
    auto c = Controller(std::make_unique<CCalScalePressureWizard>(*system, store, 0), 0);
    ASSERT_TRUE(OpenCalibration(*c));
    for (int i = 0; i < 3 && c->Wizard()->Machine().State() != CCalScalePressureWizard::eReference;
         ++i)
        Click(BarButton(*c, 0));
    ASSERT_EQ(c->Wizard()->Machine().State(), CCalScalePressureWizard::eReference);
    auto& scale = dynamic_cast<CCalScalePressureWizard&>(c->Wizard()->Machine());
    CCalPage* page = Frame(*c)->Page();
    ASSERT_NE(page, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(FindControl(page, CCalPage::kReference));
    ASSERT_NE(edit, nullptr);
    // The default 760 mmHg shows in kPa, and standing unedited it stays 760 mmHg.
    EXPECT_TRUE(edit->text().startsWith(QStringLiteral("101.3"))) << edit->text().toStdString();
    // Exact on purpose: 760 mmHg is 101.325 kPa, and reading a rounded 101.33 back would give
    // 760.04. An unedited field must not overwrite the kept value.
    EXPECT_DOUBLE_EQ(scale.ReferencePressure(), 760.0);
    EXPECT_TRUE(BarButton(*c, 0)->isEnabled());
    auto* form = qobject_cast<QFormLayout*>(edit->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    auto* label = qobject_cast<QLabel*>(form->labelForField(edit));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("kPa"))) << label->text().toStdString();
    struct SCase {
        const char* text;
        bool usable;
        double mmHg;
    };
    // 60 kPa is 60 x 7.50062 = 450.04 mmHg, below 500; 134 kPa is 1005.08, above 1000. 133.3 gives
    // 999.83 and just fits.
    for (const SCase& k : {SCase{"60", false, 450.04}, SCase{"101.33", true, 760.04},
                           SCase{"133.3", true, 999.83}, SCase{"134", false, 1005.08}}) {
        Type(page, CCalPage::kReference, QString::fromUtf8(k.text));
        EXPECT_EQ(BarButton(*c, 0)->isEnabled(), k.usable) << k.text;
        // The wizard takes an unusable value too; only the button holds it back. The tolerance
        // covers the expected values being rounded to two decimals.
        EXPECT_NEAR(scale.ReferencePressure(), k.mmHg, 0.01) << k.text;
    }
}
