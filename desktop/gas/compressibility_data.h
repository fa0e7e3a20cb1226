// The gas property table as it travels inside adsorptive and sample records, with the switch of
// the free-space correction; and the reader of the older layout that kept the table in a root
// subset of its own plus nine segment subsets sharing the rows of the Z grid.
#pragma once

#include <array>
#include <memory>

#include "desktop/gas/gas_compressibility_table.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"

namespace qvx {

class CCompressibilityDataContainer : public CDataContainer {
public:
    CCompressibilityDataContainer() = default;
    CCompressibilityDataContainer& operator=(const CGasCompressibilityTable& table) {
        m_table = table;
        return *this;
    }

    uint8_t GetVersion() const override { return 1; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    CGasCompressibilityTable& GetTable() { return m_table; }
    const CGasCompressibilityTable& GetTable() const { return m_table; }

    CGasCompressibilityTable m_table;
    uint16_t m_useFSCorrection = 0;
};

// Reads the older layout into a container; it is never written.
class CCompressibilityData : public CCoordSubset {
public:
    static constexpr uint16_t kAdsorptiveRootId = 1090;
    static constexpr uint16_t kCollectedRootId = 1600;
    static constexpr int kSegments = 9;
    // Grids of the older layout are never larger than this many values.
    static constexpr size_t kMaxGridCells = 1000000;

    class CCompressibilitySegment : public CCoordSubset {
    public:
        CCompressibilitySegment(CCompressibilityData* root, uint16_t index);
        uint16_t GetSubsetId() const override;
        uint8_t GetVersion() const override { return 1; }
        void SetDefaults() override {}
        uint32_t GetDataSize() const override;
        uint16_t ReadData(CInStream& in) override;
        uint16_t WriteData(COutStream&) const override { return 0; }

    private:
        friend class CCompressibilityData;
        CCompressibilityData* m_root;
        uint16_t m_index;
    };

    // `ownerVersion` is the version of the owning record as read: below 7, a segment that cannot
    // be read counts as read.
    CCompressibilityData(CCoordSubset* owner, CCompressibilityDataContainer& target,
                         uint16_t rootId, uint8_t ownerVersion);

    uint16_t GetSubsetId() const override { return m_rootId; }
    uint8_t GetVersion() const override { return 6; }
    void SetDefaults() override { m_target.SetDefaults(); }
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream&) const override { return 0; }
    uint16_t LoadFromFile(CSubsetFile* file) override;
    // Reads the layout from the file (root, then the segments).
    bool Load(CSubsetFile& file);

    CCompressibilityDataContainer& Target() { return m_target; }

private:
    friend class CCompressibilitySegment;
    CCompressibilityDataContainer& m_target;
    uint16_t m_rootId;
    uint8_t m_ownerVersion;
    CSubsetFile* m_loading = nullptr;
    std::array<std::unique_ptr<CCompressibilitySegment>, kSegments> m_segments;
};

}  // namespace qvx
