#include "desktop/core/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "linklib/unique_fd.h"

namespace {

constexpr size_t kSectionLimit = 32767;

// The file as lines of text. UTF-8 (with or without its mark) and UTF-16LE with its mark are read.
// Each line keeps the bytes it was read from, and a write puts back the bytes of every line it
// does not change: an entry of another part of the program whose bytes are not valid text (an
// older program's code page, a damaged byte) stays as it was instead of turning into U+FFFD.
// Lines that are new or changed are written in the file's own encoding (UTF-8 for a new file)
// with the file's own line break.
struct IniLine {
    std::u16string text;
    std::string raw;  // the bytes read, with the line break; empty for a new or changed line
    bool original = false;
};

struct IniLines {
    enum class Encoding { kUtf8, kUtf8Mark, kUtf16Mark };
    Encoding encoding = Encoding::kUtf8;
    bool crlf = true;
    std::vector<IniLine> lines;

    const std::u16string& operator[](size_t i) const { return lines[i].text; }
    size_t size() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    void Set(size_t i, std::u16string text) { lines[i] = IniLine{std::move(text), {}, false}; }
    void Insert(size_t at, std::u16string text) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     IniLine{std::move(text), {}, false});
    }
    void Push(std::u16string text) { lines.push_back(IniLine{std::move(text), {}, false}); }
};

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return QStringView(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QStringView(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

bool IsBlankChar(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string_view TrimView(std::u16string_view v) {
    while (!v.empty() && IsBlankChar(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlankChar(v.back())) v.remove_suffix(1);
    return v;
}

// What reading a settings file found.
enum class EReadResult {
    kRead,     // the file's lines
    kMissing,  // nothing at the path: every value has its default, a write makes the file
    kFailed,   // something there that cannot be read (a folder, a read error): values have their
               // defaults, and no write may replace what could not be read
};

// The whole file as bytes. Read with the system's calls: a stream read that fails part-way
// reports its failure by an exception, which no caller of the profile functions expects.
EReadResult ReadBytes(const std::string& path, std::string& bytes) {
    const CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return errno == ENOENT ? EReadResult::kMissing : EReadResult::kFailed;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return EReadResult::kFailed;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return EReadResult::kFailed;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return EReadResult::kRead;
}

bool ReadFile(const std::string& path, IniLines& out, EReadResult* result = nullptr) {
    std::string bytes;
    const EReadResult read = ReadBytes(path, bytes);
    if (result) *result = read;
    if (read != EReadResult::kRead) return false;
    bool sawBreak = false;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        out.encoding = IniLines::Encoding::kUtf16Mark;
        size_t start = 2;
        while (start < bytes.size()) {
            std::u16string line;
            size_t i = start;
            bool ended = false;
            for (; i + 1 < bytes.size(); i += 2) {
                const char16_t c = char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
                if (c == u'\n') {
                    i += 2;
                    ended = true;
                    break;
                }
                line.push_back(c);
            }
            if (!ended) i = bytes.size();  // an odd last byte stays with the last line
            if (ended && !sawBreak) {
                sawBreak = true;
                out.crlf = !line.empty() && line.back() == u'\r';
            }
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            out.lines.push_back(IniLine{std::move(line), bytes.substr(start, i - start), true});
            start = i;
        }
        return true;
    }
    size_t start = 0;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        out.encoding = IniLines::Encoding::kUtf8Mark;
        start = 3;
    }
    while (start < bytes.size()) {
        const size_t nl = bytes.find('\n', start);
        const size_t next = nl == std::string::npos ? bytes.size() : nl + 1;
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        if (nl != std::string::npos && !sawBreak) {
            sawBreak = true;
            out.crlf = end > start && bytes[end - 1] == '\r';
        }
        if (end > start && bytes[end - 1] == '\r') --end;
        std::u16string line =
            CStr::FromUtf8(std::string_view(bytes).substr(start, end - start)).Text();
        out.lines.push_back(IniLine{std::move(line), bytes.substr(start, next - start), true});
        start = next;
    }
    return true;
}

// The file as a write starts from it: false when something is there that could not be read, so
// that the write does not replace it with the one entry it was to change.
bool ReadForWrite(const std::string& path, IniLines& out) {
    EReadResult result = EReadResult::kRead;
    ReadFile(path, out, &result);
    return result != EReadResult::kFailed;
}

void Encode(const IniLines& ini, std::u16string_view text, std::string& data) {
    if (ini.encoding == IniLines::Encoding::kUtf16Mark) {
        for (char16_t c : text) {
            data.push_back(char(c & 0xFF));
            data.push_back(char(c >> 8));
        }
    } else {
        data += CStr(text).ToUtf8();
    }
}

bool WriteFile(const std::string& path, const IniLines& ini) {
    std::string data;
    if (ini.encoding == IniLines::Encoding::kUtf8Mark) data = "\xEF\xBB\xBF";
    if (ini.encoding == IniLines::Encoding::kUtf16Mark) data = "\xFF\xFE";
    const std::u16string_view lineBreak = ini.crlf ? u"\r\n" : u"\n";
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const IniLine& line = ini.lines[i];
        if (!line.original) {
            Encode(ini, line.text, data);
            Encode(ini, lineBreak, data);
            continue;
        }
        // A UTF-16 file cut to an odd length ends in half a code unit: written in front of
        // anything more, it would put every later character one byte out of step.
        const bool strayByte = ini.encoding == IniLines::Encoding::kUtf16Mark &&
                               line.raw.size() % 2 != 0 && i + 1 < ini.lines.size();
        data.append(line.raw, 0, line.raw.size() - (strayByte ? 1 : 0));
        // The file's last line may have had no line break; a line after it needs one.
        const bool ended = ini.encoding == IniLines::Encoding::kUtf16Mark
                               ? line.raw.size() >= 2 && line.raw.size() % 2 == 0 &&
                                     line.raw[line.raw.size() - 2] == '\n' && line.raw.back() == 0
                               : !line.raw.empty() && line.raw.back() == '\n';
        if (!ended && i + 1 < ini.lines.size()) Encode(ini, lineBreak, data);
    }
    std::string temp = path + ".tmp~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The new file keeps the old one's permissions.
    auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status))
        std::filesystem::permissions(temp, status.permissions(), ec);
    ec.clear();
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// A section header's name, or false when the line is not one.
bool SectionOf(const std::u16string& line, std::u16string_view& name) {
    std::u16string_view v = TrimView(line);
    if (v.empty() || v.front() != u'[') return false;
    v.remove_prefix(1);
    size_t close = v.find(u']');
    name = TrimView(close == std::u16string_view::npos ? v : v.substr(0, close));
    return true;
}

bool IsComment(std::u16string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == u';' || trimmed.front() == u'#');
}

// Splits an entry line into key and value; false for blank lines, comments and lines without '='.
bool EntryOf(const std::u16string& line, std::u16string_view& key, std::u16string_view& value) {
    std::u16string_view v = TrimView(line);
    if (v.empty() || IsComment(v)) return false;
    size_t eq = v.find(u'=');
    if (eq == std::u16string_view::npos) return false;
    key = TrimView(v.substr(0, eq));
    value = TrimView(v.substr(eq + 1));
    return true;
}

// [first, end) line range of a section's body; false when the section is absent. The first
// section of that name counts, as with the profile functions.
bool FindSection(const IniLines& ini, std::u16string_view section, size_t& header, size_t& end) {
    for (size_t i = 0; i < ini.size(); ++i) {
        std::u16string_view name;
        if (SectionOf(ini[i], name) && EqualNoCase(name, section)) {
            header = i;
            end = i + 1;
            while (end < ini.size() && !SectionOf(ini[end], name)) ++end;
            return true;
        }
    }
    return false;
}

bool FindValue(const IniLines& ini, std::u16string_view section, std::u16string_view key,
               std::u16string& value) {
    size_t header, end;
    if (!FindSection(ini, section, header, end)) return false;
    for (size_t i = header + 1; i < end; ++i) {
        std::u16string_view k, v;
        if (EntryOf(ini[i], k, v) && EqualNoCase(k, key)) {
            // A value in matching quotes is given without them.
            if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            value.assign(v);
            return true;
        }
    }
    return false;
}

bool HasLineBreak(std::u16string_view text) {
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// Whether the text survives the trip through UTF-8 (an unpaired surrogate would come back as
// another character).
bool IsWholeUtf16(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) return false;
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
    }
    return true;
}

// A name is written only when reading finds it again under the same name: no line break, no
// blank at either end (reading trims them), nothing that reading takes for something else.
bool ValidSectionName(const CStr& name) {
    std::u16string_view v = name.View();
    return !v.empty() && TrimView(v).size() == v.size() && !HasLineBreak(v) &&
           v.find(u']') == std::u16string_view::npos && IsWholeUtf16(v);
}

bool ValidKey(const CStr& key) {
    std::u16string_view v = key.View();
    return !v.empty() && TrimView(v).size() == v.size() && !HasLineBreak(v) &&
           v.find(u'=') == std::u16string_view::npos && v.front() != u'[' && !IsComment(v) &&
           IsWholeUtf16(v);
}

// The stored form of a value, or false when no stored form reads back as the value (a line
// break would end the line and start another). Reading trims blanks and takes off one pair of
// matching quotes, so a value that would lose either is written in double quotes.
bool StoredValue(const CStr& value, std::u16string& stored) {
    std::u16string_view v = value.View();
    if (HasLineBreak(v) || !IsWholeUtf16(v)) return false;
    const bool quote =
        !v.empty() &&
        (IsBlankChar(v.front()) || IsBlankChar(v.back()) ||
         (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()));
    stored = quote ? u"\"" + std::u16string(v) + u"\"" : std::u16string(v);
    return true;
}

// An entry line of a whole section is written only when reading the section gives it back.
bool ValidEntry(const CStr& entry) {
    std::u16string_view v = entry.View();
    return !v.empty() && TrimView(v).size() == v.size() && !HasLineBreak(v) && v.front() != u'[' &&
           !IsComment(v) && IsWholeUtf16(v);
}

// Where a new line of a section goes: after its last non-blank line.
size_t InsertPoint(const IniLines& ini, size_t header, size_t end) {
    size_t at = end;
    while (at > header + 1 && TrimView(ini[at - 1]).empty()) --at;
    return at;
}

size_t AddSection(IniLines& ini, const CStr& section) {
    while (!ini.empty() && TrimView(ini.lines.back().text).empty()) ini.lines.pop_back();
    if (!ini.empty()) ini.Push(std::u16string());
    ini.Push(u"[" + section.Text() + u"]");
    return ini.size() - 1;
}

}  // namespace

CStr CProfileFile::SectionName(int index) {
    return CStr(index == kPublic ? u"public" : u"private");
}

CProfileFile::CProfileFile(const CStr& path) : m_path(path), m_existed(Exists()) {}

bool CProfileFile::Exists() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(m_path.ToUtf8(), ec);
}

bool CProfileFile::IsUnreadable() const {
    std::string bytes;
    return ReadBytes(m_path.ToUtf8(), bytes) == EReadResult::kFailed;
}

void CProfileFile::ReadInt(const CStr& section, const CStr& key, int32_t& out, int32_t def) const {
    IniLines ini;
    std::u16string value;
    if (!ReadFile(m_path.ToUtf8(), ini) || !FindValue(ini, section.View(), key.View(), value) ||
        value.empty()) {
        out = def;
        return;
    }
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) negative = value[i++] == u'-';
    int64_t n = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        n = n * 10 + (value[i] - u'0');
        if (n > int64_t(INT32_MAX) + 1) n = int64_t(INT32_MAX) + 1;  // saturate, never wrap
    }
    if (negative) n = -n;
    out = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

void CProfileFile::ReadString(const CStr& section, const CStr& key, CStr& out, int size,
                              const CStr& def) const {
    IniLines ini;
    std::u16string value;
    if (!ReadFile(m_path.ToUtf8(), ini) || !FindValue(ini, section.View(), key.View(), value))
        value = def.Text();
    if (size <= 0)
        value.clear();
    else if (value.size() > static_cast<size_t>(size - 1))
        value.resize(static_cast<size_t>(size - 1));
    out = CStr(std::move(value));
}

void CProfileFile::ReadDouble(const CStr& section, const CStr& key, double& out, double def) const {
    CStr text;
    ReadString(section, key, text, 64, CStr());
    if (text.IsEmpty()) {
        out = def;
        return;
    }
    std::istringstream in(text.GetAsciiPtr());
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v)) v = 0;
    out = v;
}

bool CProfileFile::WriteString(const CStr& section, const CStr& key, const CStr& value) {
    std::u16string stored;
    if (!ValidSectionName(section) || !ValidKey(key) || !StoredValue(value, stored)) return false;
    IniLines ini;
    if (!ReadForWrite(m_path.ToUtf8(), ini)) return false;
    size_t header, end;
    if (!FindSection(ini, section.View(), header, end)) {
        AddSection(ini, section);
        ini.Push(key.Text() + u"=" + stored);
        return WriteFile(m_path.ToUtf8(), ini);
    }
    for (size_t i = header + 1; i < end; ++i) {
        std::u16string_view k, v;
        if (EntryOf(ini[i], k, v) && EqualNoCase(k, key.View())) {
            ini.Set(i, std::u16string(k) + u"=" + stored);
            return WriteFile(m_path.ToUtf8(), ini);
        }
    }
    ini.Insert(InsertPoint(ini, header, end), key.Text() + u"=" + stored);
    return WriteFile(m_path.ToUtf8(), ini);
}

bool CProfileFile::WriteInt(const CStr& section, const CStr& key, int32_t value) {
    return WriteString(section, key, CStr::FromUtf8(std::to_string(value)));
}

namespace {

// The entries of the section as the profile functions give them: trimmed, without blank lines and
// comments, within the size of the list they fill.
std::vector<CStr> SectionEntries(const IniLines& ini, const CStr& section) {
    std::vector<CStr> out;
    size_t header, end;
    if (!FindSection(ini, section.View(), header, end)) return out;
    size_t used = 1;  // the closing terminator of the list
    for (size_t i = header + 1; i < end; ++i) {
        std::u16string_view v = TrimView(ini[i]);
        if (v.empty() || IsComment(v)) continue;
        if (used + v.size() + 1 > kSectionLimit) break;
        used += v.size() + 1;
        out.emplace_back(v);
    }
    return out;
}

// Replaces the section's content in memory (the section is added when missing). Comments and
// blank lines of the old content go with it, as the profile functions do.
void ReplaceSection(IniLines& ini, const CStr& section, const std::vector<CStr>& entries) {
    size_t header, end;
    if (!FindSection(ini, section.View(), header, end)) {
        header = AddSection(ini, section);
        end = ini.size();
    }
    std::vector<IniLine> body;
    body.reserve(entries.size());
    for (const CStr& e : entries) body.push_back(IniLine{e.Text(), {}, false});
    size_t keepBlank = InsertPoint(ini, header, end);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(keepBlank));
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(header + 1), body.begin(),
                     body.end());
}

}  // namespace

std::vector<CStr> CProfileFile::ReadSection(const CStr& section) const {
    IniLines ini;
    if (!ReadFile(m_path.ToUtf8(), ini)) return {};
    return SectionEntries(ini, section);
}

bool CProfileFile::WriteSection(const CStr& section, const std::vector<CStr>& entries) {
    if (!ValidSectionName(section)) return false;
    for (const CStr& e : entries)
        if (!ValidEntry(e)) return false;
    IniLines ini;
    if (!ReadForWrite(m_path.ToUtf8(), ini)) return false;
    ReplaceSection(ini, section, entries);
    return WriteFile(m_path.ToUtf8(), ini);
}

bool CProfileFile::ClearSection(const CStr& section) {
    return WriteSection(section, {});
}

bool CProfileFile::SwapSections(const CStr& a, const CStr& b) {
    // Both sections change in one write of the whole file, which replaces the old one at once:
    // whenever the program stops, the file holds either both sections as they were or both
    // swapped, never one section twice.
    if (!ValidSectionName(a) || !ValidSectionName(b)) return false;
    IniLines ini;
    if (!ReadForWrite(m_path.ToUtf8(), ini)) return false;
    const std::vector<CStr> contentA = SectionEntries(ini, a);
    const std::vector<CStr> contentB = SectionEntries(ini, b);
    ReplaceSection(ini, a, contentB);
    ReplaceSection(ini, b, contentA);
    return WriteFile(m_path.ToUtf8(), ini);
}
