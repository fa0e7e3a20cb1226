// The degas unit's calibration file ("cal" + serial, beside the unit's other files), as the
// desktop opens it when the unit is configured, and the unit's own calibration record merged
// into it when the two meet.
//
// Input: a flags byte (bit 0: the unit's record replaces the desktop's whole), the unit's 64-byte
// record, then the calibration file.
//
// The record read is what is printed: the report's four sections and the configuration dialog's
// summary lines are made from any values. The record is what a save writes: saved and opened
// again, once and twice, it is the same. A merge is saved with the merged
// record, and merging the same unit record again changes nothing.
#include <filesystem>
#include <memory>

#include "desktop/core/profile.h"
#include "desktop/prep/halvicon/hlv_cal_data.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/records/file_manager.h"
#include "fuzz_support.h"
#include "records_fakes.h"

namespace {

using qvxfuzz::Check;

struct SUnit {
    CFileManager manager{CStr(u"6573")};
    std::unique_ptr<CProfileFile> settings;
    std::shared_ptr<CInstConfig941> config;
    std::string file;

    SUnit() {
        SetProgramFileManager(&manager);
        const std::string folder = qvxfuzz::CScratch::Get().File("program");
        std::filesystem::create_directories(folder);
        settings = std::make_unique<CProfileFile>(CStr::FromUtf8(folder + "/6573.ini"));
        settings->WriteString(CStr(u"Halvicon 3"), CStr(u"Serial"), CStr(u"941-0042"));
        config = std::make_shared<CInstConfig941>(3, *settings, folder);
        std::filesystem::create_directories(config->GetHardwareDir());
        file = config->GetCalibrationFileSpec();
    }
};

// Everything the program prints of the record.
void Print(const CCalData941& data) {
    const std::string sections[] = {data.WriteVacuumGaugeReport(), data.WritePressureOffsetReport(),
                                    data.WritePressureScaleReport(), data.WriteServoValveReport()};
    for (const std::string& s : sections)
        Check(s.size() > 2 && s.compare(s.size() - 2, 2, "\n\n") == 0,
              "a calibration report section does not end with its blank line");
    for (unsigned id = CCalData941::kFieldOffsetDate; id <= CCalData941::kFieldServoDate; ++id)
        (void)data.ConfigFieldText(static_cast<int>(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SUnit* unit = new SUnit();
    qvxfuzz::CQuietSink sink;
    qvxfuzz::CInput in(data, size);
    const bool replaceAll = (in.U8() & 1) != 0;
    SCalRecord941 theirs;
    const std::vector<uint8_t> record = in.Bytes(SCalRecord941::kSize);
    std::copy(record.begin(), record.end(), theirs.bytes.begin());
    const std::vector<uint8_t> file = in.Rest();
    qvxfuzz::WriteFile(unit->file, file.data(), file.size());
    Check(std::filesystem::exists(unit->file), "the input is not in the unit's folder");

    SCalRecord941 read;
    {
        CCalData941 desktop(unit->config);
        Print(desktop);
        if (!desktop.IsOpen()) return 0;
        read = desktop.Record();
        Check(desktop.SaveToUnitFile(), "a calibration file that was opened could not be saved");
    }
    // Saved again (the file's header carries the time of the save) and opened: still the same.
    for (int pass = 0; pass < 2; ++pass) {
        CCalData941 again(unit->config);
        Check(again.IsOpen(), "a saved calibration file does not open");
        Check(again.Record().bytes == read.bytes,
              "a calibration record changes when it is saved and opened again");
        Check(again.SaveToUnitFile(), "a saved calibration file could not be saved again");
    }

    // The unit's record merged in, as on every connection; "now" is a fixed moment.
    const uint32_t now = 1700000000;
    SCalRecord941 merged;
    {
        CCalData941 desktop(unit->config);
        desktop.MergeFromUnit(theirs, replaceAll, now);
        merged = desktop.Record();
        Print(desktop);
    }
    CCalData941 after(unit->config);
    Check(after.Record().bytes == merged.bytes,
          "a merged calibration record is not what was saved");
    const CCalData941::SMerge second = after.MergeFromUnit(theirs, replaceAll, now);
    Check(after.Record().bytes == merged.bytes && !second.tookUnit,
          "merging the same unit record twice changes the calibration");
    return 0;
}
