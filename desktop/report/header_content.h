// What a sample contributes to its report pages besides the header filler: the Po and dosing
// tables, the free-space conversions and the analyzer model text of the header.
#pragma once

#include "desktop/core/str.h"

class CReportDataItemBase;
class CReportModel;
class CReportTableData;
class CReportTypeData;
class PoTable;
class CQuasiKestrinTable;
class CGasCollFreespace;

// Free space from a measured difference: warm is 0, cold is d less a / b scaled to 0 C at T
// (nothing subtracted when b or T is 0).
void FreeSpaceFromDifference(double a, double b, double t, double d, double& warm, double& cold);
// Free space from the volumes at ambient (A) and in the bath (B); untouched when T is 0.
void FreeSpaceFromVolumes(double volumeA, double volumeB, double t, double& warm, double& cold);
// Free space from the volumes with a volume D taken off the bath part; untouched when T is 0.
void FreeSpaceFromVolumeDifference(double volumeA, double volumeB, double volumeD, double t,
                                   double& warm, double& cold);

// How the collected free space was obtained, as the header shows it after the values.
CStr FreeSpaceMethodText(const CGasCollFreespace& freeSpace);

// Whether the free space was worked out from the sample's mass and density: only then does the
// header print the density beside it.
bool FreeSpaceUsesDensity(const CGasCollFreespace& freeSpace);

// The header's analyzer model text of a model letter.
CStr AnalyzerModelText(char letter);

// The collected Po values as a page table after `after` (which then points at it).
CReportTableData* AddPoReportTable(const PoTable& table, CReportTypeData* section,
                                   CReportModel& model, CReportDataItemBase*& after, bool show);
// The dosing table after `after`; an empty table adds nothing and returns `after`.
CReportDataItemBase* AddDosingReportTable(const CQuasiKestrinTable& table, CReportTypeData* section,
                                          CReportModel& model, CReportDataItemBase*& after,
                                          bool show);
