// Reading never changes data: every document of the committed corpus (written by the program's
// own records, see gen/gen_corpus.cpp) is opened as File > Open opens it and saved at once, as
// File > Save does; every record of the file and every file attribute must then be byte for byte
// what it was, but for the one change opening makes on purpose (a file of another kind than the
// sample that was never used is marked used). A report file saved again must be the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/records/file_attr.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_model.h"
#include "documents.h"
#include "program_documents.h"
#include "qvx_source_dir.h"
#include "records_fakes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The corpus's documents as files of their kind in the scratch folder (a seed is the kind's byte,
// then the file).
std::vector<fs::path> Corpus() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(QVX_SOURCE_DIR "/fuzz/corpus/documents")) {
        const Bytes seed = qvxfuzz::ReadFile(entry.path().string());
        if (seed.empty()) continue;
        const fs::path file = qvxfuzz::CScratch::Get().File(entry.path().stem().string() + "." +
                                                            qvxfuzz::DocumentKindOf(seed[0]));
        qvxfuzz::WriteFile(file.string(), seed.data() + 1, seed.size() - 1);
        files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DocumentRoundTrip, TheCorpusHoldsEveryKindTheProgramWrites) {
    std::set<std::string> kinds;
    for (const fs::path& f : Corpus()) kinds.insert(qvxfuzz::UpperExtension(f.string()));
    for (const char* kind : {"SMP", "MTH", "ANC", "ADP", "SVT", "SVT-941", "REP"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
}

TEST(DocumentRoundTrip, TheFirstSaveOfAWrittenFileChangesNoRecord) {
    qvxfuzz::CQuietSink sink;
    for (const fs::path& source : Corpus()) {
        const std::string ext = qvxfuzz::UpperExtension(source.string());
        if (ext == "REP") continue;
        SCOPED_TRACE(source.filename().string());
        const std::string path = qvxfuzz::CScratch::Get().File("saved." + ext);
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        std::map<uint32_t, Bytes> before = qvxfuzz::Records(path);
        const uint32_t state = qvxfuzz::kAttributeBase + kAttrState;
        if (auto it = before.find(state);
            ext != "SMP" && it != before.end() && it->second == Bytes{'0'})
            it->second = Bytes{'8'};
        {
            std::unique_ptr<CRecordDocument> doc = qvxfuzz::OpenAsFileOpen(path);
            ASSERT_NE(doc, nullptr) << "File > Open does not open it";
            ASSERT_TRUE(doc->Save()) << "the save fails";
        }
        const std::map<uint32_t, Bytes> after = qvxfuzz::Records(path);
        for (const auto& [id, bytes] : before) {
            auto it = after.find(id);
            EXPECT_TRUE(it != after.end() && it->second == bytes)
                << qvxfuzz::RecordName(id) << " changed"
                << (it == after.end()
                        ? std::string(" (gone)")
                        : " to \"" + std::string(it->second.begin(), it->second.end()) + "\"");
        }
        for (const auto& [id, bytes] : after)
            EXPECT_EQ(before.count(id), 1u) << qvxfuzz::RecordName(id) << " appeared: \""
                                            << std::string(bytes.begin(), bytes.end()) << "\"";
    }
}

TEST(DocumentRoundTrip, AReportFileSavedAgainIsTheSameFile) {
    for (const fs::path& source : Corpus()) {
        if (qvxfuzz::UpperExtension(source.string()) != "REP") continue;
        CReportModel model;
        ASSERT_EQ(model.LoadFromPath(source.string()), EReportFileStatus::kOk) << source;
        const std::string again = qvxfuzz::CScratch::Get().File("again.REP");
        ASSERT_EQ(model.SaveToPath(again), EReportFileStatus::kOk);
        EXPECT_EQ(qvxfuzz::ReadFile(again), qvxfuzz::ReadFile(source.string())) << source;
    }
}

}  // namespace
