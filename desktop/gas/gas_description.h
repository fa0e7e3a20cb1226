// A compact saved description of one gas (name, mnemonic, a few constants and its gas property
// table) and the stoichiometry item that pairs it with a factor; an active metal's description
// holds a table of twelve items.
#pragma once

#include <array>

#include "desktop/core/str.h"
#include "desktop/gas/adsorptive_values.h"
#include "desktop/gas/compressibility_data.h"
#include "desktop/records/data_container.h"

namespace qvx {

class GasDescription : public CBaseDataContainer {
public:
    static constexpr uint8_t kTag = 0xE0;
    static constexpr uint8_t kVersion = 6;

    GasDescription();
    GasDescription(const CStr& name, const CStr& mnemonic, double mfcGasConstant,
                   double manifoldPressure, uint16_t flag);
    GasDescription(const GasDescription&) = default;
    GasDescription& operator=(const GasDescription&) = default;

    // The program-wide default description.
    static const GasDescription& Default();

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    DActiveGasPctConc GetActiveGasPercent() const { return activeGasPercent; }

    CStr name;
    CStr mnemonic;
    DMFCGasConstant mfcGasConstant;
    DHardSphereDiameter hardSphereDiameter;
    DManifoldPress manifoldPressure;
    uint16_t flag = 0;
    DActiveGasPctConc activeGasPercent;
    CCompressibilityDataContainer compressibilityData;
    CStr text1;
    CStr text2;
};

class StoichiometryItem : public CBaseDataContainer {
public:
    StoichiometryItem() = default;
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return description.GetDataSize() + 8; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    GasDescription description;
    double factor = 1.0;
};

// The twelve items of an active metal; an index beyond them answers the default item.
class StoichiometryTable {
public:
    static constexpr size_t kCount = 12;
    size_t GetCount() const { return kCount; }
    StoichiometryItem& operator[](size_t index);
    const StoichiometryItem& operator[](size_t index) const;

private:
    std::array<StoichiometryItem, kCount> m_items;
};

}  // namespace qvx
