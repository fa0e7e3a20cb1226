// The wizards' view of a real service-test file: what a run writes through it (blocks, times,
// state, log) is in the file when it is opened again, and an import only goes into a file
// without data.
#include "desktop/scripts/service/scr_sample_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "desktop/records/file_manager.h"
#include "desktop/scripts/scr_library.h"
#include "linklib/scrdata.h"
#include "service_test_support.h"

#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/sample/scr_sample.h"
#pragma pop_macro("signals")

using namespace svctest;

namespace {

// Each test gets its own temporary directory, removed with the fixture, so the same file names can
// be used again without one test seeing another's files.
class SampleDocumentTest : public ::testing::Test {
protected:
    CFileSpec At(const std::string& name) const {
        return CFileSpec(CStr::FromUtf8(QDir(dir.path()).filePath(name.c_str()).toStdString()));
    }
    // Builds a new CScrSample on every call, so a value that shows up after a second Open of the
    // same name came through the file and not from the earlier object.
    CScrSampleDocument Open(const std::string& name, int32_t mode) {
        return CScrSampleDocument(std::make_shared<CScrSample>(0, &manager, At(name), mode, 0));
    }

    QTemporaryDir dir;
    CFileManager manager{CStr(u"6573")};
};

}  // namespace

TEST_F(SampleDocumentTest, ARunWrittenThroughTheDocumentIsInTheFile) {
    {
        // The name does not exist yet in the new directory: edit mode still gives a complete
        // sample, in the state without data. The inner block ends this document before the next
        // one opens the file.
        CScrSampleDocument doc = Open("run.SVT", kSvcAccessEdit);
        ASSERT_TRUE(doc.Sample().IsComplete());
        EXPECT_EQ(doc.GetSampleState(), kSampleNoData);
        ASSERT_TRUE(doc.Save());
    }
    {
        CScrSampleDocument doc = Open("run.SVT", kSvcAccessRun);
        ASSERT_TRUE(doc.Sample().IsComplete());
        doc.SetSampleState(kSampleRunning);
        doc.SetIdentification(CStr(u"Unit 1, serial 042"));
        CScrRecBlock block;
        block.SetData(0, 3, 1);
        block.SetNumPoints(4);
        doc.AddBlock(block);
        // The same block is added twice, with 4 and then 6 points. The table must end with 6 rows,
        // not 4 + 6 = 10, so the second reading takes the place of the first.
        block.SetNumPoints(6);  // read again with two more points
        doc.AddBlock(block);
        CDateTime when;
        when.SetTime(1700000000);
        doc.GetPortLog()->AddLogEntry(when, CStr(u"step 1"));
        ASSERT_TRUE(doc.Save());
    }
    CScrSampleDocument doc = Open("run.SVT", kSvcAccessTemplate);
    ASSERT_TRUE(doc.Sample().IsComplete());
    EXPECT_EQ(doc.Sample().GetCollectedData()->GetTable(3).GetRowCount(), 6u);
    EXPECT_EQ(doc.Sample().GetCollectedData()->GetIdentification().ToUtf8(), "Unit 1, serial 042");
    ASSERT_EQ(doc.Sample().GetSampleLog()->Entries().size(), 1u);
}

TEST_F(SampleDocumentTest, ImportGoesOnlyIntoAFileWithoutData) {
    {
        CScrSampleDocument src = Open("src.SVT", kSvcAccessEdit);
        src.Sample().GetSampleInformation()->Comment = CStr(u"leak test");
        // The setting comes out of the importing document as GetYesNo() being true.
        src.Sample().GetSampleInformation()->SetSkipSetting(1);
        ASSERT_TRUE(src.Save());
    }
    CScrSampleDocument fresh = Open("fresh.SVT", kSvcAccessEdit);
    ASSERT_TRUE(fresh.ImportFrom(At("src.SVT")));
    EXPECT_EQ(fresh.GetComment().ToUtf8(), "leak test");
    EXPECT_TRUE(fresh.GetYesNo());
    // No block is added here: the change of state alone is enough for the second import from the
    // same file to be refused.
    fresh.SetSampleState(kSampleDone);
    EXPECT_FALSE(fresh.ImportFrom(At("src.SVT")));
}
