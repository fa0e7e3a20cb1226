// The two text forms of a table: the aligned plain text the text export and the clipboard use
// (centred title, column titles wrapped at word boundaries and underlined, cells padded to fixed
// widths by their alignment) and the tab-separated rows of the tabbed export.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/core/str.h"

class CReportTableData;

// Lets the user-interface thread handle its pending messages in the middle of a long export.
void PumpMessages();

// How often a long export lets the user interface breathe.
inline constexpr size_t kRowsBetweenPumps = 5000;

// The words of a column title: cut at blanks, full stops, commas and line breaks.
std::vector<CStr> SplitTitleWords(const CStr& title);

// The aligned form, each line ended by CR LF; `pump` runs before every block of rows.
void WriteTableText(const CReportTableData& table, std::u16string& out,
                    const std::function<void()>& pump = PumpMessages);

// One line per value of the first column: every column's cell, hidden ones too, tab-separated.
void WriteTableTabbed(const CReportTableData& table, std::string& out);
