/*
 * Keeps an edit line, its validation code and the caller's string in step. Typing runs
 * OnEditChange, which rechecks the folder and marks the field modified but leaves the caller's
 * string alone. That string is written in SetDirectoryText, reached from OnLeave once the folder
 * is usable or from OnBrowse with a chosen one. m_notify is lowered around the field's own setText
 * calls so that they do not count as typing. The string is held by reference, so it must outlive
 * the widget.
 */
#include "desktop/shell/dir_select_edit.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

#include "desktop/ui/ui_env.h"

namespace {
// "The folder does not exist."
constexpr int kMsgFolderMissing = 1709;
}  // namespace

CDirSelectEdit::CDirSelectEdit(QString& bound, const QString& controlName, QWidget* parent)
    : QWidget(parent), m_bound(bound) {
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(controlName);
    m_browse = new QToolButton(this);
    m_browse->setObjectName(controlName + QStringLiteral("browse"));
    m_browse->setText(QStringLiteral("..."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_browse);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this]() { OnEditChange(); });
    connect(m_edit, &QLineEdit::editingFinished, this, [this]() { OnLeave(); });
    connect(m_browse, &QToolButton::clicked, this, [this]() { OnBrowse(); });
    RefreshText();
}

CDirSelectEdit::~CDirSelectEdit() {
    // The line loses its focus while the window goes: that is no edit to take.
    QObject::disconnect(m_edit, nullptr, this, nullptr);
    QObject::disconnect(m_browse, nullptr, this, nullptr);
}

QString CDirSelectEdit::TypedFolder() const {
    const QString typed = m_edit->text().trimmed();
    return typed.isEmpty() ? QString() : QDir::cleanPath(typed);
}

QString CDirSelectEdit::ErrorText() const {
    return m_code == kValid ? QString() : UiText(kMsgFolderMissing);
}

int CDirSelectEdit::ValidateDirectory() {
    if (!isEnabled()) {
        m_code = kValid;
    } else {
        const QString folder = TypedFolder();
        m_code = !folder.isEmpty() && QFileInfo(folder).isDir() ? kValid : kMissingFolder;
    }
    Paint();
    return m_code;
}

void CDirSelectEdit::Paint() {
    // Red while the folder cannot be used, white otherwise; the reason goes with it.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, HasError() ? QColor(255, 0, 0) : QColor(255, 255, 255));
    m_edit->setPalette(palette);
    m_edit->setToolTip(ErrorText());
    m_edit->setStatusTip(ErrorText());
}

void CDirSelectEdit::RefreshText() {
    // setText emits textChanged at once; with the flag down OnEditChange returns, so showing the
    // bound text does not mark the field modified.
    m_notify = false;
    m_edit->setText(m_bound);
    m_notify = true;
    ValidateDirectory();
}

void CDirSelectEdit::SetDirectoryText(const QString& text) {
    const QString folder = text.trimmed().isEmpty() ? QString() : QDir::cleanPath(text.trimmed());
    const QString bound = m_bound.trimmed().isEmpty() ? QString() : QDir::cleanPath(m_bound);
    // Cleaned forms are compared: with "/a/b" bound, "/a/b/" stops here and leaves both the bound
    // text and the modified flag alone.
    if (folder == bound) return;
    m_bound = text;
    m_notify = false;
    if (m_edit->text() != text) m_edit->setText(text);
    m_notify = true;
    m_modified = true;
    ValidateDirectory();
}

void CDirSelectEdit::Enable(bool on) {
    setEnabled(on);
    m_modified = true;
    ValidateDirectory();
}

void CDirSelectEdit::OnEditChange() {
    if (!m_notify) return;
    ValidateDirectory();
    m_modified = true;
    if (onEdited) onEdited();
}

void CDirSelectEdit::OnLeave() {
    // The folder can have vanished since the last keystroke, so the code is worked out again
    // before it is relied on.
    ValidateDirectory();
    if (!m_modified || HasError()) return;
    SetDirectoryText(m_edit->text());
    // Lowered after SetDirectoryText, which raises the flag itself when the folder differs.
    m_modified = false;
    if (!HasError() && onCommitted) onCommitted();
}

void CDirSelectEdit::OnBrowse() {
    if (!browse) return;
    const QString chosen = browse(m_bound);
    if (chosen.isEmpty()) return;
    SetDirectoryText(chosen);
    // SetDirectoryText has marked a new folder modified, so this commits it at once instead of
    // waiting for the line to lose focus.
    OnLeave();
}
