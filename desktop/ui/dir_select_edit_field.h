#pragma once
// The folder field: an edit control with a browse button, bound to a caller's folder text. The
// folder is checked as it is typed: while it cannot be used the control is red and carries the
// reason (its help text), and once mended it is white again without leaving the control. A usable
// folder typed (or browsed for) becomes the bound text when the control is left.
//
// Browsing runs the program's own folder selector, which lives above this framework: the program
// installs it at start-up (`SetFolderBrowser`); a host may give one field a browser of its own.
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>

#include "desktop/ui/field.h"

class QLineEdit;
class QColor;

// Answers the folder the user chose starting from `from`, or an empty text when the user
// cancelled. `parent` is the window the chooser belongs to.
using FolderBrowser = std::function<QString(const QString& from, QWidget* parent)>;
void SetFolderBrowser(FolderBrowser browser);
const FolderBrowser& GetFolderBrowser();

class CMMDirSelectEditField : public CMMField {
public:
    // Validation code of a folder that is missing (or on no drive at all).
    enum { kMissingFolder = 8 };

    CMMDirSelectEditField(unsigned id, QString& bound);
    ~CMMDirSelectEditField() override;

    bool Attach(CMMBaseView* view) override;
    void Detach() override;
    void Enable(bool enable = true) override;
    void Refresh() override { RefreshText(); }
    int CheckValue() override { return ValidateDirectory(); }
    bool Commit() override;
    void KeepOriginal() override { m_original = m_bound; }
    void RestoreOriginal() override { m_bound = m_original; }

    // Takes `text` as the folder: when it names another folder than the bound text, the bound
    // text becomes it as given, the control shows it and the field is checked and marked
    // modified; the same folder changes nothing.
    virtual void SetDirectoryText(const QString& text);
    // Checks the typed folder and answers the field's code (0, or kMissingFolder); a disabled
    // field is valid whatever its text.
    int ValidateDirectory();
    // The control shows the bound text again and is checked.
    void RefreshText();
    // The colour of the control's background: red while the folder cannot be used, else white.
    QColor BackgroundColour() const;

    QLineEdit* Edit() const;
    QToolButton* BrowseButton() const { return m_browse.data(); }
    // The typed text as a folder (blanks trimmed, the path cleaned); empty when nothing is typed.
    QString TypedFolder() const;
    // A browser for this field alone, in place of the program's.
    void SetBrowser(FolderBrowser browser) { m_browser = std::move(browser); }

protected:
    void OnSubclassed() override;
    virtual void OnBrowse();
    // After the browse button gave a folder: the folder is taken and reported as a change.
    virtual void OnAfterUpdate();

private:
    void OnEditChange();
    void OnKillFocus();
    // Takes the typed text as the bound folder without reacting to the control's change.
    void TakeTypedText();
    void Paint();
    void PlaceBrowseButton();

    QString& m_bound;
    QString m_original;
    FolderBrowser m_browser;
    QPointer<QToolButton> m_browse;
    // Watches the control's size and enabled state; the context of its connections.
    QPointer<QObject> m_watch;
    bool m_notify = true;
};
