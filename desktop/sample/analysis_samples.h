// The list of an analysis's port samples: which sample file goes to which port, with the loaded
// sample documents. The file specifications are saved as a record; the samples are loaded from
// them. Files the list makes from a method are its own: it deletes them again when they are
// replaced and still hold no data. A sample the user brought in is never deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/records/file_spec.h"

class CFileManager;
class CGasAdsSample;
class NewSampleIDControl;

class CAnalysisSamplesData : public CDataContainer {
public:
    CAnalysisSamplesData(uint16_t subsetId, uint32_t portCount, uint32_t stateMask,
                         int32_t selectorMode, CFileManager* manager = nullptr);
    ~CAnalysisSamplesData() override;

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint32_t GetPortCount() const { return static_cast<uint32_t>(m_specs.size()); }
    bool IsSelectable(uint32_t n) const {
        return n < GetPortCount() && (!m_singlePort || n == m_selectedPort);
    }
    const CFileSpec& GetPortFileSpec(uint32_t n) const;
    std::shared_ptr<CGasAdsSample> GetSample(uint32_t n) const;
    uint32_t GetSampleCount() const;
    uint16_t GetPortState(uint32_t n) const { return IsSelectable(n) ? m_states[n] : 0; }
    void SetPortState(uint32_t n, uint16_t v) {
        if (IsSelectable(n)) m_states[n] = v;
    }
    uint16_t GetAnySampleFlag() const { return m_anySample; }
    // The port was given a file of the list's own making (from a method).
    bool IsCreatedByList(uint32_t n) const { return IsSelectable(n) && m_created[n]; }

    bool CheckFileNotInOtherPort(uint32_t n, const CFileSpec& spec);
    void SetSample(uint32_t n, std::shared_ptr<CGasAdsSample> sample);
    // A file the user chose for a port: refused when another port holds it or its state is
    // outside the mask (warnings 2604, 1518).
    bool SetSampleFile(uint32_t n, const CFileSpec& spec);
    void LoadSample(uint32_t n, const CFileSpec& spec, int32_t mode, bool mustExist);
    void ClearSample(uint32_t n);
    void ClearAllSamples();
    void SaveAllSamples();
    // Empties the port; its file is deleted only when the list made it and it holds no data.
    void RemovePortSample(uint32_t n);
    // Makes a new sample file for every selectable port from the method: named by the
    // generator in the folder (never over an existing file), set up from the method, saved.
    // The port's earlier file is deleted only when the list made it and it holds no data.
    // Answers the number of ports that got a sample.
    uint32_t StartFromMethod(const CFileSpec& method, NewSampleIDControl& generator,
                             const CStr& folder);

private:
    bool DeleteIfOwnAndEmpty(uint32_t n);
    CFileManager* Manager() const;

    uint16_t m_subsetId;
    uint32_t m_stateMask;
    int32_t m_selectorMode;
    CFileManager* m_manager;
    std::vector<CFileSpec> m_specs;
    std::vector<std::shared_ptr<CGasAdsSample>> m_samples;
    std::vector<uint16_t> m_states, m_flags;
    std::vector<bool> m_created;
    uint16_t m_anySample = 0;
    bool m_singlePort;
    uint32_t m_selectedPort = 0;
};
