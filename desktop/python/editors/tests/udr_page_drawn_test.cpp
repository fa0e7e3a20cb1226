// What a script's graph looks like on the page: the curve in the colour the script gave it is
// drawn inside the graph's frame.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "desktop/python/udr_output.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/graph_win.h"

namespace {

TEST(UDRPage, AScriptsCurveIsDrawnInItsColour) {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "udr_page_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    SUDRGraph g;
    g.title = CStr(u"Plot");
    g.xLabel = CStr(u"x");
    g.yLabel = CStr(u"y");
    SUDRGraph::SCurve c;
    c.name = CStr(u"red line");
    // The red part sits in the lowest byte, so 255 is full red with no green or blue.
    c.color = 255;  // red
    c.graphType = 1;
    c.marker = 9;
    c.points = {{0, 0}, {1, 1}};
    g.curves.push_back(c);
    CUDRSubReport::SItem item;
    item.graph = std::make_shared<SUDRGraph>(g);

    ZEveZad::CUDRType type;
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Plot"));
    // The builder returns a general report item; the cast gives null if it made something other
    // than a graph.
    auto* graph =
        dynamic_cast<CReportGraphData*>(BuildUDROutputItem(type, item, model, *section, nullptr));
    ASSERT_TRUE(graph);
    CReportGraphWin w(CStr(u"g"), nullptr);
    w.AttachItem(graph);
    QImage image(400, 300, QImage::Format_RGB32);
    // A new QImage has undefined content, so it is filled first; stray reddish pixels would
    // otherwise be counted.
    image.fill(Qt::white);
    {
        // The inner block ends the painter, and with it all drawing, before the pixels are read.
        QPainter painter(&image);
        w.Paint(painter, image.rect(), 96, 96);
    }
    int red = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor p = image.pixelColor(x, y);
            // Counts clearly red pixels only: white fails because its green and blue are 255, and
            // black or grey because red is not above 180.
            red += p.red() > 180 && p.green() < 90 && p.blue() < 90 ? 1 : 0;
        }
    // The curve runs from one corner of its data range to the other, so it covers far more than 20
    // pixels; the low bound leaves room for edge pixels blended with the background.
    EXPECT_GT(red, 20) << "the script's red curve is on the page";
}

}  // namespace
