// The dialog through which the program asks for files. Most kinds of selection run Qt's own
// (non-native) file dialog with the program's filters, start folder, proposed name and checks;
// the kinds that list the data files of a folder with their description, date, state and family
// run the program's own form. Every location is a plain folder.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "desktop/records/attr_cache.h"
#include "desktop/records/file_attr.h"
#include "desktop/report/report_dest.h"
#include "desktop/shell/item_filter.h"
#include "desktop/shell/selector_settings.h"

struct CFileSelectorInfo;

class CMMBaseView;
class CMMDirSelectEditField;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QLabel;
class QVBoxLayout;

// The program's own selector form: folder field (1437), file-name field (1430), name field
// (1456), state filter (1433), list of the folder's data files (1435), destination file and the
// action button (2124).
class CFileSelectorForm : public QDialog {
public:
    CFileSelectorForm(SFileSelectorSettings& settings, CFileFilterList& filters,
                      const QString& folder, const QString& proposed, uint32_t statusMask,
                      QWidget* parent = nullptr);
    ~CFileSelectorForm() override;

    // The chosen files (full paths) once the form was confirmed.
    const QStringList& SelectedPaths() const { return m_selected; }
    QString CurrentFolder() const { return m_folder; }
    QString NameText() const { return m_nameText; }
    QString DestinationFile() const;
    int32_t SelectedStatus() const { return m_selectedStatus; }
    // Families left out of the listing: those of the states the mask does not accept.
    const SFileAttrFilterList& ExcludedFamilies() const { return m_excluded; }
    const SFileList& Entries() const { return m_entries; }

    QTreeWidget* List() const { return m_list; }
    QLineEdit* FileNameField() const { return m_fileNameField; }
    QLineEdit* DirectoryField() const { return m_dirField; }
    CMMDirSelectEditField* DirectorySelect() const { return m_dirSelect; }
    QComboBox* StatusCombo() const { return m_status; }
    QPushButton* ActionButton() const { return m_action; }
    // The combo some kinds show for the caller's own choice (entries the caller's; -1 until one
    // is chosen).
    QComboBox* Combo1449() const { return m_combo1449; }
    void SetCombo1449Items(const std::vector<std::pair<QString, int>>& items);
    int Combo1449Value() const { return m_combo1449Value; }

    // The location the form starts from and writes the user's state filter, sort order and
    // confirmed folder back to (none: a plain start).
    void AttachLocation(CFileSelectorInfo* location);

    void RefreshFileList();
    void FillFileList();
    void UpdateOkButton();
    void OnListSelectionChanged();
    virtual void OnListDoubleClick();
    void OnStatusChanged();
    // Takes the folder line's usable folder as the current one.
    void OnDirectoryFieldChanged();
    void OnFileNameFieldChanged();
    // The confirmation: false when the form stays open.
    bool OnOkRequested();
    void accept() override;

    // Ordering of two entries by list column (1 name, 2 description, 3 time, 4 state, 5 family,
    // 6 attribute 9 text); a negative column sorts descending.
    static bool CompareFileEntries(const SFileListEntry& a, const SFileListEntry& b, int column);

protected:
    // Lets a derived form see a name typed into the file-name field before it is taken.
    virtual bool AcceptTypedName(const QString& /*path*/) { return true; }
    QVBoxLayout* Layout() const { return m_layout; }
    // The action may go ahead with files listed and none selected.
    bool m_listActsOnAll = false;
    SFileSelectorSettings& m_settings;

private:
    bool ConfirmChoice();
    void AddFileListItem(const SFileListEntry& entry, int index);
    int ColumnKey(int column) const;
    void SortList();

    CFileFilterList& m_filters;
    QVBoxLayout* m_layout = nullptr;
    QString m_folder;
    QString m_fileName;
    QString m_nameText;
    QString m_pattern;
    QString m_choiceExt;
    uint32_t m_statusMask;
    int32_t m_selectedStatus = 0;
    SFileAttrFilterList m_excluded;
    SFileList m_entries;
    QStringList m_selected;
    std::vector<int> m_columnKeys;
    int m_sortColumn = 1;
    QString m_dirText;
    // The form's own fields live in a view of the form (the folder field is a form field).
    std::unique_ptr<CMMBaseView> m_fieldView;
    CMMDirSelectEditField* m_dirSelect = nullptr;
    QLineEdit* m_dirField = nullptr;
    QLineEdit* m_fileNameField = nullptr;
    QLineEdit* m_nameField = nullptr;
    QComboBox* m_status = nullptr;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_destination = nullptr;
    QPushButton* m_action = nullptr;
    QComboBox* m_combo1449 = nullptr;
    QLabel* m_combo1449Label = nullptr;
    int m_combo1449Value = -1;
    CFileSelectorInfo* m_location = nullptr;
};

// The program's folder selector (a folder-picking file selector) starting in `from`: the chosen
// folder, or an empty text when the user cancelled. The folder fields of every form browse here.
QString BrowseForFolder(const QString& from, QWidget* parent);

// Whether the folder of `path` may be used: always, unless the restricted-mode option flag is
// set; then only inside the program's folder or the signed-in account's data folder.
bool IsFolderAllowed(const QString& path);
// The folder a selection starts in: the given one when it exists and may be used, else (with a
// warning) the sample folder.
QString EnsureStartFolder(const QString& folder);
// Sets a location's folder; the shared empty location stays as it is.
void SetLocationDirectory(CFileSelectorInfo& location, const QString& folder);

class CFileSelector {
public:
    CFileSelector(SFileSelectorSettings settings, QString folder, QString proposed = QString(),
                  uint32_t statusMask = 0);
    virtual ~CFileSelector() = default;
    // Runs the selection; the chosen files (absolute paths), empty when cancelled.
    QStringList Select(QWidget* parent);
    // The dialog before it runs (tests drive it; callers may adjust it).
    std::function<void(QFileDialog&)> onShow;
    std::function<void(CFileSelectorForm&)> onShowForm;
    // The chosen file with the filter's extension added when the name has none (save only).
    static QString WithExtension(const QString& file, const QString& filter);

    // Filters by file-type number; the first call replaces the preset's filter.
    void AddFileType(int32_t type);
    void AddCombinedFilter(const QString& title);
    CFileFilterList& Filters() { return m_filterList; }
    const SFileSelectorSettings& Settings() const { return m_settings; }
    QString DestinationFile() const { return m_destination; }
    // Whether the last selection was closed with OK (also with nothing chosen).
    bool WasConfirmed() const { return m_confirmed; }
    // Where the report of the chosen files goes: the file stands for the choice ("*" for
    // several); settings that show a destination let the user confirm it in the destination
    // dialog after the choice.
    const CReportDest& ReportDestination() const { return m_reportDest; }
    void SetReportDestination(const CReportDest& dest) { m_reportDest = dest; }

    // The location the selection starts in and writes back to (not owned; may be none).
    void SetLocation(CFileSelectorInfo* location) { m_location = location; }
    CFileSelectorInfo* Location() const { return m_location; }
    // Files of a family become acceptable, or are left out, in the open dialog and the form.
    void AcceptFamily(const CStr& family);
    void ExcludeFamily(const CStr& family);
    // Leaves out every family of the file manager's table of the given kind (0: none).
    void ExcludeFamilyKind(int32_t kind);
    // Entries of the form's combo 1449 and the value chosen in it (-1: none).
    void SetCombo1449Items(std::vector<std::pair<QString, int>> items) {
        m_combo1449Items = std::move(items);
    }
    int Combo1449Value() const { return m_combo1449Value; }

    // Whether the file dialog asks the item filter about every file it would show (the open
    // dialogs of kinds 3 to 9 and 13).
    bool UsesItemFilter() const;
    // The item filter's view of this selector.
    SItemFilter MakeItemFilter() const;
    // The folders offered beside the file dialog: the sample folder first, then the parameter
    // and start folders, each once.
    static QStringList Places();
    // After a choice: the location follows the type of the chosen file.
    void FollowFileType(const QString& path);
    // The program's checks of a name accepted in the file dialog: false keeps the dialog open
    // (the user has been told why). Without `mustExist` a name gets the current type's extension
    // (`path` changes).
    // `currentFilter` is the type chosen in the dialog ("Title (*.A *.B)"; empty: the preset's).
    bool OnFileOk(QString& path, const QString& currentFilter = QString());
    // Whether the file's extension is one of the types offered.
    bool MatchesOfferedTypes(const QString& path) const;
    // The user chose another type ("Title (*.A *.B)") in the dialog.
    void OnTypeChange(QFileDialog& dialog, const QString& type);
    // A save dialog found that the chosen file exists: where the kind lets a file be replaced,
    // the user is asked (message 1502); otherwise it is refused with message 1503. False keeps
    // the file.
    bool OnOverwrite(const QString& path);
    // The dialog's checks take files of every state.
    void SetIgnoreStatus() { m_ignoreStatus = true; }

protected:
    // The form the kind runs in (the file-list selector brings its own).
    virtual std::unique_ptr<CFileSelectorForm> MakeForm(QWidget* parent);
    SFileSelectorSettings m_settings;
    QString m_folder;
    QString m_proposed;
    uint32_t m_statusMask;
    CFileFilterList m_filterList;
    bool m_filterListIsDefault = true;
    QString m_destination;
    bool m_useForm = false;
    CFileSelectorInfo* m_location = nullptr;
    SFileAttrFilterList m_accepted;
    SFileAttrFilterList m_excluded;
    std::vector<std::pair<QString, int>> m_combo1449Items;
    int m_combo1449Value = -1;
    bool m_ignoreStatus = false;
    bool m_confirmed = false;
    CReportDest m_reportDest;

private:
    // The destination dialog after a choice; false when the user cancelled it.
    bool ConfirmDestination(const QStringList& chosen, QWidget* parent);
};
