// Numbered text attributes of a subset file (family, format version, document kind, state ...),
// their group with its current and two older stored forms, and the filters that select files
// by them.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

// One attribute: a number and a text.
class CFAttrDesc : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    static constexpr uint16_t kNoNumber = 0x7FFF;

    CFAttrDesc() = default;
    CFAttrDesc(uint16_t number, const CStr& value) : m_number(number), m_value(value) {}
    CFAttrDesc(const CFAttrDesc&) = default;
    CFAttrDesc& operator=(const CFAttrDesc&) = default;

    void SetDefaults() override {
        m_number = kNoNumber;
        m_value.Empty();
    }
    uint32_t GetDataSize() const override { return m_value.GetStreamSize() + 2; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t m_number = kNoNumber;
    CStr m_value;
};

// The stored table of attributes (record form, version byte 1).
using CFAttrTable = TDynamicTableDC<CFAttrDesc, 0, 1>;

// An attribute query: number, text, and a kind the callers give their own meaning.
struct SFileAttrFilter {
    SFileAttrFilter() = default;
    SFileAttrFilter(uint16_t number, const CStr& text, int32_t kind = 0)
        : m_number(number), m_text(text), m_kind(kind) {}
    SFileAttrFilter(uint16_t number, const char16_t* text, int32_t kind = 0)
        : m_number(number), m_text(text), m_kind(kind) {}

    uint16_t m_number = 0;
    CStr m_text;
    int32_t m_kind = 0;
};
using SFileAttrFilterList = std::vector<SFileAttrFilter>;

// Attribute numbers with a meaning of their own.
enum EFileAttribute : uint16_t {
    kAttrFamily = 0,
    kAttrFormatVersion = 1,
    kAttrDocumentKind = 2,
    kAttrState = 3,
    kAttrDescription = 4,
    kAttrOriginFamily = 8,
};

// The attribute group: each number at most once, in the order added.
class CFAttrGroup : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    static constexpr uint16_t kNotFound = 0xFFFF;

    CFAttrGroup() = default;
    explicit CFAttrGroup(const std::vector<CFAttrDesc>& descs);
    CFAttrGroup(const CFAttrGroup& other);
    CFAttrGroup& operator=(const CFAttrGroup& other);

    void SetDefaults() override { m_table.Clear(); }
    uint32_t GetDataSize() const override { return m_table.GetDataSize() + 2; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Reads the older fixed attribute-subset layout (72-byte descriptors, 32 UTF-16 units).
    bool ReadOlderSubsetForm(CInStream& in);

    uint16_t FindIndex(uint16_t number) const;
    const CStr& GetAttribute(uint16_t number) const;
    void SetAttribute(uint16_t number, const CStr& text);
    size_t SetAll(const SFileAttrFilterList& filters);
    SFileAttrFilterList GetAll() const;

    size_t GetCount() const { return m_table.GetCount(); }
    uint16_t GetNumberAt(size_t i) const;
    const CStr& GetValueAt(size_t i) const;
    bool EraseAt(size_t i) { return m_table.Erase(i); }
    void CopyFrom(const CFAttrGroup& other);

    bool Matches(const SFileAttrFilter& filter, bool existence) const;
    bool HasAttribute(const SFileAttrFilter& filter) const { return Matches(filter, true); }
    bool MatchesNone(const SFileAttrFilterList& filters, bool skipState) const;

    bool operator==(const CFAttrGroup& other) const;

private:
    void RemoveDuplicates();
    CFAttrTable m_table;
};
