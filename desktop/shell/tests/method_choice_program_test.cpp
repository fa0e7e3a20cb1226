// A method chosen in a new sample's window, in the program started as main() starts it: the method
// gives the sample its set-up, and where it would replace a sample ID or a mass the analyst typed,
// the analyst is asked first: Yes keeps what was typed, No takes the method's values. A sample
// nobody typed into takes the method without a question.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "desktop/records/file_subsystem.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "program_fixture.h"

namespace {

class MethodChoiceProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        StartProgram(1400, 1000);
        // A method in the sample folder, where the Method list looks: its samples are named
        // from the ID template, and weigh 1.0000 g until weighed.
        const QString folder =
            QDir(GetFileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString())
                .absolutePath();
        CGasAdsMethod method(GetProgramFileManager(),
                             CFileSpec(CStr::FromQString(folder + QStringLiteral("/MESO.MTH"))),
                             kAccessExclusive);
        ASSERT_TRUE(method.IsComplete());
        auto* info = PartOf<CGasAdsSmpInfo>(method, kSubsetSampleInformation);
        ASSERT_NE(info, nullptr);
        info->SetDescription(1, CStr(u"$"));
        info->Mass.MassType = CSampleMass::kMassEntered;
        info->Mass.SampleMass = 1.0;
        ASSERT_NE(method.Create(CFileSpec()), 0);
    }
    // Types into the window's control and leaves it, as the user does.
    static void Enter(QWidget* window, unsigned id, const QString& text) {
        auto* edit = Control<QLineEdit>(window, id);
        ASSERT_NE(edit, nullptr) << id;
        ASSERT_TRUE(edit->isEnabled()) << id;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        Pump();
    }
    static QString Shown(QWidget* window, unsigned id) {
        auto* edit = Control<QLineEdit>(window, id);
        return edit ? edit->text().trimmed() : QString();
    }
    // The entry of the Method list that names the method.
    static QString MethodEntry(QComboBox* methods) {
        for (int i = 0; i < methods->count(); ++i)
            if (methods->itemText(i).contains(QStringLiteral("MESO"), Qt::CaseInsensitive))
                return methods->itemText(i);
        return {};
    }
};

TEST_F(MethodChoiceProgramTest, ANewSampleTakesTheMethodWithoutAQuestion) {
    CContainer* window = NewSample();
    ASSERT_NE(window, nullptr) << "File > New opens a sample";
    auto* methods = Control<QComboBox>(window->Wnd(), kCtlSimpleMethod);
    ASSERT_NE(methods, nullptr);
    const QString entry = MethodEntry(methods);
    ASSERT_FALSE(entry.isEmpty());
    m_sink->m_asked.clear();
    Choose(methods, entry);
    EXPECT_TRUE(m_sink->m_asked.empty()) << "nothing typed, nothing to ask";
    EXPECT_EQ(Shown(window->Wnd(), kCtlSampleMass), "1.0000");
    EXPECT_FALSE(Shown(window->Wnd(), kCtlDescription1).contains('$'));
    window->SetModified(false);
}

// The default sample names its samples from the ID template ("$" in the first description): the
// ID the program filled in is not the analyst's, and the method replaces it without a question.
TEST_F(MethodChoiceProgramTest, AnIdTheProgramFilledInIsReplacedWithoutAQuestion) {
    auto* def = dynamic_cast<CGasAdsSample*>(GetFileSubsystem()->GetDefaultDocument(kSubsetSample));
    ASSERT_NE(def, nullptr);
    auto* info = PartOf<CGasAdsSmpInfo>(*def, kSubsetSampleInformation);
    ASSERT_NE(info, nullptr);
    info->SetDescription(1, CStr(u"$"));
    ASSERT_NE(def->Create(CFileSpec()), 0);
    CContainer* window = NewSample();
    ASSERT_NE(window, nullptr);
    const QString id = Shown(window->Wnd(), kCtlDescription1);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(id.contains('$')) << "the new sample has its ID";
    auto* methods = Control<QComboBox>(window->Wnd(), kCtlSimpleMethod);
    ASSERT_NE(methods, nullptr);
    m_sink->m_asked.clear();
    Choose(methods, MethodEntry(methods));
    EXPECT_TRUE(m_sink->m_asked.empty())
        << "asked: " << (m_sink->m_asked.empty() ? "" : m_sink->m_asked[0].text.ToUtf8());
    EXPECT_EQ(Shown(window->Wnd(), kCtlSampleMass), "1.0000") << "the method's set-up";
    window->SetModified(false);
}

// What the analyst typed is named by its prompt, whose own colon is not doubled.
TEST_F(MethodChoiceProgramTest, TheQuestionNamesEachTypedValueWithOneColon) {
    CContainer* window = NewSample();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(Enter(window->Wnd(), kCtlDescription1, QStringLiteral("MESO-01")));
    auto* methods = Control<QComboBox>(window->Wnd(), kCtlSimpleMethod);
    ASSERT_NE(methods, nullptr);
    m_sink->m_asked.clear();
    m_sink->Script({kAnsYes});
    Choose(methods, MethodEntry(methods));
    ASSERT_EQ(m_sink->m_asked.size(), 1u);
    const QString asked = m_sink->m_asked[0].text.ToQString();
    EXPECT_TRUE(asked.contains(QStringLiteral(": MESO-01 "))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("::"))) << asked.toStdString();
    window->SetModified(false);
}

TEST_F(MethodChoiceProgramTest, TypedValuesAreKeptOrReplacedAsTheAnalystAnswers) {
    struct Case {
        const char* name;
        int32_t answer;
        bool kept;
    };
    for (const Case& c :
         {Case{"Yes keeps them", kAnsYes, true}, Case{"No takes the method's", kAnsNo, false}}) {
        SCOPED_TRACE(c.name);
        CContainer* window = NewSample();
        ASSERT_NE(window, nullptr);
        QWidget* wnd = window->Wnd();
        ASSERT_NO_FATAL_FAILURE(Enter(wnd, kCtlDescription1, QStringLiteral("MESO-01")));
        ASSERT_NO_FATAL_FAILURE(Enter(wnd, kCtlSampleMass, QStringLiteral("0.2")));
        auto* methods = Control<QComboBox>(wnd, kCtlSimpleMethod);
        ASSERT_NE(methods, nullptr);
        const QString entry = MethodEntry(methods);
        ASSERT_FALSE(entry.isEmpty());
        m_sink->m_asked.clear();
        m_sink->Script({c.answer});
        Choose(methods, entry);

        ASSERT_EQ(m_sink->m_asked.size(), 1u) << "the analyst is asked first";
        const QString asked = m_sink->m_asked[0].text.ToQString();
        EXPECT_TRUE(asked.contains("MESO-01")) << asked.toStdString();
        EXPECT_TRUE(asked.contains("0.2000 g") && asked.contains("1.0000 g"))
            << asked.toStdString();
        const QString id = Shown(wnd, kCtlDescription1);
        if (c.kept) {
            EXPECT_EQ(id, "MESO-01");
            EXPECT_EQ(Shown(wnd, kCtlSampleMass), "0.2000");
        } else {
            EXPECT_NE(id, "MESO-01");
            EXPECT_FALSE(id.isEmpty());
            EXPECT_EQ(Shown(wnd, kCtlSampleMass), "1.0000");
        }
        window->SetModified(false);
        window->Close(true);
        Pump();
    }
}

}  // namespace
