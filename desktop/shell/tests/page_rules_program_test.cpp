// The method form's equilibration page opens as its stored method leaves it, in the program
// started as main() starts it: the equilibration interval is open to edit under the equilibration
// method only, the scan time under the scan only, as a click on the method leaves them; the
// sample's lock state, asked as the page is built, leaves that rule in place. (The neighbouring
// pages with the same kind of rule that this family does not offer are tested with the pages
// themselves.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

class PageRulesProgram : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
};

TEST_F(PageRulesProgram, TheEquilibrationPageOpensOnItsStoredMethodsRule) {
    using SState = std::vector<std::pair<unsigned, bool>>;  // control, open to edit
    struct SCase {
        const char* what;
        std::function<void(CGasAdsAnalysisCond&)> store;
        unsigned pageButton;  // 0: the conditions' own page
        SState expected;
    };
    const SCase cases[] = {
        {"equilibration stored",
         [](CGasAdsAnalysisCond& c) { c.Equilibration.AnalysisMethod = 0; },
         kCtlEquilButton,
         {{kCtlEquilInterval, true}, {kCtlEquilTime, false}}},
        {"scan stored",
         [](CGasAdsAnalysisCond& c) { c.Equilibration.AnalysisMethod = 1; },
         kCtlEquilButton,
         {{kCtlEquilInterval, false}, {kCtlEquilTime, true}}},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            WriteNewSample(QStringLiteral("rules%1.SMP").arg(++n), [&c](CGasAdsSample& sample) {
                auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
                if (!cond) return false;
                cond->PressureTable.AppendSegment(0.05, 0.3, 0.05);
                c.store(*cond);
                return true;
            });
        ASSERT_FALSE(path.isEmpty());
        CContainer* sample = nullptr;
        CGasAdsAnalysisCondEditor* conditions = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
        QWidget* page = conditions->GetWnd();
        if (c.pageButton != 0) {
            CContainer* child = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenChildByButton(sample, page, c.pageButton, child));
            page = child->Wnd();
        }
        for (const auto& [id, open] : c.expected) {
            auto* control = Control<QWidget>(page, id);
            ASSERT_NE(control, nullptr) << "control " << id;
            EXPECT_TRUE(control->isVisibleTo(page)) << "control " << id;
            EXPECT_EQ(control->isEnabled(), open) << "control " << id;
        }
        EXPECT_FALSE(sample->IsModified()) << "opening the page changes nothing";
        m_sink->Script({kAnsNo, kAnsNo});
        Menu(kCmdCloseAll);
        ASSERT_TRUE(frame->OpenContainers().empty());
    }
}

}  // namespace
