// The chain of units from the registry stand-in, its menu and unit files, the identification of
// three simulated units on the serial path, the watchdog's rebuilds and its final report.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "desktop/prep/flowgas/brennix_status.h"
#include "desktop/prep/flowgas/tests/brennix_test_support.h"

// The font library keeps a cache for the life of the process; it is not ours to free. One
// definition serves the whole test program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

using BrennixChainTest = BrennixFixture;

std::string WithUnits(const DHLTempTarget& v) {
    return (v.FormatEdit() + CStr(u" ") + v.GetUnitsText()).ToUtf8();
}

TEST_F(BrennixChainTest, SettingsDecideTheLineTheUnitsTheirMenusAndFiles) {
    struct SCase {
        const char* port;
        const char* devices;
        int comPort;
        size_t units;
        bool line;
        bool menu;
        int openWarnings;
    };
    const SCase cases[] = {
        {"COM3", "3", 3, 3, true, true, 0},
        {"COM4", "3", 4, 3, false, true, 1},    // no such port: the units exist without line
        {"COM", "3", 0, 0, false, false, 0},    // no number: nothing
        {"COM3", "11", 3, 11, false, true, 0},  // too many units: no line, units grayed
        {"", "", 0, 0, false, false, 0},
    };
    for (const SCase& c : cases) {
        sink->m_asked.clear();
        WriteRegistry(c.port, c.devices);
        StartChain();
        EXPECT_EQ(chain->GetComPort(), c.comPort) << c.port;
        EXPECT_EQ(chain->Units().size(), c.units) << c.port;
        EXPECT_EQ(chain->GetLine() != nullptr, c.line) << c.port;
        EXPECT_EQ(Shown("cannot be opened"), c.openWarnings) << c.port;
        const bool inBar = menuBar->actions().size() == 3 &&
                           menuBar->actions()[1]->menu() == chain->GetPopupMenu();
        EXPECT_EQ(inBar, c.menu) << c.port;
        for (size_t i = 0; i < c.units; ++i) {
            const CBrennix& unit = *chain->Units()[i];
            EXPECT_EQ(unit.GetMenuBase(), 1500 + 5 * static_cast<int>(i));
            EXPECT_EQ(unit.GetUnitFile().GetFileName().ToUtf8(),
                      "BrennixUnit" + std::to_string(i + 1) + ".BX");
            EXPECT_EQ(unit.GetUnitFile().GetDirectory().ToUtf8(), dir.File("hardware/"));
            if (!c.line) {
                EXPECT_FALSE(chain->IsCommandEnabled(unit.GetMenuBase()));
            }
        }
        chain.reset();
    }
}

TEST_F(BrennixChainTest, ThreeUnitsAreIdentifiedAndTheirCommandsOpenTheStatusWindow) {
    StartChain();
    ASSERT_NE(chain->GetLine(), nullptr);
    Run(10000);
    QMenu* popup = chain->GetPopupMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), QStringLiteral("&Flowing-gas degas"));
    ASSERT_EQ(popup->actions().size(), 3);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(Unit(u).GetConnState(), CBrennix::kUsable) << u;
        EXPECT_EQ(Unit(u).GetIdentification().ToUtf8(), std::to_string(100 + u));
        EXPECT_EQ(Unit(u).GetText2().ToUtf8(), "947 FlowPrep");
        EXPECT_EQ(Unit(u).Port(5).reading, 25);
        QMenu* sub = popup->actions()[u]->menu();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->title(), QStringLiteral("Unit %1").arg(u + 1));
        emit sub->aboutToShow();
        for (QAction* a : sub->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_TRUE(chain->IsWatchdogRunning());
    // The status command of unit 2 through its menu item.
    popup->actions()[1]->menu()->actions()[0]->trigger();
    CShowBrennixStatusFrame* window = Unit(1).GetStatusWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->View(), nullptr);
    EXPECT_EQ(window->Wnd()->windowTitle(),
              QStringLiteral("Flowing-gas degas unit on COM3, number 101"));
    Run(2000);
    EXPECT_EQ(window->View()->Text(kCtlBxReading + 2)->text().toStdString(),
              WithUnits(DHLTempTarget(25)));
    EXPECT_EQ(window->View()->Text(kCtlBxValveText + 2)->text(), QStringLiteral("Closed"));
    EXPECT_EQ(window->View()->Button(kCtlBxValve + 2)->text(), QStringLiteral("Open valve"));
    // A unit whose model text lacks the model number is identified but not used.
    units.Unit(2)->model = "948";
    chain.reset();
    StartChain();
    Run(10000);
    EXPECT_EQ(Unit(2).GetConnState(), CBrennix::kNotUsable);
    EXPECT_FALSE(chain->IsCommandEnabled(Unit(2).GetMenuBase()));
    EXPECT_EQ(Shown("not a flowing-gas degas unit of model 947"), 1);
}

TEST_F(BrennixChainTest, WatchdogRebuildsTheLineThreeTimesThenReportsTheLostUnits) {
    StartChain();
    Run(10000);
    ASSERT_TRUE(chain->IsWatchdogRunning());
    for (int u = 0; u < 3; ++u) units.Faults(u).silent = true;
    const CSimpleCom* first = chain->GetLine();
    // The units stay silent: 40 s after the last status the line is rebuilt.
    Run(45000);
    EXPECT_EQ(chain->GetExpiries(), 1);
    EXPECT_NE(chain->GetLine(), nullptr);
    (void)first;
    Run(40000);
    EXPECT_EQ(chain->GetExpiries(), 2);
    // Answering again within 40 s after a rebuild resets the count.
    for (int u = 0; u < 3; ++u) units.Faults(u).silent = false;
    Run(20000);
    EXPECT_EQ(chain->GetExpiries(), 0);
    for (int u = 0; u < 3; ++u) EXPECT_EQ(Unit(u).GetConnState(), CBrennix::kUsable);
    // Silent for good: three rebuilds, then the report.
    for (int u = 0; u < 3; ++u) units.Faults(u).silent = true;
    Run(200000);
    EXPECT_EQ(chain->GetExpiries(), 4);
    EXPECT_TRUE(chain->IsWatchdogStopped());
    // The report names the port of every unit that was ever given up.
    std::string ports;
    for (int u = 0; u < 3; ++u)
        if (Unit(u).IsLost()) ports += (ports.empty() ? "" : ", ") + std::string("3");
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(Shown("The flowing-gas degas units on COM" + ports + " stopped answering."), 1);
    Run(100000);
    EXPECT_EQ(Shown("stopped answering"), 1);
}

TEST_F(BrennixChainTest, TcpLineServesOneUnitWithoutMenuAndWarnsOnlyAfterAnIdentification) {
    qvx::sim::CFlowGasLine tcpUnits;
    tcpUnits.AddUnit(0, "77").model = "948";  // not usable
    qvx::sim::CFlowGasServer tcpServer(tcpUnits);
    std::string error;
    ASSERT_TRUE(tcpServer.OpenTcp(0, error)) << error;
    CSimPump tcpPump(tcpServer, m_clock);
    pumpInUse = &tcpPump;
    WriteRegistry("", "");
    chain = std::make_shared<CGasAdsBrennixChain>(CBrennixChain::kMenuBase, CStr(), host);
    chain->SetTcpLine(CStr(u"127.0.0.1"), tcpServer.Port());
    chain->CreateUnits();
    ASSERT_EQ(chain->Units().size(), 1u);
    EXPECT_EQ(menuBar->actions().size(), 2);  // no menu on a TCP line
    Run(5000);
    EXPECT_EQ(Unit(0).GetConnState(), CBrennix::kNotUsable);
    EXPECT_EQ(Shown("model 947"), 0);  // first identification on TCP: no word
    EXPECT_EQ(Unit(0).GetCom()->GetComName().ToUtf8(), "127.0.0.1");
    // Once the right unit answers, the line is usable and is polled.
    tcpUnits.Unit(0)->model = "947";
    chain->WatchdogAlive(true);
    Run(45000);  // the watchdog rebuilds the line: a new identification
    EXPECT_EQ(Unit(0).GetConnState(), CBrennix::kUsable);
    EXPECT_GE(tcpUnits.Unit(0)->CommandCount("STT"), 1);
    chain.reset();
    pumpInUse = &pump;
}

TEST_F(BrennixChainTest, OneSilentUnitIsGivenUpWhileTheOthersKeepTheWatchdogAlive) {
    StartChain();
    Run(10000);
    units.Faults(1).silent = true;
    Run(120000);
    EXPECT_TRUE(Unit(1).IsLost());
    EXPECT_FALSE(Unit(0).IsLost());
    EXPECT_EQ(chain->GetExpiries(), 0);
    EXPECT_EQ(Unit(1).GetCom()->GetIdentState(), CSimpleComChannel::kNotIdentified);
    EXPECT_EQ(Unit(0).GetCom()->GetIdentState(), CSimpleComChannel::kIdentified);
}

}  // namespace
