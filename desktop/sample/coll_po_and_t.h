// How Po and the bath temperature of a sample's analysis were obtained, with the Po values
// measured or entered, and the Po and temperature source the calculations take from it.
#pragma once

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "desktop/calc/po_and_t.h"
#include "desktop/calc/psat_vs_t.h"
#include "desktop/core/subset_options.h"
#include "desktop/gas/psat_vs_t_dc.h"
#include "desktop/records/data_container.h"
#include "desktop/sample/collected_report.h"

// What the parts of the collected data ask of the record that owns them.
class CCollectedPartsHost {
public:
    virtual ~CCollectedPartsHost() = default;
    // The feature table of the family that wrote the file.
    virtual const CSubsetOptions& GetPartOptions() const = 0;
    // The gas-property source of the collected data (its stored table or REFPROP).
    virtual qvx::CGasCompressibilityBase* GetGasPropertySource() = 0;
    // The gas-property source of the saturation-pressure gas, when one is known.
    virtual qvx::CGasCompressibilityBase* GetPsatGasSource() { return nullptr; }
    // File attribute 0 of the sample file.
    virtual CStr GetFileFamilyText() const { return CStr(); }
};

// Feature options the collected data consults.
enum ECollectedOption : int32_t {
    kOptMeasureIntervalIsEnter = 1029,
    kOptCompressibilityFactorModel = 1031,
    kOptHidePoIntervalTable = 1032,
    kOptUseAmbientTemperature = 1051,
    kOptPsatFromGasTables = 7179,
    kOptExternalFreeSpaceTexts = 7180,
    kOptNonIdealFreeSpace = 7181,
    kOptPortVolumeExcess = 7182,
};

// One Po point: Po (mmHg) and minutes since the start of the analysis.
class PoPoint : public CBaseDataContainer {
public:
    PoPoint() = default;
    PoPoint(double po, uint16_t minutes) : m_po(po), m_minutes(minutes) {}
    void SetDefaults() override { m_po = 0, m_minutes = 0; }
    uint32_t GetDataSize() const override { return 10; }
    uint16_t ReadData(CInStream& in) override {
        in.Get(m_po);
        in.Get(m_minutes);
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutF64(m_po);
        out.PutU16(m_minutes);
        return 1;
    }
    bool operator==(const PoPoint& o) const { return m_po == o.m_po && m_minutes == o.m_minutes; }
    double m_po = 0;
    uint16_t m_minutes = 0;
};

class PoTable : public TDynamicTableDC<PoPoint, 0, 1> {
public:
    void SetAt(uint16_t index, double po, uint16_t minutes) {
        if (index >= GetCount()) Resize(static_cast<size_t>(index) + 1);
        m_items[index] = PoPoint(po, minutes);
    }
};

// Po of a table at a time in minutes: the end values outside it, linear in time between points.
double InterpolatePoAtTime(double minutes, const PoTable& table);

class CGasCollPoAndT : public CDataContainer {
public:
    static constexpr uint8_t kVersion = 7;
    static constexpr double kDefaultPo = 760.0;
    static constexpr double kDefaultBathK = 77.3;
    static constexpr double kDefaultAmbientK = 295.15;
    static constexpr double kFixedAmbientK = 298.0;

    enum EPoOption : uint16_t {
        kEnter = 0,
        kMeasureInterval = 1,
        kCalculateFromPsat = 2,
        kMeasurePort3 = 3,
        kMeasureSample = 4,
        kMeasureEach = 5,
        kMeasureAndAdjust = 6,
        kCalculateFromT = 7,
        kMeasureOverSource = 8,
    };

    explicit CGasCollPoAndT(CCollectedPartsHost* host = nullptr);

    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    void SetHost(CCollectedPartsHost* host) { m_host = host; }
    void SetAnalysisPsatTable(const qvx::CPsatVsT* table) { m_analysisPsat = table; }

    // Po values and times (ms) of the current option; the count.
    size_t GetPoPoints(std::vector<double>& values, std::vector<uint32_t>& timesMs) const;
    std::shared_ptr<qvx::CPoAndT> CreatePoSource() const;
    std::shared_ptr<qvx::CPoAndT> GetPoSource() const { return CreatePoSource(); }
    size_t GetSourcePoAtPoints(std::vector<double>& values, std::vector<uint32_t>& timesMs) const;
    int GetTemperatureSourceKind() const;
    // The option in effect: measure-and-adjust without a Po over the sample is measure-each.
    uint16_t GetEffectivePoOption() const;
    // The adsorptive's saturation pressure at a bath temperature, as option 7 takes it from the
    // saturation data (gas tables or the adsorptive's Psat table); 0 when they give none.
    double PoAtTemperature(double temperatureK) const;
    // Po from the saturation pressure whose readings lie outside the saturation-pressure tables
    // (the gas's table gives no temperature for one, or the adsorptive's no Po at it): the run
    // is then reduced with the Po the analyzer measured, never with a table's end value.
    bool PsatReadingsOutsideTables() const;
    // Whether the analyzer measures Po for the option (in its Po tube, with every point).
    static bool IsMeasuredByAnalyzer(uint16_t option);
    // The table that keeps the Po readings of the option's measurements (null when the option
    // measures none or keeps its one Po elsewhere).
    PoTable* MeasuredTable();
    // A Po the analyzer read with a point, kept as the option names: every reading for the
    // options measured with each point, one reading per `intervalMinutes` for Po measured at
    // intervals (the first, then the first one that interval or more after the last kept).
    void AddMeasuredPo(double po, uint16_t minutes, double intervalMinutes);

    void SetEachPoint(uint16_t index, double po, uint16_t minutes) {
        m_eachPoint.SetAt(index, po, minutes);
    }
    // The editors' choices. The combined form offers Po and temperature as one index 0 to 10;
    // a pair of options outside its table shows as 5 (enter, entered).
    static constexpr int kCombinedChoices = 11;
    int GetCombinedIndex() const;
    void SetCombinedIndex(int index);
    // Whether the data hold what a combined choice needs (measured tables with points).
    bool IsChoiceAvailable(int combined) const;
    // The editor's form by the family's options (option flag 21 is program-wide).
    uint16_t GetEditorTemplateId(bool optionFlag21) const;

    void AssignTables(const CGasCollPoAndT& other);
    void AssignValues(const CGasCollPoAndT& other);
    // The Po and temperature elements of the sample export, into "sampleInformation".
    void WriteXml(pugi::xml_node sampleInformation, const CStr& psatFpiFileName = CStr()) const;
    // The collected data's report page: the options table (how Po and the temperature were
    // obtained, the mean Po and the temperature they give), then the table of the Po points the
    // option uses. Nothing when no Po source can be made.
    std::vector<SCollectedReportTable> DescribeAsTable(bool shown) const;
    // Name of the saturation-pressure gas (the collected Psat adsorptive's, "N2" by default).
    CStr m_psatGasName{u"N2"};

    double m_enteredPo = kDefaultPo;
    double m_poOverSample = kDefaultPo;
    double m_enteredTemperature = kDefaultBathK;
    PoTable m_interval, m_port3, m_psat, m_eachPoint, m_overSource;
    uint16_t m_poOption = 0;
    int16_t m_havePoOverSample = 0;
    uint16_t m_poOverSampleMinutes = 0;
    int16_t m_temperatureOption = 0;
    double m_ambientTemperature = kDefaultAmbientK;
    // Empty after SetDefaults (the table's own defaults are an adsorptive's).
    qvx::CPsatVsTDC m_ownPsat;

private:
    bool IsOption(int32_t id) const;
    double AmbientInEffect() const;

    CCollectedPartsHost* m_host = nullptr;
    const qvx::CPsatVsT* m_analysisPsat = nullptr;
    // The own table as the calculations take it, refreshed for each Po source made.
    mutable qvx::CPsatVsT m_ownPsatCurve;
};
