// The files of a module's data and HTML folders: the listing of its data files, newest first,
// and the clean-up that keeps only the newest few.
#pragma once

#include <set>
#include <string>
#include <vector>

// Names that the data folder keeps whatever the clean-up: the module's calibration files.
const std::set<std::string>& CalibrationFileNames();

// The plain files of `dir` (a folder path ending in "/") that are not named in `spare`, newest
// modification first (equal times by name, so that the order is the same on every call).
std::vector<std::string> DataFileListing(const std::string& dir,
                                         const std::set<std::string>& spare);

// Deletes every file of the listing after the first `keep` (a negative keep means 5; 0 deletes
// them all).
void DeleteOldFiles(const std::string& dir, int keep, const std::set<std::string>& spare);
