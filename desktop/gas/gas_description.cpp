/*
 * Holds the defaults and the binary form of a gas record and of the gas-with-factor items built on
 * it. Reading a gas first sets its defaults, then takes either a tagged, versioned record or an
 * older fixed-width text, so fields the input lacks keep their defaults. Writing produces the
 * tagged form at the current version, in the order the reader expects.
 */
#include "desktop/gas/gas_description.h"

namespace qvx {

namespace {

constexpr uint32_t kTextDefaultName = 3358;

// Fixed-width narrow text of the oldest form, trimmed of white space.
bool ReadTrimmed(CInStream& in, size_t width, CStr& out) {
    if (!ReadFixedAnsiText(in, width, out)) return false;
    out.Trim();
    return true;
}

// A failed read keeps the value already there and reports nothing; ReadData checks the stream at
// its end instead.
void ReadDescriptionValue(CInStream& in, TFormattedNumeric<double>& value) {
    double x = 0;
    if (in.Get(x)) value.SetValue(x);
}

}  // namespace

GasDescription::GasDescription() {
    SetDefaults();
}

// Does not call SetDefaults, so Default() can build its object here without re-entering itself.
GasDescription::GasDescription(const CStr& n, const CStr& m, double gasConstant, double manifold,
                               uint16_t f)
    : name(n), mnemonic(m), flag(f) {
    mfcGasConstant.SetValue(gasConstant);
    manifoldPressure.SetValue(manifold);
}

const GasDescription& GasDescription::Default() {
    // Never deleted, so the reference stays valid until the process ends, even in destructors of
    // other statics.
    static const GasDescription* description =
        new GasDescription(CStr::CStrFromResource(kTextDefaultName), CStr(), 1.0, 0.0, 0);
    return *description;
}

void GasDescription::SetDefaults() {
    // The default description's own construction must not ask for itself.
    static thread_local bool building = false;
    // The guard is per thread: a nested call would re-enter the initialisation of the same static,
    // which is undefined, while another thread merely waits for it.
    if (!building) {
        building = true;
        const GasDescription& def = Default();
        name = def.name;
        mnemonic = def.mnemonic;
        building = false;
    } else {
        name = CStr::CStrFromResource(kTextDefaultName);
        mnemonic = CStr();
    }
    mfcGasConstant.SetValue(mfcGasConstant.Formatter().GetDefault());
    hardSphereDiameter.SetValue(hardSphereDiameter.Formatter().GetDefault());
    manifoldPressure.SetValue(manifoldPressure.Formatter().GetDefault());
    flag = 0;
    activeGasPercent.SetValue(activeGasPercent.Formatter().GetDefault());
    compressibilityData.SetDefaults();
    text1 = CStr();
    text2 = CStr();
}

uint32_t GasDescription::GetDataSize() const {
    // The 36 bytes are tag 1, version 1, four doubles 32 and flag 2.
    return 36 + name.GetStreamSize() + mnemonic.GetStreamSize() + text1.GetStreamSize() +
           text2.GetStreamSize() + compressibilityData.GetDataSize();
}

uint16_t GasDescription::ReadData(CInStream& in) {
    SetDefaults();
    if (IsTaggedRecordNext(in)) {
        uint8_t tag = 0, version = 0;
        in.Get(tag);
        if (!in.Get(version)) return 0;
        if (!name.Read(in) || !mnemonic.Read(in)) return 0;
        ReadDescriptionValue(in, mfcGasConstant);
        ReadDescriptionValue(in, hardSphereDiameter);
        // Each version only appends fields: a version 3 record has the manifold pressure and the
        // flag but no active gas percentage, table or texts.
        if (version > 1) ReadDescriptionValue(in, manifoldPressure);
        if (version > 2) in.Get(flag);
        if (version > 3) ReadDescriptionValue(in, activeGasPercent);
        if (version > 4 && !compressibilityData.Read(in)) return 0;
        if (version > 5 && (!text1.Read(in) || !text2.Read(in))) return 0;
    } else {
        if (!ReadTrimmed(in, 41, name) || !ReadTrimmed(in, 4, mnemonic)) return 0;
    }
    return in.Ok() ? 1 : 0;
}

// A new field goes at the end, with a raised kVersion, a matching version test in ReadData and its
// bytes in GetDataSize.
uint16_t GasDescription::WriteData(COutStream& out) const {
    out.PutU8(kTag);
    out.PutU8(kVersion);
    name.Write(out);
    mnemonic.Write(out);
    out.PutF64(mfcGasConstant.GetValue());
    out.PutF64(hardSphereDiameter.GetValue());
    out.PutF64(manifoldPressure.GetValue());
    out.PutU16(flag);
    out.PutF64(activeGasPercent.GetValue());
    if (!compressibilityData.Write(out)) return 0;
    text1.Write(out);
    text2.Write(out);
    return 1;
}

void StoichiometryItem::SetDefaults() {
    description.SetDefaults();
    factor = 1.0;
}

uint16_t StoichiometryItem::ReadData(CInStream& in) {
    if (!description.Read(in)) return 0;
    return in.Get(factor) ? 1 : 0;
}

uint16_t StoichiometryItem::WriteData(COutStream& out) const {
    if (!description.Write(out)) return 0;
    out.PutF64(factor);
    return 1;
}

StoichiometryItem& StoichiometryTable::operator[](size_t index) {
    // One spare serves all out-of-range calls, so a write to it is lost at the next such call and
    // never reaches the table.
    static StoichiometryItem spare;
    if (index < kCount) return m_items[index];
    // An index beyond the table answers a fresh default item.
    spare = StoichiometryItem();
    spare.SetDefaults();
    return spare;
}

const StoichiometryItem& StoichiometryTable::operator[](size_t index) const {
    static const StoichiometryItem def = [] {
        StoichiometryItem item;
        item.SetDefaults();
        return item;
    }();
    return index < kCount ? m_items[index] : def;
}

}  // namespace qvx
