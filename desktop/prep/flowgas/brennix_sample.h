// The link between a port of a flowing-gas degas unit and the sample file being degassed on it:
// the record writes the run's events into the sample's log, copies the degas conditions into the
// sample at the start and marks the sample at the end. A unit's six records live in its unit
// file ("BrennixUnit<n>.BX"), so that a run survives a restart of the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"
#include "desktop/records/file_spec.h"

class CDegasCond;
class CGasAdsSample;

class CBrennixSample : public CDataContainer {
public:
    virtual bool AttachSample(const CFileSpec& fileSpec) = 0;
    virtual void DetachSample() = 0;
    virtual void GetFileSpec(CFileSpec& fileSpec) const = 0;
    virtual void SetSampleDescription(const CStr& text) = 0;
    virtual void GetSampleDescription(CStr& text) const = 0;
    virtual bool HasSample() const = 0;
    virtual void LogEvent(const CStr& text) = 0;
    virtual void LogEventAt(uint16_t minute, const CStr& text) = 0;
    virtual CDegasCond* GetDegasConditions() const = 0;
    virtual void StartRun(CDegasCond& conditions) = 0;
    virtual void FinishRun() = 0;
    virtual bool SaveSample(const CFileSpec& fileSpec) = 0;

    // Set when the unit reported message 'C' for the port.
    uint8_t messageC = 0;
};

// The record of a gas-adsorption sample.
class CBrennixSampleGas : public CBrennixSample {
public:
    CBrennixSampleGas();
    ~CBrennixSampleGas() override;

    void SetDefaults() override { DetachSample(); }
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool AttachSample(const CFileSpec& fileSpec) override;
    void DetachSample() override;
    void GetFileSpec(CFileSpec& fileSpec) const override;
    void SetSampleDescription(const CStr& text) override;
    void GetSampleDescription(CStr& text) const override;
    bool HasSample() const override { return m_sample != nullptr; }
    void LogEvent(const CStr& text) override;
    void LogEventAt(uint16_t minute, const CStr& text) override;
    CDegasCond* GetDegasConditions() const override;
    void StartRun(CDegasCond& conditions) override;
    void FinishRun() override;
    bool SaveSample(const CFileSpec& fileSpec) override;

    CGasAdsSample* GetSample() const { return m_sample.get(); }
    uint32_t startTime = 0;

    // Seconds since 1970 (the system time unless a test sets another source).
    static void SetTimeSource(std::function<int64_t()> source);
    static int64_t Now();

private:
    void LogAt(int64_t seconds, const CStr& text);

    std::unique_ptr<CGasAdsSample> m_sample;
};

// The six records of a unit, stored as subset 1022 of its unit file.
class CBrennixSampleArray : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 1022;
    static constexpr int kPorts = 6;
    using Factory = std::function<std::shared_ptr<CBrennixSample>()>;

    // Opens (or makes) the unit file in `mode` on `hub` and reads it; `factory` makes the records.
    CBrennixSampleArray(Factory factory, Hub* hub, const CFileSpec& unitFile, int32_t mode);
    ~CBrennixSampleArray() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::shared_ptr<CBrennixSample> GetSample(int port) const;
    void SetSample(int port, std::shared_ptr<CBrennixSample> sample);
    void ReleaseSample(int port);
    // Writes the records into the unit file.
    bool Save();

private:
    Factory m_factory;
    std::array<std::shared_ptr<CBrennixSample>, kPorts> m_samples;
};
