// Tables a sample makes from its isotherm, reached as the analyst reaches them: with the sample's
// window the active one, File > Open on an alpha-S table (".ALS") writes the table from the
// sample's adsorption points, and on a thickness table (".THK") opens the surface-area selector
// that writes it. Neither is opened as a document of its own.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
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

}  // namespace
