// The sample list of an analysis: per port, the sample file, the sample opened from it, the
// port's state and a per-port value. The analyzer of this program has one port; the list keeps
// the general form so that the header and the prompts can work per port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/records/file_spec.h"

class CFileManager;
class CGasAdsSample;

// Port states of an analysis.
enum EPortState : uint16_t {
    kPortNoAnalysis = 0,
    kPortRunning = 1,
    kPortSuspended = 2,
    kPortCancelled = 3,
    kPortFinished = 4,
    kPortDone = 5,
};

class CGasAnalysisSamplesData {
public:
    static constexpr uint16_t kSubsetId = 300;
    // The list's own saved form is the ports' files and states followed by one byte 1.
    static constexpr uint8_t kTrailer = 1;

    CGasAnalysisSamplesData(CFileManager* hub, uint16_t ports = 1);
    ~CGasAnalysisSamplesData();
    CGasAnalysisSamplesData(const CGasAnalysisSamplesData&) = delete;
    CGasAnalysisSamplesData& operator=(const CGasAnalysisSamplesData&) = delete;

    uint16_t GetPortCount() const { return static_cast<uint16_t>(m_Ports.size()); }
    bool IsSinglePort() const { return m_Ports.size() == 1; }
    CFileManager* GetHub() const { return m_pHub; }

    // Puts a sample into a port (its file becomes the port's file).
    void SetSample(uint16_t port, std::shared_ptr<CGasAdsSample> sample);
    void SetFileSpec(uint16_t port, const CFileSpec& fileSpec);
    std::shared_ptr<CGasAdsSample> GetSample(uint16_t port) const;
    const CFileSpec& GetFileSpec(uint16_t port) const;
    // Closes the port's sample (the file stays the port's).
    void RemoveSample(uint16_t port);
    void RemoveSamples();
    // Opens every port's file again in an access mode; a file that cannot be opened whole leaves
    // its port empty. Returns the number of ports that hold a sample.
    int ReloadSamples(int32_t mode);
    bool ReloadSample(uint16_t port, int32_t mode);
    bool AnyPortHoldsSample() const;
    // Asks the editor open on each port's file to close (`closeEditor` answers whether it
    // closed; none: no editor is open anywhere). False at the first that refuses: the files
    // after it are not asked.
    bool CloseSampleEditors(const std::function<bool(const CFileSpec&)>& closeEditor) const;
    // The analyst of every sample in the list (their operator line), each saved; false when a
    // sample could not be saved.
    bool SetAnalyst(const CStr& analyst);

    uint16_t GetPortState(uint16_t port) const;
    void SetPortState(uint16_t port, uint16_t state);
    uint16_t GetPortValue(uint16_t port) const;
    void SetPortValue(uint16_t port, uint16_t value);

    // Back to no files, no samples, every state 0.
    void SetDefaults();
    void Write(COutStream& out) const;
    // False (and the list at its defaults) when the stream does not hold a whole list.
    bool Read(CInStream& in);

private:
    struct SPort {
        CFileSpec fileSpec;
        std::shared_ptr<CGasAdsSample> sample;
        uint16_t state = kPortNoAnalysis;
        uint16_t value = 0;
    };
    CFileManager* m_pHub;
    std::vector<SPort> m_Ports;
};
