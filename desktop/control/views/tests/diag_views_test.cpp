// Diagnostics tiles: the outgas LEDs, the service-due count, the record's bytes and the layout.
#include "desktop/control/views/diag_views.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "platform/desktop/dc.h"
#include "views_test_support.h"

namespace {

// The cases sit on the edges for a limit of 10: the first LED lights at 3.0 but not at 2.9, the
// second at 6.0, the third and fourth together at 9.0. Above the limit the fourth goes out and the
// fifth lights, so those two are never lit together here.
TEST(OutgasTile, LedsFollowTheRateAgainstTheLimit) {
    const float L = 10.0f;
    struct Case {
        float rate;
        std::vector<bool> lit;
    };
    for (const Case& c : std::vector<Case>{{2.9f, {false, false, false, false, false}},
                                           {3.0f, {true, false, false, false, false}},
                                           {6.0f, {true, true, false, false, false}},
                                           {9.0f, {true, true, true, true, false}},
                                           {11.0f, {true, true, true, false, true}},
                                           {50.0f, {true, true, true, false, true}}})
        EXPECT_EQ(CManifoldOutgasRateDiag::LitLeds(c.rate, L), c.lit) << c.rate;
}

// Gives each test a temporary settings folder and a clock it can move by changing now. The service
// and outgas pointers refer to the tiles of the record made last, so a second MakeRecord call
// redirects them.
class DiagTest : public ::testing::Test {
protected:
    DiagTest() : profile(CStr::FromUtf8(dir.path().toStdString() + "/6573.ini")) {
        LoadViewTexts();
        CInstConfigBase::SetTokenFolder(dir.path().toStdString() + "/tokens");
        // The clock is process-wide and this function captures the fixture, so the destructor has
        // to put the real time back before the fixture is gone.
        CServiceDueDiag::Now() = [this] { return now; };
    }
    ~DiagTest() override {
        CServiceDueDiag::Now() = [] { return static_cast<int64_t>(std::time(nullptr)); };
        CInstConfigBase::SetTokenFolder("");
        SetServiceModeOn(false);
    }
    // A prep-unit-like record: the service-due tile, then the outgas tile.
    std::shared_ptr<CDiagData> MakeRecord() {
        auto record = std::make_shared<CDiagData>(CStr(u"Diagnostics"), 3);
        service = new CServiceDueDiag(record.get(), &config, 365, CStr(u"Days to service"),
                                      CStr(u"Overdue by %d days"), "RoughingPumpServiceCycle",
                                      "PumpServiceResetTime");
        record->AddDiag(service);
        outgas = new CManifoldOutgasRateDiag(record.get(), 10.0f, CStr(u"Manifold outgas rate"));
        record->AddDiag(outgas);
        return record;
    }
    QApplication& app = ViewsApp();
    // Declaration order matters: the folder must exist before the profile and the configuration
    // are built from its path, and the application before any widget.
    QTemporaryDir dir;
    CProfileFile profile;
    CInstConfigBase config{1, profile, dir.path().toStdString(), "6573"};
    int64_t now = 1700000000;
    CServiceDueDiag* service = nullptr;
    CManifoldOutgasRateDiag* outgas = nullptr;
};

TEST_F(DiagTest, ServiceIntervalAndResetTimeComeFromTheSettings) {
    struct Case {
        const char* interval;  // null: key missing
        int32_t expected;
    };
    // The configuration is shared by the cases, so the missing key has to come first; later cases
    // overwrite the stored value. An interval of 100 is accepted, while 400, text and 0 all give
    // the default of 365.
    for (const Case& c :
         std::vector<Case>{{nullptr, 365}, {"400", 365}, {"100", 100}, {"abc", 365}, {"0", 365}}) {
        if (c.interval) config.WriteSetting("RoughingPumpServiceCycle", c.interval);
        auto record = MakeRecord();
        record->SetDefaults();
        EXPECT_EQ(service->GetInterval(), c.expected) << (c.interval ? c.interval : "missing");
    }
    // The missing reset time was written with the time of the first reading.
    EXPECT_EQ(config.ReadSetting("PumpServiceResetTime", ""), std::to_string(now));
}

TEST_F(DiagTest, DaysRemainingAreTakenTowardZeroAndOverdueShowsItsText) {
    config.WriteSetting("PumpServiceResetTime", std::to_string(now));
    auto record = MakeRecord();
    record->SetDefaults();
    EXPECT_EQ(service->GetDaysRemaining(), 365);
    struct Case {
        int64_t secondsAfterReset;
        int32_t days;
    };
    // The expected days fit adding half a day and then dropping the fraction. After 366.4 days,
    // 365 - 366.4 + 0.5 = -0.9 gives 0; after 366.5 days the sum is exactly -1, the first overdue
    // value. After 10 days and 13 hours about 354.96 gives 354.
    for (const Case& c : std::vector<Case>{{10 * 86400 + 13 * 3600, 354},
                                           {static_cast<int64_t>(364.6 * 86400), 0},
                                           {static_cast<int64_t>(366.4 * 86400), 0},
                                           {static_cast<int64_t>(366.5 * 86400), -1}}) {
        now = 1700000000 + c.secondsAfterReset;
        service->UpdateRemaining();
        EXPECT_EQ(service->GetDaysRemaining(), c.days) << c.secondsAfterReset;
    }
    EXPECT_EQ(service->TitleText().ToUtf8(), "Overdue by 1 days");

    // A declined reset changes nothing and saves nothing; an accepted one starts over.
    record->askYesNo = [](unsigned id) { return id != 2940; };
    CMCMenu menu(3567);
    QImage img(200, 200, QImage::Format_RGB32);
    SetServiceModeOn(false);
    service->PrepareMenu(menu);
    EXPECT_FALSE(menu.Find(3568)->enabled) << "reset is for service mode";
    CManualControlViewBase::SetMenuRunner([](CMCMenu&, QPoint) -> uint16_t { return 0; });
    record->ShowItemMenu(0, QPoint(), nullptr);
    record->ResetCurrentItem();
    EXPECT_EQ(service->GetDaysRemaining(), -1);
    EXPECT_EQ(record->GetSaveCount(), 0);
    record->askYesNo = [](unsigned) { return true; };
    record->ResetCurrentItem();
    // The clock still stands 366.5 days after the first reset, so a full 365 days can only come
    // from a new reset time.
    EXPECT_EQ(service->GetDaysRemaining(), 365);
    EXPECT_EQ(record->GetSaveCount(), 1);
    EXPECT_EQ(config.ReadSetting("PumpServiceResetTime", ""), std::to_string(now));
    // The runner is static and would otherwise stay in place for later tests.
    CManualControlViewBase::SetMenuRunner(nullptr);
}

TEST_F(DiagTest, TheRecordKeepsTheRateAndRefusesAnotherVersion) {
    auto record = MakeRecord();
    // Items are numbered in the order they were added, so 1 is the outgas tile.
    record->SetItemData(1, {7.5});
    record->SetItemData(1, {1.0, 2.0});  // not one value: ignored
    EXPECT_FLOAT_EQ(outgas->GetRate(), 7.5f);
    std::vector<uint8_t> saved;
    // The save hook is installed after the first changes, so the captured bytes come from the 8.25
    // update.
    record->onSave = [&](const std::vector<uint8_t>& b) { saved = b; };
    record->SetItemData(1, {8.25});
    ASSERT_EQ(saved.size(), record->GetDataSize());
    EXPECT_EQ(saved.size(), 1u + 1u + 5u);

    // From here outgas points at the new record's tile, so the rate checked below was read from
    // the bytes and not left over from the first record.
    auto again = MakeRecord();
    ASSERT_TRUE(again->ReadData(saved));
    EXPECT_FLOAT_EQ(outgas->GetRate(), 8.25f);
    std::vector<uint8_t> other = saved;
    // The first byte carries the version. The records are made with 3, so 4 must be refused.
    other[0] = 4;
    EXPECT_FALSE(again->ReadData(other));
    EXPECT_FLOAT_EQ(outgas->GetRate(), 0.0f) << "a refused record leaves the defaults";
    // A record one byte short must be refused too, even with the right version.
    saved.pop_back();
    EXPECT_FALSE(again->ReadData(saved));
}

TEST_F(DiagTest, TilesWrapWhenTheViewIsNarrowAndTheViewRedrawsOnChanges) {
    auto record = MakeRecord();
    record->SetDefaults();
    record->SetItemData(1, {9.5});
    QWidget host;
    CDiagViewBase view(record, &host, QRect(0, 0, 400, 250), QColor(105, 105, 105));
    // Tiles are 140 by 90 with gaps of 15, so the second starts at 15 + 140 + 15 = 170 and ends at
    // 310. A width of 310 still holds both; at 309 the second moves to the next row, at 15 + 90 +
    // 15 = 120.
    const std::vector<QRect> wide = view.Layout(400);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0], QRect(15, 15, 140, 90));
    EXPECT_EQ(wide[1], QRect(170, 15, 140, 90));
    EXPECT_EQ(view.Layout(310)[1], QRect(170, 15, 140, 90)) << "two tiles just fit";
    const std::vector<QRect> narrow = view.Layout(309);
    EXPECT_EQ(narrow[1], QRect(15, 120, 140, 90));

    // Only the difference is checked, since earlier steps may already have invalidated the view.
    const int before = view.GetInvalidations();
    record->NotifyObservers();
    EXPECT_EQ(view.GetInvalidations(), before + 1);

    QImage img(400, 250, QImage::Format_RGB32);
    {
        // The inner scope ends the drawing context before the image is saved.
        CDC dc(&img);
        view.Draw(dc);
    }
    ASSERT_TRUE(SaveScreenshot(img, "diagnostics.png"));
    // 9.5 of 10: LEDs 1-4 lit; the fourth LED's strip is the lit one.
    EXPECT_EQ(outgas->GetLed(3)->GetBitmapId(), 2033);
    // LED indexes start at 0, so this is the fifth, which stays unlit because 9.5 is below the
    // limit.
    EXPECT_EQ(outgas->GetLed(4)->GetBitmapId(), 2034);
}

// The view must not keep the record alive: once the test drops its pointer, the layout is empty.
// The click at (20, 20) would have hit the first tile, and the command is still reported as
// handled.
TEST_F(DiagTest, AViewOutlivingItsRecordDoesNothing) {
    QWidget host;
    auto record = MakeRecord();
    auto view = std::make_unique<CDiagViewBase>(record, &host, QRect(0, 0, 400, 250), Qt::gray);
    record.reset();
    EXPECT_TRUE(view->Layout(400).empty());
    view->OnRightClick(QPoint(20, 20));
    EXPECT_TRUE(view->OnCommand(3568));
    view.reset();
}

}  // namespace
