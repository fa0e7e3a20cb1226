// The options of the user-defined reports: five rows, each with the script it runs, its title,
// its overlay switch and its pressure range; below them the script list, where scripts are
// imported from files, replaced, renamed and edited, and deleted. Changes go straight into the
// report type's state; Cancel puts the options back as they were when the editor opened.
#pragma once

#include <QtWidgets/QDialog>

#include <array>
#include <functional>
#include <vector>

#include "desktop/python/udr_scripts.h"

class QCheckBox;
class QDoubleSpinBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ZEveZad {
class CUDRType;
}

enum EUDREditorControls : unsigned {
    kCtlUDRScriptCombo = 2565,  // + row
    kCtlUDRPressures = 2570,    // + row
    kCtlUDROverlays = 2580,     // + row
    kCtlUDRTitle = 2550,        // + row
    kCtlUDRScriptList = 2597,
    kCtlUDRAdd = 2591,
    kCtlUDRReplace = 2593,
    kCtlUDREdit = 2596,
    kCtlUDRDelete = 2594,
    kCtlUDRScriptName = 2592,
    kCtlUDRScriptText = 2595,
    kMsgUDRNoScript = 2841,
};

// The script editor dialog: the name (OK only while it is not blank) and the text in a
// fixed-pitch font, both edited in place.
class CUDRScriptEditor : public QDialog {
public:
    CUDRScriptEditor(QWidget* parent, CStr& name, CStr& text);
    void accept() override;
    QLineEdit* NameField() const { return m_name; }
    QPlainTextEdit* TextField() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }

private:
    CStr& m_nameOut;
    CStr& m_textOut;
    QLineEdit* m_name;
    QPlainTextEdit* m_text;
    QPushButton* m_ok;
    // The name and text as the fields first showed them: the editor shows a stored CR LF as one
    // line break, so only a text the user changed is taken.
    QString m_shownName;
    QString m_shownText;
};

class CUDREditor : public QDialog, public CUDRScriptsChangeNotify {
public:
    // Asks the user for script files: the paths chosen, none when cancelled.
    using FileChooser = std::function<std::vector<CStr>(const CStr& title, int freePlaces)>;
    // Runs the script editor; true on OK.
    using ScriptEditorRunner = std::function<bool(QWidget*, CStr& name, CStr& text)>;

    CUDREditor(QWidget* parent, ZEveZad::CUDRType& type);
    ~CUDREditor() override;

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetScriptEditorRunner(ScriptEditorRunner runner) { m_runner = std::move(runner); }

    int OnScriptsChanged(uint32_t id) override;
    bool IsModified() const { return m_modified; }
    void accept() override;
    void reject() override;

    QComboBox* ScriptCombo(int row) const { return m_rows[static_cast<size_t>(row)].combo; }
    QPushButton* PressureButton(int row) const {
        return m_rows[static_cast<size_t>(row)].pressures;
    }
    QCheckBox* OverlayBox(int row) const { return m_rows[static_cast<size_t>(row)].overlays; }
    QLineEdit* TitleEdit(int row) const { return m_rows[static_cast<size_t>(row)].title; }
    QListWidget* ScriptList() const { return m_list; }
    QDoubleSpinBox* TimeLimitField() const { return m_timeLimit; }
    QPushButton* Button(unsigned id) const;

    // The handlers of the list's buttons (a double click edits too).
    void OnAdd();
    void OnReplace();
    void OnEdit();
    void OnDelete();

private:
    struct SRow {
        QComboBox* combo = nullptr;
        QPushButton* pressures = nullptr;
        QCheckBox* overlays = nullptr;
        QLineEdit* title = nullptr;
    };
    void FillCombo(int row);
    void OnScriptChosen(int row);
    void UpdateRow(int row);
    void RefreshList();
    void Changed(uint32_t id);
    uint32_t SelectedId() const;
    std::vector<uint32_t> ImportScripts(const CStr& title, uint32_t replace, bool replaceFlag);

    ZEveZad::CUDRType& m_type;
    std::array<SRow, 5> m_rows;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    FileChooser m_chooser;
    ScriptEditorRunner m_runner;
    QDoubleSpinBox* m_timeLimit = nullptr;
    double m_timeLimitBefore = 0;
    bool m_modified = false;
    bool m_filling = false;
};

// Registers the options editor (a modal dialog over the container) and the interactive editor
// with the report type; the shell calls it once at start-up.
void RegisterUDREditors();
