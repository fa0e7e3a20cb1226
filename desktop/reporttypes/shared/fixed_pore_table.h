// The fixed pore sizes of the BJH and Dollimore-Heal options: the sizes at which the
// distribution is also reported.
#pragma once

#include <cstdint>

#include "desktop/records/data_container.h"

class COptionTableBuilder;

enum EFixedPoreText : unsigned {
    kTxtFixedPoreSize = 3451,
    kTxtFixedPoresHeading = 5520,
    kTxtFixedPoresColumns = 5521,
};

// One pore size, in the internal length unit of the pore-size values.
class CFixedPoreData : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    CFixedPoreData() = default;
    explicit CFixedPoreData(double size) : m_size(size) {}
    CFixedPoreData(const CFixedPoreData&) = default;
    CFixedPoreData& operator=(const CFixedPoreData&) = default;

    void SetDefaults() override { m_size = 0; }
    uint32_t GetDataSize() const override { return 8; }
    uint16_t ReadData(CInStream& in) override { return in.Get(m_size) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutF64(m_size);
        return 1;
    }

    double m_size = 0;
};

class CFixedPoreTable : public TDynamicTableDC<CFixedPoreData, 0, 0> {
public:
    // Two rows: 10 and 5; the prototype row stays.
    void SetDefaults() override;
    // A heading, the column row with the units, one row per size, a blank row.
    virtual void AddOptionRows(COptionTableBuilder& table) const;
};
