// The ten default report styles and the graph defaults, kept in the files "font.dta" and
// "curve.dta" beside the program, and how a report font becomes a font and a colour to draw with.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

#include "desktop/core/str.h"
#include "desktop/report/report_item.h"

// One entry of the default style table: the drawing values of a report font.
struct SDefaultStyle {
    CStr face;
    int32_t size = 0;  // hundredths of an inch
    int32_t extra = 0;
    int32_t angle = 0;  // tenths of a degree
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t styleFlags = SReportFont::kAutoColor;
    bool operator==(const SDefaultStyle&) const = default;
};

struct SCurveDefaults {
    uint16_t lineWidth = 2;
    int32_t fillPattern = 0;  // -1 solid, else a hatch style 0-5
    uint16_t frameLineWidth = 1;
    bool operator==(const SCurveDefaults&) const = default;
};

constexpr int kDefaultStyleCount = 10;

// "font.dta" and "curve.dta" in the program's folder.
CStr GetDefaultFontStylePath();
CStr GetCurveDefaultsPath();

// True when the stream was good throughout; a failed load leaves the table as it was.
bool LoadDefaultFontStyles();
bool SaveDefaultFontStyles();
bool LoadCurveDefaults();
bool SaveCurveDefaults();

// The style of a slot (0-9); the file is read before the first answer of the run.
SDefaultStyle GetDefaultStyle(int slot);
void SetDefaultStyle(int slot, const SDefaultStyle& style);
// The slot's values as a font of its own (it does not refer to the table).
SReportFont GetDefaultFontStyle(int slot);
SCurveDefaults GetCurveDefaults();
void SetCurveDefaults(const SCurveDefaults& defaults);
// Back to the built-in values, the files not yet read (a new program folder; tests).
void ResetReportStyleDefaults();

// The values a font draws with: the table's for a font that uses a default style, but always
// its own angle.
SDefaultStyle ResolveReportFont(const SReportFont& font);
// Character height in device pixels as a font request gives it (negative: character height).
int ReportFontHeight(int dpiY, int32_t size);
// A font for a device of the given vertical resolution.
QFont ToQFont(const SReportFont& font, int dpiY);
// The text colour: black with automatic colour, else the font's own.
QColor ReportFontColor(const SReportFont& font);
