// The heat-of-adsorption editor's header and destination fields: the logo fields follow their
// check box, the destination takes the report's own file name, OK is refused while that name
// cannot be written, Cancel puts the destination back, and the state file keeps the logo with the
// destination's kind and copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "desktop/editors/isotherm/hoa_report_editor.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/reportdialogs/report_dest_dialog.h"

namespace {

// Drives the report editor as a user would, clicking and typing in controls fetched by id, then
// reads the outcome from the form's getters, MakeInput or GetState. Each test calls
// reportwin::App() before it builds an editor, because Qt widgets need a running application
// object. The last test hands a state file from one editor to the next, so its values can only
// travel through that file. The process id in the folder name keeps test processes that run at the
// same time apart.
std::string HoaHeaderFolder() {
    const auto folder =
        std::filesystem::path(testing::TempDir()) / ("hoaheader-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The radio button ids must run on from kCtlDestScreen in the order of the CReportDest kinds, with
// kScreen as 0. The cast gives null for a control that is not a radio button, and callers use the
// result unchecked.
QRadioButton* HoaKind(const CHOAReportEditor& ed, int kind) {
    return qobject_cast<QRadioButton*>(ed.Control(kCtlDestScreen + kind));
}

}  // namespace

TEST(HoaHeaderFields, TheLogoFieldsFollowTheirCheckBox) {
    reportwin::App();
    CHOAReportEditor ed(nullptr, nullptr, {});
    auto* logoOn = qobject_cast<QCheckBox*>(ed.Control(CHOAReportEditor::kLogoCheck));
    ASSERT_NE(logoOn, nullptr);
    EXPECT_TRUE(logoOn->isChecked()) << "a new editor shows the logo";
    EXPECT_TRUE(ed.GetLogoFile().ToUtf8().ends_with("/qvxlogo.emf"))
        << "the default logo beside the program: " << ed.GetLogoFile().ToUtf8();
    const int dependents[] = {CHOAReportEditor::kLogoFile, CHOAReportEditor::kBrowseLogo,
                              CHOAReportEditor::kLogoHeight, CHOAReportEditor::kLogoWidth};
    logoOn->click();
    for (int id : dependents) EXPECT_FALSE(ed.Control(id)->isEnabled()) << id;
    EXPECT_EQ(ed.MakeInput().logoFlag, 0);
    // The logo has to be on again before the browse step below, since click() does nothing on a
    // disabled button.
    logoOn->click();
    for (int id : dependents) EXPECT_TRUE(ed.Control(id)->isEnabled()) << id;
    // The chooser stands in for the file dialog, which would otherwise wait for a user.
    ed.SetLogoChooser([](QWidget*) { return QStringLiteral("/logos/lab.emf"); });
    qobject_cast<QPushButton*>(ed.Control(CHOAReportEditor::kBrowseLogo))->click();
    EXPECT_EQ(qobject_cast<QLineEdit*>(ed.Control(CHOAReportEditor::kLogoFile))->text(),
              QStringLiteral("/logos/lab.emf"));
    EXPECT_EQ(ed.MakeInput().logoFile, CStr(u"/logos/lab.emf"));
}

TEST(HoaHeaderFields, OkWaitsForAFileNameThatCanBeWrittenAndCancelPutsTheDestinationBack) {
    reportwin::App();
    CHOAReportEditor ed(nullptr, nullptr, {});
    // Without show() the isVisible() check after the refused OK would fail whatever accept() did.
    ed.show();
    auto* name = qobject_cast<QLineEdit*>(ed.Control(kCtlDestName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("HOAReport")) << "a pattern takes the report's name";
    EXPECT_FALSE(ed.Control(CHOAReportEditor::kDestNameLabel)->isEnabled());
    HoaKind(ed, CReportDest::kFile)->click();
    EXPECT_EQ(ed.GetDestination().kind, CReportDest::kFile);
    EXPECT_TRUE(ed.Control(CHOAReportEditor::kDestNameLabel)->isEnabled());
    auto* folder = qobject_cast<QLineEdit*>(ed.Control(kCtlDestFolder));
    folder->setFocus();
    QTest::keyClicks(folder, QStringLiteral("/no/such/folder"));
    ed.accept();
    EXPECT_TRUE(ed.isVisible()) << "OK is refused while the folder does not exist";
    EXPECT_FALSE(ed.GenerateReport()) << "and so is Generate";
    // keyClicks types at the cursor, so without clearing, the real folder would be added to the
    // end of "/no/such/folder".
    folder->clear();
    QTest::keyClicks(folder, QString::fromStdString(HoaHeaderFolder()));
    ed.accept();
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(ed.GetDestination().GetFile().GetStem(), CStr(u"HOAReport"));

    CHOAReportEditor other(nullptr, nullptr, {});
    other.show();
    // The click must come after show(), since Cancel returns to the kind held when the form
    // opened.
    HoaKind(other, CReportDest::kPrinter)->click();
    EXPECT_EQ(other.GetDestination().kind, CReportDest::kPrinter);
    other.reject();
    EXPECT_EQ(other.GetDestination().kind, CReportDest::kScreen)
        << "Cancel puts back the kind of the moment the form opened";
}

TEST(HoaHeaderFields, TheStateFileKeepsTheLogoAndTheDestinationsKindAndCopies) {
    reportwin::App();
    const std::string state = HoaHeaderFolder() + "/hoastate";
    // The folder outlives the test and process ids are reused, so an old state file could be lying
    // here.
    std::filesystem::remove(state);
    {
        CHOAReportEditor ed(nullptr, nullptr, {});
        ed.UseStateFile(state);
        ed.show();
        ed.SetLogoChooser([](QWidget*) { return QStringLiteral("/logos/lab.emf"); });
        qobject_cast<QPushButton*>(ed.Control(CHOAReportEditor::kBrowseLogo))->click();
        HoaKind(ed, CReportDest::kPrinter)->click();
        ed.accept();
        ASSERT_FALSE(ed.isVisible());
    }
    CHOAReportEditor again(nullptr, nullptr, {});
    again.UseStateFile(state);
    EXPECT_EQ(again.GetLogoFile(), CStr(u"/logos/lab.emf"));
    EXPECT_EQ(again.GetDestination().kind, CReportDest::kPrinter);
    EXPECT_TRUE(HoaKind(again, CReportDest::kPrinter)->isChecked());
    EXPECT_TRUE(again.Control(kCtlDestCopies)->isEnabled()) << "copies go with the printer";
    // Values a field would refuse (a list edited by hand) keep what the form had.
    SHOAListState damaged = again.GetState();
    // Each value is refused on its own. Height 0.25 and width 2.0 were never changed in this test,
    // while the kind stays kPrinter, which shows that a refused value leaves the current one and
    // does not fall back to kScreen.
    damaged.logoHeight = 99;
    damaged.logoWidth = -1;
    damaged.kind = 7;
    damaged.copies = 0;
    again.SetState(damaged);
    EXPECT_DOUBLE_EQ(again.GetLogoHeight(), 0.25);
    EXPECT_DOUBLE_EQ(again.GetLogoWidth(), 2.0);
    EXPECT_EQ(again.GetDestination().kind, CReportDest::kPrinter);
    EXPECT_EQ(again.GetDestination().copies, 1);
}
