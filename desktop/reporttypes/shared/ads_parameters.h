// Per-adsorptive constants kept in the options of the pore-size report types: a fixed table of
// eight named entries with two values each, looked up by the sample's adsorptive name.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

enum EAdsParametersText : unsigned {
    kTxtAdsEntries = 3475,
    kTxtAdsName = 3464,
    kTxtAdsValue = 8781,
};

class AdsData : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    AdsData() = default;
    AdsData(const CStr& name, double value0, double value1)
        : m_name(name), m_value0(value0), m_value1(value1) {}
    AdsData(const AdsData&) = default;
    AdsData& operator=(const AdsData& other);
    // Names equal without regard to case, and both values equal.
    bool operator==(const AdsData& other) const;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Value 0 for an even index, value 1 for an odd one.
    double& GetValueRef(int index) { return (index & 1) ? m_value1 : m_value0; }
    double GetValue(int index) const { return (index & 1) ? m_value1 : m_value0; }
    // The one empty entry of the program, which look-ups that find nothing return.
    static const AdsData& Empty();

    CStr m_name;
    double m_value0 = 0;
    double m_value1 = 0;
};

class AdsParameters : public CDataContainer {
public:
    static constexpr size_t kEntryCount = 8;
    // What IndexOf answers for a name no entry holds.
    static constexpr size_t kNotFound = 9;

    AdsParameters() = default;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 1; }

    // The first entry of the name (without regard to case), or the empty entry.
    const AdsData& FindByName(const CStr& name) const;
    size_t IndexOf(const CStr& name) const;
    // Sets the entry of the name, or else the first free one; on a full table of other names it
    // stores nothing and answers the empty entry.
    const AdsData& SetEntry(const CStr& name, double value0, double value1);
    static double& GetValueRef(AdsData& entry, int index) { return entry.GetValueRef(index); }

    AdsData& At(size_t i) { return m_entries[i]; }
    const AdsData& At(size_t i) const { return m_entries[i]; }
    const std::array<AdsData, kEntryCount>& Entries() const { return m_entries; }

private:
    std::array<AdsData, kEntryCount> m_entries;
};

// The reflected descriptions of the adsorbate records and the fixed pore rows.
void RegisterAdsParametersDescriptions();
