/*
 * Implements a UTF-16 string class with its byte-stream form, the checks made on boost format
 * texts, and the table of numbered program texts. Text from Windows-1252, UTF-8, QString or 32-bit
 * wide strings becomes UTF-16 on the way in and is converted back on the way out. Comparisons go
 * through collators kept per thread and rebuilt when the shared generation number moves. Text
 * lookups load the table files on first use, under one mutex. LoadFormat takes a text from that
 * table, and MakeFormat checks it with IsSafeFormatText before boost parses it.
 */
#include "desktop/core/str.h"

#include <QChar>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "desktop/core/app_paths.h"
#include "linklib/bytestream.h"

namespace {

// The code points of bytes 0x80-0x9F in Windows-1252; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QStringView ViewOf(const std::u16string& s) {
    return QStringView(s.data(), static_cast<qsizetype>(s.size()));
}

// One collator pair per thread: QCollator is not safe to share between threads.
struct CollatorState {
    std::mutex mutex;
    QLocale locale;
    // Starts at 1 while a thread's own number starts at 0, so the first comparison in each thread
    // finds a mismatch and builds its collators.
    std::atomic<unsigned> generation{1};
};
// Built on first use, so a static object in another source file can already compare texts in its
// constructor.
CollatorState& Collation() {
    static CollatorState state;
    return state;
}

struct ThreadCollators {
    unsigned generation = 0;
    std::unique_ptr<QCollator> sensitive;
    std::unique_ptr<QCollator> insensitive;
};

ThreadCollators& Collators() {
    thread_local ThreadCollators local;
    CollatorState& shared = Collation();
    // The lock is taken only when the locale changed since this thread last compared.
    if (local.generation == shared.generation.load(std::memory_order_acquire)) return local;
    // The locale is read and its generation noted under one lock, so the number a thread keeps
    // belongs to the locale its collators were built from.
    std::lock_guard lock(shared.mutex);
    if (local.generation != shared.generation.load()) {
        local.sensitive = std::make_unique<QCollator>(shared.locale);
        local.sensitive->setCaseSensitivity(Qt::CaseSensitive);
        local.insensitive = std::make_unique<QCollator>(shared.locale);
        local.insensitive->setCaseSensitivity(Qt::CaseInsensitive);
        local.generation = shared.generation;
    }
    return local;
}

// A collator's result means something only by its sign; the Compare methods narrow it to -1, 0 or
// 1 here.
int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Index of the first occurrence of `sub` at or after `start`, -1 when none or `sub` is empty.
int FindIn(const std::u16string& text, std::u16string_view sub, int start) {
    if (sub.empty()) return -1;
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) > text.size()) return -1;
    size_t pos = text.find(sub, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

// Replaces every occurrence of `oldText` in `text` from `from` on; returns the count.
int ReplaceAllFrom(std::u16string& text, std::u16string_view oldText, std::u16string_view newText,
                   size_t from) {
    // `oldText` must not be empty: an empty one would match at `pos` without moving it on, and the
    // loop would never end. Replace and ReplaceRepeated turn it away before they call this.
    int count = 0;
    std::u16string out;
    out.reserve(text.size());
    out.append(text, 0, std::min(from, text.size()));
    size_t pos = std::min(from, text.size());
    while (true) {
        size_t hit = text.find(oldText, pos);
        if (hit == std::u16string::npos) break;
        out.append(text, pos, hit - pos);
        out.append(newText);
        // The search goes on behind the match in the old text, so inserted text is not searched
        // and matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba" and a count of 1.
        pos = hit + oldText.size();
        ++count;
    }
    out.append(text, pos, std::u16string::npos);
    text.swap(out);
    return count;
}

std::u16string FormatToText(const CWideFormat& format) {
    std::wstring wide;
    try {
        wide = format.str();
    } catch (...) {
        // Errors are switched off on every format made here; a caller-made format may still
        // throw, and no exception may leave the string class.
        return {};
    }
    return CStr::FromWide(wide).Text();
}

// Looking at single code units is enough, as Unicode has no white space outside the 16-bit range.
bool IsSpace(char16_t c) {
    return QChar(c).isSpace();
}

}  // namespace

std::u16string DecodeWindows1252(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        // Byte 0x80 takes entry 0, U+20AC; the unassigned 0x81 finds a 0 and stays U+0081. Bytes
        // outside this block equal their code points.
        if (b >= 0x80 && b < 0xA0) {
            char16_t c = kCp1252High[b - 0x80];
            out.push_back(c ? c : char16_t(b));
        } else {
            out.push_back(char16_t(b));
        }
    }
    return out;
}

std::string EncodeWindows1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Each code unit gives one byte, so a character the code page lacks becomes '?' and a
        // surrogate pair becomes two of them. The zeros in the table match nothing, as U+0000 was
        // already written by the branch above.
        char narrow = '?';
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == c) {
                narrow = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.push_back(narrow);
    }
    return out;
}

// A failed read empties `out`, so the caller does not go on with the value it held before.
bool ReadFixedAnsiText(qvx::CByteReader& in, size_t width, CStr& out) {
    std::string narrow;
    if (!in.GetFixedText(narrow, width)) {
        out.Empty();
        return false;
    }
    out = CStr(DecodeWindows1252(narrow));
    return true;
}

// The width counts bytes; the encoder writes one byte per code unit, so it also limits the number
// of code units.
void WriteFixedAnsiText(qvx::CByteWriter& out, const CStr& text, size_t width) {
    out.PutFixedText(EncodeWindows1252(text.View()), width);
}

CStr::~CStr() {
    m_text.clear();
    m_narrow.clear();
}

CStr CStr::FromUtf8(std::string_view utf8) {
    // A leading U+FEFF is a character of the text (a file name, a value): QString::fromUtf8 would
    // drop it as a byte-order mark. Readers of whole files skip their mark themselves.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return FromQString(text);
}

std::string CStr::ToUtf8() const {
    QByteArray bytes = ToQString().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The size is passed along with the pointer, so a U+0000 inside the text is kept and does not end
// it.
CStr CStr::FromQString(const QString& text) {
    return CStr(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<size_t>(text.size())));
}

QString CStr::ToQString() const {
    // The code units as they are: QString::fromUtf16 would take a leading U+FEFF or U+FFFE for a
    // byte-order mark, dropping the one and byte-swapping the whole text after the other.
    return QString(reinterpret_cast<const QChar*>(m_text.data()),
                   static_cast<qsizetype>(m_text.size()));
}

CStr CStr::FromWide(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        // wchar_t holds a code point here (32 bits); a negative one is no character and falls
        // through to the replacement below like any other value out of range.
        auto c = static_cast<uint32_t>(wc);  // NOLINT(bugprone-signed-char-misuse)
        // Splits a code point into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else if (c > 0x10FFFF) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return CStr(std::move(out));
}

std::wstring CStr::ToWide() const {
    std::wstring out;
    out.reserve(m_text.size());
    for (size_t i = 0; i < m_text.size(); ++i) {
        char16_t c = m_text[i];
        // Joins a pair again: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A
        // surrogate without its partner is passed on as a value of its own, and FromWide takes it
        // back unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < m_text.size() && m_text[i + 1] >= 0xDC00 &&
            m_text[i + 1] < 0xE000) {
            uint32_t cp =
                0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(m_text[i + 1]) - 0xDC00);
            out.push_back(static_cast<wchar_t>(cp));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

CStr& CStr::AssignText(const char16_t* text) {
    if (!text)
        m_text.clear();
    else
        m_text.assign(text);
    return *this;
}

CStr& CStr::AssignAscii(const char* text) {
    if (!text)
        m_text.clear();
    else
        m_text = DecodeWindows1252(text);
    return *this;
}

// Takes exactly `count` bytes, zeros included, whereas AssignAscii ends at the first zero. The
// caller must own that many readable bytes.
CStr& CStr::AssignAsciiN(const char* text, int count) {
    if (!text || count <= 0)
        m_text.clear();
    else
        m_text = DecodeWindows1252(std::string_view(text, static_cast<size_t>(count)));
    return *this;
}

CStr& CStr::AssignNarrow(const std::string& text) {
    m_text = DecodeWindows1252(text);
    return *this;
}

CStr& CStr::AssignFormat(const CWideFormat& format) {
    m_text = FormatToText(format);
    return *this;
}

// Threads are not told of the change: each sees the new generation at its next comparison and
// rebuilds its collators. The locale and the number change under the lock the rebuild takes.
// Containers sorted under the earlier locale may be out of order afterwards.
void CStr::SetCollationLocale(const QLocale& locale) {
    CollatorState& shared = Collation();
    std::lock_guard lock(shared.mutex);
    shared.locale = locale;
    ++shared.generation;
}

// Zero means equal in the order of the collation locale, which need not mean the same code units.
// The comparison operators below rest on this, so they follow the locale too.
int CStr::Compare(const CStr& other) const {
    return Sign(Collators().sensitive->compare(ViewOf(m_text), ViewOf(other.m_text)));
}

// A null pointer ranks after any text, even an empty one, so the result is -1. CompareNoCaseText
// keeps the same rule.
int CStr::CompareText(const char16_t* text) const {
    if (!text) return -1;
    return Sign(Collators().sensitive->compare(ViewOf(m_text), QStringView(text)));
}

int CStr::CompareNoCase(const CStr& other) const {
    return Sign(Collators().insensitive->compare(ViewOf(m_text), ViewOf(other.m_text)));
}

int CStr::CompareNoCaseText(const char16_t* text) const {
    if (!text) return -1;
    return Sign(Collators().insensitive->compare(ViewOf(m_text), QStringView(text)));
}

CStr& CStr::Append(const CStr& other) {
    m_text.append(other.m_text);
    return *this;
}

// Appends up to `n` units but stops at a terminator. The count is tested before the unit is read,
// so a buffer of exactly `n` units needs no terminator.
CStr& CStr::AppendN(const char16_t* text, int n) {
    if (!text || n <= 0) return *this;
    size_t len = 0;
    while (len < static_cast<size_t>(n) && text[len] != 0) ++len;
    m_text.append(text, len);
    return *this;
}

// Without an `end` the text runs to its terminator; with one it stops at `end` or at a terminator,
// whichever comes first. A range whose end lies before its start adds nothing.
CStr& CStr::AppendRange(const char16_t* start, const char16_t* end) {
    if (!start) return *this;
    if (!end) {
        m_text.append(start);
        return *this;
    }
    if (end < start) return *this;
    size_t wanted = static_cast<size_t>(end - start);
    size_t len = 0;
    while (len < wanted && start[len] != 0) ++len;
    m_text.append(start, len);
    return *this;
}

CStr& CStr::AppendChar(char16_t c) {
    m_text.push_back(c);
    return *this;
}

CStr& CStr::AppendRepeat(char16_t c, int count) {
    if (count > 0) m_text.append(static_cast<size_t>(count), c);
    return *this;
}

CStr& CStr::AppendFormat(const CWideFormat& format) {
    m_text.append(FormatToText(format));
    return *this;
}

// Empty items are passed over and the separator is written only between two texts, so a list built
// by repeated calls has no leading, trailing or doubled separators: "a", "", "b" with "," gives
// "a,b".
CStr& CStr::AppendWithSeparator(const CStr& item, const CStr& separator) {
    if (item.IsEmpty()) return *this;
    if (!IsEmpty()) m_text.append(separator.m_text);
    m_text.append(item.m_text);
    return *this;
}

void CStr::Preallocate(int n) {
    if (n > 0) m_text.reserve(static_cast<size_t>(n));
}

int CStr::Find(const CStr& sub, int start) const {
    return FindIn(m_text, sub.m_text, start);
}

int CStr::FindText(const char16_t* sub, int start) const {
    if (!sub) return -1;
    return FindIn(m_text, sub, start);
}

int CStr::FindChar(char16_t c, int start) const {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) >= m_text.size()) return -1;
    size_t pos = m_text.find(c, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

// Hands on a terminated pointer, so a search text that holds a U+0000 is cut there.
int CStr::ReverseFindString(const CStr& sub, int minimum) const {
    return ReverseFindText(sub.m_text.c_str(), minimum);
}

// Finds the last occurrence in the whole text and only then holds it against `minimum`: in
// "abcab", "ab" is found at 3 with minimum 2, while minimum 4 gives -1. In an empty text the
// result is -1 for any minimum, since none lies below the length 0.
int CStr::ReverseFindText(const char16_t* sub, int minimum) const {
    if (!sub || minimum < 0 || minimum >= GetLength()) return -1;
    std::u16string_view needle(sub);
    if (needle.empty()) return -1;
    size_t pos = m_text.rfind(needle);
    if (pos == std::u16string::npos || pos < static_cast<size_t>(minimum)) return -1;
    return static_cast<int>(pos);
}

int CStr::ReverseFind(char16_t c, int minimum) const {
    if (minimum < 0 || minimum >= GetLength()) return -1;
    size_t pos = m_text.rfind(c);
    if (pos == std::u16string::npos || pos < static_cast<size_t>(minimum)) return -1;
    return static_cast<int>(pos);
}

// An index outside the text is moved to the nearer end instead of being refused. The result is the
// new length, and -1 stands for a null text alone.
int CStr::Insert(int index, const char16_t* text) {
    if (!text) return -1;
    size_t at = static_cast<size_t>(std::clamp(index, 0, GetLength()));
    m_text.insert(at, text);
    return GetLength();
}

int CStr::InsertChar(int index, char16_t c) {
    size_t at = static_cast<size_t>(std::clamp(index, 0, GetLength()));
    m_text.insert(m_text.begin() + static_cast<std::ptrdiff_t>(at), c);
    return GetLength();
}

// Returns the length after the call, whether or not anything was deleted. The count is cut to what
// is left: Delete(4, 10) on "abcdef" removes "ef" and returns 4.
int CStr::Delete(int index, int count) {
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        m_text.erase(static_cast<size_t>(index),
                     std::min(static_cast<size_t>(count), m_text.size() - index));
    }
    return GetLength();
}

// Deletes only the first occurrence at or after `start` and returns the new length. The result is
// 0 when nothing was found, and also when the deletion leaves an empty text.
int CStr::Remove(const CStr& sub, int start) {
    int at = FindIn(m_text, sub.m_text, start);
    if (at < 0) return 0;
    m_text.erase(static_cast<size_t>(at), sub.m_text.size());
    return GetLength();
}

// Returns where the first occurrence stood, or -1, not a count. Each search starts again at 0, so
// occurrences formed by an earlier deletion go as well: removing "ab" from "aabb" leaves "ab",
// then nothing, and returns 1.
int CStr::RemoveAll(const CStr& sub) {
    if (sub.IsEmpty()) return -1;
    int first = FindIn(m_text, sub.m_text, 0);
    // Each deletion shortens the text, so this ends after at most length / |sub| rounds.
    for (int at = first; at >= 0; at = FindIn(m_text, sub.m_text, 0))
        m_text.erase(static_cast<size_t>(at), sub.m_text.size());
    return first;
}

// The presence test covers the whole text, so -1 means that `oldText` occurs nowhere, not that it
// is missing after `start`. For a positive `start` the result is the count plus the kept length:
// "abcabc" with "b" replaced by "x" from 3 becomes "abcaxc" and returns 1 + 3 = 4. An empty
// `newText` is refused; RemoveAll does deletions.
int CStr::Replace(const CStr& oldText, const CStr& newText, int start) {
    if (IsEmpty() || oldText.IsEmpty() || newText.IsEmpty()) return -1;
    if (FindIn(m_text, oldText.m_text, 0) < 0) return -1;
    if (start <= 0) return ReplaceAllFrom(m_text, oldText.m_text, newText.m_text, 0);
    size_t kept = std::min(static_cast<size_t>(start), m_text.size());
    int count = ReplaceAllFrom(m_text, oldText.m_text, newText.m_text, kept);
    return count + static_cast<int>(kept);
}

// Results are formed as in Replace: "a-b-c" with '-' replaced by '+' from 2 becomes "a-b+c" and
// returns 1 + 2 = 3.
int CStr::ReplaceChar(char16_t oldChar, char16_t newChar, int start) {
    if (IsEmpty()) return -1;
    if (m_text.find(oldChar) == std::u16string::npos) return -1;
    size_t kept = start <= 0 ? 0 : std::min(static_cast<size_t>(start), m_text.size());
    int count = 0;
    for (size_t i = kept; i < m_text.size(); ++i) {
        if (m_text[i] == oldChar) {
            m_text[i] = newChar;
            ++count;
        }
    }
    return start <= 0 ? count : count + static_cast<int>(kept);
}

// Goes on until no occurrence is left, but returns the count of the first pass only: "aaaa" with
// "aa" replaced by "a" becomes "aa" with a count of 2, then "a", and returns 2.
int CStr::ReplaceRepeated(const CStr& oldText, const CStr& newText) {
    if (IsEmpty() || oldText.IsEmpty() || newText.IsEmpty()) return -1;
    if (FindIn(m_text, oldText.m_text, 0) < 0) return -1;
    int count = ReplaceAllFrom(m_text, oldText.m_text, newText.m_text, 0);
    // A replacement that holds the searched text would go on for ever: one round only. Other
    // replacements may need several rounds; a bound on the rounds keeps any input from looping.
    if (newText.m_text.find(oldText.m_text) != std::u16string::npos) return count;
    // Both bounds are taken from the text after the first pass. The second is needed because a
    // replacement longer than the searched text can make the text grow with every round. Size is
    // tested before a round, so the last one may go beyond the limit.
    size_t rounds = m_text.size() + 1;
    const size_t sizeLimit = 16 * m_text.size() + 1024;
    while (!IsEmpty() && FindIn(m_text, oldText.m_text, 0) >= 0 && rounds-- > 0 &&
           m_text.size() <= sizeLimit)
        ReplaceAllFrom(m_text, oldText.m_text, newText.m_text, 0);
    return count;
}

int CStr::ReplaceCharRepeated(char16_t oldChar, char16_t newChar) {
    if (IsEmpty()) return -1;
    if (m_text.find(oldChar) == std::u16string::npos) return -1;
    // One pass replaces every occurrence; equal characters would loop, so no second pass.
    return ReplaceChar(oldChar, newChar, 0);
}

CStr& CStr::MakeLower() {
    *this = FromQString(ToQString().toLower());
    return *this;
}

// Like MakeLower, this follows Qt's locale-independent case rules, not the collation locale. The
// length can change, as U+00DF becomes "SS", so indexes taken before the call may not fit
// afterwards.
CStr& CStr::MakeUpper() {
    *this = FromQString(ToQString().toUpper());
    return *this;
}

CStr& CStr::Trim() {
    size_t b = 0;
    while (b < m_text.size() && IsSpace(m_text[b])) ++b;
    m_text.erase(0, b);
    return TrimRight();
}

CStr& CStr::TrimRight() {
    size_t e = m_text.size();
    while (e > 0 && IsSpace(m_text[e - 1])) --e;
    m_text.erase(e);
    return *this;
}

// An index outside the text is ignored, so this cannot lengthen it; GetAt answers 0 for such an
// index.
void CStr::SetAt(int index, char16_t c) {
    if (index >= 0 && index < GetLength()) m_text[static_cast<size_t>(index)] = c;
}

CStr CStr::Left(int n) const {
    if (n <= 0) return CStr();
    return CStr(m_text.substr(0, static_cast<size_t>(n)));
}

CStr CStr::Right(int n) const {
    if (n <= 0) return CStr();
    // Without this test the subtraction below would wrap around for an `n` greater than the
    // length.
    if (n >= GetLength()) return *this;
    return CStr(m_text.substr(m_text.size() - static_cast<size_t>(n)));
}

CStr CStr::Mid(int start, int count) const {
    // Summed in 64 bits, because `start` plus a very large `count` would overflow an int. The end
    // is then limited to the length before it is narrowed again.
    long long end = static_cast<long long>(start) + count;
    if (end > GetLength()) end = GetLength();
    return Left(static_cast<int>(end)).Right(count);
}

char16_t CStr::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) return 0;
    return m_text[static_cast<size_t>(index)];
}

// An empty text counts as blank, as there is no character to speak against it.
bool CStr::IsBlank() const {
    return std::all_of(m_text.begin(), m_text.end(), IsSpace);
}

// The pointer leads into this object's own buffer, which the next call fills anew, so copy the
// bytes to keep them longer. The method writes that buffer although it is const, so two threads
// must not call it on one object at once.
const char* CStr::GetAsciiPtr() const {
    m_narrow = EncodeWindows1252(m_text);
    return m_narrow.c_str();
}

// `n` is a number of units to copy, not the size of the buffer, which needs one more for the
// terminator. Anything below 1 or beyond the length means the whole text: with "abc" and 10, three
// units and a terminator are written and 3 is returned.
int CStr::CopyToBuf(char16_t* buffer, int n) const {
    if (!buffer) return 0;
    if (n < 1 || n > GetLength()) n = GetLength();
    std::copy_n(m_text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Layout: a tag byte, a 16-bit form version, a 32-bit byte count, then the code units with a
// terminator. The count includes the terminator, so "ab" stores 6. An empty text stores the count
// 0 and no terminator.
void CStr::Write(qvx::CByteWriter& out) const {
    out.PutU8(kTag);
    out.PutU16(1);
    if (m_text.empty()) {
        out.PutU32(0);
        return;
    }
    out.PutU32(static_cast<uint32_t>(2 * (m_text.size() + 1)));
    for (char16_t c : m_text) out.PutU16(c);
    out.PutU16(0);
}

// Must agree with Write: 1 + 2 + 4 bytes come before the text, and two per unit plus two for the
// terminator follow. "ab" takes 2 * 2 + 9 = 13, an empty text 7.
uint32_t CStr::GetStreamSize() const {
    return m_text.empty() ? 7u : static_cast<uint32_t>(2 * m_text.size() + 9);
}

// Takes either the tagged form that Write produces or the older one: a marker, a length and
// single-byte text. The tag byte is tested first, so the older marker must not begin with it. The
// text is cleared at the start and stays empty when the read fails.
bool CStr::Read(qvx::CByteReader& in) {
    m_text.clear();
    if (IsTaggedRecordNext(in)) {
        in.GetU8();
        in.GetU16();  // form version: every value reads alike
        uint32_t n = in.GetU32();
        if (!in.Ok()) return false;
        if (n == 0) return true;
        // Checked before the reserve below, so a damaged count cannot ask for more memory than the
        // input can fill.
        if (n > kMaxStoredBytes || !in.Has(n)) {
            in.Skip(in.Remaining() + 1);  // latch the failure: a damaged record, not text
            return false;
        }
        const uint8_t* p = in.Current();
        // Text ends at the first U+0000, yet all `n` bytes are skipped afterwards, so the reader
        // stands at the next record even if data follows the terminator or the count is odd.
        size_t units = n / 2;
        std::u16string text;
        text.reserve(units);
        for (size_t i = 0; i < units; ++i) {
            char16_t c = qvx::CByteReader::Decode<uint16_t>(p + 2 * i);
            if (c == 0) break;
            text.push_back(c);
        }
        in.Skip(n);
        m_text.swap(text);
        return true;
    }
    uint32_t marker = 0;
    if (!in.Get(marker)) return false;
    if (marker != kLegacyMarker) return false;
    uint32_t length = 0;
    if (!in.Get(length)) return false;
    // The older form's length leaves out the terminator. Adding it in 64 bits keeps a length of
    // 0xFFFFFFFF from wrapping to 0 and passing the test below.
    uint64_t bytes = uint64_t(length) + 1;
    if (bytes > kMaxStoredBytes || !in.Has(static_cast<size_t>(bytes))) {
        in.Skip(in.Remaining() + 1);
        return false;
    }
    return ReadAscii(in, static_cast<int>(bytes));
}

// Reads a field of `n` bytes: the text ends at the first zero, but the whole field is consumed. A
// width of 0 or less takes nothing from the input and succeeds with an empty text.
bool CStr::ReadAscii(qvx::CByteReader& in, int n) {
    m_text.clear();
    if (n <= 0) return true;
    if (!in.Has(static_cast<size_t>(n))) {
        in.Skip(in.Remaining() + 1);
        return false;
    }
    const char* p = reinterpret_cast<const char*>(in.Current());
    m_text = DecodeWindows1252(std::string_view(p, strnlen(p, static_cast<size_t>(n))));
    in.Skip(static_cast<size_t>(n));
    return true;
}

// Only looks at the next byte and leaves the reader where it is, so a caller can choose a form
// before reading. IsLegacyStringNext does the same with four bytes.
bool IsTaggedRecordNext(const qvx::CByteReader& in) {
    return in.Has(1) && in.Current()[0] == CStr::kTag;
}

bool IsLegacyStringNext(qvx::CByteReader& in) {
    if (!in.Has(4)) return false;
    return qvx::CByteReader::Decode<uint32_t>(in.Current()) == CStr::kLegacyMarker;
}

bool operator==(const CStr& a, const CStr& b) {
    return a.Compare(b) == 0;
}
bool operator!=(const CStr& a, const CStr& b) {
    return a.Compare(b) != 0;
}
bool operator<(const CStr& a, const CStr& b) {
    return a.Compare(b) < 0;
}
bool operator>(const CStr& a, const CStr& b) {
    return a.Compare(b) > 0;
}
bool operator==(const CStr& a, const char16_t* b) {
    return b && a.CompareText(b) == 0;
}
// For a null pointer both this and the operator== above answer false, so neither can stand for the
// negation of the other there.
bool operator!=(const CStr& a, const char16_t* b) {
    return b && a.CompareText(b) != 0;
}

CStr operator+(const CStr& a, const CStr& b) {
    CStr r(a);
    r.Append(b);
    return r;
}

// A null operand makes the whole sum empty, not just its own part; the overload with the pointer
// on the left does the same.
CStr operator+(const CStr& a, const char16_t* b) {
    if (!b) return CStr();
    CStr r(a);
    r.Append(CStr(b));
    return r;
}

CStr operator+(const char16_t* a, const CStr& b) {
    if (!a) return CStr();
    CStr r(a);
    r.Append(b);
    return r;
}

// Written unformatted and by length, so a field width set on the stream has no effect and a U+0000
// in the text does not end the output.
std::wostream& operator<<(std::wostream& out, const CStr& s) {
    std::wstring wide = s.ToWide();
    out.write(wide.data(), static_cast<std::streamsize>(wide.size()));
    return out;
}

namespace {

// Widths, precisions and argument numbers of a format text have at most this many digits: a
// message never needs more, and the format library's own parser overflows an int on long digit
// runs and allocates whatever width it is given.
constexpr size_t kMaxFormatDigits = 2;

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

size_t DigitRun(std::u16string_view t, size_t i) {
    size_t n = 0;
    while (i + n < t.size() && IsAsciiDigit(t[i + n])) ++n;
    return n;
}

// A letter outside this set makes SkipDirective fail, and the whole text is then shown literally.
bool IsConversion(char16_t c) {
    return std::u16string_view(u"diuoxXeEfFgGsc").find(c) != std::u16string_view::npos;
}

// One directive after its '%' (and after the '|' of the bracketed form). Advances i past it.
bool SkipDirective(std::u16string_view t, size_t& i, bool bracketed) {
    // For "1$5.2f" the argument number goes first, then width 5, precision 2 and the letter 'f'.
    // On failure `i` may stand anywhere within the directive, so the caller must stop there.
    const size_t start = i;
    size_t n = DigitRun(t, i);
    if (n > kMaxFormatDigits) return false;
    if (n > 0 && i + n < t.size() && (t[i + n] == u'%' || t[i + n] == u'$')) {
        // An argument number: "%N%" stands alone, "%N$..." goes on with a specification.
        if (t[i] == u'0') return false;
        const bool alone = t[i + n] == u'%';
        i += n + 1;
        if (alone) return !bracketed;
        // The digits read so far were the argument number; clearing the count lets the flags and
        // width behind the '$' be read next.
        n = 0;
    }
    // Flags come before the width, so they are looked for only when no digits have been read as a
    // width yet. In "05d" both digits count as the width run, which makes no difference to a check
    // that only limits its length.
    if (n == 0) {
        while (i < t.size() &&
               std::u16string_view(u"-+ #0").find(t[i]) != std::u16string_view::npos)
            ++i;
        n = DigitRun(t, i);
        if (n > kMaxFormatDigits) return false;
    }
    i += n;  // width
    if (i < t.size() && t[i] == u'.') {
        n = DigitRun(t, ++i);
        if (n > kMaxFormatDigits) return false;
        i += n;
    }
    // A size letter may be doubled only by itself: "ld" and "lld" pass, while in "hld" the 'l' is
    // left over and is no conversion letter.
    if (i < t.size() && (t[i] == u'h' || t[i] == u'l')) {
        const char16_t c = t[i++];
        if (i < t.size() && t[i] == c) ++i;
    } else if (i < t.size() && t[i] == u'L') {
        ++i;
    }
    const bool converted = i < t.size() && IsConversion(t[i]);
    if (converted) ++i;
    if (!bracketed) return converted;
    // Between bars the conversion letter may be missing, so "%|5|" passes, but something must
    // stand there: "%||" is refused.
    if (i == start || i >= t.size() || t[i] != u'|') return false;
    ++i;
    return true;
}

}  // namespace

// Accepts a text only if every '%' begins a doubled "%%" or a directive that SkipDirective knows.
// A single '%' at the end is refused, so "50%" fails as a whole.
bool IsSafeFormatText(std::u16string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (text[i++] != u'%') continue;
        if (i >= text.size()) return false;
        if (text[i] == u'%') {
            ++i;
            continue;
        }
        const bool bracketed = text[i] == u'|';
        if (bracketed) ++i;
        if (!SkipDirective(text, i, bracketed)) return false;
    }
    return true;
}

CWideFormat MakeFormat(const char16_t* text) {
    CWideFormat f;
    // Set before parsing, so that later a wrong number of arguments does not throw either: a text
    // with fewer directives than the caller feeds drops the rest.
    f.exceptions(boost::io::no_error_bits);
    std::wstring wide = CStr(text).ToWide();
    if (!IsSafeFormatText(CStr(text).View())) {
        // Texts come from language tables that anyone can put beside the program, and the
        // format library's parser writes past its own arrays on some malformed directives. A
        // text that is not made of the directives messages use is shown as it stands.
        std::wstring literal;
        literal.reserve(wide.size() + 8);
        for (wchar_t c : wide) {
            literal.push_back(c);
            // Doubling makes boost print the sign itself: "50%" becomes "50%%" and is shown as
            // "50%". No directive remains, so arguments fed to this format do not appear.
            if (c == L'%') literal.push_back(L'%');
        }
        wide.swap(literal);
    }
    try {
        f.parse(wide);
    } catch (...) {
        // Errors are off; nothing is expected here, and no exception leaves a format.
    }
    return f;
}

CWideFormat MakeFormat(const CStr& text) {
    return MakeFormat(text.GetString());
}

// An unknown number yields the "[text N]" placeholder, which holds no directive, so the message
// still shows which text is absent.
CWideFormat LoadFormat(unsigned int id) {
    return MakeFormat(StringTable::Visible(id));
}

// ---- language table ----

namespace {

struct TableState {
    std::mutex mutex;
    std::map<unsigned int, std::u16string> texts;
    // Set once loading has been tried, even without success, so the files are not searched for
    // again at each lookup. The mutex guards it together with the texts.
    bool loaded = false;
};

TableState& Table() {
    static TableState state;
    return state;
}

// Knows \n, \t and a doubled backslash; any other backslash, including one at the end, stays as it
// stands.
std::u16string Unescape(const std::u16string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            char16_t n = s[i + 1];
            if (n == u'n') {
                out.push_back(u'\n');
                ++i;
                continue;
            }
            if (n == u't') {
                out.push_back(u'\t');
                ++i;
                continue;
            }
            // Both characters are consumed together, so a doubled backslash followed by 'n' gives
            // a backslash and the letter, not a line break.
            if (n == u'\\') {
                out.push_back(u'\\');
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Reads lines of a number, a tab and a text. Lines of another shape are passed over, and false
// means only that the file could not be opened. When a number occurs twice in the file, the later
// line wins.
bool ParseTable(const std::string& path, std::map<unsigned int, std::u16string>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        // At most nine digits may stand before the tab, so the number fits 32 bits whatever the
        // digits are.
        if (tab == std::string::npos || tab == 0 || tab > 9) continue;
        unsigned long id = 0;
        bool ok = true;
        for (size_t i = 0; i < tab; ++i) {
            if (line[i] < '0' || line[i] > '9') {
                ok = false;
                break;
            }
            id = id * 10 + static_cast<unsigned long>(line[i] - '0');
        }
        if (!ok || id > 0xFFFFFFFFul) continue;
        // Only the first tab separates; further ones belong to the text. The line "12", tab,
        // "Open" stores "Open" under 12.
        out[static_cast<unsigned int>(id)] =
            Unescape(CStr::FromUtf8(std::string_view(line).substr(tab + 1)).Text());
    }
    return true;
}

}  // namespace

namespace StringTable {

// Replaces the whole table. The file is parsed before the lock is taken, so lookups do not wait
// for the disk and a file that cannot be opened leaves the present texts in place.
bool Load(const std::string& path) {
    std::map<unsigned int, std::u16string> texts;
    if (!ParseTable(path, texts)) return false;
    TableState& t = Table();
    std::lock_guard lock(t.mutex);
    t.texts.swap(texts);
    t.loaded = true;
    return true;
}

// Adds to the table, and a number already there takes the new text. It also marks the table as
// loaded, so after a Merge that comes first EnsureLoaded no longer reads the base table.
bool Merge(const std::string& path) {
    std::map<unsigned int, std::u16string> texts;
    if (!ParseTable(path, texts)) return false;
    TableState& t = Table();
    std::lock_guard lock(t.mutex);
    for (auto& [id, text] : texts) t.texts[id] = std::move(text);
    t.loaded = true;
    return true;
}

// The lock is confined to the inner block because Load and Merge take the same mutex, which one
// thread cannot lock twice. For that reason callers must not hold it either. False is returned
// only by a call that tried and failed; later calls find the mark and return true.
bool EnsureLoaded() {
    {
        TableState& t = Table();
        std::lock_guard lock(t.mutex);
        if (t.loaded) return true;
    }
    const std::string folder = GetProgramFolder().ToUtf8();
    std::string language = GetLanguageCode();
    bool ok = Load(folder + "/texts-" + language + ".tsv");
    if (!ok && language != "en") {
        // From here on the fallback language counts, so the further tables below are also looked
        // for under "en".
        language = "en";
        ok = Load(folder + "/texts-en.tsv");
    }
    if (!ok) {
        // Remember the attempt: without a table every text shows its identifier.
        TableState& t = Table();
        std::lock_guard lock(t.mutex);
        t.loaded = true;
        return false;
    }
    // Further tables of the same language ("texts-en-<part>.tsv") add the texts of other parts of
    // the program.
    std::vector<std::string> extra;
    std::error_code ec;
    const std::string prefix = "texts-" + language + "-";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The size test asks for at least one character between the prefix and the ending, so
        // "texts-en-.tsv" is left out.
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 4 &&
            name.compare(name.size() - 4, 4, ".tsv") == 0)
            extra.push_back(entry.path().string());
    }
    // A folder is listed in no fixed order, and for a number held by two files the one merged last
    // wins. Sorting makes that the same file on each run: "texts-en-b.tsv" overrides
    // "texts-en-a.tsv".
    std::sort(extra.begin(), extra.end());
    for (const std::string& path : extra) Merge(path);
    return true;
}

bool Has(unsigned int id) {
    EnsureLoaded();
    TableState& t = Table();
    std::lock_guard lock(t.mutex);
    return t.texts.count(id) != 0;
}

// Never gives an empty text for an unknown number: 7 shows as "[text 7]". CStrFromResource returns
// an empty text in that case, for callers that test for one.
CStr Visible(unsigned int id) {
    EnsureLoaded();
    TableState& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.texts.find(id);
    if (it != t.texts.end()) return CStr(it->second);
    return CStr::FromUtf8("[text " + std::to_string(id) + "]");
}

// Changes the table in memory only. Loading comes first, since a later Load would swap the whole
// table and lose the text set here.
void Set(unsigned int id, const CStr& text) {
    EnsureLoaded();
    TableState& t = Table();
    std::lock_guard lock(t.mutex);
    t.texts[id] = text.Text();
}

}  // namespace StringTable

CStr CStr::CStrFromResource(unsigned int id) {
    StringTable::EnsureLoaded();
    TableState& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.texts.find(id);
    return it == t.texts.end() ? CStr() : CStr(it->second);
}
