// The collected Po and temperature form: the combined choice stores its Po and temperature
// options only when the user picks it, the measured choices need their data and are out of
// reach for an entered isotherm, and the entered values follow the choice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <set>

#include "desktop/core/log.h"
#include "desktop/sample/editors/coll_po_t_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/wnd.h"

using namespace etest;

namespace {

class PoTEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterCollPoAndTTemplates();
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
    }
    void TearDown() override { UiSettings().logDlgSizeError = 0; }
    QTemporaryDir fitFolder;
};

QAbstractButton* Choice(CMMBaseView& view, int index) {
    return Control<QAbstractButton>(view, kCtlPoTChoice0 + static_cast<unsigned>(index));
}

}  // namespace

TEST_F(PoTEditorTest, AChoiceStoresItsOptionsWhenPicked) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollPoAndT& r = data.GetPoAndT();
    r.m_poOption = CGasCollPoAndT::kEnter;
    r.m_temperatureOption = 0;
    r.m_interval.SetAt(0, 755, 0);
    CGasCollPoAndTEditor ed(nullptr, data, false);
    EXPECT_EQ(ed.GetDialogId(), kPoTTemplate);
    EXPECT_TRUE(Choice(ed, 5)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(ed, kCtlPoTEnteredPo)->isVisible() || !ed.GetWnd()->isVisible());
    EXPECT_FALSE(Choice(ed, 0)->isEnabled()) << "no Psat table";
    EXPECT_TRUE(Choice(ed, 4)->isEnabled()) << "the interval table has a point";
    EXPECT_FALSE(Choice(ed, 6)->isEnabled()) << "no Po over the sample";

    Choice(ed, 4)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kMeasureInterval);
    EXPECT_EQ(r.m_temperatureOption, 0);
    EXPECT_TRUE(ed.IsModified());
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlPoTEnteredPo)->isVisibleTo(ed.GetWnd()))
        << "the entered Po only for an entered Po";
    Choice(ed, 2)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
    EXPECT_EQ(r.m_temperatureOption, 1) << "temperature calculated from Po";
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlPoTTemperature)->isEnabled());
    Screenshot(ed, "collected_po_and_temperature_editor", fitFolder);
}

// An entered isotherm shows the measured choices out of reach; a record holding one is shown
// by no button and kept as it is until the user picks.
TEST_F(PoTEditorTest, EntryOnlyKeepsMeasuredChoicesOutOfReachAndRewritesNothing) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollPoAndT& r = data.GetPoAndT();
    r.m_eachPoint.SetAt(0, 760, 0);
    r.m_poOption = CGasCollPoAndT::kMeasureEach;
    r.m_temperatureOption = 0;
    const auto before = Bytes(r);
    {
        CGasCollPoAndTEditor ed(nullptr, data, true);
        EXPECT_EQ(ed.ShownIndex(), -1);
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(Choice(ed, i)->isChecked()) << i;
        EXPECT_FALSE(Choice(ed, 8)->isEnabled()) << "measured at each point";
        EXPECT_TRUE(Choice(ed, 5)->isEnabled());
        EXPECT_EQ(Bytes(r), before);
        Choice(ed, 5)->click();
        EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
    }
    // A pair outside the combined table opens on the enter choice and stays as stored.
    r.m_poOption = CGasCollPoAndT::kMeasureOverSource;
    r.m_temperatureOption = 1;
    const auto odd = Bytes(r);
    {
        CGasCollPoAndTEditor ed(nullptr, data, false);
        EXPECT_TRUE(Choice(ed, 5)->isChecked());
    }
    EXPECT_EQ(Bytes(r), odd);
}

// Indexes 1 and 4 both measure Po at intervals, 2 and 5 both take an entered Po: only where
// the temperature comes from tells them apart, and the captions must say so.
TEST_F(PoTEditorTest, NoTwoChoicesReadTheSame) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollPoAndTEditor ed(nullptr, data, false);
    std::set<QString> captions;
    for (unsigned i = 0; i < 10; ++i) {
        QWidget* label = Control<QWidget>(ed, kCtlPoTChoiceLabel0 + i);
        ASSERT_NE(label, nullptr) << i;
        const QString caption = GetWindowText(label);
        EXPECT_FALSE(caption.isEmpty()) << i;
        EXPECT_TRUE(captions.insert(caption).second) << i << ": " << caption.toStdString();
    }
}
