#include "desktop/viewer/compound_file.h"

#include <algorithm>

#include "linklib/bytestream.h"

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kEntriesPerFatSector = kCompoundSectorSize / 4;
// A sector of the extended table lists this many allocation-table sectors, then the next one.
constexpr size_t kEntriesPerDifatSector = kEntriesPerFatSector - 1;
// The header itself lists the first 109 allocation-table sectors.
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kDirectoryEntrySize = 128;

enum : uint8_t { kEntryUnused = 0, kEntryStream = 2, kEntryRoot = 5 };
enum : uint8_t { kRed = 0, kBlack = 1 };

size_t SectorsFor(size_t bytes, size_t per) {
    return (bytes + per - 1) / per;
}

void PutDirectoryEntry(qvx::CByteWriter& w, std::u16string_view name, uint8_t type, uint32_t child,
                       uint32_t start, uint32_t size) {
    const size_t at = w.Size();
    for (char16_t c : name) w.PutU16(c);
    // The name ends in a zero character, counted in its length in bytes.
    if (type != kEntryUnused) w.PutU16(0);
    const size_t nameBytes = w.Size() - at;
    w.PutZeros(64 - nameBytes);
    w.PutU16(static_cast<uint16_t>(nameBytes));
    w.PutU8(type);
    w.PutU8(type == kEntryUnused ? kRed : kBlack);
    w.PutU32(kCompoundNoEntry);  // left sibling
    w.PutU32(kCompoundNoEntry);  // right sibling
    w.PutU32(child);
    w.PutZeros(16);  // class id
    w.PutU32(0);     // state bits
    w.PutZeros(16);  // creation and modification times: not kept
    w.PutU32(start);
    w.PutU32(size);
    w.PutU32(0);  // high half of the size, always 0 with 512-byte sectors
}

}  // namespace

std::vector<uint8_t> CompoundFileWithStream(std::u16string_view streamName,
                                            std::vector<uint8_t> stream) {
    if (streamName.empty() || streamName.size() > kCompoundMaxNameLength) return {};
    if (stream.size() < kCompoundMiniStreamCutoff) stream.resize(kCompoundMiniStreamCutoff, 0);
    // The sizes are 32-bit, and so are the sector numbers of the whole file.
    if (stream.size() > 0xF0000000u) return {};

    // Layout: the stream's sectors, one directory sector, the allocation table's sectors, and the
    // extended table's sectors when the header cannot list all of the allocation table's.
    const size_t streamSectors = SectorsFor(stream.size(), kCompoundSectorSize);
    const size_t directorySectors = 1;
    size_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        const size_t total = streamSectors + directorySectors + fatSectors + difatSectors;
        const size_t fat = SectorsFor(total, kEntriesPerFatSector);
        const size_t difat = fat > kHeaderDifatEntries
                                 ? SectorsFor(fat - kHeaderDifatEntries, kEntriesPerDifatSector)
                                 : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = std::max(fat, fatSectors);
        difatSectors = std::max(difat, difatSectors);
    }
    const auto directoryStart = static_cast<uint32_t>(streamSectors);
    const auto fatStart = static_cast<uint32_t>(directoryStart + directorySectors);
    const auto difatStart = static_cast<uint32_t>(fatStart + fatSectors);

    std::vector<uint32_t> fat(fatSectors * kEntriesPerFatSector, kCompoundFreeSector);
    for (size_t i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? static_cast<uint32_t>(i + 1) : kCompoundEndOfChain;
    fat[directoryStart] = kCompoundEndOfChain;
    for (size_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kCompoundFatSector;
    for (size_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kCompoundDifatSector;

    const size_t totalSectors = difatStart + difatSectors;
    qvx::CByteWriter w((totalSectors + 1) * kCompoundSectorSize);

    // Header: version 3 (512-byte sectors), little-endian, 64-byte mini sectors.
    w.PutBytes(kSignature, sizeof kSignature);
    w.PutZeros(16);    // class id
    w.PutU16(0x003E);  // minor version
    w.PutU16(0x0003);  // major version
    w.PutU16(0xFFFE);  // byte order mark
    w.PutU16(9);       // sector size 2^9
    w.PutU16(6);       // mini sector size 2^6
    w.PutZeros(6);     // reserved
    w.PutU32(0);       // directory sectors: not counted in version 3
    w.PutU32(static_cast<uint32_t>(fatSectors));
    w.PutU32(directoryStart);
    w.PutU32(0);  // transaction signature
    w.PutU32(kCompoundMiniStreamCutoff);
    w.PutU32(kCompoundEndOfChain);  // no mini allocation table
    w.PutU32(0);
    w.PutU32(difatSectors ? difatStart : kCompoundEndOfChain);
    w.PutU32(static_cast<uint32_t>(difatSectors));
    for (size_t i = 0; i < kHeaderDifatEntries; ++i)
        w.PutU32(i < fatSectors ? static_cast<uint32_t>(fatStart + i) : kCompoundFreeSector);

    w.PutBytes(stream.data(), stream.size());
    w.PutZeros(streamSectors * kCompoundSectorSize - stream.size());

    // Root entry with the one stream as its only child; no mini stream.
    PutDirectoryEntry(w, u"Root Entry", kEntryRoot, 1, kCompoundEndOfChain, 0);
    PutDirectoryEntry(w, streamName, kEntryStream, kCompoundNoEntry, 0,
                      static_cast<uint32_t>(stream.size()));
    for (size_t i = 2; i < kCompoundSectorSize / kDirectoryEntrySize; ++i)
        PutDirectoryEntry(w, u"", kEntryUnused, kCompoundNoEntry, 0, 0);

    for (uint32_t entry : fat) w.PutU32(entry);

    for (size_t d = 0; d < difatSectors; ++d) {
        for (size_t i = 0; i < kEntriesPerDifatSector; ++i) {
            const size_t k = kHeaderDifatEntries + d * kEntriesPerDifatSector + i;
            w.PutU32(k < fatSectors ? static_cast<uint32_t>(fatStart + k) : kCompoundFreeSector);
        }
        w.PutU32(d + 1 < difatSectors ? static_cast<uint32_t>(difatStart + d + 1)
                                      : kCompoundEndOfChain);
    }
    return w.Take();
}
