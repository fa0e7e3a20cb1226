// What a file selector is asked to do: the preset of each selector kind, the list of file-type
// filters it offers and the program's list of sample states it filters by.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

#include "desktop/core/str.h"

// The settings of one selection, made from a selector kind's preset and then adjusted.
struct SFileSelectorSettings {
    SFileSelectorSettings() = default;
    explicit SFileSelectorSettings(int32_t kind);

    int32_t kind = 1;
    uint32_t templateId = 0;
    QString title;
    QString buttonText;
    CStr destinationFile = CStr(u"*.RPT");
    CStr filter = CStr(u"*.*");
    bool showDestination = false;
    bool showFileNameField = false;
    bool showNameField = false;
    bool showStatusFilter = false;
    bool showDirectoryField = false;
    bool showCombo1449 = false;
    bool multipleSelection = false;
    bool mustExist = true;
    bool allowOverwrite = false;
    bool showExtraColumn1640 = false;
    bool showExtraColumn1641 = false;
    int32_t acceptAllFamilies = 0;
    // The file dialog's filters ("Title (*.A *.B)"), in order, and whether it asks for a name to
    // save under.
    QStringList filters;
    bool save = false;

    // Kinds 11 and 12 (and none) choose in the program's own form; the others in the file
    // dialog.
    bool UsesForm() const { return kind <= 0 || kind == 11 || kind == 12; }
};

// The filters a selector offers, in the order shown.
class CFileFilterList {
public:
    explicit CFileFilterList(const SFileSelectorSettings& settings);
    // Adds the pair unless an equal one (ignoring case) is listed.
    void AddFilter(const QString& title, const QString& pattern);
    // File-type numbers 1 to 57 only.
    void AddFileType(int32_t type);
    void AddAllFilesFilter();
    // With two or more filters: one filter of every pattern, first in the list.
    void AddCombinedFilter(const QString& title);
    void Clear() { m_filters.clear(); }
    bool Matches(const CStr& path) const;
    // Part 0 the title, 1 the pattern, 2 both; anything else empty.
    QString GetFilterText(size_t index, int part) const;
    QString FindTitleFor(const CStr& path) const;
    size_t Count() const { return m_filters.size(); }
    // As the file dialog takes them: "Title (*.A *.B)".
    QStringList DialogFilters() const;

    QString defaultPattern;

private:
    std::vector<std::pair<QString, QString>> m_filters;
};

// The program's list of sample states (value, title); 0 stands for every state.
struct SStatusRow {
    int32_t value;
    int text;
};
size_t LoadStatusList();
void ReloadStatusList(const std::vector<SStatusRow>& table);
// The program's own table, loaded at start.
const std::vector<SStatusRow>& ProgramStatusTable();
QString GetStatusTitle(int32_t value);
const std::vector<std::pair<int32_t, QString>>& StatusList();
