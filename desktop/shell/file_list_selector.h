// A file selector with a second list into which the user gathers files from the folder's list,
// orders them and removes them again; the caller's list of files is edited in place.
#pragma once

#include <QListWidget>
#include <QStringList>

#include "desktop/shell/file_selector.h"

class QCheckBox;
class CFileListSelectorForm;

// The chosen files (control 1450): the up and down arrows move the entry at the caret.
class CSelectedFilesCtrl : public QListWidget {
public:
    CSelectedFilesCtrl(CFileListSelectorForm* owner, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CFileListSelectorForm* m_owner;
};

class CFileListSelectorForm : public CFileSelectorForm {
public:
    CFileListSelectorForm(SFileSelectorSettings& settings, CFileFilterList& filters,
                          const QString& folder, const QString& proposed, uint32_t statusMask,
                          QStringList& chosenFiles, bool* flag, int32_t maximum,
                          QWidget* parent = nullptr);

    void AddSelected();
    void RemoveSelected();
    void UpdateButtons();
    // Moves the entry at the caret one place up (-1) or down (+1), not past the ends.
    void MoveEntry(int step);
    void accept() override;
    void OnListDoubleClick() override;

    CSelectedFilesCtrl* ChosenList() const { return m_chosen; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QCheckBox* CheckBox() const { return m_check; }
    QStringList ChosenPaths() const;

protected:
    bool AcceptTypedName(const QString& path) override;

private:
    void ApplyCheck();

    CSelectedFilesCtrl* m_chosen = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_add = nullptr;
    QCheckBox* m_check = nullptr;
    bool* m_flag;
    QStringList& m_files;
    int32_t m_maximum;
};

class CFileListSelector : public CFileSelector {
public:
    // `maximum` below 0: no maximum, and the check box bound to `flag` switches the list on and
    // off.
    CFileListSelector(QStringList& chosenFiles, bool* flag, SFileSelectorSettings settings,
                      QString folder, int32_t maximum, uint32_t statusMask = 0);

protected:
    std::unique_ptr<CFileSelectorForm> MakeForm(QWidget* parent) override;

private:
    QStringList& m_files;
    bool* m_flag;
    int32_t m_maximum;
};
