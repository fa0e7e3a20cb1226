/*
 * Each import route first resets the record to its defaults and then writes what its source
 * supplies. The name and code routes go on to CopyFromLibrary, which replaces those values with a
 * library entry of the same short name. When nothing matches, they append a note to the caller's
 * message and turn the record into a placeholder. The factor route reads floats at fixed offsets
 * of the old image, and the foreign-file route relies on the record's own LoadByName; neither of
 * these touches the message.
 */
#include "desktop/gas/adsorptive_import.h"

#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/records/file_manager.h"

namespace qvx {

namespace {

constexpr uint32_t kTextNoParticularGas = 6597;
constexpr uint32_t kTextNoAdsorptiveFile = 6600;
constexpr uint32_t kTextPlaceholder = 8235;

// The three floats lie side by side: area at 8336, density at 8340, this one at 8344. It ends
// last, at byte 8348, so a size check against it covers the other two as well.
constexpr size_t kNonIdealityOffset = 8344;
constexpr size_t kAreaOffset = 8336;
constexpr size_t kDensityOffset = 8340;

struct SGasCode {
    const char16_t* description;
    const char16_t* name;
};
// The position in the table is the stored code, so the order must not change and new gases can
// only go at the end. The two tables number gases differently: code 2 is argon here and carbon
// dioxide in kTableB.
constexpr SGasCode kTableA[] = {
    {u"Nitrogen", u"N2"}, {u"Other", u"OTH"},  {u"Argon", u"Ar"},
    {u"Oxygen", u"O2"},   {u"Krypton", u"Kr"},
};
constexpr SGasCode kTableB[] = {
    {u"Other", u"OTH"}, {u"Argon", u"Ar"}, {u"Carbon Dioxide", u"CO2"}, {u"Nitrogen", u"N2"}};

void MakePlaceholder(CAdsorptiveDataSubset& adsorptive) {
    adsorptive.SetDescription(CStr::CStrFromResource(kTextPlaceholder));
    adsorptive.SetAdsorptiveName(CStr(u"??"));
}

void NoteMissingFile(CStr& message, const CStr& name) {
    message.Append(CStr(LoadFormat(kTextNoAdsorptiveFile) % name.ToWide()));
}

// Copies the first adsorptive of the library with that short name; false when there is none.
bool CopyFromLibrary(const CStr& name, bool ignoreCase, CAdsorptiveDataSubset& adsorptive) {
    // The library is loaded from the folder again on each call and released after the loop, so a
    // match has to be copied out before returning.
    for (const auto& entry : LoadAdsorptiveLibrary(GetProgramFileManager(), kAccessNoCache)) {
        const CStr& candidate = entry->GetAdsorptiveName();
        const bool same =
            ignoreCase ? candidate.CompareNoCase(name) == 0 : candidate.Text() == name.Text();
        if (same) {
            adsorptive.CopyValues(*entry);
            return true;
        }
    }
    return false;
}

float FloatAt(const std::vector<uint8_t>& image, size_t offset) {
    CInStream in(image.data() + offset, 4);
    return in.GetF32();
}

}  // namespace

bool ImportAdsorptiveFactors(CStr&, const std::vector<uint8_t>& image,
                             CAdsorptiveDataSubset& adsorptive) {
    adsorptive.SetDefaults();
    if (image.size() < kNonIdealityOffset + 4) return false;
    auto& d = adsorptive.Data();
    // The stored number is 76000 times the factor kept in the record: a stored 7.6 becomes 0.0001.
    // Widening to double comes first, so the division is not rounded to single precision.
    d.nonIdealityFactor = static_cast<double>(FloatAt(image, kNonIdealityOffset)) / 76000.0;
    d.crossSectionalArea = static_cast<double>(FloatAt(image, kAreaOffset));
    d.densityConversionFactor = static_cast<double>(FloatAt(image, kDensityOffset));
    return true;
}

void ImportAdsorptiveByName(CStr& message, const CStr& name, CAdsorptiveDataSubset& adsorptive) {
    adsorptive.SetDefaults();
    adsorptive.SetDescription(name);
    adsorptive.SetAdsorptiveName(name);
    if (CopyFromLibrary(name, true, adsorptive)) return;
    NoteMissingFile(message, name);
    MakePlaceholder(adsorptive);
}

void ImportAdsorptiveFromCodeA(CStr& message, uint16_t code, CAdsorptiveDataSubset& adsorptive) {
    adsorptive.SetDefaults();
    // Codes 0 to 4 are in the table. From 5 up both texts are default-constructed and the library
    // search below still runs.
    const bool known = code < std::size(kTableA);
    const CStr name = known ? CStr(kTableA[code].name) : CStr();
    adsorptive.SetDescription(known ? CStr(kTableA[code].description) : CStr());
    adsorptive.SetAdsorptiveName(name);
    // Code 1 is the table's "Other", which names no gas, so there is nothing to search for and the
    // import ends here.
    if (code == 1) {
        MakePlaceholder(adsorptive);
        message.Append(CStr::CStrFromResource(kTextNoParticularGas));
        return;
    }
    if (CopyFromLibrary(name, false, adsorptive)) return;
    NoteMissingFile(message, name);
    MakePlaceholder(adsorptive);
}

void ImportAdsorptiveFromCodeB(CStr& message, uint16_t code, double hardSphereDiameter,
                               CAdsorptiveDataSubset& adsorptive) {
    adsorptive.SetDefaults();
    const bool known = code < std::size(kTableB);
    adsorptive.SetDescription(known ? CStr(kTableB[code].description) : CStr());
    adsorptive.SetAdsorptiveName(known ? CStr(kTableB[code].name) : CStr());
    if (code == 0) {
        MakePlaceholder(adsorptive);
        message.Append(CStr::CStrFromResource(kTextNoParticularGas));
    }
    const CStr name = adsorptive.GetAdsorptiveName();
    // Code 0 has already been given its placeholder and its message above, so a miss must not add
    // a second note for it.
    if (!CopyFromLibrary(name, true, adsorptive) && code != 0) {
        NoteMissingFile(message, name);
        MakePlaceholder(adsorptive);
    }
    // Set last, and for every code, so that the imported diameter stands whatever the library copy
    // or the placeholder left in the record.
    adsorptive.Data().hardSphereDiameter = hardSphereDiameter;
}

void ImportAdsorptiveFromForeignFile(CStr&, const SForeignGasInfo& foreign,
                                     CAdsorptiveDataSubset& adsorptive) {
    adsorptive.SetDefaults();
    adsorptive.SetAdsorptiveName(foreign.gasName);
    adsorptive.LoadByName(foreign.gasName);
    auto& d = adsorptive.Data();
    // A description still at its default text is the sign that LoadByName found nothing. Only then
    // do the foreign file's own values go in; for example, psatComputed false gives nonCondensable
    // 1.
    if (d.description.Text() ==
        CStr::CStrFromResource(CAdsorptiveDataSubset::kDefaultDescriptionId).Text()) {
        d.adsorptiveName = foreign.gasName;
        d.description = foreign.gasName;
        d.molecularWeight = foreign.molarMass;
        d.nonCondensable = foreign.psatComputed ? 0 : 1;
    }
    // Done after the load and in both cases, because a loaded adsorptive can bring a table and a
    // correction setting of its own.
    adsorptive.ClearCompressibilityTable();
    d.compressibilityCorrection = 0;
    d.compressibilityData.m_useFSCorrection = 1;
}

}  // namespace qvx
