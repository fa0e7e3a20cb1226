// The module's printed report and its serial transmission over any data set the collected-data
// file yields, with any report options. Input: see analysis_module.h.
//
// The report is made without fault, paged for the printer (ending in a form feed) and as one
// text; the transmission ends with its closing byte. The isotherm table of the continuous text
// holds one row per point of the data set, in order, and each row's numbers are the point's
// relative pressure, pressure, quantity per gram and Po, to the digits printed.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "analysis_module.h"
#include "controller/analysis_report.h"
#include "controller/named_values.h"

namespace {

using qvxfuzz::Check;

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Whether a number printed with a fixed count of decimals is `value` to those digits.
bool Printed(const std::string& text, double value) {
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return false;
    if (std::isnan(value) || std::isnan(read)) return std::isnan(value) && std::isnan(read);
    if (std::isinf(value) || std::isinf(read)) return read == value;
    const size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    // Half a unit of the last digit printed, and the rounding of reading the text back.
    const double tolerance =
        0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-15;
    return std::fabs(read - value) <= tolerance;
}

void CheckIsothermTable(const std::string& text, const CCollectedData& set, const SRunSetup& g) {
    const SSampleInformation& s = set.SampleInformation();
    // A sample ID over lines could pass for the table's heading.
    if (s.sSampleId.find('\n') != std::string::npos || s.sSampleId.find('\r') != std::string::npos)
        return;
    const bool po = s.ePoChoice == Choice::kPoDuringAnalysis;
    const bool thickness = g.eReportTMethod != Choice::kNo;
    const int style = thickness ? (po ? 3342 : 3343) : (po ? 3344 : 3345);
    const std::string heading = FillInUnits(NNamedValues::String(NNamedValues::EValue(style),
                                                                 NNamedValues::kCurrentLanguage)) +
                                "\n";
    const size_t at = text.find(heading);
    Check(at != std::string::npos, "the report has no isotherm table");
    std::istringstream rows(text.substr(at + heading.size()));
    const std::vector<SDataPoint>& points = set.Points();
    for (size_t i = 0; i < points.size(); ++i) {
        std::string line;
        Check(static_cast<bool>(std::getline(rows, line)),
              "the isotherm table ends before the data");
        const std::vector<std::string> w = Words(line);
        Check(w.size() >= (po ? 5u : 4u), "an isotherm row lacks a value");
        const int n = static_cast<int>(i);
        const double perGram = s.dMassG != 0.0 ? set.SpecificQuantityAdsorbed(n) : 0.0;
        Check(Printed(w[0], set.RelativePressure(n)),
              "an isotherm row shows another relative pressure than its point's");
        Check(Printed(w[1], points[i].dPressureMmHg),
              "an isotherm row shows another pressure than its point's");
        Check(Printed(w[2], perGram), "an isotherm row shows another quantity than its point's");
        if (po) Check(Printed(w[3], points[i].dPoMmHg), "an isotherm row shows another Po");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qvxfuzz::CAnalysisModule* module = new qvxfuzz::CAnalysisModule();
    if (!module->Start(data, size)) return 0;
    CAnalyzer& a = module->Analyzer();
    std::ostringstream paged, continuous, sent;
    a.SendReport(paged, false);
    Check(!paged.str().empty() && paged.str().back() == '\f',
          "the printed report does not end with a form feed");
    a.SendReport(continuous, true);
    a.SendData(sent);
    Check(!sent.str().empty() && sent.str().back() == '\x1a',
          "the transmission does not end with its closing byte");
    const CCollectedData& set = a.CollectedData();
    if (set.NumberOfPoints() == 0) {
        Check(continuous.str().find('\f') == std::string::npos,
              "a report without data has a page break");
        return 0;
    }
    CheckIsothermTable(continuous.str(), set, SRunSetup::Current());
    return 0;
}
