// The subset file store as it opens a file from disk: header, directory, free list, attributes,
// every subset and every segment read back; then one small write. A damaged file may refuse to
// open or to read, but a write must never grow it far, and a file that opened and took a write
// must open again with the subsets it had.
#include <map>

#include "desktop/records/file_manager.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"
#include "records_fakes.h"

using namespace qvxfuzz;

namespace {

// What every subset reads as (empty for one that does not read).
std::map<uint16_t, std::vector<uint8_t>> ReadAllSubsets(CSubsetFile& file, COwner& owner) {
    std::map<uint16_t, std::vector<uint8_t>> contents;
    for (uint16_t id : file.GetSubsetIds()) {
        if (id == kSubsetDirectory || id == kSubsetAttributes) continue;
        CBlobRecord record(nullptr, id);
        if (id >= file.GetFirstTemporaryId() && id <= kLastTemporaryId) {
            if (ReadRecordFromSegment(file, &owner, id, record)) contents[id] = record.data;
            // The raw segment, piece by piece, to its end.
            auto segment = file.OpenReadSegment(&owner, id, false);
            char buffer[4096];
            for (int i = 0; i < 64 && segment->IsGood(); ++i) {
                uint32_t got = 0;
                segment->Read(buffer, sizeof buffer, &got);
                if (got == 0) break;
            }
        } else if (file.ReadFromFile(&record) != 0) {
            contents[id] = record.data;
        }
    }
    return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQuietSink sink;
    static CMemoryLayer layer;
    CFileManager hub{CStr(u"6573")};
    COwner owner(&hub);
    const std::string path = CScratch::Get().File("fuzz.smp");
    layer.Put(path, data, size);
    const CFileSpec fileSpec(CStr::FromUtf8(path));

    std::map<uint16_t, std::vector<uint8_t>> before;
    bool wrote = false;
    {
        CSubsetFile file(&hub, fileSpec, SHubKey{}, 0);
        if (!file.IsOpen()) return 0;
        file.GetAttributeGroup();
        file.GetAttribute(kAttrFamily);
        for (uint16_t id : file.GetSubsetIds()) file.GetSubsetSize(id);
        before = ReadAllSubsets(file, owner);

        // One small write, as a save of one record makes it.
        CBlobRecord record(nullptr, 500);
        record.data.assign(16, 0x5A);
        wrote = file.WriteSubset(&record) != 0;
        if (wrote) file.Commit();
        wrote = wrote && file.Flush();
    }
    const std::vector<uint8_t>& after = layer.Get(path);
    Check(after.size() <= size + (1u << 20), "a small write grew a damaged file far");
    if (!wrote) return 0;

    CSubsetFile reopened(&hub, fileSpec, SHubKey{}, kOpenReadOnly);
    Check(reopened.IsOpen(), "a file that opened and took a write no longer opens");
    std::map<uint16_t, std::vector<uint8_t>> now = ReadAllSubsets(reopened, owner);
    for (const auto& [id, bytes] : before) {
        if (id == 500) continue;
        auto it = now.find(id);
        Check(it != now.end() && it->second == bytes, "a write lost or changed another subset");
    }
    return 0;
}
