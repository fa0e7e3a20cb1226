// The service-test file's forms with this library registered: the one-page form shows the report
// options' short editor over the file's report list, and the full form gains the report options'
// own page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/report/scr_report_opt_editor.h"
#include "desktop/scripts/report/scr_rpt.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#include "desktop/scripts/sample/tests/scr_test_support.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/ui_env.h"

using namespace rtest;

namespace {

class ScrSampleFormsTest : public ::testing::Test {
protected:
    // Builds the file that the tests then open for themselves. The registrations come before the
    // first CScrSample, whose report options must turn out to be a CScrReportOpt for the two
    // reports to be added.
    void SetUp() override {
        scrdlg::App();
        scrtest::EnsureTestLibrary();
        RegisterScrSampleTemplates();
        RegisterScriptReports();
        // A file with a data report and a log report in its list.
        CScrSample s(0, &manager, SampleFile(), kAccessExclusive, 0);
        ASSERT_TRUE(s.IsComplete());
        scrtest::FillScript(s.GetAnalysisConditions()->GetScript(), 2);
        auto* options = dynamic_cast<CScrReportOpt*>(s.GetReportOptions());
        ASSERT_NE(options, nullptr);
        options->GetList().InsertAt(std::make_unique<CScrRptData>(0), 0);
        options->GetList().InsertAt(std::make_unique<CScrRptLog>(), 1);
        // The empty spec leaves the file at the path given to the constructor, where the tests
        // find it again through SampleFile().
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }

    CFileSpec SampleFile() { return CFileSpec(S(dir.File("forms.SVT"))); }

    // Form 0 gives the one-page form and 1 the full one. The choice travels through the shared
    // UiSettings, so it is set just before the container is built and put back to 0 afterwards,
    // also when no frame came up. The result is null without forms or without a frame.
    CContainer* Open(CCoordSubset& document, int form) {
        std::unique_ptr<IContainerRecord> record = MakeScrContainerForms(document);
        if (!record) return nullptr;
        UiSettings().userType = form;
        auto* container = new CContainer(record.release(), true);
        const bool framed = container->CreateFrame(QRect(0, 0, 900, 800));
        UiSettings().userType = 0;
        return framed ? container : nullptr;
    }

    // Call this while the CScrSample is still alive. Clearing the modified flag leaves no changes
    // to ask about, and sending the deferred deletes at once keeps widgets waiting for deletion
    // from outliving the document on the test's stack.
    static void Close(CContainer* container) {
        container->SetModified(false);
        container->CloseFrame();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CScratchDir dir;
    // Declared after dir, so it is destroyed before the directory goes.
    CFileManager manager{S("6573")};
};

TEST_F(ScrSampleFormsTest, OnePageFormShowsTheFilesReportList) {
    CScrSample s(0, &manager, SampleFile(), kAccessExclusive, 0);
    CContainer* container = Open(s, 0);
    ASSERT_NE(container, nullptr);
    auto* view = dynamic_cast<CMMBaseView*>(container->ViewAt(0));
    ASSERT_NE(view, nullptr);
    // Controls are looked up by object name, "ctl" followed by the control id.
    auto* combo = view->GetWnd()->findChild<QComboBox*>(QString("ctl%1").arg(kCtlScrReportOptions));
    auto* list = view->GetWnd()->findChild<QListWidget*>(QString("ctl%1").arg(kCtlScrReportList));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(combo->isVisibleTo(view->GetWnd()));
    EXPECT_TRUE(list->isVisibleTo(view->GetWnd()));
    // Both reports, and the blank line new reports go before.
    EXPECT_EQ(list->count(), 3);
    Close(container);
}

TEST_F(ScrSampleFormsTest, FullFormHasTheReportOptionsPage) {
    CScrSample s(0, &manager, SampleFile(), kAccessExclusive, 0);
    CContainer* container = Open(s, 1);
    ASSERT_NE(container, nullptr);
    // The report options come last, at index 2.
    ASSERT_EQ(container->ViewCount(), 3);
    auto* options = dynamic_cast<CScrReportOptEditor*>(container->ViewAt(2));
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->ListEditor(), nullptr);
    Close(container);
}

}  // namespace
