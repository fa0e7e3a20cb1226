// The status window of a degas unit over the demonstration unit: what it shows of the unit's
// ports and pressures, including readings the unit should never send.
#include "desktop/prep/halvicon/hlv_views.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/installed_ini.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_chain_config.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_demo_physical.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/tests/hlv_sim_support.h"
#include "desktop/sample/tests/message_capture.h"
#include "linklib/tmtimer.h"

namespace {

using SFull = CComHLVManTypes::SHLVFullStatus;

TEST(HLVPressureText, RefusesWhatIsNoNumberAndShowsTheRangeLimitBeyondIt) {
    HLVTestApp();
    struct SCase {
        float reading;
        const char* shown;  // the number part; the pressure range is 0 to 1000 mmHg
    };
    const SCase cases[] = {
        {12.5f, "12.5000"},
        {-3.0f, "0.0000"},
        {5000.0f, "1,000.0000"},
        {std::numeric_limits<float>::quiet_NaN(), "----"},
        {std::numeric_limits<float>::infinity(), "----"},
    };
    for (const SCase& c : cases) {
        const QString text = HLVPressureText(c.reading);
        EXPECT_TRUE(text.startsWith(QLatin1String(c.shown))) << text.toStdString();
    }
}

class HLVStatusViewTest : public ::testing::Test {
protected:
    HLVStatusViewTest() {
        HLVTestApp();
        link.Init();
        Pump();
        unit = CInstrumentHLV::Create(nullptr, std::make_unique<CComHLVOpFE>(&link),
                                      CComHLVOpTypes::SHLVPortStatus(),
                                      std::make_unique<CComHLVManFE>(&link), SFull(), true);
    }
    void Pump() {
        while (demo.PumpNow() > 0) {
        }
    }
    void Advance(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(100);
            CTimeOneShot::Tick();
            Pump();
        }
    }
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    CDemoPhysical941 demo{[] { return 1700000000u; }};
    CCommDataLink link{&demo};
    std::shared_ptr<CInstrumentHLV> unit;
    QTemporaryDir dir;
    CProfileFile profile{CStr::FromQString(dir.filePath(QStringLiteral("units.INI")))};
    CInstConfig941 config{1, profile, "/nonexistent"};
};

TEST_F(HLVStatusViewTest, ShowsThePortsAndTheUnitsPressuresAsTheyChange) {
    CHLVStatusView view(config, *unit, nullptr);
    view.show();
    EXPECT_EQ(view.Table()->rowCount(), 6);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Status of Halvicon 1"));
    // A port walking an evacuation shows the unit's state texts.
    CComHLVOpTypes::SHLVStartEvacuation start;
    start.SetU32At(0, 1);
    start.SetU32At(8, 3);
    ASSERT_TRUE(unit->OperationFE()->StartEvacuation(start));
    Advance(2 * CSimulateHLVOperation::kTickMs + CInstrumentHLV::kPollMs);
    EXPECT_EQ(view.Table()->item(3, CHLVStatusView::kState)->text(), QStringLiteral("Starting"));
    EXPECT_EQ(view.Table()->item(0, CHLVStatusView::kState)->text(), QStringLiteral("Idle"));

    // Pressures the unit reports beyond their range are shown at its limit, and a reading that
    // is no number is not shown as one.
    HLVSetF32At(demo.ManualEnd().status, SFull::kTransducer, 4321.0f);
    HLVSetF32At(demo.ManualEnd().status, SFull::kVacuumGauge,
                std::numeric_limits<float>::quiet_NaN());
    Advance(CInstrumentHLV::kPollMs * 2);
    const QString pressures = view.Pressures()->text();
    EXPECT_TRUE(pressures.contains(QLatin1String("1,000.0000"))) << pressures.toStdString();
    EXPECT_TRUE(pressures.contains(QLatin1String("----"))) << pressures.toStdString();
    EXPECT_FALSE(pressures.contains(QLatin1String("nan"), Qt::CaseInsensitive));
}

}  // namespace

namespace {

TEST(HLVAddDialog, ASerialNumberAConfiguredUnitHasIsNotAddedAgain) {
    HLVTestApp();
    QTemporaryDir dir;
    CProfileFile settings(CStr::FromQString(dir.filePath(QStringLiteral("6573.INI"))));
    settings.WriteString(CStr(u"Halvicon 1"), CStr(u"Serial"), CStr(u"1234"));
    SHalviconHost host;
    host.settings = &settings;
    host.programFolder = dir.path().toStdString();
    // The warnings reach the user through the open log, as in the program.
    stest::CMessageCapture capture;
    const std::shared_ptr<CScriptedMessageSink>& sink = capture.sink;
    CHalviconChain* chain = CHalviconChain::Create(host);
    // The chain and the list go whatever the test's outcome: a chain left to the program's end
    // would outlive the unit kinds it unregisters from.
    struct SCleanUp {
        ~SCleanUp() {
            SetInstalledProgramsList("");
            CHalviconChain::Release();
        }
    } cleanUp;
    // With and without a list of installations this program's own units are checked; only a
    // missing list is warned of (8413) as the dialog opens.
    for (const bool listed : {true, false}) {
        const QString list =
            dir.filePath(listed ? QStringLiteral("installed.ini") : QStringLiteral("missing.ini"));
        if (listed)
            CProfileFile(CStr::FromQString(list))
                .WriteString(CStr(u"None"), CStr(u"Path"), CStr(u"/nowhere"));
        SetInstalledProgramsList(list.toStdString());
        sink->m_asked.clear();
        auto dialog = std::make_unique<CHLVAddDialog>(*chain, nullptr);
        dialog->ShowAndCollect();
        ASSERT_EQ(sink->m_asked.size(), listed ? 0u : 1u) << listed;
        if (!listed) {
            EXPECT_NE(sink->m_asked[0].text.ToUtf8().find("cannot be read"), std::string::npos);
        }
        sink->m_asked.clear();
        // The number is read as a number: blanks and what follows the digits do not hide it.
        QTest::keyClicks(dialog->SerialEdit(), QStringLiteral(" 1234-B"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        ASSERT_EQ(sink->m_asked.size(), 1u) << listed;
        EXPECT_NE(sink->m_asked[0].text.ToUtf8().find("serial number 1234"), std::string::npos);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(GetConfiguredHalviconSlots(settings), std::vector<int>{0});
    }
}

}  // namespace
