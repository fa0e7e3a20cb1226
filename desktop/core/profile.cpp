#include "desktop/core/profile.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

constexpr size_t kSectionLimit = 32767;

// The file as lines of text. UTF-8 (with or without its mark) and UTF-16LE with its mark are read;
// the file is always written back as UTF-8.
struct IniLines {
    std::vector<std::u16string> lines;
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

bool ReadFile(const std::string& path, IniLines& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    } else {
        size_t skip = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        text = CStr::FromUtf8(std::string_view(bytes).substr(skip)).Text();
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find(u'\n', start);
        size_t end = nl == std::u16string::npos ? text.size() : nl;
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        out.lines.push_back(std::move(line));
        if (nl == std::u16string::npos) break;
        start = nl + 1;
    }
    return true;
}

bool WriteFile(const std::string& path, const IniLines& ini) {
    std::string data;
    for (const auto& line : ini.lines) {
        data += CStr(line).ToUtf8();
        data += "\r\n";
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
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        std::u16string_view name;
        if (SectionOf(ini.lines[i], name) && EqualNoCase(name, section)) {
            header = i;
            end = i + 1;
            while (end < ini.lines.size() && !SectionOf(ini.lines[end], name)) ++end;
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
        if (EntryOf(ini.lines[i], k, v) && EqualNoCase(k, key)) {
            // A value in matching quotes is given without them.
            if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            value.assign(v);
            return true;
        }
    }
    return false;
}

bool ValidName(const CStr& name) {
    for (char16_t c : name.Text())
        if (c == u'\n' || c == u'\r') return false;
    return !name.IsBlank();
}

// Line breaks inside a value would end its line and start another (a different key, or a
// section); they become blanks.
std::u16string OneLine(const CStr& value) {
    std::u16string v = value.Text();
    for (char16_t& c : v)
        if (c == u'\n' || c == u'\r') c = u' ';
    return v;
}

// Where a new line of a section goes: after its last non-blank line.
size_t InsertPoint(const IniLines& ini, size_t header, size_t end) {
    size_t at = end;
    while (at > header + 1 && TrimView(ini.lines[at - 1]).empty()) --at;
    return at;
}

size_t AddSection(IniLines& ini, const CStr& section) {
    while (!ini.lines.empty() && TrimView(ini.lines.back()).empty()) ini.lines.pop_back();
    if (!ini.lines.empty()) ini.lines.emplace_back();
    ini.lines.push_back(u"[" + section.Text() + u"]");
    return ini.lines.size() - 1;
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
    if (!ValidName(section) || !ValidName(key) || key.Find(CStr(u"=")) >= 0) return false;
    IniLines ini;
    ReadFile(m_path.ToUtf8(), ini);
    std::u16string line = key.Text() + u"=" + OneLine(value);
    size_t header, end;
    if (!FindSection(ini, section.View(), header, end)) {
        AddSection(ini, section);
        ini.lines.push_back(line);
        return WriteFile(m_path.ToUtf8(), ini);
    }
    for (size_t i = header + 1; i < end; ++i) {
        std::u16string_view k, v;
        if (EntryOf(ini.lines[i], k, v) && EqualNoCase(k, key.View())) {
            ini.lines[i] = std::u16string(k) + u"=" + OneLine(value);
            return WriteFile(m_path.ToUtf8(), ini);
        }
    }
    size_t at = InsertPoint(ini, header, end);
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    return WriteFile(m_path.ToUtf8(), ini);
}

bool CProfileFile::WriteInt(const CStr& section, const CStr& key, int32_t value) {
    return WriteString(section, key, CStr::FromUtf8(std::to_string(value)));
}

std::vector<CStr> CProfileFile::ReadSection(const CStr& section) const {
    std::vector<CStr> out;
    IniLines ini;
    size_t header, end;
    if (!ReadFile(m_path.ToUtf8(), ini) || !FindSection(ini, section.View(), header, end))
        return out;
    size_t used = 1;  // the closing terminator of the list
    for (size_t i = header + 1; i < end; ++i) {
        std::u16string_view v = TrimView(ini.lines[i]);
        if (v.empty() || IsComment(v)) continue;
        if (used + v.size() + 1 > kSectionLimit) break;
        used += v.size() + 1;
        out.emplace_back(v);
    }
    return out;
}

bool CProfileFile::WriteSection(const CStr& section, const std::vector<CStr>& entries) {
    if (!ValidName(section)) return false;
    IniLines ini;
    ReadFile(m_path.ToUtf8(), ini);
    size_t header, end;
    if (!FindSection(ini, section.View(), header, end)) {
        header = AddSection(ini, section);
        end = ini.lines.size();
    }
    // Comments and blank lines of the old content go with it, as the profile functions do.
    std::vector<std::u16string> body;
    for (const CStr& e : entries) body.push_back(OneLine(e));
    size_t keepBlank = InsertPoint(ini, header, end);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(keepBlank));
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(header + 1), body.begin(),
                     body.end());
    return WriteFile(m_path.ToUtf8(), ini);
}

bool CProfileFile::ClearSection(const CStr& section) {
    return WriteSection(section, {});
}

bool CProfileFile::SwapSections(const CStr& a, const CStr& b) {
    std::vector<CStr> contentA = ReadSection(a);
    std::vector<CStr> contentB = ReadSection(b);
    bool ok = WriteSection(a, contentB);
    return WriteSection(b, contentA) && ok;
}
