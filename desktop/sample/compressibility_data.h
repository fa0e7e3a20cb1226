// The gas-property table that an analysis used, with the switch that says whether the free-space
// correction term applies, as a saved record (version 1).
#pragma once

#include "desktop/gas/gas_compressibility_table.h"
#include "desktop/records/data_container.h"

class CCompressibilityDataContainer : public CDataContainer {
public:
    void SetDefaults() override {
        m_table = qvx::CGasCompressibilityTable();
        m_useFSCorrection = 0;
    }
    uint32_t GetDataSize() const override {
        return static_cast<uint32_t>(m_table.GetDataSize() + 3);
    }
    uint16_t ReadData(CInStream& in) override {
        if (!m_table.ReadData(in)) return 0;
        in.Get(m_useFSCorrection);
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        m_table.WriteData(out);
        out.PutU16(m_useFSCorrection);
        return 1;
    }

    qvx::CGasCompressibilityTable m_table;
    uint16_t m_useFSCorrection = 0;
};
