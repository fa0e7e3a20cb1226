/*
 * Counts and picks graphs and summaries by walking the ordered item list, passing over entries of
 * other kinds.
 */
#include "desktop/python/udr_sub_report.h"

int CUDRSubReport::CountGraphs() const {
    int n = 0;
    for (const auto& item : m_items) n += item.graph ? 1 : 0;
    return n;
}

int CUDRSubReport::CountSummaries() const {
    int n = 0;
    for (const auto& item : m_items) n += item.summary ? 1 : 0;
    return n;
}

std::shared_ptr<SUDRGraph> CUDRSubReport::GetGraph(int n) const {
    // n drops only at a graph: for graph, table, graph, n = 1 gives the third item's.
    for (const auto& item : m_items)
        if (item.graph && n-- == 0) return item.graph;
    return nullptr;
}

std::shared_ptr<SUDRSummary> CUDRSubReport::GetSummary(int n) const {
    for (const auto& item : m_items)
        if (item.summary && n-- == 0) return item.summary;
    return nullptr;
}
