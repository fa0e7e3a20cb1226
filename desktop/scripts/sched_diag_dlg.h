// The editor of an instrument's schedule of diagnostic tests: the frequency whose entry is shown
// (monthly on a day of the month, weekly on a weekday, daily, once), the entry's window of the
// day, its list of service-test templates and its prompt option. It edits the record in place;
// saving the record is the caller's.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "desktop/instrument/sched_diag_data.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

class CScrSchedDiagDlg : public QDialog {
public:
    enum EControls : int {
        kMonthly = 2334,  // to 2337: the four frequencies
        kWeekDay = 2338,
        kMonthDay = 2339,
        kStart = 2340,
        kEnd = 2341,
        kChooser = 2342,
        kAdd = 2343,
        kRemove = 2344,
        kRemoveAll = 2345,
        kMinutes = 2347,
        kPrompt = 2348,
        kList = 2349,
    };
    static constexpr int kTemplate = 1320;
    static constexpr unsigned kMsgRemoveAll = 2389;
    static constexpr unsigned kMsgWeekDay = 2784;  // to 2790, Sunday first
    static constexpr unsigned kMsgColumnFile = 1674;
    static constexpr unsigned kMsgColumnCount = 2791;
    static constexpr unsigned kMsgColumnPrompt = 2792;

    // The templates offered in the chooser: the script files of the instrument kind in the
    // template folder. Row texts of a file: its description, count and prompt columns.
    struct SHooks {
        std::function<std::vector<CStr>()> templates;
        std::function<void(const CFileSpec&, CStr& description, CStr& count, bool& prompt)> row;
        std::function<bool(unsigned question)> askYesNo;
    };
    CScrSchedDiagDlg(CScrScheduleDiagnosticData& record, SHooks hooks, QWidget* parent = nullptr);

    // The operations behind the controls.
    void OnFrequencyChanged(int freq);
    void OnAdd();
    void OnRemove();
    void OnRemoveAll();
    void OnPromptChanged();
    void OnMinutesChanged();
    void UpdateButtons();
    void FillList();
    // OK: the shown entry takes the window and the prompt option; every run flag is cleared.
    void CommitPage();
    void accept() override;

    int SelectedRow() const;
    void SelectRow(int row);
    int ShownFreq() const { return m_iShown; }

private:
    SScheduleEntry& Shown() { return m_Record.GetEntry(m_iShown); }
    void StoreShown();
    void LoadShown();

    CScrScheduleDiagnosticData& m_Record;
    SHooks m_Hooks;
    int m_iShown;
    uint16_t m_uiPromptEnabled = 0;
    uint16_t m_uiPromptMinutes = 15;
    QAbstractButton* m_pFreq[4] = {};
    QComboBox* m_pWeekDay;
    QComboBox* m_pMonthDay;
    QTimeEdit* m_pStart;
    QTimeEdit* m_pEnd;
    QComboBox* m_pChooser;
    QPushButton* m_pRemove;
    QPushButton* m_pRemoveAll;
    QComboBox* m_pMinutes;
    QCheckBox* m_pPrompt;
    QTreeWidget* m_pList;
};

// Registers the editor as the schedule record's edit dialog (RegisterScriptLibrary does).
void RegisterScheduleEditor();
