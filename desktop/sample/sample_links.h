// What the collected data asks of the sample's other parts (sample information, adsorptive,
// report options). The parts implement these; until a part exists the collected data takes the
// stated defaults.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/calc/gas_compressibility.h"
#include "desktop/calc/psat_vs_t.h"
#include "desktop/core/str.h"

class ISampleInformationLink {
public:
    virtual ~ISampleInformationLink() = default;
    virtual double GetSampleMassG() const = 0;
    virtual double GetSampleDensityGPerCm3() const = 0;
    virtual bool IsEnteredData() const { return false; }
    // The 16-bit switch of the sample information that the collected table's report reads.
    virtual uint16_t GetReportSwitch() const { return 0; }
};

class IAdsorptiveLink {
public:
    virtual ~IAdsorptiveLink() = default;
    virtual CStr GetName() const = 0;
    virtual double GetNonIdealityFactor() const { return 0; }
    virtual double GetCrossSectionNm2() const { return 0; }
    virtual double GetHardSphereDiameter() const { return 0; }
    // cm3 liquid per cm3 STP of the adsorptive at a temperature, with a gas-property source.
    virtual double GetDensityConversionFactor(double /*temperatureK*/,
                                              qvx::CGasCompressibilityBase* /*gas*/) const {
        return 0;
    }
    virtual const qvx::CPsatVsT* GetPsatTable() const { return nullptr; }
    virtual CStr GetFpiFileName() const { return CStr(); }
    // Names of the components of the adsorptive's gas mixture.
    virtual std::vector<CStr> GetComponentNames() const { return {}; }
    // Relative intensity of component k at a mass (its peak there over the sum of its peaks).
    virtual double GetRelativeIntensity(size_t /*component*/, double /*mass*/) const { return 0; }
    // An older sample file kept the adsorptive's molecular weight with its isotherm report's
    // options; after loading it becomes the adsorptive's own.
    virtual void TakeMolecularWeight(double /*gramsPerMole*/) {}
};

class IReportOptionsLink {
public:
    virtual ~IReportOptionsLink() = default;
    virtual bool GetUseThermTransCorrection() const { return false; }
    virtual double GetTubeInsideDiameter() const { return 0; }
    virtual bool GetSmoothIsotherm() const { return false; }
    // Whether the report options hold the report type of the code.
    virtual bool HasReportType(uint16_t /*code*/) const { return false; }
    // The sample's adsorptive as its analysis starts.
    virtual void ApplyAdsorptive(const CStr& /*adsorptive*/) {}
};

// One report type of a sample's report options as the rebuild of the collected points' report
// assignments sees it: its pressure range and, for the summary, its single-point pressures.
class IReportRangeTarget {
public:
    virtual ~IReportRangeTarget() = default;
    // The range is over relative pressures; otherwise over absolute pressures (mmHg).
    virtual bool IsRangeRelative() const = 0;
    // New bounds; whether the range is relative stays as it is.
    virtual void SetRangeBounds(double low, double high) = 0;
    // The summary's single-point pressures 0 and 1 (other report types ignore it).
    virtual void SetSinglePointPressure(uint16_t /*which*/, double /*relativePressure*/) {}
};

class CReportListBase;
// A sample's report options as its collected points need them: the report list the rows'
// assignment bits follow, and the report types by code. The report library lives above the
// sample: it registers the maker of this view at start-up.
class IReportAssignmentOptions {
public:
    virtual ~IReportAssignmentOptions() = default;
    // The report codes in the order of the options' report list; null when there is none.
    virtual const CReportListBase* GetReportList() const = 0;
    // The report type of the code, owned by this view; null when the options have none.
    virtual IReportRangeTarget* FindReportType(uint16_t code) = 0;
    // Each report type's options are written and read back once, so that what an import put
    // into them is what their readers take (a value a reader replaces is replaced now, not at
    // the next open, which would change the sample on its next save).
    virtual void SettleStoredValues() {}
    // The molecular weight that an isotherm report record older than version 6 carried for
    // the adsorptive (the adsorptive's own record of that age holds none); 0 when the options'
    // record is newer or the weight is no usable number.
    virtual double OlderIsothermMolecularWeight() const { return 0; }
};
using ReportAssignmentOptionsMaker =
    std::function<std::unique_ptr<IReportAssignmentOptions>(const IReportOptionsLink&)>;
void RegisterReportAssignmentOptions(ReportAssignmentOptionsMaker maker);
// The view of the options through the registered maker; null without one or without options.
std::unique_ptr<IReportAssignmentOptions> MakeReportAssignmentOptions(
    const IReportOptionsLink* options);

// A part built by another library that writes its own elements into the sample's XML export
// (the report options): into the "sampleInformation" element, told the adsorptive's name.
class ISampleXmlPart {
public:
    virtual ~ISampleXmlPart() = default;
    virtual void WriteSampleXml(pugi::xml_node sampleInformation,
                                const CStr& adsorptiveName) const = 0;
};

// Observers of the collected data (the live graph, the isotherm editor).
class CGasAdsCollectedData;
class CCollDataView {
public:
    virtual ~CCollDataView() = default;
    virtual void OnCollectedDataChanged(CGasAdsCollectedData& data) = 0;
};
