// The options records of the BJH and Dollimore-Heal report types (both branches) and of the
// Horvath-Kawazoe report type, as a sample stores them (version byte and data). The first byte
// picks the report type, the rest is the record.
//
// A record that reads keeps only values its reader takes (a pressure range within its bounds, a
// cumulative order of 0 or 1, factors that are numbers, an interaction parameter above 0); saved
// and read again it gives the same values, and its second save the same bytes as its first.
#include <memory>

#include "fuzz_support.h"
#include "pore_options_checks.h"

namespace {

std::unique_ptr<CReportType> MakePoreType(uint8_t pick) {
    switch (pick % 5) {
        case 0:
            return std::make_unique<CBJHAdReportType>();
        case 1:
            return std::make_unique<CBJHDesReportType>();
        case 2:
            return std::make_unique<CDHAdReportType>();
        case 3:
            return std::make_unique<CDHDesReportType>();
        default:
            return std::make_unique<CHKReportType>();
    }
}

std::vector<uint8_t> Saved(const CReportType& type) {
    COutStream out;
    qvxfuzz::Check(type.Write(out) != 0, "pore-size options that read do not write");
    qvxfuzz::Check(out.Size() == type.GetDataSize(),
                   "pore-size options' size is not what they write");
    return out.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t pick = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    std::unique_ptr<CReportType> type = MakePoreType(pick);
    CInStream in(bytes);
    if (!type->Read(in)) return 0;
    const std::string values = qvxfuzz::PoreOptionValues(*type);
    const std::vector<uint8_t> once = Saved(*type);

    std::unique_ptr<CReportType> again = MakePoreType(pick);
    CInStream back(once);
    qvxfuzz::Check(again->Read(back) != 0, "saved pore-size options do not read back");
    qvxfuzz::Check(qvxfuzz::PoreOptionValues(*again) == values,
                   "pore-size options read back to other values than were saved");
    qvxfuzz::Check(Saved(*again) == once, "pore-size options change on their second save");
    return 0;
}
