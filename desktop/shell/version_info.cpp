/*
 * Supplies the built-in version data, forms the program's title from it, and decides on and shows
 * the splash picture. ShowSplash checks no condition itself, so ShouldShowSplash has to be asked
 * first.
 */
#include "desktop/shell/version_info.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <memory>

#include "desktop/ui/ui_env.h"

#ifndef QVX_BUILD_COMMIT
// Has to be a string literal, because QStringLiteral accepts nothing else.
#define QVX_BUILD_COMMIT "unknown"
#endif

QString SVersionInfo::BuildCommit() {
    return QStringLiteral(QVX_BUILD_COMMIT);
}

const SVersionInfo& ProgramVersion() {
    static const SVersionInfo info;
    return info;
}

QString FormatAppTitle(const SVersionInfo& info) {
    const QString version =
        info.fileVersion == QLatin1String("1.0.0.0") ? QString() : info.productVersion;
    // An empty version leaves a blank after the name, which trimmed() removes: "6573", not "6573
    // ".
    return UiFormat(1573, {info.productName, version}).trimmed();
}

bool ShouldShowSplash(int showSplashSetting, bool dialogs, const QString& folder) {
    return showSplashSetting == 1 && dialogs &&
           QFileInfo::exists(folder + QStringLiteral("/splash.gif")) &&
           QFileInfo::exists(folder + QStringLiteral("/splash.wav"));
}

namespace {
class CSplash : public QLabel {
public:
    explicit CSplash(const QString& folder) {
        setWindowFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint);
        // Closing deletes the object and the movie inside it, so a CSplash must be created with
        // new.
        setAttribute(Qt::WA_DeleteOnClose);
        m_movie.setFileName(folder + QStringLiteral("/splash.gif"));
        setMovie(&m_movie);
        // A picture that loops for ever never emits finished; it then stays until it is clicked.
        QObject::connect(&m_movie, &QMovie::finished, this, &QWidget::close);
        m_movie.start();
        adjustSize();
    }

protected:
    void mousePressEvent(QMouseEvent*) override { close(); }

private:
    QMovie m_movie;
};
}  // namespace

void ShowSplash(const QString& folder) {
    // Modeless: the start goes on while the picture plays.
    (new CSplash(folder))->show();
}
