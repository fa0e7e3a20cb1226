// The gas-adsorption side of a sample's report options: the float element of the XML exports,
// the report selections of older sample formats, and the catalogue of report types that every
// sample offers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "desktop/core/str.h"

// Appends <name type="float" value="..."/>. The value is the shortest text that reads back as
// the same double, so an exported value round-trips exactly (6 is written "6").
pugi::xml_node WriteXmlFloat(pugi::xml_node parent, const char* name, double value);
std::string FormatRoundTripFloat(double value);

// What a legacy report record selects: report type codes in selection order, and for the B and
// C forms the options' description, flag and factor.
struct SLegacyReportSelection {
    std::vector<uint16_t> codes;
    CStr description;
    bool hasDescription = false;
    bool flag = false;
    double factor = 0;
};

// Each answers false, selecting nothing, when the record is too short for the offsets its form
// reads (a damaged or cut old file is not read past its end).
bool SelectFromLegacyRecordA(const std::vector<uint8_t>& record, SLegacyReportSelection& out);
bool SelectFromLegacyRecordB(const std::vector<uint8_t>& record, SLegacyReportSelection& out);
bool SelectFromLegacyRecordC(const std::vector<uint8_t>& record, SLegacyReportSelection& out);
bool SelectFromLegacyRecordD(const std::vector<uint8_t>& record, SLegacyReportSelection& out);

// The sample report catalogue, built once at start-up.
struct SReportCatalogueEntry {
    const char* typeName;     // the report type class
    unsigned int nameTextId;  // its name in the language table (0: the sample-log title)
    bool userDefined;         // left out while program option flag 14 is set
};
const std::vector<SReportCatalogueEntry>& SampleReportCatalogueEntries();

// The report subsystems create the report types; the catalogue only orders them.
class IReportTypeMaker {
public:
    virtual ~IReportTypeMaker() = default;
    // Creates the report type with its options read from the default sample file and appends it
    // to the catalogue; false when that file or its part cannot be read.
    virtual bool AppendFromDefaultSample(const SReportCatalogueEntry& entry) = 0;
    // Creates the report type with its built-in default options and appends it.
    virtual void AppendWithBuiltInDefaults(const SReportCatalogueEntry& entry) = 0;
};

struct SReportCatalogueResult {
    size_t count = 0;                // report types in the catalogue
    size_t fromBuiltInDefaults = 0;  // of them, built without the default sample file
};

// Every report type of the catalogue is built: from the default sample file where it can be
// read, else from its built-in defaults. When any needed the defaults, `warn` is called once
// with the name of the first that failed (for warning 1560), so that start-up goes on and the
// user is told once.
SReportCatalogueResult BuildSampleReportCatalogue(IReportTypeMaker& maker, bool optionFlag14,
                                                  const std::function<void(const CStr&)>& warn);
