// The live graph: curves per port, data replaced or appended, the gas view's plotting and its
// three settings per unit.
#include "desktop/control/views/live_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "platform/desktop/dc.h"
#include "views_test_support.h"

namespace {

// The expected colours fit moving each channel from the mean of the three by the factor. For pure
// red the mean is 85, so 0.5 gives 85 + 170 * 0.5 = 170 and 85 - 85 * 0.5 = 42.5, rounded to 43.
// Factor 2 would give 425 and -85, which end at 255 and 0. Factor 1 changes nothing, and black has
// no spread to scale.
TEST(LiveGraphColours, SaturationMovesTowardOrAwayFromGrey) {
    struct Case {
        QColor in;
        float factor;
        QColor out;
    };
    for (const Case& c : std::vector<Case>{{QColor(255, 0, 0), 0.5f, QColor(170, 43, 43)},
                                           {QColor(12, 200, 99), 1.0f, QColor(12, 200, 99)},
                                           {QColor(0, 0, 0), 0.5f, QColor(0, 0, 0)},
                                           {QColor(0, 0, 0), 3.0f, QColor(0, 0, 0)},
                                           {QColor(255, 0, 0), 2.0f, QColor(255, 0, 0)}})
        EXPECT_EQ(AdjustColorSaturation(c.in, c.factor), c.out) << c.in.name().toStdString();
}

// A sample list the test fills: ports with or without samples and their isotherms.
class FakeSamples : public CLiveGraphSamples {
public:
    // The tests fill this with positional braces, so the order of the fields is part of its use: a
    // new field belongs at the end, or the initialisers below shift their values into the wrong
    // members.
    struct SPort {
        bool sample = false;
        int number = 1;
        SIsotherm iso;
        bool portTitle = false;
        CStr stem;
        bool thermAvailable = false;
    };
    std::vector<SPort> ports;
    std::map<int, CCollDataView*> observers;
    bool askedCorrection = false;

    int GetPortCount() const override { return static_cast<int>(ports.size()); }
    bool HasSample(int p) const override { return ports[static_cast<size_t>(p)].sample; }
    int GetPortNumber(int p) const override { return ports[static_cast<size_t>(p)].number; }
    SIsotherm GetIsothermColumns(int p, bool correction) const override {
        const_cast<FakeSamples*>(this)->askedCorrection = correction;
        return ports[static_cast<size_t>(p)].iso;
    }
    bool UsesPortTitle(int p) const override { return ports[static_cast<size_t>(p)].portTitle; }
    CStr GetFileStem(int p) const override { return ports[static_cast<size_t>(p)].stem; }
    bool ThermalTranspirationAvailable(int p) const override {
        return ports[static_cast<size_t>(p)].thermAvailable;
    }
    void AddObserver(int p, CCollDataView* v) override { observers[p] = v; }
    // An entry goes only while it still belongs to the caller. Looking up a port without an entry
    // adds a null one, so the check for an empty map in the gas view test also requires the view
    // to remove just the ports it had registered.
    void RemoveObserver(int p, CCollDataView* v) override {
        if (observers[p] == v) observers.erase(p);
    }
};

class LiveGraphTest : public ::testing::Test {
protected:
    // The profile lives in a temporary directory of its own, so no test sees settings that another
    // one wrote. The base units are one shared instance and are reset here and again in the
    // destructor.
    LiveGraphTest() : profile(CStr::FromUtf8(dir.path().toStdString() + "/6573.ini")) {
        LoadViewTexts();
        CBaseUnits::Instance().ResetToDefaults();
        host.resize(640, 420);
    }
    // The dialog hook is static and the tests put lambdas in it that refer to their local
    // variables. Restoring the saved hook keeps a later test from calling one whose variables are
    // gone.
    ~LiveGraphTest() override {
        CBaseUnits::Instance().ResetToDefaults();
        CGasAnalysisStateGraphView::Dialog() = saved;
    }
    // Returns a copy, so a result stays as it was when the graph is filled again. The port must
    // have a curve, since the pointer is used without a check.
    std::vector<double> Column(CLiveGraphBase& g, int port, bool y) {
        const SGraphCurve* c = g.Graph().Curve(port);
        return *g.Graph().Column(y ? c->yColumn : c->xColumn);
    }
    // Members are built in this order: the application before any widget, and the directory before
    // the profile whose path is made from it.
    QApplication& app = ViewsApp();
    QTemporaryDir dir;
    CProfileFile profile;
    QWidget host;
    CGasAnalysisStateGraphView::SettingsDialog saved = CGasAnalysisStateGraphView::Dialog();
};

TEST_F(LiveGraphTest, CurvesPerPortWithRepeatingColoursAndMarkers) {
    CLiveGraphBase graph(&host, 17, QRect(0, 0, 600, 400));
    ASSERT_EQ(graph.Graph().CurveCount(), 17);
    // Curve 16 has the colour of curve 0 again, while the marker changes between curves 9 and 10.
    // The two cycles differ in length, so curves that share a colour can still differ in marker.
    EXPECT_EQ(graph.Graph().Curve(16)->colour, graph.Graph().Curve(0)->colour);
    EXPECT_EQ(graph.Graph().Curve(1)->colour, QColor(0, 225, 0));
    EXPECT_EQ(graph.Graph().Curve(9)->marker, 0);
    EXPECT_EQ(graph.Graph().Curve(10)->marker, 1);
    EXPECT_TRUE(graph.Graph().Axis(1)->inUse);
    EXPECT_FALSE(graph.Graph().Axis(6)->inUse);
    EXPECT_EQ(graph.Graph().title.ToUtf8(), "Report Model");
}

TEST_F(LiveGraphTest, CurveDataIsReplacedOrAppendedAndBadCallsAreIgnored) {
    CLiveGraphBase graph(&host, 2, QRect(0, 0, 600, 400));
    const double x[] = {1, 2, 3, 4}, y[] = {10, 20, 30, 40};
    // A port beyond the two curves, a count of zero and a negative port must each return without
    // touching any data.
    graph.SetCurveData(5, 4, x, y, false);
    graph.SetCurveData(0, 0, x, y, false);
    graph.SetCurveData(-1, 4, x, y, false);
    EXPECT_TRUE(Column(graph, 0, false).empty());
    graph.SetCurveData(0, 2, x, y, false);
    EXPECT_EQ(Column(graph, 0, false), (std::vector<double>{1, 2}));
    // Appending takes what is there as the first values and adds only the rest.
    const double x2[] = {9, 9, 3, 4}, y2[] = {9, 9, 30, 40};
    // The count of 4 covers the whole curve and not the new points alone. Two points are there
    // already, so the two 9s at the front are skipped and just 3 and 4 are added.
    graph.SetCurveData(0, 4, x2, y2, true);
    EXPECT_EQ(Column(graph, 0, false), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Column(graph, 0, true), (std::vector<double>{10, 20, 30, 40}));
    // Without appending, the same arrays replace everything, so the 9s now do show and the count
    // of 3 cuts off the last value.
    graph.SetCurveData(0, 3, x2, y2, false);
    EXPECT_EQ(Column(graph, 0, false), (std::vector<double>{9, 9, 3}));
    EXPECT_TRUE(Column(graph, 1, false).empty());
    // With two curves the valid indices are 0 and 1, so this title has no curve to go to and the
    // call must do nothing.
    graph.SetCurveTitle(2, CStr(u"none"));
    graph.SetCurveTitle(1, CStr(u"P2"));
    EXPECT_EQ(graph.Graph().Curve(1)->title.ToUtf8(), "P2");
}

TEST_F(LiveGraphTest, TheGasViewPlotsEachSampleOnItsPortsCurve) {
    FakeSamples samples;
    samples.ports.resize(3);
    samples.ports[0] = {
        true, 1, {{10, 50, 100}, {0.1, 0.5, 0.9}, {1, 2, 3}}, false, CStr(u"alumina"), false};
    samples.ports[1] = {false, 2, {}, false, CStr(), false};
    samples.ports[2] = {true, 3, {}, true, CStr(), true};  // no points yet
    auto view = std::make_unique<CGasAnalysisStateGraphView>(&host, &samples, &profile,
                                                             QRect(0, 0, 600, 400));
    // The port without a sample is not observed, which leaves two entries for three ports.
    EXPECT_EQ(samples.observers.size(), 2u);
    EXPECT_TRUE(view->ThermTransAvailable()) << "the last port with a sample decides";
    // No unit is set yet, and x holds the absolute pressures. SetUnit below reads the unit's
    // section of the profile, and since that is empty the default mode takes over.
    EXPECT_EQ(Column(*view, 0, false), (std::vector<double>{10, 50, 100}));
    EXPECT_EQ(view->Graph().Curve(0)->title.ToUtf8(), "alumina");
    EXPECT_TRUE(Column(*view, 1, false).empty());
    EXPECT_TRUE(Column(*view, 2, false).empty());
    ASSERT_NE(view->Graph().Companion(0), nullptr);
    EXPECT_EQ(view->Graph().Companion(0)->colour, AdjustColorSaturation(QColor(255, 0, 0), 0.5f));

    // The unit's settings: relative pressure (the default), so x becomes p/p°.
    view->SetUnit(1);
    EXPECT_EQ(view->GetMode(), CGasAnalysisStateGraphView::eRelative);
    EXPECT_EQ(Column(*view, 0, false), (std::vector<double>{0.1, 0.5, 0.9}));

    // A point arrives on port 3: its curve fills and takes the port title.
    samples.ports[2].iso = {{20}, {0.2}, {5}};
    // The view reads the columns again when it is told of a change, so the samples are altered
    // first. The cast holds because the view is the one observer that this list was given.
    static_cast<CGasAnalysisStateGraphView*>(samples.observers[2])->OnDataChanged();
    EXPECT_EQ(Column(*view, 2, true), (std::vector<double>{5}));
    // The title uses the port's number, 3, and not its index, 2. Port 1 above has the title flag
    // off and therefore shows its file stem.
    EXPECT_EQ(view->Graph().Curve(2)->title.ToUtf8(), "Port 3");

    // Only the three plotted unit types replot.
    const int rebuilds = view->GetRebuilds();
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), 53);
    EXPECT_EQ(view->GetRebuilds(), rebuilds);
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    EXPECT_EQ(view->GetRebuilds(), rebuilds + 1);

    // The view takes itself off the list while it is destroyed, so it has to go before the samples
    // do.
    view.reset();
    EXPECT_TRUE(samples.observers.empty()) << "the graph stops observing when it goes";
}

TEST_F(LiveGraphTest, SettingsAreReadLenientlyAndWrittenInFull) {
    FakeSamples samples;
    samples.ports.resize(1);
    samples.ports[0] = {true, 1, {{10}, {0.1}, {1}}, false, CStr(u"s"), false};
    // The stored words differ in case and length from the ones written back later: "relative" and
    // "log" are accepted here, while saving produces "Absolute" and "Logarithmic".
    profile.WriteString(CStr(u"Unit 2"), CStr(u"LiveGraphPressMode"), CStr(u"relative"));
    profile.WriteString(CStr(u"Unit 2"), CStr(u"LiveGraphPressScale"), CStr(u"log"));
    profile.WriteString(CStr(u"Unit 2"), CStr(u"LiveGraphThermTrans"), CStr(u"1"));
    CGasAnalysisStateGraphView view(&host, &samples, &profile, QRect(0, 0, 600, 400));
    view.SetUnit(2);
    EXPECT_EQ(view.GetMode(), CGasAnalysisStateGraphView::eRelative);
    EXPECT_EQ(view.GetScale(), CGasAnalysisStateGraphView::eLogarithmic);
    EXPECT_FALSE(view.GetThermTrans()) << "no sample offers the correction";
    EXPECT_FALSE(view.Graph().Axis(1)->linear);

    int shown = 0;
    // The hook stands in for the dialog. It runs inside OpenSettings, receives the current
    // settings and returns the edited ones, which the view then applies and saves.
    CGasAnalysisStateGraphView::Dialog() = [&](const CGasAnalysisStateGraphView::SSettingsAnswer& a,
                                               bool showThermTrans) {
        ++shown;
        EXPECT_FALSE(showThermTrans);
        // Were this call not ignored, it would enter the hook again and recurse; the count of 1
        // below shows that it is.
        view.OpenSettings();  // a second opening while open does nothing
        auto answer = a;
        answer.result = 1;
        answer.mode = CGasAnalysisStateGraphView::eAbsolute;
        answer.thermTrans = true;
        return answer;
    };
    view.OpenSettings();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view.GetMode(), CGasAnalysisStateGraphView::eAbsolute);
    CStr text;
    profile.ReadString(CStr(u"Unit 2"), CStr(u"LiveGraphPressMode"), text, 17, CStr());
    EXPECT_EQ(text.ToUtf8(), "Absolute");
    profile.ReadString(CStr(u"Unit 2"), CStr(u"LiveGraphPressScale"), text, 17, CStr());
    EXPECT_EQ(text.ToUtf8(), "Logarithmic");
    profile.ReadString(CStr(u"Unit 2"), CStr(u"LiveGraphThermTrans"), text, 17, CStr());
    EXPECT_EQ(text.ToUtf8(), "1") << "not written while the correction is not available";
}

TEST_F(LiveGraphTest, ClosingTheViewWhileItsDialogIsOpenSavesNothing) {
    FakeSamples samples;
    samples.ports.resize(1);
    samples.ports[0] = {true, 1, {{10}, {0.1}, {1}}, false, CStr(u"s"), false};
    auto view = std::make_unique<CGasAnalysisStateGraphView>(&host, &samples, &profile,
                                                             QRect(0, 0, 600, 400));
    view->SetUnit(3);
    bool ended = false;
    CGasAnalysisStateGraphView::Dialog() = [&](const CGasAnalysisStateGraphView::SSettingsAnswer&,
                                               bool) {
        // The view's destructor is expected to call this to end a running dialog. The hook is
        // static and refers to a local variable, so it is cleared again right after the view has
        // gone.
        CGasAnalysisStateGraphView::EndDialog() = [&] { ended = true; };
        view.reset();  // the frame closes while the dialog runs
        CGasAnalysisStateGraphView::EndDialog() = nullptr;
        CGasAnalysisStateGraphView::SSettingsAnswer a;
        a.result = 8;
        return a;
    };
    // The hook empties the unique_ptr during the call, so the call is made through a plain
    // pointer. OpenSettings continues after its own object is destroyed and must not touch a
    // member once the dialog returns.
    CGasAnalysisStateGraphView* raw = view.get();
    raw->OpenSettings();
    EXPECT_TRUE(ended);
    CStr text;
    // The default "none" comes back when the key does not exist, which shows that nothing was
    // stored for unit 3.
    profile.ReadString(CStr(u"Unit 3"), CStr(u"LiveGraphPressMode"), text, 17, CStr(u"none"));
    EXPECT_EQ(text.ToUtf8(), "none");
}

TEST_F(LiveGraphTest, ScreenshotOfTheLiveGraph) {
    FakeSamples samples;
    samples.ports.resize(2);
    CLiveGraphSamples::SIsotherm a, b;
    for (int i = 1; i <= 12; ++i) {
        // Dividing by 13 keeps r between about 0.077 and 0.923, away from 1 where the quantity
        // formula would divide by zero. For i = 1 the first curve has a quantity of about 8.06 at
        // a pressure of about 58.5.
        const double r = i / 13.0;
        a.relative.push_back(r);
        a.absolute.push_back(r * 760);
        a.quantity.push_back(40 * r / ((1 - r) * (1 + 30 * r)) * 8);
        b.relative.push_back(r);
        b.absolute.push_back(r * 760);
        b.quantity.push_back(60 * r / ((1 - r) * (1 + 12 * r)) * 6);
    }
    samples.ports[0] = {true, 1, a, false, CStr(u"alumina-A12"), false};
    samples.ports[1] = {true, 2, b, true, CStr(), false};
    CGasAnalysisStateView container(&host, &samples, &profile);
    container.GetWnd()->setGeometry(0, 0, 620, 400);
    container.GetGraph()->SetUnit(1);
    QImage img(620, 399, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The device context closes at the end of this block, before the image is saved and its
        // pixels are read.
        CDC dc(&img);
        container.GetGraph()->Draw(dc);
    }
    ASSERT_TRUE(SaveScreenshot(img, "live_graph.png"));
    // Only pixels of exactly this red count, so blended edge pixels are left out, and the low
    // limit allows for a thin line.
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == QColor(255, 0, 0)) ++red;
    EXPECT_GT(red, 20) << "port 1's curve is drawn in its colour";
}

}  // namespace
