// The sample mass found by weighing, as a user enters it: 6573's own application object and main
// window started as main() starts them, a sample opened from its file, its information page on
// the full form switched to weighing. Weighings that give no positive mass are refused as a typed
// mass out of range is (red, the message on the window's status line, Save refused, the file left
// as it was); weighings that give a mass are taken, saved and found again on reopening.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include "desktop/records/file_manager.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

class SampleMassProgramTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    // A sample whose mass was typed in: 0.2500 g, in a tube of 10.0000 g.
    QString WriteTypedMassSample() {
        return WriteNewSample("weighed.SMP", [](CGasAdsSample& sample) {
            auto* info = PartOf<CGasAdsSmpInfo>(sample, kSubsetSampleInformation);
            if (!info) return false;
            info->Mass.MassType = CSampleMass::kMassEntered;
            info->Mass.SampleMass = 0.25;
            info->Mass.EmptyTubeMass = 10.0;
            info->Mass.TubePlusSampleMass = 10.25;
            return true;
        });
    }
    // The mass part of the sample file as it is on disk.
    static CSampleMass SavedMass(const QString& path) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
        EXPECT_NE(info, nullptr);
        return info ? info->Mass : CSampleMass();
    }
    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // Types the text into the page's edit control over what it shows, as the user does; the
    // field keeps the focus, so what it says stays on the status line.
    static void TypeInto(QWidget* page, unsigned id, const QString& text) {
        auto* edit = Control<QLineEdit>(page, id);
        ASSERT_NE(edit, nullptr) << "control " << id;
        ASSERT_TRUE(edit->isEnabled()) << "control " << id;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->setFocus(Qt::MouseFocusReason);
        Pump();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Pump();
    }
    // Types the text into the control and leaves it with the tab key.
    static void Enter(QWidget* page, unsigned id, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(TypeInto(page, id, text));
        QTest::keyClick(Control<QLineEdit>(page, id), Qt::Key_Tab);
        Pump();
    }
    static bool Red(QWidget* page, unsigned id) {
        auto* edit = Control<QLineEdit>(page, id);
        return edit && edit->palette().color(QPalette::Base) == QColor(255, 0, 0);
    }
};

TEST_F(SampleMassProgramTest, WeighingsGivingNoPositiveMassAreRefusedAndAGoodPairIsSaved) {
    const QString path = WriteTypedMassSample();
    ASSERT_FALSE(path.isEmpty());
    const QByteArray stored = FileBytes(path);
    CContainer* sample = nullptr;
    CGasAdsSmpInfoEditor* info = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, info));
    QWidget* page = info->GetWnd();
    auto* weigh = Control<QAbstractButton>(page, kCtlMassWeighed);
    ASSERT_NE(weigh, nullptr);
    // On its round mark: the button is wider than its text.
    QTest::mouseClick(weigh, Qt::LeftButton, {}, QPoint(weigh->height() / 2, weigh->height() / 2));
    Pump();
    ASSERT_TRUE(weigh->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(page, kCtlSampleMass)->isEnabled()) << "the mass is weighed";
    QStatusBar* status = sample->StatusBar();
    ASSERT_NE(status, nullptr);
    auto* save = Control<QAbstractButton>(sample->Wnd(), kSaveButtonId);
    ASSERT_NE(save, nullptr);

    // Over the empty tube of 10.0000 g and the tube with the sample of 10.2500 g as stored.
    struct Case {
        unsigned field;       // the weighing typed
        const char* typed;    // its new value
        const char* mass;     // the mass the pair gives (by hand: tube with sample - empty tube)
        const char* caption;  // the field the message names
        const char* undo;     // its stored value, typed back after
    };
    for (const Case& c :
         {Case{kCtlTubePlusSample, "9.5000", "-0.5000", "Tube with sample", "10.25"},
          Case{kCtlTubePlusSample, "10.0000", "0.0000", "Tube with sample", "10.25"},
          Case{kCtlEmptyTube, "10.2500", "0.0000", "Empty tube", "10"},
          Case{kCtlEmptyTube, "10.3000", "-0.0500", "Empty tube", "10"}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(TypeInto(page, c.field, c.typed));
        EXPECT_TRUE(Red(page, c.field)) << "marked while it is typed";
        const QString said = status->currentMessage();
        EXPECT_TRUE(said.contains(QString(c.caption) + " (g)")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString(c.mass) + " g")) << said.toStdString();
        EXPECT_TRUE(said.contains("0.0001") && said.contains("999.9999")) << said.toStdString();

        // Leaving the field keeps the mark; the window will not save.
        QTest::keyClick(Control<QLineEdit>(page, c.field), Qt::Key_Tab);
        Pump();
        EXPECT_TRUE(Red(page, c.field)) << "still marked after leaving";
        EXPECT_EQ(Control<QLineEdit>(page, kCtlSampleMass)->text().trimmed(), "0.2500")
            << "the sample mass keeps its last good value";
        EXPECT_FALSE(save->isEnabled()) << "Save is withheld";
        QTest::mouseClick(save, Qt::LeftButton);
        Pump();
        m_sink->m_asked.clear();
        Menu(kCmdSave);
        ASSERT_EQ(m_sink->m_asked.size(), 1u) << "File > Save tells why it does not save";
        EXPECT_TRUE(m_sink->m_asked[0].text.ToQString().contains("marked in red"))
            << m_sink->m_asked[0].text.ToUtf8();
        EXPECT_EQ(FileBytes(path), stored) << "the file is not written";
        EXPECT_TRUE(sample->IsModified()) << "the changes stay to be corrected";

        ASSERT_NO_FATAL_FAILURE(Enter(page, c.field, c.undo));
        EXPECT_FALSE(Red(page, c.field)) << "the stored weighing is right again";
    }

    // A good pair, read in the order that makes the mass negative for a while: the empty tube's
    // 10.6000 g is refused over the stored 10.2500 g, then taken once the tube with the sample
    // weighs 11.0000 g. By hand: 11.0000 - 10.6000 = 0.4000 g.
    ASSERT_NO_FATAL_FAILURE(Enter(page, kCtlEmptyTube, "10.6000"));
    EXPECT_TRUE(Red(page, kCtlEmptyTube));
    ASSERT_NO_FATAL_FAILURE(Enter(page, kCtlTubePlusSample, "11.0000"));
    EXPECT_FALSE(Red(page, kCtlEmptyTube));
    EXPECT_FALSE(Red(page, kCtlTubePlusSample));
    EXPECT_EQ(Control<QLineEdit>(page, kCtlSampleMass)->text().trimmed(), "0.4000");
    EXPECT_EQ(Control<QLabel>(page, kCtlMassDisplay)->text(), "0.4000 g");
    ASSERT_TRUE(save->isEnabled());
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    const CSampleMass saved = SavedMass(path);
    EXPECT_EQ(saved.MassType, CSampleMass::kMassByWeighing);
    EXPECT_NEAR(saved.SampleMass, 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(saved.EmptyTubeMass, 10.6);
    EXPECT_DOUBLE_EQ(saved.TubePlusSampleMass, 11.0);

    // Closed and opened again: the page shows the weighed mass.
    sample->Close(true);
    Pump();
    ASSERT_TRUE(frame->OpenContainers().empty());
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, info));
    page = info->GetWnd();
    EXPECT_TRUE(Control<QAbstractButton>(page, kCtlMassWeighed)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(page, kCtlEmptyTube)->text().trimmed(), "10.6000");
    EXPECT_EQ(Control<QLineEdit>(page, kCtlTubePlusSample)->text().trimmed(), "11.0000");
    EXPECT_EQ(Control<QLineEdit>(page, kCtlSampleMass)->text().trimmed(), "0.4000");
    EXPECT_EQ(Control<QLabel>(page, kCtlMassDisplay)->text(), "0.4000 g");
    EXPECT_FALSE(sample->IsModified());
}

// The simple form has no weighing fields: while the mass is weighed its mass field shows the
// difference of the weighings, as the full form does, and takes nothing typed; once the mass is
// entered again it is typed there and the tube with the sample follows it.
TEST_F(SampleMassProgramTest, TheSimpleFormShowsAWeighedMassAndTakesNoTypedOne) {
    // Weighings of 10.0000 g and 10.2500 g: by hand 10.25 - 10 = 0.2500 g.
    const QString path = WriteNewSample("simple.SMP", [](CGasAdsSample& sample) {
        auto* info = PartOf<CGasAdsSmpInfo>(sample, kSubsetSampleInformation);
        if (!info) return false;
        info->Mass.MassType = CSampleMass::kMassByWeighing;
        info->Mass.EmptyTubeMass = 10.0;
        info->Mass.TubePlusSampleMass = 10.25;
        info->Mass.OnWeighingChanged();
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
    ASSERT_NE(forms, nullptr);
    Choose(forms, forms->itemText(0));
    auto* simple = dynamic_cast<CGasAdsSimpleSampleEditor*>(sample->GetActiveView());
    ASSERT_NE(simple, nullptr) << "the simple form";
    auto* mass = Control<QLineEdit>(simple->GetWnd(), kCtlSampleMass);
    ASSERT_NE(mass, nullptr);
    EXPECT_TRUE(mass->isVisible());
    EXPECT_EQ(mass->text().trimmed(), "0.2500");
    EXPECT_FALSE(mass->isEnabled()) << "a weighed mass is not typed";
    // Not even by a key that reaches the control.
    QTest::keyClicks(mass, "0.5");
    Pump();
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    CSampleMass saved = SavedMass(path);
    EXPECT_NEAR(saved.SampleMass, 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(saved.TubePlusSampleMass, 10.25);

    // The full form switches to an entered mass; back on the simple form the mass is typed, and
    // the tube with the sample follows it: by hand 10 + 0.5 = 10.5000 g.
    sample->Close(true);
    Pump();
    CGasAdsSmpInfoEditor* info = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, info));
    auto* typed = Control<QAbstractButton>(info->GetWnd(), kCtlMassEntered);
    ASSERT_NE(typed, nullptr);
    QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(typed->height() / 2, typed->height() / 2));
    Pump();
    ASSERT_TRUE(typed->isChecked());
    forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
    Choose(forms, forms->itemText(0));
    simple = dynamic_cast<CGasAdsSimpleSampleEditor*>(sample->GetActiveView());
    ASSERT_NE(simple, nullptr);
    ASSERT_NO_FATAL_FAILURE(Enter(simple->GetWnd(), kCtlSampleMass, "0.5"));
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    saved = SavedMass(path);
    EXPECT_EQ(saved.MassType, CSampleMass::kMassEntered);
    EXPECT_NEAR(saved.SampleMass, 0.5, 1e-12);
    EXPECT_NEAR(saved.TubePlusSampleMass, 10.5, 1e-12);
}

}  // namespace

namespace {

// What the analyst types into a weighing is kept however the field is left: by a click into the
// next field, by Tab or by Enter. Read in the order that gives a negative mass for a while (the
// empty tube's 20 g over the tube with the sample's stored 2 g), the pair is taken once the tube
// with the sample weighs 20.2 g, and saved: by hand 20.2 - 20 = 0.2 g.
TEST_F(SampleMassProgramTest, AWeighingIsKeptHoweverItsFieldIsLeft) {
    enum ELeave { kClick, kTab, kEnter };
    struct SCase {
        const char* what;
        ELeave leave;
    };
    int n = 0;
    for (const SCase& c : {SCase{"a click into the next field", kClick}, SCase{"Tab", kTab},
                           SCase{"Enter", kEnter}}) {
        SCOPED_TRACE(c.what);
        const QString path =
            WriteNewSample(QStringLiteral("tube%1.SMP").arg(++n), [](CGasAdsSample& s) {
                auto* info = PartOf<CGasAdsSmpInfo>(s, kSubsetSampleInformation);
                if (!info) return false;
                info->Mass.MassType = CSampleMass::kMassByWeighing;
                info->Mass.EmptyTubeMass = 1.0;
                info->Mass.TubePlusSampleMass = 2.0;
                info->Mass.SampleMass = 1.0;
                return true;
            });
        ASSERT_FALSE(path.isEmpty());
        CContainer* sample = nullptr;
        CGasAdsSmpInfoEditor* info = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, info));
        QWidget* page = info->GetWnd();
        sample->Wnd()->BringToTop();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sample->Wnd()->Outer(), 5000));
        // Types the text into the field and leaves it for `next` as the case says.
        const auto enter = [&](unsigned id, const QString& text, unsigned next) {
            ASSERT_NO_FATAL_FAILURE(TypeInto(page, id, text));
            auto* edit = Control<QLineEdit>(page, id);
            if (c.leave == kClick) {
                auto* to = Control<QLineEdit>(page, next);
                ASSERT_NE(to, nullptr);
                QTest::mouseClick(to, Qt::LeftButton);
            } else {
                QTest::keyClick(edit, c.leave == kTab ? Qt::Key_Tab : Qt::Key_Return);
            }
            Pump();
        };
        ASSERT_NO_FATAL_FAILURE(enter(kCtlEmptyTube, QStringLiteral("20"), kCtlTubePlusSample));
        ASSERT_NO_FATAL_FAILURE(enter(kCtlTubePlusSample, QStringLiteral("19"), kCtlEmptyTube));
        EXPECT_TRUE(Red(page, kCtlEmptyTube)) << "20 g empty under 19 g full gives no mass";
        ASSERT_NO_FATAL_FAILURE(enter(kCtlTubePlusSample, QStringLiteral("20.2"), kCtlEmptyTube));
        EXPECT_FALSE(Red(page, kCtlEmptyTube));
        EXPECT_FALSE(Red(page, kCtlTubePlusSample));
        EXPECT_EQ(Control<QLineEdit>(page, kCtlEmptyTube)->text().trimmed(), "20.0000");
        EXPECT_EQ(Control<QLineEdit>(page, kCtlTubePlusSample)->text().trimmed(), "20.2000");
        EXPECT_EQ(Control<QLineEdit>(page, kCtlSampleMass)->text().trimmed(), "0.2000");
        ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
        const CSampleMass saved = SavedMass(path);
        EXPECT_NEAR(saved.SampleMass, 0.2, 1e-9);
        EXPECT_DOUBLE_EQ(saved.EmptyTubeMass, 20.0);
        EXPECT_DOUBLE_EQ(saved.TubePlusSampleMass, 20.2);
        EXPECT_EQ(Control<QLineEdit>(page, kCtlEmptyTube)->text().trimmed(), "20.0000")
            << "the field shows what was saved";
        sample->Close(true);
        Pump();
        ASSERT_TRUE(frame->OpenContainers().empty());
    }
}

}  // namespace
