// The Po and temperature options of the analysis conditions: how the saturation pressure Po and
// the analysis temperature are obtained, with every value the choices use.
#pragma once

#include <cstdint>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/gas/adsorptive_values.h"
#include "desktop/gas/psat_vs_t_dc.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"

namespace qvx {

class CPsatAdsorptiveData;
class IGasReportPage;

// Reaches the subset that owns a record, to ask the file's feature options.
class CLinkSubsetOptions {
public:
    explicit CLinkSubsetOptions(CCoordSubset* owner) : m_owner(owner) {}
    virtual ~CLinkSubsetOptions() { m_owner = nullptr; }
    CCoordSubset* GetLinkedSubset() const { return m_owner; }
    bool IsLinkedOptionEnabled(int32_t id) const {
        return m_owner && m_owner->GetOptionFlags().IsEnabled(id);
    }

protected:
    CLinkSubsetOptions(const CLinkSubsetOptions&) = default;
    CLinkSubsetOptions& operator=(const CLinkSubsetOptions&) = default;

private:
    CCoordSubset* m_owner;
};

// One row of the options-report table.
struct SPoReportRow {
    uint32_t label = 0;
    CStr value;
};

class PoAndTDC : public CDataContainer, public CLinkSubsetOptions {
public:
    static constexpr uint8_t kVersion = 9;
    static constexpr double kFixedAmbientK = 298.0;
    static constexpr double kDefaultPsatManifold = 900.0;

    PoAndTDC(CCoordSubset* owner, CPsatAdsorptiveData* psatAdsorptive);

    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    TFormattedNumeric<double>& GetPoValue();
    void SetPoValue(double value) { GetPoValue().SetValue(value); }
    bool UsesComputedTemperaturePo() const;
    double GetAmbientTemperature() const;
    void ResetPoOption(bool reset) {
        if (reset) poOption = 0;
    }
    // The rows of the options table: the option, its value row, the temperature choice, the
    // bath temperature and the ambient temperature (labels are text ids).
    std::vector<SPoReportRow> GetOptionsRows() const;
    // The options table on a report page below `after` (title 6230 with the Po unit); `after`
    // becomes the table, which is also returned. With `show` false the title and labels hide.
    void* AddOptionsTable(IGasReportPage& page, void*& after, bool show) const;
    // The same on the page the registered report side makes of a report section and model;
    // without one nothing is added and `after` is returned.
    void* AddOptionsTable(void* section, void* model, void*& after, bool show) const;
    CPsatAdsorptiveData* GetPsatAdsorptive() const { return m_psatAdsorptive; }

    uint16_t poOption = 0;
    uint16_t temperatureOption = 0;
    DPoMeasurementInterval poInterval;
    DPoPress po;
    DBathTemp bathTemperature;
    DPoPress poOption4;
    DPoPress poComputedT;
    DAmbientTemperatureK ambientTemperature;
    CStr psatGasName{u"N2"};
    CStr psatGasDescription{u"Nitrogen"};
    CPsatVsTDC psatVsT;
    double psatManifoldPressure = kDefaultPsatManifold;

private:
    CPsatAdsorptiveData* m_psatAdsorptive;
};

// Index 0-10 of the combined Po and temperature choice of the condition editors.
int GetCombinedPoOptionIndex(int temperatureOption, int poOption);
// The option's text (6260 + option, or 6253 for option 3 with the flag), with the Po unit label.
CStr FormatPoOptionText(int poOption, bool flag);
// The caption of a combined choice (0-10): the text of its Po option, except that the three
// choices whose temperature follows from Po say so (6271-6273), so that no two buttons of the
// condition editors read the same.
CStr FormatCombinedPoOptionText(int index);

}  // namespace qvx
