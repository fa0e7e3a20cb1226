/*
 * Keeps the choice of reports for a sample and the settings of their header, reads both from
 * several generations of binary records and older fixed-offset blocks, and writes them back in one
 * current form. The selection is an array of codes that must match a type in the report list, so
 * the list has to be filled before a record is read. Loading goes from the base record to the
 * record of each report type, and saving takes the same path. The codes as stored stay beside the
 * selection, so a save can carry codes this program does not know.
 */
#include "desktop/report/report_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "desktop/conditions/report_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/meta.h"
#include "desktop/records/records_log.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/export_options.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_links.h"
#include "desktop/sample/sample_meta.h"

namespace {
// The function-local static is built on first use, so an editor may be set while other units are
// still initialising their own statics. Before one is set the function object is empty, which
// EditReportSelection tests for.
CReportOptionsBase::SelectionEditor& ReportSelectionEditorHook() {
    static CReportOptionsBase::SelectionEditor editor;
    return editor;
}

// Texts of the options report.
constexpr unsigned kTxtSelected = 1480;
constexpr unsigned kTxtNotSelected = 1481;
constexpr unsigned kTxtDescription = 1894;
constexpr unsigned kTxtHeaderTitle = 1895;
constexpr unsigned kTxtOverlay = 1896;
constexpr unsigned kTxtDefaultDescription = 1898;
constexpr unsigned kTxtShowTitle = 1899;
constexpr unsigned kTxtShowLogo = 1900;
constexpr unsigned kTxtLogoFile = 1901;
constexpr unsigned kTxtLogoHeight = 1902;
constexpr unsigned kTxtLogoWidth = 1903;

// Field widths of the older narrow forms.
constexpr size_t kOldDescriptionWidth = 41;
constexpr size_t kOldTitleWidth = 51;
// Used only by sub-version 1: sub-version 0 stores no logo file, and later ones store it as a
// tagged text.
constexpr size_t kOldLogoFileWidth = 256;
constexpr size_t kOldFileNameWidth = 80;

// Everything of the base part but its three strings and the overlay record: version byte,
// sub-version, count, 30 codes, four 16-bit words, two reals.
constexpr uint32_t kFixedSize = 1 + 2 + 2 + 60 + 8 + 16;

// The width matters only for the narrow form, where the text fills a field of fixed size; the
// later form carries its own length and ignores the width.
bool ReadText(CInStream& in, bool narrow, size_t width, CStr& out) {
    return narrow ? ReadFixedAnsiText(in, width, out) : out.Read(in);
}

// The list of file names of the oldest options forms: read past and dropped.
bool SkipOldFileNames(CInStream& in) {
    // The stored number is one less than the count of texts: n = 0 still means one text, so both
    // the size check and the loop below go to n + 1.
    uint8_t kind = 0;
    uint16_t n = 0, unused = 0;
    if (!in.Get(kind) || !in.Get(n) || !in.Get(unused)) return false;
    // Every text takes at least one byte.
    if (!in.Has(static_cast<size_t>(n) + 1)) return false;
    // The counter is wider than n on purpose: with n = 65535 a 16-bit counter could never exceed n
    // and the loop would not end. The Has check above already refuses an n that the remaining
    // bytes could not satisfy.
    for (uint32_t i = 0; i <= n; ++i) {
        CStr text;
        // The form is decided for each text, not once for the list, so tagged and fixed-width
        // names may be mixed in one record.
        const bool ok =
            IsTaggedRecordNext(in) ? text.Read(in) : ReadFixedAnsiText(in, kOldFileNameWidth, text);
        if (!ok) return false;
    }
    return in.Ok();
}

// A logo size as the header can draw it: within the range the editor takes. A stored size out of
// it (a damaged or foreign file) is settled once, where it is read: not finite or not positive
// gives the default, any other is brought to the nearer end. The save then writes what was read.
double SettledLogoSize(double inches, const TFormatter<double>& range) {
    // The test for finite comes first because a NaN compares false with everything and would pass
    // through clamp unchanged. For the logo height a stored -1 gives 0.25, 0.05 gives 0.1 and 9.0
    // gives 7.5.
    if (!std::isfinite(inches) || inches <= 0) return range.GetDefault();
    return std::clamp(inches, range.GetMinimum(), range.GetMaximum());
}

}  // namespace

// Built on the first call, when the unit list it needs can be asked for, and never deleted, so
// values that refer to it stay usable even while static objects are destroyed at exit. The other
// quantities below follow the same pattern. Its limits are also what SettledLogoSize applies to a
// stored height, so changing them changes how existing files read.
const TFormatter<double>& DBitmapHeight::Formatter() {
    static const TFormatter<double>* formatter =
        new TFormatter<double>(0.1, 7.5, 0.25, FixedFormat(5, 3), FixedFormat(0, 3),
                               CUnitsTypeList::CUnitsTypeListOf(GraphicSize_T::Instance()));
    return *formatter;
}
DBitmapHeight::DBitmapHeight() : TFormattedNumeric<double>(Formatter()) {}

// Shares the range of the height, 0.1 to 7.5, but has a default of 2.0; a stored width that is
// zero, negative or not finite therefore becomes 2.0.
const TFormatter<double>& DBitmapWidth::Formatter() {
    static const TFormatter<double>* formatter =
        new TFormatter<double>(0.1, 7.5, 2.0, FixedFormat(5, 3), FixedFormat(0, 3),
                               CUnitsTypeList::CUnitsTypeListOf(GraphicSize_T::Instance()));
    return *formatter;
}
DBitmapWidth::DBitmapWidth() : TFormattedNumeric<double>(Formatter()) {}

const TFormatter<double>& DDoseAmount::Formatter() {
    static const TFormatter<double>* formatter =
        new TFormatter<double>(0.001, 10.0, 0.001, FixedFormat(6, 3), FixedFormat(6, 3),
                               CUnitsTypeList::CUnitsTypeListOf(GasAmountAdsorbed_T::Instance()));
    return *formatter;
}
DDoseAmount::DDoseAmount() : TFormattedNumeric<double>(Formatter()) {}

const TFormatter<double>& DTemperature::Formatter() {
    static const TFormatter<double>* formatter =
        new TFormatter<double>(10.0, 50.0, 25.0, FixedFormat(5, 2), FixedFormat(0, 2),
                               CUnitsTypeList::CUnitsTypeListOf(AbsTemp_T::Instance()));
    return *formatter;
}
DTemperature::DTemperature() : TFormattedNumeric<double>(Formatter()) {}

const TFormatter<double>& DGeneric1::Formatter() {
    static const TFormatter<double>* formatter = new TFormatter<double>(
        std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 0.0,
        FixedFormat(12, 1), FixedFormat(0, 1), CUnitsTypeList());
    return *formatter;
}
DGeneric1::DGeneric1() : TFormattedNumeric<double>(Formatter()) {}

// ---- CReportTypeList

CReportTypeList::~CReportTypeList() {
    RemoveAll();
}

// Gives 0 both for an index out of range and for an empty slot, so 0 cannot serve as the code of a
// real report type.
uint16_t CReportTypeList::GetAt(int i) const {
    const CReportTypeBase* t = GetTypeAt(i);
    return t ? t->GetReportTypeCode() : 0;
}

// The first match wins: if two types shared a code, the later one could not be reached by code.
// Empty slots are passed over.
int CReportTypeList::IndexOfCode(uint16_t code) const {
    for (size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i] && m_types[i]->GetReportTypeCode() == code) return static_cast<int>(i);
    return -1;
}

// Accepts any index, including the -1 that IndexOfCode gives for an unknown code, and answers
// null; FindByCode relies on this instead of testing the index itself.
CReportTypeBase* CReportTypeList::GetTypeAt(int i) const {
    return i >= 0 && i < GetCount() ? m_types[static_cast<size_t>(i)] : nullptr;
}

void CReportTypeList::Add(CReportTypeBase* type) {
    m_types.push_back(type);
}

// The entry leaves the list before it is deleted, so the list never holds a pointer to a destroyed
// type. An index out of range does nothing, and a list that does not own its types only forgets
// the pointer.
void CReportTypeList::RemoveAt(int i) {
    if (i < 0 || i >= GetCount()) return;
    CReportTypeBase* t = m_types[static_cast<size_t>(i)];
    m_types.erase(m_types.begin() + i);
    if (m_owns) delete t;
}

void CReportTypeList::RemoveAll() {
    // The pointers are moved to a local vector first, so a destructor that looks at this list
    // finds it empty instead of half deleted. The ownership flag itself is left as it was.
    std::vector<CReportTypeBase*> types;
    types.swap(m_types);
    if (m_owns)
        for (CReportTypeBase* t : types) delete t;
}

CReportTypeBase* CReportTypeList::FindByCode(uint16_t code) const {
    return GetTypeAt(IndexOfCode(code));
}

// Copies the pointers, not the types: both lists then refer to the same objects, and the copy must
// not be used after an owning original has deleted them. Empty slots are dropped, so an index in
// the copy can differ from the index in the original.
std::unique_ptr<CReportTypeList> CReportTypeList::Clone() const {
    auto copy = std::make_unique<CReportTypeList>();
    for (CReportTypeBase* t : m_types)
        if (t) copy->m_types.push_back(t);
    return copy;
}

void CReportTypeList::CreateFromCatalogue(const std::vector<const CReportTypeBase*>& catalogue,
                                          CCoordSubset* parent) {
    // The old entries must go before the flag changes. Were m_owns set first, pointers the list
    // had only borrowed would be deleted here.
    RemoveAll();
    m_owns = true;
    for (const CReportTypeBase* entry : catalogue) {
        if (!entry) continue;
        // An entry that makes no instance for this parent is left out, so positions in the list
        // need not match positions in the catalogue; look types up by code. The release hands the
        // new object to the list, which now owns it.
        if (std::unique_ptr<CReportTypeBase> t = entry->CreateInstance(parent))
            m_types.push_back(t.release());
    }
}

// ---- CReportOptionsBase

CReportOptionsBase::CReportOptionsBase() : CCoordSubset(nullptr, kOnHub) {
    RegisterDescription();
    // Called from a constructor, this runs the version of this class even when a derived class
    // overrides it. CReportOptionsSubset therefore needs the initialisers on its own members to
    // start with valid values.
    SetDefaults();
}

CReportOptionsBase::CReportOptionsBase(CCoordSubset* parent) : CCoordSubset(parent) {
    RegisterDescription();
    SetDefaults();
}

CReportOptionsBase::CReportOptionsBase(Hub* hub, SOnHub) : CCoordSubset(hub, kOnHub) {
    RegisterDescription();
    SetDefaults();
}

namespace {

using namespace NMeta;

// Builds a member description whose accessor turns an untyped object address into the address of
// one member. The address handed in must be that of a T exactly: the cast from void adjusts
// nothing, so a pointer to another base of the same object would give a wrong address.
template <typename T, typename M>
SMemberInfo Member(DescribeFn describe, TextGetter name, M T::*member) {
    return SMemberInfo{
        std::move(describe), std::move(name),
        [member](const void* o) -> const void* { return &(static_cast<const T*>(o)->*member); }};
}

// A formatted quantity: its number as the raw value, its display text beside it.
template <typename V>
DescribeFn DescribeFormatted() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const V& v = *static_cast<const V*>(d.object);
        // The raw text comes from to_string and has six decimals whatever the formatter says, so a
        // height of 0.25 shows as 0.250000 beside its formatted text.
        node.m_first.push_back(std::make_unique<STypeValue>(
            CStr::FromUtf8(std::to_string(v.GetValue())), v.FormatDisplay(), d.getter));
        return node;
    };
}

// The report types, one child node each, described by their own registered descriptions.
DescribeFn DescribeReportList() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& list = *static_cast<const CReportTypeList*>(d.object);
        auto parent = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        for (int i = 0; i < list.GetCount(); ++i) {
            const CReportTypeBase* type = list.GetTypeAt(i);
            if (!type) continue;
            // The lookup uses the dynamic type, so each report type is shown with the description
            // of its own class and not that of the base.
            const STypeDesc& desc = FindTypeDesc(typeid(*type));
            auto child = std::make_unique<STypeValue>(CStr(), CStr(), desc.getter);
            // A type whose description has no describe function still gets its child node, with a
            // name but no members, so it does not vanish from the list.
            if (desc.describe) desc.describe(SMemberDesc{type, desc.getter}, *child);
            parent->m_first.push_back(std::move(child));
        }
        node.m_first.push_back(std::move(parent));
        return node;
    };
}

}  // namespace

void CReportOptionsBase::RegisterDescription() {
    // Each constructor calls this, but the static initialiser runs once per process, so the type
    // is registered a single time.
    static const bool registered = [] {
        using R = CReportOptionsBase;
        return RegisterType(
            typeid(R),
            MakeRecordDesc(
                {Member(DescribePlain<uint16_t>(), JoinComma(TextFromId(3560), TextFromId(3562)),
                        &R::m_selectedCount),
                 Member(DescribeArray(kMaxSelected, DescribePlain<uint16_t>(),
                                      [](const void* o, size_t i) -> const void* {
                                          // The address passed in is that of the whole array,
                                          // which is also the address of its first code, so
                                          // stepping by i reaches code i.
                                          return static_cast<const uint16_t*>(o) + i;
                                      }),
                        JoinComma(TextFromId(3561), TextFromId(3562)), &R::m_selected),
                 Member(DescribeText(), TextFromId(3531), &R::m_description),
                 Member(DescribeText(), TextFromId(3554), &R::m_headerTitle),
                 Member(DescribePlain<uint16_t>(), TextFromId(3555), &R::m_smoothIsotherm),
                 Member(DescribePlain<uint16_t>(), JoinComma(TextFromId(3526), TextFromId(3554)),
                        &R::m_showHeaderTitle),
                 Member(DescribePlain<uint16_t>(), JoinComma(TextFromId(3526), TextFromId(3556)),
                        &R::m_showLogo),
                 Member(DescribeText(), TextFromId(3556), &R::m_logoFile),
                 Member(DescribeFormatted<DBitmapHeight>(),
                        JoinComma(TextFromId(3557), TextFromId(3556)), &R::m_logoHeight),
                 Member(DescribeFormatted<DBitmapWidth>(),
                        JoinComma(TextFromId(3558), TextFromId(3556)), &R::m_logoWidth),
                 // The overlay files are described by their own record's registered description.
                 Member(DescribeRecordPointer([](const void*) -> const std::type_info& {
                            return typeid(OverlayList);
                        }),
                        TextFromId(3559), &R::m_overlays),
                 Member(DescribeReportList(), TextFromId(3564), &R::m_reportList)}));
    }();
    (void)registered;
}

CReportOptionsBase::~CReportOptionsBase() = default;

void CReportOptionsBase::SetDefaults() {
    ClearSelection();
    // Forgets the codes of the last record read. Without this, a save after a reset would still
    // append the unknown codes of that old record to the new selection.
    m_hasStored = false;
    m_description = CStr::CStrFromResource(kTxtDefaultDescription);
    m_headerTitle.Empty();
    m_showHeaderTitle = 1;
    m_showLogo = 1;
    m_smoothIsotherm = 0;
    m_logoFile = GetDefaultLogoFile();
    m_logoHeight.SetValue(DBitmapHeight::Formatter().GetDefault());
    m_logoWidth.SetValue(DBitmapWidth::Formatter().GetDefault());
    m_overlays.SetDefaults();
    // A report-options file opened for writing names its kind (committed with the next save).
    if (!GetParent() && GetAccessMode() == kAccessExclusive)
        if (CSubsetFile* file = GetRootFile()) SetFileKindAttributes(*file);
}

// Has to agree with what WriteData puts out. The fixed part is 1 + 2 + 2 + 60 + 8 + 16 = 89 bytes;
// its version byte is not written by WriteData. A field added there needs its size added here too.
uint32_t CReportOptionsBase::GetDataSize() const {
    return kFixedSize + m_description.GetStreamSize() + m_headerTitle.GetStreamSize() +
           m_logoFile.GetStreamSize() + m_overlays.GetDataSize();
}

// Reads four layouts told apart by the sub-version, which exists from version 3 on; older versions
// count as sub-version 0. Below 2 the texts are fixed-width, from 1 the header settings are
// present, and below 3 a list of file names follows the overlays. Returns 0 with the members
// untouched when a part does not read, and 1 once the new values are in place.
uint16_t CReportOptionsBase::ReadData(CInStream& in) {
    uint16_t sub = 0;
    if (GetVersionByte() >= 3 && !in.Get(sub)) return 0;
    const bool narrow = sub < 2;

    // Read into locals: a record cut short must not leave half of it behind.
    uint16_t count = 0;
    uint16_t codes[kMaxSelected] = {};
    CStr description, title, logoFile(GetDefaultLogoFile());
    // The oldest form stores no header settings: the header shows its title and the logo.
    uint16_t smooth = 0, reserved = 0, showTitle = 1, showLogo = 1;
    double logoHeight = DBitmapHeight::Formatter().GetDefault();
    double logoWidth = DBitmapWidth::Formatter().GetDefault();
    if (!in.Get(count)) return 0;
    // The whole array is stored whatever the count, so all its slots must be read to reach the
    // description behind them, even when only two codes are selected.
    for (uint16_t& c : codes)
        if (!in.Get(c)) return 0;
    // More codes than the record holds is damage, not a selection.
    if (count > kMaxSelected) return 0;
    if (!ReadText(in, narrow, kOldDescriptionWidth, description)) return 0;
    if (!ReadText(in, narrow, kOldTitleWidth, title)) return 0;
    if (!in.Get(smooth) || !in.Get(reserved)) return 0;
    // For sub-version 0 the locals keep the values given above: title and logo shown, the default
    // logo file and the default sizes.
    if (sub >= 1) {
        if (!in.Get(showTitle) || !in.Get(showLogo)) return 0;
        if (!ReadText(in, sub == 1, kOldLogoFileWidth, logoFile)) return 0;
        if (!in.Get(logoHeight) || !in.Get(logoWidth)) return 0;
    }
    OverlayList overlays;
    if (!overlays.Read(in)) return 0;
    // The names are not used, but they must be read past: a derived class goes on reading its own
    // fields from the same stream, right behind them.
    if (sub < 3 && !SkipOldFileNames(in)) return 0;
    if (!in.Ok()) return 0;

    // From here on nothing can fail, so the members change together or not at all.
    m_selectedCount = count;
    std::copy(std::begin(codes), std::end(codes), std::begin(m_selected));
    // Slots behind the count are zeroed because WriteSelection compares whole arrays; leftovers
    // there would make an unchanged selection look changed.
    std::fill(m_selected + count, m_selected + kMaxSelected, uint16_t{0});
    m_description = description;
    m_headerTitle = title;
    m_smoothIsotherm = smooth;
    m_showHeaderTitle = showTitle;
    m_showLogo = showLogo;
    m_logoFile = logoFile;
    m_logoHeight.SetValue(SettledLogoSize(logoHeight, DBitmapHeight::Formatter()));
    m_logoWidth.SetValue(SettledLogoSize(logoWidth, DBitmapWidth::Formatter()));
    m_overlays = overlays;
    m_hasStored = true;
    m_storedCount = count;
    // The stored copy takes all slots as they came from the file, including those behind the count
    // and codes that RemoveUnknownCodes is about to drop from the selection.
    std::copy(std::begin(codes), std::end(codes), std::begin(m_stored));
    if (sub < 2) ConvertOldOptions();
    RemoveUnknownCodes();
    // The selection is noted only after conversion and clean-up, since it is this final state that
    // WriteSelection compares with to learn whether the selection has been changed since the read.
    m_knownCount = m_selectedCount;
    std::copy(std::begin(m_selected), std::end(m_selected), std::begin(m_known));
    return 1;
}

// Writes the fields in the order ReadData takes them for the newest sub-version, with all texts in
// the tagged form. Reordering or adding a field needs a new sub-version and a matching branch in
// ReadData, or existing files no longer read.
uint16_t CReportOptionsBase::WriteData(COutStream& out) const {
    out.PutU16(kSubVersion);
    WriteSelection(out);
    m_description.Write(out);
    m_headerTitle.Write(out);
    out.PutU16(m_smoothIsotherm);
    // Fills the reserved word that ReadData reads and drops; leaving it out would shift each field
    // behind it by two bytes.
    out.PutU16(0);
    out.PutU16(m_showHeaderTitle);
    out.PutU16(m_showLogo);
    m_logoFile.Write(out);
    out.Put(m_logoHeight.GetValue());
    out.Put(m_logoWidth.GetValue());
    return m_overlays.Write(out);
}

void CReportOptionsBase::WriteSelection(COutStream& out) const {
    // A selection unchanged since the read is written back slot for slot as it was stored, so
    // opening and saving a file does not reorder or lose codes.
    if (m_hasStored && m_selectedCount == m_knownCount &&
        std::equal(std::begin(m_selected), std::end(m_selected), std::begin(m_known))) {
        out.PutU16(m_storedCount);
        for (uint16_t c : m_stored) out.PutU16(c);
        return;
    }
    // A changed selection goes first, then the stored codes that no type in the list offers, as
    // far as there is room. Say 102, 999 and 103 were stored and 999 is unknown: after 103 is
    // deselected, 102 and 999 are written. 103 is not restored, because the list knows it and its
    // absence is the user's choice.
    std::vector<uint16_t> codes(m_selected, m_selected + m_selectedCount);
    if (m_hasStored)
        for (int i = 0; i < m_storedCount && codes.size() < kMaxSelected; ++i) {
            const uint16_t c = m_stored[i];
            if (!m_reportList.FindByCode(c) &&
                std::find(codes.begin(), codes.end(), c) == codes.end())
                codes.push_back(c);
        }
    out.PutU16(static_cast<uint16_t>(codes.size()));
    // Always fills the whole array, with 0 behind the last code, because the readers take a fixed
    // number of slots.
    for (size_t i = 0; i < kMaxSelected; ++i) out.PutU16(i < codes.size() ? codes[i] : 0);
}

void CReportOptionsBase::RemoveUnknownCodes() {
    int i = 0;
    while (i < m_selectedCount) {
        if (m_reportList.FindByCode(m_selected[i])) {
            ++i;
            continue;
        }
        // The codes behind the unknown one move down a place, and i stays where it is, because the
        // next code to test now sits there. The vacated last slot is zeroed to keep the unused
        // part clean.
        std::copy(m_selected + i + 1, m_selected + kMaxSelected, m_selected + i);
        m_selected[kMaxSelected - 1] = 0;
        --m_selectedCount;
    }
}

// The base record comes first, then the options of the report types; a failure in either makes the
// whole load fail, though the base record has already been taken when a report type fails.
uint16_t CReportOptionsBase::LoadFromFile(CSubsetFile* file) {
    if (!CCoordSubset::LoadFromFile(file)) return 0;
    return LoadReportTypeOptions(file);
}

namespace {
// Read by LoadReportTypeOptions and changed only through the scope object below. It belongs to the
// whole process, not to one options object, so it affects each load that happens while a scope is
// alive.
bool g_takeOpenWindows = false;
}  // namespace

// Remembers the value it found instead of assuming false, so scopes can be nested: an inner scope
// with false ends by giving the outer scope its true back.
CReportOptionsBase::CTakeOpenWindowsScope::CTakeOpenWindowsScope(bool on)
    : m_before(g_takeOpenWindows) {
    g_takeOpenWindows = on;
}

CReportOptionsBase::CTakeOpenWindowsScope::~CTakeOpenWindowsScope() {
    g_takeOpenWindows = m_before;
}

uint16_t CReportOptionsBase::LoadReportTypeOptions(CSubsetFile* file) {
    if (!file) return 0;
    uint16_t result = 1;
    for (int i = 0; i < m_reportList.GetCount(); ++i) {
        CReportTypeBase* t = m_reportList.GetTypeAt(i);
        if (!t) continue;
        const uint16_t id = t->GetSubsetId();
        // A subset id of 0 marks a type without a record of its own. Such a type, and one whose
        // record is absent from the file, is set to its defaults so that nothing from an earlier
        // load remains.
        if (id != 0 && file->HasSubset(id)) {
            // Asked for, an open window's options as it shows them, unsaved changes included;
            // else the file's.
            // A report type whose options cannot be read keeps its defaults, and the load fails.
            // When its record refuses what is stored (a version this program does not read), the
            // user is told which report's options they were, not only that the file is damaged;
            // the other report types still read, so that each such report is named, once.
            if (!file->ReadSubset(t, g_takeOpenWindows, false)) {
                t->SetDefaults();
                // A holder that refuses to hand its options over leaves the defaults, as the
                // sample's other parts are left.
                if (file->GetLastReadError() == kFileErrHubRefused) continue;
                // A failure other than a refused record ends the load at once, without a warning
                // here; the types behind this one are not visited.
                if (!file->LastReadRefused()) return 0;
                const CStr name = t->GetReportName();
                RecordsLog::ShowWarning(CStr(LoadFormat(kTxtReportOptionsUnread) %
                                             (name.IsEmpty() ? t->GetTitle() : name)));
                // Remembered rather than returned, so that the remaining types are still read and
                // named if they fail too.
                result = 0;
            }
        } else {
            t->SetDefaults();
        }
    }
    return result;
}

bool CReportOptionsBase::OpenChosenFile(const CFileSpec& fileSpec) {
    // The report types read after the base record: one that fails would leave those before it
    // with the other file's options.
    COutStream kept;
    // The present state is kept in memory in the form it has in a file, one stream for the base
    // record and one per report type. Restoring goes through Read, so whatever Write leaves out
    // would not come back.
    Write(kept);
    // Indexed like the report list; a slot without a type leaves its stream empty, and the restore
    // loop skips the same slots.
    std::vector<COutStream> keptTypes(static_cast<size_t>(m_reportList.GetCount()));
    for (int i = 0; i < m_reportList.GetCount(); ++i)
        if (CReportTypeBase* t = m_reportList.GetTypeAt(i))
            t->Write(keptTypes[static_cast<size_t>(i)]);
    // Mode 3: read only, shared.
    constexpr int32_t kAccessOpenChosen = 3;
    // An open that succeeds but finds the file damaged counts as a failure too, and the kept state
    // is read back in the same way.
    if (Open(fileSpec, kAccessOpenChosen) != 0 && !IsDamaged()) return true;
    CInStream in(kept.Bytes());
    Read(in);
    for (int i = 0; i < m_reportList.GetCount(); ++i)
        if (CReportTypeBase* t = m_reportList.GetTypeAt(i)) {
            CInStream typeIn(keptTypes[static_cast<size_t>(i)].Bytes());
            t->Read(typeIn);
        }
    return false;
}

// Stops at the first record that cannot be written, before the attributes are set and before the
// commit of a file of its own. Types with subset id 0 have nothing to store and are passed over.
uint16_t CReportOptionsBase::SaveToFile(CSubsetFile* file) {
    if (!CCoordSubset::SaveToFile(file)) return 0;
    for (int i = 0; i < m_reportList.GetCount(); ++i) {
        CReportTypeBase* t = m_reportList.GetTypeAt(i);
        if (t && t->GetSubsetId() != 0 && !file->WriteSubset(t)) return 0;
    }
    // A report-options file of its own names itself; as a part of a sample the sample's
    // attributes describe the file.
    if (file && !GetParent()) {
        SetFileKindAttributes(*file);
        file->SetAttribute(kAttrDescription, m_description);
        file->Commit();
    }
    return 1;
}

// The family name is written only where the file has none, and only when the hub is a file
// manager; the format version and document kind are overwritten each time.
void CReportOptionsBase::SetFileKindAttributes(CSubsetFile& file) const {
    if (auto* manager = dynamic_cast<CFileManager*>(m_hub);
        manager && file.GetAttribute(kAttrFamily).IsEmpty())
        file.SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetId));
    file.SetAttribute(kAttrFormatVersion, CStr(kFormatVersion));
    file.SetAttribute(kAttrDocumentKind, CStr(kRecordType));
}

// ---- report settings of earlier programs

namespace {

// A flag of an old record counts when its byte is not 0.
bool Flag(const CLegacyRecord& r, size_t at) {
    return r.U8(at) != 0;
}

// The options' description: the text at the start of an old block (before its first flag).
constexpr size_t kOldDescriptionAt = 0;
// The text takes bytes 0 to 24, so the first flag of layouts 2 and 3 is at offset 25.
constexpr size_t kOldDescriptionBytes = 25;

// Every report type of the list, in list order, converts with a converter of its own, made for
// this one call.
template <typename Convert>
void ConvertAll(CReportTypeList& list, Convert convert) {
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i));
        if (!type) continue;
        if (std::unique_ptr<COldReportConverter> converter = type->CreateOldConverter())
            convert(*converter);
    }
}

// Only ever sets the flag; a type that is not selected keeps the one it has. It has to run after
// the last code is selected, and the import methods run it before their converters.
void MarkSelectedAsSummary(CReportOptionsBase& options) {
    CReportTypeList& list = options.GetReportList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i));
            type && options.IsSelected(type->GetReportTypeCode()))
            type->SetSummaryFlag(true);
}

}  // namespace

constexpr uint16_t kSummaryReportCode = 100;

// Reads the version 1 form, which has no sub-version and keeps the tube diameter and the
// correction flag between the texts and the overlays. The two results are set only on success, and
// the diameter is passed on unchecked: TakeTube in the derived class brings it into range.
uint16_t CReportOptionsBase::ReadVersion1(CInStream& in, double& tubeDiameter,
                                          uint16_t& transpiration) {
    uint16_t count = 0;
    uint16_t codes[kMaxSelected] = {};
    if (!in.Get(count)) return 0;
    for (uint16_t& c : codes)
        if (!in.Get(c)) return 0;
    if (count > kMaxSelected) return 0;
    CStr description, title;
    if (!ReadFixedAnsiText(in, kOldDescriptionWidth, description) ||
        !ReadFixedAnsiText(in, kOldTitleWidth, title))
        return 0;
    double diameter = 0;
    uint16_t flag = 0, unused = 0;
    if (!in.Get(diameter) || !in.Get(flag) || !in.Get(unused) || !in.Get(unused)) return 0;
    OverlayList overlays;
    if (!overlays.Read(in) || !SkipOldFileNames(in) || !in.Ok()) return 0;

    ClearSelection();
    // Selecting one code at a time drops codes the list does not offer as well as repeated ones,
    // so this path needs no RemoveUnknownCodes. The raw codes are still kept below for the next
    // save.
    for (uint16_t i = 0; i < count; ++i) SelectReport(codes[i]);
    m_hasStored = true;
    m_storedCount = count;
    std::copy(std::begin(codes), std::end(codes), std::begin(m_stored));
    m_knownCount = m_selectedCount;
    std::copy(std::begin(m_selected), std::end(m_selected), std::begin(m_known));
    m_description = description;
    m_headerTitle = title;
    m_showHeaderTitle = 1;
    // Unlike sub-version 0 in ReadData, which shows the logo by default, a version 1 record turns
    // it off.
    m_showLogo = 0;
    m_logoFile = GetDefaultLogoFile();
    m_logoHeight.SetValue(DBitmapHeight::Formatter().GetDefault());
    m_logoWidth.SetValue(DBitmapWidth::Formatter().GetDefault());
    m_overlays = overlays;
    MarkSelectedAsSummary(*this);
    // Comes after the selected types got their summary flags, because the summary report builds
    // its items from those flags.
    if (CReportType* summary = FindReportType(kSummaryReportCode))
        summary->TakeItemsFromReportFlags();
    tubeDiameter = diameter;
    transpiration = flag;
    return 1;
}

void CReportOptionsBase::ApplyAdsorptive(const CStr& adsorptive) {
    for (int i = 0; i < m_reportList.GetCount(); ++i)
        if (auto* type = dynamic_cast<CReportType*>(m_reportList.GetTypeAt(i)))
            type->ApplyAdsorptive(adsorptive);
}

// Adds to the present selection without clearing it, and leaves description and title alone, since
// this layout is imported without a title. A record that is too short is refused before anything
// changes. The offsets are positions in the old block and must not be moved.
bool CReportOptionsBase::ImportOldLayout1(CStr& messages, const CLegacyRecord& r) {
    if (r.Size() < kOldLayout1Size) return false;
    SelectReport(102);
    if (Flag(r, 8296)) SelectReport(103);
    if (Flag(r, 8297)) SelectReport(104);
    if (Flag(r, 8299)) SelectReport(105);
    // Byte 8349 switches this pair of reports as a whole and the low two bits of byte 8372 choose
    // between them: a value of 3 selects 106 and 107, 2 selects only 107, and 0 neither.
    if (Flag(r, 8349) && (r.U8(8372) & 1)) SelectReport(106);
    if (Flag(r, 8349) && (r.U8(8372) & 2)) SelectReport(107);
    SelectReport(100);
    MarkSelectedAsSummary(*this);
    ConvertAll(m_reportList, [&](COldReportConverter& c) { c.ConvertLayout1(messages, r); });
    return true;
}

bool CReportOptionsBase::ImportOldLayout2(CStr& messages, const CStr& title, const CLegacyRecord& r,
                                          const CStr& adsorptive) {
    // The size is checked first because the flags and texts below are read at fixed offsets; false
    // means that nothing was taken over.
    if (r.Size() < kOldLayout2Size) return false;
    m_description = CStr::FromUtf8(r.Text(kOldDescriptionAt, kOldDescriptionBytes));
    SetHeaderTitle(title);
    // The flag is at byte 25, directly behind the description, and the diameter is the 32-bit real
    // that starts at byte 26.
    ImportOldTranspiration(Flag(r, 25), static_cast<double>(r.F32(26)));
    if (Flag(r, 36) || Flag(r, 37)) SelectReport(102);
    // Byte 38 alone selects nothing: 103 also needs byte 66 or 68, and 104 needs byte 88 or 90.
    // With 38 and 90 set and the others 0, only 104 is selected.
    if (Flag(r, 38) && (Flag(r, 66) || Flag(r, 68))) SelectReport(103);
    if (Flag(r, 38) && (Flag(r, 88) || Flag(r, 90))) SelectReport(104);
    if (Flag(r, 39)) SelectReport(105);
    if (Flag(r, 40)) SelectReport(108);
    if (Flag(r, 41)) SelectReport(109);
    if (Flag(r, 42)) SelectReport(110);
    if (Flag(r, 43)) SelectReport(100);
    MarkSelectedAsSummary(*this);
    ConvertAll(m_reportList,
               [&](COldReportConverter& c) { c.ConvertLayout2(messages, r, adsorptive); });
    return true;
}

bool CReportOptionsBase::ImportOldLayout3(CStr& messages, const CStr& title, const CLegacyRecord& r,
                                          const CStr& adsorptive) {
    if (r.Size() < kOldLayout3Size) return false;
    m_description = CStr::FromUtf8(r.Text(kOldDescriptionAt, kOldDescriptionBytes));
    SetHeaderTitle(title);
    // This layout has no tube settings. The correction is switched off, and a diameter of 0.0 lies
    // outside the accepted range, so the sample's present diameter stays. Byte 25, the correction
    // flag in layout 2, selects a report here, so the layouts cannot share their offsets.
    ImportOldTranspiration(false, 0.0);
    if (Flag(r, 25) || Flag(r, 26)) SelectReport(102);
    if (Flag(r, 27) && (Flag(r, 52) || Flag(r, 53))) SelectReport(103);
    if (Flag(r, 27) && (Flag(r, 70) || Flag(r, 71))) SelectReport(104);
    if (Flag(r, 28)) SelectReport(105);
    if (Flag(r, 29)) SelectReport(106);
    if (Flag(r, 30)) SelectReport(107);
    if (Flag(r, 33)) SelectReport(100);
    MarkSelectedAsSummary(*this);
    ConvertAll(m_reportList,
               [&](COldReportConverter& c) { c.ConvertLayout3(messages, r, adsorptive); });
    return true;
}

// Selects 102 and 104 in any case and 103 only when the record's byte says so. The null checks
// matter because a catalogue need not offer these types; SelectReport then ignores the code as
// well.
void CReportOptionsBase::ImportOldIsothermSettings(const CLegacyRecord& record) {
    SelectReport(102);
    if (CReportType* iso = FindReportType(102)) iso->ImportOldIsothermSettings(record);
    if (record.U8(kOldFamilyRelativeAt) != 0) SelectReport(103);
    SelectReport(104);
    if (CReportType* langmuir = FindReportType(104)) langmuir->ImportOldIsothermSettings(record);
}

// Ignores without notice a code that is already selected, one the list does not offer, and one for
// which there is no slot left. A type must therefore be in the list before its code is selected.
void CReportOptionsBase::SelectReport(uint16_t code) {
    if (IsSelected(code) || !m_reportList.FindByCode(code) || m_selectedCount >= kMaxSelected)
        return;
    m_selected[m_selectedCount++] = code;
}

void CReportOptionsBase::DeselectReport(uint16_t code) {
    for (int i = 0; i < m_selectedCount; ++i) {
        if (m_selected[i] != code) continue;
        // Closes the gap so that the remaining codes keep their order and stay in the first
        // m_selectedCount slots.
        std::copy(m_selected + i + 1, m_selected + kMaxSelected, m_selected + i);
        m_selected[kMaxSelected - 1] = 0;
        --m_selectedCount;
        return;
    }
}

void CReportOptionsBase::ClearSelection() {
    m_selectedCount = 0;
    std::fill(std::begin(m_selected), std::end(m_selected), uint16_t{0});
}

// Looks only at the slots in use, so the zeros behind them never make code 0 count as selected.
bool CReportOptionsBase::IsSelected(uint16_t code) const {
    return std::find(m_selected, m_selected + m_selectedCount, code) !=
           m_selected + m_selectedCount;
}

// Compares the type found by code with the type at this index. If two types shared a code, only
// the first in the list would count as selected.
bool CReportOptionsBase::IsSelectedAt(int index) const {
    const CReportTypeBase* t = m_reportList.GetTypeAt(index);
    if (!t) return false;
    for (int i = 0; i < m_selectedCount; ++i)
        if (m_reportList.FindByCode(m_selected[i]) == t) return true;
    return false;
}

// Counts in the order of the report list, not in the order of selection. With 102, 103 and 104 in
// the list and 104 selected before 102, n = 0 gives 102 and n = 1 gives 104. Null means there are
// no more.
CReportTypeBase* CReportOptionsBase::GetSelectedReport(int n) const {
    for (int i = 0; i < m_reportList.GetCount(); ++i) {
        if (!IsSelectedAt(i)) continue;
        if (n-- == 0) return m_reportList.GetTypeAt(i);
    }
    return nullptr;
}

// Null can also mean that the n-th selected report is of another class, so it does not by itself
// mark the end of the selection.
CReportType* CReportOptionsBase::GetSelectedReportType(int n) const {
    return dynamic_cast<CReportType*>(GetSelectedReport(n));
}

// Leaves out selected types that are not available at present, while GetSelectedReport numbers
// those as well; the two must not be mixed as count and index.
int CReportOptionsBase::CountSelectedReports() const {
    int n = 0;
    for (int i = 0; i < m_reportList.GetCount(); ++i)
        if (IsSelectedAt(i) && m_reportList.GetTypeAt(i)->IsAvailable()) ++n;
    return n;
}

// Answers in the order of selection, unlike GetSelectedReport, and gives 0 for an index out of
// range.
uint16_t CReportOptionsBase::GetSelectedCode(int i) const {
    return i >= 0 && i < m_selectedCount ? m_selected[i] : 0;
}

// The list takes over the object, and the returned pointer is only borrowed. Switching the list to
// owning applies to each entry in it, so types that belong to someone else must not be in the same
// list.
CReportType* CReportOptionsBase::AddReportType(std::unique_ptr<CReportType> type, bool selected) {
    CReportType* p = type.release();
    m_reportList.SetOwnsItems(true);
    m_reportList.Add(p);
    // Has to follow the Add above, since SelectReport refuses a code the list does not yet hold.
    if (selected) SelectReport(p->GetReportTypeCode());
    return p;
}

CReportType* CReportOptionsBase::FindReportType(uint16_t code) const {
    return dynamic_cast<CReportType*>(m_reportList.FindByCode(code));
}

CStr CReportOptionsBase::GetOverlayFile(int i) const {
    return i >= 0 && i < kOverlayCount ? m_overlays.m_paths[static_cast<size_t>(i)] : CStr();
}

// An index outside the overlay slots is ignored, just as GetOverlayFile answers one with an empty
// text.
void CReportOptionsBase::SetOverlayFile(int i, const CStr& path) {
    if (i >= 0 && i < kOverlayCount) m_overlays.m_paths[static_cast<size_t>(i)] = path;
}

void CReportOptionsBase::SetLogo(bool show, double width, double height, const CStr& file) {
    m_showLogo = show ? 1 : 0;
    // Sizes given here pass the same check as sizes read from a file, so a width of 10 becomes 7.5
    // and the header never gets a size it cannot draw.
    m_logoWidth.SetValue(SettledLogoSize(width, DBitmapWidth::Formatter()));
    m_logoHeight.SetValue(SettledLogoSize(height, DBitmapHeight::Formatter()));
    m_logoFile = file;
}

// Lays out the page as a chain: each item is placed below the last one, and the last item is
// returned so that the next report can go on beneath it. First comes the table of general
// settings, then a line per report type, followed by that type's own options when it is selected.
CReportDataItemBase* CReportOptionsBase::AddOptionsReport(CReportTypeData& page,
                                                          CReportModel& model,
                                                          const CExportOptions& exportOptions,
                                                          CReportDataItemBase* previous) {
    CReportDataItemBase* last = previous;
    {
        const unsigned titleId = GetDefaultTitleId(kCodeOptions);
        COptionTableBuilder table = COptionTableBuilder::ConstructAfterFlagged(
            exportOptions.headings != 0, &page, last,
            titleId ? CStr::CStrFromResource(titleId) : CStr(), 75, 775, model);
        table.AddRowRes(kTxtDescription, m_description);
        table.AddYesNoRowRes(kTxtShowTitle, m_showHeaderTitle != 0);
        if (m_showHeaderTitle) table.AddRowRes(kTxtHeaderTitle, m_headerTitle);
        table.AddYesNoRowRes(kTxtShowLogo, m_showLogo != 0);
        if (m_showLogo) {
            table.AddRowRes(kTxtLogoFile, m_logoFile);
            table.AddFormattedRow(CStr::CStrFromResource(kTxtLogoHeight), m_logoHeight);
            table.AddFormattedRow(CStr::CStrFromResource(kTxtLogoWidth), m_logoWidth);
        }
        // A derived class adds its own rows here, between the logo rows and the overlay files.
        AddOptionRows(table);
        for (int i = 0; i < kOverlayCount; ++i)
            if (!m_overlays.m_paths[static_cast<size_t>(i)].IsEmpty())
                table.AddRowRes(kTxtOverlay, m_overlays.m_paths[static_cast<size_t>(i)]);
        last = table.GetTable();
    }
    for (int i = 0; i < m_reportList.GetCount(); ++i) {
        CReportTypeBase* t = m_reportList.GetTypeAt(i);
        if (!t) continue;
        const bool selected = IsSelected(t->GetReportTypeCode());
        CReportTextData* line = page.AddText();
        // Without an item above, the line must not stay attached to anything; this matters only
        // for an empty page with no table to follow.
        if (last)
            line->PlaceBelow(last, 6);
        else
            line->ClearAttachments();
        const int32_t top = line->GetRect().top;
        // The top set by the placement is kept, and only width and height are given. The edges are
        // inclusive: 30 to 774 makes 745 units across, and top to top + 24 makes 25 down.
        line->SetRect({30, top, 30 + 745 - 1, top + 25 - 1}, false);
        CWideFormat f = MakeFormat(u"        %s: %s");
        f % t->GetReportName().ToWide() %
            CStr::CStrFromResource(selected ? kTxtSelected : kTxtNotSelected).ToWide();
        line->SetText(CStr(f));
        last = line;
        if (selected) last = t->AddOptionsSection(page, model, exportOptions, last);
    }
    return last;
}

namespace {

// The report options of a sample or method: the report types of the catalogue are made before
// the record is read, so its selection keeps the codes they offer; then each reads its own
// options from the sample's file. They also keep the thermal transpiration correction of the
// sample tube and the imported pore data sets, and lend the collected data the switches that
// change its recalculated isotherm.
class CReportOptionsSubset : public CReportOptionsBase,
                             public IReportOptionsLink,
                             public ISampleXmlPart {
public:
    static constexpr unsigned kTxtTranspirationRow = 6842;
    static constexpr unsigned kTxtTubeDiameterRow = 6840;
    static constexpr unsigned kTxtMillimetres = 1455;
    static constexpr double kDefaultTubeDiameter = 9.53;
    static constexpr double kMinTubeDiameter = 1.0;
    static constexpr double kMaxTubeDiameter = 12.0;

    // The order of the steps matters. Were the record read before the catalogue types exist,
    // RemoveUnknownCodes would find no type for any code and empty the selection. The types are
    // attached to the file before their options are loaded, and that load is skipped when the file
    // holds no options record.
    CReportOptionsSubset(CCoordSubset& sample, const std::vector<const CReportTypeBase*>& types)
        : CReportOptionsBase(&sample) {
        RegisterSubsetDescriptions();
        GetReportList().CreateFromCatalogue(types, this);
        Initialize();
        for (int i = 0; i < GetReportList().GetCount(); ++i)
            if (CReportTypeBase* t = GetReportList().GetTypeAt(i)) t->AttachToParentFile();
        if (CSubsetFile* file = GetRootFile(); file && file->HasSubset(kSubsetId))
            LoadReportTypeOptions(file);
    }

    void SetDefaults() override {
        CReportOptionsBase::SetDefaults();
        m_tubeDiameter = kDefaultTubeDiameter;
        m_useThermTrans = 0;
    }
    // The 8 and 2 are the tube diameter and the correction flag, in the order WriteData puts them
    // behind the base part.
    uint32_t GetDataSize() const override {
        return CReportOptionsBase::GetDataSize() + 8 + 2 + m_importedPore.GetDataSize();
    }
    uint16_t WriteData(COutStream& out) const override {
        if (!CReportOptionsBase::WriteData(out)) return 0;
        out.PutF64(m_tubeDiameter);
        out.PutU16(m_useThermTrans);
        return m_importedPore.Write(out) != 0 ? 1 : 0;
    }
    uint16_t ReadData(CInStream& in) override {
        // Version 1 has the tube values in the middle of its record, so it is read as a whole by
        // ReadVersion1 and has no pore data sets behind it.
        if (GetVersionByte() == 1) {
            double diameter = 0;
            uint16_t flag = 0;
            if (!ReadVersion1(in, diameter, flag)) return 0;
            TakeTube(diameter, flag);
            return in.Ok() ? 1 : 0;
        }
        if (!CReportOptionsBase::ReadData(in)) return 0;
        // Records written before the tube diameter was stored end here: they keep the base part
        // and take the defaults of the rest.
        if (in.AtEnd()) {
            m_tubeDiameter = kDefaultTubeDiameter;
            m_useThermTrans = 0;
            return 1;
        }
        double diameter = 0;
        uint16_t flag = 0;
        if (!in.Get(diameter) || !in.Get(flag)) return 0;
        TakeTube(diameter, flag);
        // The pore data sets exist from version 4 on, and a version 4 record that ends before them
        // is accepted too.
        if (GetVersionByte() >= 4 && !in.AtEnd() && !m_importedPore.Read(in)) return 0;
        return in.Ok() ? 1 : 0;
    }
    // The correction into the sample's information, then the options of the report types that
    // have parameters of their own into the export's report options.
    void WriteSampleXml(pugi::xml_node info, const CStr& adsorptive) const override {
        CParamXmlDoc params("reportOptions", "1.0");
        params.AddParamBool(info, "useThermTransCorrection", m_useThermTrans != 0);
        WriteXmlFloat(info, "insideDiameterOfTube", m_tubeDiameter);
        // The report options are a sibling of the information node. When the export has no such
        // node, only the correction written above goes out.
        pugi::xml_node target = info.parent().child("reportOptions");
        if (!target) return;
        params.GetRoot().append_child("reportOptions");
        // This fixed list sets the order in the export and is independent of the selection: a type
        // that is offered but not selected writes its options as well.
        for (int code : {103, 105, 106, 107, 108, 118, 125})
            if (const CReportType* type = FindReportType(static_cast<uint16_t>(code)))
                type->WriteSampleOptionsXml(params, adsorptive);
        // The nodes belong to the local document, which ends with this method, so they are copied
        // into the target rather than linked.
        for (pugi::xml_node report : params.GetRoot().child("reportOptions").children())
            target.append_copy(report);
    }
    // Hands out the address of the member itself, as does the next method. Values written through
    // it take effect at once, without the range check of TakeTube, and the pointer is good only as
    // long as this object lives.
    uint16_t* GetTranspirationSwitch() override { return &m_useThermTrans; }
    double* GetTubeDiameterValue() override { return &m_tubeDiameter; }
    // The correction's rows of the options report, where the family offers the correction.
    void AddOptionRows(COptionTableBuilder& table) override {
        // A family without this correction gets no rows at all, rather than a row that says no.
        if (!GetOptionFlags().IsEnabled(kOptionThermalTranspiration)) return;
        table.AddYesNoRowRes(kTxtTranspirationRow, m_useThermTrans != 0);
        if (m_useThermTrans)
            table.AddValueRowRes(kTxtTubeDiameterRow, 2, m_tubeDiameter,
                                 CStr::CStrFromResource(kTxtMillimetres));
    }
    void ImportOldTranspiration(bool on, double diameter) override {
        m_useThermTrans = on ? 1 : 0;
        // A diameter out of range leaves the present one in place, whereas TakeTube replaces it
        // with the default. The 0.0 that layout 3 passes relies on this.
        if (std::isfinite(diameter) && diameter >= kMinTubeDiameter && diameter <= kMaxTubeDiameter)
            m_tubeDiameter = diameter;
    }

    bool GetUseThermTransCorrection() const override { return m_useThermTrans != 0; }
    double GetTubeInsideDiameter() const override { return m_tubeDiameter; }
    bool GetSmoothIsotherm() const override { return IsIsothermSmoothed(); }
    bool HasReportType(uint16_t code) const override { return FindReportType(code) != nullptr; }
    void ApplyAdsorptive(const CStr& adsorptive) override {
        CReportOptionsBase::ApplyAdsorptive(adsorptive);
    }
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &m_importedPore; }
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override {
        return &m_importedPore;
    }

private:
    static void RegisterSubsetDescriptions();
    // A diameter outside what the editor accepts (a damaged file) is the default, never a value
    // the correction then uses.
    void TakeTube(double diameter, uint16_t flag) {
        // Both limits are accepted: 12.0 stays, while 12.1, 0 and NaN all become 9.53.
        m_tubeDiameter =
            std::isfinite(diameter) && diameter >= kMinTubeDiameter && diameter <= kMaxTubeDiameter
                ? diameter
                : kDefaultTubeDiameter;
        // Any flag other than 0 is reduced to 1, which is then what the next save writes.
        m_useThermTrans = flag != 0 ? 1 : 0;
    }

    double m_tubeDiameter = kDefaultTubeDiameter;
    uint16_t m_useThermTrans = 0;
    CImportedPoreDataSetList m_importedPore;
};

// What a gas-adsorption sample creates: the options above, under a name of their own, so that a
// sample's description shows them as its report options.
class CGasAdsReportOpt final : public CReportOptionsSubset {
public:
    using CReportOptionsSubset::CReportOptionsSubset;
};

// ---- the descriptions of a sample's report options

// A list of reals whose length is known only when it is walked: one child per element, named by
// its 1-based number.
DescribeFn DescribeOptionsReals(const std::vector<double>& (*items)(const void*)) {
    return [items](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The array description is made anew on each call because its length is that of this
        // object's list, unlike the selected codes, whose number of slots is fixed at
        // registration.
        const std::vector<double>& list = items(d.object);
        return DescribeArray(list.size(), DescribePlain<double>(),
                             [&list](const void*, size_t i) -> const void* { return &list[i]; })(
            d, node);
    };
}

// The imported pore data sets: one child per set, named by its number and described as the
// record it is.
STypeValue& DescribeImportedPoreSets(const SMemberDesc& d, STypeValue& node) {
    if (!d.object) {
        AddNullMember(d, node);
        return node;
    }
    const auto& sets = *static_cast<const CImportedPoreDataSetList*>(d.object);
    const DescribeFn set = DescribeRecordPointer(
        [](const void*) -> const std::type_info& { return typeid(CImportedPoreDataSet); });
    return DescribeArray(sets.GetCount(), set, [&sets](const void*, size_t i) -> const void* {
        return &sets.GetAt(i);
    })(d, node);
}

}  // namespace

// Registers the pore data set, the options and the gas-adsorption class built on them. The
// descriptions refer to one another by type, so a sample's description can go down from the outer
// class to the single set.
void CReportOptionsSubset::RegisterSubsetDescriptions() {
    static const bool registered = [] {
        using DS = CImportedPoreDataSet;
        const auto of = [](const void* o) { return static_cast<const DS*>(o); };
        RegisterType(
            typeid(DS),
            MakeRecordDesc(
                {SMemberInfo{DescribeText(), TextFromId(3531),
                             [of](const void* o) -> const void* { return &of(o)->GetName(); }},
                 SMemberInfo{DescribeOptionsReals([](const void* o) -> const std::vector<double>& {
                                 // The accessor of this member returns the data set itself, and
                                 // this function then takes the list from it, since the list is
                                 // reached through a method and not as a member.
                                 return static_cast<const DS*>(o)->GetBoundaries();
                             }),
                             TextFromId(3527), [](const void* o) { return o; }},
                 SMemberInfo{DescribeOptionsReals([](const void* o) -> const std::vector<double>& {
                                 return static_cast<const DS*>(o)->GetValues();
                             }),
                             TextFromId(3532), [](const void* o) { return o; }},
                 SMemberInfo{DescribePlain<double>(), JoinParen(TextFromId(3529), TextFromId(3532)),
                             [of](const void* o) -> const void* { return &of(o)->m_firstValue; }},
                 SMemberInfo{DescribePlain<double>(), JoinParen(TextFromId(3530), TextFromId(3532)),
                             [of](const void* o) -> const void* { return &of(o)->m_lastValue; }}},
                TextFromId(3528)));

        using R = CReportOptionsSubset;
        RegisterType(typeid(R),
                     MakeRecordDesc(
                         {SMemberInfo{DescribeRecord(typeid(CReportOptionsBase)), &DefaultText,
                                      [](const void* o) -> const void* {
                                          // Two casts are needed: the first restores the type the
                                          // untyped address really has, and the second lets the
                                          // language adjust it to the base. A direct cast from
                                          // void to the base would skip that adjustment, which
                                          // matters in a class with several bases.
                                          return static_cast<const CReportOptionsBase*>(
                                              static_cast<const R*>(o));
                                      }},
                          Member(DescribeReal14(), JoinParen(TextFromId(8650), TextFromId(3527)),
                                 &R::m_tubeDiameter),
                          Member(DescribeYesNoFlag(), TextFromId(8766), &R::m_useThermTrans),
                          Member(DescribeImportedPoreSets, TextFromId(8767), &R::m_importedPore)}));
        // A sample's report options are one member: the part above, under the options' name.
        RegisterType(
            typeid(CGasAdsReportOpt),
            MakeRecordDesc({SMemberInfo{
                DescribeRecord(typeid(R)), TextFromId(3437), [](const void* o) -> const void* {
                    return static_cast<const R*>(static_cast<const CGasAdsReportOpt*>(o));
                }}}));
        return true;
    }();
    (void)registered;
}

void RegisterReportOptionsSamplePart(const ReportCatalogue& catalogue) {
    // The catalogue function is captured by value and called for each new sample, so it may answer
    // differently over time. Without one the options have no report types: the selection reads as
    // empty, but the stored codes are still written back on a save.
    RegisterSamplePartFactory(kSubsetReportOptions, [catalogue](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new CGasAdsReportOpt(
            sample, catalogue ? catalogue() : std::vector<const CReportTypeBase*>{}));
    });
}

// Without an editor the answer is false, the same value an editor itself may return, so callers
// cannot tell the two apart.
bool CReportOptionsBase::EditReportSelection() {
    const SelectionEditor& editor = ReportSelectionEditorHook();
    return editor ? editor(*this) : false;
}

// Replaces the one editor shared by all options objects; setting an empty function takes it away
// again.
void CReportOptionsBase::SetSelectionEditor(SelectionEditor editor) {
    ReportSelectionEditorHook() = std::move(editor);
}
