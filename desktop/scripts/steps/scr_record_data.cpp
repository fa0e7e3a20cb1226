/*
 * Keeps a table name and one flag per channel, and turns them into table registrations and byte
 * code. Everything that needs the choice goes through IsSelected, either directly or by way of
 * SelectedChannels and SignalList, so a channel mapped to -1 stays out even if its flag is set.
 * The script's table list must already hold the table when byte code is written, because the
 * records refer to it by its index there. AddRecTables therefore comes before either write call,
 * and CheckRecTables before AddRecTables.
 */
#include "desktop/scripts/steps/scr_record_data.h"

#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_script_base.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_dialog.h"

CScrAnlRecordData::CScrAnlRecordData(uint32_t kind, uint32_t channels, const CStr& defaultName)
    : m_uiKind(kind == 1 ? 1 : 0),
      m_uiChannels(channels),
      m_Map(channels),
      m_DefaultName(defaultName),
      m_Name(defaultName),
      m_Flags(channels, 0) {
    // Every recording step records channel n as signal n.
    for (uint32_t i = 0; i < channels; ++i) m_Map[i] = static_cast<int16_t>(i);
}

// Copies flags one by one into the existing vector, which keeps this object's channel count. If
// the source has 13 channels and this one 16, channels 13 to 15 are cleared; extra source channels
// are dropped. The copy constructor, by contrast, takes over the count and the map.
CScrAnlRecordData& CScrAnlRecordData::operator=(const CScrAnlRecordData& other) {
    if (this == &other) return *this;
    CDataContainer::operator=(other);
    m_Name = other.m_Name;
    for (uint32_t i = 0; i < m_uiChannels; ++i)
        m_Flags[i] = i < other.m_Flags.size() ? other.m_Flags[i] : int16_t{0};
    return *this;
}

void CScrAnlRecordData::SetDefaults() {
    m_Name = m_DefaultName;
    std::fill(m_Flags.begin(), m_Flags.end(), int16_t{0});
}

uint32_t CScrAnlRecordData::GetDataSize() const {
    return 1 + m_Name.GetStreamSize() + 2 * m_uiChannels;
}

// Reads into locals first, so a stream that ends early returns 0 and leaves the name and flags as
// they were. The order, name and then flags, must match WriteData.
uint16_t CScrAnlRecordData::ReadData(CInStream& in) {
    CStr name;
    if (!name.Read(in)) return 0;
    std::vector<int16_t> flags(m_uiChannels, 0);
    for (int16_t& f : flags)
        if (!in.Get(f)) return 0;
    m_Name = name;
    m_Flags = std::move(flags);
    return 1;
}

uint16_t CScrAnlRecordData::WriteData(COutStream& out) const {
    m_Name.Write(out);
    for (int16_t f : m_Flags) out.PutI16(f);
    return 1;
}

// A null pointer clears every flag; otherwise it must point to at least m_uiChannels values.
void CScrAnlRecordData::Set(const CStr& name, const int16_t* flags) {
    m_Name = name;
    for (uint32_t i = 0; i < m_uiChannels; ++i) m_Flags[i] = flags ? flags[i] : int16_t{0};
}

bool CScrAnlRecordData::HasSelection() const {
    for (uint32_t i = 0; i < m_uiChannels; ++i)
        if (IsSelected(i)) return true;
    return false;
}

std::vector<uint16_t> CScrAnlRecordData::SelectedChannels() const {
    std::vector<uint16_t> channels;
    for (uint32_t i = 0; i < m_uiChannels; ++i)
        if (IsSelected(i)) channels.push_back(static_cast<uint16_t>(i));
    return channels;
}

std::vector<uint16_t> CScrAnlRecordData::SignalList() const {
    std::vector<uint16_t> signalNumbers;
    // Channels mapped to -1 are already gone here, so the cast cannot turn -1 into signal 65535.
    for (uint16_t channel : SelectedChannels())
        signalNumbers.push_back(static_cast<uint16_t>(m_Map[channel]));
    return signalNumbers;
}

CStr CScrAnlRecordData::GetChannelList() const {
    const SScrLibrary& library = GetScriptLibrary(m_uiKind);
    CStr list;
    for (uint16_t signal : SignalList()) {
        // A signal past the end of the library's descriptions gets an empty name instead of an
        // out-of-range read.
        const CStr name = signal < library.signalDescs.size()
                              ? CStr::CStrFromResource(library.signalDescs[signal].nameId)
                              : CStr();
        list.AppendWithSeparator(name, CStr(u", "));
    }
    return list;
}

void CScrAnlRecordData::AddRecTables(CScrRecTableList& tables) const {
    // The first step to use a name fixes the table's channels; later ones only add a use. A
    // differing selection would go unnoticed here, which is why CheckRecTables exists.
    if (CScrRecTable* table = tables.Find(m_Name)) {
        table->AddUse();
        return;
    }
    const std::vector<uint16_t> channels = SelectedChannels();
    CScrRecTable* table = tables.Add(m_Name);
    table->SetChannelCount(static_cast<uint16_t>(channels.size()));
    table->Channels() = channels;
}

void CScrAnlRecordData::ReleaseRecTables(CScrRecTableList& tables) const {
    if (CScrRecTable* table = tables.Find(m_Name)) table->Release();
}

bool CScrAnlRecordData::CheckRecTables(const CScrRecTableList& tables) const {
    const CScrRecTable* table = tables.Find(m_Name);
    // Both lists are in ascending order, so comparing them element by element compares the
    // selections.
    return !table || table->Channels() == SelectedChannels();
}

// Both recording calls write these two records ahead of their own. The channel count comes from
// the registered table, not from this step's flags, and is 0 if the name is not registered.
void CScrAnlRecordData::WriteTableSetup(CScrScriptBase& script,
                                        const CScrRecTableList& tables) const {
    script.AddSetRecTableCount(tables.GetCount());
    const CScrRecTable* table = tables.Find(m_Name);
    script.AddSetupRecTable(tables.IndexOf(m_Name), table ? table->GetChannelCount() : 0);
}

void CScrAnlRecordData::WriteStartRecording(CScrScriptBase& script, const CScrRecTableList& tables,
                                            double intervalSeconds) const {
    const std::vector<uint16_t> signalNumbers = SignalList();
    WriteTableSetup(script, tables);
    // An interval of 0.5 s gives 500, and 0.0015 s gives 1 because the fraction is cut off. Zero,
    // negative, NaN and too large values all give 0.
    const double ms = intervalSeconds * 1000.0;
    // A damaged file's interval must not make the conversion undefined.
    const uint32_t intervalMs = ms > 0 && ms < 4294967295.0 ? static_cast<uint32_t>(ms) : 0;
    script.AddStartRecording(tables.IndexOf(m_Name), intervalMs,
                             static_cast<uint16_t>(signalNumbers.size()), signalNumbers.data());
}

void CScrAnlRecordData::WriteRecordData(CScrScriptBase& script,
                                        const CScrRecTableList& tables) const {
    const std::vector<uint16_t> signalNumbers = SignalList();
    WriteTableSetup(script, tables);
    script.AddRecordData(tables.IndexOf(m_Name), static_cast<uint16_t>(signalNumbers.size()),
                         signalNumbers.data());
}

void CScrAnlRecordData::AddFields(CMMFormDialog& dialog, unsigned nameId, unsigned firstCheck,
                                  uint32_t n, QString* name) {
    // No length limit, every printable character.
    if (name) dialog.AddField(new CMMTextEditField(nameId, name, 0));
    // An n larger than the channel count is cut to it, so a form with more check boxes than
    // channels cannot index past the flags.
    const uint32_t last = n == 0 || n > m_uiChannels ? m_uiChannels : n;
    for (uint32_t c = 0; c < last; ++c) AddCheckField(dialog, firstCheck + c, c);
}

CMMCheckField* CScrAnlRecordData::AddCheckField(CMMFormDialog& dialog, unsigned controlId,
                                                uint32_t channel) {
    if (channel >= m_uiChannels || m_Map[channel] < 0) return nullptr;
    // The field gets the address of the flag itself. ReadData replaces the whole vector, so it
    // must not run while such a field is in use.
    auto* field = new CMMCheckField(controlId, &m_Flags[channel]);
    dialog.AddField(field);
    return field;
}
