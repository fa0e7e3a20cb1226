/*
 * Keeps the export switches and destination settings in the INI file's private section and runs
 * the export, one report model per file. The switches travel as a single packed word: loading
 * unpacks it and then calls a virtual hook, while saving clears the reserved half before packing.
 * The destination kind goes through the file subsystem's memory when there is one, and through the
 * INI key otherwise. Classifying the chosen files decides whether the fixed switches replace the
 * user's own.
 */
#include "desktop/report/export_options.h"

#include "desktop/records/file_subsystem.h"

namespace {

const CStr kFlags(u"ExportFlags");
const CStr kDest(u"ExportDest");
const CStr kDirectory(u"ExportDirectory");
const CStr kType(u"ExportType");
const CStr kCopies(u"ExportCopies");
constexpr int kDirectoryChars = 520;

}  // namespace

// Bits 0 to 5 hold the switches and the upper 16 bits hold reservedValue. The constructor's
// defaults give 1 + 4 + 8 + 16 = 29. Stored words depend on these positions, so moving a bit
// changes the meaning of settings already saved.
uint32_t CExportOptions::PackFlags() const {
    uint32_t w = 0;
    if (headings) w |= kHeadings;
    if (sampleLog) w |= kSampleLog;
    if (parameters) w |= kParameters;
    if (dataTablesA) w |= kDataTablesA;
    if (dataTablesB) w |= kDataTablesB;
    if (parameterOption) w |= kParameterOption;
    return w | (static_cast<uint32_t>(reservedValue) << 16);
}

// The inverse of PackFlags: each switch becomes exactly 0 or 1, and bits 6 to 15 are dropped, so
// they do not survive a load and save.
void CExportOptions::UnpackFlags(uint32_t w) {
    headings = (w & kHeadings) ? 1 : 0;
    sampleLog = (w & kSampleLog) ? 1 : 0;
    parameters = (w & kParameters) ? 1 : 0;
    dataTablesA = (w & kDataTablesA) ? 1 : 0;
    dataTablesB = (w & kDataTablesB) ? 1 : 0;
    parameterOption = (w & kParameterOption) ? 1 : 0;
    reservedValue = static_cast<uint16_t>(w >> 16);
}

void CExportOptions::LoadFlags() {
    if (m_ini) {
        int32_t w = 0;
        // The current switches, packed, are handed over as the fallback for the stored word.
        m_ini->ReadIntIn(CProfileFile::kPrivate, kFlags, w, static_cast<int32_t>(PackFlags()));
        UnpackFlags(static_cast<uint32_t>(w));
    }
    // The hook runs with or without an INI file, so a derived class can adjust the switches in
    // both cases.
    AfterLoadFlags();
}

void CExportOptions::SaveFlags() {
    // This must come before packing, or an old reservedValue would be written into the upper half
    // of the word. It changes the object even when there is no INI file.
    ClearReserved();
    if (m_ini) m_ini->WriteIntIn(CProfileFile::kPrivate, kFlags, static_cast<int32_t>(PackFlags()));
}

int32_t CExportOptions::LoadSettings(CReportDest& dest) {
    LoadFlags();
    // An out-of-range kind is replaced first because it serves below as the fallback and as the
    // value kept when the stored one is refused.
    if (dest.kind > kMaxStoredKind) dest.kind = CReportDest::kFile;
    int32_t copies = 0;
    if (!m_ini) return copies;
    int32_t v = 0;
    if (const CFileSubsystem* files = GetFileSubsystem()) {
        // The program's export destination is the file subsystem's: it read it at start-up and
        // writes it at the end, so the one in memory is the latest choice.
        v = files->m_exportDest;
    } else {
        m_ini->ReadIntIn(CProfileFile::kPrivate, kDest, v, dest.kind);
    }
    if (v >= 0 && v <= kMaxStoredKind) dest.kind = static_cast<uint16_t>(v);
    CStr folder;
    m_ini->ReadStringIn(CProfileFile::kPrivate, kDirectory, folder, kDirectoryChars,
                        dest.GetFile().GetFolder());
    // With no folder of its own yet the export starts in the sample files' folder, where the
    // files it is run on are, rather than in an empty field.
    if (folder.IsEmpty())
        if (CFileSubsystem* files = GetFileSubsystem(); files && files->HasDirectoryInfo(1))
            folder = files->GetDirectoryInfo(1).GetBrowseLocation();
    CFileSpec f = dest.GetFile();
    f.SetDirectory(folder);
    dest.SetFile(f);
    m_ini->ReadIntIn(CProfileFile::kPrivate, kType, v, dest.fileFormat);
    // A stored format outside 0 to 4 is ignored and the caller's format stays.
    if (v >= 0 && v <= 4) dest.fileFormat = static_cast<uint16_t>(v);
    m_ini->ReadIntIn(CProfileFile::kPrivate, kCopies, copies, dest.copies);
    // The destination editor offers 1 to 10 copies; all of them are remembered.
    if (copies >= CReportDest::kMinCopies && copies <= CReportDest::kMaxCopies)
        dest.copies = static_cast<uint16_t>(copies);
    // This is the number as read, even when it was refused: a stored 25 is returned as 25 if the
    // upper limit is 10, while dest.copies keeps its earlier value.
    return copies;
}

void CExportOptions::SaveSettings(const CReportDest& dest) {
    SaveFlags();
    if (!m_ini) return;
    // Only kinds 0 to 3 are saved; with any other kind the earlier choice stays in place.
    if (dest.kind < 5 && dest.kind != kMaxStoredKind) {
        if (CFileSubsystem* files = GetFileSubsystem()) {
            files->m_exportDest = dest.kind;  // kept by its owner, which saves it at the end
        } else {
            m_ini->WriteIntIn(CProfileFile::kPrivate, kDest, dest.kind);
        }
    }
    m_ini->WriteStringIn(CProfileFile::kPrivate, kDirectory, dest.GetFile().GetFolder());
    if (dest.fileFormat < 5) m_ini->WriteIntIn(CProfileFile::kPrivate, kType, dest.fileFormat);
    if (dest.copies >= CReportDest::kMinCopies && dest.copies <= CReportDest::kMaxCopies)
        m_ini->WriteIntIn(CProfileFile::kPrivate, kCopies, dest.copies);
}

// A sample file sets all three flags, so the scan can stop there. After the first method or
// condition file the scan goes on only to look for a sample: for x.MTH followed by y.SMP the
// second file still sets the sample flag.
SExportFileClasses ClassifyExportFiles(const std::vector<CFileSpec>& files) {
    SExportFileClasses c;
    bool metOther = false;
    for (const CFileSpec& f : files) {
        if (f.MatchesExtension(CStr(u"*.SMP"))) {
            c.anyKnown = c.sample = c.sampleOrMethod = true;
            break;
        }
        if (metOther) continue;
        if (f.MatchesExtension(CStr(u"*.MTH"))) {
            c.sampleOrMethod = c.anyKnown = true;
            metOther = true;
        } else if (f.MatchesExtension(CStr(u"*.ANC"))) {
            c.anyKnown = true;
            metOther = true;
        }
    }
    return c;
}

void ApplyFixedExportSwitches(CExportOptions& o, const SExportFileClasses& classes) {
    // With a sample or method file present the user's switches stand as they are.
    if (classes.sampleOrMethod) return;
    o.headings = 1;
    o.parameters = 1;
    o.dataTablesA = 0;
    o.dataTablesB = 0;
    o.parameterOption = classes.anyKnown ? 1 : 0;
    o.reservedValue = 0;
}

// Each file gets a model of its own, so one that cannot be opened does not hold up the rest. The
// result is true even if every file was left out; a caller learns of those through skipped, which
// may be null.
bool ExportFiles(const std::vector<CFileSpec>& files, const CReportDest& dest,
                 const CExportOptions& options, const SExportServices& services,
                 std::vector<CFileSpec>* skipped) {
    if (skipped) skipped->clear();
    for (const CFileSpec& file : files) {
        CWideFormat f = LoadFormat(kMsgExportTitle);
        f % file.GetFileName().ToWide();
        CStr title(f);
        auto model = std::make_shared<CReportModel>();
        CReportTypeData* page = model->AddReportType(title);
        model->SetTitle(title);
        // A missing addFileSections callback counts as a file that does not open, so every file
        // then ends up in skipped.
        if (!services.addFileSections || !services.addFileSections(file, *model, *page, options)) {
            if (skipped) skipped->push_back(file);
            continue;
        }
        if (services.send) services.send(model, dest, file);
    }
    return true;
}
