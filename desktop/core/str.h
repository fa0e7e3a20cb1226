// The desktop program's one string type. Text is held as UTF-16 code units (the form every stored
// file of the program uses); narrow text is the Windows-1252 code page that older files were
// written in. Comparison follows the collation of the current locale, not the code units.
#pragma once

#include <boost/format.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class QString;
class QLocale;

namespace qvx {
class CByteWriter;
class CByteReader;
}  // namespace qvx

// A wide format object: message texts are completed by feeding values with `%`. Error reporting is
// off, so too many or too few arguments never throw.
using CWideFormat = boost::wformat;

class CStr;

// Wide format of the text loaded by identifier (a missing text shows its identifier).
CWideFormat LoadFormat(unsigned int id);
// Wide format of the given text.
CWideFormat MakeFormat(const char16_t* text);
CWideFormat MakeFormat(const CStr& text);
// Whether the text holds only the directives message texts use ("%%", "%N%", and printf-style
// directives of the types diuoxXeEfFgGsc, also in "%|...|" brackets) with widths, precisions
// and argument numbers of at most two digits. MakeFormat shows any other text as it stands.
bool IsSafeFormatText(std::u16string_view text);

class CStr {
public:
    using Char = char16_t;

    CStr() = default;
    CStr(const CStr& other) = default;
    CStr(CStr&& other) noexcept = default;
    // A null pointer gives an empty string.
    explicit CStr(const char16_t* text) { AssignText(text); }
    explicit CStr(std::u16string text) : m_text(std::move(text)) {}
    explicit CStr(std::u16string_view text) : m_text(text) {}
    explicit CStr(const CWideFormat& format) { AssignFormat(format); }
    virtual ~CStr();

    CStr& operator=(const CStr& other) = default;
    CStr& operator=(CStr&& other) noexcept = default;
    CStr& operator=(const char16_t* text) { return AssignText(text); }

    static CStr CStrCopy(const CStr& other) { return other; }
    static CStr CStrFromText(const char16_t* text) { return CStr(text); }
    // The text with that identifier from the language table; empty when there is none.
    static CStr CStrFromResource(unsigned int id);
    static CStr CStrFromFormat(const CWideFormat& format) { return CStr(format); }

    // Conversions at the edges of the program (Qt, file names, UTF-8 files); not code-page text.
    static CStr FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;
    static CStr FromQString(const QString& text);
    QString ToQString() const;
    static CStr FromWide(std::wstring_view text);  // wchar_t is UTF-32 here
    std::wstring ToWide() const;

    CStr& Assign(const CStr& other) { return *this = other; }
    CStr& AssignText(const char16_t* text);
    // Narrow text in the Windows-1252 code page; null gives empty.
    CStr& AssignAscii(const char* text);
    CStr& AssignAsciiN(const char* text, int count);
    CStr& AssignNarrow(const std::string& text);
    CStr& AssignFormat(const CWideFormat& format);
    void Empty() { m_text.clear(); }

    // Collation of the current locale: case-sensitive and case-insensitive. Negative, 0, positive.
    int Compare(const CStr& other) const;
    int CompareText(const char16_t* text) const;
    int CompareNoCase(const CStr& other) const;
    int CompareNoCaseText(const char16_t* text) const;
    // Chooses the locale whose collation Compare and CompareNoCase follow (default: QLocale()).
    static void SetCollationLocale(const QLocale& locale);

    CStr& Append(const CStr& other);
    CStr& AppendN(const char16_t* text, int n);
    CStr& AppendRange(const char16_t* start, const char16_t* end);
    CStr& AppendChar(char16_t c);
    CStr& AppendRepeat(char16_t c, int count);
    CStr& AppendFormat(const CWideFormat& format);
    CStr& AppendWithSeparator(const CStr& item, const CStr& separator);
    void Preallocate(int n);
    CStr& operator+=(const CStr& other) { return Append(other); }
    CStr& operator+=(char16_t c) { return AppendChar(c); }

    int Find(const CStr& sub, int start = 0) const;
    int FindText(const char16_t* sub, int start = 0) const;
    int FindChar(char16_t c, int start = 0) const;
    int ReverseFindString(const CStr& sub, int minimum = 0) const;
    int ReverseFindText(const char16_t* sub, int minimum = 0) const;
    int ReverseFind(char16_t c, int minimum = 0) const;

    int Insert(int index, const char16_t* text);
    int InsertChar(int index, char16_t c);
    int Delete(int index, int count = 1);
    int Remove(const CStr& sub, int start = 0);
    int RemoveAll(const CStr& sub);
    int Replace(const CStr& oldText, const CStr& newText, int start = 0);
    int ReplaceChar(char16_t oldChar, char16_t newChar, int start = 0);
    int ReplaceRepeated(const CStr& oldText, const CStr& newText);
    int ReplaceCharRepeated(char16_t oldChar, char16_t newChar);
    CStr& MakeLower();
    CStr& MakeUpper();
    CStr& Trim();
    CStr& TrimRight();
    void SetAt(int index, char16_t c);

    CStr Left(int n) const;
    CStr Right(int n) const;
    CStr Mid(int start, int count) const;
    char16_t GetAt(int index) const;
    int GetLength() const { return static_cast<int>(m_text.size()); }
    int GetAllocLength() const { return static_cast<int>(m_text.capacity()); }
    bool IsEmpty() const { return m_text.empty(); }
    bool IsBlank() const;
    const char16_t* GetString() const { return m_text.c_str(); }
    const std::u16string& Text() const { return m_text; }
    std::u16string_view View() const { return m_text; }
    // The text in the Windows-1252 code page; valid until the next call or the string's end.
    const char* GetAsciiPtr() const;
    int CopyToBuf(char16_t* buffer, int n) const;

    // Binary forms: writes the tagged form; reads the tagged or the legacy narrow form. Read
    // answers false when no string form was there or the stream ended early (the text is then
    // empty).
    void Write(qvx::CByteWriter& out) const;
    bool Read(qvx::CByteReader& in);
    bool ReadAscii(qvx::CByteReader& in, int n);
    uint32_t GetStreamSize() const;

    static constexpr uint8_t kTag = 0xE0;
    static constexpr uint32_t kLegacyMarker = 0x05765768;
    // Longest text a stored string may claim; anything larger is damage, not text.
    static constexpr uint32_t kMaxStoredBytes = 64u * 1024 * 1024;

private:
    std::u16string m_text;
    mutable std::string m_narrow;
};

bool IsTaggedRecordNext(const qvx::CByteReader& in);
bool IsLegacyStringNext(qvx::CByteReader& in);

bool operator==(const CStr& a, const CStr& b);
bool operator!=(const CStr& a, const CStr& b);
bool operator<(const CStr& a, const CStr& b);
bool operator>(const CStr& a, const CStr& b);
bool operator==(const CStr& a, const char16_t* b);
bool operator!=(const CStr& a, const char16_t* b);
CStr operator+(const CStr& a, const CStr& b);
CStr operator+(const CStr& a, const char16_t* b);
CStr operator+(const char16_t* a, const CStr& b);
std::wostream& operator<<(std::wostream& out, const CStr& s);

// Windows-1252 conversions used by the legacy fixed-width texts of older files. Characters that
// have no form in the code page become '?'.
std::u16string DecodeWindows1252(std::string_view bytes);
std::string EncodeWindows1252(std::u16string_view text);
// A fixed-width narrow text field of a stored record: up to the first zero byte, the whole width
// consumed; false (text empty) when the stream is short.
bool ReadFixedAnsiText(qvx::CByteReader& in, size_t width, CStr& out);
// Writes the text in Windows-1252, cut or padded with zero bytes to the width.
void WriteFixedAnsiText(qvx::CByteWriter& out, const CStr& text, size_t width);

// The language table: one text per identifier, loaded from a UTF-8 file of "id<TAB>text" lines.
namespace StringTable {
// Replaces the table with the file's texts; false (table unchanged) when the file cannot be read.
bool Load(const std::string& path);
// Adds the file's texts to the table (replacing texts of the same identifier).
bool Merge(const std::string& path);
// Loads the table beside the program ("texts-<language>.tsv", then every
// "texts-<language>-<part>.tsv" there) unless one is loaded already.
bool EnsureLoaded();
bool Has(unsigned int id);
// The text, or a visible stand-in naming the identifier when the table lacks it.
CStr Visible(unsigned int id);
// Adds or replaces one text (the program's own start-up texts, tests).
void Set(unsigned int id, const CStr& text);
}  // namespace StringTable
