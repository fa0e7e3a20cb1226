#include "desktop/viewer/tests/viewer_test_support.h"

#include "desktop/core/str.h"
#include "qvx_source_dir.h"

extern "C" const char* __lsan_default_suppressions() {
    // Fontconfig keeps its configuration for the life of the process; the metafile converter
    // keeps a few bytes of each conversion.
    return "leak:libfontconfig\nleak:libemf2svg\n";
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
