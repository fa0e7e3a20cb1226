// Listing a folder of 10,000 small sample-like subset files through the attribute cache. The
// first listing reads every file once; the measured listings find the folder unchanged and must
// open no file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"

namespace {

// Files on disk, the first one included: S00000 is written by MakeFolder and S00001 to S09999 are
// copied from it.
constexpr int kFiles = 10000;

class CYesSink : public IRecordsMessageSink {
public:
    void Log(const CStr&) override {}
    int ShowFileError(int, const CStr&) override { return 0; }
    void ShowWarning(const CStr&) override {}
    void PostNoteOnce(const CStr&) override {}
    int AskYesNo(const CStr&) override { return 0; }  // go on with large folders
};

// Removes the folder when it goes out of scope, including after a listing that failed. The
// error_code overload keeps the destructor from throwing if removal fails.
struct SFolder {
    std::string path;
    ~SFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

std::string MakeFolder(SFolder& folder) {
    char templ[] = "/tmp/qvx-records-bench-XXXXXX";
    folder.path = mkdtemp(templ);
    Hub hub;
    // The inner block ends the life of the file object before the copies are taken from its path.
    std::string first = folder.path + "/S00000.SMP";
    {
        CSubsetFile f(&hub, CFileSpec(CStr::FromUtf8(first)), SHubKey{}, kOpenOrCreate);
        f.SetAttribute(kAttrFamily, CStr(u"6573"));
        f.SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
        f.SetAttribute(kAttrDocumentKind, CStr(u"Sample"));
        f.SetStateAttribute(4);
        f.SetAttribute(kAttrDescription, CStr(u"benchmark sample"));
        f.CreateFile();
        f.Commit();
    }
    for (int i = 1; i < kFiles; ++i) {
        char name[32];
        snprintf(name, sizeof name, "/S%05d.SMP", i);
        std::filesystem::copy_file(first, folder.path + name);
    }
    return folder.path + "/";
}

void BM_SecondListingOfUnchangedFolder(benchmark::State& state) {
    CYesSink sink;
    IRecordsMessageSink* previous = RecordsLog::SetSink(&sink);
    // Declared before the manager, so it is destroyed after it: the manager and its cache are gone
    // before the folder with the database is removed.
    SFolder folder;
    CFileSpec fileSpec(CStr::FromUtf8(MakeFolder(folder)));
    CFileManager manager(CStr(u"6573"));
    manager.SetFamilyFilters({SFileAttrFilter(kAttrFamily, CStr(u"6573"), 1)});

    SFileList files;
    auto t0 = std::chrono::steady_clock::now();
    manager.ListFiles(fileSpec, files, {}, {});
    auto t1 = std::chrono::steady_clock::now();
    CFAttrCache* cache = manager.GetAttributeCache(fileSpec);
    // Without a cache the count is 0, which differs from kFiles, so the check below reports the
    // error and the measured loop does not run.
    uint64_t opened = cache ? cache->GetStats().filesOpened : 0;
    state.counters["first_listing_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.counters["files_listed"] = static_cast<double>(files.size());
    if (files.size() != kFiles || opened != kFiles) state.SkipWithError("first listing incomplete");

    for (auto _ : state) {
        // Each pass starts from an empty list; clear keeps the vector's capacity, so later passes
        // need not grow it again.
        files.clear();
        manager.ListFiles(fileSpec, files, {}, {});
        benchmark::DoNotOptimize(files.data());
    }
    if (cache && cache->GetStats().filesOpened != opened)
        state.SkipWithError("an unchanged folder's listing opened files");
    // The sink lives on this function's stack, so the previous one must be back before it returns.
    RecordsLog::SetSink(previous);
}
BENCHMARK(BM_SecondListingOfUnchangedFolder)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
