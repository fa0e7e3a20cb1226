// The problem-diagnostic archive of one instrument: the user's details (kept in the record), a
// further text for this occasion, files the user picks, and the program's own files for the
// instrument (settings, a fresh information file, the instrument log, the calibration), packed
// into one ZIP file for support.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/instrument/prob_diag_data.h"
#include "desktop/records/file_spec.h"

class CInstrumentSystemBase;
class QListWidget;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

class CProblemDiagnosticDlg : public QDialog {
public:
    enum EControls : int {
        kText1 = 2500,
        kText3 = 2501,
        kText4 = 2502,
        kText2 = 2503,
        kBuild = 2504,
        kList = 2505,
        kText5 = 2506,
        kRemove = 2507,
        kSixth = 2508,
        kRemoveAll = 2509,
        kAdd = 2510,
    };
    static constexpr int kTemplate = 1340;
    static constexpr unsigned kMsgLabel = 2909;  // to 2914, one per line of the user information
    static constexpr unsigned kMsgReplaceUserInfo = 2915;
    static constexpr unsigned kMsgArchiveName = 2916;
    static constexpr unsigned kMsgAddFilesTitle = 1613;
    static constexpr unsigned kMsgArchiveTitle = 39475;

    CProblemDiagnosticDlg(CProblemDiagnosticData& record, CInstrumentSystemBase& system,
                          QWidget* parent = nullptr);

    void OnAddFiles();
    void OnRemoveFile();
    void OnRemoveAll();
    void OnSelectionChanged();
    void FillFileList();
    void OnBuildArchive();
    // The user information, UTF-16 with a byte-order mark, one "label value" line each ended by a
    // line feed. False when it could not be written.
    bool WriteUserInformation(const std::string& path);
    // Packs the archive at `path` (the steps after the file selector).
    void BuildArchive(const std::string& path);
    // The default archive name: text 2916 with the serial number, year, month and day.
    CStr DefaultArchiveName() const;
    void accept() override;

    std::vector<CFileSpec>& Files() { return m_Files; }
    CStr& SixthText() { return m_Sixth; }
    void TakeFields();
    void SelectRow(int row);

private:
    CProblemDiagnosticData& m_Record;
    CInstrumentSystemBase& m_System;
    std::vector<CFileSpec> m_Files;
    CStr m_Sixth;
    QLineEdit* m_pLines[4] = {};  // texts 1, 3, 4, 5
    QPlainTextEdit* m_pText2;
    QPlainTextEdit* m_pSixthEdit;
    QListWidget* m_pList;
    QPushButton* m_pRemove;
    QPushButton* m_pRemoveAll;
};

// Registers the dialog with the problem-diagnostic record (RegisterScriptLibrary does).
void RegisterProblemDiagnosticDialog();
