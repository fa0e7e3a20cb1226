// Tables a sample makes from its isotherm, reached as the analyst reaches them: with the sample's
// window the active one, File > Open on an alpha-S table (".ALS") writes the table from the
// sample's adsorption points, and on a thickness table (".THK") opens the surface-area selector
// that writes it. Neither is opened as a document of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <memory>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/surface_area_dialog.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

// The isotherm of the sample: the BET equation q = Qm C x / ((1 - x)(1 - x + C x)) with Qm 100
// cm3/g STP and C 100.
double BetQuantity(double x) {
    return 100 * 100 * x / ((1 - x) * (1 - x + 100 * x));
}
const std::vector<double> kReferencedPressures = {0.05, 0.1, 0.2, 0.3, 0.4};

class ReferencedFileTest : public ProgramTest {
protected:
    void TearDown() override {
        if (frame) {
            for (CContainer* c : std::vector<CContainer*>(frame->OpenContainers())) {
                m_sink->Script({kAnsNo});
                c->Close(true);
            }
            Pump();
        }
        ProgramTest::TearDown();
    }
    // A finished sample with five adsorption points, opened with File > Open.
    CContainer* OpenMeasuredSample() {
        const QString path = home.File(QStringLiteral("measured.SMP"));
        {
            CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                                 kAccessExclusive);
            EXPECT_TRUE(sample.IsComplete());
            std::vector<double> qs;
            for (double x : kReferencedPressures) qs.push_back(BetQuantity(x));
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, kReferencedPressures, qs));
            sample.SetSampleState(kStateComplete);
            EXPECT_NE(sample.Create(CFileSpec()), 0);
        }
        return OpenWithFileOpen(path);
    }
    CContainer* OpenWithFileOpen(const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        frame->OnCommand(kCmdOpen);
        Pump();
        for (CContainer* c : frame->OpenContainers())
            if (c->GetRecord() && c->GetRecord()->GetFilePath() == path) return c;
        return nullptr;
    }
};

TEST_F(ReferencedFileTest, AnAlphaSTableIsWrittenFromTheActiveSample) {
    StartProgram();
    ASSERT_NE(OpenMeasuredSample(), nullptr);
    const size_t windows = frame->OpenContainers().size();
    const QString table = home.File(QStringLiteral("alpha.ALS"));
    OpenWithFileOpen(table);
    EXPECT_EQ(frame->OpenContainers().size(), windows) << "the table opens no window";
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the table is written";
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(kReferencedPressures.size()));
    // Each point's quantity over the quantity at 0.4, where the spline passes through the point.
    for (size_t i = 0; i < kReferencedPressures.size(); ++i) {
        const QStringList cells = lines[static_cast<int>(i)].split('\t');
        ASSERT_EQ(cells.size(), 2) << lines[static_cast<int>(i)].toStdString();
        EXPECT_NEAR(cells[0].toDouble(), kReferencedPressures[i], 1e-9);
        const double ratio = BetQuantity(kReferencedPressures[i]) / BetQuantity(0.4);
        EXPECT_NEAR(cells[1].toDouble(), ratio, 5e-4 * ratio)
            << lines[static_cast<int>(i)].toStdString();
    }
    EXPECT_EQ(lines.last().split('\t').value(1), QStringLiteral("1"));
    EXPECT_TRUE(m_sink->m_asked.empty()) << "no warning on the way";
}

TEST_F(ReferencedFileTest, AThicknessTableOpensTheSurfaceAreaSelectorOverTheSample) {
    StartProgram();
    ASSERT_NE(OpenMeasuredSample(), nullptr);
    const size_t windows = frame->OpenContainers().size();
    const QString table = home.File(QStringLiteral("thickness.THK"));
    bool selector = false;
    // The selector is the dialog with the entered-area field (the sample's own window is no
    // dialog, whatever fields it has).
    OnNextWindow(
        [](QWidget* w) {
            return qobject_cast<QDialog*>(w) != nullptr &&
                   Control<QWidget>(w, kCtlAreaEntered) != nullptr;
        },
        [&selector](QWidget* w) {
            selector = Control<QWidget>(w, kCtlAreaBetText) != nullptr;
            // The user cancels it, once it waits for the user: a dialog found while
            // it is still being set up would be shown again by its modal loop.
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                auto* cancel = new QTimer(dialog);
                QObject::connect(cancel, &QTimer::timeout, dialog, [dialog] {
                    if (dialog->isVisible()) dialog->reject();
                });
                cancel->start(20);
            }
        },
        [&] { OpenWithFileOpen(table); });
    EXPECT_TRUE(selector) << "the surface-area selector opens";
    EXPECT_EQ(frame->OpenContainers().size(), windows) << "the table opens no window";
    EXPECT_FALSE(QFile::exists(table)) << "cancelled, nothing is written";
    EXPECT_TRUE(m_sink->m_asked.empty()) << "a cancelled selector is no failure to open";
}

TEST_F(ReferencedFileTest, TheSelectorOffersTheSamplesBetAndLangmuirAreas) {
    // The sample's BET (0.05 to 0.30) and Langmuir report types selected, nitrogen (0.162 nm2,
    // density factor 0.0015468) on the BET isotherm of Qm 100 cm3/g STP: by hand its BET area
    // is 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.258 m2/g.
    StartProgram();
    const QString path = home.File(QStringLiteral("analysed.SMP"));
    {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        ASSERT_TRUE(options && cond);
        options->SelectReport(kCodeBet);
        options->SelectReport(104);
        auto& gas = cond->AdsorptivePart(320).Data();
        gas.adsorptiveName = CStr(u"N2");
        gas.crossSectionalArea = 0.162;
        gas.densityConversionFactor = 0.0015468;
        std::vector<double> xs = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}, qs;
        for (double x : xs) qs.push_back(BetQuantity(x));
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        sample.SetSampleState(kStateComplete);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    ASSERT_NE(OpenWithFileOpen(path), nullptr);
    const QString table = home.File(QStringLiteral("analysed.THK"));
    QString betText, langmuirText;
    bool betChosen = false;
    OnNextWindow(
        [](QWidget* w) {
            return qobject_cast<QDialog*>(w) != nullptr &&
                   Control<QWidget>(w, kCtlAreaEntered) != nullptr;
        },
        [&](QWidget* w) {
            betText = Control<QWidget>(w, kCtlAreaBetText)->property("text").toString();
            langmuirText = Control<QWidget>(w, kCtlAreaLangmuirText)->property("text").toString();
            auto* bet = Control<QAbstractButton>(w, SurfaceAreaSelector::kRadioBet);
            betChosen = bet && bet->isEnabled() && bet->isChecked();
            // OK, pressed until the dialog takes it (it is found while still being set up);
            // one that stays open for a second is closed, or the test would wait for ever.
            auto* ok = new QTimer(w);
            auto ticks = std::make_shared<int>(0);
            QObject::connect(ok, &QTimer::timeout, w, [w, ok, ticks] {
                auto* button = Control<QAbstractButton>(w, 1);
                if (!w->isVisible() || !button) return;
                if (++*ticks > 50) {
                    ok->stop();
                    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
                    return;
                }
                button->click();
            });
            ok->start(20);
        },
        [&] { OpenWithFileOpen(table); });
    // The analysed sample's quantities come back from its stored pressures: to 0.01 %.
    EXPECT_NEAR(betText.toDouble(), 435.258, 0.05) << betText.toStdString();
    EXPECT_NE(langmuirText, QStringLiteral("--"));
    EXPECT_GT(langmuirText.toDouble(), 0) << langmuirText.toStdString();
    EXPECT_TRUE(betChosen) << "the BET area is the first choice";
    // Each adsorption point's thickness is q x 0.0015468 x 10000 / 435.258 (angstroms).
    QFile file(table);
    std::string said;
    for (const auto& a : m_sink->m_asked) said += a.text.ToUtf8() + "\n";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "OK writes the table; said: " << said;
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_NEAR(lines[0].split('\t').value(1).toDouble(),
                BetQuantity(0.05) * 0.0015468 * 10000 / 435.258, 2e-3);
}

}  // namespace
