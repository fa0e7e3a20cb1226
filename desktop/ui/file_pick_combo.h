#pragma once
// Combo boxes that name another file: every file of the right type from the type's folders,
// filtered by family and file attributes, with a browse entry at the end that opens the file
// selector and keeps the chosen file's name in the record.
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/ui/list_fields.h"

// A listed file: its full path, the text shown for it and the family that wrote it.
struct SListedFile {
    QString path;
    QString display;
    QString family;
};

// What the combos need of the file subsystem (listing with cached attributes, folder times, the
// file selector). The default lists plain folders and runs a Qt file dialog.
class IFilePickSource {
public:
    virtual ~IFilePickSource() = default;
    virtual std::vector<SListedFile> ListFiles(const QString& folder, const QString& pattern);
    virtual QString CachedAttribute(const QString& path, int attributeId);
    virtual qint64 FolderWriteTime(const QString& folder);
    // The chosen file, or an empty text when the user cancelled.
    virtual QString BrowseForFile(const QString& startFolder, const QString& pattern,
                                  bool mustExist);
};
IFilePickSource& DefaultFilePickSource();

class CFileManager;

// The file subsystem's source: the file manager lists the folders through their attribute caches,
// so each file shows its cached description (attribute 4, the base name when it has none) and
// family, and attributes are read from the cache without opening the files.
class CFileManagerPickSource : public IFilePickSource {
public:
    explicit CFileManagerPickSource(CFileManager& manager) : m_manager(manager) {}
    std::vector<SListedFile> ListFiles(const QString& folder, const QString& pattern) override;
    QString CachedAttribute(const QString& path, int attributeId) override;

private:
    CFileManager& m_manager;
};

// May create a file chosen in the browse dialog that does not exist yet.
class CComboBrowseCreate {
public:
    virtual ~CComboBrowseCreate() = default;
    virtual bool CanCreate() { return false; }
    virtual bool Create(const QString&) { return false; }
};

class CComboAddBrowseCtrl : public CMMComboBoxField {
public:
    CComboAddBrowseCtrl(unsigned id, QString* boundName, const std::vector<QString>& folders,
                        const QString& pattern, IFilePickSource* source = nullptr);

    bool Attach(CMMBaseView* view) override;
    void Refresh() override { Refill(true); }
    bool OnSelectionChanged() override;
    void OnEditChange() override;
    void OnDropDown() override { Refill(true); }
    QString GetItemText(int index) override;

    virtual bool TrySelectedFile(QString& fileSpec);
    virtual void UpdateList() { AddBrowseEntry(); }

    void SetFileName(const QString& name);
    bool GetSelectedFile(QString& fileSpec) { return SelectedFile(fileSpec, true); }
    void AddAttributeFilter(int attributeId, const QString& value, bool mustEqual);
    void AddAttributeFilterNumber(int attributeId, int value) {
        AddAttributeFilter(attributeId, QString::number(value), true);
    }
    void SetShowBrowseEntry(bool on) { m_showBrowse = on; }
    void SetCreateStrategy(std::shared_ptr<CComboBrowseCreate> s) { m_create = std::move(s); }
    virtual void Refill(bool force);
    void HandleBrowseEntry(int attributeId);
    bool FoldersChanged();
    const std::vector<QString>& Paths() const { return m_paths; }
    const QString& BrowseCaption() const { return m_browseCaption; }

protected:
    virtual void FillFiles() {}
    void AddBrowseEntry();
    bool PassesFilters(const QString& path);
    bool SelectedFile(QString& fileSpec, bool fallback);
    int AddFileItem(const QString& text, const QString& path, bool select);

    std::vector<QString> m_paths;
    // While a list is filled: told of each file item added; true selects it.
    std::function<bool(const QString&)> m_onItem;
    QString* m_bound;
    QString m_browseCaption;
    QString m_pattern;
    int m_remembered = -1;
    std::map<QString, qint64> m_folders;
    std::shared_ptr<CComboBrowseCreate> m_create = std::make_shared<CComboBrowseCreate>();
    bool m_showBrowse = true;
    struct SFilter {
        bool mustEqual;
        QString value;
        int attributeId;
    };
    std::vector<SFilter> m_filters;
    IFilePickSource* m_source;
    bool m_inBrowse = false;
};

class CFileSelectComboField : public CComboAddBrowseCtrl {
public:
    CFileSelectComboField(unsigned id, std::vector<QString> folders, QString* boundName,
                          const QString& pattern, bool listBoundName, const QString& family,
                          IFilePickSource* source = nullptr)
        : CComboAddBrowseCtrl(id, boundName, std::move(folders), pattern, source),
          m_listBound(listBoundName),
          m_family(family) {}
    void SetEmptyEntry(const QString& text) {
        m_emptyEntry = true;
        m_emptyText = text;
    }
    bool TrySelectedFile(QString& fileSpec) override { return SelectedFile(fileSpec, false); }
    void UpdateList() override { Refill(false); }
    void Refill(bool force) override;
    virtual bool AcceptFile(const QString&) { return true; }
    // An acceptance test supplied by the caller (the method wizard's adsorptive check).
    std::function<bool(const QString&)> acceptFile;

protected:
    void FillFiles() override;
    bool m_listBound;
    QString m_family;
    bool m_emptyEntry = false;
    QString m_emptyText;
    // Files are listed by their names rather than by their descriptions.
    bool m_listFileNames = false;
};

// Method files ("*.MTH"), starting with the default method.
class CMethodCombo : public CFileSelectComboField {
public:
    CMethodCombo(unsigned id, QString* boundName, std::vector<QString> folders,
                 const QString& defaultMethodPath, const QString& family,
                 IFilePickSource* source = nullptr)
        : CFileSelectComboField(id, std::move(folders), boundName, QStringLiteral("*.MTH"), true,
                                family, source),
          m_defaultPath(defaultMethodPath) {
        // A method's description is the ID template of the samples made from it ("$" unless the
        // user set one), which tells one method from another no better than nothing: the list
        // names the method files.
        m_listFileNames = true;
    }

protected:
    void FillFiles() override;

private:
    QString m_defaultPath;
};
