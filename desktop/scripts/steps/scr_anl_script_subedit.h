// The script editor: the list of a script's steps with their numbers and nesting, and the
// buttons that insert, edit, delete, copy, move and import steps and clear the script. Every
// change is made on the script at once and marks the hosting view modified; saving and undo
// belong to the hosting container. The controls are those the view's template has.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/ui/sub_editor.h"

class CScrAnlScript;
class CScrAnlStep;
class QAbstractButton;
class QLabel;
class QListWidget;

// The step list: one row per step and an empty end row, the insertion point at the end.
class CScrStepsListCtrl {
public:
    CScrStepsListCtrl(CScrAnlScript& script, QListWidget* list)
        : m_rScript(script), m_pList(list) {}
    // Groups opened by the steps above the row, one less for a stop so it lines up with its start.
    static int NestingLevel(const CScrAnlScript& script, uint16_t row);
    // "%3d", two blanks per level plus two, the step's description.
    static CStr RowText(const CScrAnlScript& script, uint16_t row);
    static bool IsGroupBoundary(const CScrAnlStep& step);

    void Fill();
    void SetRow(int row);
    QListWidget* List() const { return m_pList; }

private:
    CScrAnlScript& m_rScript;
    QPointer<QListWidget> m_pList;
};

// The step chooser: the kinds of the library that may be inserted at the position, sorted by
// name.
class CScrAnlSelStep : public QDialog {
public:
    static constexpr int kTemplate = 1123;
    static constexpr int kList = 1510;
    CScrAnlSelStep(QWidget* parent, uint32_t kind, uint16_t count, CScrAnlStep* const* steps,
                   uint16_t position);
    // Type indices offered, in the order shown.
    static std::vector<uint16_t> Offered(uint32_t kind, uint16_t count, CScrAnlStep* const* steps,
                                         uint16_t position);
    // The chosen type index (0 when no row is selected).
    uint16_t GetChosen() const;
    QListWidget* List() const { return m_pList; }

private:
    std::vector<uint16_t> m_Offered;
    QListWidget* m_pList;
};

class CScrAnlScriptSubedit : public CSubEditor {
public:
    enum EControl : int {
        kInsert = 1502,
        kEdit = 1503,
        kDelete = 1504,
        kClear = 1505,
        kList = 1506,
        kSummary = 1507,
        kCopy = 1511,
        kImport = 1518,
        kUp = 1528,
        kDown = 1530,
    };
    static constexpr unsigned kMsgEdit = 2164;
    static constexpr unsigned kMsgView = 2165;
    static constexpr unsigned kMsgClear = 2387;
    static constexpr unsigned kMsgImportInGroup = 2562;
    static constexpr unsigned kMsgImportTable = 2563;

    // Chooses the kind of a new step for the position; false when cancelled.
    using ChooseStep = std::function<bool(uint16_t position, uint16_t& kind)>;
    // Reads the script of a service-test file the user picks; false when cancelled or unread.
    using ImportSource = std::function<bool(uint32_t kind, CScrAnlScript& script)>;
    // The program registers how a service-test file's script is read (the service-test file
    // model lies above this library).
    static void SetImportSource(ImportSource source);

    CScrAnlScriptSubedit(uint32_t kind, CMMBaseView* view, CScrAnlScript& script, bool editable);
    ~CScrAnlScriptSubedit() override;

    void Refresh() override;
    void RefreshRow(uint16_t row);
    void RefreshRows(uint16_t first, uint16_t last, int select);
    void UpdateButtons();

    void OnInsert();
    void OnEdit();
    void OnDelete();
    void OnCopy();
    void OnMoveUp();
    void OnMoveDown();
    void OnClear();
    void OnImport();
    void OnDoubleClick(int row);

    int GetSelected() const;
    void Select(int row);
    void SetChooser(ChooseStep chooser) { m_Choose = std::move(chooser); }
    CScrStepsListCtrl& GetList() { return m_List; }

private:
    QAbstractButton* Control(int id) const;
    bool Move(int from, int to);
    void Changed();

    uint32_t m_uiKind;
    CScrAnlScript& m_rScript;
    bool m_fEditable;
    CScrStepsListCtrl m_List;
    QPointer<QLabel> m_pSummary;
    ChooseStep m_Choose;
    // The context of the controls' connections: they end with the editor, whatever the window.
    std::unique_ptr<QObject> m_pContext;
};
