// Findings of a script report item's limit checks: one result per checked value and a named list
// of them, carried from the report items to the script sample's report.
#pragma once

#include <vector>

#include "desktop/core/str.h"

struct SScrCheckResult {
    SScrCheckResult() = default;
    SScrCheckResult(const CStr& name, bool passed, bool firstLimit, bool secondLimit,
                    bool notEvaluated)
        : m_name(name),
          m_passed(passed),
          m_firstLimit(firstLimit),
          m_secondLimit(secondLimit),
          m_notEvaluated(notEvaluated) {}

    // Any flag set.
    bool IsFlagged() const { return m_passed || m_firstLimit || m_secondLimit || m_notEvaluated; }
    // A limit was passed or a value could not be evaluated (the passed flag is not looked at).
    bool IsNotPassed() const { return m_firstLimit || m_secondLimit || m_notEvaluated; }

    CStr m_name;
    uint8_t m_passed = 0;
    uint8_t m_firstLimit = 0;
    uint8_t m_secondLimit = 0;
    uint8_t m_notEvaluated = 0;
};

struct SScrCheckList {
    explicit SScrCheckList(const CStr& name = CStr()) : m_name(name) {}

    // Appends a copy; the result may be an element of this list.
    void Add(const SScrCheckResult& result) {
        SScrCheckResult copy = result;
        m_results.push_back(std::move(copy));
    }
    std::vector<SScrCheckResult>& GetResults() { return m_results; }
    const std::vector<SScrCheckResult>& GetResults() const { return m_results; }
    bool IsFlagged() const {
        for (const auto& r : m_results)
            if (r.IsFlagged()) return true;
        return false;
    }
    bool AllPassed() const {
        for (const auto& r : m_results)
            if (r.IsNotPassed()) return false;
        return true;
    }

    CStr m_name;
    std::vector<SScrCheckResult> m_results;
};
