// The file list report: one row per file with its number, name, the cached time stamp, its
// description (attribute 4) and, for the program's documents, the name of its state (attribute 3).
// The main window's list-files command and the problem-diagnostic archive make it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_dest.h"

class CFileManager;
class CReportModel;

enum EFileListTexts : unsigned {
    kMsgFileListDescription = 1674,
    kMsgFileListState = 1675,
    kMsgFileListTitle = 1676,
    kMsgFileListDate = 2261,
    kMsgFileListTime = 2262,
    kMsgFileListNumber = 2289,
    kMsgFileListName = 2290,
};

class CFileListReport {
public:
    // What the report needs of the main window: whether a file is one of the registered document
    // kinds, and the name of a document state. The shell registers both; without them no file
    // counts as a document.
    struct SDocumentRules {
        std::function<bool(const CStr& path)> isDocument;
        std::function<CStr(int32_t state)> stateName;
    };
    static void SetDocumentRules(SDocumentRules rules);

    static constexpr int32_t kLeft = 75;
    static constexpr int32_t kWidths[6] = {40, 200, 80, 80, 200, 100};

    // Builds the report and hands it to the report delivery with the caller's destination. The
    // caller keeps the list and the destination. `files` null: the program's file manager.
    CFileListReport(const CStr& title, const std::vector<CStr>& files, const CReportDest& dest,
                    CFileManager* fileManager = nullptr);

    // The document as built (before delivery it is handed on; tests build it alone).
    static std::unique_ptr<CReportModel> Build(const CStr& title, const std::vector<CStr>& files,
                                               CFileManager* fileManager);
    // "List" in the folder of the first file; empty for an empty list.
    static CFileSpec DefaultFile(const std::vector<CStr>& files);
};
