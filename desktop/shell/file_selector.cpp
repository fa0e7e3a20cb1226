#include "desktop/shell/file_selector.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

CFileSelector::CFileSelector(SFileSelectorSettings settings, QString folder, QString proposed)
    : m_settings(std::move(settings)),
      m_folder(std::move(folder)),
      m_proposed(std::move(proposed)) {}

QString CFileSelector::WithExtension(const QString& file, const QString& filter) {
    if (!QFileInfo(file).suffix().isEmpty()) {
        return file;
    }
    const QRegularExpression first(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = first.match(filter);
    return m.hasMatch() ? file + '.' + m.captured(1) : file;
}

QStringList CFileSelector::Select(QWidget* parent) {
    QFileDialog dialog(parent, m_settings.title, m_folder);
    // Qt's own dialog: the same everywhere, and the program's checks apply.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!m_settings.filters.isEmpty()) {
        dialog.setNameFilters(m_settings.filters);
    }
    if (m_settings.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else if (m_settings.multipleSelection) {
        dialog.setFileMode(m_settings.mustExist ? QFileDialog::ExistingFiles
                                                : QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(m_settings.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!m_settings.buttonText.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, m_settings.buttonText);
    }
    if (!m_proposed.isEmpty()) {
        dialog.selectFile(m_proposed);
    }
    if (onShow) {
        QTimer::singleShot(0, &dialog, [this, &dialog]() { onShow(dialog); });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    QStringList chosen;
    for (const QString& f : dialog.selectedFiles()) {
        const QString path = QFileInfo(f).absoluteFilePath();
        if (m_settings.mustExist && !m_settings.save && !QFileInfo::exists(path)) {
            continue;
        }
        chosen << (m_settings.save ? WithExtension(path, dialog.selectedNameFilter()) : path);
    }
    return chosen;
}
