// Opening, recalculating and saving a sample of 2,000 points, and filling the report data of
// 1,000 sample files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"
#include "desktop/sample/sample.h"

namespace {

// Swallows all messages and answers 0 to questions, so no dialog can stop a run or add to its
// time.
class CQuietSink : public IRecordsMessageSink {
public:
    void Log(const CStr&) override {}
    int ShowFileError(int, const CStr&) override { return 0; }
    void ShowWarning(const CStr&) override {}
    void PostNoteOnce(const CStr&) override {}
    int AskYesNo(const CStr&) override { return 0; }
};

// mkdtemp writes the unique name into its argument, hence the writable array. The error_code form
// of remove_all reports failure without throwing, which a destructor needs.
struct SFolder {
    std::string path;
    SFolder() {
        char templ[] = "/tmp/qvx-sample-bench-XXXXXX";
        char* p = mkdtemp(templ);
        path = p ? p : "/tmp";
    }
    ~SFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    CFileSpec FileSpec(const std::string& name) const {
        return CFileSpec(CStr::FromUtf8(path + "/" + name));
    }
};

// Builds a smooth rising curve. For 2,000 points, i = 1000 gives x = 0.5, so the values are 380
// and about 46.5. x stays below 0.999, which keeps the divisor above 0.1. The first half is added
// with true, the rest with false. The index is cast to 16 bits, so keep points at 65,536 or fewer.
// The sample closes on return, before the benchmark opens the file again.
void FillSample(CFileManager& manager, const CFileSpec& fileSpec, int points) {
    CGasAdsSample s(&manager, fileSpec, kAccessExclusive);
    auto* cd = s.GetCollectedData();
    cd->BeginUpdate();
    for (int i = 0; i < points; ++i) {
        const double x = 0.001 + 0.998 * i / points;
        cd->AddPoint(static_cast<uint16_t>(i), x * 760.0, 50.0 * x / (1.0 - 0.9 * x) + 1.0,
                     static_cast<uint16_t>(i / 10), i < points / 2 ? true : false);
    }
    cd->EndUpdate();
    cd->RecalculateWithReportOptions();
    s.Create(CFileSpec());
}

void BM_OpenRecalculateSave2000(benchmark::State& state) {
    CQuietSink sink;
    IRecordsMessageSink* previous = RecordsLog::SetSink(&sink);
    SFolder folder;
    CFileManager manager(CStr(u"6573"));
    FillSample(manager, folder.FileSpec("big.smp"), 2000);
    // Filling the file is not timed. Each round opens what the round before saved, and closing the
    // sample counts too.
    for (auto _ : state) {
        CGasAdsSample s(&manager, folder.FileSpec("big.smp"), kAccessExclusive);
        benchmark::DoNotOptimize(s.GetCollectedData()->RecalculateWithReportOptions());
        benchmark::DoNotOptimize(s.Create(CFileSpec()));
    }
    // The sink is a local object, so the previous one must be back before this function returns.
    RecordsLog::SetSink(previous);
}
BENCHMARK(BM_OpenRecalculateSave2000)->Unit(benchmark::kMillisecond);

void BM_ReportDataOf1000Samples(benchmark::State& state) {
    CQuietSink sink;
    IRecordsMessageSink* previous = RecordsLog::SetSink(&sink);
    SFolder folder;
    CFileManager manager(CStr(u"6573"));
    std::vector<CFileSpec> specs;
    for (int i = 0; i < 1000; ++i) {
        specs.push_back(folder.FileSpec("s" + std::to_string(i) + ".smp"));
        FillSample(manager, specs.back(), 40);
    }
    for (auto _ : state) {
        size_t points = 0;
        for (const auto& fileSpec : specs) {
            // Opened afresh for every file, so the time covers opening as well as filling the
            // report data.
            CGasAdsSample s(&manager, fileSpec, kAccessSharedRead);
            CReportDataSet data;
            s.GetCollectedData()->FillReportData(data);
            points += data.m_points.size();
        }
        benchmark::DoNotOptimize(points);
    }
    RecordsLog::SetSink(previous);
}
// One pass already covers 1,000 files; the fixed count stops the library from repeating it to
// reach its minimum time.
BENCHMARK(BM_ReportDataOf1000Samples)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
