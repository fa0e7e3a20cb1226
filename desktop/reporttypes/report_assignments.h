// Lends the sample's collected points the report types of its report options: their report list
// and, by code, their pressure ranges and the summary's single-point pressures.
#pragma once

// Registered by the program at start-up, with the catalogue.
void RegisterReportAssignmentView();
