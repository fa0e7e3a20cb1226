// The adsorptive editors that the conditions editors and the separate Po form open beside
// themselves, and the sample state that decides which of the header's choosers stay usable.
#include <gtest/gtest.h>
#include <algorithm>

#include <QComboBox>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/conditions/pt_cond_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/subset_options.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/ui_env.h"

namespace {

using ctest::Control;

// The main frame's window list as the containers report to it.
class CRecordingHost : public IContainerHost {
public:
    void RegisterWindow(CContainer* c) override { registered.push_back(c); }
    void UnregisterWindow(CContainer* c) override { unregistered.push_back(c); }
    // Bare pointers in the order of the calls. A closed container may already be destroyed, so the
    // tests compare and count these entries but do not follow them.
    std::vector<CContainer*> registered, unregistered;
};

// Each test shows a conditions editor in a framed container over cond and clicks its buttons; the
// adsorptive editors then open as child containers, and the recording host notes which windows
// come and go. A test that opens an editor twice must call Close between the two, since Open
// overwrites container.
class AdsorptiveEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterConditionsCompactEditor();
        // Set before any container is made, so that the host hears of every window a test opens.
        SetContainerHost(&host);
    }
    void TearDown() override {
        // Close comes before the host is taken away, so the windows that go here still report to a
        // live host, and before cond, which the editors work on, is destroyed.
        Close();
        SetContainerHost(nullptr);
    }
    // Clears the modified flags of the child pages, their views, the main views and the container
    // first, so nothing counts as changed when the frame closes. With no container it returns at
    // once, which lets a test call it before TearDown does.
    void Close() {
        if (!container) return;
        for (int i = 0; i < container->ChildCount(); ++i) {
            CContainer* page = container->GetChild(i);
            page->SetModified(false);
            for (int v = 0; v < page->ViewCount(); ++v) page->ViewAt(v)->SetModified(false);
        }
        for (int i = 0; i < container->ViewCount(); ++i) container->ViewAt(i)->SetModified(false);
        container->SetModified(false);
        container->CloseFrame();
        ctest::Pump();
        container = nullptr;
    }
    void GiveOptions(std::initializer_list<int32_t> on) {
        static int serial = 0;
        auto table = std::make_shared<CSubsetOptions>();
        for (int32_t id : on) table->SetFlag(id, true);
        // The serial is static, so the names go on counting across tests (cond-ads-family-1, then
        // -2) and no table is registered under a name used by an earlier call. The record is tied
        // to its table by this name.
        const CStr name = CStr::FromUtf8("cond-ads-family-" + std::to_string(++serial));
        RegisterSubsetOptions(name, table);
        cond.SetOptionFlags(name);
    }
    template <typename E>
    E& Open(unsigned templateId, Hub* hub = nullptr) {
        // The callback captures the hub as a plain pointer, so a hub passed to Open has to outlive
        // the container.
        auto* record =
            new CCoordSubsetRecord(cond, [templateId, hub](CCoordSubset& doc, CContainer* c) {
                // The new view is not kept here; it is reached afterwards through the container's
                // view list.
                new E(templateId, c, static_cast<CGasAdsAnalysisCond&>(doc), hub,
                      hub ? QStringLiteral("/samples/entered.SMP") : QString());
                return true;
            });
        container = new CContainer(record, true);
        EXPECT_TRUE(container->CreateFrame(QRect(0, 0, 640, 480)));
        // The unchecked cast relies on the callback having made a view of type E as the first one.
        // The reference is good until Close.
        return *static_cast<E*>(container->ViewAt(0));
    }
    QAbstractButton* Button(const Editor& view, unsigned id) {
        auto* b = Control<QAbstractButton>(view, id);
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    // Both conditions editors: the adsorptive button opens the analysis adsorptive's editor
    // once, keeps the adsorptive combo off while it is open and gives the combo back when it
    // closes.
    template <typename E>
    void CheckAdsorptiveButton(E& ed) {
        // The combo has to start enabled, or finding it disabled below would prove nothing about
        // the open editor.
        ASSERT_TRUE(ed.AdsorptiveCombo()->IsEnabled());
        host.registered.clear();  // the conditions' own window
        Button(ed, kCtlAdsorptiveEditorButton)->click();
        Editor* adsorptive = ed.AdsorptiveEditor();
        ASSERT_NE(adsorptive, nullptr);
        EXPECT_EQ(adsorptive->GetDialogId(),
                  static_cast<unsigned>(cond.AdsorptivePart(320).GetEditorTemplateId()));
        // The same address, not an equal copy: edits in the opened editor go straight into the
        // analysis adsorptive of cond.
        EXPECT_EQ(adsorptive->GetData(), &cond.AdsorptivePart(320));
        EXPECT_EQ(adsorptive->GetTitle(), UiText(8248));
        EXPECT_FALSE(ed.AdsorptiveCombo()->IsEnabled()) << "no file may overwrite it meanwhile";
        ASSERT_EQ(host.registered.size(), 1u);
        EXPECT_EQ(host.registered[0], adsorptive->GetContainer());

        Button(ed, kCtlAdsorptiveEditorButton)->click();
        EXPECT_EQ(ed.AdsorptiveEditor(), adsorptive) << "a second click shows the open editor";
        EXPECT_EQ(host.registered.size(), 1u);
        EXPECT_EQ(container->ChildCount(), 1);

        // Taken while the editor still exists; after the close the pointer serves only for
        // comparison with what the host recorded.
        CContainer* page = adsorptive->GetContainer();
        ClosePageOf(adsorptive);
        EXPECT_EQ(ed.AdsorptiveEditor(), nullptr);
        ASSERT_EQ(host.unregistered.size(), 1u);
        EXPECT_EQ(host.unregistered[0], page);
        EXPECT_TRUE(ed.AdsorptiveCombo()->IsEnabled());
    }
    // Closes the child that shows the editor as the user does.
    void ClosePageOf(Editor* editor) {
        // The container is fetched first, and the flags of both the editor and its page are
        // cleared, so the close finds no unsaved change.
        CContainer* page = editor->GetContainer();
        ASSERT_NE(page, nullptr);
        editor->SetModified(false);
        page->SetModified(false);
        page->Close(true);
        ctest::Pump();
    }

    ctest::CScriptedMessages messages;
    CRecordingHost host;
    CGasAdsAnalysisCond cond;
    // Null while nothing is open; Open sets it and Close resets it.
    CContainer* container = nullptr;
};

TEST_F(AdsorptiveEditorsTest, FullEditorOpensTheAnalysisAdsorptiveEditor) {
    CheckAdsorptiveButton(Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate));
}

TEST_F(AdsorptiveEditorsTest, CompactEditorOpensTheAnalysisAdsorptiveEditor) {
    CheckAdsorptiveButton(Open<CPTAnalysisCondEditor>(kPTCondTemplate));
}

TEST_F(AdsorptiveEditorsTest, ClosingTheConditionsFirstLeavesNoDanglingLink) {
    auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
    Button(ed, kCtlAdsorptiveEditorButton)->click();
    ASSERT_NE(ed.AdsorptiveEditor(), nullptr);
    // Both pointers are noted before the close, as afterwards they can only be looked up in the
    // host's list.
    CContainer* page = ed.AdsorptiveEditor()->GetContainer();
    CContainer* conditions = container;
    Close();  // the conditions and the page with them; sanitizers catch a late call
    // Each window goes from the host once: the page with the conditions, then the conditions.
    EXPECT_EQ(std::count(host.unregistered.begin(), host.unregistered.end(), page), 1);
    // The page must be listed exactly once, while the conditions' own window may be listed once or
    // not at all; with the limit of two below, no other window fits in beside both.
    EXPECT_LE(std::count(host.unregistered.begin(), host.unregistered.end(), conditions), 1);
    EXPECT_LE(host.unregistered.size(), 2u);
}

// A sample whose isotherm was entered by hand (state 4) keeps its conditions file; only when its
// description names the property library may the adsorptive still be chosen.
TEST_F(AdsorptiveEditorsTest, EnteredDataUnlocksTheAdsorptiveOnlyForPropertyLibraryData) {
    struct Case {
        int32_t state;
        QString description;
        bool fileEnabled, adsorptiveEnabled;
    };
    const QString entered = UiText(8620);
    // In state 4 the entered-data text together with the library's name closes the file combo and
    // opens the adsorptive combo. Either part alone gives the reverse, as rows two and three show.
    // In state 2 the same full description opens neither.
    const Case cases[] = {
        {4, entered + "  (NIST REFPROP 8.0)", false, true},
        {4, entered, true, false},
        {4, QStringLiteral("NIST"), true, false},
        {2, entered + "  (NIST REFPROP 8.0)", false, false},
    };
    for (const Case& c : cases) {
        ctest::CLockStateHub hub(c.state);
        // Set before Open, because the combos are checked as they stand right after opening.
        cond.Description = CStr::FromQString(c.description);
        auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate, &hub);
        EXPECT_EQ(ed.FileCombo()->IsEnabled(), c.fileEnabled) << c.description.toStdString();
        EXPECT_EQ(ed.AdsorptiveCombo()->IsEnabled(), c.adsorptiveEnabled)
            << c.description.toStdString();
        // The two rows that leave the file combo usable skip the round trip through the adsorptive
        // editor and check the opening state alone.
        if (c.adsorptiveEnabled) {
            // The editor of the adsorptive hands the combo back as it found it.
            Button(ed, kCtlAdsorptiveEditorButton)->click();
            ASSERT_NE(ed.AdsorptiveEditor(), nullptr);
            ClosePageOf(ed.AdsorptiveEditor());
            EXPECT_TRUE(ed.AdsorptiveCombo()->IsEnabled());
        } else if (c.state == 2) {
            // A locked combo stays locked after the adsorptive editor closes.
            Button(ed, kCtlAdsorptiveEditorButton)->click();
            ASSERT_NE(ed.AdsorptiveEditor(), nullptr);
            ClosePageOf(ed.AdsorptiveEditor());
            EXPECT_FALSE(ed.AdsorptiveCombo()->IsEnabled());
        }
        // Closes the editor while this pass's hub is still alive; the hub goes at the end of the
        // loop body, and the next pass opens a new container.
        Close();
    }
}

TEST_F(AdsorptiveEditorsTest, SeparatePoFormEditsItsPsatAdsorptive) {
    // The options are given before the editor opens, and the page looked up below is the separate
    // Po form.
    GiveOptions({1044});
    auto& ed = Open<CPTAnalysisCondEditor>(kPTCondTemplate);
    ed.OpenPoAndTemperaturePage();
    auto* poT = dynamic_cast<CSeparatePoAndTEditor*>(ed.FindPage(kSeparatePoTTemplate));
    // The cast gives null both for a missing page and for one of another type, so this one check
    // covers both.
    ASSERT_NE(poT, nullptr);
    QAbstractButton* edit = Button(*poT, kCtlPoSepEditPsat);
    cond.PoAndT.poOption = 0;
    // The choice that turns the button off is clicked first, so that finding it enabled after the
    // next click shows the effect of that choice and not of the opening state.
    Button(*poT, kCtlPoSepFirst + 6)->click();
    EXPECT_FALSE(edit->isEnabled()) << "only Po from the saturation table uses that adsorptive";
    Button(*poT, kCtlPoSepFirst + 4)->click();
    ASSERT_TRUE(edit->isEnabled());
    // Forgets the windows registered so far, so the count of one at the end stands for the
    // saturation adsorptive's editor alone, even after the second click.
    host.registered.clear();
    edit->click();
    Editor* psat = poT->PsatAdsorptiveEditor();
    ASSERT_NE(psat, nullptr);
    EXPECT_EQ(psat->GetData(), cond.PoAndT.GetPsatAdsorptive());
    EXPECT_EQ(psat->GetTitle(), UiText(8247));
    edit->click();
    // Counted on the Po form's own container: the adsorptive editor is a child of that page, not a
    // direct child of the conditions' container.
    EXPECT_EQ(poT->GetContainer()->ChildCount(), 1) << "one adsorptive editor beside the form";
    ClosePageOf(psat);
    EXPECT_EQ(poT->PsatAdsorptiveEditor(), nullptr);
    EXPECT_TRUE(edit->isEnabled()) << "the choice's rules hold again";
    EXPECT_EQ(host.registered.size(), 1u);
    EXPECT_EQ(host.unregistered.size(), 1u);
}

}  // namespace
