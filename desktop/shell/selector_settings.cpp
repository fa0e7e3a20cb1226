/*
 * Turns a selector kind into the settings of one file selection, keeps the filters that selection
 * offers, and holds the table of status titles. The settings constructor copies a preset row and
 * then narrows it by the account option; CFileFilterList starts from the resulting filter and
 * grows through its Add methods. The status functions share one static list. It is filled from a
 * fallback table when a caller asks before anything was loaded, so a table passed to
 * ReloadStatusList beforehand takes precedence.
 */
#include "desktop/shell/selector_settings.h"

#include <QCollator>
#include <QFileInfo>

#include "desktop/records/file_spec.h"
#include "desktop/records/file_type.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/ui_env.h"

namespace {

// One bit per yes/no setting, so a preset row can combine them with | and the constructor can test
// them with &.
enum EOption : uint32_t {
    kDest = 1u << 0,
    kFileName = 1u << 1,
    kName = 1u << 2,
    kStatus = 1u << 3,
    kDir = 1u << 4,
    kCombo = 1u << 5,
    kMulti = 1u << 6,
    kMust = 1u << 7,
    kOverwrite = 1u << 8,
};

// One row of the preset table. title and button are text ids, with 0 for no text, and options is a
// combination of EOption bits.
struct SPreset {
    int32_t kind;
    uint32_t templateId;
    int title;
    int button;
    const char16_t* destination;
    const char16_t* filter;
    uint32_t options;
};

// The selector kinds and what each one shows and allows.
const SPreset kPresets[] = {
    {1, 0, 0, 2421, u"*.RPT", u"*.*", kMulti},
    {2, 0, 0, 2422, u"*.RPT", u"*.*", kOverwrite},
    {3, 1195, 1613, 2421, u"*.RPT", u"*.SMP", kFileName | kName | kStatus | kDir | kMulti},
    {4, 1225, 2662, 2421, u"*.RPT", u"*.STB", kFileName | kName | kDir | kMulti},
    {5, 1076, 1618, 2421, u"*.RPT", u"*.SMP", kDest | kFileName | kStatus | kDir | kMulti | kMust},
    {6, 1077, 2663, 2425, u"*.RPT", u"*.RPT", kDest | kFileName | kDir | kMulti | kMust},
    {7, 1076, 1603, 2425, u"*.RPT", u"*.SMP", kDest | kFileName | kStatus | kDir | kMulti | kMust},
    {8, 1077, 2663, 2425, u"*.RPT", u"*.RPT", kDest | kFileName | kDir | kMulti | kMust},
    {9, 1083, 1602, 2427, u"*.RPT", u"*.SMP",
     kDest | kFileName | kStatus | kDir | kCombo | kMulti | kMust},
    {10, 1079, 1601, 2430, u"*.MGD", u"*.SMP", kFileName | kDir | kCombo | kMulti | kMust},
    {11, 1090, 1603, 2425, u"*.RPT", u"*.SMP", kName | kStatus | kDir | kMulti},
    {12, 1090, 1603, 2425, u"*.RPT", u"*.SMP", kName | kStatus | kDir | kMulti},
    {13, 0, 3098, 1716, u"*.RPT", u"*.*", 0},
    {15, 1195, 2664, 2661, u"*.RPT", u"*.SMP", kFileName | kName | kStatus | kDir | kOverwrite},
    {16, 1225, 2665, 2661, u"*.RPT", u"*.STB", kFileName | kName | kDir | kOverwrite},
};

// Id 0 means no text here, so it gives an empty string without a lookup.
QString Text(int id) {
    return id == 0 ? QString() : UiText(id);
}

// Takes what follows the last dot: "*.SMP" gives "SMP" and "*.*" gives "*". For a joined pattern
// such as "*.SMP; *.RPT" it would see just "RPT", so callers split or skip those first.
QString ExtOf(const QString& pattern) {
    const int dot = pattern.lastIndexOf('.');
    return dot < 0 ? QString() : pattern.mid(dot + 1);
}

bool SameIgnoringCase(const QString& a, const QString& b) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a, b) == 0;
}

// The list is built on the first call and then shared by the status functions below.
std::vector<std::pair<int32_t, QString>>& List() {
    static std::vector<std::pair<int32_t, QString>> list;
    return list;
}

}  // namespace

// A kind without a row falls back to the first one. Asking for 14, for example, leaves kind at 1
// with that row's texts and flags, so callers should read the kind member and not the number they
// passed.
SFileSelectorSettings::SFileSelectorSettings(int32_t wanted) {
    const SPreset* row = &kPresets[0];
    for (const SPreset& p : kPresets) {
        if (p.kind == wanted) {
            row = &p;
            break;
        }
    }
    kind = row->kind;
    templateId = row->templateId;
    title = Text(row->title);
    buttonText = Text(row->button);
    destinationFile = CStr(row->destination);
    filter = CStr(row->filter);
    // The row decides these flags, whatever the member defaults say. Kind 1 carries just kMulti,
    // so mustExist becomes false here although a default-constructed object has it true.
    showDestination = (row->options & kDest) != 0;
    showFileNameField = (row->options & kFileName) != 0;
    showNameField = (row->options & kName) != 0;
    showStatusFilter = (row->options & kStatus) != 0;
    showDirectoryField = (row->options & kDir) != 0;
    showCombo1449 = (row->options & kCombo) != 0;
    multipleSelection = (row->options & kMulti) != 0;
    mustExist = (row->options & kMust) != 0;
    allowOverwrite = (row->options & kOverwrite) != 0;
    // This must follow the preset flags, because it overrides them: kind 16 gets allowOverwrite
    // from its row and loses it again here.
    if (IsOptionKeySet(kOptionAccountMode)) {
        // A user without full rights picks only existing files and replaces none.
        if (kind == 4 || kind == 16) {
            mustExist = CAccountInfo::Instance().IsRestrictedUser();
        }
        if (kind == 3 || kind == 4 || kind == 15 || kind == 16) {
            allowOverwrite = false;
        }
    }
    if (destinationFile.IsEmpty()) {
        destinationFile = CStr(u"*.RPT");
    }
    if (filter.IsEmpty()) {
        filter = CStr(u"*.*");
    }
}

// The list starts with one untitled filter, so a single further filter is enough for
// AddCombinedFilter to act.
CFileFilterList::CFileFilterList(const SFileSelectorSettings& settings) {
    AddFilter(QString(), settings.filter.ToQString());
}

// Title and pattern must both be equal for a pair to count as a duplicate; the same pattern under
// another title is added.
void CFileFilterList::AddFilter(const QString& title, const QString& pattern) {
    for (const auto& [t, p] : m_filters) {
        if (SameIgnoringCase(t, title) && SameIgnoringCase(p, pattern)) {
            return;
        }
    }
    m_filters.emplace_back(title, pattern);
}

void CFileFilterList::AddFileType(int32_t type) {
    if (type < 1 || type > 57) {
        return;
    }
    const SFileTypeInfo& row = CFileTypeData().FindByType(type);
    // A negative title id means the type has no title; the filter is then listed with its pattern
    // alone.
    AddFilter(row.title >= 0 ? UiText(row.title) : QString(),
              QString::fromStdU16String(row.pattern));
}

void CFileFilterList::AddAllFilesFilter() {
    AddFilter(UiText(1378), QStringLiteral("*.*"));
}

// With fewer than two filters a combined one would only repeat what is listed, so nothing is
// added.
void CFileFilterList::AddCombinedFilter(const QString& title) {
    if (m_filters.size() < 2) {
        return;
    }
    QStringList patterns;
    for (const auto& f : m_filters) {
        patterns << f.second;
    }
    // "*.SMP" and "*.RPT" become "*.SMP; *.RPT". Matches, FindTitleFor and DialogFilters look for
    // this exact "; " separator, so it has to change in all of them together.
    const QString joined = patterns.join(QStringLiteral("; "));
    for (const auto& [t, p] : m_filters) {
        if (SameIgnoringCase(t, title) && SameIgnoringCase(p, joined)) {
            return;
        }
    }
    m_filters.insert(m_filters.begin(), {title, joined});
}

// Compares the part after the last dot, so "a.b.rpt" is tested as "rpt". A "*" extension accepts
// every path, including one with no extension.
bool CFileFilterList::Matches(const CStr& path) const {
    const QString ext = QFileInfo(path.ToQString()).suffix();
    for (const auto& f : m_filters) {
        for (const QString& p : f.second.split(QStringLiteral("; "))) {
            const QString want = ExtOf(p);
            if (want == QStringLiteral("*") || want.compare(ext, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

QString CFileFilterList::GetFilterText(size_t index, int part) const {
    if (index >= m_filters.size()) {
        return QString();
    }
    const auto& f = m_filters[index];
    switch (part) {
        case 0:
            return f.first;
        case 1:
            return f.second;
        case 2:
            return f.first + f.second;
        default:
            return QString();
    }
}

// Combined filters are skipped because their title covers several types. "*" is not a wildcard
// here, so "*.*" does not supply a title for an ordinary file; the first filter with the same
// extension does.
QString CFileFilterList::FindTitleFor(const CStr& path) const {
    const QString ext = QFileInfo(path.ToQString()).suffix();
    for (const auto& f : m_filters) {
        if (!f.second.contains(QStringLiteral("; ")) &&
            ExtOf(f.second).compare(ext, Qt::CaseInsensitive) == 0) {
            return f.first;
        }
    }
    return QString();
}

QStringList CFileFilterList::DialogFilters() const {
    QStringList out;
    for (const auto& [title, pattern] : m_filters) {
        QString p = pattern;
        // Qt's file dialog separates patterns by spaces, so "*.SMP; *.RPT" becomes "*.SMP *.RPT".
        p.replace(QStringLiteral("; "), QStringLiteral(" "));
        out << (title.isEmpty() ? p : QStringLiteral("%1 (%2)").arg(title, p));
    }
    return out;
}

const std::vector<SStatusRow>& ProgramStatusTable() {
    static const std::vector<SStatusRow> table = {{0, 1505},  {1, 1506},  {2, 1507}, {4, 1508},
                                                  {32, 1510}, {64, 1511}, {8, 1509}};
    return table;
}

// Fills the list only when it is empty. Reloading with a table that yields no rows therefore
// brings the fallback back at the next call.
size_t LoadStatusList() {
    if (List().empty()) {
        static const std::vector<SStatusRow> fallback = {{0, 1505},  {1, 1506}, {16, 1514},
                                                         {2, 1507},  {4, 1508}, {32, 1510},
                                                         {64, 1511}, {8, 1509}};
        ReloadStatusList(fallback);
    }
    return List().size();
}

// Replaces the whole list. Titles are looked up now and stored as text, so they stay as they are
// until the next reload.
void ReloadStatusList(const std::vector<SStatusRow>& table) {
    List().clear();
    for (const SStatusRow& row : table) {
        // A value of -1 ends the table early; rows after it are ignored.
        if (row.value == -1) {
            break;
        }
        List().emplace_back(row.value, UiText(row.text));
    }
}

QString GetStatusTitle(int32_t value) {
    LoadStatusList();
    for (const auto& [v, title] : List()) {
        if (v == value) {
            return title;
        }
    }
    return QString();
}

// The reference is to the shared list itself, so a later ReloadStatusList changes it and
// invalidates iterators into it.
const std::vector<std::pair<int32_t, QString>>& StatusList() {
    LoadStatusList();
    return List();
}
