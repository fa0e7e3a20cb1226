// The sample tube as a part of a sample file (subset 1021), and as a sample-tube file ("*.STB")
// of its own from which a sample's tube is loaded by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/records/coord_subset.h"
#include "desktop/sample/sample_tube_data.h"

class CSampleTube : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 1021;

    // The tube part of a sample.
    explicit CSampleTube(CCoordSubset* parent);
    // A sample-tube file of its own.
    CSampleTube(Hub* hub, const CFileSpec& fileSpec, int32_t mode);
    uint16_t GetSubsetId() const override { return kSubsetId; }

    void SetDefaults() override { m_data.SetDefaults(); }
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override { return 1 + m_data.GetDataSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override { return m_data.Write(out); }
    // A tube file of its own also names itself in the file's attributes.
    uint16_t SaveToFile(CSubsetFile* file) override;

    // 5240 geometry, 5320 entered blank tube, 5322 or 5323 blank tube by option 7180.
    uint16_t GetEditorTemplateId() const;

    // Report rows (label text id, value), in order.
    struct SRow {
        unsigned labelId;
        CStr value;
    };
    std::vector<SRow> ReportRows() const;

    CSampleTubeData& Data() { return m_data; }
    const CSampleTubeData& Data() const { return m_data; }

private:
    void Construct();
    CSampleTubeData m_data;
};

// The rows of a tube's report table: of the tube part of a sample (the part's description first)
// or of the copy the collected free space keeps (its own description; the seal text 7606 for an
// entered blank tube with seal 1).
std::vector<CSampleTube::SRow> SampleTubeReportRows(const CSampleTubeData& data,
                                                    const CSubsetOptions& options,
                                                    const CStr& description, bool collectedCopy);

// Opens or makes a sample-tube file on the program's file manager.
std::unique_ptr<CSampleTube> CreateSampleTubeFile(const CFileSpec& fileSpec, int32_t mode);
