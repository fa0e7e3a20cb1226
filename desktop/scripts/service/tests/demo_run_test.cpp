// A scheduled series run end to end on the in-process demonstration analyzer: the script of each
// due file records a table, the run fetches its blocks into the file, ends the script on the
// analyzer and goes on with the next file until the series is done.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "desktop/instrument/demo_physical.h"
#include "desktop/scripts/service/service_wizard.h"
#include "service_test_support.h"

using namespace svctest;

namespace {}  // namespace

TEST(DemoAnalyzerRun, AScheduledSeriesRecordsIntoEachFileAndEnds) {
    App();
    Clock clock;
    QTemporaryDir dir;
    DocumentStore store;
    CDemoPhysical6573 demo;
    CCommDataLink link{&demo};
    CScrCommTransport channel{&link};
    auto pump = [&] {
        while (demo.PumpNow() > 0) {
        }
    };
    link.Init();
    pump();
    ASSERT_TRUE(channel.ReqUploadStatus());
    pump();

    std::vector<std::shared_ptr<MemoryDocument>> docs;
    std::vector<CFileSpec> due;
    for (const char* name : {"first.SVT", "second.SVT"}) {
        auto doc = store.Add(QDir(dir.path()).filePath(name).toStdString());
        AddSteps(doc->script, {"fill", "record"});
        doc->code = RecordingScript();
        docs.push_back(doc);
        due.push_back(doc->GetFileSpec());
    }
    SServiceContext ctx;
    ctx.links.channel = &channel;
    CSchedDiagWizard wizard(ctx);
    wizard.SetDueList(due);
    wizard.Enter();
    pump();
    ASSERT_EQ(wizard.GetStateId(), 2);
    for (int i = 0; i < 120 && wizard.GetStateId() != -1; ++i) {
        clock.Advance(500);
        pump();
    }
    EXPECT_EQ(wizard.GetStateId(), -1);
    for (const auto& doc : docs) {
        EXPECT_EQ(doc->state, kSampleDone) << doc->GetFileSpec().GetFullPath().ToUtf8();
        EXPECT_EQ(doc->storedPoints[0], 3u) << doc->GetFileSpec().GetFullPath().ToUtf8();
        EXPECT_NE(doc->start, 0);
        EXPECT_EQ(doc->log.size(), 2u);
    }
    // The analyzer was left with no script loaded.
    EXPECT_EQ(channel.GetScriptState(), CScrCommTransport::eNoScript);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
