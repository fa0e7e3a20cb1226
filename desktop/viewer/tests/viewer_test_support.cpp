#include "desktop/viewer/tests/viewer_test_support.h"

#include "desktop/core/str.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "qvx_source_dir.h"

extern "C" const char* __lsan_default_suppressions() {
    // Fontconfig keeps its configuration for the life of the process; the metafile converter
    // keeps a few bytes of each conversion; on an X display the platform's bus connection keeps
    // its buffer.
    return "leak:libfontconfig\nleak:libemf2svg\nleak:libdbus-1\n";
}

QApplication& ViewerTestApp() {
    static int argc = 1;
    static char name[] = "desktop_viewer_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        StringTable::Merge(QVX_SOURCE_DIR "/desktop/viewer/texts-en-viewer.tsv");
        return a;
    }();
    return *app;
}

CReportTypeData* AddTableSection(CReportModel& model, const char16_t* name, int columns, int rows,
                                 const char16_t* tableTitle) {
    CReportTypeData* s = model.AddReportType(CStr(name));
    CReportHeaderData* h = s->AddHeader();
    h->SetTitle(CStr(name));
    h->m_showLogo = false;
    CReportTableData* t = s->AddTable();
    t->SetTitle(CStr(tableTitle));
    for (int c = 0; c < columns; ++c) {
        CDataSetColumn* col = model.NewColumn();
        std::vector<double> v;
        for (int r = 0; r < rows; ++r) v.push_back(r + c * 0.5);
        col->SetNumbers(v);
        t->InsertColumn(c, CStr(u"C"), col);
    }
    t->SetRect({75, 130, 774, 300}, false);
    t->PlaceBelow(h, 6);
    return s;
}
