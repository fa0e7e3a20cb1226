// The program-wide table of file types: pattern, title text id and document kind of every kind
// of file the program opens, saves, imports or exports. Lookups never fail: a miss is row 0.
#pragma once

#include <cstdint>

#include "desktop/core/str.h"

struct SFileTypeInfo {
    int32_t type;
    const char16_t* pattern;
    int32_t title;  // string id, -1 for none
    int32_t kind;   // document kind code 0-8, 9 for none
};

class CFileTypeData {
public:
    virtual ~CFileTypeData() = default;
    // The first row whose pattern has the same extension as the path (case-insensitive).
    const SFileTypeInfo& FindByPattern(const CStr& path) const;
    const SFileTypeInfo& FindByType(int32_t type) const;
    const SFileTypeInfo& FindByCode(int32_t kind) const;

    static size_t RowCount();
    static const SFileTypeInfo& Row(size_t i);
};
