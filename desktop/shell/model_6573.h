// What the model's libraries need from the program before the first document opens: where the
// user's own data lies, the option flags, their document kinds, editor forms and the default
// sample; and what they hold that must go before the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"

class CMainFrameBase;

// A kind of document the program opens from a file: the family it belongs to, its subset id and
// the pattern of its files. `document` says that the kind opens through the document registry
// (the others are parts that are saved on their own).
struct SModelFileType {
    uint16_t family;
    uint16_t subsetId;
    const char16_t* pattern;
    bool sampleNamed;
    bool secondFlag;
    bool document;
};
const std::vector<SModelFileType>& ModelFileTypes();

// Registers the libraries' document kinds, editor forms and start-up settings. `userData` is the
// folder of the user's own data files. Calling it again registers only missing document kinds.
void RegisterModelServices(const CStr& userData);
// Enters the model's file types into the main window's table.
void RegisterModelFileTypes(CMainFrameBase& frame);
// Drops what the libraries keep for the program's life (at exit, after the documents closed).
void ReleaseModelServices();

// Keeps the control views' service mode in step with option flag 6, which the service prompt sets
// and its timer clears.
class CServiceModeFollower {
public:
    CServiceModeFollower();
    ~CServiceModeFollower();
    CServiceModeFollower(const CServiceModeFollower&) = delete;
    CServiceModeFollower& operator=(const CServiceModeFollower&) = delete;

private:
    struct SObserver;
    std::unique_ptr<SObserver> m_observer;
};
