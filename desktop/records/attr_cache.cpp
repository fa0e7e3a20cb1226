/*
 * Keeps the attributes of one folder's files in memory and in an SQLite database inside that
 * folder, so that a listing need not open each file. ListFiles reloads the database if the
 * folder's write time has changed, then Scan compares the files with the known write times, opens
 * the new or changed ones, stores their attributes and filters the result. The connection is held
 * just for one operation through a scope object, and writes run in transactions. Two maps describe
 * the entries, one by file name and one by native name pointing into the first, and they have to
 * be changed together.
 */
#include "desktop/records/attr_cache.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"

namespace fs = std::filesystem;

namespace {

// The key allows one row per file and attribute, so WriteEntry deletes a file's old rows before it
// inserts the new ones.
const char* const kCreateAttributes =
    "CREATE TABLE Attributes (FileName VARCHAR NOT NULL, AttributeID INTEGER, Value VARCHAR,   "
    "PRIMARY KEY(FileName, AttributeID))";
// The time stamp is part of the key, so the table itself would accept two rows for one file.
// WriteLastModified deletes first to prevent that; a second row would make the join in kLoad
// return each attribute twice.
const char* const kCreateLastModified =
    "CREATE TABLE LastModified (FileName VARCHAR NOT NULL, TimeStamp INTEGER,  PRIMARY "
    "KEY(FileName, TimeStamp))";
// A file that is in only one of the tables does not appear in the join. The sorting is needed by
// Load, which takes neighbouring rows of one name as one file.
const char* const kLoad =
    "SELECT Attributes.FileName, Attributes.AttributeID, Attributes.Value, "
    "LastModified.TimeStamp FROM Attributes, LastModified WHERE Attributes.FileName = "
    "LastModified.FileName ORDER BY Attributes.FileName;";
const char* const kTableTest = "SELECT name FROM sqlite_master where type='table' AND name=?";
const char* const kDeleteAttributes = "DELETE FROM Attributes WHERE FileName = ?";
const char* const kInsertAttribute =
    "INSERT INTO Attributes (FileName, AttributeID , Value) VALUES (?, ?, ?)";
const char* const kDeleteLastModified = "DELETE FROM LastModified where FileName=?";
const char* const kInsertLastModified =
    "INSERT INTO LastModified (FileName, TimeStamp) VALUES (?, ?)";

// Attribute 5 is never taken from the database.
constexpr int kIgnoredAttribute = 5;
// Steps that meet a busy database are tried again this often (each waits the busy timeout).
constexpr int kBusyRetries = 10;
// Ask whether to go on after this many files read in one scan.
constexpr int kFilesPerQuestion = 100;

int g_busyTimeoutMs = CFAttrCache::kBusyTimeoutMs;
// Null until a source is set; GetAttribute then answers with an empty text for files that do not
// exist.
CFAttrCache::FrameAttributeFn g_frameAttribute = nullptr;

// Errors that say the file is no database at all; only these justify deleting it.
bool IsPermanentDatabaseError(int code) {
    // Extended codes keep the primary code in the low byte: 267 is a special form of
    // SQLITE_CORRUPT, and 267 & 0xFF gives 11, the plain code.
    int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// SQLite wants the length in bytes, so three UTF-16 units are passed as 6. SQLITE_TRANSIENT makes
// it copy the text, which lets callers pass a temporary such as the result of ToStoredName.
void BindText(sqlite3_stmt* st, int index, const CStr& text) {
    sqlite3_bind_text16(st, index, text.GetString(),
                        static_cast<int>(text.Text().size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

// The text has to be fetched before its length, because the first call converts the value to
// UTF-16 and the second then reports the size of that form. NULL and empty values both give an
// empty text.
CStr ColumnText(sqlite3_stmt* st, int column) {
    const void* p = sqlite3_column_text16(st, column);
    int bytes = sqlite3_column_bytes16(st, column);
    if (!p || bytes <= 0) return CStr();
    return CStr(std::u16string(static_cast<const char16_t*>(p), static_cast<size_t>(bytes) / 2));
}

// A prepared statement, finalised when it goes.
struct SStatement {
    SStatement() = default;
    // A copy would finalise the same statement a second time.
    SStatement(const SStatement&) = delete;
    SStatement& operator=(const SStatement&) = delete;
    ~SStatement() {
        if (st) sqlite3_finalize(st);
    }
    sqlite3_stmt* st = nullptr;
};

// An open folder, closed when it goes.
struct SDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, SDirCloser>;

// Reads the number at the start of a text, after blanks or tabs: " 12 ready" gives 12, and a text
// that starts otherwise gives 0. The limit in the loop stops after six significant digits, so a
// long run of digits cannot overflow v.
uint16_t StatusNumber(const CStr& text) {
    const auto& t = text.Text();
    size_t i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
    if (i == t.size() || t[i] < u'0' || t[i] > u'9') return 0;
    unsigned long v = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && v < 100000) v = v * 10 + (t[i++] - u'0');
    return static_cast<uint16_t>(v);
}

CStr UpperCopy(const CStr& s) {
    CStr c = s;
    c.MakeUpper();
    return c;
}

}  // namespace

void SSqliteCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

// Apostrophes are stored as asterisks: a'b.smp becomes a*b.smp. Whatever reads or writes a
// FileName column has to go through this pair of functions, or the rows will not be found.
CStr ToStoredName(const CStr& name) {
    std::u16string t = name.Text();
    for (auto& c : t)
        if (c == u'\'') c = u'*';
    return CStr(t);
}

CStr FromStoredName(const CStr& stored) {
    std::u16string t = stored.Text();
    for (auto& c : t)
        if (c == u'*') c = u'\'';
    return CStr(t);
}

void CFAttrCache::SetFrameAttributeSource(FrameAttributeFn fn) {
    g_frameAttribute = fn;
}

// Takes effect the next time a connection is opened.
void SetAttrCacheBusyTimeout(int ms) {
    g_busyTimeoutMs = ms;
}

// Holds the database connection for one operation and closes it at the end, so that other
// program instances can use the folder between operations.
class CFAttrCache::CScope {
public:
    // Opens the connection and makes whichever table is missing. Scopes must not be nested: they
    // share the cache's one connection, and opening or leaving the inner one closes it for the
    // outer one.
    explicit CScope(CFAttrCache& cache) : m_cache(cache) {
        if (!cache.Open()) return;
        bool attributes = cache.TableExists("Attributes");
        bool lastModified = cache.TableExists("LastModified");
        if (attributes && lastModified) return;
        // CreateTables works on a connection of its own and closes it, hence the second Open. If
        // either step fails the connection is closed, and Ok then says false.
        if (!cache.CreateTables(!attributes, !lastModified) || !cache.Open()) cache.Close();
    }
    ~CScope() { m_cache.Close(); }
    bool Ok() const { return m_cache.m_db != nullptr; }

private:
    CFAttrCache& m_cache;
};

// A transaction on the open connection: rolled back when it goes without a commit.
class CFAttrCache::CTransaction {
public:
    // The caller chooses the kind of transaction through the BEGIN text. If it cannot be started,
    // IsOpen is false and the destructor has nothing to roll back.
    CTransaction(CFAttrCache& cache, const char* begin) : m_cache(cache) {
        m_open = cache.Exec(begin, true);
    }
    ~CTransaction() {
        if (m_open) m_cache.Exec("ROLLBACK", true);
    }
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    bool IsOpen() const { return m_open; }
    bool Commit() {
        if (!m_open) return false;
        // Cleared before the COMMIT so that the destructor does not roll back a second time. A
        // COMMIT that fails, for example on a busy database, can leave the transaction open, so it
        // is rolled back here.
        m_open = false;
        if (m_cache.Exec("COMMIT", true)) return true;
        m_cache.Exec("ROLLBACK", true);
        return false;
    }

private:
    CFAttrCache& m_cache;
    bool m_open = false;
};

namespace {
// Shared by all caches of the program. The constructor resets it before its first attempt and
// reads it afterwards to judge what went wrong.
int g_lastSqliteError = SQLITE_OK;
}

CFAttrCache::CFAttrCache(CFileManager* owner, const CFileSpec& folder,
                         const SFileAttrFilterList& families)
    : m_owner(owner), m_families(families) {
    m_database.SetDirectory(folder.GetFolder());
    m_database.SetFileName(CStr(kDatabaseName));
    // Without the folder no database can be made. The cache then stays unusable: Scan returns 5
    // and the setters do nothing.
    if (!m_database.DirectoryExists()) {
        m_usable = 0;
        return;
    }
    g_lastSqliteError = SQLITE_OK;
    {
        // The inner block closes the connection before Load opens its own and before the file may
        // be removed.
        CScope scope(*this);
        if (!scope.Ok()) m_usable = 0;
    }
    if (m_usable) {
        m_usable = Load() == 0 ? 1 : 0;
    } else if (IsPermanentDatabaseError(g_lastSqliteError)) {
        // Only a file that is not a database is thrown away; a busy or unreadable database may
        // be fine for the next program that tries.
        m_database.RemoveFile();
    }
}

CFAttrCache::~CFAttrCache() {
    Close();
}

// Compares the folder texts exactly, so another spelling of the same folder counts as a different
// one.
bool CFAttrCache::IsSameFolder(const CFileSpec& fileSpec) const {
    return fileSpec.GetFolder().Text() == m_database.GetFolder().Text();
}

CFileSpec CFAttrCache::FileSpecOf(const CStr& name) const {
    CFileSpec fileSpec = m_database;
    fileSpec.SetFileName(name);
    return fileSpec;
}

// Asks the connection for its latest error, so it has to run before another SQLite call and before
// Close. Without a connection the message carries no reason.
void CFAttrCache::ReportError(bool toNote) {
    CStr text = m_db ? CStr(static_cast<const char16_t*>(sqlite3_errmsg16(m_db.get()))) : CStr();
    CStr message(LoadFormat(2492) % m_database.GetFullPath().ToWide() % text.ToWide());
    if (toNote)
        RecordsLog::PostNoteOnce(message);
    else
        RecordsLog::Log(message);
}

bool CFAttrCache::Open() {
    Close();
    sqlite3* db = nullptr;
    // Creates the database file if there is none; the tables are added later by the scope.
    int rc = sqlite3_open_v2(m_database.Native().c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned at once: SQLite gives one back even when the open fails.
    m_db.reset(db);
    if (rc != SQLITE_OK) {
        g_lastSqliteError = m_db ? sqlite3_extended_errcode(m_db.get()) : rc;
        ReportError(true);
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db.get(), g_busyTimeoutMs);
    // TRUNCATE empties the journal file where the default would delete it, so later transactions
    // do not keep adding and removing an entry in the folder whose write time Load compares. With
    // synchronous OFF SQLite does not wait for the disk: quicker, but a power failure can damage
    // the database. Opening may leave the file unread, so a file that is no database can first
    // show itself here.
    if (!Exec("PRAGMA journal_mode = TRUNCATE", true) || !Exec("PRAGMA synchronous = OFF", true)) {
        Close();
        return false;
    }
    return true;
}

void CFAttrCache::Close() {
    m_db.reset();
}

// OK, ROW and DONE all count as success. For anything else the extended code is kept for the
// constructor, whether or not the error is reported.
bool CFAttrCache::CheckResult(int result, bool report) {
    if (!m_db) return false;
    if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE) return true;
    g_lastSqliteError = sqlite3_extended_errcode(m_db.get());
    if (report) ReportError(false);
    return false;
}

bool CFAttrCache::Exec(const char* sql, bool report) {
    if (!m_db) return false;
    return CheckResult(sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr), report);
}

// A statement has to be reset before it is stepped again; its bound values survive that. There are
// at most 11 steps, the first and ten repeats, so with a timeout of 100 ms a locked database can
// hold the caller for about 1.1 seconds.
int CFAttrCache::StepWithRetry(sqlite3_stmt* statement) {
    if (!m_db || !statement) return SQLITE_ERROR;
    int rc = sqlite3_step(statement);
    for (int i = 0; rc == SQLITE_BUSY && i < kBusyRetries; ++i) {
        sqlite3_reset(statement);
        rc = sqlite3_step(statement);
    }
    return rc;
}

// A query that fails also gives false, with its code kept. The name is bound without a copy, so it
// has to outlive the statement, as the literals passed by the scope do.
bool CFAttrCache::TableExists(const char* name) {
    SStatement st;
    if (sqlite3_prepare_v2(m_db.get(), kTableTest, -1, &st.st, nullptr) != SQLITE_OK) {
        g_lastSqliteError = sqlite3_extended_errcode(m_db.get());
        return false;
    }
    sqlite3_bind_text(st.st, 1, name, -1, SQLITE_STATIC);
    int rc = StepWithRetry(st.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        g_lastSqliteError = sqlite3_extended_errcode(m_db.get());
    return rc == SQLITE_ROW;
}

// Replaces an open connection and leaves none behind, so the caller has to open again. The tables
// are made one by one; if the second fails, the next scope finds the first in place and makes only
// the other.
bool CFAttrCache::CreateTables(bool needAttributes, bool needLastModified) {
    if (!Open()) return false;
    bool ok = true;
    if (needAttributes) ok = Exec(kCreateAttributes, true);
    if (ok && needLastModified) ok = Exec(kCreateLastModified, true);
    Close();
    return ok;
}

// Replaces the entries in memory by those of the database. Returns 0 on success or if nothing had
// to be done, and 5 if the database cannot be opened or queried.
int CFAttrCache::Load() {
    int64_t folderTime = m_database.GetDirectoryWriteTime();
    // A folder's write time changes when files are added, removed or renamed, not when one is
    // rewritten in place; Scan finds those by their own times. The time is recorded by Scan and
    // not here, so loading in the constructor does not spare the first listing its own load.
    if (folderTime == m_folderTime) return 0;
    // Both maps are emptied together, because the second holds pointers into the first. If loading
    // fails after this point they stay empty, and the next scan reads the files themselves.
    m_entries.clear();
    m_byNativeName.clear();
    ++m_stats.loads;
    CScope scope(*this);
    if (!scope.Ok()) return 5;
    // Declared after the scope and so finalised before the connection closes.
    SStatement st;
    if (!CheckResult(sqlite3_prepare_v2(m_db.get(), kLoad, -1, &st.st, nullptr), true)) return 5;
    std::vector<SFAttrCacheEntry> vanished;
    SFAttrCacheEntry current;
    bool currentExists = false;
    bool started = false;
    // Ends the group of rows that belong to one file: an existing file goes into memory, a
    // vanished one onto the list for deletion.
    auto finish = [&]() {
        if (!started || current.m_fileName.IsEmpty()) return;
        if (currentExists)
            PutEntry(current);
        else
            vanished.push_back(current);
    };
    int rc;
    while ((rc = StepWithRetry(st.st)) == SQLITE_ROW) {
        CStr name = FromStoredName(ColumnText(st.st, 0));
        int number = sqlite3_column_int(st.st, 1);
        if (number == kIgnoredAttribute) continue;
        // For the rows a/1, a/2, b/1 the third one ends the group of a and starts that of b. No
        // row follows b, so finish is called once more after the loop.
        if (!started || name.Text() != current.m_fileName.Text()) {
            finish();
            started = true;
            current = SFAttrCacheEntry();
            current.m_fileName = name;
            currentExists = FileSpecOf(name).FileExists();
            // The stored time is taken and not the file's present one; the difference is what
            // tells Scan that a file has changed since.
            if (currentExists) current.m_lastWriteTime = sqlite3_column_int64(st.st, 3);
        }
        if (number >= 0 && number <= 0xFFFF)
            current.m_group.SetAttribute(static_cast<uint16_t>(number), ColumnText(st.st, 2));
    }
    CheckResult(rc, true);
    finish();
    // Done only after the query has run to its end, so no rows are deleted from under it.
    for (const auto& v : vanished) RemoveEntry(v);
    return 0;
}

// Deletes the attribute rows alone. The row left in LastModified brings nothing back, as the join
// finds no partner for it, and WriteLastModified removes it if the name is used again.
void CFAttrCache::RemoveEntry(const SFAttrCacheEntry& entry) {
    if (!m_db) return;
    CTransaction transaction(*this, "BEGIN TRANSACTION");
    if (!transaction.IsOpen()) return;
    SStatement st;
    bool ok =
        CheckResult(sqlite3_prepare_v2(m_db.get(), kDeleteAttributes, -1, &st.st, nullptr), true);
    if (ok) {
        BindText(st.st, 1, ToStoredName(entry.m_fileName));
        ok = CheckResult(StepWithRetry(st.st), true);
    }
    if (ok) transaction.Commit();
}

// Runs inside the transaction of WriteEntry, so the time and the attributes are stored together or
// not at all. The time is read from the file at this moment, not taken from the entry.
bool CFAttrCache::WriteLastModified(const CStr& storedName, const CFileSpec& file) {
    SStatement del;
    if (sqlite3_prepare_v2(m_db.get(), kDeleteLastModified, -1, &del.st, nullptr) != SQLITE_OK)
        return false;
    BindText(del.st, 1, storedName);
    if (!CheckResult(StepWithRetry(del.st), true)) return false;
    SStatement ins;
    if (sqlite3_prepare_v2(m_db.get(), kInsertLastModified, -1, &ins.st, nullptr) != SQLITE_OK)
        return false;
    BindText(ins.st, 1, storedName);
    sqlite3_bind_int64(ins.st, 2, file.GetLastWriteTime());
    return CheckResult(StepWithRetry(ins.st), true);
}

// Needs an open connection, so callers hold a scope. The file's rows are replaced as a whole, and
// memory is updated only after the commit.
bool CFAttrCache::WriteEntry(const SFAttrCacheEntry& entry) {
    if (!m_db) return false;
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not
    // halfway through the changes.
    CTransaction transaction(*this, "BEGIN IMMEDIATE TRANSACTION");
    if (!transaction.IsOpen()) return false;
    CStr stored = ToStoredName(entry.m_fileName);
    // Every early return rolls the transaction back.
    {
        SStatement del;
        if (!CheckResult(sqlite3_prepare_v2(m_db.get(), kDeleteAttributes, -1, &del.st, nullptr),
                         true))
            return false;
        BindText(del.st, 1, stored);
        if (!CheckResult(StepWithRetry(del.st), true)) return false;
    }
    {
        SStatement ins;
        if (!CheckResult(sqlite3_prepare_v2(m_db.get(), kInsertAttribute, -1, &ins.st, nullptr),
                         true))
            return false;
        // The name is bound once for all rows, because sqlite3_reset keeps bound values; only the
        // number and the value change in the loop.
        BindText(ins.st, 1, stored);
        for (size_t i = 0; i < entry.m_group.GetCount(); ++i) {
            sqlite3_bind_int(ins.st, 2, entry.m_group.GetNumberAt(i));
            BindText(ins.st, 3, entry.m_group.GetValueAt(i));
            if (!CheckResult(StepWithRetry(ins.st), true)) return false;
            sqlite3_reset(ins.st);
        }
    }
    if (!WriteLastModified(stored, FileSpecOf(entry.m_fileName))) return false;
    if (!transaction.Commit()) return false;
    PutEntry(entry);
    ++m_stats.entriesWritten;
    return true;
}

// Returns 1 if the folder is gone and otherwise the result of Scan. The result of Load is not
// needed: after a failure the maps are empty and Scan reads the files again.
int CFAttrCache::ListFiles(SFileList& files, const SFileAttrFilterList& filtersA,
                           const SFileAttrFilterList& filtersB) {
    if (!m_database.DirectoryExists()) return 1;
    Load();
    return Scan(files, filtersA, filtersB);
}

int CFAttrCache::Scan(SFileList& files, const SFileAttrFilterList& filtersA,
                      const SFileAttrFilterList& filtersB) {
    if (!m_usable) return 5;
    // The connection is opened only when a file has to be written: a listing of a folder that
    // did not change touches no database.
    std::unique_ptr<CScope> scope;
    // A scope that failed to open is kept, so the attempt is not repeated for each file. The
    // listing then goes on from memory without storing anything.
    auto needScope = [&]() {
        if (!scope) scope = std::make_unique<CScope>(*this);
        return scope->Ok();
    };
    std::string folder = m_database.NativeFolder();
    DirHandle dir(opendir(folder.c_str()));
    int filesRead = 0;
    if (dir) {
        while (dirent* de = readdir(dir.get())) {
            // A quick test only. Some file systems do not fill in d_type, and a link to a folder
            // is not marked as one; the stat below follows links and catches both.
            if (de->d_type == DT_DIR) continue;
            if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
            if (std::strcmp(de->d_name, "QVXDIR.DB3") == 0 ||
                std::strcmp(de->d_name, "CACHE.QVX") == 0)
                continue;
            // One stat relative to the open folder: an unchanged file costs no more than that.
            struct stat st;
            if (fstatat(dirfd(dir.get()), de->d_name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
            // Whole seconds. The value is compared with times that came from GetLastWriteTime by
            // way of the database, so both have to use the same unit, or each load would make
            // every file look changed.
            int64_t writeTime = static_cast<int64_t>(st.st_mtime);
            auto known = m_byNativeName.find(de->d_name);
            if (known != m_byNativeName.end() && known->second->m_lastWriteTime == writeTime)
                continue;
            CStr name = CStr::FromUtf8(de->d_name);
            CFileSpec fileSpec = FileSpecOf(name);
            // The name must survive the round trip (no backslash or drive letter) and name a
            // file with a stem and an extension.
            if (fileSpec.GetFileName().Text() != name.Text() || !fileSpec.FileExists()) continue;
            // The counter holds files read since the last question. With a limit of 100 the
            // question comes when 101 have been read and another is due. Any answer but 0 ends the
            // scan, and the listing is made from what is known so far; files not reached are still
            // unknown and come up in the next scan.
            if (filesRead > kFilesPerQuestion) {
                filesRead = 0;
                if (RecordsLog::AskYesNoId(1395) != 0) break;
            }
            if (!m_owner) continue;
            CSubsetFile* file = nullptr;
            {
                // A damaged file is left out of the listing without a word: the listing serves
                // another command, and the file says what is wrong when it is opened itself.
                RecordsLog::CQuietFileErrors quiet;
                file = m_owner->OpenFile(nullptr, fileSpec, kAccessNoCache, true, kOpenReadOnly);
            }
            // The manager's last error is never cleared by a success: an old 13 must not
            // keep every later file out of the listing, so only the result counts.
            if (!file) continue;
            ++filesRead;
            ++m_stats.filesOpened;
            SFAttrCacheEntry entry;
            entry.m_fileName = name;
            // This is the time from before the file was opened, so a change made during the
            // reading still shows up as a difference next time.
            entry.m_lastWriteTime = writeTime;
            entry.m_group = file->GetAttributeGroup();
            entry.m_readFlag = 1;
            // The entry is in memory before the database is tried, so the file is listed even if
            // writing fails.
            PutEntry(entry);
            m_owner->CloseFile(nullptr, file);
            if (needScope()) WriteEntry(entry);
        }
        dir.reset();
    }
    // The connection is closed before the folder's time is taken. Files that the database work
    // itself added to the folder are then covered by that time and cause no reload.
    scope.reset();
    m_folderTime = m_database.GetDirectoryWriteTime();
    BuildFileList(files, filtersA, filtersB);
    return 0;
}

// An entry that matches filtersB is left out; of the rest, those matching filtersA or one of the
// cache's families are taken. If both of those lists are empty, nothing is listed.
void CFAttrCache::BuildFileList(SFileList& files, const SFileAttrFilterList& filtersA,
                                const SFileAttrFilterList& filtersB) const {
    files.clear();
    files.reserve(m_entries.size());
    CStr previousUpper;
    bool any = false;
    for (const auto& [name, entry] : m_entries) {
        const CFAttrGroup& g = entry.m_group;
        if (!filtersB.empty() && !g.MatchesNone(filtersB, false)) continue;
        bool family = !m_families.empty() && !g.MatchesNone(m_families, true);
        bool take = (!filtersA.empty() && !g.MatchesNone(filtersA, true)) || family;
        if (!take) continue;
        CStr upper = UpperCopy(name);
        // Of names that differ only in case the first is kept. Only the last name taken is
        // compared, so this relies on the map's order putting such names side by side.
        if (any && upper.Text() == previousUpper.Text()) continue;
        previousUpper = upper;
        any = true;
        SFileListEntry f;
        f.m_fileName = name;
        f.m_description = g.GetAttribute(kAttrDescription);
        f.m_family = g.GetAttribute(kAttrFamily);
        f.m_attribute9 = g.GetAttribute(9);
        f.m_lastWriteTime = entry.m_lastWriteTime;
        f.m_status = StatusNumber(g.GetAttribute(kAttrState));
        files.push_back(std::move(f));
    }
}

// The lookup uses the file name alone and ignores the folder, so the caller has to be sure that
// the file belongs here; IsSameFolder tells. For an unknown file the list is left as it was.
void CFAttrCache::GetAttributes(const CFileSpec& fileSpec, SFileAttrFilterList& list) const {
    auto it = m_entries.find(fileSpec.GetFileName());
    if (it != m_entries.end()) list = it->second.m_group.GetAll();
}

// An existing file is answered from memory, with an empty text if it is not known there. A path
// without a file goes to the registered source, if there is one.
CStr CFAttrCache::GetAttribute(const CFileSpec& fileSpec, uint16_t number) const {
    if (fileSpec.FileExists()) {
        auto it = m_entries.find(fileSpec.GetFileName());
        return it == m_entries.end() ? CStr() : it->second.m_group.GetAttribute(number);
    }
    return g_frameAttribute ? g_frameAttribute(fileSpec.GetFullPath(), number) : CStr();
}

// Returns a reference into the map, or to one shared empty entry. It holds only until the entries
// are next cleared by Load.
const SFAttrCacheEntry& CFAttrCache::GetEntry(const CFileSpec& fileSpec) const {
    static const SFAttrCacheEntry empty;
    auto it = m_entries.find(fileSpec.GetFileName());
    return it == m_entries.end() ? empty : it->second;
}

void CFAttrCache::SetAttributes(const CFileSpec& fileSpec, const SFileAttrFilterList& filters) {
    if (!m_usable) return;
    CScope scope(*this);
    // The database has to open before anything changes, so a failure at this point leaves memory
    // as it was. After that memory is updated first and keeps the new values even if the write
    // fails.
    if (!scope.Ok()) return;
    auto it = m_entries.find(fileSpec.GetFileName());
    SFAttrCacheEntry entry;
    if (it != m_entries.end()) {
        entry = it->second;
    } else {
        entry.m_fileName = fileSpec.GetFileName();
    }
    entry.m_group.SetAll(filters);
    PutEntry(entry);
    WriteEntry(entry);
}

void CFAttrCache::SetAttribute(const CFileSpec& fileSpec, const SFileAttrFilter& filter) {
    SetAttributes(fileSpec, SFileAttrFilterList{filter});
}

// Stores a file's whole attribute group with its write time. A new file enters memory at once; a
// known one changes there only through WriteEntry after a commit, so a failed write leaves its old
// entry in place.
void CFAttrCache::SetFileEntry(const CFileSpec& fileSpec, const CFAttrGroup& group,
                               int64_t lastWriteTime) {
    if (!m_usable) return;
    CScope scope(*this);
    if (!scope.Ok()) return;
    auto it = m_entries.find(fileSpec.GetFileName());
    SFAttrCacheEntry entry;
    if (it == m_entries.end()) {
        entry.m_fileName = fileSpec.GetFileName();
        entry.m_lastWriteTime = lastWriteTime;
        entry.m_group = group;
        PutEntry(entry);
    } else {
        // Working on a copy keeps the entry's remaining fields and leaves the map untouched until
        // the write succeeds.
        entry = it->second;
        entry.m_group = group;
        entry.m_lastWriteTime = lastWriteTime;
    }
    WriteEntry(entry);
}

// All additions to the maps go through here. Assigning to an existing entry keeps its node, so the
// native-name index needs a new pointer only when an entry is inserted.
void CFAttrCache::PutEntry(const SFAttrCacheEntry& entry) {
    auto [it, inserted] = m_entries.insert_or_assign(entry.m_fileName, entry);
    // Map nodes do not move: the index keeps pointing at the entry.
    if (inserted) m_byNativeName[entry.m_fileName.ToUtf8()] = &it->second;
}
