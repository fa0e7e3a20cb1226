/*
 * Checks that a subset file's header, directory, blocks and free list agree, and stops at the
 * first contradiction with a text that describes it. The header leads to the directory, and each
 * directory entry to a block header in the file. The byte ranges found on the way gather in one
 * list, which is then sorted to find overlaps and compared with the free extents.
 */
#include "desktop/records/subset_check.h"

#include <algorithm>
#include <vector>

#include "desktop/records/subset_file.h"

namespace {

// A range of the file from start up to but not including end. The file header is entered under id
// 0.
struct SUsed {
    uint64_t start;
    uint64_t end;
    uint16_t id;
};

SSubsetCheckResult Fail(std::string problem) {
    return {false, std::move(problem)};
}

}  // namespace

SSubsetCheckResult CheckSubsetFileConsistency(IRecordFile& file, uint16_t firstTemporaryId) {
    int64_t size = file.Size();
    if (size < 0) return Fail("the file size cannot be read");
    uint8_t raw[SSubsetFileHeader::kSize];
    CInStream hin(raw, sizeof raw);
    SSubsetFileHeader header;
    if (file.ReadAt(0, raw, sizeof raw) != static_cast<int64_t>(sizeof raw) || !header.Read(hin) ||
        !header.IsValid())
        return Fail("the header is short or invalid");
    // The offset is compared as a signed number, so a negative one is refused here, before the
    // casts to unsigned below.
    if (header.dirOffset < static_cast<int32_t>(SSubsetFileHeader::kSize) || header.dirLength <= 0)
        return Fail("the header names no directory");
    CDirectory dir(nullptr, header.IsOlderLayout());
    int32_t error = 0;
    if (!ReadSubsetBlock(kSubsetDirectory, header, {}, &file, &dir, error, nullptr))
        return Fail("the directory the header names is not whole (error " + std::to_string(error) +
                    ")");

    std::vector<SUsed> used;
    used.push_back({0, SSubsetFileHeader::kSize, 0});
    used.push_back({static_cast<uint64_t>(header.dirOffset),
                    static_cast<uint64_t>(header.dirOffset) + SSubsetBlockHeader::kSize +
                        static_cast<uint32_t>(header.dirLength),
                    kSubsetDirectory});
    for (const auto& e : dir.m_data.GetEntries()) {
        uint64_t end = static_cast<uint64_t>(e.offset) + e.length;
        // Entries outside the temporary range do not count their block header in the length, while
        // segments do. At offset 1000 with length 200, a segment ends at 1200 and any other block
        // a header's size later.
        if ((e.id < firstTemporaryId || e.id > kLastTemporaryId)) end += SSubsetBlockHeader::kSize;
        std::string name = "subset " + std::to_string(e.id);
        if (e.offset < SSubsetFileHeader::kSize || end > static_cast<uint64_t>(size) ||
            end < static_cast<uint64_t>(e.offset) + SSubsetBlockHeader::kSize)
            return Fail(name + " does not lie inside the file");
        uint8_t bh[SSubsetBlockHeader::kSize];
        CInStream bin(bh, sizeof bh);
        SSubsetBlockHeader block;
        if (file.ReadAt(e.offset, bh, sizeof bh) != static_cast<int64_t>(sizeof bh) ||
            !block.Read(bin) || block.id != e.id)
            return Fail(name + ": its block header carries another id");
        // StartSegmentAtEnd writes a segment's block header with length 0 and its growth is
        // recorded only in the directory, so the two lengths are compared for other blocks only.
        if ((e.id < firstTemporaryId || e.id > kLastTemporaryId) && block.length != e.length)
            return Fail(name + ": its block header gives another length");
        used.push_back({e.offset, end, e.id});
    }
    std::sort(used.begin(), used.end(),
              [](const SUsed& a, const SUsed& b) { return a.start < b.start; });
    // After sorting by start, comparing neighbours is enough: if each block begins at or after the
    // end of the one before, no two can overlap. Blocks that just touch, such as 100 to 200 and
    // 200 to 300, pass.
    for (size_t i = 1; i < used.size(); ++i)
        if (used[i].start < used[i - 1].end)
            return Fail("blocks " + std::to_string(used[i - 1].id) + " and " +
                        std::to_string(used[i].id) + " overlap");
    if (!header.IsOlderLayout()) {
        // An extent may touch a block without overlapping it: 100 free bytes at 200 end where a
        // block at 300 starts, and the second comparison, 300 < 300, is false.
        for (const auto& x : dir.m_data.GetFreeList().GetExtents())
            for (const auto& u : used)
                if (x.offset < u.end && u.start < static_cast<uint64_t>(x.offset) + x.length)
                    return Fail("free extent at " + std::to_string(x.offset) + " overlaps block " +
                                std::to_string(u.id));
    }
    return {true, {}};
}

SSubsetCheckResult CheckSubsetFileConsistency(const std::string& path, uint16_t firstTemporaryId) {
    int error = 0;
    auto file = GetPosixFileLayer().Open(path, EFileOpen::ReadOnly, error);
    if (!file) return Fail("the file cannot be opened (error " + std::to_string(error) + ")");
    return CheckSubsetFileConsistency(*file, firstTemporaryId);
}
