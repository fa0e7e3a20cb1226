// What the report-window tests share: the one application object, an owner that keeps the report
// windows it is given, a sheet that gathers a page's cells as text, and the sample parts and
// report types as the program registers them at start-up.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_item.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"

namespace reportwin {

// One application object serves every test of this program.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Stands for the main window: keeps the report windows the report run opens.
class COwner : public IReportFrameOwner {
public:
    QWidget* ReportFrameParent() override { return nullptr; }
    void AddReportFrame(QWidget* frame) override { frames.push_back(frame); }
    void RemoveReportFrame(QWidget* frame) override { std::erase(frames, frame); }
    void ShowReportFrame(QWidget*) override {}
    std::vector<QWidget*> frames;
};

// A page's text cells, each followed by '|'; numbers are left to a sheet that wants them.
struct SCells : CReportSheet {
    std::u16string all;
    void SetCellText(int, int, const CStr& text) override { all += text.Text() + u"|"; }
    void SetCellNumber(int, int, double) override {}
    bool Has(const CStr& t) const { return all.find(t.Text()) != std::u16string::npos; }
};

// The analysis conditions part and the report catalogue registered as the program registers
// them, and every sample part factory cleared again when the test ends.
struct SRegisteredParts {
    SRegisteredParts() {
        RegisterAnalysisCondSamplePart();
        RegisterReportTypeCatalogue(false);
    }
    ~SRegisteredParts() { ClearSamplePartFactories(); }
    SRegisteredParts(const SRegisteredParts&) = delete;
    SRegisteredParts& operator=(const SRegisteredParts&) = delete;
};

// The BET equation itself, the model the tests' isotherms are generated from:
// q = Qm C x / ((1 - x)(1 - x + C x)).
inline double BetQuantity(double qm, double c, double x) {
    return qm * c * x / ((1 - x) * (1 - x + c * x));
}

}  // namespace reportwin
