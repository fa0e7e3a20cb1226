// The desktop's copy of a degas unit's calibration: the transducer's offset and scale, the vacuum
// gauge's point at vacuum and the servo valve's two points, each dated by the unit. It is kept in
// the unit's calibration file ("cal" + serial, subset 1380: the version byte and the 64 bytes the
// unit sends), merged with the unit's own copy by date whenever the two meet, and printed as a
// text report. It holds a part of the unit's configuration: the configuration dialog shows its
// summary through the fields it adds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/core/str.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/wire_records.h"
#include "desktop/records/coord_subset.h"

class CInstConfig941;

// The 64-byte record, little-endian; dates are u32 seconds since 1970, 0 never and 0xFFFFFFFF a
// calibration the unit made but could not date.
struct SCalRecord941 : SWireRecord<64> {
    enum EOffset : size_t {
        kOffsetDate = 0,
        kScaleDate = 4,
        kPressureOffset = 8,
        kPressureScale = 12,
        kVacuumDate = 16,
        kAtmosphereDate = 20,
        kVacuumCounts = 24,
        kAtmosphereCounts = 28,
        kVacuumActual = 32,
        kAtmosphereActual = 36,
        kServoLowDate = 40,
        kServoHighDate = 44,
        kServoLowPoint = 48,
        kServoHighPoint = 52,
        kServoLowCounts = 56,
        kServoHighCounts = 60,
    };
    static constexpr uint32_t kUndated = 0xFFFFFFFFu;
    // The nominal transducer: zero pressure at this many counts, this much pressure per count.
    static constexpr float kNominalOffset = 64424508.0f;
    static constexpr float kNominalScale = 4.901698e-6f;

    float F32(size_t offset) const;
    void SetF32(size_t offset, float value);
    static bool IsDateSet(uint32_t date) { return date != 0 && date != kUndated; }
    bool IsDateSetAt(size_t offset) const { return IsDateSet(U32At(offset)); }
    // The record a new unit has: every date 0, the nominal values.
    static SCalRecord941 Defaults();
};

class CCalData941 : public CCoordSubset, public CInstConfigData {
public:
    static constexpr uint16_t kSubsetId = 1380;
    enum : unsigned { kMsgCannotOpen = 2275, kMsgCannotWrite = 2276 };

    // The summary fields of the configuration dialog.
    enum EConfigField : unsigned {
        kFieldOffsetDate = 164,
        kFieldOffset = 165,
        kFieldScaleDate = 166,
        kFieldScale = 167,
        kFieldVacuumDate = 168,
        kFieldServoDate = 169,
    };

    // Attached to the unit's calibration file, loaded at once. A file that cannot be opened is
    // reported (not for a demonstration unit); the record then keeps its defaults. Registered
    // with the configuration as one of its holders.
    explicit CCalData941(std::shared_ptr<CInstConfig941> config);
    ~CCalData941() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return 1; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 65; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    const SCalRecord941& Record() const { return m_Record; }
    void SetRecord(const SCalRecord941& record) { m_Record = record; }
    // Every calibration the unit needs has its date.
    bool IsCalibrated() const;

    struct SMerge {
        bool oursNewer = false;
        bool tookUnit = false;
        bool stamped = false;
    };
    // Merges the unit's record item by item (pressure offset, pressure scale, vacuum point,
    // servo low and high points) by their dates; an undated item of the unit gets `now`. With
    // `replaceAll` the unit's record is taken whole. Saves the record.
    SMerge MergeFromUnit(const SCalRecord941& unit, bool replaceAll, uint32_t now);
    // Writes the record as the unit's calibration file; false after a warning that names the
    // file (none when `warn` is false: the caller names what the user chose instead).
    bool SaveToUnitFile(bool warn = true);

    // The report's four sections (vacuum gauge, pressure offset, pressure scale, servo valve).
    std::string WriteVacuumGaugeReport() const;
    std::string WritePressureOffsetReport() const;
    std::string WritePressureScaleReport() const;
    std::string WriteServoValveReport() const;

    // The summary lines of the configuration dialog (ids 164-169).
    CStr ConfigFieldText(int id) const;
    // The configuration dialog is being built: the six summary lines as static fields.
    void AddConfigFields(CMMBaseView* form) override;

    // The nominal pressure of a servo-valve setting, and the gauge's nominal vacuum at a count.
    static float ServoNominal(float setting);
    static float NominalVacuum(float counts);
    // Pressure from transducer counts with this record's offset and scale.
    float PressureFromCounts(float counts) const;

private:
    std::shared_ptr<CInstConfig941> m_pConfig;
    SCalRecord941 m_Record;
};
