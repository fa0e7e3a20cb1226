// The dialog through which the program asks for files: Qt's own (non-native) file dialog with the
// program's filters, start folder, proposed name and checks. Every location is a plain folder.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>

struct SFileSelectorSettings {
    QString title;
    QString buttonText;
    QStringList filters;  // "Text (*.SMP *.MTH)" entries, in order
    bool multipleSelection = false;
    bool mustExist = true;
    bool save = false;
};

class CFileSelector {
public:
    CFileSelector(SFileSelectorSettings settings, QString folder, QString proposed = QString());
    // Runs the dialog; the chosen files (absolute paths), empty when cancelled.
    QStringList Select(QWidget* parent);
    // The dialog before it runs (tests drive it; callers may adjust it).
    std::function<void(QFileDialog&)> onShow;
    // The chosen file with the filter's extension added when the name has none (save only).
    static QString WithExtension(const QString& file, const QString& filter);

private:
    SFileSelectorSettings m_settings;
    QString m_folder;
    QString m_proposed;
};
