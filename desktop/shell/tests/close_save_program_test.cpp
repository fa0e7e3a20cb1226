// Closing a new document the analyst typed into, in the program started as main() starts it: the
// close question answered Yes and the document saved in the Save As dialog leaves the program
// running, the window closed and the file readable with what was typed, whichever way the
// window was closed and for each kind of new document (a sample of File > New, a method the
// new-method wizard made). A new sample nobody changed closes without the question.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "program_fixture.h"

namespace {

class CloseSaveProgramTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        for (const auto& m : m_sink->m_asked) asked.push_back(m.text.ToUtf8());
        return asked;
    }
    // File > New: the new window, or null.
    CContainer* NewFromMenu() { return NewSample(); }
    // The method the new-method wizard leaves in a file of its own making, opened as a new
    // record as the wizard opens it; null when it never opened.
    CContainer* NewFromWizard() {
        const QString made = home.File(QStringLiteral("WIZARD1.MTH"));
        {
            CGasAdsMethod method(GetProgramFileManager(), CFileSpec(CStr::FromQString(made)),
                                 kAccessExclusive);
            EXPECT_TRUE(method.IsComplete());
            EXPECT_NE(method.Create(CFileSpec()), 0);
        }
        frame->OpenWhenReleased(CStr::FromQString(made), true);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            for (CContainer* c : frame->OpenContainers())
                if (c->IsNewRecord()) return c;
            Pump();
        }
        ADD_FAILURE() << "the wizard's method never opened";
        return nullptr;
    }
    // Types the mass into the window's mass field and leaves it with Tab.
    static void TypeMass(CContainer* window, const QString& text) {
        auto* mass = Control<QLineEdit>(window->Wnd(), kCtlSampleMass);
        ASSERT_NE(mass, nullptr) << "the window shows a sample mass";
        ASSERT_TRUE(mass->isEnabled());
        // The analyst types into the window in front, as it comes up.
        window->Wnd()->BringToTop();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->Wnd()->Outer(), 5000));
        QTest::mouseClick(mass, Qt::LeftButton);
        mass->setFocus(Qt::MouseFocusReason);
        mass->selectAll();
        QTest::keyClicks(mass, text);
        QTest::keyClick(mass, Qt::Key_Tab);
        Pump();
        ASSERT_TRUE(window->IsModified());
    }
    // The sample mass a saved file holds, read once the closed window's record let it go.
    static double SavedMass(const QString& path, bool method) {
        QElapsedTimer waited;
        waited.start();
        while (GetProgramFileManager()->FindBySpec(CFileSpec(CStr::FromQString(path))) &&
               waited.elapsed() < 10000)
            Pump();
        std::unique_ptr<CGasAdsSample> record;
        if (method)
            record = std::make_unique<CGasAdsMethod>(
                GetProgramFileManager(), CFileSpec(CStr::FromQString(path)), kAccessExclusive);
        else
            record = std::make_unique<CGasAdsSample>(
                GetProgramFileManager(), CFileSpec(CStr::FromQString(path)), kAccessExclusive);
        EXPECT_TRUE(record->IsComplete()) << "the saved file is read whole";
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(record->GetPart(kSubsetSampleInformation));
        return info ? info->Mass.SampleMass : -1;
    }
};

TEST_F(CloseSaveProgramTest, ANewDocumentSavedFromTheCloseQuestionLeavesTheProgramRunning) {
    enum ERoute { kFileClose, kCloseButton, kTitleBar };
    struct SCase {
        const char* what;
        bool method;
        ERoute route;
    };
    const SCase cases[] = {
        {"a new sample, File > Close", false, kFileClose},
        {"a new sample, the window's Close button", false, kCloseButton},
        {"a new sample, the title bar's close", false, kTitleBar},
        {"the wizard's new method, File > Close", true, kFileClose},
        {"the wizard's new method, the window's Close button", true, kCloseButton},
        {"the wizard's new method, the title bar's close", true, kTitleBar},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CContainer* window = c.method ? NewFromWizard() : NewFromMenu();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsNewRecord());
        ASSERT_NO_FATAL_FAILURE(TypeMass(window, QStringLiteral("0.2345")));
        const QString target =
            home.File(QStringLiteral("closed%1.%2").arg(++n).arg(c.method ? "MTH" : "SMP"));
        QPointer<QWidget> outer = window->Wnd()->Outer();
        frame->selectFiles = nullptr;
        m_sink->m_asked.clear();
        m_sink->Script({kAnsYes});
        bool seen = false;
        OnNextModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr) << "the Save As dialog opens";
                seen = true;
                ASSERT_TRUE(TypeInFileDialog(dialog, target));
            },
            [&] {
                window->Wnd()->BringToTop();
                Pump();
                if (c.route == kFileClose) {
                    Menu(kCmdClose);
                } else if (c.route == kCloseButton) {
                    QTest::mouseClick(Control<QAbstractButton>(window->Wnd(), kCloseButtonId),
                                      Qt::LeftButton);
                } else {
                    outer->close();
                }
                Pump();
            });
        Pump();
        ASSERT_TRUE(seen);
        ASSERT_EQ(Asked().size(), 1u) << ::testing::PrintToString(Asked());
        EXPECT_NE(Asked().front().find("Save the changes"), std::string::npos) << Asked().front();
        EXPECT_TRUE(outer.isNull()) << "the window closed";
        EXPECT_TRUE(frame->OpenContainers().empty()) << "nothing opened in its place";
        ASSERT_TRUE(QFileInfo::exists(target));
        EXPECT_DOUBLE_EQ(SavedMass(target, c.method), 0.2345) << "the typed mass is saved";
        EXPECT_TRUE(frame->isVisible()) << "the program runs on";
    }
}

}  // namespace

namespace {

// A new sample the analyst only looked at (each form of the window's form list, each page of the
// full form) holds nothing of the analyst's: closing it asks nothing and leaves no file.
TEST_F(CloseSaveProgramTest, ANewSampleOnlyLookedAtClosesWithoutAQuestion) {
    const QStringList before = QDir(home.Path()).entryList(QDir::Files);
    CContainer* sample = NewSample();
    ASSERT_NE(sample, nullptr);
    QPointer<QWidget> outer = sample->Wnd()->Outer();
    auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
    ASSERT_NE(forms, nullptr);
    ASSERT_GE(forms->count(), 2);
    int pages = 0;
    for (int f = 0; f < forms->count(); ++f) {
        SCOPED_TRACE(forms->itemText(f).toStdString());
        Choose(forms, forms->itemText(f));
        if (auto* tabs = sample->Wnd()->findChild<QTabBar*>()) {
            for (int t = 0; t < tabs->count(); ++t) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                Pump();
                ++pages;
            }
        }
    }
    EXPECT_GT(pages, 1) << "the full form's pages were looked at";
    EXPECT_TRUE(sample->IsNewRecord()) << "it still waits for its first save";
    // Were a question asked, the script would answer Cancel and the window would stay.
    m_sink->m_asked.clear();
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    Pump();
    EXPECT_TRUE(Asked().empty()) << ::testing::PrintToString(Asked());
    EXPECT_TRUE(outer.isNull()) << "the window closed";
    EXPECT_EQ(QDir(home.Path()).entryList(QDir::Files), before) << "no file was left";
}

}  // namespace
