// A report-options file (".RPO") as a sample's report options take it when the user chooses it:
// the input is the file. A file that is refused leaves the sample's options as they were, every
// report type's record byte for byte; a file that is taken keeps only values the readers take,
// and a copy of the options saved as a file of its own gives another sample the same records.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/sample.h"
#include "fuzz_support.h"
#include "pore_options_checks.h"
#include "records_fakes.h"

namespace {

using namespace qvxfuzz;

// The options' own record, then each report type's, in list order.
std::vector<std::vector<uint8_t>> Records(const CReportOptionsBase& options) {
    std::vector<std::vector<uint8_t>> records;
    COutStream own;
    options.Write(own);
    records.push_back(own.Take());
    for (int i = 0; i < options.GetReportList().GetCount(); ++i) {
        COutStream out;
        if (const CReportTypeBase* t = options.GetReportList().GetTypeAt(i)) t->Write(out);
        records.push_back(out.Take());
    }
    return records;
}

// The sample and the chosen file in memory: most inputs cost no file system work.
CMemoryLayer& Layer() {
    static CMemoryLayer layer;
    return layer;
}

struct SSetup {
    SSetup() {
        RegisterReportTypeCatalogue(false);
        // Made on disk once, then opened from memory.
        const std::string made = CScratch::Get().File("made.SMP");
        {
            CGasAdsSample s(&manager, CFileSpec(CStr::FromUtf8(made)), kAccessExclusive);
            s.Create(CFileSpec());
        }
        const std::vector<uint8_t> bytes = ReadFile(made);
        const std::string path = CScratch::Get().File("base.SMP");
        Layer().Put(path, bytes.data(), bytes.size());
        sample = CFileSpec(CStr::FromUtf8(path));
    }
    CFileManager manager{CStr(u"6573")};
    CFileSpec sample;
};

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

// The sample's options after choosing the file; false when the choice was refused.
bool Choose(const CFileSpec& file, std::vector<std::vector<uint8_t>>& before,
            std::vector<std::vector<uint8_t>>& after, std::vector<std::string>& values) {
    CGasAdsSample s(&Setup().manager, Setup().sample, kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
    Check(options != nullptr, "a sample has no report options");
    before = Records(*options);
    const bool ok = options->OpenChosenFile(file);
    after = Records(*options);
    values.clear();
    for (int i = 0; ok && i < options->GetReportList().GetCount(); ++i)
        if (const CReportTypeBase* t = options->GetReportList().GetTypeAt(i))
            values.push_back(PoreOptionValues(*t));
    if (ok) {
        // The options as a report-options file of their own.
        const std::string copy = CScratch::Get().File("copy.RPO");
        std::remove(copy.c_str());
        CSubsetFile f(nullptr, CFileSpec(CStr::FromUtf8(copy)), SHubKey{}, kOpenOrCreate);
        Check(f.WriteSubset(options) != 0, "chosen report options do not save");
        for (int i = 0; i < options->GetReportList().GetCount(); ++i)
            if (CReportTypeBase* t = options->GetReportList().GetTypeAt(i); t && t->GetSubsetId())
                Check(f.WriteSubset(t) != 0, "a chosen report type does not save");
        f.Commit();
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQuietSink sink;
    const std::string path = CScratch::Get().File("chosen.RPO");
    Layer().Put(path, data, size);
    std::vector<std::vector<uint8_t>> before, after, unused;
    std::vector<std::string> values;
    if (!Choose(CFileSpec(CStr::FromUtf8(path)), before, after, values)) {
        Check(after == before, "a refused report-options file changes the sample's options");
        return 0;
    }
    std::vector<std::vector<uint8_t>> again;
    std::vector<std::string> valuesAgain;
    Check(Choose(CFileSpec(CStr::FromUtf8(CScratch::Get().File("copy.RPO"))), unused, again,
                 valuesAgain),
          "saved report options are refused when chosen");
    Check(valuesAgain == values, "chosen report options read back to other values");
    Check(again == after, "chosen report options change when saved and chosen again");
    return 0;
}
