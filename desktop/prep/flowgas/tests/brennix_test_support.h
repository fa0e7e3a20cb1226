// The fixture of the unit, chain and window tests: the program's file subsystem in a scratch
// folder, the texts, a scripted message sink, the registry stand-in naming COM3 with three
// units, and the simulated units behind a pseudo-terminal that COM3 resolves to.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <fstream>

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/prep/flowgas/brennix.h"
#include "desktop/prep/flowgas/brennix_chain.h"
#include "desktop/prep/flowgas/tests/flowgas_test_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/sample/tests/scratch_sample_host.h"
#include "qvx_source_dir.h"

// Builds a desk of simulated units for the tests and lets them drive it in simulated time. SetUp
// prepares the file subsystem, the units and the host record, but starts no chain, so a test can
// rewrite the registry first. Each Step then moves bytes, clock and Qt events, and the helpers
// read back units, messages and stored samples. The application object is made once and kept for
// the whole process; its argc and argv are static because Qt goes on referring to them.
inline QApplication& FlowgasApp() {
    static int argc = 1;
    static char name[] = "desktop_prep_flowgas_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

class BrennixFixture : public CClockFixture {
protected:
    // A failed ASSERT ends SetUp early and skips the test body, yet TearDown still runs, so it has
    // to cope with members that are still null.
    void SetUp() override {
        FlowgasApp();
        StringTable::EnsureLoaded();
        StringTable::Merge(QVX_SOURCE_DIR "/desktop/prep/flowgas/texts-en-prep-flowgas.tsv");
        RegisterSampleDocTypes();
        RegisterDegasCondPart();
        std::filesystem::create_directories(dir.File("data"));
        files.BuildDirectoryTable();
        ASSERT_TRUE(files.LoadDefaultDocuments());
        capture = std::make_unique<stest::CMessageCapture>();
        sink = capture->sink;
        // The units get the numbers 100, 101 and 102, which the tests expect back as
        // identifications.
        for (int u = 0; u < 3; ++u) units.AddUnit(u, std::to_string(100 + u));
        std::string error, slave;
        ASSERT_TRUE(server.OpenPty(slave, error)) << error;
        // The path is captured by value because the local string ends with SetUp while the
        // resolver is called later. Any port but 3 leads to a path that cannot be opened.
        CSimpleComRS232::SetDeviceResolver(
            [slave](int com) { return com == 3 ? slave : std::string("/nonexistent/tty"); });
        WriteRegistry("COM3", "3");
        // A fixed time makes stored log times predictable.
        CBrennixSampleGas::SetTimeSource([] { return int64_t{1700000000}; });
        menuBar = std::make_unique<QMenuBar>();
        // The host holds plain pointers to the menu bar and the settings, so both must outlive the
        // chain.
        host.menuBar = menuBar.get();
        host.settingsFolder = rtest::S(dir.Path());
        host.settings = &settings;
        host.familyName = CStr(u"QVX-6573");
        host.applicationName = CStr(u"6573");
        host.registryFile = rtest::S(dir.File("registry.ini"));
        // With these two menus in place the chain's own menu is expected at index 1, between them.
        menuBar->addMenu(QStringLiteral("File"));
        menuBar->addMenu(QStringLiteral("Options"));
    }
    void TearDown() override {
        // The chain goes before the menu bar that its host points to.
        chain.reset();
        menuBar.reset();
        QApplication::processEvents();
        // The resolver and the time source are set through static functions and would otherwise
        // carry over into the next test.
        CSimpleComRS232::SetDeviceResolver(nullptr);
        CBrennixSampleGas::SetTimeSource(nullptr);
        capture.reset();
        files.SetInitialised(false);
        ClearSamplePartFactories();
    }
    // Each call replaces the whole file. An empty argument leaves its key out, so two empty
    // strings leave just the section line.
    void WriteRegistry(const std::string& port, const std::string& devices) {
        std::ofstream out(dir.File("registry.ini"));
        out << "[Quorvane\\QVX-6573\\Brennix]\n";
        if (!port.empty()) out << "Port=" << port << "\n";
        if (!devices.empty()) out << "Devices=" << devices << "\n";
    }
    // The new chain is created before the assignment releases the old one, so tests that start a
    // second chain reset the first beforehand.
    void StartChain() { chain = CGasAdsBrennixChain::Create(CBrennixChain::kMenuBase, host); }
    void Step(uint32_t ms) override {
        // The line is fetched anew at each step because the watchdog may have rebuilt it; it is
        // null without a chain or an open line.
        pumpInUse->Step(chain ? chain->GetLine() : nullptr);
        CClockFixture::Step(ms);
        QApplication::processEvents();
    }
    struct SStep {
        double soakC;
        double rate;
        uint16_t minutes;
    };
    // A sample file in `state` whose degas table holds `steps` (ramp rates of every heat source).
    CFileSpec MakeSample(const std::string& name, uint16_t state, const std::vector<SStep>& steps) {
        const CFileSpec fileSpec = Data(name);
        CGasAdsSample sample(GetProgramFileManager(), fileSpec, kAccessExclusive);
        EXPECT_TRUE(sample.IsOpen());
        auto* cond = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions));
        EXPECT_NE(cond, nullptr);
        // A function that returns a value cannot use ASSERT, so the null check guards the accesses
        // below.
        if (cond != nullptr) {
            cond->DegasType = kDegasFlowing;
            cond->DegasTable->Clear();
            for (const SStep& s : steps) {
                CDegasTableEntry e;
                e.SoakTemp = s.soakC;
                e.BXRampRate = e.HLRampRate = e.MantleRampRate = s.rate;
                e.StepSoakTime = s.minutes;
                // Inserting at the current count appends, so the table keeps the order of the
                // steps.
                cond->DegasTable->Insert(e, cond->DegasTable->GetCount());
            }
        }
        sample.SetSampleState(state);
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return fileSpec;
    }
    // The state and log texts of a sample file as stored.
    uint16_t StoredState(const CFileSpec& fileSpec) {
        CGasAdsSample sample(GetProgramFileManager(), fileSpec, kAccessSharedRead);
        return sample.GetSampleState();
    }
    // Reopens the file, so the result is what was stored; it stays empty when the sample has no
    // log part.
    std::vector<std::string> StoredLog(const CFileSpec& fileSpec) {
        CGasAdsSample sample(GetProgramFileManager(), fileSpec, kAccessSharedRead);
        std::vector<std::string> texts;
        if (auto* log = dynamic_cast<CSampleLog*>(sample.GetPart(kSubsetSampleLog)))
            for (const auto& e : log->Entries()) texts.push_back(e.Text.ToUtf8());
        return texts;
    }
    // Runs through the same entries as StoredLog, so equal indices belong together.
    std::vector<int64_t> StoredLogTimes(const CFileSpec& fileSpec) {
        CGasAdsSample sample(GetProgramFileManager(), fileSpec, kAccessSharedRead);
        std::vector<int64_t> times;
        if (auto* log = dynamic_cast<CSampleLog*>(sample.GetPart(kSubsetSampleLog)))
            for (const auto& e : log->Entries()) times.push_back(e.Time.GetTime());
        return times;
    }
    // Needs a started chain; an index past the last unit throws.
    CBrennix& Unit(int i) { return *chain->Units().at(static_cast<size_t>(i)); }
    CFileSpec Data(const std::string& name) {
        return CFileSpec(rtest::S(dir.File("data/" + name)));
    }
    // Messages shown so far whose text holds `part`.
    int Shown(const std::string& part) const {
        int n = 0;
        // Adds one per message, however often the text occurs in it. The count covers everything
        // since the sink was last cleared.
        for (const auto& m : sink->m_asked) n += m.text.ToUtf8().find(part) != std::string::npos;
        return n;
    }

    // Comes first because the members below take their paths from it, and members are destroyed in
    // reverse order.
    rtest::CScratchDir dir;
    CScratchSampleHost fileHost{dir.Path()};
    CFileSubsystem files{rtest::S("6573"), &fileHost};
    CProfileFile settings{rtest::S(dir.File("6573.ini"))};
    std::unique_ptr<stest::CMessageCapture> capture;
    std::shared_ptr<CScriptedMessageSink> sink;
    qvx::sim::CFlowGasLine units;
    qvx::sim::CFlowGasServer server{units};
    CSimPump pump{server, m_clock};
    // Step goes through this pointer, so a test that uses a pump of its own must set it back
    // before that pump goes out of scope.
    CSimPump* pumpInUse = &pump;
    // Made in SetUp, once the application object exists.
    std::unique_ptr<QMenuBar> menuBar;
    SBrennixHost host;
    std::shared_ptr<CBrennixChain> chain;
};
