// What the service-test file's editors share: the file selector of their import and save-as
// buttons, the folders of the service files, and the question for the sample's state.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/scripts/sample/scr_sample_editors.h"

class CDataContainer;

// Text ids of the editors.
enum EScrEditorTexts : unsigned {
    kMsgScrChooseSample = 2080,
    kMsgScrChooseConditions = 2082,
    kMsgScrSaveSampleAs = 2087,
    kMsgScrSaveConditionsAs = 2088,
    kMsgScrSaveFailed = 2062,
    kMsgScrSaveButton = 2422,
    kMsgScrLoadButton = 2429,
    kMsgScrImportStepsButton = 2431,
};

// File-type table entries the conditions' import offers beside their own mask: conditions files,
// then service-test files.
constexpr int32_t kScrFileTypeConditions = 16;
constexpr int32_t kScrFileTypeServiceTest = 15;

// One file from the service folder: the kind's service-test files, or its conditions files.
// Empty when cancelled.
struct SScrFileChoice {
    uint32_t kind = 0;
    unsigned title = 0;
    int32_t selectorKind = 3;
    bool conditions = false;
    bool mustExist = true;
    unsigned button = 0;
    // The other of the two masks offered as a second filter.
    bool bothMasks = false;
    std::vector<int32_t> fileTypes;
};
CStr ScrChooseOneFile(const SScrFileChoice& choice);

// The folders of the service files: the context's, else the file subsystem's service folder.
std::vector<QString> ScrServiceFolders(const SScrEditorContext& context);

// Asks the holder of the view's file for the sample's state; false when none answers.
bool ScrQuerySampleState(CMMIEditor& view, uint16_t& state);

// The stored bytes of a record, to tell whether an operation changed it.
std::vector<uint8_t> ScrRecordBytes(const CDataContainer& record);
