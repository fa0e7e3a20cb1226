// Where the chain puts the units' menus when the model's feature option places them in the menu
// bar itself: no Halvicon popup, unit n's menu at menu-bar position n, in unit order whatever the
// order they appear in.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>

#include "desktop/core/profile.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/tests/hlv_sim_support.h"

namespace {

class HalviconTopLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        HLVTestApp();
        ASSERT_TRUE(home.isValid());
        settings = std::make_unique<CProfileFile>(CStr::FromQString(home.filePath("6573.INI")));
        // The widgets come after the application object.
        bar = std::make_unique<QMenuBar>();
        bar->addMenu(QStringLiteral("&File"));
        bar->addMenu(QStringLiteral("&Help"));
        SHalviconHost host;
        host.menuBar = bar.get();
        host.settings = settings.get();
        host.programFolder = home.path().toStdString();
        host.topLevelMenus = true;
        chain = CHalviconChain::Create(host);
        ASSERT_NE(chain, nullptr);
    }
    void TearDown() override {
        CHalviconChain::Release();
        bar.reset();
    }
    QStringList Titles() const {
        QStringList titles;
        for (QAction* a : bar->actions()) titles << a->text();
        return titles;
    }

    QTemporaryDir home;
    std::unique_ptr<CProfileFile> settings;
    std::unique_ptr<QMenuBar> bar;
    CHalviconChain* chain = nullptr;
};

TEST_F(HalviconTopLevelTest, UnitMenusGoIntoTheMenuBarAtTheirUnitNumbers) {
    EXPECT_EQ(chain->Popup(), nullptr);
    EXPECT_EQ(bar->findChild<QMenu*>("HalviconPopup"), nullptr);
    // Unit 2's menu shows first, then unit 1's: the bar still reads in unit order.
    chain->ShowConnectMenu(2);
    chain->ShowConnectMenu(1);
    EXPECT_EQ(Titles(), (QStringList{"&File", "Halvicon 1", "Halvicon 2", "&Help"}));
    // A unit menu replaced in its place (a connect menu removed) leaves the others where they
    // are.
    chain->RemoveUnitMenu(1);
    EXPECT_EQ(Titles(), (QStringList{"&File", "Halvicon 2", "&Help"}));
    chain->ShowConnectMenu(1);
    chain->ShowConnectMenu(3);
    EXPECT_EQ(Titles(), (QStringList{"&File", "Halvicon 1", "Halvicon 2", "Halvicon 3", "&Help"}));
}

}  // namespace
