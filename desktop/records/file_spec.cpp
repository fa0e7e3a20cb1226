/*
 * Splits a path into directory, stem and extension, puts it together again, and asks the file
 * system about the result. Text given to a setter passes through Normalise, is cut up by the
 * Extract functions and ends in Compose, which rebuilds the full path, folder and file name from
 * the three parts. Comparisons and pattern matches use the text alone, while the existence, write
 * and time queries call stat on the native path. A stored path is read in a tagged or an older
 * fixed form and goes through SetPath like one typed in.
 */
#include "desktop/records/file_spec.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "desktop/records/records_log.h"

namespace fs = std::filesystem;

namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// "a//b///c" becomes "a/b/c". A leading double slash shrinks too, so Normalise has to note a
// network path before this runs.
std::u16string CollapseSlashes(const std::u16string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (c == u'/' && !out.empty() && out.back() == u'/') continue;
        out.push_back(c);
    }
    return out;
}

bool HasWild(const std::u16string& s) {
    return s.find(u'*') != std::u16string::npos || s.find(u'?') != std::u16string::npos;
}

// Text without a slash is returned whole, and text ending in a slash gives an empty name.
std::u16string LastElement(const std::u16string& s) {
    auto pos = s.rfind(u'/');
    return pos == std::u16string::npos ? s : s.substr(pos + 1);
}

std::u16string Upper(const CStr& s) {
    CStr copy = s;
    copy.MakeUpper();
    return copy.Text();
}

// A failure of a file-system query goes to the log only, with the path quoted the way a path's
// stream output quotes it ("&" escapes "&" and the double quote).
void LogFsError(const std::string& path) {
    std::u16string quoted = u"\"";
    CStr text = CStr::FromUtf8(path);
    for (char16_t c : text.Text()) {
        if (c == u'"' || c == u'&') quoted.push_back(u'&');
        quoted.push_back(c);
    }
    quoted.push_back(u'"');
    RecordsLog::Log(CStr(LoadFormat(2719) % CStr(quoted).ToWide()));
}

// Follows symbolic links, so a link counts as what it points to. On failure errno is left for the
// caller to examine.
bool StatPath(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

const CFileSpec& CFileSpec::Empty() {
    static const CFileSpec empty;
    return empty;
}

CFileSpec::CFileSpec(const CFileSpec& other)
    : CBaseDataContainer(other),
      NMeta::IsDataContainer(other),
      m_fullPath(other.m_fullPath),
      m_drive(other.m_drive),
      m_directory(other.m_directory),
      m_stem(other.m_stem),
      m_extension(other.m_extension),
      m_folder(other.m_folder),
      m_fileName(other.m_fileName),
      m_network(other.m_network) {}

CFileSpec& CFileSpec::operator=(const CFileSpec& other) {
    if (this != &other) {
        m_fullPath = other.m_fullPath;
        m_drive = other.m_drive;
        m_directory = other.m_directory;
        m_stem = other.m_stem;
        m_extension = other.m_extension;
        m_folder = other.m_folder;
        m_fileName = other.m_fileName;
        m_network = other.m_network;
    }
    return *this;
}

namespace {

bool HasDriveLetter(const std::u16string& t) {
    return t.size() >= 2 && t[1] == u':' &&
           ((t[0] >= u'A' && t[0] <= u'Z') || (t[0] >= u'a' && t[0] <= u'z'));
}

bool IsWindowsForm(const std::u16string& t) {
    return HasDriveLetter(t) || (t.size() > 2 && t[0] == u'\\' && t[1] == u'\\');
}

// A path as an older file stored it. What this program stores is a POSIX path; a stored path
// with backslashes and without any slash was written on Windows, relative ("..\x.smp") or
// rooted ("\data\x.smp"), and has its backslashes turned into slashes.
CStr FromStoredPath(const CStr& text) {
    std::u16string t = text.Text();
    // One slash anywhere marks a POSIX path, in which a backslash belongs to a name, so such text
    // stays unchanged.
    if (t.find(u'/') == std::u16string::npos)
        for (auto& c : t)
            if (c == u'\\') c = u'/';
    return CStr(t);
}

}  // namespace

// Trims white space at both ends, turns Windows separators into slashes and drops a drive letter:
// "C:\data\x.smp" becomes "/data/x.smp". Text that begins with two slashes after the conversion
// sets network to 1. Blank text gives an empty result.
CStr CFileSpec::Normalise(const CStr& text, int& network) {
    network = 0;
    std::u16string t = text.Text();
    size_t b = 0, e = t.size();
    while (b < e && IsSpace(t[b])) ++b;
    while (e > b && IsSpace(t[e - 1])) --e;
    t = t.substr(b, e - b);
    if (t.empty()) return CStr();
    // A backslash is a character of a name here. Only a path in the Windows form that older
    // versions stored (a drive letter, or a network path) has backslashes for separators;
    // a path read from a stored record is converted by FromStoredPath first.
    if (IsWindowsForm(t))
        for (auto& c : t)
            if (c == u'\\') c = u'/';
    if (t.size() > 2 && t[0] == u'/' && t[1] == u'/') network = 1;
    // The drive letter has no meaning here.
    if (HasDriveLetter(t)) t.erase(0, 2);
    return CStr(t);
}

// Cuts at the last dot only: "/d/a.b.smp" gives "a.b". The names "." and ".." are kept whole, and
// a path ending in a slash has no stem.
CStr CFileSpec::ExtractStem(const CStr& text) {
    const auto& t = text.Text();
    if (t.empty() || t.back() == u'/') return CStr();
    std::u16string name = LastElement(t);
    if (name == u"." || name == u"..") return CStr(name);
    auto pos = name.rfind(u'.');
    if (pos == std::u16string::npos) return CStr(name);
    return CStr(name.substr(0, pos));
}

// The result includes its dot: "/d/a.b.smp" gives ".smp". A name that ends in a dot has no
// extension.
CStr CFileSpec::ExtractExtension(const CStr& text) {
    const auto& t = text.Text();
    if (t.empty() || t.back() == u'/') return CStr();
    std::u16string name = LastElement(t);
    if (name == u"." || name == u"..") return CStr();
    auto pos = name.rfind(u'.');
    if (pos == std::u16string::npos) return CStr();
    std::u16string ext = name.substr(pos);
    if (ext == u".") return CStr();
    return CStr(ext);
}

// The result ends in exactly one slash, which lets Compose append the file name directly. Empty
// text or text with wildcards gives the root "/".
CStr CFileSpec::ExtractDirectory(const CStr& folderText) {
    const std::u16string& t = folderText.Text();
    std::u16string dir;
    if (!t.empty() && !HasWild(t)) {
        dir = CollapseSlashes(t);
        if (dir.back() != u'/') dir.push_back(u'/');
    }
    if (dir.empty()) dir.assign(1, u'/');
    return CStr(dir);
}

void CFileSpec::SetFolder(const CStr& folderText) {
    int network = 0;
    CStr n = Normalise(folderText, network);
    m_network = network;
    if (n.IsEmpty()) {
        m_directory.Empty();
    } else {
        std::u16string t = n.Text();
        if (HasWild(t)) {
            std::u16string name = (ExtractStem(n) + ExtractExtension(n)).Text();
            if (!name.empty()) {
                auto pos = t.rfind(name);
                if (pos != std::u16string::npos) t.erase(pos);
            }
        }
        m_directory = ExtractDirectory(CStr(t));
    }
    Compose();
}

void CFileSpec::Clear() {
    m_network = 0;
    m_fullPath.Empty();
    m_drive.Empty();
    m_directory.Empty();
    m_stem.Empty();
    m_extension.Empty();
    m_folder.Empty();
    m_fileName.Empty();
}

// Takes the name off the end and passes the rest to SetFolder: "/d/a.b.smp" gives directory "/d/",
// stem "a.b" and extension ".smp". A bare name leaves the directory empty, which ResolveRelative
// later takes as lying in the base folder.
void CFileSpec::SetPath(const CStr& path) {
    Clear();
    if (!path.IsEmpty()) {
        int network = 0;
        CStr n = Normalise(path, network);
        m_network = network;
        m_stem = ExtractStem(n);
        m_extension = ExtractExtension(n);
        std::u16string t = n.Text();
        // A path whose name ends in "." names that file: the name has no extension and keeps its
        // dot, so that the path composed again is the path given ("ref ." is not "ref ", nor
        // "..." "..") and a stored path reads back as it was written.
        const std::u16string last = LastElement(t);
        if (!last.empty() && last.back() == u'.' && last != u"." && last != u"..") {
            m_stem = CStr(last);
            m_extension.Empty();
        }
        std::u16string name = m_stem.Text() + m_extension.Text();
        if (!name.empty()) {
            // Searches from the end because a folder can bear the same name, as in "/a.smp/a.smp".
            auto pos = t.rfind(name);
            if (pos != std::u16string::npos) t.erase(pos);
        }
        if (t.empty())
            m_directory.Empty();
        else
            SetFolder(CStr(t));
    }
    Compose();
}

void CFileSpec::SetDirectory(const CStr& folder) {
    SetFolder(folder);
}

// Replaces stem and extension and keeps the directory. For "a.b.smp" the stem "a.b" is taken out
// first and the extension is read from the remaining ".smp". A folder part in the name is not
// taken over.
void CFileSpec::SetFileName(const CStr& name) {
    int network = 0;
    CStr n = Normalise(name, network);
    m_network = network;
    m_stem = ExtractStem(n);
    std::u16string rest = n.Text();
    if (!m_stem.IsEmpty()) {
        auto pos = rest.find(m_stem.Text());
        if (pos != std::u16string::npos) rest.erase(pos, m_stem.Text().size());
    }
    m_extension = ExtractExtension(CStr(rest));
    Compose();
}

// An extension in the text is dropped and the present one stays: "b.txt" on "/d/a.smp" gives
// "/d/b.smp".
void CFileSpec::SetStem(const CStr& stem) {
    int network = 0;
    CStr n = Normalise(stem, network);
    m_network = network;
    m_stem = ExtractStem(n);
    Compose();
}

void CFileSpec::SetExtension(const CStr& extension) {
    int network = 0;
    CStr n = Normalise(extension, network);
    m_network = network;
    // Accepts "smp", ".smp" and "*.smp" alike. Without the added dot, "smp" would be read as a
    // stem and the extension would come out empty.
    if (!n.IsEmpty() && n.FindChar(u'.') < 0) n = CStr(u".") + n;
    m_extension = ExtractExtension(n);
    Compose();
}

CStr CFileSpec::SetFileNameFromPath(const CStr& path) {
    int network = 0;
    CStr n = Normalise(path, network);
    SetFileName(CStr(LastElement(n.Text())));
    return m_fileName;
}

// Unlike SetStem, this takes the whole last name as the stem and keeps the present extension:
// "/x/a.smp" on a spec with ".bak" gives "a.smp.bak".
CStr CFileSpec::SetStemFromPath(const CStr& path) {
    int network = 0;
    CStr n = Normalise(path, network);
    m_network = network;
    m_stem = CStr(LastElement(n.Text()));
    Compose();
    return m_stem;
}

// Rebuilds the derived fields from directory, stem and extension. Code that changes one of those
// three must call it, or m_fullPath, m_folder and m_fileName keep their old values.
void CFileSpec::Compose() {
    m_drive.Empty();
    if (!m_directory.IsEmpty()) m_directory = CStr(CollapseSlashes(m_directory.Text()));
    m_fileName = m_stem + m_extension;
    m_fullPath = m_directory + m_fileName;
    m_folder = m_directory;
}

// An empty path becomes the base itself, and a bare name goes into the base's folder. Otherwise
// the folders are joined: "../x/a.smp" against "/d/e/b.smp" gives "/d/e/../x/", then "/d/x/a.smp".
void CFileSpec::ResolveRelative(const CFileSpec& base) {
    if (m_fullPath.IsEmpty()) {
        SetPath(base.m_fullPath);
        return;
    }
    if (m_directory.IsEmpty()) {
        SetPath(base.m_directory + m_fileName);
        return;
    }
    if (m_directory.GetAt(0) == u'/') return;  // already absolute
    fs::path joined = fs::path(base.m_directory.ToUtf8()) / fs::path(m_directory.ToUtf8());
    // Works on the text alone, so ".." is resolved without following symbolic links and the folder
    // need not exist.
    std::string folder = joined.lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    SetPath(CStr::FromUtf8(folder) + m_fileName);
}

// Keeps the stored path when its file exists, otherwise looks for the same file name in each
// folder in turn; the first hit replaces this spec. With no hit the spec stays unchanged.
bool CFileSpec::ResolveStored(const std::vector<CStr>& folders) {
    if (FileExists()) return true;
    for (const auto& f : folders) {
        CFileSpec candidate;
        candidate.SetDirectory(f);
        candidate.SetFileName(m_fileName);
        if (candidate.FileExists()) {
            *this = candidate;
            return true;
        }
    }
    return false;
}

CStr CFileSpec::GetExtensionWithoutDot() const {
    // The large count simply means the rest of the text.
    if (!m_extension.IsEmpty() && m_extension.GetAt(0) == u'.') return m_extension.Mid(1, 1 << 30);
    return m_extension;
}

// Shortens the path to at most n characters and keeps the file name if it fits.
// "/data/series/run/a.smp" has 22 characters; for n = 20 the head gets 20 - 4 - 5 = 11, which
// gives "/data/serie.../a.smp".
CStr CFileSpec::GetCompactPath(int n) const {
    if (n <= 0) return CStr();
    int len = m_fullPath.GetLength();
    if (len <= n) return m_fullPath;
    if (n <= 3) return CStr(u"...").Left(n);
    int nameLen = m_fileName.GetLength();
    // The name does not fit beside ".../", so only the last n - 3 characters of the path are
    // shown.
    if (nameLen + 4 > n) return CStr(u"...") + m_fullPath.Right(n - 3);
    int head = n - 4 - nameLen;
    return m_fullPath.Left(head) + CStr(u".../") + m_fileName;
}

// Compares exact text, with case. Two spellings of one file, such as a link and its target, are
// different here.
bool CFileSpec::IsEqual(const CFileSpec& other) const {
    return m_fullPath.Text() == other.m_fullPath.Text();
}

bool CFileSpec::operator<(const CFileSpec& other) const {
    return m_fullPath < other.m_fullPath;
}

bool CFileSpec::HasSameExtension(const CFileSpec& other) const {
    return Upper(m_extension) == Upper(other.m_extension);
}

// The pattern is read as a path, so it needs its dot: "*.smp" or "x.smp" asks for ".smp", while a
// bare "smp" is a stem without an extension.
bool CFileSpec::MatchesExtension(const CStr& pattern) const {
    return HasSameExtension(CFileSpec(pattern));
}

bool CFileSpec::MatchesPattern(const CFileSpec& pattern) const {
    return MatchPart(m_extension, pattern.m_extension) && MatchPart(m_stem, pattern.m_stem);
}

// Ignores case, and an empty text or pattern matches anything. With a star only the characters
// before it are compared: "ru*" accepts "RUN12" after two characters.
bool MatchPart(const CStr& text, const CStr& pattern) {
    if (text.IsEmpty() || pattern.IsEmpty()) return true;
    CStr p = pattern;
    while (p.Find(CStr(u"**")) >= 0) p.Replace(CStr(u"**"), CStr(u"*"));
    std::u16string t = Upper(text);
    std::u16string pu = Upper(p);
    auto k = pu.find(u'*');
    if (k == 0) return true;
    if (k == std::u16string::npos) return t == pu;
    for (size_t i = 0; i < k; ++i) {
        if (i >= t.size()) return true;
        if (t[i] != pu[i]) return false;
    }
    return true;
}

bool CFileSpec::HasWildcards() const {
    return m_fileName.FindChar(u'*') >= 0 || m_fullPath.FindChar(u'?') >= 0;
}

// Goes by the text alone and asks for an extension, so a file without one can pass FileExists and
// still not count as a full path here.
bool CFileSpec::IsFullPath() const {
    return !HasWildcards() && !m_directory.IsEmpty() && !m_stem.IsEmpty() &&
           !m_extension.IsEmpty() && m_directory.GetAt(0) == u'/';
}

bool CFileSpec::FileExists() const {
    // A spec without a directory is not looked up in the current folder; resolve it against a base
    // first.
    if (m_directory.IsEmpty() || m_stem.IsEmpty() || HasWildcards()) return false;
    std::string path = Native();
    struct stat st;
    // A file without an extension is a file like any other (the calibration's backup is one);
    // a folder's own name, which has none either, is not taken for a file.
    if (StatPath(path, st)) return !m_extension.IsEmpty() || !S_ISDIR(st.st_mode);
    // These two just mean that nothing is there. Other errors, such as a folder that may not be
    // searched, are logged, and the answer is still false.
    if (errno != ENOENT && errno != ENOTDIR) LogFsError(path);
    return false;
}

bool CFileSpec::DirectoryExists() const {
    if (m_directory.IsEmpty()) return false;
    std::string path = NativeFolder();
    struct stat st;
    if (StatPath(path, st)) return S_ISDIR(st.st_mode);
    if (errno != ENOENT && errno != ENOTDIR) LogFsError(path);
    return false;
}

// Decides from the text alone: an absolute or network path counts, whether or not it exists.
bool CFileSpec::DriveExists() const {
    return m_network != 0 || (!m_directory.IsEmpty() && m_directory.GetAt(0) == u'/');
}

// A missing file counts as writable when its folder exists. With trial set, an existing file is
// also opened to see whether this user may write it.
bool CFileSpec::CanWrite(bool trial) const {
    if (!DirectoryExists()) return false;
    if (!FileExists()) return true;
    struct stat st;
    // The write bits stand for the read-only attribute (access() would say yes to root).
    if (StatPath(Native(), st) && (st.st_mode & 0222) == 0) return false;
    if (trial) {
        // Append mode leaves the content as it is, and the file is known to exist, so the trial
        // does not create one.
        FILE* f = std::fopen(Native().c_str(), "ab");
        if (!f) return false;
        std::fclose(f);
    }
    return true;
}

// Makes the last folder only; its parent must exist already.
bool CFileSpec::MakeDirectory() const {
    if (DirectoryExists()) return true;
    std::error_code ec;
    bool made = fs::create_directory(NativeFolder(), ec);
    if (ec) {
        LogFsError(NativeFolder());
        return false;
    }
    return made;
}

// The result says that there was a file to remove. A removal that fails goes to the log and does
// not change it.
bool CFileSpec::RemoveFile() const {
    if (!FileExists()) return false;
    std::error_code ec;
    fs::remove(Native(), ec);
    if (ec) LogFsError(Native());
    return true;
}

int64_t CFileSpec::GetDirectoryWriteTime() const {
    if (m_directory.IsEmpty()) return 0;
    struct stat st;
    if (!StatPath(NativeFolder(), st)) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

// For a file its own time, for a folder the newest time among the files directly in it, in
// seconds; 0 when there is nothing to date.
int64_t CFileSpec::GetLastWriteTime() const {
    if (FileExists()) {
        struct stat st;
        if (!StatPath(Native(), st)) {
            LogFsError(Native());
            return 0;
        }
        return static_cast<int64_t>(st.st_mtime);
    }
    if (!DirectoryExists()) return 0;
    int64_t latest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(NativeFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        CFileSpec entry(CStr::FromUtf8(it->path().string()));
        // FileExists has just held for this entry, so the nested call takes the single-file branch
        // and does not go down into subfolders.
        if (entry.FileExists()) latest = std::max(latest, entry.GetLastWriteTime());
    }
    return latest;
}

// Creates an empty file with a unique name and points this spec at it. The file stays on disk, so
// the caller has to remove it. On failure the spec is unchanged.
bool CFileSpec::CreateTempFile(const CStr& folder, const CStr& prefix) {
    std::string dir;
    if (folder.IsEmpty()) {
        std::error_code ec;
        dir = fs::temp_directory_path(ec).string();
        if (ec || dir.empty()) return false;
    } else {
        dir = folder.ToUtf8();
    }
    std::string pre = prefix.IsEmpty() ? std::string("qvx") : prefix.ToUtf8();
    std::string templ = (fs::path(dir) / (pre + "XXXXXX")).string();
    // mkstemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a zero.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return false;
    ::close(fd);
    Clear();
    SetPath(CStr::FromUtf8(buf.data()));
    return true;
}

// Reads the tagged form that WriteData makes, or an older text field of 80. The path is set last,
// so a failed read returns 0 and leaves the spec as it was.
uint16_t CFileSpec::ReadData(CInStream& in) {
    CStr text;
    if (IsTaggedRecordNext(in)) {
        in.Skip(1);
        uint16_t version = 0;
        // Read only to step over it; the text that follows is read the same way for each version.
        in.Get(version);
        if (!text.Read(in)) return 0;
    } else {
        if (!text.ReadAscii(in, 80)) return 0;
    }
    if (!in.Ok()) return 0;
    SetPath(FromStoredPath(text));
    return 1;
}

// Only the full path is stored, because SetPath derives the other fields from it on reading. The
// order of tag, version and text must match ReadData.
uint16_t CFileSpec::WriteData(COutStream& out) const {
    out.PutU8(kRecordTag);
    out.PutU16(1);
    m_fullPath.Write(out);
    return 1;
}
