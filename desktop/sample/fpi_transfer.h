// Loading and saving the gas-property table (".FPI") of a sample's collected data, as the
// collected free-space editor does it: a load goes into a table of its own first and replaces
// the collected data's table only when its status is acceptable, so a bad file never leaves a
// half-read table behind; a save that fails says so.
#pragma once

#include <string>

class CGasAdsCollectedData;

// Load status: 0 acceptable; 1 and 2 acceptable after message 3300 or 3301; 3 to 10 refused
// after message 3302 to 3309; anything else refused without a message. The collected data's
// FPI file name takes the path on success. Answers whether the table was taken.
bool LoadCollectedFpi(CGasAdsCollectedData& data, const std::string& path);
// Writes the collected data's table; nothing while it holds no data. A failed write shows the
// message of its status (3299 + status). Answers whether the file was written.
bool SaveCollectedFpi(CGasAdsCollectedData& data, const std::string& path);
