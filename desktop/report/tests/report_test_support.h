// Shared fixtures of the report tests: a model with every item kind, and a sheet that records
// its cells.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/records/data_container.h"
#include "desktop/report/report_model.h"

struct SRecordingSheet : CReportSheet {
    std::map<std::pair<int, int>, std::u16string> texts;
    std::map<std::pair<int, int>, double> numbers;
    void SetCellText(int row, int column, const CStr& text) override {
        texts[{row, column}] = text.Text();
    }
    std::map<std::pair<int, int>, std::u16string> formats;
    void SetCellNumber(int row, int column, double value) override {
        numbers[{row, column}] = value;
    }
    void SetCellNumberFormatted(int row, int column, double value,
                                std::u16string_view format) override {
        numbers[{row, column}] = value;
        formats[{row, column}] = std::u16string(format);
    }
    std::u16string Format(int row, int column) const {
        auto it = formats.find({row, column});
        return it == formats.end() ? u"(none)" : it->second;
    }
    std::u16string Text(int row, int column) const {
        auto it = texts.find({row, column});
        return it == texts.end() ? std::u16string() : it->second;
    }
    double Number(int row, int column) const {
        auto it = numbers.find({row, column});
        return it == numbers.end() ? -12345 : it->second;
    }
    bool HasNumber(int row, int column) const { return numbers.count({row, column}) != 0; }
};

// A model with two columns, a section holding a header, a text, a table (text and number
// columns), a graph (two axes, a curve with a linked curve and a fit line, overlays, a surface)
// and an image.
void BuildFullModel(CReportModel& model);
std::vector<uint8_t> FileBytes(const CReportModel& model);
std::string XmlOf(const CReportModel& model);

// The bytes a record writes, to compare before and after an edit.
inline std::vector<uint8_t> RecordBytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

inline CStr Utf(const char* s) {
    return CStr::FromUtf8(s);
}

// The one application object of the tests that need widgets, fonts or the clipboard (offscreen).
class QApplication;
QApplication& ReportTestApp();
