/*
 * Looks up display texts by id and language. An enumerator turns the sparse ids into consecutive
 * table rows, the table is converted to ISO 8859-1 on first use, and String picks the language
 * column and fills in placeholders. The current language and the placeholder values come from a
 * replaceable settings object. The table rows must stand in the order in which the enumerator
 * counts the ids.
 */
#include "controller/named_values.h"

#include <array>
#include <vector>

#include "controller/units.h"

namespace {

// The columns follow the language ids from kEnglish on. An empty text means no translation, and
// String then takes column 0; a pointer may not be null, because the conversion reads through it.
struct SRow {
    int32_t id;
    const char* text[5];
};

const SRow a_szString[] = {
#include "controller/named_values_table.inc"
};
constexpr unsigned kRows = sizeof a_szString / sizeof a_szString[0];

// Each entry is one past the last id of its block of a hundred: 10 stands for ids 0 to 9, 103 for
// 100 to 102. A new text needs its block's entry raised as well as a table row in the matching
// place.
const int32_t sNamedValueGroups[57] = {
    10,   103,  204,  305,  403,  502,  622,  704,  813,  904,  1003, 1102, 1218, 1306, 1404,
    1507, 1606, 1711, 1802, 1906, 2003, 2102, 2208, 2317, 2413, 2502, 2611, 2702, 2816, 2905,
    3015, 3104, 3205, 3349, 3427, 3503, 3602, 3708, 3808, 3908, 4024, 4112, 4208, 4309, 4403,
    4581, 4615, 4704, 4812, 4903, 5002, 5102, 5203, 5303, 5402, 5504, 5614};

// The table is kept as UTF-8 in the source; the controller's texts are ISO 8859-1 bytes.
std::string ToLatin1(const char* utf8) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            unsigned cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            out += cp < 0x100 ? static_cast<char>(cp) : '?';
            ++p;
        } else {
            out += '?';
        }
    }
    return out;
}

const std::vector<std::array<std::string, 5>>& Texts() {
    static const std::vector<std::array<std::string, 5>> texts = [] {
        std::vector<std::array<std::string, 5>> t(kRows);
        for (unsigned r = 0; r < kRows; ++r) {
            for (int c = 0; c < 5; ++c) t[r][c] = ToLatin1(a_szString[r].text[c]);
        }
        return t;
    }();
    return texts;
}

// The start-up language: a plain int, so that it holds its value before any constructor runs.
int g_iDefaultLanguage = NNamedValues::kEnglish;

// The values are read afresh on each call, so a changed language or unit shows in the next text
// fetched.
class CDefaultSettings : public NNamedValues::ISettings {
public:
    NNamedValues::EValue Language() const override {
        return NNamedValues::EValue(g_iDefaultLanguage);
    }
    NNamedValues::EValue PoSymbol() const override { return SUnits::Instance().GetPoSymbol(); }
    NNamedValues::EValue PoreDimension() const override {
        return SUnits::Instance().ePoreDimension;
    }
};

CDefaultSettings g_cDefaults;
const NNamedValues::ISettings* g_pSettings = &g_cDefaults;

const std::string kEmpty;

}  // namespace

const CNamedValuesEnumerator cNamedValuesEnumerator;

CNamedValuesEnumerator::CNamedValuesEnumerator() {
    int32_t id = 0;
    uint32_t row = 0;
    unsigned group = 0;
    while (group < 57) {
        m_map[id] = row;
        ++row;
        ++id;
        // After id 9 the count reaches 10, so row 10 goes to id 100; after 102, row 13 goes to id
        // 200. A block can hold at most 99 ids, since an end of 200 would send the walk on to 300.
        if (id == sNamedValueGroups[group]) {
            id = (id / 100) * 100 + 100;
            ++group;
        }
    }
}

uint32_t CNamedValuesEnumerator::operator[](int id) const {
    auto it = m_map.find(id);
    // An unknown id gets the number of known ids, which lies past the last row, so String returns
    // an empty text for it.
    return it == m_map.end() ? static_cast<uint32_t>(m_map.size()) : it->second;
}

namespace NNamedValues {

// The object is neither copied nor owned, so it must stay alive until it is replaced; null brings
// back the defaults.
void SetSettings(const ISettings* settings) {
    g_pSettings = settings ? settings : &g_cDefaults;
}
void SetDefaultLanguage(int language) {
    g_iDefaultLanguage = language;
}
EValue DefaultLanguage() {
    return EValue(g_iDefaultLanguage);
}

unsigned RowCount() {
    return kRows;
}
const std::string& Cell(unsigned row, unsigned column) {
    if (row >= kRows || column >= 5) return kEmpty;
    return Texts()[row][column];
}
EValue RowId(unsigned row) {
    return row < kRows ? EValue(a_szString[row].id) : kNone;
}

std::string String(int id, int language) {
    if (language == kCurrentLanguage) language = g_pSettings->Language();
    // A language outside the known range falls back to column 0.
    unsigned column = (language >= kEnglish && language <= kItalian)
                          ? static_cast<unsigned>(language - kEnglish)
                          : 0;
    uint32_t row = cNamedValuesEnumerator[id];
    if (row >= kRows) return std::string();  // 5613 and non-ids: no text
    std::string text = Texts()[row][column];
    if (text.empty()) text = Texts()[row][0];
    // Substitute looks only at the first '<', so a text with both placeholders needs <Po> before
    // <diameter>.
    Substitute(text, "<Po>", g_pSettings->PoSymbol());
    Substitute(text, "<diameter>", g_pSettings->PoreDimension());
    return text;
}

void Substitute(std::string& text, const std::string& placeholder, int id) {
    size_t open = text.find('<');
    if (open == std::string::npos) return;
    size_t close = text.find('>', open);
    if (close == std::string::npos) return;
    if (text.compare(open, close - open + 1, placeholder) != 0) return;
    // This calls String again, so the text put in must not contain its own placeholder, or the
    // calls would never end.
    text.replace(open, close - open + 1, String(id, kCurrentLanguage));
}

std::string ProductName(int language) {
    return String(400, language);
}
std::string ModelNumber(int language) {
    return String(401, language);
}
std::string SoftwareVersion(int language) {
    return String(402, language);
}

std::string ProductString() {
    return ProductName(kCurrentLanguage) + " " + ModelNumber(kCurrentLanguage) + " " +
           SoftwareVersion(kCurrentLanguage);
}

uint16_t ConvertToFrontEndStatusID(int id) {
    // Id 3411 becomes 0 and 3426 becomes 15; an id below 3411 would wrap to a large value.
    return static_cast<uint16_t>(id - 3411);
}

}  // namespace NNamedValues
