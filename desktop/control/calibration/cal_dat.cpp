/*
 * Keeps the instrument's calibration record, a fixed block of bytes read and written by offset,
 * and turns its raw counts and scales into pressures and percentages. CCalDat loads the record
 * from its file or falls back to defaults, takes over newer groups from the analyzer's copy, saves
 * the result and renders it as form fields and text summaries. Values belong to dated groups, and
 * a date of zero means uncalibrated: the form then leaves the value blank and the summaries print
 * None.
 */
#include "desktop/control/calibration/cal_dat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"

namespace {

// The record's group layout for merging: one date and the values it dates.
struct SGroup {
    // Byte offsets into the record, not the date and values themselves.
    size_t date;
    std::vector<size_t> values;
    // As the user is told of a change; none for the zero offsets that the analyzer takes again by
    // itself in its runs (before a dose, after an evacuation, with each Po), which change with
    // every operation and are no calibration of the user's: they are kept without a word.
    const char* name;
};

// MergeFromInstrument walks this table and nothing else, so a field that is in no group is never
// taken over in a merge. The controller's identification bytes are absent and stay as stored.
const std::vector<SGroup>& Groups() {
    using R = CCalRecord;
    static const std::vector<SGroup> groups = {
        {R::eSampleOffsetDate, {R::eSampleOffset}, nullptr},
        {R::eSampleScaleDate, {R::eSampleScale}, "sample pressure scale"},
        {R::eQuantityOffsetDate, {R::eQuantityOffset}, nullptr},
        {R::eQuantityScaleDate,
         {R::eAdsorptionScale, R::eDesorptionScale},
         "quantity adsorbed scales"},
        {R::eBalanceOffsetDate, {R::eBalanceOffset}, nullptr},
        {R::eServoDate,
         {R::eServoLowActual, R::eServoHighActual, R::eServoParam1, R::eServoParam2,
          R::eServoParam3, R::eServoParam4},
         "dosing servo"},
        {R::eBalanceServoDate, {R::eBalanceServoOffset}, "balance servo"},
        {R::ePoOffsetDate, {R::ePoOffset}, nullptr},
        {R::ePoScaleDate, {R::ePoScale}, "Po scale"},
        {R::eQuantityReferenceDate, {R::eQuantityReference}, "quantity adsorbed reference"},
        {R::eSampleReferenceDate, {R::eSampleReference}, "sample pressure reference"},
        {R::ePoReferenceDate, {R::ePoReference}, "Po reference"},
        {R::eBalanceReferenceDate, {R::eBalanceReference}, "balance reference"},
    };
    return groups;
}

// The record's real values; the others are whole numbers (counts, offsets and dates).
bool IsRealField(size_t offset) {
    using R = CCalRecord;
    // A real field left out of this list would be compared bit for bit, and the analyzer's
    // rounding would then read as a change. The first and third servo parameters are absent
    // because they are stored as integers.
    switch (offset) {
        case R::eSampleScale:
        case R::eAdsorptionScale:
        case R::eDesorptionScale:
        case R::eServoLowActual:
        case R::eServoHighActual:
        case R::eServoParam2:
        case R::eServoParam4:
        case R::ePoScale:
            return true;
        default:
            return false;
    }
}

// The analyzer's module keeps each real value as text of six significant digits ("%g"): a value
// sent with more comes back rounded. Two values are the same calibration when they agree at that
// precision, so that a record sent by the desktop does not read as changed at the next start.
bool SameAtTheAnalyzersPrecision(const CCalRecord& a, const CCalRecord& b, size_t offset) {
    // Whole numbers have to match exactly, so an offset that moved by a single count is a
    // difference.
    if (a.U32(offset) == b.U32(offset)) return true;
    if (!IsRealField(offset)) return false;
    char left[64];
    char right[64];
    // For example 32.50001 and 32.5 both print as "32.5" and count as equal, while 32.5001 keeps
    // its last digit and differs.
    std::snprintf(left, sizeof left, "%g", static_cast<double>(a.F32(offset)));
    std::snprintf(right, sizeof right, "%g", static_cast<double>(b.F32(offset)));
    return std::strcmp(left, right) == 0;
}

// Where a literal comes directly before this pointer it is wrapped in std::string first, since two
// character pointers cannot be added.
constexpr const char* kEol = "\r\n";

// A value that rounds to zero is shown as 0, whatever side of zero it lay on: "-0.00" would
// read as a negative offset.
std::string WithoutNegativeZero(std::string text) {
    // Looks for a nonzero digit rather than a fixed text, so it works for any number of decimals:
    // "-0.00" and "-0.000" lose the sign, "-0.01" keeps it.
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string DatFixed2(double v) {
    char buf[64];
    // The sign is judged after rounding: -0.004 becomes "-0.00" and is returned as "0.00".
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return WithoutNegativeZero(buf);
}

}  // namespace

// ---- record --------------------------------------------------------------------------------

void CCalRecord::SetBytes(const uint8_t* bytes) {
    // The caller must supply at least kSize bytes; no length is passed to check against.
    std::memcpy(m_bytes.data(), bytes, kSize);
}

uint32_t CCalRecord::U32(size_t offset) const {
    // Put together byte by byte, lowest first, so the result depends neither on the host's byte
    // order nor on the alignment of the offset. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    return static_cast<uint32_t>(m_bytes[offset]) |
           static_cast<uint32_t>(m_bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(m_bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(m_bytes[offset + 3]) << 24;
}

float CCalRecord::F32(size_t offset) const {
    uint32_t bits = U32(offset);
    float f = 0.0f;
    // The bit pattern is copied, not converted: a cast from the integer would yield its numeric
    // value instead of the stored float.
    std::memcpy(&f, &bits, 4);
    return f;
}

void CCalRecord::SetU32(size_t offset, uint32_t v) {
    // Lowest byte first, the mirror of U32; the two must change together or stored records become
    // unreadable.
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void CCalRecord::SetF32(size_t offset, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    SetU32(offset, bits);
}

// Translates the date index 0 to 8 used by the form, the summaries and the calibration checks into
// a byte offset, or -1 outside that range. The order is relied on by number elsewhere, and the two
// Po dates must stay last because IsFullyCalibrated stops before them when there is no Po tube.
// The reference dates have no index and are read by offset.
int CCalRecord::DateOffset(int index) {
    static const int offsets[9] = {eSampleOffsetDate,  eSampleScaleDate,   eQuantityOffsetDate,
                                   eQuantityScaleDate, eBalanceOffsetDate, eServoDate,
                                   eBalanceServoDate,  ePoOffsetDate,      ePoScaleDate};
    return index >= 0 && index < 9 ? offsets[index] : -1;
}

// ---- values --------------------------------------------------------------------------------

namespace NCalValues {
// Counts are unsigned 32-bit values, converted to double before the subtraction.
static double Counts(const CCalRecord& r, size_t offset) {
    // Unsigned subtraction would wrap for a count below the zero point; in double the offset
    // simply turns negative.
    return static_cast<double>(r.U32(offset));
}
double SampleOffset(const CCalRecord& r) {
    // 887000 is the count that stands for no offset. With a scale of 1.252e-4, a count of 888000
    // gives 1000 * 1.252e-4 = 0.1252 mmHg and 886000 gives -0.1252.
    return (Counts(r, CCalRecord::eSampleOffset) - 887000.0) * r.F32(CCalRecord::eSampleScale);
}
double SamplePercent(const CCalRecord& r) {
    // A scale equal to the nominal one reads as 100.
    return r.F32(CCalRecord::eSampleScale) / kNominalPressureScale * 100.0;
}
double PoOffset(const CCalRecord& r) {
    return (Counts(r, CCalRecord::ePoOffset) - 887000.0) * r.F32(CCalRecord::ePoScale);
}
double PoPercent(const CCalRecord& r) {
    return r.F32(CCalRecord::ePoScale) / kNominalPressureScale * 100.0;
}
double QuantityOffset(const CCalRecord& r) {
    // The factor is fixed, so neither quantity scale in the record affects this offset: a count of
    // 3210000 gives 10000 * 6.16e-5 = 0.616 mmHg whatever the scales are.
    return (Counts(r, CCalRecord::eQuantityOffset) - 3200000.0) * 6.16e-5;
}
double AdsorptionPercent(const CCalRecord& r) {
    return r.F32(CCalRecord::eAdsorptionScale) * 100.0 / kNominalQuantityScale;
}
double DesorptionPercent(const CCalRecord& r) {
    return r.F32(CCalRecord::eDesorptionScale) * 100.0 / kNominalQuantityScale;
}
double BalanceOffset(const CCalRecord& r) {
    // Fixed factor again: 9569000 lies 100000 counts above the zero point and gives 0.1478 mmHg.
    return (Counts(r, CCalRecord::eBalanceOffset) - 9469000.0) * 1.478e-6;
}
double BalanceServoOffset(const CCalRecord& r) {
    // A count of 34600 gives 1000 * 3.784e-4 = 0.3784 mmHg.
    return (Counts(r, CCalRecord::eBalanceServoOffset) - 33600.0) * 3.784e-4;
}
double SampleChange(const CCalRecord& r) {
    // The zero point cancels out, so just the two counts matter: 887500 against a reference of
    // 887100 gives 400 * 1.252e-4 = 0.05008 mmHg. The present scale is applied to both, so a new
    // scale also alters the change shown for old counts. The result means something only once a
    // reference has been dated, which the summary checks.
    return (Counts(r, CCalRecord::eSampleOffset) - Counts(r, CCalRecord::eSampleReference)) *
           r.F32(CCalRecord::eSampleScale);
}
double PoChange(const CCalRecord& r) {
    return (Counts(r, CCalRecord::ePoOffset) - Counts(r, CCalRecord::ePoReference)) *
           r.F32(CCalRecord::ePoScale);
}
double QuantityChange(const CCalRecord& r) {
    // Must use the same factor as QuantityOffset, or the change would not equal the difference
    // between two displayed offsets.
    return (Counts(r, CCalRecord::eQuantityOffset) - Counts(r, CCalRecord::eQuantityReference)) *
           6.16e-5;
}
double BalanceChange(const CCalRecord& r) {
    return (Counts(r, CCalRecord::eBalanceOffset) - Counts(r, CCalRecord::eBalanceReference)) *
           1.478e-6;
}
}  // namespace NCalValues

namespace {
// One source for both conversions and the unit's label, so a number and the unit beside it cannot
// drift apart.
CUnitsTypeList CalPressureUnits() {
    return CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance());
}
}  // namespace

double CalPressureToUser(double mmHg) {
    return CBaseUnits::Instance().ConvertToDisplay(mmHg, CalPressureUnits());
}

double CalPressureFromUser(double value) {
    return CBaseUnits::Instance().ConvertFromDisplay(value, CalPressureUnits());
}

std::string CalPressureUnit() {
    return CBaseUnits::Instance().GetUnitsText(CalPressureUnits(), false).ToUtf8();
}

std::string CalPressureNumber(double mmHg) {
    // The pressure's value type widens its decimals with the unit (0.093 kPa, not 0.09), so an
    // offset reads the same in every unit; a reading is shown as it is, never clamped.
    return WithoutNegativeZero(DPressure2::Formatter().FormatEditText(mmHg).ToUtf8());
}

std::string CalPressureText(double mmHg) {
    return CalPressureNumber(mmHg) + " " + CalPressureUnit();
}

// ---- calibration data ----------------------------------------------------------------------

CCalDat::CCalDat(Hub* hub, const CFileSpec& fileSpec, bool hasPoTube, bool demo, Warning warn)
    : CCalDat(hub, fileSpec, hasPoTube, demo, std::move(warn), fileSpec.FileExists()) {}

// `existed` is worked out by the delegating constructor before the base class is built, so it
// tells how things stood before the base class dealt with the file.
CCalDat::CCalDat(Hub* hub, const CFileSpec& fileSpec, bool hasPoTube, bool demo, Warning warn,
                 bool existed)
    : CCoordSubset(hub, fileSpec, kAccessExclusive, false),
      m_spec(fileSpec),
      m_fPoTube(hasPoTube),
      m_warn(std::move(warn)) {
    SetDefaults();
    Initialize();
    // A file that was not there, or one that fails to read, leaves the defaults.
    if (!existed || !IsOpen() || IsDamaged()) {
        // Set again here so that the outcome does not rest on whatever Initialize left in the
        // record. Demo mode gets the same defaults, just without the warning.
        SetDefaults();
        if (!demo && m_warn) m_warn(2275, m_spec.GetCompactPath(54));
    }
}

CCalDat::~CCalDat() = default;

void CCalDat::SetDefaults() {
    // The controller's identification (bytes 0-63) is its own; only the values are reset.
    using R = CCalRecord;
    CCalRecord& r = m_record;
    // The default offsets and references are the very counts that NCalValues treats as zero
    // points, so a fresh record shows offsets and changes of 0. Change a zero point in both places
    // or not at all.
    r.SetU32(R::eSampleOffset, 887000);
    r.SetF32(R::eSampleScale, 1.252e-4f);
    r.SetU32(R::eQuantityOffset, 3200000);
    r.SetF32(R::eAdsorptionScale, 32.5f);
    r.SetF32(R::eDesorptionScale, 32.5f);
    r.SetU32(R::eBalanceOffset, 9469000);
    // The actual points start out equal to the nominal 50 and 760 mmHg that
    // WriteSampleServoSummary prints.
    r.SetF32(R::eServoLowActual, 50.0f);
    r.SetF32(R::eServoHighActual, 760.0f);
    r.SetI32(R::eServoParam1, -4700);
    r.SetF32(R::eServoParam2, 132.2f);
    r.SetI32(R::eServoParam3, -5500);
    r.SetF32(R::eServoParam4, 132.2f);
    r.SetU32(R::eBalanceServoOffset, 33600);
    r.SetU32(R::ePoOffset, 887000);
    r.SetF32(R::ePoScale, 1.252e-4f);
    r.SetU32(R::eQuantityReference, 3200000);
    r.SetU32(R::eSampleReference, 887000);
    r.SetU32(R::ePoReference, 887000);
    r.SetU32(R::eBalanceReference, 9469000);
    // Zero dates make each group uncalibrated and let any later date from the analyzer win in
    // MergeFromInstrument.
    for (size_t d :
         {R::eSampleOffsetDate, R::eSampleScaleDate, R::eQuantityOffsetDate, R::eQuantityScaleDate,
          R::eBalanceOffsetDate, R::eServoDate, R::eBalanceServoDate, R::ePoOffsetDate,
          R::ePoScaleDate, R::eQuantityReferenceDate, R::eSampleReferenceDate, R::ePoReferenceDate,
          R::eBalanceReferenceDate})
        r.SetU32(d, 0);
}

// Returns 1 when a whole record was read and 0 otherwise. Fields that an older version lacks are
// filled from the ones it has, so the record in memory always has the current layout.
uint16_t CCalDat::ReadData(CInStream& in) {
    const uint8_t version = GetVersionByte();
    // A version above kVersion has a layout this code does not know, so it is refused rather than
    // misread.
    if (version < 1 || version > kVersion) return 0;
    // Read into a copy: a short or damaged record leaves the one in memory as it was.
    CCalRecord r = m_record;
    // Reads the half-open range from `from` to `to` into the same place in the copy. The stream is
    // sequential, so the calls below must follow the order of the file; after a failure `ok` keeps
    // further reads from running.
    auto take = [&](size_t from, size_t to) {
        return in.GetBytes(r.Bytes().data() + from, to - from);
    };
    bool ok = take(0, CCalRecord::eQuantityOffset);
    // Version 1 takes both fallback branches, version 2 only this one, and version 3 onwards reads
    // all ranges from the file.
    if (version >= 3) {
        ok = ok && take(CCalRecord::eQuantityOffset, CCalRecord::eServoParam3);
    } else {
        // Older files had one quantity-adsorbed scale, used for both directions.
        ok = ok && take(CCalRecord::eQuantityOffset, CCalRecord::eDesorptionScale) &&
             take(CCalRecord::eQuantityOffsetDate, CCalRecord::eServoParam3);
        // Copied as raw bits once the adsorption scale is in, so both directions are exactly
        // equal.
        r.SetU32(CCalRecord::eDesorptionScale, r.U32(CCalRecord::eAdsorptionScale));
    }
    if (version >= 2) {
        ok = ok && take(CCalRecord::eServoParam3, CCalRecord::eServoDate);
    } else {
        // The first files had one dosing-servo parameter pair.
        r.SetU32(CCalRecord::eServoParam3, r.U32(CCalRecord::eServoParam1));
        r.SetU32(CCalRecord::eServoParam4, r.U32(CCalRecord::eServoParam2));
    }
    ok = ok && take(CCalRecord::eServoDate, CCalRecord::kSize);
    if (!ok || !in.Ok()) return 0;
    m_record = r;
    return 1;
}

uint16_t CCalDat::WriteData(COutStream& out) const {
    // Writes the record in one piece, the layout that ReadData expects from version 3 on. A change
    // of layout needs a new version and a branch for it there.
    out.PutBytes(m_record.Bytes().data(), CCalRecord::kSize);
    return 1;
}

// The reference is to a single member that the next call overwrites, DateText included, so copy
// the value before asking for another date. An index without a date gives time 0.
CDateTime& CCalDat::GetDateTime(int index) {
    int offset = CCalRecord::DateOffset(index);
    m_date.SetTime(offset < 0 ? 0 : m_record.I32(static_cast<size_t>(offset)));
    return m_date;
}

// An index outside 0 to 8 has no date and yields false.
bool CCalDat::IsUncalibrated(int index) const {
    int offset = CCalRecord::DateOffset(index);
    return offset >= 0 && m_record.U32(static_cast<size_t>(offset)) == 0;
}

bool CCalDat::IsFullyCalibrated() const {
    // Without a Po tube the Po offset and scale, dates 7 and 8, are not required.
    const int last = m_fPoTube ? 8 : 6;
    for (int i = 0; i <= last; ++i)
        if (IsUncalibrated(i)) return false;
    return true;
}

// Replaces the whole record, identification included, with no comparison of dates;
// MergeFromInstrument is the selective way.
void CCalDat::StoreFromInstrument(const CCalRecord& record) {
    m_record = record;
    Save();
}

// Decides group by group, so a newer scale from the analyzer and a newer offset on the desktop can
// both survive one merge.
CCalDat::SMergeResult CCalDat::MergeFromInstrument(const CCalRecord& received) {
    SMergeResult result;
    for (const SGroup& g : Groups()) {
        const int32_t stored = m_record.I32(g.date);
        const int32_t got = received.I32(g.date);
        bool differs = false;
        for (size_t v : g.values)
            differs = differs || !SameAtTheAnalyzersPrecision(m_record, received, v);
        // With dates 100 stored and 200 received the analyzer's group is taken; with 200 and 100
        // the stored one stays and the instrument is reported as older. On equal dates the
        // analyzer wins if a value differs, and otherwise nothing happens.
        if (stored < got || (stored == got && differs)) {
            m_record.SetU32(g.date, received.U32(g.date));
            // Date and values move together as raw bits; a date without its values would vouch for
            // the wrong calibration.
            for (size_t v : g.values) m_record.SetU32(v, received.U32(v));
            result.updated = true;
            // A newer date with unchanged values is still saved, but it is not reported as a
            // change.
            if (differs && g.name) result.changed.emplace_back(g.name);
        } else if (got < stored) {
            result.instrumentOlder = true;
        }
    }
    if (result.updated) Save();
    return result;
}

// A nonzero result from Create counts as success. On failure the record in memory keeps its new
// values and the user is warned, if a warning callback was given.
bool CCalDat::Save() {
    if (Create(m_spec) != 0) return true;
    if (m_warn) m_warn(2276, m_spec.GetCompactPath(54));
    return false;
}

// Zero is tested first, as it would otherwise be formatted like a real moment in time.
std::string CCalDat::DateText(int index) {
    if (IsUncalibrated(index)) return "UNCALIBRATED";
    return GetDateTime(index).GetDateTimeText().ToUtf8();
}

std::vector<SCalFormField> CCalDat::ConfigFields() {
    using namespace NCalValues;
    const CCalRecord& r = m_record;
    // Blanks a value whose group has no date, so that a default is not taken for a measured
    // calibration.
    auto value = [&](int dateIndex, const std::string& text) {
        return IsUncalibrated(dateIndex) ? std::string() : text;
    };
    // Each date is followed by the value it covers, and the index given to `value` must match that
    // of the date. Both servo points hang on date 5, which therefore appears twice. Of the two
    // quantity scales just the adsorption one is listed; WriteQuantityAdsorbedSummary prints both.
    std::vector<SCalFormField> f = {
        {132, DateText(0), true},
        {134, value(0, CalPressureText(SampleOffset(r))), true},
        {133, DateText(1), true},
        {135, value(1, DatFixed2(SamplePercent(r))), true},
        {138, DateText(2), true},
        {140, value(2, CalPressureText(QuantityOffset(r))), true},
        {139, DateText(3), true},
        {141, value(3, DatFixed2(AdsorptionPercent(r))), true},
        {136, DateText(4), true},
        {137, value(4, CalPressureText(BalanceOffset(r))), true},
        {151, DateText(5), true},
        {152, value(5, CalPressureText(r.F32(CCalRecord::eServoLowActual))), true},
        {kCalHighPointDateControl, DateText(5), true},
        {153, value(5, CalPressureText(r.F32(CCalRecord::eServoHighActual))), true},
        {154, DateText(6), true},
        {155, value(6, CalPressureText(BalanceServoOffset(r))), true},
        {143, DateText(7), m_fPoTube},
        {147, value(7, CalPressureText(PoOffset(r))), m_fPoTube},
        {145, DateText(8), m_fPoTube},
        {149, value(8, DatFixed2(PoPercent(r))), m_fPoTube},
    };
    // These ids carry no text, just the same Po tube flag as the Po values.
    for (int id : {142, 144, 146, 148, 150}) f.push_back({id, std::string(), m_fPoTube});
    return f;
}

namespace {
// Without a dated reference the default count would pose as one: an offset count of 888000 against
// 887000 would show the whole offset as a change.
std::string Change(bool referenced, double change) {
    return referenced ? CalPressureText(change) : std::string("N/A  ");
}
}  // namespace

std::string CCalDat::WriteQuantityAdsorbedSummary() {
    using namespace NCalValues;
    const CCalRecord& r = m_record;
    std::string s = std::string("Quantity Adsorbed Transducer:") + kEol;
    // Offset and scale hang on separate dates, so either half can read None while the other shows
    // values.
    if (!IsUncalibrated(2)) {
        s += "    Offset:        " + CalPressureText(QuantityOffset(r)) + "\t\t" +
             "Change from reference: " +
             Change(r.U32(CCalRecord::eQuantityReferenceDate) != 0, QuantityChange(r)) + kEol;
        s += "    Offset Date:   " + DateText(2) + kEol;
    } else {
        s += std::string("    Offset:        None") + kEol + "    Offset Date:   None" + kEol;
    }
    if (!IsUncalibrated(3)) {
        s += "    Adsorption % of Nominal: " + DatFixed2(AdsorptionPercent(r)) + kEol;
        s += "    Desorption % of Nominal: " + DatFixed2(DesorptionPercent(r)) + kEol;
        s += "    Scale Date:    " + DateText(3) + kEol;
    } else {
        s += std::string("    % of Nominal:  None") + kEol;
    }
    return s + kEol;
}

std::string CCalDat::WriteSampleTransducerSummary() {
    using namespace NCalValues;
    const CCalRecord& r = m_record;
    std::string s = std::string("Sample Transducer:") + kEol;
    // The offset is converted with the stored scale even when that scale is undated, which by
    // default is 1.252e-4.
    if (!IsUncalibrated(0)) {
        s += "    Offset:        " + CalPressureText(SampleOffset(r)) + "\t\t\t" +
             "Change from reference: " +
             Change(r.U32(CCalRecord::eSampleReferenceDate) != 0, SampleChange(r)) + kEol;
        s += "    Offset Date:   " + DateText(0) + kEol;
    } else {
        s += std::string("    Offset:        None") + kEol + "    Offset Date:   None" + kEol;
    }
    if (!IsUncalibrated(1)) {
        s += "    % of Nominal:  " + DatFixed2(SamplePercent(r)) + "%" + kEol;
        s += "    Scale Date:    " + DateText(1) + kEol;
    } else {
        s += std::string("    % of Nominal:  None") + kEol;
    }
    return s + kEol;
}

// The Po tube flag is not consulted here, so a caller that wants no Po block must leave out the
// call.
std::string CCalDat::WritePoTransducerSummary() {
    using namespace NCalValues;
    const CCalRecord& r = m_record;
    std::string s = std::string("Po Transducer:") + kEol;
    if (!IsUncalibrated(7)) {
        s += "    Offset:        " + CalPressureText(PoOffset(r)) + "\t\t\t" +
             "Change from reference: " +
             Change(r.U32(CCalRecord::ePoReferenceDate) != 0, PoChange(r)) + kEol;
        s += "    Offset Date:   " + DateText(7) + kEol;
    } else {
        s += std::string("    Offset:        None") + kEol;
    }
    if (!IsUncalibrated(8)) {
        s += "    % of Nominal:  " + DatFixed2(PoPercent(r)) + "%" + kEol;
        s += "    Scale Date:    " + DateText(8) + kEol;
    } else {
        s += std::string("    % of Nominal:  None") + kEol;
    }
    return s + kEol;
}

std::string CCalDat::WriteBalanceTransducerSummary() {
    using namespace NCalValues;
    const CCalRecord& r = m_record;
    std::string s = std::string("Balance Transducer:") + kEol;
    if (!IsUncalibrated(4)) {
        // Here the missing reference reads "N/A" without the trailing blanks that Change adds.
        const bool referenced = r.U32(CCalRecord::eBalanceReferenceDate) != 0;
        s += "    Offset:        " + CalPressureText(BalanceOffset(r)) + "\t\t\t" +
             "Change from reference: " +
             (referenced ? CalPressureText(BalanceChange(r)) : std::string("N/A")) + kEol;
        s += "    Offset Date:   " + DateText(4) + kEol;
        s += kEol;
    } else {
        s += std::string("    None") + kEol;
    }
    return s + kEol;
}

std::string CCalDat::WriteSampleServoSummary() {
    const CCalRecord& r = m_record;
    std::string s = std::string("Sample Servo:") + kEol;
    if (!IsUncalibrated(5)) {
        s += "    Date:          " + DateText(5) + kEol;
        s += std::string("    Low Point:    ") + kEol;
        // The nominal points pass through the same unit conversion as the actual ones, so the
        // pairs can be compared in whatever unit the user has chosen.
        s += "         Nominal = " + CalPressureText(50.0) + kEol;
        s += "         Actual  = " + CalPressureText(r.F32(CCalRecord::eServoLowActual)) + kEol;
        s += kEol;
        s += std::string("    High Point:   ") + kEol;
        s += "         Nominal = " + CalPressureText(760.0) + kEol;
        s += "         Actual  = " + CalPressureText(r.F32(CCalRecord::eServoHighActual)) + kEol;
        s += kEol;
    } else {
        s += std::string("    None") + kEol;
    }
    return s + kEol;
}

// No change from reference is given, since none of the references set in SetDefaults belongs to
// this offset.
std::string CCalDat::WriteBalanceServoSummary() {
    std::string s = std::string("Balance Servo:") + kEol;
    if (!IsUncalibrated(6)) {
        s += "    Offset:        " + CalPressureText(NCalValues::BalanceServoOffset(m_record)) +
             kEol;
        s += "    Offset Date:   " + DateText(6) + kEol;
        s += kEol;
    } else {
        s += std::string("    None") + kEol;
    }
    return s + kEol;
}
