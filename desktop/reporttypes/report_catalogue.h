// The report types every gas-adsorption sample offers: one prototype of each, in the order of the
// sample report catalogue, from which each sample's report options make their own instances.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "desktop/report/report_type.h"

struct SReportCatalogueEntry;

// A report type built by a library above this one (the user-defined Python report) joins the
// catalogue under its entry's class name: the program registers its maker at start-up, before
// it registers the catalogue. A second maker for the same name replaces the first; an empty one
// removes it.
using CatalogueReportTypeMaker = std::function<std::unique_ptr<CReportTypeBase>()>;
void RegisterCatalogueReportType(const char* typeName, CatalogueReportTypeMaker maker);

// Makes a report type of one catalogue entry with its built-in default options; null for an entry
// whose report type this program does not build.
std::unique_ptr<CReportTypeBase> MakeCatalogueReportType(const SReportCatalogueEntry& entry);

// The prototypes of the catalogue in its order (while `basicReportsOnly` is set the user-defined
// report is left out). Entries that this program does not build are not offered: their stored
// selections and options are kept by the report options as they were read.
std::vector<std::unique_ptr<CReportTypeBase>> BuildReportTypePrototypes(bool basicReportsOnly);

// Builds the catalogue once and makes it the report list of every sample's and method's report
// options. Called by the program at start-up; a second call rebuilds it.
void RegisterReportTypeCatalogue(bool basicReportsOnly);
// The prototypes registered last (empty before the first registration).
std::vector<const CReportTypeBase*> RegisteredReportTypes();
