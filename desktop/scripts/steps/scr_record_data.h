// The recording part of the two recording steps: the name of the table they record into and
// which of their channels they record (channel n is the instrument's signal n unless the map
// marks it -1, a channel the step cannot record). It registers the table with the script's
// registry and writes the byte code that sets the tables up and records.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CScrRecTableList;
class CScrScriptBase;
class CMMFormDialog;
class QString;
class CMMCheckField;

class CScrAnlRecordData : public CDataContainer {
public:
    CScrAnlRecordData(uint32_t kind, uint32_t channels, const CStr& defaultName);
    CScrAnlRecordData(const CScrAnlRecordData& other) = default;
    // Takes the name and the flags; the channel count and map stay.
    CScrAnlRecordData& operator=(const CScrAnlRecordData& other);

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint32_t GetKind() const { return m_uiKind; }
    uint32_t GetChannelCount() const { return m_uiChannels; }
    int16_t GetSignal(uint32_t channel) const {
        return channel < m_Map.size() ? m_Map[channel] : int16_t{-1};
    }
    const CStr& GetName() const { return m_Name; }
    void SetName(const CStr& name) { m_Name = name; }
    bool IsSelected(uint32_t channel) const {
        return channel < m_Flags.size() && m_Flags[channel] != 0 && GetSignal(channel) >= 0;
    }
    void Select(uint32_t channel, bool on) {
        if (channel < m_Flags.size()) m_Flags[channel] = on ? 1 : 0;
    }
    int16_t* FlagAt(uint32_t channel) {
        return channel < m_Flags.size() ? &m_Flags[channel] : nullptr;
    }
    CStr* NameMember() { return &m_Name; }
    // Takes the name and one flag per channel (older stored forms of the steps).
    void Set(const CStr& name, const int16_t* flags);
    bool HasSelection() const;
    // The recordable selected channels, ascending.
    std::vector<uint16_t> SelectedChannels() const;
    // The names of the selected channels' signals, joined by ", ".
    CStr GetChannelList() const;

    void AddRecTables(CScrRecTableList& tables) const;
    void ReleaseRecTables(CScrRecTableList& tables) const;
    // False when the registry has a table of this name that records other channels.
    bool CheckRecTables(const CScrRecTableList& tables) const;

    void WriteStartRecording(CScrScriptBase& script, const CScrRecTableList& tables,
                             double intervalSeconds) const;
    void WriteRecordData(CScrScriptBase& script, const CScrRecTableList& tables) const;

    // The editor's fields: the table name (edited in the caller's text, which it stores on OK),
    // and one check box per recordable channel below n (n 0: every channel) with id
    // firstCheck + channel.
    void AddFields(CMMFormDialog& dialog, unsigned nameId, unsigned firstCheck, uint32_t n,
                   QString* name);
    CMMCheckField* AddCheckField(CMMFormDialog& dialog, unsigned controlId, uint32_t channel);

private:
    std::vector<uint16_t> SignalList() const;
    void WriteTableSetup(CScrScriptBase& script, const CScrRecTableList& tables) const;

    uint32_t m_uiKind;
    uint32_t m_uiChannels;
    std::vector<int16_t> m_Map;
    CStr m_DefaultName;
    CStr m_Name;
    std::vector<int16_t> m_Flags;
};
