// The analysis conditions: everything the analyzer needs to run one analysis besides the
// sample's own information. The record aggregates the parameter groups, the target pressure
// table, the Po and temperature group and four adsorptive parts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/calc/psat_vs_t.h"
#include "desktop/conditions/condition_groups.h"
#include "desktop/core/str.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/records/coord_subset.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/sample/sample_links.h"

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
constexpr size_t kScanTimeOffset = 106;           // u16 whole minutes for the whole analysis
// Writes the conditions' part of the start-analysis record: evacuation time, analysis method,
// first equilibration interval, scan time and the targets. False when the record is not
// 8,128 bytes.
bool FillFromConditions(const CGasAdsAnalysisCond& cond, std::vector<uint8_t>& record);
}  // namespace NStartAnalysis

// The record is a subset of its own (302): a part of a sample or method, or the one record of an
// analysis-condition file (".ANC"). The four adsorptive parts are child subsets of it, stored in
// the same file.
class CGasAdsAnalysisCond : public CCoordSubset, public IAdsorptiveLink {
public:
    static constexpr uint16_t kSubsetId = 302;
    static constexpr uint8_t kVersion = 11;
    enum EAnalysisMode : uint16_t { kTargetPressures = 0, kDosing = 1 };

    // Conditions held in memory only (no file): the analysis start and the tests read stored
    // bytes into one.
    CGasAdsAnalysisCond();
    // The conditions part of a sample or method.
    explicit CGasAdsAnalysisCond(CCoordSubset* parent,
                                 const CReportListBase& reports = CReportListBase());
    // An analysis-condition file of its own.
    CGasAdsAnalysisCond(Hub* hub, const CFileSpec& fileSpec, int32_t mode);
    ~CGasAdsAnalysisCond() override;
    CGasAdsAnalysisCond(const CGasAdsAnalysisCond&) = delete;
    CGasAdsAnalysisCond& operator=(const CGasAdsAnalysisCond&) = delete;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    CStr GetDescription() const override { return Description; }
    void SetDescription(const CStr& text) override { Description = text; }
    int32_t EditDialog(void* parent) override;

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return kVersion; }

    // Lowest and highest equilibration interval (seconds) of the conditions, for report headers.
    void GetEquilibrationIntervalRange(uint16_t& low, uint16_t& high, bool option1047) const;
    double GetLowPressureDose(bool option1047) const;

    // The four adsorptive parts, by subset id: analysis 320, preparation backfill 334, terminal
    // backfill 335, saturation pressure 336 (any other id gives the analysis adsorptive).
    qvx::CGasAdsAdsorptiveData& AdsorptivePart(uint16_t subsetId);
    const qvx::CGasAdsAdsorptiveData& AdsorptivePart(uint16_t subsetId) const;

    // The analysis adsorptive, as the collected data asks for it.
    CStr GetName() const override;
    double GetNonIdealityFactor() const override;
    double GetCrossSectionNm2() const override;
    double GetHardSphereDiameter() const override;
    double GetDensityConversionFactor(double temperatureK,
                                      qvx::CGasCompressibilityBase* gas) const override;
    CStr GetFpiFileName() const override;
    void TakeMolecularWeight(double gramsPerMole) override;
    // The analysis adsorptive's saturation pressure against temperature, as the calculations
    // take it (Po from a bath temperature, a temperature from Po); refreshed on each call.
    const qvx::CPsatVsT* GetPsatTable() const override;

    // The rows of the conditions' own header table (label text id, value); the report builder
    // places them and the groups' sections after them.
    struct SReportRow {
        unsigned labelId;
        CStr value;
    };
    std::vector<SReportRow> ReportHeaderRows(bool withHeader) const;
    // A group's table in the conditions report: its title and its label/value rows, the values
    // in the user's units.
    struct SSectionTable {
        explicit SSectionTable(CStr t = CStr(), bool s = true) : title(std::move(t)), shown(s) {}
        CStr title;
        bool shown = true;
        std::vector<std::pair<CStr, CStr>> rows;
        // A table with titled columns instead of label/value rows, when it has columns.
        std::vector<CStr> columns;
        std::vector<std::vector<CStr>> grid;
    };
    // The pressure options (no delay row while the absolute-pressure switch is on) and the
    // backfill, each as the family shows them.
    SSectionTable PressureOptionsTable(bool show) const;
    SSectionTable BackfillTable(bool show) const;
    // The free space as its type says it is obtained.
    SSectionTable FreeSpaceTable(bool show) const;
    // The equilibration: the method and its one value on the method form's families, else the
    // interval table and, for relative pressures, the high-pressure delay.
    std::vector<SSectionTable> EquilibrationTables(bool show) const;
    // The dosing points and, where the family reports it, the low-pressure dose.
    std::vector<SSectionTable> DosingTables(bool show) const;
    // The preparation: the evacuation table (with the backfill, the heating values and the
    // degas steps as an untitled grid on families that heat the sample) shown as `show` says,
    // then an untitled table of the timed step and the elevator or preparation flag.
    std::vector<SSectionTable> PreparationTables(bool show) const;
    // Which sections follow the header, in order.
    enum EReportSection : int {
        kSectionPressureTable,
        kSectionPreparation,
        kSectionFreeSpace,
        kSectionPoAndT,
        kSectionDosing,
        kSectionPressureOptions,
        kSectionEquilibration,
        kSectionBackfill,
    };
    std::vector<EReportSection> ReportSections(bool tableAsked) const;

    // The form template of the editor for the file's instrument family.
    int32_t GetEditorTemplateId() const;
    // Whether the family offers the analysis mode (dosing besides target pressures); one that
    // does not runs the pressure table whatever mode a record carries.
    bool OffersAnalysisMode() const;
    // Whether an analysis of these conditions runs the target-pressure table.
    bool RunsTargetPressures() const;
    // Whether the family offers the pressure options (or the dosing page) and the backfill page.
    bool OffersPressureOrDosing() const;
    bool OffersBackfill() const;
    // Whether this record comes from a file of an older analyzer that the program's own family
    // cannot run: shows warning 1400 and answers true.
    bool IsIncompatibleModelFile() const;

    CStr Description;
    uint16_t AnalysisMode = kTargetPressures;

private:
    // The adsorptive parts come first: the groups below link to them.
    std::unique_ptr<qvx::CAnalysisCondAdsorptiveData> m_analysisAdsorptive;
    std::unique_ptr<qvx::CPrepBackfillAdsorptiveData> m_prepBackfillAdsorptive;
    std::unique_ptr<qvx::CPsatAdsorptiveData> m_psatAdsorptive;
    std::unique_ptr<qvx::CTermBackfillAdsorptiveData> m_termBackfillAdsorptive;

public:
    CGasAdsPressureOpt PressureOptions;
    CGasAdsDoseOpt DoseOptions;
    CGasAdsAnalysisPrep Preparation;
    CGasAdsFreespace FreeSpace;
    CGasAdsAnalysisEquil Equilibration;
    CGasAdsAnalysisBackf Backfill;
    CPressureTable PressureTable;
    qvx::PoAndTDC PoAndT;
    uint16_t AbsolutePressure = 0;
    uint16_t ReportOnly = 0;

    // Description of the defaults (the language table's text 2628 in the program).
    static CStr DefaultDescription();

private:
    uint16_t ReadOldLayout(CInStream& in, uint8_t v);
    // The curve the collected data keep a link to: the adsorptive's table of the last refresh.
    mutable qvx::CPsatVsT m_psatCurve;
    std::array<qvx::CGasAdsAdsorptiveData*, 4> PartsInSaveOrder() const;
};

// Instrument families for the model-compatibility check: the program's own, and the older
// analyzers whose files it warns about.
namespace NModelFamilies {
extern const char16_t* const kCurrent[2];
extern const char16_t* const kOlder[2];
}  // namespace NModelFamilies

// The model-compatibility rule: a program of the current families warns (1400, naming its own
// family) about conditions from the older analyzers and answers true.
bool WarnIfIncompatibleModel(const CStr& programFamily, const CStr& fileFamily);

// Registers the ".ANC" document type (subset 302, rank 2) on the program's file manager.
void RegisterAnalysisCondDocType();
// Makes the conditions part of every sample and method (subset 302).
void RegisterAnalysisCondSamplePart();
// Registers the reflected description of the conditions and their analysis adsorptive (again is
// harmless).
void RegisterAnalysisCondDescriptions();
