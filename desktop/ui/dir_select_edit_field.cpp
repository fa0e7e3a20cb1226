/*
 * Lets the user type or browse for a folder and writes an accepted one into the caller's string.
 * Typing runs through OnEditChange, which checks the text and reports the change but leaves the
 * bound string alone; leaving the control, committing or browsing passes the text to
 * SetDirectoryText, which stores it. ValidateDirectory sets the code that the colour and tool tip
 * follow. While m_notify is false, text changes made by the field itself are ignored. The signal
 * connections live as long as m_watch, so Detach has to delete it.
 */
#include "desktop/ui/dir_select_edit_field.h"

#include <QColor>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "desktop/records/file_spec.h"
#include "desktop/ui/base_view.h"
#include "platform/desktop/control_hook.h"

namespace {

// Being a function-local static, the browser is constructed on first use, so it can be installed
// during start-up whatever the order of static initialisation.
FolderBrowser& ProgramBrowser() {
    static FolderBrowser browser;
    return browser;
}

// Hands the control's resizes and enabled changes to the field.
class CDirFieldWatch : public QObject {
public:
    // The control is the parent, so the watch dies with it at the latest; Detach may delete it
    // sooner, and the QPointer in the field turns null either way.
    CDirFieldWatch(QWidget* control, std::function<void(QEvent::Type)> on)
        : QObject(control), m_on(std::move(on)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::EnabledChange)
            m_on(event->type());
        // False passes the event on, so the control still handles its own resize and state change.
        return false;
    }

private:
    std::function<void(QEvent::Type)> m_on;
};

// The folder a text names, as the file layer reads it ("/data" and "/data/" are one folder).
CFileSpec AsFolder(const QString& text) {
    CFileSpec folder;
    folder.SetDirectory(CStr::FromQString(text.trimmed()));
    return folder;
}

}  // namespace

void SetFolderBrowser(FolderBrowser browser) {
    ProgramBrowser() = std::move(browser);
}

const FolderBrowser& GetFolderBrowser() {
    return ProgramBrowser();
}

// The field keeps a reference, so the caller's string must outlive it. The first copy in
// m_original gives RestoreOriginal a value even if KeepOriginal is not called.
CMMDirSelectEditField::CMMDirSelectEditField(unsigned id, QString& bound)
    : CMMField(id), m_bound(bound), m_original(bound) {}

CMMDirSelectEditField::~CMMDirSelectEditField() {
    // The class is named because virtual dispatch no longer reaches derived classes in a
    // destructor; the lambdas that hold this pointer have to go before the members do.
    CMMDirSelectEditField::Detach();
}

QLineEdit* CMMDirSelectEditField::Edit() const {
    return qobject_cast<QLineEdit*>(m_ctrl.data());
}

bool CMMDirSelectEditField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!AttachWindow(view)) return false;
    // The window may be attached and still be some other kind of control; the cast then gives null
    // and the attachment is undone, so m_browse and m_watch stay unset.
    if (!Edit()) {
        // Only an edit control can carry a typed folder.
        CMMField::Detach();
        return false;
    }
    RefreshText();
    return true;
}

void CMMDirSelectEditField::OnSubclassed() {
    QLineEdit* edit = Edit();
    if (!edit) return;
    m_watch = new CDirFieldWatch(edit, [this](QEvent::Type type) {
        if (type == QEvent::Resize) {
            PlaceBrowseButton();
        } else {
            // Enabled or disabled by whoever owns the form: a disabled folder is never wrong.
            ValidateDirectory();
        }
    });
    // The browse button sits at the end of the line, inside it, so that any form can take the
    // field whatever its layout; it leaves the keyboard focus in the line.
    auto* button = new QToolButton(edit);
    button->setObjectName(edit->objectName() + QStringLiteral("browse"));
    button->setText(QStringLiteral("..."));
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    m_browse = button;
    PlaceBrowseButton();
    button->show();
    // The watch is the context object of both connections: deleting it disconnects them together.
    QObject::connect(button, &QToolButton::clicked, m_watch, [this]() { OnBrowse(); });
    QObject::connect(edit, &QLineEdit::textChanged, m_watch, [this]() { OnEditChange(); });
    Hook()->onFocusOut = [this](QWidget*) { OnKillFocus(); };
}

void CMMDirSelectEditField::Detach() {
    // The watch goes first so that clearing the margins or deleting the button can't call back
    // into the field. Deleting a null pointer does nothing, which makes a second Detach harmless.
    delete m_watch.data();
    if (m_browse) {
        if (QLineEdit* edit = Edit()) edit->setTextMargins(0, 0, 0, 0);
        delete m_browse.data();
    }
    CMMField::Detach();
}

void CMMDirSelectEditField::PlaceBrowseButton() {
    QLineEdit* edit = Edit();
    if (!edit || !m_browse) return;
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const int height = std::max(1, edit->height() - 2 * frame);
    const int width =
        std::max(height, edit->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 8);
    m_browse->setGeometry(edit->width() - frame - width, frame, width, height);
    // The right margin keeps typed text from running under the button; it is set again only when
    // the width has changed.
    if (edit->textMargins().right() != width) edit->setTextMargins(0, 0, width, 0);
}

QString CMMDirSelectEditField::TypedFolder() const {
    const QLineEdit* edit = Edit();
    const QString typed = (edit ? edit->text() : m_bound).trimmed();
    return typed.isEmpty() ? QString() : QDir::cleanPath(typed);
}

int CMMDirSelectEditField::ValidateDirectory() {
    bool valid = true;
    if (IsEnabled()) {
        try {
            const CFileSpec folder = AsFolder(Edit() ? Edit()->text() : m_bound);
            // The drive is asked first, so a folder on an absent drive isn't looked up at all. An
            // exception from either question counts as a missing folder.
            valid = folder.DriveExists() && folder.DirectoryExists();
        } catch (...) {
            valid = false;
        }
    }
    Validate(valid, kMissingFolder, true);
    Paint();
    return GetCode();
}

QColor CMMDirSelectEditField::BackgroundColour() const {
    return m_code != kFieldValid ? QColor(255, 0, 0) : QColor(255, 255, 255);
}

void CMMDirSelectEditField::Paint() {
    QLineEdit* edit = Edit();
    if (!edit) return;
    // A disabled line keeps the look of a disabled control.
    QPalette palette = edit->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base, BackgroundColour());
    edit->setPalette(palette);
    // The reason goes with the colour, also where the form has no line for help texts.
    const QString reason = HasError() ? m_message : QString();
    edit->setToolTip(reason);
    edit->setStatusTip(reason);
    edit->update();
}

void CMMDirSelectEditField::RefreshText() {
    if (QLineEdit* edit = Edit()) {
        // setText emits textChanged, which would otherwise mark the field modified and report a
        // change nobody typed.
        m_notify = false;
        edit->setText(m_bound);
        m_notify = true;
    }
    ValidateDirectory();
}

void CMMDirSelectEditField::SetDirectoryText(const QString& text) {
    // Both sides are compared as folders, not as texts: with "/data" bound, "/data/" returns here
    // and the bound spelling stays.
    if (AsFolder(text).GetFolder() == AsFolder(m_bound).GetFolder()) return;
    m_bound = text;
    if (QLineEdit* edit = Edit(); edit && edit->text() != text) {
        // TakeTypedText may already have switched reactions off, so the earlier value is put back
        // instead of a plain true.
        const bool was = m_notify;
        m_notify = false;
        edit->setText(text);
        m_notify = was;
    }
    SetModified(true);
    ValidateDirectory();
}

void CMMDirSelectEditField::TakeTypedText() {
    QLineEdit* edit = Edit();
    if (!edit) return;
    const bool was = m_notify;
    m_notify = false;
    SetDirectoryText(edit->text());
    m_notify = was;
}

void CMMDirSelectEditField::Enable(bool enable) {
    CMMField::Enable(enable);
    if (!m_ctrl) return;
    // A switch between enabled and disabled counts as a modification once the field is attached,
    // since it changes whether the folder is checked.
    SetModified(true);
    ValidateDirectory();
}

bool CMMDirSelectEditField::Commit() {
    // A missing folder stops the commit before the bound text is touched; a disabled field passes
    // whatever its text.
    if (ValidateDirectory() != kFieldValid) return false;
    TakeTypedText();
    return CMMField::Commit();
}

void CMMDirSelectEditField::OnEditChange() {
    if (!m_notify) return;
    ValidateDirectory();
    SetModified(true);
    NotifyChanged();
    FireEvent(this, kEvTextChanged, static_cast<int>(m_id));
}

void CMMDirSelectEditField::OnKillFocus() {
    ValidateDirectory();
    // A wrong folder stays in the line with the modified flag set, so the bound text is untouched
    // and the next loss of focus tries again. The error is tested a second time below because
    // taking the text may check the folder anew.
    if (IsModified() && !HasError()) {
        TakeTypedText();
        SetModified(false);
        if (m_view && !HasError()) FireEvent(this, kEvCommitted, static_cast<int>(m_id));
    }
    // Cleared after the event, so a listener still finds this field as the view's current one.
    if (m_view && m_view->m_current == this) m_view->m_current = nullptr;
}

void CMMDirSelectEditField::OnAfterUpdate() {
    ValidateDirectory();
    TakeTypedText();
    SetModified(false);
    if (m_view && !HasError()) FireEvent(this, kEvCommitted, static_cast<int>(m_id));
}

void CMMDirSelectEditField::OnBrowse() {
    // The field's own browser wins over the program's; with neither installed the button does
    // nothing.
    const FolderBrowser& browser = m_browser ? m_browser : GetFolderBrowser();
    if (!browser) return;
    QLineEdit* edit = Edit();
    const QString chosen = browser(m_bound, edit ? edit->window() : nullptr);
    if (chosen.isEmpty()) return;  // cancelled
    SetDirectoryText(chosen);
    OnAfterUpdate();
}
