/*
 * Keeps, streams and looks up a small table of named value pairs, and describes its records to the
 * reflection. The shared empty entry ties the parts together: it is the default of a row, the mark
 * of a free row and the answer to a failed look-up. Reading accepts two layouts of an entry, while
 * writing produces the tagged one.
 */
#include "desktop/reporttypes/shared/ads_parameters.h"

#include <string>
#include <typeinfo>

#include "desktop/core/formatter.h"
#include "desktop/records/meta.h"
#include "desktop/reporttypes/shared/fixed_pore_table.h"

namespace {
// Files of the first layout hold the name as a fixed field of narrow characters.
constexpr int kLegacyAdsNameWidth = 8;
}  // namespace

AdsData& AdsData::operator=(const AdsData& other) {
    m_name = other.m_name;
    m_value0 = other.m_value0;
    m_value1 = other.m_value1;
    return *this;
}

bool AdsData::operator==(const AdsData& other) const {
    return m_name.CompareNoCase(other.m_name) == 0 && m_value0 == other.m_value0 &&
           m_value1 == other.m_value1;
}

const AdsData& AdsData::Empty() {
    // Allocated once and deliberately not deleted, so references to it stay valid even while other
    // static objects are destroyed at exit.
    static const AdsData* empty = new AdsData();
    return *empty;
}

void AdsData::SetDefaults() {
    *this = Empty();
}

uint32_t AdsData::GetDataSize() const {
    // The 17 bytes beside the name are one tag byte and two doubles of 8 bytes, matching
    // WriteData.
    return m_name.GetStreamSize() + 17;
}

uint16_t AdsData::ReadData(CInStream& in) {
    CStr name;
    // The first byte is looked at without being taken: if it is not the tag, it is already the
    // first character of the old fixed-width name.
    if (in.Has(1) && in.Current()[0] == kRecordTag) {
        in.GetU8();
        if (!name.Read(in)) return 0;
    } else if (!name.ReadAscii(in, kLegacyAdsNameWidth)) {
        return 0;
    }
    // Everything is read into locals first, so a failed read leaves the entry as it was.
    double v0 = 0, v1 = 0;
    in.Get(v0);
    in.Get(v1);
    if (!in.Ok()) return 0;
    m_name = name;
    m_value0 = v0;
    m_value1 = v1;
    return 1;
}

uint16_t AdsData::WriteData(COutStream& out) const {
    out.PutU8(kRecordTag);
    m_name.Write(out);
    out.PutF64(m_value0);
    out.PutF64(m_value1);
    return 1;
}

void AdsParameters::SetDefaults() {
    for (AdsData& e : m_entries) e = AdsData::Empty();
}

uint32_t AdsParameters::GetDataSize() const {
    uint32_t size = 1;
    for (const AdsData& e : m_entries) size += e.GetDataSize();
    return size;
}

uint16_t AdsParameters::ReadData(CInStream& in) {
    for (AdsData& e : m_entries) {
        if (!in.Ok()) break;
        // An entry that cannot be read becomes empty. Once the stream has failed the loop stops,
        // and the entries after that one keep their former values.
        if (!e.ReadData(in)) e.SetDefaults();
    }
    return in.Ok() ? 1 : 0;
}

uint16_t AdsParameters::WriteData(COutStream& out) const {
    for (const AdsData& e : m_entries)
        if (!e.WriteData(out)) return 0;
    return 1;
}

const AdsData& AdsParameters::FindByName(const CStr& name) const {
    const size_t i = IndexOf(name);
    // Any index below the entry count is a hit; the not-found answer, 9, lies above the count of 8
    // and must not be used with At.
    return i < kEntryCount ? m_entries[i] : AdsData::Empty();
}

size_t AdsParameters::IndexOf(const CStr& name) const {
    for (size_t i = 0; i < kEntryCount; ++i)
        if (m_entries[i].m_name.CompareNoCase(name) == 0) return i;
    return kNotFound;
}

const AdsData& AdsParameters::SetEntry(const CStr& name, double value0, double value1) {
    AdsData* chosen = nullptr;
    AdsData* firstFree = nullptr;
    // The search goes on past a free row because the name may stand further down. With "N2", a
    // free row and "Ar", setting "ar" changes the third row and does not fill the second, which
    // would leave the name in the table twice.
    for (AdsData& e : m_entries) {
        // Free means exactly the empty entry: a blank name with a value is still in use.
        if (e == AdsData::Empty()) {
            if (!firstFree) firstFree = &e;
            continue;
        }
        if (e.m_name.CompareNoCase(name) == 0) {
            chosen = &e;
            break;
        }
    }
    if (!chosen) chosen = firstFree;
    if (!chosen) return AdsData::Empty();
    chosen->m_name = name;
    chosen->m_value0 = value0;
    chosen->m_value1 = value1;
    return *chosen;
}

namespace {

CStr AdsNumber(const double& v) {
    return WriteNumber(v, SNumberFormat{0, 6, SNumberFormat::kSignificant});
}

// Wraps a member pointer as a function on untyped objects. The cast is unchecked, so the object
// passed in must really be a C.
template <typename C, typename M>
std::function<const void*(const void*)> AdsMemberAt(M C::*member) {
    return [member](const void* o) -> const void* { return &(static_cast<const C*>(o)->*member); };
}

}  // namespace

void RegisterAdsParametersDescriptions() {
    NMeta::RegisterType(
        typeid(AdsData),
        NMeta::MakeRecordDesc(
            {NMeta::SMemberInfo{NMeta::DescribeText(), NMeta::TextFromId(kTxtAdsName),
                                AdsMemberAt(&AdsData::m_name)},
             NMeta::SMemberInfo{NMeta::DescribePlain<double>(AdsNumber),
                                NMeta::TextFromId(kTxtAdsValue), AdsMemberAt(&AdsData::m_value0)},
             NMeta::SMemberInfo{
                 NMeta::DescribePlain<double>(AdsNumber), {}, AdsMemberAt(&AdsData::m_value1)}}));
    const auto entry = [](const void* o, size_t i) -> const void* {
        return &static_cast<const AdsParameters*>(o)->At(i);
    };
    // The array's accessor returns the table object itself, since the entry function above casts
    // its argument back to AdsParameters before it picks a row.
    NMeta::RegisterType(
        typeid(AdsParameters),
        NMeta::MakeRecordDesc({NMeta::SMemberInfo{
            // Each entry's node goes among the array's members: the array walk keeps only those.
            NMeta::DescribeArray(
                AdsParameters::kEntryCount,
                NMeta::DescribeRecordPointer(
                    [](const void*) -> const std::type_info& { return typeid(AdsData); }),
                entry),
            NMeta::TextFromId(kTxtAdsEntries), [](const void* o) -> const void* { return o; }}}));
    NMeta::RegisterType(
        typeid(CFixedPoreData),
        NMeta::MakeRecordDesc({NMeta::SMemberInfo{NMeta::DescribePlain<double>(AdsNumber),
                                                  NMeta::TextFromId(kTxtFixedPoreSize),
                                                  AdsMemberAt(&CFixedPoreData::m_size)}}));
}
