#include "desktop/records/file_attr.h"

#include <cwctype>
#include <string_view>

namespace {
const CStr& EmptyText() {
    static const CStr empty;
    return empty;
}

// The state number as the filters compare it: leading digits after white space, 0 for none.
long LeadingNumber(const CStr& text) {
    const auto& t = text.Text();
    size_t i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    long value = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && value < 100000000) {
        value = value * 10 + (t[i] - u'0');
        ++i;
    }
    return negative ? -value : value;
}
// Equality by collation, with the common case of identical texts decided without it.
bool SameText(const CStr& a, const CStr& b) {
    return a.Text() == b.Text() || a == b;
}

}  // namespace

uint16_t CFAttrDesc::ReadData(CInStream& in) {
    uint16_t number = 0;
    if (!in.Get(number)) return 0;
    CStr value;
    if (!value.Read(in)) return 0;
    m_number = number;
    m_value = value;
    return in.Ok() ? 1 : 0;
}

uint16_t CFAttrDesc::WriteData(COutStream& out) const {
    out.PutU16(m_number);
    m_value.Write(out);
    return 1;
}

CFAttrGroup::CFAttrGroup(const std::vector<CFAttrDesc>& descs) {
    for (const auto& d : descs) m_table.Append(d);
}

CFAttrGroup::CFAttrGroup(const CFAttrGroup& other)
    : CBaseDataContainer(other), NMeta::IsDataContainer(other) {
    CopyFrom(other);
}

CFAttrGroup& CFAttrGroup::operator=(const CFAttrGroup& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void CFAttrGroup::CopyFrom(const CFAttrGroup& other) {
    m_table.Clear();
    for (const auto& d : other.m_table.Items()) m_table.Append(d);
}

uint16_t CFAttrGroup::ReadData(CInStream& in) {
    uint16_t first = 0;
    if (!in.Get(first)) return 0;
    if (first == 0xFFFF) {
        m_table.Clear();
        if (!m_table.Read(in)) return 0;
    } else {
        // Older group form: 12 descriptors of {number, length, offset}, a 128-byte pool,
        // 2 unused bytes and the count. The first number was read already.
        uint16_t desc[12][3] = {};
        desc[0][0] = first;
        in.Get(desc[0][1]);
        in.Get(desc[0][2]);
        for (int i = 1; i < 12; ++i)
            for (int k = 0; k < 3; ++k) in.Get(desc[i][k]);
        uint8_t pool[128];
        in.GetBytes(pool, sizeof pool);
        in.Skip(2);
        uint16_t count = in.GetU16();
        if (!in.Ok()) return 0;
        m_table.Clear();
        for (uint16_t i = 0; i < count && i < 12; ++i) {
            uint16_t len = desc[i][1], off = desc[i][2];
            if (len == 0) break;
            // A text must lie inside its pool.
            if (len > 127 || off >= sizeof pool || len > sizeof pool - off) return 0;
            // The text ends at its first zero byte, as the current form's text ends at its
            // first zero unit: bytes after it would be lost at the next save anyway.
            const auto* start = reinterpret_cast<const char*>(pool + off);
            const size_t used = std::string_view(start, len).find('\0');
            CStr text;
            text.AssignAsciiN(start, static_cast<int>(used == std::string_view::npos ? len : used));
            m_table.Append(CFAttrDesc(desc[i][0], text));
        }
    }
    if (m_table.GetCount() > 0) RemoveDuplicates();
    return in.Ok() ? 1 : 0;
}

bool CFAttrGroup::ReadOlderSubsetForm(CInStream& in) {
    uint16_t desc[12][3] = {};
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 3; ++k) in.Get(desc[i][k]);
    char16_t pool[32];
    for (auto& c : pool) c = in.GetU16();
    if (!in.Ok()) return false;
    m_table.Clear();
    for (int i = 0; i < 12; ++i) {
        uint16_t len = desc[i][1], off = desc[i][2];
        // An empty entry ends the list whatever its offset says: no text is taken from it.
        if (len == 0) break;
        if (len > 63 || off > 32 || len > 32 - off) {
            m_table.Clear();
            return false;
        }
        std::u16string text(pool + off, pool + off + len);
        // The text ends at its first zero unit, as a C string in the pool would.
        auto z = text.find(u'\0');
        if (z != std::u16string::npos) text.resize(z);
        if (text.empty()) break;
        m_table.Append(CFAttrDesc(desc[i][0], CStr(text)));
    }
    // A number given twice keeps its first text, as with the other forms: a group holds each
    // number once, and the current form it is saved in drops the later ones on reading.
    if (m_table.GetCount() > 0) RemoveDuplicates();
    return true;
}

uint16_t CFAttrGroup::WriteData(COutStream& out) const {
    out.PutU16(0xFFFF);
    return m_table.Write(out);
}

void CFAttrGroup::RemoveDuplicates() {
    auto& items = m_table.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size();) {
            if (items[j].m_number == items[i].m_number)
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

uint16_t CFAttrGroup::FindIndex(uint16_t number) const {
    const auto& items = m_table.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].m_number == number) return static_cast<uint16_t>(i);
    return kNotFound;
}

const CStr& CFAttrGroup::GetAttribute(uint16_t number) const {
    uint16_t i = FindIndex(number);
    return i == kNotFound ? EmptyText() : m_table.Items()[i].m_value;
}

void CFAttrGroup::SetAttribute(uint16_t number, const CStr& text) {
    uint16_t i = FindIndex(number);
    if (i == kNotFound)
        m_table.Append(CFAttrDesc(number, text));
    else
        m_table.Items()[i].m_value = text;
}

size_t CFAttrGroup::SetAll(const SFileAttrFilterList& filters) {
    for (const auto& f : filters) SetAttribute(f.m_number, f.m_text);
    return filters.size();
}

SFileAttrFilterList CFAttrGroup::GetAll() const {
    SFileAttrFilterList list;
    for (const auto& d : m_table.Items()) list.emplace_back(d.m_number, d.m_value, 0);
    return list;
}

uint16_t CFAttrGroup::GetNumberAt(size_t i) const {
    return m_table[static_cast<uint16_t>(i < 0xFFFF ? i : 0xFFFF)].m_number;
}

const CStr& CFAttrGroup::GetValueAt(size_t i) const {
    return m_table[static_cast<uint16_t>(i < 0xFFFF ? i : 0xFFFF)].m_value;
}

bool CFAttrGroup::Matches(const SFileAttrFilter& filter, bool existence) const {
    uint16_t i = FindIndex(filter.m_number);
    if (i == kNotFound) return false;
    const CStr& value = m_table.Items()[i].m_value;
    if (existence) return !value.IsEmpty();
    if (filter.m_text.IsEmpty()) return true;
    if (filter.m_number == kAttrState) {
        long state = LeadingNumber(value);
        const CStr& family = GetAttribute(kAttrFamily);
        bool porosimetry = (!family.IsEmpty() && family.GetAt(0) == u'9') ||
                           family == CStr(u"Tessaro Hg Porosimetry");
        if (porosimetry && value.GetLength() == 2) {
            if (value == CStr(u"16")) state = 256;
            if (value == CStr(u"32")) state = 512;
        }
        CStr compared = CStr::FromUtf8(std::to_string(state));
        return SameText(filter.m_text, compared);
    }
    return SameText(filter.m_text, value);
}

bool CFAttrGroup::MatchesNone(const SFileAttrFilterList& filters, bool skipState) const {
    for (const auto& f : filters) {
        if (skipState && f.m_number == kAttrState) continue;
        if (Matches(f, false)) return false;
    }
    return true;
}

bool CFAttrGroup::operator==(const CFAttrGroup& other) const {
    const auto& a = m_table.Items();
    const auto& b = other.m_table.Items();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].m_number != b[i].m_number || a[i].m_value.Text() != b[i].m_value.Text())
            return false;
    return true;
}
