// The controller's texts: one built-in table of five languages (English, German, French, Spanish,
// Italian), looked up by named-value id. The same ids are the stored values of choice settings,
// unit selections, languages and operation status codes. Texts are single-byte ISO 8859-1.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace NNamedValues {

// A text id. Its own type (any 32-bit value), so that a choice among texts is not taken for a
// plain number; the functions below take plain ints, which every id converts to.
enum EValue : int32_t { eNoValue = 5613 };

inline constexpr EValue kEnglish = EValue(2900);
inline constexpr EValue kGerman = EValue(2901);
inline constexpr EValue kFrench = EValue(2902);
inline constexpr EValue kSpanish = EValue(2903);
inline constexpr EValue kItalian = EValue(2904);
inline constexpr EValue kCurrentLanguage = EValue(5610);
inline constexpr EValue kNone = eNoValue;  // no text, no unit

// An id written as a number where a call wants a text id: V(3411).
inline constexpr EValue V(int id) {
    return EValue(id);
}

// The text of `id` in `language` (2900-2904, or 5610 for the current language; anything else
// reads as English), with its unit placeholder filled in. An id without a row gives "".
std::string String(int id, int language);
void Substitute(std::string& text, const std::string& placeholder, int id);
std::string ProductName(int language);
std::string ModelNumber(int language);
std::string SoftwareVersion(int language);
std::string ProductString();
uint16_t ConvertToFrontEndStatusID(int id);
// The text of `id` in the current language.
inline std::string Word(int id) {
    return String(id, kCurrentLanguage);
}

// The settings the lookups read: the current language (global options), the saturation-pressure
// symbol and the pore-dimension choice (units). The setup registers its own source, read at every
// lookup, so that a language chosen on the panel takes effect at once; without it the start-up
// language and the units serve.
class ISettings {
public:
    virtual ~ISettings() = default;
    virtual EValue Language() const = 0;
    virtual EValue PoSymbol() const = 0;       // 3013 or 3014
    virtual EValue PoreDimension() const = 0;  // 3005, 3006 or 3007
};
void SetSettings(const ISettings* settings);  // null restores the defaults
// The start-up language (--language): the language of a setup that does not name one (a fresh
// setup, the factory defaults) and of the lookups while no setup source is registered.
void SetDefaultLanguage(int language);
EValue DefaultLanguage();

// Number of rows with texts, and the raw cell (no fallback, no substitution) for tests.
unsigned RowCount();
const std::string& Cell(unsigned row, unsigned column);
EValue RowId(unsigned row);

}  // namespace NNamedValues

// The map from id to row, built by walking the groups of ids.
class CNamedValuesEnumerator {
public:
    CNamedValuesEnumerator();
    // The row of `id`, or the number of entries when `id` is no id.
    uint32_t operator[](int id) const;
    size_t Size() const { return m_map.size(); }

private:
    std::map<int, uint32_t> m_map;
};

extern const CNamedValuesEnumerator cNamedValuesEnumerator;
