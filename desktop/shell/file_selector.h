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
#include "desktop/shell/selector_settings.h"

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
    QComboBox* StatusCombo() const { return m_status; }
    QPushButton* ActionButton() const { return m_action; }

    void RefreshFileList();
    void FillFileList();
    void UpdateOkButton();
    void OnListSelectionChanged();
    virtual void OnListDoubleClick();
    void OnStatusChanged();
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
    QLineEdit* m_dirField = nullptr;
    QLineEdit* m_fileNameField = nullptr;
    QLineEdit* m_nameField = nullptr;
    QComboBox* m_status = nullptr;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_destination = nullptr;
    QPushButton* m_action = nullptr;
};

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
};
