/*
 * Gives the view tests one Qt application for the whole process, their texts from the source tree,
 * a way to let repaints happen and a place for pictures. The application and the texts are set up
 * on first use and then kept.
 */
#include "views_test_support.h"

#include <QDir>

#include "desktop/core/str.h"

#include "qvx_source_dir.h"

// LeakSanitizer looks this function up by name, hence the C linkage.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

QApplication& ViewsApp() {
    static int argc = 1;
    // QApplication keeps using argc and argv after construction, so they are static like the
    // application itself.
    static char arg0[] = "desktop_control_views_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void PumpEvents() {
    // Handling one event can queue others, such as a repaint after a resize, so several rounds are
    // run.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void LoadViewTexts() {
    static const bool loaded = [] {
        StringTable::Load(std::string(QVX_SOURCE_DIR) + "/desktop/resources/texts-en.tsv");
        StringTable::Merge(std::string(QVX_SOURCE_DIR) +
                           "/desktop/control/views/texts-en-ctlviews.tsv");
        return true;
    }();
    (void)loaded;
}

bool SaveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    return !image.isNull() && image.save(folder + "/" + name);
}
