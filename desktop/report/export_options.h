// The export command's switches (which parts of a file become report tables) and its
// destination, remembered in the program's INI file, section "private" (the kind of destination
// is the file subsystem's, which reads it at start-up and saves it at the end, where the program
// has one); and the command itself, which turns each chosen file into a report page and sends it
// to the destination.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"

class CExportOptions {
public:
    enum EFlagBit : uint32_t {
        kHeadings = 1u << 0,
        kSampleLog = 1u << 1,
        kParameters = 1u << 2,
        kDataTablesA = 1u << 3,
        kDataTablesB = 1u << 4,
        kParameterOption = 1u << 5,
    };
    // The kinds a stored "ExportDest" may hold (4 is read but never written).
    static constexpr int kMaxStoredKind = 4;

    explicit CExportOptions(CProfileFile* ini = nullptr) : m_ini(ini) {}
    virtual ~CExportOptions() = default;

    // Returns the value read for "ExportCopies".
    virtual int32_t LoadSettings(CReportDest& dest);
    virtual void SaveSettings(const CReportDest& dest);
    virtual void LoadFlags();
    virtual void SaveFlags();
    virtual void AfterLoadFlags() {}
    virtual void ClearReserved() { reservedValue = 0; }

    uint32_t PackFlags() const;
    void UnpackFlags(uint32_t word);

    uint8_t headings = 1;
    uint8_t sampleLog = 0;
    uint8_t parameters = 1;
    uint8_t dataTablesA = 1;
    uint8_t dataTablesB = 1;
    uint8_t parameterOption = 0;
    uint16_t reservedValue = 0;

private:
    CProfileFile* m_ini;
};

struct SExportFileClasses {
    bool anyKnown = false;        // a sample, method or analysis-condition file
    bool sample = false;          // a sample file
    bool sampleOrMethod = false;  // a sample or method file
};
SExportFileClasses ClassifyExportFiles(const std::vector<CFileSpec>& files);

// Forces the switches a run without sample or method files uses.
void ApplyFixedExportSwitches(CExportOptions& options, const SExportFileClasses& classes);

// What the command needs of the program: open a file as its document and add its report
// sections to a page (false when it does not open), and send a finished report to the
// destination.
struct SExportServices {
    std::function<bool(const CFileSpec& file, CReportModel& model, CReportTypeData& page,
                       const CExportOptions& options)>
        addFileSections;
    std::function<void(std::shared_ptr<CReportModel> model, const CReportDest& dest,
                       const CFileSpec& file)>
        send;
};

// Exports every file that opens; the files that do not are listed in `skipped`, in order, so
// the caller can tell the user which were left out.
bool ExportFiles(const std::vector<CFileSpec>& files, const CReportDest& dest,
                 const CExportOptions& options, const SExportServices& services,
                 std::vector<CFileSpec>* skipped);

enum EExportMessage : unsigned { kMsgExportTitle = 2436 };
