/*
 * Stores and loads a list of sub-reports that can be switched on and off, and shows them as a
 * table of yes/no rows. The stored form is a count, then for each slot a marker and, if the slot
 * is filled, that entry's own record; reading follows the same order and returns 0 at the first
 * mismatch. Separate functions turn report ids and choices into resource texts and step over an
 * older header.
 */
#include "desktop/report/base_report.h"

#include "desktop/report/table_builder.h"

namespace {

constexpr uint16_t kMarkerEmpty = 1;
constexpr uint16_t kMarkerPresent = 0;
// More sub-reports than any report type has is damage.
constexpr uint16_t kMaxEntries = 256;

}  // namespace

// The value goes through a local so that a short stream leaves the current selection untouched.
uint16_t CBaseReport::ReadData(CInStream& in) {
    uint16_t v = in.GetU16();
    if (!in.Ok()) return 0;
    selected = v;
    return 1;
}

uint16_t CBaseReport::WriteData(COutStream& out) const {
    out.PutU16(selected);
    return 1;
}

// The slots start out null until SetAt fills them, yet a nonzero count already makes the list a
// built one for ReadData.
CBaseReportList::CBaseReportList(size_t count, bool owns) : m_entries(count), m_owns(owns) {}

void CBaseReportList::SetDefaults() {
    for (auto& e : m_entries)
        if (e) e->SetDefaults();
}

// An empty slot still costs its two-byte marker: one filled and one empty slot give 3 + (2 + 3) +
// 2 = 10.
uint32_t CBaseReportList::GetDataSize() const {
    uint32_t n = 3;
    for (const auto& e : m_entries) n += 2 + (e ? e->GetDataSize() : 0);
    return n;
}

uint16_t CBaseReportList::WriteData(COutStream& out) const {
    out.PutU16(static_cast<uint16_t>(m_entries.size()));
    for (const auto& e : m_entries) {
        out.PutU16(e ? kMarkerPresent : kMarkerEmpty);
        if (e) e->Write(out);
    }
    return 1;
}

uint16_t CBaseReportList::ReadData(CInStream& in) {
    if (!m_owns) return 0;
    uint16_t count = in.GetU16();
    // Each entry takes at least its two-byte marker.
    if (!in.Ok() || count > kMaxEntries || !in.Has(2u * count)) return 0;
    // A list its owner has built holds entries of their own kinds: stored entries of another
    // number or place are damage, and the built entries stay, so that the owner can still read
    // its own record back into them.
    const bool built = !m_entries.empty();
    // This must come before the resize, which would otherwise drop built entries or add null ones.
    // For a built list the resize then changes nothing.
    if (built && count != m_entries.size()) return 0;
    m_entries.resize(count);
    for (auto& e : m_entries) {
        uint16_t marker = in.GetU16();
        if (!in.Ok()) return 0;
        if (built && (marker == kMarkerEmpty) != (e == nullptr)) return 0;
        if (marker == kMarkerEmpty) {
            e.reset();
            continue;
        }
        // Only a list that was not built gets here with a null slot. The new entry keeps its
        // default title, because only the selection is stored.
        if (!e) e = std::make_unique<CBaseReport>();
        if (e->Read(in) == 0) return 0;
    }
    return 1;
}

// The list never grows here: with an index past the end, the report passed in is destroyed on
// return.
void CBaseReportList::SetAt(size_t i, std::unique_ptr<CBaseReport> r) {
    if (i < m_entries.size()) m_entries[i] = std::move(r);
}

bool CBaseReportList::RemoveAt(size_t i) {
    if (i >= m_entries.size()) return false;
    m_entries.erase(m_entries.begin() + static_cast<long>(i));
    return true;
}

CReportTableData* CBaseReportList::AddReportSection(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase*& after, bool show) const {
    auto b = COptionTableBuilder::ConstructAfterFlagged(
        show, &section, after, CStr::CStrFromResource(3067), 75, 775, model);
    for (const auto& e : m_entries) {
        if (!e) continue;
        CWideFormat f = MakeFormat(u"%s:");
        f % e->GetTitle().ToWide();
        b.AddRow(CStr(f), CStr::CStrFromResource(e->selected ? kMsgYes : kMsgNo));
    }
    return b.GetTable();
}

CStr GetReportIdText(uint16_t id) {
    struct SPair {
        uint16_t id;
        unsigned msg;
    };
    static const SPair kFixed[] = {{1000, 3402}, {1001, 3426}, {1002, 3401}, {1003, 3412},
                                   {1004, 3404}, {1005, 3413}, {1006, 3414}, {1007, 3427},
                                   {1008, 3424}, {2000, 3400}, {2001, 3403}, {2002, 3404},
                                   {2017, 3424}, {2018, 3401}, {2019, 3412}};
    // The three id ranges are computed and the rest looked up in the table. Here 112 gives message
    // 3412, and below 2003 gives 3428.
    if (id >= 100 && id <= 125) return CStr::CStrFromResource(3400u + (id - 100u));
    if (id >= 2003 && id <= 2006) return CStr::CStrFromResource(3428u + (id - 2003u));
    if (id >= 2007 && id <= 2016) {
        CWideFormat f = LoadFormat(3432);
        // Numbers the ten ids from 1: 2007 shows 1 and 2016 shows 10.
        f % (id - 2006);
        return CStr(f);
    }
    for (const SPair& p : kFixed)
        if (p.id == id) return CStr::CStrFromResource(p.msg);
    return CStr::CStrFromResource(3433);
}

CStr GetBetChoiceText(int32_t choice) {
    switch (choice) {
        case 0:
            return CStr::CStrFromResource(3574);
        case 1:
            return CStr::CStrFromResource(3575);
        case 2:
            return CStr::CStrFromResource(3574) + u" 2";
        case 3:
            return CStr::CStrFromResource(3575) + u" 2";
        default:
            return CStr::CStrFromResource(3433);
    }
}

bool SkipOldReportHeader(CInStream& in) {
    for (int i = 0; i < 2; ++i) {
        CStr text;
        // The form is tested for each text separately, so the two may differ. With both untagged,
        // the whole header takes 2 * 80 + 8 = 168 bytes.
        bool ok = IsTaggedRecordNext(in) ? text.Read(in) : in.Skip(80);
        if (!ok) return false;
    }
    return in.Skip(8);
}
