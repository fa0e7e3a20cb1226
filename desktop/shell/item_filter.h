// The filter the open dialog asks about every item it would show: folders and links pass, files
// must match one of the selector's patterns, have a status the selector accepts and belong to a
// family that is accepted.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "desktop/records/file_attr.h"

class CFileManager;

// Statuses up to 255 as they are; 256 is 16 and 512 is 32.
uint32_t NormalizeStatus(uint32_t value);
// Whether `text` equals (case-insensitive collation) the value of one filter of `list`.
bool IsInFamilyList(const SFileAttrFilterList& list, const CStr& text);
// In `list` and not in `excluded`.
bool IsFamilyListedAndAllowed(const SFileAttrFilterList& excluded, const SFileAttrFilterList& list,
                              const CStr& text);

struct SItemFilter {
    uint32_t statusMask = 0;
    std::function<bool(const QString& path)> matchesPattern;  // empty: every name matches
    SFileAttrFilterList accepted;
    SFileAttrFilterList excluded;
    const CFileManager* manager = nullptr;
};

// What the filter knows about a file: its status (255 when unknown) and family (empty when
// unknown).
struct SItemFacts {
    uint32_t status = 255;
    CStr family;
    // A record file whose attributes could not be read at all (empty, cut short, damaged).
    bool unreadable = false;
};
// The status and family a record file's attributes give; the starting values for other files.
SItemFacts ReadItemFacts(const QString& path);

// The decision for a file whose facts are known (the pattern test comes first, in IncludeItem).
// An unreadable file is shown: opened, it says why it cannot be read, where a list that left it
// out would leave the user looking for it.
bool IncludeFileFacts(const SItemFacts& facts, const SItemFilter& filter);
// The whole decision for a path: folders and ".LNK" files show, names outside the patterns hide.
bool IncludeItem(const QString& path, const SItemFilter& filter);
