// How the free space of a sample's analysis was obtained and its values, and the free space the
// calculations take from it.
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/calc/po_and_t.h"
#include "desktop/sample/coll_po_and_t.h"
#include "desktop/sample/sample_tube_data.h"

// One point of the reference run: the quantity and pressure reached at a given minute.
class CQuasiKestrinPoint : public CBaseDataContainer {
public:
    void SetDefaults() override {
        m_quantity = 0;
        // A non-zero default pressure lets the correction form a ratio; a pressure of 0 would
        // cancel the reference.
        m_pressure = 760.0;
        m_minutes = 0;
    }
    // Two doubles and one 16-bit value: 8 + 8 + 2.
    uint32_t GetDataSize() const override { return 18; }
    uint16_t ReadData(CInStream& in) override {
        in.Get(m_quantity);
        in.Get(m_pressure);
        in.Get(m_minutes);
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutF64(m_quantity);
        out.PutF64(m_pressure);
        out.PutU16(m_minutes);
        return 1;
    }
    double m_quantity = 0;
    double m_pressure = 760.0;
    // The stored field is 16 bits wide, so a point can lie at most 65535 minutes into the run.
    uint16_t m_minutes = 0;
};

// Reference points looked up by time. Both getters return 0 when the table is empty; the points
// must be in ascending time for the lookup to work.
class CQuasiKestrinTable : public TDynamicTableDC<CQuasiKestrinPoint, 0, 1> {
public:
    double GetReferencePressure(uint32_t minutes) const;
    double GetReferenceQuantity(uint32_t minutes) const;

private:
    // The pointer leads into the table's own storage, so it should not be kept across a change of
    // the table.
    const CQuasiKestrinPoint* Find(uint32_t minutes) const;
};

class CGasCollFreespace : public CDataContainer {
public:
    // Raise this when WriteData's layout changes, and give ReadData a branch for the older
    // records.
    static constexpr uint8_t kVersion = 7;
    // Doubles as the mark of a volume nobody entered when version 4 records are converted.
    static constexpr double kDefaultVolume = 1.0;
    static constexpr double kDefaultNonIdeality = 6.2e-05;
    // 273.15 as the older program held it, in single precision.
    static constexpr double kZeroCelsiusF = static_cast<double>(273.15f);

    // The numbers are stored in records, so they must not be reordered. The three measured types
    // share the same volumes; kQuasi is replaced by a substitute wherever a single free space is
    // needed.
    enum EType : uint16_t {
        kMeasured = 0,
        kMeasuredSecond = 1,
        kEntered = 2,
        kQuasi = 3,
        kCalculated = 4,
        kFromReference = 5,
        kMeasuredThird = 6,
        kNone = 7,
    };

    explicit CGasCollFreespace(CCollectedPartsHost* host = nullptr);

    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override {
        // The own fields take 72 bytes, seven doubles and eight 16-bit values; the remaining byte
        // is not put by WriteData itself.
        return 73 + m_tube.GetDataSize() + m_reference.GetDataSize();
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Set the host before ReadData, which consults its options. This call does not recompute the
    // flag that SetDefaults derived from an earlier host.
    void SetHost(CCollectedPartsHost* host) { m_host = host; }
    // Stores the bare pointer, so the tube must outlive its use here. Null is allowed and makes
    // CalculateFreeSpace fall back on the entered volumes.
    void SetTubeLink(const CSampleTubeData* tube) { m_tubeLink = tube; }

    std::shared_ptr<qvx::CFreeSpace> CreateFreeSpace(uint16_t type, double massG,
                                                     double densityGPerCm3, double factor,
                                                     const qvx::CPoAndT* source,
                                                     uint16_t substitute) const;
    // Uses the sample's own type; a quasi sample gets its entered volumes.
    std::shared_ptr<qvx::CFreeSpace> GetFreeSpace(double massG, double densityGPerCm3,
                                                  double factor, const qvx::CPoAndT* source) const {
        return CreateFreeSpace(m_type, massG, densityGPerCm3, factor, source, kEntered);
    }
    std::shared_ptr<qvx::CFreeSpace> GetFreeSpaceOfType(uint16_t type, double massG,
                                                        double densityGPerCm3, double factor,
                                                        const qvx::CPoAndT* source) const {
        return CreateFreeSpace(type, massG, densityGPerCm3, factor, source, kEntered);
    }
    qvx::CFreeSpace CalculateFreeSpace(double massG, double densityGPerCm3, double factor,
                                       const qvx::CPoAndT* source, bool useTube) const;

    // The quantities adsorbed (cm3 STP/g) of the quasi mode: each quantity dosed corrected by the
    // reference point of its time. Empty unless the type is quasi and the reference table has
    // points.
    void CorrectQuasiQuantities(std::vector<double>& results, const std::vector<double>& quantities,
                                const std::vector<double>& pressures,
                                const std::vector<uint32_t>& timesMs, double massG,
                                double densityGPerCm3, double factor, const qvx::CPoAndT* source,
                                double nonIdeality, double correction) const;

    double GetNonIdealityFactor() const;
    void SetMeasuredAnalysis(double value, uint16_t status);
    void SetMeasuredAmbient(double value, uint16_t status);
    void CopyFromConditions(uint16_t type, double enteredAnalysis, double enteredAmbient,
                            double nonIdeality, double portVolume);
    void AssignSettings(const CGasCollFreespace& other);
    void AssignMeasured(const CGasCollFreespace& other);
    void WriteXml(pugi::xml_node sampleInformation) const;

    uint16_t m_type = kEntered;
    double m_enteredAnalysis = kDefaultVolume;
    double m_enteredAmbient = kDefaultVolume;
    uint16_t m_useNonIdealityFactor = 0;
    double m_nonIdealityFactor = kDefaultNonIdeality;
    uint16_t m_haveMeasuredAmbient = 0;
    uint16_t m_haveMeasuredAnalysis = 0;
    // Both measured volumes are held with the port volume already subtracted by their setters.
    double m_measuredAnalysis = kDefaultVolume;
    double m_measuredAmbient = kDefaultVolume;
    uint16_t m_measuredAmbientStatus = 0;
    uint16_t m_measuredAnalysisStatus = 0;
    // Has an effect when the caller of CalculateFreeSpace also passes useTube, as the quasi
    // correction does for the reference.
    uint16_t m_useTubeVolumes = 0;
    // This object's own tube, saved with the record; m_tubeLink points to a separate tube that is
    // not saved here.
    CSampleTubeData m_tube;
    CQuasiKestrinTable m_reference;
    uint16_t m_reserved = 0;
    double m_referenceAnalysis = 0;
    // With the port-volume option on, CopyFromConditions stores just the part beyond the standard
    // port.
    double m_portVolume = 0;
    // Set by CopyFromConditions; neither written to the record nor copied by the Assign methods.
    uint8_t m_conditionsChoseType1 = 0;

private:
    bool IsOption(int32_t id) const;

    // Not owned. Without a host the options count as off.
    CCollectedPartsHost* m_host = nullptr;
    const CSampleTubeData* m_tubeLink = nullptr;
};
