// The isotherm report form of an analysed sample as the analyst uses it after the analysis, in the
// program started as main() starts it: its collected free-space form (the free-space type and the
// entered value) changed there, saved with the sample and read back; points pasted into a sample
// entered by hand that the isotherm cannot hold refused with a word and nothing changed; and the
// free-space types named where the collected data is described.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "desktop/editors/isotherm/isotherm_interactive_editor.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/meta.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/editors/coll_freespace_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

class IsothermFormFreeSpaceTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    // A sample whose isotherm follows the BET equation with Qm 100 cm3/g STP and C 100, as an
    // analysis leaves it, or (`entered`) as points entered by hand.
    QString WriteSample(const QString& name, bool entered) {
        return WriteNewSample(name, [this, entered](CGasAdsSample& sample) {
            std::vector<double> qs;
            for (double x : kPressures) qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
            if (!sample.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs)) return false;
            if (entered) {
                auto* info = PartOf<CGasAdsSmpInfo>(sample, kSubsetSampleInformation);
                if (!info) return false;
                info->EnteredData = 1;
            }
            sample.SetSampleState(entered ? kStateEntered : kStateComplete);
            return true;
        });
    }
    // File > Open of the sample and "Report" in its window's form selector: the isotherm editor
    // hosted in the sample's window.
    CIsothermInteractiveEditor* OpenReportForm(const QString& path, CContainer*& sample) {
        sample = OpenWithFileOpen(path);
        EXPECT_NE(sample, nullptr);
        if (!sample) return nullptr;
        auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
        EXPECT_NE(forms, nullptr);
        if (!forms || forms->findText(QStringLiteral("Report")) < 0) return nullptr;
        if (forms->currentText() != QStringLiteral("Report"))
            Choose(forms, QStringLiteral("Report"));
        auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
        return view ? dynamic_cast<CIsothermInteractiveEditor*>(view->HostedEditor()) : nullptr;
    }
    static CGasAdsCollectedData* Collected(const CIsothermInteractiveEditor& editor) {
        const GAD* first = editor.DataSets() ? editor.DataSets()->GetAt(0) : nullptr;
        CGasAdsSample* sample = first ? first->GetSample() : nullptr;
        return sample ? sample->GetCollectedData() : nullptr;
    }
    static double FirstQuantity(const CIsothermInteractiveEditor& editor) {
        const GAD* first = editor.DataSets() ? editor.DataSets()->GetAt(0) : nullptr;
        return first && !first->m_points.empty() ? first->m_points.front().ValueAt(GAD::kQuantity)
                                                 : 0;
    }

    const std::vector<double> kPressures{0.03, 0.06, 0.10, 0.14, 0.18,
                                         0.22, 0.26, 0.30, 0.40, 0.60};
};

// The free-space form stands in the report form's own corner; a type and a value chosen there
// recompute the isotherm at once, mark the window modified, and are in the file once saved.
TEST_F(IsothermFormFreeSpaceTest, TheFreeSpaceFormIsChangedSavedAndReadBack) {
    const QString path = WriteSample(QStringLiteral("fs.SMP"), false);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = OpenReportForm(path, sample);
    ASSERT_NE(editor, nullptr) << "the report form holds the isotherm editor";
    CGasCollFreespaceEditor* form = editor->FreeSpaceForm();
    ASSERT_NE(form, nullptr) << "the isotherm editor has its free-space form";
    QWidget* wnd = form->GetWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_TRUE(editor->Form()->isAncestorOf(wnd)) << "inside the editor's own corner";
    EXPECT_GT(wnd->width(), 100);
    // Whole in the corner the editor gives its own controls, beside the graphs.
    const QRect placed(wnd->mapTo(editor->Form(), QPoint(0, 0)), wnd->size());
    EXPECT_TRUE(editor->Form()->rect().contains(placed))
        << placed.width() << "x" << placed.height() << " in " << editor->Form()->width() << "x"
        << editor->Form()->height();
    EXPECT_FALSE(sample->IsModified()) << "opening the form changes nothing";

    auto* enteredType = Control<QAbstractButton>(wnd, kCtlFsType0 + 2);
    ASSERT_NE(enteredType, nullptr);
    EXPECT_FALSE(enteredType->text().isEmpty());
    ASSERT_TRUE(enteredType->isEnabled());
    auto* value = Control<QLineEdit>(wnd, kCtlFsAnalysis);
    ASSERT_NE(value, nullptr);
    const double before = FirstQuantity(*editor);

    QTest::mouseClick(enteredType, Qt::LeftButton, {},
                      QPoint(enteredType->height() / 2, enteredType->height() / 2));
    Pump();
    ASSERT_TRUE(enteredType->isChecked());
    ASSERT_TRUE(value->isEnabled()) << "the entered value is typed for the entered type";
    QTest::mouseClick(value, Qt::LeftButton);
    value->setFocus(Qt::MouseFocusReason);
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("2.5"));
    QTest::keyClick(value, Qt::Key_Tab);
    Pump();
    CGasAdsCollectedData* collected = Collected(*editor);
    ASSERT_NE(collected, nullptr);
    EXPECT_EQ(collected->GetFreespace().m_type, CGasCollFreespace::kEntered);
    EXPECT_DOUBLE_EQ(collected->GetFreespace().m_enteredAnalysis, 2.5);
    EXPECT_NE(FirstQuantity(*editor), before) << "the isotherm is computed with the new free space";
    EXPECT_TRUE(sample->IsModified());

    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    ASSERT_TRUE(frame->OpenContainers().empty());

    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
    ASSERT_TRUE(saved.IsComplete());
    EXPECT_EQ(saved.GetCollectedData()->GetFreespace().m_type, CGasCollFreespace::kEntered);
    EXPECT_DOUBLE_EQ(saved.GetCollectedData()->GetFreespace().m_enteredAnalysis, 2.5);
}

// Pasted points the isotherm cannot hold (a negative pressure, more than 65,535 points) are
// refused as a whole: the analyst is told why, with no count of the old points, and neither the
// points nor the window change.
TEST_F(IsothermFormFreeSpaceTest, PointsTheIsothermCannotHoldAreRefusedAndChangeNothing) {
    const QString path = WriteSample(QStringLiteral("entered.SMP"), true);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = OpenReportForm(path, sample);
    ASSERT_NE(editor, nullptr);
    auto* paste = Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPaste);
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isVisible()) << "points entered by hand can be pasted";
    CGasAdsCollectedData* collected = Collected(*editor);
    ASSERT_NE(collected, nullptr);
    ASSERT_EQ(collected->GetPointCount(), kPressures.size());
    const double before = FirstQuantity(*editor);
    // Points entered by hand were measured with no free space: the form offers only the types
    // that need no measurement.
    ASSERT_NE(editor->FreeSpaceForm(), nullptr);
    QWidget* form = editor->FreeSpaceForm()->GetWnd();
    for (unsigned offset : {0u, 1u, 3u, 6u})
        EXPECT_FALSE(Control<QAbstractButton>(form, kCtlFsType0 + offset)->isEnabled()) << offset;
    for (unsigned offset : {2u, 4u, 5u, 7u})
        EXPECT_TRUE(Control<QAbstractButton>(form, kCtlFsType0 + offset)->isEnabled()) << offset;

    const std::string header = "Relative Pressure, Quantity Adsorbed (cm3/g)\n";
    std::string many = header;
    for (int i = 0; i < 65536; ++i) many += "0.5 10\n";
    struct Case {
        const char* name;
        std::string text;
        long long pairs;
    };
    for (const Case& c : {Case{"a negative pressure", header + "0.05 10\n-0.10 12\n0.2 14\n", 3},
                          Case{"65,536 points", many, 65536}}) {
        SCOPED_TRACE(c.name);
        m_sink->m_asked.clear();
        QApplication::clipboard()->setText(QString::fromStdString(c.text));
        QTest::mouseClick(paste, Qt::LeftButton);
        Pump();
        ASSERT_EQ(m_sink->m_asked.size(), 1u) << "the analyst is told";
        const QString said = m_sink->m_asked[0].text.ToQString();
        EXPECT_TRUE(said.contains(CStr::CStrFromResource(39150).ToQString()))
            << said.left(400).toStdString();
        EXPECT_TRUE(said.contains(CStr(LoadFormat(8141) % c.pairs).ToQString()))
            << said.left(400).toStdString();
        EXPECT_TRUE(said.contains(CStr(LoadFormat(8142) % 0).ToQString()))
            << "no count of the points kept from before: " << said.left(400).toStdString();
        EXPECT_EQ(collected->GetPointCount(), kPressures.size()) << "the points stay";
        EXPECT_DOUBLE_EQ(FirstQuantity(*editor), before);
        EXPECT_FALSE(sample->IsModified()) << "nothing was imported";
    }
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
}

// Every free-space type of the collected data has its name where the sample's data are described.
TEST_F(IsothermFormFreeSpaceTest, TheCollectedFreeSpaceTypesAreNamed) {
    CGasAdsCollectedData data(nullptr, nullptr);
    const unsigned names[] = {8710, 8711, 3460, 8712, 3461, 3461, 8713};
    for (uint16_t type = 0; type < 7; ++type) {
        SCOPED_TRACE(type);
        data.GetFreespace().m_type = type;
        const NMeta::STypeValue tree = NMeta::Describe<CGasCollFreespace>(&data.GetFreespace());
        const CStr expected = CStr::CStrFromResource(names[type]);
        ASSERT_TRUE(StringTable::Has(names[type])) << names[type];
        bool found = false;
        for (const auto& member : tree.m_first)
            found = found || (member->m_value == CStr::FromUtf8(std::to_string(type)) &&
                              member->m_display == expected);
        EXPECT_TRUE(found) << expected.ToUtf8();
    }
}

// A sample run with either measured free space, reopened: each other type the form offers is
// tried in the report form's free-space form and the run's own measured free space chosen again,
// which stores its type again, with the measured value shown; saved, the file holds it.
TEST_F(IsothermFormFreeSpaceTest, TheRunsMeasuredFreeSpaceIsChosenAgainAfterEachOtherType) {
    struct SRun {
        const char* what;
        uint16_t type;
        unsigned button;
    };
    int n = 0;
    for (const SRun run :
         {SRun{"the first measured form", CGasCollFreespace::kMeasured, kCtlFsType0},
          SRun{"the second measured form", CGasCollFreespace::kMeasuredSecond, kCtlFsType0 + 1}}) {
        SCOPED_TRACE(run.what);
        const QString path = WriteNewSample(
            QStringLiteral("measured%1.SMP").arg(++n), [this, run](CGasAdsSample& sample) {
                std::vector<double> qs;
                for (double x : kPressures) qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
                if (!sample.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs)) return false;
                CGasCollFreespace& fs = sample.GetCollectedData()->GetFreespace();
                fs.m_type = run.type;
                fs.m_haveMeasuredAnalysis = fs.m_haveMeasuredAmbient = 1;
                fs.m_measuredAnalysis = 12.3456;
                fs.m_measuredAmbient = 3.5;
                sample.SetSampleState(kStateComplete);
                return true;
            });
        ASSERT_FALSE(path.isEmpty());
        CContainer* sample = nullptr;
        CIsothermInteractiveEditor* editor = OpenReportForm(path, sample);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->FreeSpaceForm(), nullptr);
        QWidget* wnd = editor->FreeSpaceForm()->GetWnd();
        auto* measured = Control<QAbstractButton>(wnd, run.button);
        ASSERT_NE(measured, nullptr);
        ASSERT_TRUE(measured->isVisible() && measured->isEnabled() && measured->isChecked());
        const auto click = [](QAbstractButton* b) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2));
            Pump();
        };
        int tried = 0;
        for (unsigned other = kCtlFsType0 + 2; other <= kCtlFsType0 + 7; ++other) {
            auto* button = Control<QAbstractButton>(wnd, other);
            if (!button || !button->isVisible() || !button->isEnabled()) continue;
            SCOPED_TRACE(button->text().toStdString());
            ++tried;
            click(button);
            ASSERT_TRUE(button->isChecked());
            ASSERT_TRUE(measured->isVisible()) << "the run's measured free space is still offered";
            ASSERT_TRUE(measured->isEnabled());
            click(measured);
            EXPECT_TRUE(measured->isChecked());
            CGasAdsCollectedData* collected = Collected(*editor);
            ASSERT_NE(collected, nullptr);
            EXPECT_EQ(collected->GetFreespace().m_type, run.type);
            auto* shown = Control<QLabel>(wnd, kCtlFsMeasuredAnalysis);
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->text().contains(QStringLiteral("12.3456")))
                << shown->text().toStdString();
        }
        EXPECT_GE(tried, 1) << "the form offers another type";
        ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
        m_sink->Script({kAnsNo});
        Menu(kCmdClose);
        ASSERT_TRUE(frame->OpenContainers().empty());
        CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                            kAccessSharedRead);
        ASSERT_TRUE(saved.IsComplete());
        EXPECT_EQ(saved.GetCollectedData()->GetFreespace().m_type, run.type);
    }
}

}  // namespace
