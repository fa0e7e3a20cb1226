/*
 * Builds a report model that uses many item kinds at once, and turns any model into bytes or XML
 * text so that tests can compare two of them. The columns are made first, because the table, the
 * curves and the surface refer to them by pointer or by id. The process-wide needs of the tests
 * are met here too: one application object for Qt and a filter for leak reports.
 */
#include "desktop/report/tests/report_test_support.h"

#include <QApplication>

#include <sstream>

// LeakSanitizer looks this function up by its exact name, so it needs C linkage and must not be
// renamed.
extern "C" const char* __lsan_default_suppressions() {
    // Fontconfig keeps its configuration for the life of the process (tests that draw text).
    return "leak:libfontconfig\n";
}

void BuildFullModel(CReportModel& model) {
    model.SetTitle(CStr(u"Sample 1 \u00b5"));
    CDataSetColumn* labels = model.NewColumn();
    labels->SetTitle(CStr(u"Pressure"));
    labels->AddString(CStr(u"a"));
    labels->AddString(CStr(u"b\u00e9"));
    labels->AddString(CStr(u"c"));
    CDataSetColumn* x = model.NewColumn();
    x->SetTitle(CStr(u"x"));
    // The NaN in the middle gives the model a value that is not a number. This column has four
    // values and the labels only three, so rows of unequal length are covered as well.
    const double xs[] = {0.05, 0.1, std::nan(""), 0.3};
    x->SetNumbers(xs, 4);
    CDataSetColumn* y = model.NewColumn();
    y->SetTitle(CStr(u"y"));
    const double ys[] = {10.5, 12.25, 13, 15};
    y->SetNumbers(ys, 4);

    CReportTypeData* s = model.AddReportType(CStr(u"Isotherm"));
    s->SetCaption(CStr(u"Isotherm Linear Plot"));
    CReportHeaderData* h = s->AddHeader();
    h->SetIdentificationLine(CStr(u"Quorvane 3000"), CStr(u"t1"), CStr(), CStr(u"t3"));
    h->AddInfoPair(CStr(u"Operator:"), CStr(u"me"));
    h->AddNoteLine(CStr(u"note"));
    h->SetRemark(CStr(u"remark"));
    h->SetPrepColumnCount(2);
    h->AddInfoCell(1, CStr(u"prep"));
    h->m_showLogo = false;

    CReportTextData* t = s->AddText();
    t->SetText(CStr(u"Text item"));
    t->SetRect({75, 100, 774, 125}, false);
    t->PlaceBelow(h, 6);

    CReportTableData* table = s->AddTable();
    table->SetTitle(CStr(u"Table"));
    table->InsertColumn(0, CStr(u"Label"), labels);
    auto* e = table->InsertColumn(1, CStr(u"Relative\bPressure"), x);
    e->Get()->SetAutoFormat(3, 1e5, 1e-3, 2);
    table->InsertColumn(2, CStr(u"Y"), y)->Get()->m_flags = 0;  // hidden
    table->SetRect({75, 130, 774, 300}, false);

    CReportGraphData* g = s->AddGraph();
    g->SetTitle(CStr(u"Isotherm"));
    g->SetSubtitle(CStr(u"sub"));
    g->AddAxis(0, 1, CStr(u"P/Po"));
    g->AddAxis(2, 2, CStr(u"Quantity"))->m_storedMax = 250;
    CRSGraphCurveData* c = g->AddCurve(CStr(u"Adsorption"), x, 1, y, 2);
    c->SetColor(0x0000FF);
    c->SetMarker(3);
    auto linked = std::make_unique<CRSGraphCurveData>();
    // The linked curve uses the same two columns with the roles swapped, y first and x second, so
    // a mix-up of the two in storage would show.
    linked->SetDataColumn(0, y, 1);
    linked->SetDataColumn(1, x, 2);
    linked->SetTitle(CStr(u"Desorption"));
    c->LinkCurve(std::move(linked));
    c->SetFitLine(2.0, 1.0)->m_color = 0x00FF00;
    g->AddValueLine(0.5, 1, 2);
    g->AddFitLine(3.0, -1.0, 1, 2);
    auto surface = std::make_unique<CRSGraphSurfaceData>();
    // The surface knows its columns only by id, so x and y must already belong to the model.
    surface->m_settings[3] = static_cast<int32_t>(x->GetId());
    surface->m_columnIds = {static_cast<int32_t>(y->GetId())};
    g->SetSurface(std::move(surface));
    g->SetLegendMode(2);
    g->SetRect({75, 310, 774, 700}, false);

    auto image = std::make_unique<CReportImageData>();
    image->SetBitmapData(std::vector<uint8_t>(3000, 0x5A));
    s->AddItem(std::move(image));

    CReportTypeData* s2 = model.AddReportType(CStr(u"Empty"));
    s2->AddText()->SetText(CStr(u"only"));
}

std::vector<uint8_t> FileBytes(const CReportModel& model) {
    qvx::CByteWriter w;
    model.WriteFile(w);
    return w.Take();
}

std::string XmlOf(const CReportModel& model) {
    pugi::xml_document doc;
    model.WriteXml(doc);
    std::ostringstream os;
    doc.save(os, "", pugi::format_raw);
    return os.str();
}

QApplication& ReportTestApp() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static. The object itself is never deleted.
    static int argc = 1;
    static char name[] = "desktop_report_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
