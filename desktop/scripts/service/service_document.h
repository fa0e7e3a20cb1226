// What the service-test wizards need of a service-test sample file: its script, its collected data,
// its log, its state and its sample information. The document class itself lives in its own
// library; it is reached through this interface and an opener that the program registers, so that
// the wizards can be driven by a stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"
#include "desktop/records/file_spec.h"

class CScrAnlScript;
class CScrRecBlock;
class IScrPortSample;

// The byte code of a script as the document wrote it into a buffer of a given capacity.
struct SScrWrittenScript {
    std::vector<char> bytes;
    bool bufferFull = false;     // a record did not fit
    bool tooManyTables = false;  // more than 128 recording tables
    uint16_t tableCount = 0;
};

// Access modes of the file subsystem as the wizards use them.
enum ESvcAccess : int32_t {
    kSvcAccessTemplate = 3,  // read as a template, not editable
    kSvcAccessEdit = 4,      // opened for editing
    kSvcAccessRun = 5,       // open for a run: collected data and log are written
};

// Sample states the wizards write.
enum EServiceSampleState : uint16_t {
    kSampleDone = 1,
    kSampleRunning = 2,
    kSampleNoData = 8,
};

class CServiceTestDocument {
public:
    virtual ~CServiceTestDocument() = default;

    virtual CFileSpec GetFileSpec() const = 0;
    // The script of the analysis conditions; null when there is none.
    virtual CScrAnlScript* GetScript() = 0;
    // The script's byte code in a buffer of `capacity` bytes, for a controller whose boot-block
    // version is `bootVersion`.
    virtual SScrWrittenScript WriteScript(uint32_t capacity, const CStr& bootVersion) = 0;

    // Collected data.
    virtual void SetStartTime(const CDateTime& time) = 0;
    virtual void SetEndTime(const CDateTime& time) = 0;
    virtual void SetIdentification(const CStr& text) = 0;
    // Adds the block's points beyond those already stored.
    virtual void AddBlock(const CScrRecBlock& block) = 0;
    virtual void ResetCollectedData() = 0;
    virtual void InsertShowIfAnswers(const std::map<uint32_t, uint16_t>& answers) = 0;

    // The sample log, and the log as the script log monitor writes to it.
    virtual void AddLogEntry(const CDateTime& time, const CStr& text) = 0;
    virtual std::shared_ptr<IScrPortSample> GetPortLog() = 0;

    virtual uint16_t GetSampleState() const = 0;
    virtual void SetSampleState(uint16_t state) = 0;
    // Saves in place by access mode; false when it could not be written.
    virtual bool Save() = 0;
    // Writes the document into a new file.
    virtual bool SaveAs(const CFileSpec& file) = 0;
    // Takes information, conditions and report options of a template (only without data).
    virtual bool ImportFrom(const CFileSpec& templ) = 0;

    // Sample information.
    virtual CStr GetDescription2() const = 0;
    virtual void SetDescription2(const CStr& text) = 0;
    virtual void SetDescription3(const CStr& text) = 0;
    virtual CStr GetComment() const = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool GetYesNo() const = 0;
    // The default name of a new service-test file made from this one (sequence number in and
    // out; the serial number's first four characters; `folder` empty: the user-diagnostics
    // folder).
    virtual CFileSpec MakeDefaultFileSpec(uint16_t& sequence, const CStr& serial,
                                          const CStr& folder) = 0;
};

// Opens a service-test file of an instrument kind in an access mode; null when it cannot be
// opened (the opener has reported why when `report` is set). With `create` a missing file is
// made anew.
using ServiceDocumentOpener = std::function<std::shared_ptr<CServiceTestDocument>(
    uint32_t kind, const CFileSpec& file, int32_t mode, bool report)>;
void SetServiceDocumentOpener(ServiceDocumentOpener opener);
std::shared_ptr<CServiceTestDocument> OpenServiceDocument(uint32_t kind, const CFileSpec& file,
                                                          int32_t mode, bool report = true);
