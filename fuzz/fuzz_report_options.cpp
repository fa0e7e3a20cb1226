// The option records of every report type a sample offers, as stored in a sample's report
// options (version byte and data). The first byte picks the report type in the order of the
// sample's report catalogue, the rest is the record.
//
// A record that reads is what a save writes: it must write exactly its size, and what it writes
// must read back to values that write the same bytes again, so that the first save of a damaged
// record settles it. An undo snapshot of what was read restores it.
#include "desktop/conditions/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "fuzz_support.h"
#include "records_fakes.h"

namespace {

std::vector<uint8_t> Written(const CReportTypeBase& type) {
    COutStream out;
    qvxfuzz::Check(type.Write(out) != 0, "report options that read do not write");
    qvxfuzz::Check(out.Size() == type.GetDataSize(), "report options' size is not what they write");
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CQuietSink sink;
    qvxfuzz::CInput input(data, size);
    const std::vector<SReportCatalogueEntry>& entries = SampleReportCatalogueEntries();
    const SReportCatalogueEntry& entry = entries[input.U8() % entries.size()];
    const std::vector<uint8_t> bytes = input.Rest();
    std::unique_ptr<CReportTypeBase> type = MakeCatalogueReportType(entry);
    if (!type) return 0;  // a report type this program does not build
    CInStream in(bytes);
    if (!type->Read(in)) return 0;
    const std::vector<uint8_t> once = Written(*type);

    std::unique_ptr<CReportTypeBase> again = MakeCatalogueReportType(entry);
    CInStream back(once);
    qvxfuzz::Check(again->Read(back) != 0, "written report options do not read back");
    qvxfuzz::Check(Written(*again) == once, "report options change when saved and read again");

    type->PushSnapshot();
    type->SetDefaults();
    type->RestoreSnapshot();
    qvxfuzz::Check(Written(*type) == once, "a snapshot does not restore the report options");
    return 0;
}
