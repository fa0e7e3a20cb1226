// A record that is the one subset of a small file of its own (the diagnostic schedule, the
// problem-diagnostic details): read it, or write the file anew.
#pragma once

#include <string>

class CFileMMI;

// Reads the record's subset from the file; false (the record at its defaults) when the file or
// the subset cannot be read.
bool LoadRecordFile(const std::string& file, CFileMMI& record);
// Writes the file anew: a new file renamed over the old, so that a crash keeps one whole record.
bool SaveRecordFile(const std::string& file, CFileMMI& record);
