// What one run of a user's script produced, in order: its graphs, then its tabular reports, then
// its summary reports, or the error output of a failed run. Filled on the Python host's worker,
// read on the user-interface thread after the run has signalled its end.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/core/str.h"

struct SUDRGraph {
    struct SRange {
        bool lowAuto = true;
        bool highAuto = true;
        double low = 0;
        double high = 0;
    };
    struct SCurve {
        CStr name;
        bool onFirstYAxis = true;
        int32_t color = -1;  // -1 automatic, else red + 256 green + 65536 blue
        int32_t lineStyle = 0;
        uint8_t marker = 10;
        uint8_t graphType = 3;
        std::vector<std::pair<double, double>> points;
    };

    CStr title;
    CStr xLabel;
    CStr yLabel;
    CStr yyLabel;
    bool xLinear = true;
    bool yLinear = true;
    bool yyLinear = true;
    SRange xRange;
    SRange yRange;
    SRange yyRange;
    std::vector<SCurve> curves;
    CStr xBarsId;
};

struct SUDRTable {
    struct STable {
        CStr name;
        std::vector<std::vector<CStr>> columns;  // each headed by its title
    };
    CStr title;
    std::vector<STable> tables;
};

struct SUDRSummary {
    struct SSection {
        CStr name;
        std::vector<std::pair<CStr, CStr>> rows;
    };
    CStr title;
    std::vector<SSection> sections;
};

struct SUDROutput {
    CStr title;
    CStr output;    // the script's standard output
    CStr error;     // its standard error
    CStr combined;  // output, error and the last module error (or the traceback)
};

class CUDRSubReport {
public:
    struct SItem {
        std::shared_ptr<SUDROutput> output;
        std::shared_ptr<SUDRGraph> graph;
        std::shared_ptr<SUDRTable> table;
        std::shared_ptr<SUDRSummary> summary;
        // 0 error output, 1 graph, 2 table, 3 summary, 4 none.
        int Kind() const { return output ? 0 : graph ? 1 : table ? 2 : summary ? 3 : 4; }
        CStr Title() const {
            return output    ? output->title
                   : graph   ? graph->title
                   : table   ? table->title
                   : summary ? summary->title
                             : CStr();
        }
    };

    std::vector<SItem>& Items() { return m_items; }
    const std::vector<SItem>& Items() const { return m_items; }
    void Clear() { m_items.clear(); }
    size_t GetCount() const { return m_items.size(); }

    int CountGraphs() const;
    int CountSummaries() const;
    std::shared_ptr<SUDRGraph> GetGraph(int n) const;
    std::shared_ptr<SUDRSummary> GetSummary(int n) const;

private:
    std::vector<SItem> m_items;
};
