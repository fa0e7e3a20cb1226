// The degas unit's status file ("<serial>.sst" beside the unit's other files), as the degas
// control opens it when the unit connects: the degas samples record (which file runs on which
// port) and the conditions last started on each port, among whatever other records the file
// holds.
//
// Input: the status file.
//
// A run started on a free port is in the file from then on, with its conditions, also where
// the file held records that could not be read. Opening the file saves the degas records once
// (a port whose file is gone is freed then). From there on what is read is what is written:
// opened and saved again, the degas records are the same, byte for byte (a port's conditions
// that could not be read stay unread, never replaced by defaults). Nothing of the file that they
// do not own changes, compared save by save, also while the degas control holds the file open
// and saves it run after run: no entry comes, goes or moves, no byte of its block changes, and
// no attribute but the family ones, which the first save may settle. A block that named more
// than the file held may be written until the file holds all of it, and is kept from then on.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/degas_cond.h"
#include "documents.h"
#include "fuzz_support.h"
#include "records_fakes.h"

namespace {

using qvxfuzz::Check;
using Bytes = std::vector<uint8_t>;

struct SUnit {
    CFileManager manager{CStr(u"6573")};
    std::unique_ptr<CProfileFile> settings;
    std::shared_ptr<CInstConfig941> config;
    std::string file;
    std::string conditions;

    SUnit() {
        SetProgramFileManager(&manager);
        const std::string folder = qvxfuzz::CScratch::Get().File("program");
        std::filesystem::create_directories(folder);
        settings = std::make_unique<CProfileFile>(CStr::FromUtf8(folder + "/6573.ini"));
        settings->WriteString(CStr(u"Halvicon 2"), CStr(u"Serial"), CStr(u"941-0077"));
        config = std::make_shared<CInstConfig941>(2, *settings, folder);
        std::filesystem::create_directories(config->GetHardwareDir());
        file = config->GetStatusFileSpec();
        conditions = config->GetHardwareDir() + "/bake.DEG";
        qvxfuzz::WriteFile(conditions, "", 0);
    }
};

bool OwnedByDegas(uint16_t id) {
    return id >= NHLV::CDegasSamplesData::kSubsetId && id <= NHLV::CDegasSamplesData::kSubsetId + 6;
}

// What the file holds that the degas control does not own: each such directory entry with the
// bytes of the block it names (as far as the file reaches), and the records that read.
struct SOthers {
    struct SEntry {
        SDirectoryEntry entry;
        Bytes bytes;
    };
    std::vector<SEntry> entries;
    std::map<uint16_t, Bytes> records;
    // Ids whose block reached past the end of the file: the file may grow over it once.
    std::set<uint16_t> pastTheEnd;
    // The file's attributes as they read.
    CFAttrGroup attributes;
};

// The attributes but the family and the origin family, which the first save may settle.
std::map<uint16_t, std::u16string> Unsettled(const CFAttrGroup& group) {
    std::map<uint16_t, std::u16string> attributes;
    for (size_t i = 0; i < group.GetCount(); ++i)
        if (group.GetNumberAt(i) != kAttrFamily && group.GetNumberAt(i) != kAttrOriginFamily)
            attributes[group.GetNumberAt(i)] = group.GetValueAt(i).Text();
    return attributes;
}

// The entries of `others` (all but the attributes record's unless `attributes`).
std::vector<const SOthers::SEntry*> EntriesOf(const SOthers& others, bool attributes) {
    std::vector<const SOthers::SEntry*> entries;
    for (const auto& e : others.entries)
        if (e.entry.id != kSubsetAttributes || attributes) entries.push_back(&e);
    return entries;
}

// Whether a byte that both hold of a block changed (`pastTheEnd`: also of a block that reached
// past the end of the file in `before`).
bool BytesChanged(const SOthers& before, const SOthers& after, bool attributes, bool pastTheEnd) {
    const auto a = EntriesOf(before, attributes), b = EntriesOf(after, attributes);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (!pastTheEnd && before.pastTheEnd.count(a[i]->entry.id)) continue;
        const size_t common = std::min(a[i]->bytes.size(), b[i]->bytes.size());
        if (!std::equal(a[i]->bytes.begin(), a[i]->bytes.begin() + common, b[i]->bytes.begin()))
            return true;
    }
    return false;
}

// Whether a save changed what the file holds for others: a record that read changed or no
// longer reads, a record that did not read now does (unless the file grew over its block), an
// entry came, went or moved, a byte of a block changed (`attributes`: the attributes record
// counts too), or an attribute other than the family ones changed. The bytes that a block named
// beyond the end of the file may be written until the file holds the whole block; those that the
// file held as it came never change.
const char* OthersChanged(const SOthers& input, const SOthers& before, const SOthers& after,
                          bool attributes) {
    for (const auto& [id, bytes] : before.records) {
        if (id == kSubsetAttributes && !attributes) continue;
        auto it = after.records.find(id);
        if (it == after.records.end())
            return "a record that is not the degas control's no longer reads";
        if (it->second != bytes) return "a record that is not the degas control's changed";
    }
    for (const auto& [id, bytes] : after.records)
        if ((id != kSubsetAttributes || attributes) && !before.records.count(id) &&
            !before.pastTheEnd.count(id))
            return "a record that is not the degas control's and did not read now reads";
    const auto a = EntriesOf(before, attributes), b = EntriesOf(after, attributes);
    if (a.size() != b.size()) return "an entry that is not the degas control's came or went";
    for (size_t i = 0; i < a.size(); ++i) {
        const SDirectoryEntry& x = a[i]->entry;
        const SDirectoryEntry& y = b[i]->entry;
        if (x.id != y.id || x.offset != y.offset || x.length != y.length)
            return "an entry that is not the degas control's moved";
    }
    if (BytesChanged(before, after, attributes, false) || BytesChanged(input, after, false, true))
        return "a byte of a block that is not the degas control's changed";
    if (Unsettled(before.attributes) != Unsettled(after.attributes))
        return "an attribute of the file other than its family changed";
    return nullptr;
}

// What the file holds for others (nothing when it does not open as a subset file).
SOthers Others(const std::string& path) {
    SOthers others;
    const Bytes raw = qvxfuzz::ReadFile(path);
    CFileManager hub{CStr(u"6573")};
    CSubsetFile file(&hub, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenReadOnly);
    if (!file.IsOpen() || !file.GetDirectoryData()) return others;
    for (const SDirectoryEntry& e : file.GetDirectoryData()->GetEntries()) {
        if (e.id == kSubsetDirectory || OwnedByDegas(e.id)) continue;
        // A record's block is its header and its data; a segment's length counts its header.
        uint64_t end = uint64_t{e.offset} + e.length;
        if (e.id < file.GetFirstTemporaryId()) end += SSubsetBlockHeader::kSize;
        if (end > raw.size()) others.pastTheEnd.insert(e.id);
        end = std::min<uint64_t>(end, raw.size());
        // The file header is rewritten by every save: a block there never reads.
        const uint64_t start = std::max<uint64_t>(e.offset, SSubsetFileHeader::kSize);
        SOthers::SEntry entry{e, {}};
        if (start < end)
            entry.bytes.assign(raw.begin() + static_cast<std::ptrdiff_t>(start),
                               raw.begin() + static_cast<std::ptrdiff_t>(end));
        others.entries.push_back(std::move(entry));
    }
    for (uint16_t id : file.GetSubsetIds()) {
        if (id == kSubsetDirectory || OwnedByDegas(id)) continue;
        // Ids from the first temporary one on are segments, whose length counts their block
        // header: their bytes are compared as the blocks above, never read as records (a record
        // of such an id would reach 18 bytes past the block the file counts).
        if (id >= file.GetFirstTemporaryId()) continue;
        qvxfuzz::CRawRecord record(id);
        if (file.ReadFromFile(&record) != 0) others.records[id] = record.data;
    }
    others.attributes = file.GetAttributeGroup();
    return others;
}

// The degas records as they write: the samples record, then each port's conditions; a port's
// conditions that could not be read from the file (kept there as they are, never written over)
// show as their port's number.
Bytes Written(NHLV::CDegasSamplesData& data) {
    COutStream out(data.GetDataSize());
    Check(data.Write(out) != 0, "the degas samples record does not write");
    Check(out.Size() == data.GetDataSize(),
          "the degas samples record's size is not what it writes");
    for (int p = 0; p < NHLV::CDegasSamplesData::kPorts; ++p) {
        CDegasCond* cond = data.PortConditions(p);
        Check(cond != nullptr, "a port of an open status file has no conditions");
        if (cond->IsDamaged())
            out.PutU8(static_cast<uint8_t>(p));
        else
            cond->Write(out);
    }
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SUnit* unit = new SUnit();
    qvxfuzz::CQuietSink sink;
    std::filesystem::remove(unit->file);
    qvxfuzz::WriteFile(unit->file, data, size);
    const SOthers input = Others(unit->file);
    SOthers others = input;

    // The file's attributes may be settled by the first save (its origin family); nothing else
    // that is not the degas control's ever changes, from one save to the next either, also while
    // the degas control holds the file open from save to save.
    bool settled = false;
    auto saved = [&] {
        SOthers now = Others(unit->file);
        if (const char* change = OthersChanged(input, others, now, settled)) qvxfuzz::Fail(change);
        others = std::move(now);
        settled = true;
    };
    // A run started on the first free port is what the file holds from then on.
    int port = 0;
    {
        NHLV::CDegasSamplesData opened(*unit->config);
        if (!opened.IsOpen()) return 0;
        saved();
        while (port < NHLV::CDegasSamplesData::kPorts && opened.Port(port).IsOccupied()) ++port;
        if (port < NHLV::CDegasSamplesData::kPorts) {
            CDegasCond cond;
            cond.Description = CStr(u"started");
            char entry[112] = {};
            for (int run = 0; run < 2; ++run) {
                if (run > 0) {
                    opened.ReleasePort(port, "unit");
                    saved();
                }
                opened.PreparePort(port, CStr(u"run"), CFileSpec(CStr::FromUtf8(unit->conditions)),
                                   cond, CStr(), true, entry);
                saved();
            }
        }
    }
    if (port < NHLV::CDegasSamplesData::kPorts) {
        NHLV::CDegasSamplesData reopened(*unit->config);
        Check(reopened.IsOpen() && reopened.Port(port).IsOccupied() &&
                  reopened.Port(port).portName.ToUtf8() == "run",
              "a run started on a port is not in the status file");
        Check(reopened.PortConditions(port) && !reopened.PortConditions(port)->IsDamaged() &&
                  reopened.PortConditions(port)->Description.ToUtf8() == "started",
              "the conditions started on a port are not in the status file");
    }
    Bytes first;
    for (int pass = 0; pass < 4; ++pass) {
        saved();
        NHLV::CDegasSamplesData again(*unit->config);
        if (pass == 0) {
            if (!again.IsOpen() || again.IsDamaged()) return 0;
            first = Written(again);
            continue;
        }
        Check(again.IsOpen() && !again.IsDamaged(), "a saved status file does not read back");
        Check(Written(again) == first, "the degas records change when saved and read again");
    }
    saved();
    return 0;
}
