// What every kind of collected data shares: the instrument and port that collected it, when,
// whether data were taken and where the results were uploaded. A sample whose file a running
// analysis holds is never overwritten blindly: the save goes to the derived class, which merges.
#pragma once

#include <cstdint>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"
#include "desktop/records/coord_subset.h"

// The hub request by which holders of a sample file ask whether the collected data is in use,
// and the notice that a holder saved it.
constexpr int32_t kRequestCollectedDataInUse = 7;

class CollectedDataBase : public CCoordSubset {
public:
    static constexpr uint16_t kStoredVersion = 4;

    explicit CollectedDataBase(CCoordSubset* parent);
    CollectedDataBase(Hub* hub, const CFileSpec& fileSpec, int32_t mode);

    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    virtual uint16_t SaveMerged(CSubsetFile* file) = 0;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // The stored letter byte as a printable letter.
    char GetInstrumentLetter() const;
    uint8_t GetInstrumentLetterByte() const { return m_instrumentLetter; }
    void SetInstrumentLetter(uint8_t letter) { m_instrumentLetter = letter; }
    const CDateTime& GetStartTime() const { return m_startTime; }
    const CDateTime& GetEndTime() const { return m_endTime; }
    void SetStartTime(int64_t seconds) { m_startTime.SetTime(seconds); }
    void SetEndTime(int64_t seconds) { m_endTime.SetTime(seconds); }
    void ClearEndTime() { m_endTime.Clear(); }
    CStr GetStartTimeText() { return m_startTime.GetDateTimeText(); }
    CStr GetEndTimeText() { return m_endTime.GetDateTimeText(); }
    uint16_t ReloadFromFile();
    bool IsInUse() const { return m_inUse != 0; }

    uint8_t m_instrumentLetter = 32;
    uint16_t m_unitNumber = 0;
    uint16_t m_portNumber = 0;
    CStr m_modelId;
    CStr m_applicationText;
    CStr m_serialNumber;
    CStr m_userText;
    uint16_t m_dataFlag = 0;
    // Bits of the data flag word: data were taken (the word's old meaning, its low bit), and the
    // note switch: the analysis was cut off before it ended (the report header says so).
    static constexpr uint16_t kDataTaken = 0x0001;
    static constexpr uint16_t kAnalysisInterrupted = 0x0100;
    bool IsInterrupted() const { return (m_dataFlag & kAnalysisInterrupted) != 0; }
    void SetInterrupted(bool on) {
        m_dataFlag = static_cast<uint16_t>(on ? (m_dataFlag | kAnalysisInterrupted)
                                              : (m_dataFlag & ~kAnalysisInterrupted));
    }
    CDateTime m_startTime;
    CDateTime m_endTime;
    int64_t m_resultsSampleId = 0;
    CDateTime m_resultsModified;

protected:
    // Reads or writes the base fields in the stream (the derived record frames them).
    bool ReadBaseFields(CInStream& in);
    void WriteBaseFields(COutStream& out) const;
    uint32_t GetBaseFieldsSize() const;
    void CheckFileInUse();

    uint8_t m_inUse = 0;
};
