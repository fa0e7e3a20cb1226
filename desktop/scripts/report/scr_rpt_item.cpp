/*
 * Decides whether a report item is shown for a run, and creates, reads and writes items by their
 * kind tags. Two tables shared by the whole program drive this: one gives the number of show-if
 * entries per stored version, the other the maker for each tag. Both must be filled before items
 * are made or read. A show-if record sizes its entries from the version table on construction, and
 * the base class tests those entries against the collected data or lists them by name.
 */
#include "desktop/scripts/report/scr_rpt_item.h"

#include <map>

#include "desktop/report/table_builder.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_library.h"

namespace {

constexpr unsigned kMsgShowIfNone = 2709;
constexpr unsigned kMsgShowIfMust = 2708;
constexpr unsigned kMsgShowIfMustNot = 2707;
constexpr unsigned kMsgShowIfFormat = 2687;

std::map<uint32_t, std::vector<uint16_t>>& ShowIfVersionTables() {
    // A local static is built on first use, so the table can be filled during static
    // initialisation in whatever order that runs.
    static std::map<uint32_t, std::vector<uint16_t>> tables;
    return tables;
}

const std::vector<uint16_t>& ShowIfTableOf(uint32_t kind) {
    auto& tables = ShowIfVersionTables();
    // Kinds other than 1 share the table of kind 0. An unset table becomes {0, 0}, which means
    // version 1 with no entries.
    auto it = tables.find(kind == 1 ? 1 : 0);
    if (it == tables.end())
        it = tables.emplace(kind == 1 ? 1 : 0, std::vector<uint16_t>{0, 0}).first;
    return it->second;
}

std::map<uint16_t, CScrRptItem::Maker>& ScrItemMakers() {
    static std::map<uint16_t, CScrRptItem::Maker> makers;
    return makers;
}

}  // namespace

// ---- show-if record ----

CScrShowIfData::CScrShowIfData(uint32_t kind) : m_kind(kind == 1 ? 1 : 0) {
    const auto& table = ShowIfTableOf(m_kind);
    // The last count is the current one: a table of {0, 3, 5} gives five entries and version 2.
    m_entries.assign(table.empty() ? 0 : table.back(), 2);
    SetDefaults();
}

void CScrShowIfData::SetVersionTable(uint32_t kind, std::vector<uint16_t> counts) {
    // Existing records keep their entry count while GetVersion looks the table up afresh, so a
    // later change would make the two disagree.
    ShowIfVersionTables()[kind == 1 ? 1 : 0] = std::move(counts);
}

uint8_t CScrShowIfData::GetVersion() const {
    const auto& table = ShowIfTableOf(m_kind);
    return table.empty() ? 0 : static_cast<uint8_t>(table.size() - 1);
}

void CScrShowIfData::SetDefaults() {
    m_always = 1;
    for (auto& e : m_entries) e = 2;
}

uint16_t CScrShowIfData::ReadData(CInStream& in) {
    in.Get(m_always);
    const auto& table = ShowIfTableOf(m_kind);
    // With the table {0, 3, 5}, a version 1 record supplies three entries and the other two become
    // 2, "does not matter". A version beyond the table supplies none.
    const size_t stored = m_version < table.size() ? table[m_version] : 0;
    for (size_t n = 0; n < m_entries.size(); ++n) {
        uint16_t e = 2;
        if (n < stored) in.Get(e);
        m_entries[n] = e;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CScrShowIfData::WriteData(COutStream& out) const {
    out.PutU16(m_always);
    for (uint16_t e : m_entries) out.PutU16(e);
    return 1;
}

void CScrShowIfData::ConvertLegacy(uint32_t n) {
    SetDefaults();
    if (n == 0) return;
    m_always = 0;
    // n = 3 sets entry 2 to "must hold". A number past the entries sets none, and the item is then
    // still shown, as no entry can refuse it.
    if (n - 1 < m_entries.size()) m_entries[n - 1] = 0;
}

// ---- show-if conditions ----

uint16_t CScrShowIfBase::TestCondition(const CScrCollectedData& data, uint32_t condition) {
    return data.GetShowIfAnswer(condition);
}

bool CScrShowIfBase::ReadShowIf(CInStream& in, uint8_t version, uint8_t storedSince) {
    if (version >= storedSince) return m_showIf.Read(in) != 0;
    // The old word is not checked for a failed read here; the caller has to test the stream
    // afterwards, as the histogram's ReadData does.
    if (version + 1 == storedSince) {
        uint32_t legacy = 0;
        in.Get(legacy);
        m_showIf.ConvertLegacy(legacy);
    } else {
        m_showIf.SetDefaults();
    }
    return true;
}

bool CScrShowIfBase::IsShownFor(const CScrCollectedData* data) const {
    if (m_showIf.m_always != 0) return true;
    // Without a run there is nothing to test against, so the item is shown.
    if (!data) return true;
    for (size_t n = 0; n < m_showIf.m_entries.size(); ++n) {
        const uint16_t answer = TestCondition(*data, static_cast<uint32_t>(n));
        // The conditions are joined by "and": the first one that is not met hides the item.
        if (m_showIf.m_entries[n] == 0 && answer == 0) return false;
        if (m_showIf.m_entries[n] == 1 && answer != 0) return false;
    }
    return true;
}

void CScrShowIfBase::GetConditionNames(CStr& must, CStr& mustNot) const {
    must.Empty();
    mustNot.Empty();
    if (m_showIf.m_always != 0) return;
    const SScrLibrary& library = GetScriptLibrary(m_showIfKind);
    for (size_t n = 0; n < m_showIf.m_entries.size(); ++n) {
        CStr* list = m_showIf.m_entries[n] == 0   ? &must
                     : m_showIf.m_entries[n] == 1 ? &mustNot
                                                  : nullptr;
        if (!list) continue;
        if (!list->IsEmpty()) *list += CStr(u",");
        *list += library.GetNameAt(static_cast<uint16_t>(n));
    }
}

void CScrShowIfBase::AddConditionRows(COptionTableBuilder& table) const {
    CStr must;
    CStr mustNot;
    GetConditionNames(must, mustNot);
    // Both lists are also empty when the item is not set to "always" but no entry matters, and it
    // then gets the same "none" row.
    if (must.IsEmpty() && mustNot.IsEmpty()) {
        table.AddRowRes(kMsgShowIfNone, CStr());
        return;
    }
    const auto label = [](unsigned id) {
        return CStr(LoadFormat(kMsgShowIfFormat) % CStr::CStrFromResource(id).ToWide());
    };
    if (!must.IsEmpty()) table.AddRow(label(kMsgShowIfMust), must);
    if (!mustNot.IsEmpty()) table.AddRow(label(kMsgShowIfMustNot), mustNot);
}

// ---- items behind their tags ----

void CScrRptItem::RegisterKind(uint16_t tag, Maker maker) {
    // A second registration for the same tag replaces the first.
    ScrItemMakers()[tag] = std::move(maker);
}

std::unique_ptr<CScrRptItem> CScrRptItem::Create(uint32_t instrumentKind, uint16_t tag) {
    if (tag > kHistogram) return nullptr;
    auto it = ScrItemMakers().find(tag);
    return it == ScrItemMakers().end() ? nullptr : it->second(instrumentKind);
}

bool CScrRptItem::ReadTagged(uint32_t instrumentKind, CInStream& in,
                             std::unique_ptr<CScrRptItem>& item) {
    uint16_t tag = 0;
    if (!in.Get(tag)) return false;
    std::unique_ptr<CScrRptItem> made = Create(instrumentKind, tag);
    // For an unknown tag the caller's item stays untouched and the stream stands just behind the
    // tag.
    if (!made) return false;
    // The result is kept so that the item can be handed over first, even if only partly filled.
    const bool read = made->Read(in) != 0;
    item = std::move(made);
    return read && in.Ok();
}

bool CScrRptItem::WriteTagged(COutStream& out, const CScrRptItem* item) {
    // A null item writes nothing, not even a tag.
    if (!item) return false;
    out.PutU16(item->GetKind());
    item->Write(out);
    return true;
}
