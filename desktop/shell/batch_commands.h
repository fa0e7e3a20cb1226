// Commands of the main frame that work on many files or on folders: converting files of older
// formats into sample files, and creating a folder.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/ui/form_dialog.h"

class CMMDirSelectEditField;
class CMMTextEditField;
class CReportDest;
class QComboBox;
class QLineEdit;
class QPushButton;

// The folder `name` inside `parent`: the name is a new path component, whether or not the parent
// ends in a separator.
QString JoinDirectory(const QString& parent, const QString& name);
// Creates the folder and reports it (warning 3660 created, 3692 not created); true when created.
bool CreateDirectoryCommand(const QString& parent, const QString& name, QString* made = nullptr);

struct SConvertPair {
    QString source;
    QString target;
};

// What a conversion asks of the sample kind: make the target from the source; false with an
// error text when it failed. The sample folder registers it.
using FileConverter =
    std::function<bool(const QString& source, const QString& target, int setting, QString& error)>;
void SetFileConverter(FileConverter converter);
const FileConverter& GetFileConverter();

// Pairs each source with its sample file in `targetFolder`. `targetBusy` answers whether an open
// window holds the target and refuses to let go; `ask` answers 1 yes, 2 no, 3 cancel for a target
// that exists.
std::vector<SConvertPair> PairConversions(const QStringList& sources, const QString& targetFolder,
                                          const std::function<bool(const QString&)>& targetBusy,
                                          const std::function<int(const QString&)>& ask);
// Converts every pair and answers the result text: one line per file converted and one per file
// that failed, with its reason.
QString ConvertFiles(const std::vector<SConvertPair>& pairs, int setting,
                     const FileConverter& converter);

// Where a report or listing goes (kind 0: the destination the user chose in the selector).
struct SReportDestination {
    int kind = 0;
    QString file;
    int copies = 1;
    int flags[3] = {1, 0, 1};
    // The destination the user confirmed after choosing the files (screen, printer, or a file
    // of a format; a "*" in its name stands for each file's own); none when not asked.
    std::shared_ptr<const CReportDest> chosen;
};

// An exporter of files of one family kind: answers whether to go on with the next kind.
using FileExporter = std::function<bool(const QStringList& files, const SReportDestination&)>;

// What the batch commands ask of the report side. The report folder registers its
// implementation at start-up; until it does, the commands pick their files and stop there
// (report files are then reported as unreadable).
class CBatchReportServices {
public:
    virtual ~CBatchReportServices() = default;
    // The exporter the report side makes from a text identifier.
    virtual FileExporter MakeExporter(int textId) = 0;
    // Reads a report file into a report frame and shows it; false when the file holds no
    // section (unreadable, empty or missing).
    virtual bool OpenReportFile(const QString& path) = 0;
    // Opens the file as a sample and generates its selected reports; a file that is not a valid
    // sample is reported there.
    virtual void GenerateSampleReports(const QString& file, const SReportDestination& destination,
                                       bool single) = 0;
    // The list-files report of the instrument log.
    virtual void ListFiles(const QString& title, const QStringList& files,
                           const SReportDestination& destination) = 0;
    // The report-log dialog and, when it closes with OK, the audit-trail report from the start
    // chosen there.
    virtual void RunAuditTrail(const SReportDestination& destination) = 0;
};
void SetBatchReportServices(CBatchReportServices* services);
CBatchReportServices* GetBatchReportServices();

// Groups files by family kind (ascending kind, files in the order given); files of a kind
// without an exporter are left out. Calls the exporters in ascending kind and stops at the first
// that answers false.
void ExportByFamilyKind(const QStringList& files, const std::function<int(const QString&)>& kindOf,
                        const std::map<int, FileExporter>& exporters,
                        const SReportDestination& destination);

enum ECreateDirectoryControls : unsigned {
    kCreateDirectoryTemplate = 1383,
    kCtlParentFolder = 10016,
    kCtlNewFolderName = 10017,
};

// The folder-creation dialog: the parent folder (a folder field, checked as it is typed, with its
// browse button) and the new folder's name. OK is refused while the parent folder cannot be used;
// otherwise it creates the folder and reports it, and the dialog closes either way.
class CreateDirectoryDlg : public CMMFormDialog {
public:
    explicit CreateDirectoryDlg(const QString& parentFolder, QWidget* parent = nullptr);
    bool OnApply() override;
    // The controls, while the dialog is open.
    QLineEdit* ParentField() const;
    QLineEdit* NameField() const;
    CMMDirSelectEditField* ParentFolderField() const { return m_parentField; }
    QString Made() const { return m_made; }
    bool Created() const { return m_created; }

private:
    QString m_parentFolder;
    QString m_name;
    CMMDirSelectEditField* m_parentField;
    CMMTextEditField* m_nameField;
    QString m_made;
    bool m_created = false;
};

// The library manager: the file types kept in shell libraries. Every location is a plain folder
// on this system, so the list stays empty and its button does nothing.
class CLibraryManagerDlg : public QDialog {
public:
    explicit CLibraryManagerDlg(QWidget* parent = nullptr);
    QComboBox* Libraries() const { return m_libraries; }

private:
    QComboBox* m_libraries;
    QPushButton* m_manage;
};
