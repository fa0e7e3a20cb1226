// Documents opened and saved the way the desktop program's File menu does it: the program's file
// manager with the model's services (every report type of the catalogue in a sample's report
// options, the conditions, the adsorptives, the service tests with their script steps), the
// document kind chosen from the file's records (File > Open), marked used as an opened document
// of another kind than the sample is, and written by File > Save and File > Save As.
// Shared by the documents fuzz target and the corpus round-trip test.
#pragma once

#include <memory>
#include <string>

#include "desktop/gas/adsorptive_data.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/python/udr_file.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/shell/model_6573.h"
#include "desktop/shell/shell_document.h"
#include "documents.h"
#include "fuzz_support.h"

namespace qvxfuzz {

// Brings the program's services up once per process, as the program does at its start.
inline void StartProgramServices() {
    static const bool started = [] {
        static CFileManager manager{CStr(u"6573")};
        SetProgramFileManager(&manager);
        RegisterModelServices(CStr::FromUtf8(CScratch::Get().File("user")));
        SetScrStepsSetHook(&RegisterScriptSampleFileTypes);
        InitAnalyzerScriptLibrary();
        InitHalviconScriptLibrary();
        return true;
    }();
    (void)started;
}

// The document kind the program makes for a file of this extension (upper case, no dot).
inline uint16_t DocumentIdOf(const std::string& ext) {
    if (ext == "MTH") return kSubsetMethod;
    if (ext == "ANC") return CGasAdsAnalysisCond::kSubsetId;
    if (ext == "ADP") return qvx::CAdsorptiveDataSubset::kSubsetId;
    if (ext == "SVT") return kScrSubsetSampleAnalyzer;
    if (ext == "SVT-941") return kScrSubsetSampleDegasUnit;
    if (ext == "PYRPT") return CUDRFile::kSubsetId;
    return kSubsetSample;
}

// A new document made as File > New makes it, on a file that does not exist yet.
inline std::unique_ptr<CCoordSubset> NewAsFileNew(const std::string& path) {
    StartProgramServices();
    return std::unique_ptr<CCoordSubset>(CreateSubsetDocument(DocumentIdOf(UpperExtension(path)),
                                                              CFileSpec(CStr::FromUtf8(path)),
                                                              kAccessExclusive, true));
}

// File > Open of an existing file: null when it does not open as a document.
inline std::unique_ptr<CRecordDocument> OpenAsFileOpen(const std::string& path) {
    StartProgramServices();
    std::unique_ptr<CCoordSubset> record(
        OpenSubsetDocument(CFileSpec(CStr::FromUtf8(path)), kAccessExclusive, true));
    if (!record || !record->IsOpen()) return nullptr;
    auto document = std::make_unique<CRecordDocument>(std::move(record));
    if (UpperExtension(path) != "SMP") document->MarkStateUsed();
    return document;
}

}  // namespace qvxfuzz
