// Files a sample document handles when the user opens them while the sample is active: a
// thickness table (".THK") goes to the surface-area selector, an alpha-S table (".ALS") is
// written from the sample's adsorption points.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class CGasAdsSample;

// The alpha-S table of an adsorption branch: one line per point, the relative pressure with 9
// significant digits, a tab, the quantity adsorbed over the quantity at relative pressure 0.4
// (a spline through the points) with 4 significant digits. False, and nothing written, when
// there are no points, the reference quantity is not above 0 or the file cannot be written.
bool WriteAlphaSTableFile(const std::vector<double>& relativePressures,
                          const std::vector<double>& quantitiesAdsorbed, const std::string& path);

// Writes the alpha-S table of the sample's adsorption points; without adsorption points
// message 7361 names the file and nothing is written.
bool WriteAlphaSTable(CGasAdsSample& sample, const std::string& path);

// Opens a referenced file with the active sample: ".ALS" is written from `active`, ".THK" goes
// to `thicknessDialog` (the surface-area selector, true when closed with OK). False when the
// file is of neither kind, no sample is active, or the dialog is not available.
bool OpenReferencedSampleFile(CGasAdsSample* active, const QString& path,
                              const std::function<bool(const QString&)>& thicknessDialog);
