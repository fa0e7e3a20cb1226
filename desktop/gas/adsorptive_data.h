// The adsorptive property record: one adsorptive gas with its names, molecular constants, dosing,
// non-ideality correction (entered factors or a gas property table), saturation pressure against
// temperature and, for a mixture, the gases it is made of. The same record is the ".ADP" file
// (subset 320) and the adsorptive parts of analysis conditions and samples.
#pragma once

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "desktop/calc/gas_compressibility.h"
#include "desktop/core/str.h"
#include "desktop/gas/adsorptive_values.h"
#include "desktop/gas/compressibility_data.h"
#include "desktop/gas/mass_spec.h"
#include "desktop/gas/psat_vs_t_dc.h"
#include "desktop/records/coord_subset.h"

namespace qvx {

class IGasReportPage;

enum EDosingMode : uint16_t {
    kDosingDefault = 0,
    kDosingOption1 = 1,
    kDosingOption2 = 2,
    kDosingVapor = 3,
    kDosingMixture = 4,
};

// Feature options of the instrument family that decide what the record reads, reports and offers.
namespace NAdsOption {
constexpr int32_t kFreeSpaceCorrectionRow = 7168;
constexpr int32_t kGasConstant = 7169;
constexpr int32_t kMixture = 7170;
constexpr int32_t kPsatTableRows = 7171;
constexpr int32_t kCorrectionChoice = 7172;
constexpr int32_t kDosingMode1 = 7173;
constexpr int32_t kDosingModes12 = 7174;
constexpr int32_t kVaporDosing = 7175;
constexpr int32_t kDosingOptions = 7176;
constexpr int32_t kDosingModeRow = 7177;
constexpr int32_t kManifoldLock = 7178;
constexpr int32_t kDensityFromSource = 7179;
constexpr int32_t kWideManifold = 7180;
constexpr int32_t kCompressibilityCorrection = 7181;
constexpr int32_t kHighManifold = 7182;
constexpr int32_t kHardSphereRow = 7183;
constexpr int32_t kVaporTempControl = 7184;
constexpr int32_t kDosingOptionValue = 7185;
}  // namespace NAdsOption

// One row of the record's options-report table: a label text id and its value.
struct SAdsReportRow {
    enum EKind { kValue, kYesNo, kHeader };
    uint32_t label = 0;
    EKind kind = kValue;
    CStr value;
    bool yes = false;
};

class CAdsorptiveDataSubset : public CCoordSubset {
public:
    enum ECompressibilityCorrection : uint16_t { kCorrectionFromTable = 0, kCorrectionEntered = 1 };
    enum EVaporPressureRelation : uint16_t { kRelationDefault = 0, kRelationParameters = 1 };

    static constexpr uint16_t kSubsetId = 320;
    static constexpr uint8_t kVersion = 15;
    static constexpr uint32_t kDefaultDescriptionId = 3202;
    static constexpr double kStpMolarVolume = 22414.0;  // cm3 per mole at STP
    // The vapour-dosing manifold limit (mmHg).
    static constexpr double kVaporManifoldLimit = 800.0;
    // Stored percentage vectors longer than this are damage.
    static constexpr uint32_t kMaxMassSpecValues = 1000;

    struct SData {
        CStr description;
        CStr adsorptiveName;
        uint16_t dosingMode = 0;
        double manifoldPressure = 925.0;  // DManifoldPress, mmHg
        uint16_t nonCondensable = 0;
        double nonIdealityFactor = 6.2e-05;
        double densityConversionFactor = 0.0015468;
        double hardSphereDiameter = 3.86;
        double crossSectionalArea = 0.162;  // DAdsorbateCSArea, nm2
        double molecularWeight = 28.01;     // DAdsorbateMolWeight
        double mfcGasConstant = 1.0;        // DMFCGasConstant
        CPsatVsTDC psatVsT;
        CStr fpiFileName;
        uint16_t compressibilityCorrection = 0;
        uint16_t vaporPressureRelation = 0;
        double vaporParamA = 0, vaporParamB = 0, vaporParamC = 0;
        double vaporTempLow = 0, vaporTempHigh = 0;  // DKelvin3
        CMassSpecList massSpecList;
        std::vector<double> massSpecValues = std::vector<double>(5, 0.0);
        CCompressibilityDataContainer compressibilityData;
        uint16_t dosingOptionA = 0, dosingOptionB = 0, vaporTempControlled = 0;
        double vaporTemperature = 43.0;  // DVaporTemperature, degrees Celsius
        double thermalConductivity = 1.0;
        uint16_t isMixture = 0;
        double activeGasPercent = 0.0;
        CStr balanceGasFile;
        CStr activeGasFile;

        void Assign(const SData& other) { *this = other; }
        // The gas properties a mixture takes over from its active gas: everything but the
        // names, the gas constant, the conductivity and the mixture members.
        void CopyGasProperties(const SData& other);
    };

    // A child part sharing its parent's file.
    CAdsorptiveDataSubset(CCoordSubset* parent, uint16_t subsetId, const CStr& defaultName);
    // A top-level record that opens or creates its file through the hub.
    CAdsorptiveDataSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t subsetId,
                          const CStr& defaultName);
    ~CAdsorptiveDataSubset() override;

    // The plain record's factory for subset 320: a top-level record named "N2" by default.
    static CAdsorptiveDataSubset* Create(const CFileSpec& fileSpec, int32_t mode);

    virtual int32_t GetEditorTemplateId() const { return 1380; }
    virtual void* CreateEditor(void* parent);
    virtual int32_t GetLockMask() const { return 7; }

    // CDataContainer
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // CCoordSubset
    uint16_t GetSubsetId() const override { return m_subsetId; }
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    int32_t EditDialog(void* parent) override { return CreateEditor(parent) ? 1 : 0; }
    CStr GetDescription() const override { return m_data->description; }
    void SetDescription(const CStr& text) override { m_data->description = text; }
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;

    // The block.
    SData& Data() { return *m_data; }
    const SData& Data() const { return *m_data; }
    const CStr& GetAdsorptiveName() const { return m_data->adsorptiveName; }
    void SetAdsorptiveName(const CStr& name) { m_data->adsorptiveName = name; }
    double GetCrossSectionalArea() const { return m_data->crossSectionalArea; }
    DAdsorbateCSArea GetCrossSectionalAreaValue() const;
    DAdsorbateMolWeight GetMolecularWeight() const;
    void SetMolecularWeight(double value) { m_data->molecularWeight = value; }
    double GetNonIdealityFactor() const { return m_data->nonIdealityFactor; }
    double GetHardSphereDiameter() const { return m_data->hardSphereDiameter; }
    uint16_t GetDosingMode() const { return m_data->dosingMode; }
    bool IsNonCondensable() const { return m_data->nonCondensable != 0; }
    bool IsCompressibilityCorrected() const { return m_data->compressibilityCorrection == 1; }
    const CStr& GetFpiFileName() const { return m_data->fpiFileName; }
    CPsatVsTDC& GetPsatVsTTable() { return m_data->psatVsT; }
    CMassSpecList& GetMassSpecList() { return m_data->massSpecList; }
    std::vector<double>& massSpecValues() { return m_data->massSpecValues; }
    CCompressibilityDataContainer& GetCompressibilityData() { return m_data->compressibilityData; }
    CGasCompressibilityTable& GetCompressibilityTable() {
        return m_data->compressibilityData.m_table;
    }
    double GetThermalConductivity() const { return m_data->thermalConductivity; }
    double GetVaporTemperature() const { return m_data->vaporTemperature; }
    bool UsesPropertyLibrary() const { return m_usesPropertyLibrary != 0; }
    void CopyValues(const CAdsorptiveDataSubset& other) { m_data->Assign(*other.m_data); }

    // The liquid volume per volume of gas at STP at a temperature: from the property source when
    // the family says so or the properties come from the property library, never negative.
    double GetDensityConversionFactor(double temperatureK, CGasCompressibilityBase& source) const;
    // The manifold pressure, kept below the saturation pressure of the gas property table.
    DManifoldPress GetDosingPressureLimit(double temperatureK);
    void ApplyPropertySource(CGasCompressibilityBase& source, double analysisTemperatureK);
    void ComputeMixtureProperties(const CAdsorptiveDataSubset& active,
                                  const CAdsorptiveDataSubset& balance);
    void ClearCompressibilityTable();
    // Fills a record that still holds its defaults from the first adsorptive file of that name.
    void LoadByName(const CStr& name);
    // The sample export's elements, into "sampleInformation" (`node` is that element, or the
    // node that holds it).
    void WriteXml(pugi::xml_node node) const;
    CStr GetDosingOptionText() const;
    std::vector<SAdsReportRow> GetReportRows() const;
    // The options-report table of the record below `after`, followed with option 7171 by the
    // saturation table; returns the last table added.
    void* AddReportSection(IGasReportPage& page, void* after, bool show = true) const;
    // The record interface's report hook (report page, report model, export options, previous
    // item): builds on the page the registered report side makes; without one it adds nothing.
    void* AddReportSection(void* page, void* model, void* exportOptions, void* item) override;

    static CStr CompressibilityCorrectionText(uint16_t value);
    static CStr DosingModeText(uint16_t value);
    static CStr VaporPressureRelationText(uint16_t value);

    // The optional feature table of the record (its root file's family).
    const CSubsetOptions& Options() const { return GetOptionFlags(); }
    bool Option(int32_t id) const { return Options().IsEnabled(id); }

protected:
    struct SNoLoad {};
    // Builds the record without looking for a file of the default name (used for the temporary
    // records that read other adsorptive files).
    CAdsorptiveDataSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t subsetId,
                          SNoLoad);
    void Construct(const CStr& defaultName);

private:
    int GetLegacyNameLength(uint8_t version, CInStream& in) const;

    uint16_t m_subsetId;
    uint8_t m_usesPropertyLibrary = 0;
    std::unique_ptr<SData> m_data;
};

// The adsorptive's part of a sample's XML export: finds the sample's analysis adsorptive (subset
// 320, the part of its analysis conditions) and writes its elements into the sample information
// element (`node` is that element or the document root that holds it). False when the sample
// holds no adsorptive.
bool WriteSampleAdsorptiveXml(pugi::xml_node node, const CCoordSubset& sample);

// The folder of the adsorptive property files (the file subsystem's location of file kind 0);
// empty when the program has no file subsystem.
CStr GetAdsorptiveFolder();
// The ".ADP" files of a folder, one level, in name order, the extension compared without case.
std::vector<CFileSpec> ListAdsorptiveFiles(const CStr& folder);

}  // namespace qvx
