// The desktop's copy of an analyzer's calibration record: the 192 bytes the controller keeps,
// saved as one subset of the analyzer's calibration file, merged with the controller's copy when
// the link comes up, converted to the values the configuration form and the calibration summary
// show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/core/datetime.h"
#include "desktop/records/coord_subset.h"

// The calibration record, byte for byte as on the link (little-endian).
class CCalRecord {
public:
    static constexpr size_t kSize = 192;

    // Field offsets.
    enum EOffset : size_t {
        eSampleOffset = 64,
        eSampleScale = 68,
        eSampleOffsetDate = 72,
        eSampleScaleDate = 76,
        eQuantityOffset = 80,
        eAdsorptionScale = 84,
        eDesorptionScale = 88,
        eQuantityOffsetDate = 92,
        eQuantityScaleDate = 96,
        eBalanceOffset = 100,
        eBalanceOffsetDate = 104,
        eServoLowActual = 108,
        eServoHighActual = 112,
        eServoParam1 = 116,
        eServoParam2 = 120,
        eServoParam3 = 124,
        eServoParam4 = 128,
        eServoDate = 132,
        eBalanceServoOffset = 136,
        eBalanceServoDate = 140,
        ePoOffset = 144,
        ePoScale = 148,
        ePoOffsetDate = 152,
        ePoScaleDate = 156,
        eQuantityReference = 160,
        eQuantityReferenceDate = 164,
        eSampleReference = 168,
        eSampleReferenceDate = 172,
        ePoReference = 176,
        ePoReferenceDate = 180,
        eBalanceReference = 184,
        eBalanceReferenceDate = 188
    };

    CCalRecord() { m_bytes.fill(0); }
    explicit CCalRecord(const uint8_t* bytes) { SetBytes(bytes); }
    void SetBytes(const uint8_t* bytes);
    const std::array<uint8_t, kSize>& Bytes() const { return m_bytes; }
    std::array<uint8_t, kSize>& Bytes() { return m_bytes; }

    uint32_t U32(size_t offset) const;
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(size_t offset) const;
    void SetU32(size_t offset, uint32_t value);
    void SetI32(size_t offset, int32_t value) { SetU32(offset, static_cast<uint32_t>(value)); }
    void SetF32(size_t offset, float value);

    // The nine calibration dates by index (0 sample offset ... 8 Po scale); -1 for none.
    static int DateOffset(int index);

    bool operator==(const CCalRecord&) const = default;

private:
    std::array<uint8_t, kSize> m_bytes;
};

// The conversions of the record to display values (pressures in mmHg, percentages of nominal).
namespace NCalValues {
inline constexpr double kNominalPressureScale = 1.252e-4;
inline constexpr double kNominalQuantityScale = 32.5;
double SampleOffset(const CCalRecord& r);
double SamplePercent(const CCalRecord& r);
double PoOffset(const CCalRecord& r);
double PoPercent(const CCalRecord& r);
double QuantityOffset(const CCalRecord& r);
double AdsorptionPercent(const CCalRecord& r);
double DesorptionPercent(const CCalRecord& r);
double BalanceOffset(const CCalRecord& r);
double BalanceServoOffset(const CCalRecord& r);
// (offset counts - reference counts) times the offset's factor.
double SampleChange(const CCalRecord& r);
double PoChange(const CCalRecord& r);
double QuantityChange(const CCalRecord& r);
double BalanceChange(const CCalRecord& r);
}  // namespace NCalValues

// One field of the configuration form's calibration rows: its control id, its text (empty when
// the template's text stays), and whether it is shown.
// The date of the dosing servo's high point on the form: the servo has one date for both of its
// points, shown on each point's row.
constexpr int kCalHighPointDateControl = 156;

struct SCalFormField {
    int id;
    std::string text;
    bool visible;
};

class CCalDat : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 1086;
    static constexpr uint8_t kVersion = 3;

    // `warn` gets the warning id (2275 unreadable, 2276 not saved) and the path shortened to 54
    // characters; it may be empty.
    using Warning = std::function<void(int id, const CStr& path)>;
    CCalDat(Hub* hub, const CFileSpec& fileSpec, bool hasPoTube, bool demo, Warning warn = {});
    ~CCalDat() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override { return 1 + CCalRecord::kSize; }
    void SetDefaults() override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    const CCalRecord& Record() const { return m_record; }
    CCalRecord& Record() { return m_record; }
    bool HasPoTube() const { return m_fPoTube; }

    // The date of index 0-8; all zero for a date of 0 or any other index. One shared object,
    // overwritten by every call.
    CDateTime& GetDateTime(int index);
    bool IsUncalibrated(int index) const;
    bool IsFullyCalibrated() const;

    void StoreFromInstrument(const CCalRecord& record);
    struct SMergeResult {
        bool instrumentOlder = false;
        // The record took something of the analyzer's (and was saved).
        bool updated = false;
        // The calibrations whose values it took differ from the file's (a newer date alone with
        // the same values is taken without a word), named for the user, in record order.
        std::vector<std::string> changed;
    };
    SMergeResult MergeFromInstrument(const CCalRecord& received);
    bool Save();
    // The analyzer's own calibration file, which Save writes: the data may be on another file
    // for a moment while a copy of it is written there.
    const CFileSpec& GetOwnFileSpec() const { return m_spec; }

    std::vector<SCalFormField> ConfigFields();

    // The calibration summary blocks, each line ending in CR LF, in the instrument system's order.
    std::string WriteQuantityAdsorbedSummary();
    std::string WriteSampleTransducerSummary();
    std::string WritePoTransducerSummary();
    std::string WriteBalanceTransducerSummary();
    std::string WriteSampleServoSummary();
    std::string WriteBalanceServoSummary();

private:
    CCalDat(Hub* hub, const CFileSpec& fileSpec, bool hasPoTube, bool demo, Warning warn,
            bool existed);
    std::string DateText(int index);
    CFileSpec m_spec;
    CCalRecord m_record;
    bool m_fPoTube;
    Warning m_warn;
    CDateTime m_date;
};

// The calibrations keep their pressures in mmHg, as the analyzer reports them; the user reads and
// enters them in the pressure unit chosen for the program.
double CalPressureToUser(double mmHg);
double CalPressureFromUser(double value);
// The chosen pressure unit's text ("mmHg", "kPa", ...).
std::string CalPressureUnit();
// A pressure (mmHg) in the user's unit, as the pressure's value type (two decimals in mmHg, more
// in a larger unit) writes it, without and with its unit, as the summary and the calibration
// windows show it.
std::string CalPressureNumber(double mmHg);
std::string CalPressureText(double mmHg);
