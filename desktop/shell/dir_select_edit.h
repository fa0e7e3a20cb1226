// A folder path field: an edit line with a browse button, bound to a caller's text. The folder is
// checked as it is typed: while it is not usable the line is red and carries the reason, and once
// mended it is white again without leaving the line. A usable folder typed (or browsed for)
// becomes the bound text when the line is left or confirmed.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class CDirSelectEdit : public QWidget {
public:
    // Validation codes: the folder is usable, or it is missing.
    enum ECode { kValid = 0, kMissingFolder = 8 };

    // `bound` is the caller's text, read and written by the field; `controlName` names the edit
    // line (its browse button gets the name with "browse" after it).
    CDirSelectEdit(QString& bound, const QString& controlName, QWidget* parent = nullptr);
    ~CDirSelectEdit() override;

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* BrowseButton() const { return m_browse; }

    // Checks the typed folder; a disabled field is valid whatever its text.
    int ValidateDirectory();
    int Code() const { return m_code; }
    bool HasError() const { return m_code != kValid; }
    // The reason the folder cannot be used, empty while it can.
    QString ErrorText() const;
    // Takes `text` as the folder: when it names another folder than the bound text, the bound
    // text becomes it as given, the line shows it and the field is checked and marked modified.
    void SetDirectoryText(const QString& text);
    // The line shows the bound text again and is checked.
    void RefreshText();
    void Enable(bool on);
    bool IsModified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    // The typed text as a folder (blanks trimmed, the path cleaned).
    QString TypedFolder() const;

    // The program's folder selector: given the bound folder, answers the chosen one (empty when
    // the user cancels). Unset, the browse button does nothing.
    std::function<QString(const QString& from)> browse;
    // After every edit of the line, checked.
    std::function<void()> onEdited;
    // When a usable folder typed or browsed for has become the bound text.
    std::function<void()> onCommitted;

private:
    void OnEditChange();
    void OnLeave();
    void OnBrowse();
    void Paint();

    QString& m_bound;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_browse = nullptr;
    int m_code = kValid;
    bool m_modified = false;
    bool m_notify = true;
};
