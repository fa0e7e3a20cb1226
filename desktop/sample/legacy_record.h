// The fixed records of sample files of earlier programs, read as bytes. Every read is bounded by
// the record: offsets beyond it give zero, and counts are clamped to the arrays they index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/str.h"

class CCoordSubset;
class CFileSpec;

class CLegacyRecord {
public:
    CLegacyRecord() = default;
    explicit CLegacyRecord(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    size_t Size() const { return m_bytes.size(); }
    uint8_t U8(size_t at) const { return at < m_bytes.size() ? m_bytes[at] : 0; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
    int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    float F32(size_t at) const;
    // A zero-terminated narrow text of at most `width` bytes.
    std::string Text(size_t at, size_t width) const;
    // A count from the record, clamped to [0, capacity].
    static size_t Clamp(int32_t count, size_t capacity) {
        return count <= 0                              ? 0
               : static_cast<size_t>(count) < capacity ? static_cast<size_t>(count)
                                                       : capacity;
    }
    void SetU16(size_t at, uint16_t v) {
        if (at + 1 < m_bytes.size()) {
            m_bytes[at] = static_cast<uint8_t>(v);
            m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    void SetF32(size_t at, float v);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // The bytes from `at` to the end of the record (none past it).
    std::vector<uint8_t> Tail(size_t at) const {
        return at < m_bytes.size()
                   ? std::vector<uint8_t>(m_bytes.begin() + static_cast<long>(at), m_bytes.end())
                   : std::vector<uint8_t>();
    }

private:
    std::vector<uint8_t> m_bytes;
};

// The kinds of older sample files, by name.
enum class ELegacyKind { kUnknown, kMgd, kHish, kSi, kSm, kSk };
ELegacyKind RecogniseLegacyFile(const std::string& path);

// Record sizes of the older formats.
constexpr size_t kMgdRecordSize = 19604;
constexpr size_t kSiRecordSize = 3072;

// The mean of the Po readings of a 3,072-byte record; 0 when none were read.
double LegacyMeanPo(const CLegacyRecord& record, ELegacyKind kind);

class CGasAdsSample;

// What the parts that other libraries build (the adsorptive, the analysis conditions and the
// report options) take from an older sample file, as the sample's import has found it.
struct SLegacyPartsInput {
    ELegacyKind kind = ELegacyKind::kUnknown;
    // The whole record (".MGD": the 19,604-byte record the parts address absolutely).
    const CLegacyRecord* record = nullptr;
    uint8_t recordKind = 0;
    // "SI", "SM", "SK": the analysis-conditions block and the report-settings block (each to the
    // end of the record), the old report title and the mean of the Po readings (0 without).
    std::vector<uint8_t> conditionsBlock;
    std::vector<uint8_t> reportBlock;
    CStr reportTitle;
    double meanPo = 0;
    // "SI" and "SM": the gas index (a signed byte); "SK": the gas code.
    int gasCode = 0;
    // "SM": the adsorptive value at 232. "SI", "SM": the byte at 201 for the conditions.
    float adsorptiveValue = 0;
    uint8_t conditionsByte = 0;
};
// Lets those parts read their share, in the order adsorptive, conditions, report options, and
// then gives the collected data the conditions' Po and free-space settings (the wiring a sample
// gets when opened). Messages for the user go to `errors`. Registered by the report library at
// start; without one those parts keep their defaults.
using LegacyPartsImporter =
    std::function<void(CGasAdsSample&, const SLegacyPartsInput&, CStr& errors)>;
void RegisterLegacyPartsImporter(LegacyPartsImporter importer);

// The isotherm of a foreign instrument's data file (".HIsh", with its helium companion beside
// it) as the sample's import takes it. The reader of those files is the report library's: it
// registers how the file is read and what the parts it owns take from it.
struct SForeignIsotherm {
    virtual ~SForeignIsotherm() = default;
    bool valid = false;
    // The reader's message for a file it rejected, naming the file.
    CStr errorText;
    std::vector<double> pressures;      // mmHg
    std::vector<double> quantities;     // cm3 STP, cumulative
    double ambientFreeSpace = 0;        // cm3, the companion's first helium step
    double analysisFreeSpace = 0;       // cm3, its second
    double saturationPressure = 760.0;  // mmHg, at the mean sample temperature
    double sampleTemperature = 0;       // K, mean
    double manifoldTemperature = 0;     // K, mean
    // The parts built by other libraries (the adsorptive, the analysis conditions, the report
    // options) take their share; messages for the user go to `errors`.
    virtual void ImportPart(CCoordSubset& part, CStr& errors) {
        (void)part;
        (void)errors;
    }
};
using ForeignIsothermReader = std::function<std::unique_ptr<SForeignIsotherm>(const CFileSpec&)>;
// An empty function removes the reader: ".HIsh" files are then refused.
void RegisterForeignIsothermReader(ForeignIsothermReader reader);
