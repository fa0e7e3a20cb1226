// The scripts of the user-defined reports, kept inside the report options: at most ten, each
// with an identifier that is never given twice (also not after its script was removed), a name
// and the whole Python text.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

enum EUDRScriptsMessage : unsigned {
    kMsgUDRKeyMark = 39,
};

class CUDRScripts : public CDataContainer {
public:
    struct SScript {
        uint32_t id = 0;
        CStr name;
        CStr text;
        uint32_t kind = 1;
    };

    explicit CUDRScripts(uint32_t maximum = 10) : m_max(maximum) {}

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // 0 when the list is full; else the new script's identifier.
    uint32_t Add(const CStr& name, const CStr& text);
    bool Remove(uint32_t id);
    SScript* Find(uint32_t id);
    const SScript* Find(uint32_t id) const;
    bool Contains(uint32_t id) const { return Find(id) != nullptr; }
    CStr GetName(uint32_t id) const;
    CStr GetText(uint32_t id) const;
    // Whether the script's text holds the key between two key marks ('bet').
    bool TextMentionsKey(uint32_t id, const CStr& key) const;

    size_t GetCount() const { return m_scripts.size(); }
    uint32_t GetMaxCount() const { return m_max; }
    uint32_t GetNextId() const { return m_nextId; }
    const std::vector<SScript>& Scripts() const { return m_scripts; }

    // The reflected line of one script: "[position] name (CRC)", the CRC-16/XMODEM of the
    // text's stored form.
    static uint16_t TextCrc(const CStr& text);
    static CStr DescribeEntry(size_t position, const SScript& script);

private:
    uint32_t m_max;
    uint32_t m_nextId = 1;
    std::vector<SScript> m_scripts;
};

// Told by an editor that the list changed.
class CUDRScriptsChangeNotify {
public:
    virtual ~CUDRScriptsChangeNotify() = default;
    virtual int OnScriptsChanged(uint32_t /*id*/) { return 0; }
};
