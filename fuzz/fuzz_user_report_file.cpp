// User report files (".PYRPT": the options of the five report slots and the scripts they run) as
// File > Open opens them (program_documents.h). The input is the file.
//
// A file that opens as a user report file is saved under another name as Save As writes it. The
// copy opens with the report options that were read, to the byte (the first save writes what was
// read), and its own first save then changes no record.
#include "program_documents.h"

using namespace qvxfuzz;

namespace {

// The report type's record as the file stores it (version byte and data).
std::vector<uint8_t> Options(CRecordDocument& document) {
    ZEveZad::CUDRType* type = UserReportTypeOf(*document.Record());
    Check(type != nullptr, "a user report file's copy opens as another document");
    COutStream out;
    Check(type->Write(out) != 0, "the options of a user report file do not write");
    Check(out.Size() == type->GetDataSize(), "a user report's options are not the size they write");
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQuietSink sink;
    const std::string path = CScratch::Get().File("fuzz.PYRPT");
    const std::string copy = CScratch::Get().File("copy.PYRPT");
    std::remove(copy.c_str());
    WriteFile(path, data, size);
    std::vector<uint8_t> read;
    {
        std::unique_ptr<CRecordDocument> document = OpenAsFileOpen(path);
        // A file of another kind under this name is no user report file (the documents target
        // opens those).
        if (!document || !UserReportTypeOf(*document->Record())) return 0;
        read = Options(*document);
        if (!document->SaveAs(CStr::FromUtf8(copy))) return 0;
    }
    const std::map<uint32_t, std::vector<uint8_t>> before = Records(copy);
    {
        std::unique_ptr<CRecordDocument> document = OpenAsFileOpen(copy);
        Check(document != nullptr, "a user report file's saved copy does not open");
        Check(Options(*document) == read, "a user report file's options change on its first save");
        Check(document->Save(), "a user report file's saved copy does not save");
    }
    Check(Records(copy) == before, "the first save of a user report file's copy changes a record");
    return 0;
}
