// The collected isotherm data of a sample (subset 303): the points an analysis measured, how Po,
// the temperatures and the free space were obtained, the gas properties used and the instrument
// that measured them. Points arrive one by one during an analysis; the recalculation derives the
// relative pressures and volumes adsorbed; every report starts from FillReportData.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/calc/num_matrix.h"
#include "desktop/gas/compressibility_data.h"
#include "desktop/sample/coll_freespace.h"
#include "desktop/sample/coll_po_and_t.h"
#include "desktop/sample/coll_press_table.h"
#include "desktop/sample/collected_data_base.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/report_data.h"
#include "desktop/sample/sample_links.h"

namespace qvx {
class CAdsorptiveDataSubset;
}

// The four settings of the program's INI file that adjust the free-space factor and the
// non-ideality correction. Read once per run.
struct SCollectedDataSettings {
    bool disableFSFactor = false;
    bool overrideFSFactor = false;
    double fsFactor = 0.003;
    double nonidealityCorrection = 0;

    static const SCollectedDataSettings& Get();
    // Replaces the settings for the rest of the run (tests); Reload reads the INI file again.
    static void Set(const SCollectedDataSettings& settings);
    static void Reload();
};

// Result codes of the recalculation.
// What the collected data takes from the analysis conditions and the adsorptive when a sample is
// opened, imported or an analysis starts (the conditions' Po-and-temperature and free-space
// groups, the adsorptive's correction settings).
struct SCollectedConditions {
    uint16_t poOption = 0;
    double enteredPo = 760.0;
    int16_t temperatureOption = 0;
    double enteredTemperature = 77.3;
    double ambientTemperature = 295.15;
    PoTable interval;
    uint16_t freeSpaceType = 2;
    double enteredAnalysisFreeSpace = 1.0;
    double enteredAmbientFreeSpace = 1.0;
    double nonIdealityFactor = 6.2e-05;
    double portVolume = 0;
    CStr fpiFileName;
    const qvx::CCompressibilityDataContainer* gasData = nullptr;
};

enum ERecalcResult : int {
    kRecalcDone = 0,
    kRecalcTemperatureBelowZero = 1,
    kRecalcSmoothingFailed = 2,
    kRecalcNoRelativePressures = 3,
};

class CGasAdsCollectedData : public CollectedDataBase, public CCollectedPartsHost {
public:
    static constexpr uint16_t kSubsetId = 303;
    static constexpr uint8_t kVersion = 13;
    static constexpr size_t kObserverSlots = 5;
    static constexpr size_t kMaxComponents = 5;

    // A part of a sample.
    CGasAdsCollectedData(CCoordSubset* parent, const CReportListBase* reports);
    // On a file of its own (the merge reads the file's current copy through one).
    CGasAdsCollectedData(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                         const CReportListBase* reports);
    ~CGasAdsCollectedData() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    uint16_t CanReadVersion(uint8_t) const override { return 0; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    // Versions 9 to 11 kept the gas properties in subsets of their own; false when they cannot
    // be read. Up to 8 there were none: the defaults.
    bool LoadOlderGasProperties(CSubsetFile* file);
    // The gas properties an older version kept beside the record could not be read on opening.
    bool OlderPartsFailed() const { return m_olderPartsFailed; }
    // A point read from the file held more report assignments than a point keeps (an older
    // layout or damage): the rest were dropped, and saving would lose them for good.
    bool ReportCodesCut() const;
    uint16_t SaveToFile(CSubsetFile* file) override;
    uint16_t SaveMerged(CSubsetFile* file) override { return MergeWithFile(file); }
    uint16_t MergeWithFile(CSubsetFile* file);
    void OnHubNotify(const SHubKey& key, CBaseRequest& request) override;

    // CCollectedPartsHost
    const CSubsetOptions& GetPartOptions() const override { return GetOptionFlags(); }
    qvx::CGasCompressibilityBase* GetGasPropertySource() override {
        return GetCompressibilitySource();
    }
    CStr GetFileFamilyText() const override { return GetFileFamily(); }

    // Wiring by the sample.
    void SetSampleInformation(const ISampleInformationLink* info) { m_sampleInfo = info; }
    void SetSampleTube(const CSampleTubeData* tube);
    void SetAdsorptive(IAdsorptiveLink* adsorptive);
    void SetReportOptions(const IReportOptionsLink* options) { m_reportOptions = options; }
    // The report list the points' report assignments follow (that of the report options when
    // the sample was given none of its own).
    void SetReportList(const CReportListBase& reports);
    // Takes the settings of the analysis conditions; `atStart` leaves the FPI name and the gas
    // data alone (the start of an analysis).
    void ApplyAnalysisConditions(const SCollectedConditions& conditions, bool atStart);

    // Points during an analysis.
    void AddPoPoint(uint16_t index, double po, uint16_t minutes);
    void AddPoint(uint16_t index, double pressure, double dosed, uint16_t minutes, bool adsorption);
    void SetMeasuredAnalysisFreeSpace(double value, uint16_t flag);
    void SetMeasuredAmbientFreeSpace(double value, uint16_t flag);
    bool IsAnalysisFreeSpaceMeasured() const { return m_freespace->m_haveMeasuredAnalysis != 0; }
    bool IsAmbientFreeSpaceMeasured() const { return m_freespace->m_haveMeasuredAmbient != 0; }
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

    // Observers.
    void AddObserver(CCollDataView* view);
    void RemoveObserver(CCollDataView* view);
    void NotifyObservers();

    // Accessors.
    CGasCollPressTable& GetPressureTable() { return *m_pressureTable; }
    const CGasCollPressTable& GetPressureTable() const { return *m_pressureTable; }
    CGasCollPoAndT& GetPoAndT() { return *m_poAndT; }
    CGasCollFreespace& GetFreespace() { return *m_freespace; }
    const CGasCollFreespace& GetFreespace() const { return *m_freespace; }
    qvx::CCompressibilityDataContainer& GetGasPropertyData() { return *m_gasData; }
    const CStr& GetFpiFileName() const { return m_fpiFileName; }
    void SetFpiFileName(const CStr& name) { m_fpiFileName = name; }
    uint16_t GetPointCount() const { return m_pressureTable->GetRowCount(); }
    uint16_t GetDesorptionStart() const { return m_pressureTable->m_desorptionStart; }
    bool HasNoAdsorptionPoints() const { return GetPointCount() == 0 || GetDesorptionStart() == 0; }
    double GetPo() const;
    double GetAnalysisTemperature() const;
    double GetNonIdealityFactor() const;
    bool GetFreeSpace(double& warm, double& cold, bool withCorrection) const;
    // The free space of a given type (the calculated one while another is chosen, say).
    bool GetFreeSpaceOfType(uint16_t type, double& warm, double& cold, bool withCorrection) const;
    qvx::CGasCompressibilityBase* GetCompressibilitySource();
    bool IsExternalIsotherm() const;
    void SetCompressibilitySource(std::unique_ptr<qvx::CGasCompressibilityBase> source) {
        m_refProp = std::move(source);
    }
    // An external isotherm takes its gas properties from REFPROP: a source for the analysis
    // adsorptive's name replaces the previous one, and `adsorptive` (when given) takes its
    // properties from it at the analysis temperature. False when there is no adsorptive to name.
    bool UseRefPropSource(qvx::CAdsorptiveDataSubset* adsorptive);
    // The gas-property source as the report names it: the REFPROP fluid and library, or text
    // 6637 without one.
    CStr FormatCompressibilitySourceText() const;
    // A pressure column's heading: 1 relative (with Po), 2 absolute (with the pressure unit),
    // 3 the heading of text 6453; empty for any other kind.
    CStr FormatPressureTitle(int kind) const;
    uint8_t GetReadVersion() const { return m_readVersion; }

    // Settings in effect.
    static double GetDefaultFreeSpaceFactor();
    static double GetDefaultNonIdealityCorrection();
    double GetFreeSpaceFactor() const;
    double GetNonIdealityCorrection() const;
    double m_fsFactorStored = 0.0075;
    double m_nonIdealityCorrectionStored = 0;

    // Mass spectra: one row per point, one column per channel.
    qvx::CNumMatrix<double> m_spectra;
    std::vector<double> m_channels;
    // Empty when the spectra match the points and channels; otherwise what is wrong.
    CStr GetMassSpectraStatus() const;

    // Recalculation.
    int RecalculateIsotherm(bool thermalTranspiration);
    int RecalculateWithReportOptions();
    size_t GetIsothermVectors(std::vector<double>& absolute, std::vector<double>& relative,
                              std::vector<double>& adsorbed, bool thermalTranspiration);
    std::shared_ptr<qvx::CFreeSpace> MakeFreeSpace(const qvx::CPoAndT* source) const;
    bool ComputeQuantitiesAdsorbed(std::vector<double>& out, const std::vector<double>& pressures,
                                   const std::vector<double>& dosed,
                                   const std::vector<uint32_t>& timesMs,
                                   const qvx::CPoAndT* source);
    void AnalyzeGasComposition();

    // The collected data's elements of the sample export, into "sampleInformation".
    // `psatFpiFileName`: the gas-property file of the saturation-pressure gas, a part of the
    // sample beside the collected data.
    void WriteXml(pugi::xml_node sampleInformation, const CStr& psatFpiFileName = CStr());

    // Report data.
    int FillReportData(CReportDataSet& data);

    // Replaces every point by an isotherm given as pressures and quantities adsorbed; false
    // (nothing changed) when the inputs do not fit or no Po source or free space exists.
    // `valuesRefused` tells the first case (a value the isotherm cannot hold, also one that
    // overflows once multiplied by Po) from the second.
    bool ReplaceIsotherm(bool relative, const std::vector<double>& pressures,
                         const std::vector<double>& quantities, bool* valuesRefused = nullptr);
    // Reads an isotherm text: the header names the pressure and quantity columns; returns the
    // number of value pairs read into points, 0 when the text's values were refused (a negative
    // pressure, more than 65,535 points) and the points were kept as they were. `messages`
    // receives what the user would be warned of. The
    // text's bytes are UTF-8 or Windows-1252 (only the header's "cm³/g" differs between them).
    size_t ImportIsothermText(const std::string& text, const CStr& name, CStr* messages);

    // The collected data's share of the record of an older sample file: identification and
    // times, then Po, free space and points of old layout 1 (.MGD) or 3, 4, 5 (SI, SK, SM).
    void ImportIdentification(ELegacyKind kind, const CLegacyRecord& record);
    void ImportOldRecord(int layout, const CLegacyRecord& record, CStr* messages);
    // The collected data's share of a foreign instrument's file: its identification, the gas
    // properties' free-space correction, then free space, Po and temperature, and the points
    // (quantities per gram of the sample's mass), not recalculated.
    void ImportHish(const SForeignIsotherm& file);
    // Quantities dosed from the volumes adsorbed (imports hold only the latter).
    // Older files: quantities adsorbed before version 5 counted the free-space gas; before
    // version 7 the ambient gas of free-space option 5 was not in the quantities dosed.
    void ConvertQuantitiesBeforeVersion5();
    void AddAmbientGasBeforeVersion7();
    void RecomputeQuantitiesDosed(double massG);

private:
    void Construct(const CReportListBase* reports);
    bool ReadOldVersion(CInStream& in);
    double SampleMass() const;
    double SampleDensity() const;

    CStr m_fpiFileName;
    std::unique_ptr<CGasCollPressTable> m_pressureTable;
    std::unique_ptr<CGasCollPoAndT> m_poAndT;
    std::unique_ptr<CGasCollFreespace> m_freespace;
    const ISampleInformationLink* m_sampleInfo = nullptr;
    const CSampleTubeData* m_tube = nullptr;
    IAdsorptiveLink* m_adsorptive = nullptr;
    const IReportOptionsLink* m_reportOptions = nullptr;
    std::unique_ptr<qvx::CGasCompressibilityBase> m_refProp;
    std::array<CCollDataView*, kObserverSlots> m_observers{};
    uint16_t m_updateCount = 0;
    std::unique_ptr<qvx::CCompressibilityDataContainer> m_gasData;
    uint8_t m_readVersion = kVersion;
    bool m_olderPartsFailed = false;
    CReportListBase m_reports;
};

// Seconds since 1970 (local time) of an old date and time text; 0 when either text is not of
// the expected form.
int64_t ParseOldDateTime(const std::string& date, const std::string& time, bool dayFirst);
