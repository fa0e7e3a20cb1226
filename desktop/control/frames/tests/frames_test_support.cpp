/*
 * Keeps one QApplication for the whole test process and loads the text tables once, so tests may
 * call both freely. FramesApp has to run before any widget is made. Closes and deletions that a
 * Click leaves queued are carried out by PumpEvents.
 */
#include "frames_test_support.h"

#include <QCoreApplication>
#include <QDir>

#include "desktop/core/str.h"

#include "qvx_source_dir.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

QApplication& FramesApp() {
    // Static because QApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char arg0[] = "desktop_control_frames_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void PumpEvents() {
    for (int i = 0; i < 4; ++i) {
        // Sent explicitly, as processEvents alone can leave deferred deletions waiting; several
        // rounds catch events queued by earlier ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void LoadFrameTexts() {
    static const bool loaded = [] {
        const std::string root = QVX_SOURCE_DIR;
        StringTable::Load(root + "/desktop/resources/texts-en.tsv");
        StringTable::Merge(root + "/desktop/control/texts-en-control.tsv");
        StringTable::Merge(root + "/desktop/control/views/texts-en-ctlviews.tsv");
        StringTable::Merge(root + "/desktop/control/frames/texts-en-frames.tsv");
        return true;
    }();
    (void)loaded;
}

bool SaveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    return !image.isNull() && image.save(folder + "/" + name);
}

bool Click(QAbstractButton* button) {
    if (!button || !button->isVisibleTo(button->window()) || !button->isEnabled()) return false;
    button->click();
    return true;
}
