// The reference tables the report options forms read from text files: the alpha-S standard
// (".ALS": an area line, then relative pressure and alpha-s a line) and the thickness reference
// (".THK": relative pressure and thickness a line). The first byte picks the kind (even: ".ALS",
// odd: ".THK"), the rest is the file.
//
// What a form reads and then saves must read back to the same values: every value keeps the
// digits that read back the same, and nothing read is dropped by the next read.
#include <cmath>
#include <cstring>

#include "desktop/editors/shared/thickness_curve_editors.h"
#include "desktop/editors/surface_area/alpha_s_editor.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "fuzz_support.h"

namespace {

// The same value, bit for bit (so a NaN area read back as NaN counts as the same).
bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void AlphaS(const std::string& text) {
    const SAlphaSFile read = ParseAlphaSTable(text);
    const std::string saved = FormatAlphaSTable(read.area, read.points);
    const SAlphaSFile back = ParseAlphaSTable(saved);
    qvxfuzz::Check(Same(back.area, read.area), "an alpha-S area changes when saved and read");
    qvxfuzz::Check(back.points.size() == read.points.size(),
                   "an alpha-S table saved and read has other points");
    for (size_t i = 0; i < read.points.size(); ++i)
        qvxfuzz::Check(Same(back.points[i].m_x, read.points[i].m_x) &&
                           Same(back.points[i].m_y, read.points[i].m_y),
                       "an alpha-S point changes when saved and read");
    qvxfuzz::Check(FormatAlphaSTable(back.area, back.points) == saved,
                   "an alpha-S table saves differently when read again");
}

void Thickness(const std::string& text) {
    UserDefinedEquation table;
    for (const SThicknessPoint& p : ParseThicknessTable(text))
        table.AppendPoint(p.pressure, p.thickness);
    std::vector<CMMPoint> held;
    table.GetPoints(held);
    const std::string saved = FormatThicknessTable(table);
    const std::vector<SThicknessPoint> back = ParseThicknessTable(saved);
    qvxfuzz::Check(back.size() == held.size(), "a thickness table saved and read has other points");
    for (size_t i = 0; i < held.size(); ++i)
        qvxfuzz::Check(Same(back[i].pressure, held[i].m_x) && Same(back[i].thickness, held[i].m_y),
                       "a thickness point changes when saved and read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const bool alphaS = input.U8() % 2 == 0;
    const std::string text = input.RestText();
    if (alphaS)
        AlphaS(text);
    else
        Thickness(text);
    return 0;
}
