// Reading never changes data: every document of the committed corpus (written by the program's
// own records, see gen/gen_corpus.cpp) is opened as the program opens it for editing and saved
// at once, as File > Save does; every record of the file and every file attribute must then be
// byte for byte what it was. A report file saved again must be the same file.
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
#include "qvx_source_dir.h"
#include "records_fakes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A record read as the bytes it is stored as, version byte and all.
class CRawRecord : public CFileMMI {
public:
    explicit CRawRecord(uint16_t id) : CFileMMI(nullptr), m_id(id) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override { data.clear(); }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(data.size()); }
    uint16_t Read(CInStream& in) override { return ReadData(in); }
    uint16_t ReadData(CInStream& in) override { return in.GetBytes(data, in.Remaining()) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(data.data(), data.size());
        return 1;
    }
    Bytes data;

private:
    uint16_t m_id;
};

// Every record of the file as it is stored (segments read whole), and the attributes under
// their numbers plus kAttributeBase.
constexpr uint32_t kAttributeBase = 1u << 16;

std::map<uint32_t, Bytes> Records(const std::string& path) {
    std::map<uint32_t, Bytes> records;
    Hub plain;
    qvxfuzz::COwner owner(&plain);
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenReadOnly);
    EXPECT_TRUE(file.IsOpen()) << path;
    if (!file.IsOpen()) return records;
    for (uint16_t id : file.GetSubsetIds()) {
        if (id == kSubsetDirectory || id == kSubsetAttributes) continue;
        CRawRecord record(id);
        const bool segment = id >= file.GetFirstTemporaryId() && id <= kLastTemporaryId;
        EXPECT_TRUE(segment ? ReadRecordFromSegment(file, &owner, id, record)
                            : file.ReadFromFile(&record) != 0)
            << path << " record " << id;
        records[id] = record.data;
    }
    const CFAttrGroup attributes = file.GetAttributeGroup();
    for (size_t i = 0; i < attributes.GetCount(); ++i) {
        const std::string text = attributes.GetValueAt(i).ToUtf8();
        records[kAttributeBase + attributes.GetNumberAt(i)] = Bytes(text.begin(), text.end());
    }
    return records;
}

std::string Name(uint32_t key) {
    return key >= kAttributeBase ? "attribute " + std::to_string(key - kAttributeBase)
                                 : "record " + std::to_string(key);
}

std::vector<fs::path> Corpus() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(QVX_SOURCE_DIR "/fuzz/corpus/documents"))
        files.push_back(entry.path());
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
    CFileManager hub{CStr(u"6573")};
    for (const fs::path& source : Corpus()) {
        const std::string ext = qvxfuzz::UpperExtension(source.string());
        if (ext == "REP") continue;
        SCOPED_TRACE(source.filename().string());
        const std::string path = qvxfuzz::CScratch::Get().File(source.filename().string());
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        const std::map<uint32_t, Bytes> before = Records(path);
        {
            std::unique_ptr<CCoordSubset> doc =
                qvxfuzz::OpenDocument(ext, &hub, CFileSpec(CStr::FromUtf8(path)), kAccessExclusive);
            ASSERT_TRUE(doc && doc->IsOpen());
            ASSERT_NE(doc->CreateFile(CFileSpec(), false), 0) << "the save fails";
        }
        const std::map<uint32_t, Bytes> after = Records(path);
        for (const auto& [id, bytes] : before) {
            auto it = after.find(id);
            EXPECT_TRUE(it != after.end() && it->second == bytes)
                << Name(id) << " changed"
                << (it == after.end()
                        ? std::string(" (gone)")
                        : " to \"" + std::string(it->second.begin(), it->second.end()) + "\"");
        }
        for (const auto& [id, bytes] : after)
            EXPECT_EQ(before.count(id), 1u)
                << Name(id) << " appeared: \"" << std::string(bytes.begin(), bytes.end()) << "\"";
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
