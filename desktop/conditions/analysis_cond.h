// The analysis conditions: everything the analyzer needs to run one analysis besides the
// sample's own information. The record aggregates the parameter groups, the target pressure
// table, the Po and temperature group and four adsorptive parts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/conditions/condition_groups.h"
#include "desktop/core/str.h"
#include "desktop/records/data_container.h"
#include "desktop/sample/pressure_table.h"

// A part whose record belongs to another subsystem (the adsorptive and gas-property parts). The
// conditions hold its stored bytes exactly as they were read and write them back unchanged, so
// that nothing is lost before that subsystem can interpret them.
class COpaquePart {
public:
    COpaquePart() = default;
    COpaquePart(uint16_t subsetId, CStr defaultName)
        : m_subsetId(subsetId), m_name(std::move(defaultName)) {}
    virtual ~COpaquePart() = default;

    uint16_t GetSubsetId() const { return m_subsetId; }
    const CStr& GetDefaultName() const { return m_name; }
    const std::vector<uint8_t>& GetStoredBytes() const { return m_bytes; }
    void SetStoredBytes(std::vector<uint8_t> bytes) { m_bytes = std::move(bytes); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Clear() { m_bytes.clear(); }

private:
    uint16_t m_subsetId = 0;
    CStr m_name;
    std::vector<uint8_t> m_bytes;
};

class CGasAdsAnalysisCond;

// The start-analysis record (8,128 bytes) as the conditions fill it. The targets: u16 target
// count at 108, u16 adsorption count at 110, then 2,000 f32 relative targets from 112; targets
// past the 2,000th are dropped and unused slots are 0.
namespace NStartAnalysis {
constexpr size_t kRecordSize = 8128;
constexpr size_t kTargetCountOffset = 108;
constexpr size_t kAdsorptionCountOffset = 110;
constexpr size_t kTargetsOffset = 112;
constexpr size_t kMaxTargets = 2000;
// Writes the targets of a target table; false when the record is not 8,128 bytes.
bool FillTargets(const CPressureTableBase& table, std::vector<uint8_t>& record);

constexpr size_t kEvacuationTimeOffset = 76;      // f32 minutes (the conditions keep hours)
constexpr size_t kAnalysisModeOffset = 100;       // u32, 0 equilibration, 1 scan
constexpr size_t kEquilibrationTimeOffset = 104;  // u16 seconds
constexpr size_t kScanTimeOffset = 106;           // u16
// Writes the conditions' part of the start-analysis record: evacuation time, analysis method,
// first equilibration interval, scan time and the targets. False when the record is not
// 8,128 bytes.
bool FillFromConditions(const CGasAdsAnalysisCond& cond, std::vector<uint8_t>& record);
}  // namespace NStartAnalysis

class CGasAdsAnalysisCond : public CDataContainer {
public:
    static constexpr uint16_t kSubsetId = 302;
    static constexpr uint8_t kVersion = 11;
    enum EAnalysisMode : uint16_t { kTargetPressures = 0, kDosing = 1 };

    explicit CGasAdsAnalysisCond(const CReportListBase& reports = CReportListBase());

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return kVersion; }

    // Lowest and highest equilibration interval (seconds) of the conditions, for report headers.
    void GetEquilibrationIntervalRange(uint16_t& low, uint16_t& high, bool option1047) const;
    double GetLowPressureDose(bool option1047) const;

    // The four adsorptive parts, by subset id: analysis 320, preparation backfill 334, terminal
    // backfill 335, saturation pressure 336.
    COpaquePart& AdsorptivePart(uint16_t subsetId);
    std::array<COpaquePart, 4>& AdsorptiveParts() { return m_adsorptives; }

    CStr Description;
    uint16_t AnalysisMode = kTargetPressures;
    CGasAdsPressureOpt PressureOptions;
    CGasAdsDoseOpt DoseOptions;
    CGasAdsAnalysisPrep Preparation;
    CGasAdsFreespace FreeSpace;
    CGasAdsAnalysisEquil Equilibration;
    CGasAdsAnalysisBackf Backfill;
    CPressureTable PressureTable;
    // The Po and temperature group belongs to the adsorptive subsystem; it is the last embedded
    // record, so its bytes are what lies between the record before it and the trailing switches.
    COpaquePart PoAndT{0, CStr(u"N2")};
    uint16_t AbsolutePressure = 0;
    uint16_t ReportOnly = 0;

    // Description of the defaults (the language table's text 2628 in the program).
    static CStr DefaultDescription();

private:
    uint16_t ReadOldLayout(CInStream& in, uint8_t v);
    bool ReadPoAndT(CInStream& in, size_t trailing);

    std::array<COpaquePart, 4> m_adsorptives;
};
