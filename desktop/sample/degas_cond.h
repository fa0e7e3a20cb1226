// The degas (sample preparation) conditions of a sample: a description, the vacuum prep unit's
// evacuation settings, a single heating step, the multi-step degas table, a hold pressure and a
// backfill choice. A part of every sample and method (subset 725) and a file of its own
// ("*.DEG"). Which settings are shown, edited and reported follows the options of the root file;
// the record always stores all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/coord_subset.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/value_formats.h"

// The target temperature of the vacuum prep unit's evacuation and heating step; the other value
// classes of the degas settings are the sample model's (value_formats.h).
QVX_DECLARE_VALUE_CLASS(DHLTempTarget, double)

// Stores a value read from a file as it was written, without the range rule that typed values
// go through, so that reading and writing a record back never changes its bytes.
void SetStoredValue(TFormattedNumeric<double>& value, double stored);

namespace NDegasCond {
enum EBackfillType : uint16_t { kBackfillType0 = 0, kBackfillType1 = 1 };
}

// Options of the file's option set that decide what the degas conditions show.
enum EDegasOption : int32_t {
    kOptDegasTable = 3072,        // the multi-step table (a prep unit with heating steps)
    kOptVacuumPrep = 3073,        // the vacuum prep unit
    kOptDegasPortControl = 3074,  // shows control 155
    kOptHideEvacuation = 3076,    // the evacuation settings are hidden
};

class CDegasCond : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 725;
    // The product family of the older analyzer that had no evacuation settings in its files.
    static constexpr const char16_t* kFamilyWithoutEvacuation = u"QVX-0410";

    // The part inside a sample or method.
    CDegasCond(CCoordSubset* parent, uint16_t subsetId = kSubsetId);
    // A degas-condition file of its own.
    CDegasCond(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t subsetId = kSubsetId);
    // A free record that takes its options from `options` (none set without).
    CDegasCond() : CDegasCond(static_cast<const CSubsetOptions*>(nullptr)) {}
    explicit CDegasCond(const CSubsetOptions* options);
    ~CDegasCond() override;
    // Copies the values (description, degas type, table, settings), not the file binding.
    CDegasCond& operator=(const CDegasCond& other);
    CDegasCond(const CDegasCond&) = delete;

    uint16_t GetSubsetId() const override { return m_subsetId; }
    CStr GetDescription() const override { return Description; }
    void SetDescription(const CStr& text) override { Description = text; }

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 7; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // The part of a sample writes only its record; a file of its own also names itself.
    uint16_t SaveToFile(CSubsetFile* file) override;

    // The options that decide the display (a free record's own, else the root file's).
    const CSubsetOptions& Options() const;
    bool HidesEvacuationSettings() const;
    // 0 to 3, see the form templates below.
    int GetDisplayMode() const;
    uint16_t GetFormTemplateId() const;
    unsigned GetBackfillTextId() const;

    // The step's values; `row` must be below the table's count.
    DPrepRampRate GetRampRate(uint16_t row) const;
    DSoakTemp GetSoakTemperature(uint16_t row) const;
    UISoakTime GetSoakTime(uint16_t row) const;

    // The report section as tables of rows. The caller's show flag goes to the tables that take
    // it; the heating and hold-pressure tables are always shown.
    struct SReportTable {
        unsigned titleId = 0;  // 0: untitled
        bool tabular = false;  // four titled columns, else label/value rows
        bool shown = true;
        std::vector<CStr> columns;
        std::vector<std::vector<CStr>> rows;
    };
    std::vector<SReportTable> DescribeAsTable(bool show) const;

    CStr Description;
    uint16_t DegasType = 0;
    std::unique_ptr<CDegasTable> DegasTable;
    DHLRampRate EvacRampRate;
    DHLTempTarget EvacTargetTemp;
    DHLEvacRate EvacRate;
    DHLUnresEvac UnrestrictedEvac;
    DVacLevelStd VacuumLevel;
    DHLEvacTime EvacTime;
    DPrepRampRate PrepRampRate;
    DHLTempTarget SoakTemperature;
    UISoakTime SoakTime;
    DHLHoldPress HoldPressure;
    uint16_t Backfill = 1;
    uint16_t BackfillType = 0;

private:
    void Construct();
    uint16_t ComputeDegasType() const;
    SReportTable AddEvacuationTable(bool show) const;
    SReportTable AddHeatingTable() const;
    SReportTable AddHoldPressureTable() const;
    SReportTable AddBackfillTable(bool show) const;
    SReportTable AddCombinedTable(bool show) const;
    SReportTable AddDegasStepsTable(bool show) const;

    uint16_t m_subsetId;
    const CSubsetOptions* m_ownOptions = nullptr;
    bool m_free = false;
};

// Opens or makes a degas-condition file on the program's file manager.
std::unique_ptr<CDegasCond> CreateDegasCondForFile(const CFileSpec& fileSpec, int32_t mode);

// Makes the degas conditions the part of every sample, method and default sample.
void RegisterDegasCondPart();
