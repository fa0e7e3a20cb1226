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
// that could not be read stay unread, never replaced by defaults), and every record of the file
// they do not own is as the input had it.
#include <filesystem>
#include <map>
#include <memory>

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

// The records of the file that the degas control does not own, as they read (empty when the file
// does not open as a subset file).
std::map<uint16_t, Bytes> OtherRecords(const std::string& path) {
    std::map<uint16_t, Bytes> records;
    CFileManager hub{CStr(u"6573")};
    CSubsetFile file(&hub, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenReadOnly);
    if (!file.IsOpen()) return records;
    for (uint16_t id : file.GetSubsetIds()) {
        if (id == kSubsetDirectory || OwnedByDegas(id)) continue;
        qvxfuzz::CRawRecord record(id);
        if (file.ReadFromFile(&record) != 0) records[id] = record.data;
    }
    return records;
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
    const std::map<uint16_t, Bytes> others = OtherRecords(unit->file);

    Bytes first;
    // A run started on the first free port is what the file holds from then on.
    int port = 0;
    {
        NHLV::CDegasSamplesData opened(*unit->config);
        if (!opened.IsOpen()) return 0;
        while (port < NHLV::CDegasSamplesData::kPorts && opened.Port(port).IsOccupied()) ++port;
        if (port < NHLV::CDegasSamplesData::kPorts) {
            CDegasCond cond;
            cond.Description = CStr(u"started");
            char entry[112] = {};
            opened.PreparePort(port, CStr(u"run"), CFileSpec(CStr::FromUtf8(unit->conditions)),
                               cond, CStr(), true, entry);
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
    {
        NHLV::CDegasSamplesData opened(*unit->config);
        if (!opened.IsOpen() || opened.IsDamaged()) return 0;
        first = Written(opened);
    }
    // The file's attributes may be settled by the first save (its origin family); the other
    // records never change.
    std::map<uint16_t, Bytes> saved = OtherRecords(unit->file);
    for (const auto& [id, bytes] : others) {
        auto it = saved.find(id);
        Check(id == kSubsetAttributes || (it != saved.end() && it->second == bytes),
              "a record of the status file that is not the degas control's changed");
    }
    for (int pass = 0; pass < 2; ++pass) {
        Check(OtherRecords(unit->file) == saved,
              "a record of the status file that is not the degas control's changed on a save");
        NHLV::CDegasSamplesData again(*unit->config);
        Check(again.IsOpen() && !again.IsDamaged(), "a saved status file does not read back");
        Check(Written(again) == first, "the degas records change when saved and read again");
    }
    return 0;
}
