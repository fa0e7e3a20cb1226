// Whole documents as the desktop program opens them from disk: samples and methods with every
// part (information, tube, degas and analysis conditions, collected data and its tables, log,
// report options), analysis conditions with their adsorptives, adsorptive files, service tests
// with their stored script steps, and report files. The first byte names the kind (see
// documents.h), the rest is the file.
//
// A file is opened as File > Open opens it (program_documents.h). A file that opens is saved
// under another name, as Save As writes it; the copy must open the same way, and its first save
// must then change no record: what was read from a damaged file is settled on the first write,
// and reading never changes it again.
#include "desktop/report/report_model.h"
#include "documents.h"
#include "program_documents.h"

using namespace qvxfuzz;

namespace {

void Report(const std::vector<uint8_t>& bytes) {
    CReportModel model;
    qvx::CByteReader in(bytes.data(), bytes.size());
    if (model.ReadFile(in) != EReportFileStatus::kOk) return;
    const std::string path = CScratch::Get().File("copy.REP");
    Check(model.SaveToPath(path) == EReportFileStatus::kOk, "a report that read does not save");
    CReportModel again;
    Check(again.LoadFromPath(path) == EReportFileStatus::kOk, "a saved report does not read");
    const std::string twice = CScratch::Get().File("twice.REP");
    Check(again.SaveToPath(twice) == EReportFileStatus::kOk, "a read report does not save");
    Check(ReadFile(twice) == ReadFile(path), "a report changes on its second round trip");
}

void Document(const std::string& kind, const std::vector<uint8_t>& bytes) {
    const std::string path = CScratch::Get().File("fuzz." + kind);
    const std::string copy = CScratch::Get().File("copy." + kind);
    std::remove(copy.c_str());
    WriteFile(path, bytes.data(), bytes.size());
    {
        std::unique_ptr<CRecordDocument> doc = OpenAsFileOpen(path);
        if (!doc) return;
        doc->GetDescription();
        if (!doc->SaveAs(CStr::FromUtf8(copy))) return;
    }
    const std::map<uint32_t, std::vector<uint8_t>> before = Records(copy);
    {
        std::unique_ptr<CRecordDocument> doc = OpenAsFileOpen(copy);
        Check(doc != nullptr, "a document's saved copy does not open");
        Check(doc->Save(), "a document's saved copy does not save");
    }
    const std::map<uint32_t, std::vector<uint8_t>> after = Records(copy);
    if (after != before) {
        for (const auto& [id, bytes] : before)
            if (!after.count(id) || after.at(id) != bytes)
                std::fprintf(stderr, "%s %s changed\n", kind.c_str(), RecordName(id).c_str());
        for (const auto& [id, bytes] : after)
            if (!before.count(id))
                std::fprintf(stderr, "%s %s appeared\n", kind.c_str(), RecordName(id).c_str());
        Fail("the first save of a saved copy changes a record");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQuietSink sink;
    CInput input(data, size);
    const std::string kind = DocumentKindOf(input.U8());
    const std::vector<uint8_t> bytes = input.Rest();
    if (kind == "REP")
        Report(bytes);
    else
        Document(kind, bytes);
    return 0;
}
