/*
 * Runs degas, evacuation and backfill on the six ports of a unit and keeps the degas entries in
 * files, so that a run can be taken up again after the connection or the program has gone.
 * CDegasSystem941 takes free ports, fills the start command at fixed byte offsets and sends it;
 * the unit's port reports then come back through OnPortState, which first records the end and
 * later frees the port. CDegasSamplesData holds each port's sample and conditions, and
 * CQuickStartData supplies the conditions for starts requested at the unit. Port indexes run from
 * 0, the numbers shown to the user from 1.
 */
#include "desktop/prep/halvicon/hlv_degas.h"

#include <filesystem>

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/settings_subset.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/value_formats.h"

namespace {

// The static is made on first use, so it does not depend on the initialization order of other
// globals. It is returned by reference because SetTimeSource assigns to it; while it is empty, Now
// falls back to the system clock.
std::function<int64_t()>& TimeSource() {
    static std::function<int64_t()> source;
    return source;
}

CDateTime AtSeconds(int64_t seconds) {
    CDateTime t;
    t.SetTime(seconds);
    return t;
}

// Copying the bytes avoids writing through a cast pointer into a char buffer, which has no
// guaranteed alignment for a uint32_t. The value goes out in the byte order of the PC.
void PutU32(char* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}
void PutF32(char* at, double v) {
    const auto f = static_cast<float>(v);
    std::memcpy(at, &f, 4);
}
// A count or whole value of the conditions as the unit's u32: negative and not-a-number values
// become 0, values beyond the range the largest u32, never an undefined conversion.
uint32_t ToU32(double v) {
    // The negated test is deliberate: NaN compares false with everything, so v <= 0 would let it
    // through to the cast.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    // The fraction is cut, not rounded: 350.9 becomes 350.
    return static_cast<uint32_t>(v);
}

CStr DegasText(unsigned id) {
    return CStr(LoadFormat(id));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Configuration

CInstConfig941::CInstConfig941(uint16_t unit, CProfileFile& profile,
                               const std::string& programFolder)
    : CInstConfigBase(unit, profile, programFolder, "6573", kHardwareSubfolder, "Halvicon %d",
                      kMenuBase) {}

// The last name must stay the same as the one GetSettingsFileSpec builds, or the settings file
// would be left behind when the files are moved.
std::vector<std::string> CInstConfig941::OwnFileNames() const {
    const std::string serial = GetSerialNumber();
    return {"cal" + serial + ".dat",
            serial + ".sst",
            serial + ".cfg",
            "scheddiagtests" + serial + ".dat",
            "probdiag" + serial + ".dat",
            "info" + serial + ".dat",
            serial + ".log",
            serial + "-records.sst"};
}

// Moves the unit's files from `folder` into its hardware folder and returns how many were moved.
// File system errors arrive in ec instead of as exceptions, so a file that cannot be moved is
// passed over and not counted.
int CInstConfig941::TakeFilesFromFolder(const std::string& folder) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from(folder);
    const fs::path to(GetHardwareDir());
    // A hardware folder that does not exist yet makes equivalent return false, so the move goes on
    // and the folder is created next.
    if (!fs::is_directory(from, ec) || fs::equivalent(from, to, ec)) return 0;
    fs::create_directories(to, ec);
    std::vector<std::string> names = OwnFileNames();
    // The calibrations the unit saved (Save Calibration proposes "<serial>-<date>.CAL") and the
    // backup its last restore left go along: Restore Calibration lists the unit's own folder.
    const std::string serial = GetSerialNumber();
    const auto isSavedCalibration = [&serial](const std::string& name) {
        const std::string prefix = serial + "-";
        // The length test comes first so that the last four characters exist and do not overlap
        // the prefix. For serial "12" the prefix is "12-" and a name needs at least 7 characters:
        // "12-a.cal" passes, as the extension is compared in upper case.
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0)
            return false;
        std::string extension = name.substr(name.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return extension == ".CAL";
    };
    // The names are collected before the first rename, because changing a folder while iterating
    // over it leaves open which entries the iterator still returns.
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == serial + "LAST" || isSavedCalibration(name)) names.push_back(name);
    }
    int moved = 0;
    for (const std::string& name : names) {
        // A file the unit's folder holds already is the one in use: the old one stays.
        if (!fs::is_regular_file(from / name, ec) || fs::exists(to / name, ec)) continue;
        fs::rename(from / name, to / name, ec);
        // A successful rename clears ec, so an error left by the checks before it does not spoil
        // the count.
        if (!ec) ++moved;
    }
    return moved;
}

std::string CInstConfig941::GetSettingsFileSpec() const {
    return GetHardwareDir() + "/" + GetSerialNumber() + "-records.sst";
}

bool CInstConfig941::IsInUse() const {
    return IsBusy() || IsAnyPortInUse();
}

bool CInstConfig941::IsAnyPortInUse() const {
    return std::find(m_InUse.begin(), m_InUse.end(), true) != m_InUse.end();
}

// A port outside 0 to 5 is ignored here and reads as not in use in IsPortInUse, so a caller that
// needs a real port has to check the range itself, as TakePort does.
void CInstConfig941::SetPortInUse(int port) {
    if (port >= 0 && port < 6) m_InUse[static_cast<size_t>(port)] = true;
}
void CInstConfig941::ClearPortInUse(int port) {
    if (port >= 0 && port < 6) m_InUse[static_cast<size_t>(port)] = false;
}
bool CInstConfig941::IsPortInUse(int port) const {
    return port >= 0 && port < 6 && m_InUse[static_cast<size_t>(port)];
}
bool CInstConfig941::HasFreePort() const {
    return std::find(m_InUse.begin(), m_InUse.end(), false) != m_InUse.end();
}

// ---------------------------------------------------------------------------------------------
// Evacuate/backfill conditions

namespace NEvacBackfill {

CCond::CCond()
    : evacRate(DHLEvacRate::Formatter().GetDefault()),
      unrestrictedEvac(DHLUnresEvac::Formatter().GetDefault()),
      vacuumLevel(DVacLevelStd::Formatter().GetDefault()),
      backfillPressure(DMCServoTarget0::Formatter().GetDefault()) {}

// The gas is set here on top of the constructed values. A version 1 record read into such an
// object keeps N2, since ReadData leaves the name alone when the record has none.
void CCond::SetDefaults() {
    *this = CCond();
    gasName = CStr(u"N2");
}

// 33 is the version byte plus four doubles of 8 bytes each; the gas name adds its own stream size.
uint32_t CCond::GetDataSize() const {
    return 33 + static_cast<uint32_t>(gasName.GetStreamSize());
}

namespace {

// The stored values and, from version 2 on, the gas name.
bool ReadStored(CInStream& in, uint8_t version, double (&values)[4], CStr& name) {
    for (double& v : values)
        if (!in.Get(v)) return false;
    if (version >= 2 && !name.Read(in)) return false;
    return in.Ok();
}

}  // namespace

// Reads past one whole record, version byte included. Version 0 or one newer than this class
// writes is refused, because its length is not known and whatever follows could not be found. The
// values are not checked for range, as they are dropped anyway.
bool CCond::Skip(CInStream& in) {
    uint8_t version = 0;
    if (!in.Get(version) || version == 0 || version > CCond().GetVersion()) return false;
    double values[4] = {};
    CStr name;
    return ReadStored(in, version, values, name);
}

// Everything is read into locals and assigned only after all four values have passed, so a refused
// record leaves the object as it was.
uint16_t CCond::ReadData(CInStream& in) {
    double values[4] = {};
    // A record of version 1 has no gas: the name stays as it was.
    CStr name = gasName;
    if (!ReadStored(in, GetVersionByte(), values, name)) return 0;
    // The order must match the order in which WriteData puts the values, since each value is
    // checked against the formatter at the same index.
    const TFormatter<double>* types[4] = {&DHLEvacRate::Formatter(), &DHLUnresEvac::Formatter(),
                                          &DVacLevelStd::Formatter(),
                                          &DMCServoTarget0::Formatter()};
    for (size_t i = 0; i < 4; ++i)
        if (!std::isfinite(values[i]) || !types[i]->IsInRange(values[i])) return 0;
    evacRate = values[0];
    unrestrictedEvac = values[1];
    vacuumLevel = values[2];
    backfillPressure = values[3];
    gasName = name;
    return 1;
}

uint16_t CCond::WriteData(COutStream& out) const {
    for (double v : {evacRate, unrestrictedEvac, vacuumLevel, backfillPressure}) out.PutF64(v);
    gasName.Write(out);
    return 1;
}

}  // namespace NEvacBackfill

namespace NHLV {

// Replaces the clock behind all time stamps of the runs; an empty function brings the system clock
// back.
void SetTimeSource(std::function<int64_t()> source) {
    TimeSource() = std::move(source);
}
int64_t Now() {
    return TimeSource() ? TimeSource()() : static_cast<int64_t>(std::time(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Port entry

CPortState::CPortState(const CFileSpec& file, const CStr& name) : sampleFile(file), portName(name) {
    // An entry started without a name goes by its file name, which is also what the release note
    // shows.
    if (portName.IsEmpty()) portName = sampleFile.GetFileName();
    OpenSample();
}

CPortState::~CPortState() = default;

// Leaves `sample` null when there is no file, the file is not a *.SMP or it does not open. The
// logging and run methods test for that, so a port can run without a sample document.
void CPortState::OpenSample() {
    sample.reset();
    if (sampleFile.IsEmpty() || !sampleFile.MatchesExtension(CStr(u"*.SMP"))) return;
    auto doc =
        std::make_unique<CGasAdsSample>(GetProgramFileManager(), sampleFile, kAccessAnalysisSave);
    if (doc->IsOpen()) sample = std::move(doc);
}

void CPortState::SetDefaults() {
    sample.reset();
    endFlag = 0;
    sampleFile.Clear();
    portName = CStr();
}

uint32_t CPortState::GetDataSize() const {
    return 5 + sampleFile.GetDataSize() + portName.GetStreamSize();
}

// Only a record that cannot be read returns 0. A missing file still returns 1, so that
// CDegasSamplesData goes on to the next port instead of dropping all of them.
uint16_t CPortState::ReadData(CInStream& in) {
    SetDefaults();
    in.Get(endFlag);
    CFileSpec file;
    if (file.ReadData(in) == 0 || !portName.Read(in) || !in.Ok()) {
        SetDefaults();
        return 0;
    }
    if (!file.IsEmpty() && file.FileExists()) {
        sampleFile = file;
        OpenSample();
    } else {
        // The file went while the program was closed: the port is free.
        portName = CStr();
    }
    return 1;
}

// The open document and the `ended` mark are not stored: ReadData opens the sample again from its
// file, and after a restart only endFlag tells of an earlier cancellation.
uint16_t CPortState::WriteData(COutStream& out) const {
    out.PutU32(endFlag);
    sampleFile.WriteData(out);
    portName.Write(out);
    return 1;
}

void CPortState::LogToSample(int64_t seconds, const CStr& text) {
    if (!sample) return;
    sample->AddLogEntry(AtSeconds(seconds), text);
    sample->Create(CFileSpec());
}

void CPortState::AddLogEntry(const CDateTime& time, const CStr& text) {
    if (!sample) return;
    sample->AddLogEntry(time, text);
    sample->Create(CFileSpec());
}

void CPortState::BeginRun(const CStr& text) {
    if (!sample) return;
    // The state is set before the log entry so that the Create in LogToSample covers both. EndRun
    // and LoseRun keep the same order.
    sample->SetSampleState(kStatePrepTaken);
    LogToSample(Now(), text);
}

// Records the outcome even without a sample. endFlag is 0 both for a completed run and for one
// still going, so `ended` is needed to tell them apart. The sample moves on only from
// kStatePrepTaken, which keeps a repeated end report from logging a second entry in it.
void CPortState::EndRun(bool endedWithState2) {
    endFlag = endedWithState2 ? 1 : 0;
    ended = true;
    if (!sample || sample->GetSampleState() != kStatePrepTaken) return;
    sample->SetSampleState(kStatePrepDone);
    LogToSample(Now(), DegasText(endedWithState2 ? CDegasSystem941::kMsgSampleCancelled
                                                 : CDegasSystem941::kMsgSampleComplete));
}

// Returns true only when the sample was really given back; a run that has ended, or a sample in
// another state, stays untouched. ReleasePort picks its message by this result.
bool CPortState::LoseRun(const CStr& text) {
    if (ended || !sample || sample->GetSampleState() != kStatePrepTaken) return false;
    sample->SetSampleState(kStateNoData);
    LogToSample(Now(), text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Degas samples record

CDegasSamplesData::CDegasSamplesData(const CInstConfig941& config)
    : CCoordSubset(GetProgramFileManager(), CFileSpec(CStr::FromUtf8(config.GetStatusFileSpec())),
                   kAccessExclusive, false) {
    // Each port has an entry from the start, also when the file cannot be opened, so code that
    // reaches through portStates needs no null check.
    for (auto& p : portStates) p = std::make_shared<CPortState>();
    if (GetRootFile() != nullptr) {
        Initialize();
        // If the record does not open, the conditions stay null, which is why the loops over them
        // and PreparePort test each pointer.
        if (IsOpen()) {
            // Each reads itself from the file as it is made.
            for (int p = 0; p < kPorts; ++p)
                portConditions[static_cast<size_t>(p)] =
                    std::make_unique<CDegasCond>(this, static_cast<uint16_t>(1386 + p));
        }
        Save();
    }
}

// Conditions missing from the file are no error and keep their present values; conditions that are
// there but cannot be loaded fail the whole load.
uint16_t CDegasSamplesData::LoadFromFile(CSubsetFile* file) {
    if (CCoordSubset::LoadFromFile(file) == 0) return 0;
    for (auto& c : portConditions)
        if (c && file->HasSubset(c->GetSubsetId()) && c->LoadFromFile(file) == 0) return 0;
    return 1;
}

uint16_t CDegasSamplesData::SaveToFile(CSubsetFile* file) {
    // Saving in place differs from saving to another file: damaged parts get their special
    // treatment only in the record's own file, both here and in the loop below.
    const bool own = file && file == GetRootFile();
    // Once a run was started here the port entries are the program's own, also over a record
    // that could not be read.
    if (own && IsDamaged() && m_fStarted) {
        if (!IsOpen() || file->WriteSubset(this) == 0) return 0;
    } else if (CCoordSubset::SaveToFile(file) == 0) {
        return 0;
    }
    for (size_t p = 0; p < portConditions.size(); ++p) {
        CDegasCond* c = portConditions[p].get();
        if (!c) continue;
        if (own && c->IsDamaged()) {
            // Conditions that could not be read stay as they are, unless a run started here
            // replaced them; the other ports are saved all the same.
            if (m_ConditionsStarted[p] && file->WriteSubset(c) == 0) return 0;
            continue;
        }
        if (c->SaveToFile(file) == 0) return 0;
    }
    return 1;
}

CDegasSamplesData::~CDegasSamplesData() = default;

// Entries are replaced, not cleared, so anyone still holding a pointer to an old entry keeps the
// old contents.
void CDegasSamplesData::SetDefaults() {
    for (auto& p : portStates) p = std::make_shared<CPortState>();
    for (auto& c : portConditions)
        if (c) c->SetDefaults();
}

// The 1 is the version byte. The conditions are not counted because they are subsets of their own,
// written separately by SaveToFile.
uint32_t CDegasSamplesData::GetDataSize() const {
    uint32_t size = 1;
    for (const auto& p : portStates) size += p->GetDataSize();
    return size;
}

// The entries vary in size and stand one after another, so after a port that cannot be read the
// start of the next is unknown, and all ports go back to defaults.
uint16_t CDegasSamplesData::ReadData(CInStream& in) {
    for (auto& p : portStates) {
        p = std::make_shared<CPortState>();
        if (p->Read(in) == 0 || !in.Ok()) {
            SetDefaults();
            return 0;
        }
    }
    // The first layout carried the evacuate/backfill conditions after the ports; they are read
    // past and dropped.
    if (GetVersionByte() == 1) {
        if (!NEvacBackfill::CCond::Skip(in)) {
            SetDefaults();
            return 0;
        }
    }
    return 1;
}

uint16_t CDegasSamplesData::WriteData(COutStream& out) const {
    for (const auto& p : portStates)
        if (p->Write(out) == 0) return 0;
    return 1;
}

// The result is that of Create alone; Flush runs in either case.
bool CDegasSamplesData::Save() {
    const bool ok = Create(CFileSpec()) != 0;
    Flush();
    return ok;
}

// Records the start of a port and fills its block of the start command at `entry`, where each
// field is 4 bytes wide. `warned` is passed in and returned so that a command for several ports
// posts at most one note about limited ramp rates.
bool CDegasSamplesData::PreparePort(int port, const CStr& name, const CFileSpec& file,
                                    const CDegasCond& conditions, const CStr& logText, bool warned,
                                    char* entry) {
    // What was started stays with the port's entry in the status file.
    if (CDegasCond* kept = PortConditions(port)) {
        *kept = conditions;
        m_ConditionsStarted[static_cast<size_t>(port)] = true;
    }
    // This mark and the one for the port's conditions have to be set before the Save at the end,
    // as they allow SaveToFile to write over a record that could not be read.
    m_fStarted = true;
    auto state = std::make_shared<CPortState>(file, name);
    portStates.at(static_cast<size_t>(port)) = state;
    // Runs on the new entry, after it has replaced the port's former one: the sample becomes taken
    // and gets its start entry before anything is sent.
    state->BeginRun(logText);

    PutF32(entry + 0, conditions.EvacRampRate.GetValue());
    PutF32(entry + 4, conditions.EvacRate.GetValue());
    PutU32(entry + 8, ToU32(conditions.EvacTargetTemp.GetValue()));
    PutF32(entry + 12, conditions.UnrestrictedEvac.GetValue());
    PutF32(entry + 16, conditions.VacuumLevel.GetValue());
    PutU32(entry + 20, ToU32(conditions.EvacTime.GetValue()));
    const uint16_t rows = conditions.DegasTable ? conditions.DegasTable->GetCount() : 0;
    // The command takes at most five stages: a table of 8 rows sends the first 5, and a missing
    // table sends none.
    const uint16_t stages = std::min<uint16_t>(rows, 5);
    PutU32(entry + 24, stages);
    PutU32(entry + 28, ToU32(conditions.HoldPressure.GetValue()));
    PutU32(entry + 32, conditions.Backfill != 0 ? 1 : 0);
    // Any backfill type other than 1 goes to the unit as 0.
    PutU32(entry + 36, conditions.BackfillType == 1 ? 1 : 0);
    const TFormatter<double>& ramp = DHLRampRate::Formatter();
    for (uint16_t i = 0; i < stages; ++i) {
        const double asked = conditions.GetRampRate(i).GetValue();
        // NaN is no rate at all: it goes to the unit as the slowest rate.
        const double limited = std::isnan(asked)
                                   ? ramp.GetMinimum()
                                   : std::clamp(asked, ramp.GetMinimum(), ramp.GetMaximum());
        // The texts are compared, not the numbers, so a change too small to show in the displayed
        // rate posts no note.
        if (!warned && ramp.FormatEditText(limited) != ramp.FormatEditText(asked)) {
            CLogMessage().PostNoteOnce(
                CStr(LoadFormat(CDegasSystem941::kMsgRampLimited) % ramp.FormatEditText(asked) %
                     ramp.FormatEditText(limited)));
            warned = true;
        }
        // Ramp rates, soak temperatures and soak times are three separate arrays 24 bytes apart,
        // not one block per stage. Stage i = 2 goes to offsets 48, 72 and 96.
        PutF32(entry + 40 + 4 * i, limited);
        PutU32(entry + 64 + 4 * i, ToU32(conditions.GetSoakTemperature(i).GetValue()));
        PutU32(entry + 88 + 4 * i, conditions.GetSoakTime(i).GetValue());
    }
    // The record is saved before StartDegasRun sends the command, so that a run the unit has
    // accepted can be found again after a restart.
    Save();
    return warned;
}

void CDegasSamplesData::ReleasePort(int port, const std::string& unitName) {
    CPortState& state = Port(port);
    if (state.IsOccupied()) {
        // A port freed without a reported end (the unit was lost meanwhile, or cleared the
        // port itself) is never called complete; a sample it was degassing is given back.
        const CStr unit = CStr::FromUtf8(unitName);
        // A cancelled run is left out first, because EndRun has already settled its sample.
        // LoseRun changes the sample as well as answering, so this must come before the message is
        // chosen.
        const bool lost =
            state.endFlag != 1 &&
            state.LoseRun(CStr(LoadFormat(CDegasSystem941::kMsgSampleRunLost) % unit % (port + 1)));
        // The order of the tests matters, since EndRun sets `ended` for cancelled runs too. Code 2
        // and then idle gives cancelled, code 1 and then idle gives complete; idle with no end
        // seen gives lost if a taken sample was given back, otherwise unknown.
        const unsigned id = state.endFlag == 1 ? CDegasSystem941::kMsgReleasedCancelled
                            : state.ended      ? CDegasSystem941::kMsgReleasedComplete
                            : lost             ? CDegasSystem941::kMsgReleasedLost
                                               : CDegasSystem941::kMsgReleasedUnknown;
        const CStr how(LoadFormat(id) % state.portName);
        CLogMessage().PostNote(
            CStr(LoadFormat(CDegasSystem941::kMsgReleased) % unit % (port + 1) % how));
    }
    // `state` refers to the entry replaced here, so everything needed from it has to be read
    // before this line.
    portStates.at(static_cast<size_t>(port)) = std::make_shared<CPortState>();
    Save();
}

// ---------------------------------------------------------------------------------------------
// Quick-start record

CQuickStartData::CQuickStartData(const CInstConfig941& config)
    : CCoordSubset(GetProgramFileManager(),
                   CFileSpec(CStr::FromUtf8(config.GetBoardConfigFileSpec())), kAccessExclusive,
                   false) {
    // Both early returns leave the conditions null; GetCondition then returns null for each port,
    // and a start requested at the unit skips it.
    if (GetRootFile() == nullptr) return;
    Initialize();
    if (!IsOpen()) return;
    // Ports 0 to 5 use the subset ids 1386 to 1391, numbered the same way as the conditions in the
    // degas samples record.
    for (int p = 0; p < 6; ++p) {
        // Each reads itself from the file as it is made.
        m_Conditions[static_cast<size_t>(p)] =
            std::make_unique<CDegasCond>(this, static_cast<uint16_t>(1386 + p));
    }
    Save();
}

CQuickStartData::~CQuickStartData() = default;

void CQuickStartData::SetDefaults() {
    for (auto& c : m_Conditions)
        if (c) c->SetDefaults();
}

uint16_t CQuickStartData::LoadFromFile(CSubsetFile* file) {
    if (CCoordSubset::LoadFromFile(file) == 0) return 0;
    for (auto& c : m_Conditions)
        if (c && file->HasSubset(c->GetSubsetId()) && c->LoadFromFile(file) == 0) return 0;
    return 1;
}

// The first failure ends the save, so the conditions of later ports are not written then.
uint16_t CQuickStartData::SaveToFile(CSubsetFile* file) {
    if (CCoordSubset::SaveToFile(file) == 0) return 0;
    for (auto& c : m_Conditions)
        if (c && c->SaveToFile(file) == 0) return 0;
    return 1;
}

// Returns null for a port out of range as well as for a record that did not open. The record keeps
// ownership of the conditions.
CDegasCond* CQuickStartData::GetCondition(int port) const {
    return port >= 0 && port < 6 ? m_Conditions[static_cast<size_t>(port)].get() : nullptr;
}

bool CQuickStartData::Save() {
    const bool ok = Create(CFileSpec()) != 0;
    Flush();
    return ok;
}

}  // namespace NHLV

// ---------------------------------------------------------------------------------------------
// Degas control

CDegasSystem941::CDegasSystem941(std::shared_ptr<CInstConfig941> config,
                                 std::shared_ptr<CInstrumentHLV> unit,
                                 std::shared_ptr<CInstLog> log)
    : m_pConfig(std::move(config)), m_pUnit(std::move(unit)), m_pLog(std::move(log)) {
    m_pQuickStart = std::make_unique<NHLV::CQuickStartData>(*m_pConfig);
    m_pSamples = std::make_unique<NHLV::CDegasSamplesData>(*m_pConfig);
    // Brings over the evacuate and backfill conditions from the settings file, one record for
    // each. A record that does not fit is skipped without stopping the other.
    for (bool evacuate : {true, false}) {
        std::vector<uint8_t> bytes;
        if (!LoadSettingsSubset(m_pConfig->GetSettingsFileSpec(),
                                evacuate ? kEvacStateRecord : kBackfillStateRecord, bytes))
            continue;
        // The layout of the earlier dialogs: the conditions then exactly six port flags. The
        // functions' own records (their phase after the version) are theirs to read; a record
        // that cannot be read leaves the defaults.
        CInStream in(bytes.data(), bytes.size());
        uint8_t version = 0;
        if (!in.Get(version) || version != 1) continue;
        NEvacBackfill::CCond cond;
        // Six port flags in 12 bytes are 2 bytes each. Any other remainder means the bytes are of
        // another layout, even if the conditions seemed to read well.
        if (cond.Read(in) != 0 && in.Remaining() == 12) EvacBackfillConditions(evacuate) = cond;
    }
    // Runs left from an earlier connection are taken up again: the unit's next report moves
    // them on.
    for (int p = 0; p < NHLV::CDegasSamplesData::kPorts; ++p) {
        if (!m_pSamples->Port(p).IsOccupied()) continue;
        m_pConfig->SetPortInUse(p);
        m_pUnit->OperationSource().SetPortLog(p, m_pSamples->PortRef(p));
        // Each occupied port takes one run-once hold, and m_RunOnceHeld remembers it so that
        // OnPortState or the destructor gives it back just once.
        AcquireRunOnce();
        m_RunOnceHeld[static_cast<size_t>(p)] = true;
    }
    // The sinks are attached last because a source may report as soon as a sink joins, and the
    // handlers need the records and the port marks to be in place.
    CManualHLVSnk::Attach(&m_pUnit->ManualSource());
    COperHLVSnk::Attach(&m_pUnit->OperationSource());
}

CDegasSystem941::~CDegasSystem941() {
    // Detaching comes first so that no report can release a hold while the loop is giving them
    // back.
    CManualHLVSnk::Detach();
    COperHLVSnk::Detach();
    for (bool& held : m_RunOnceHeld) {
        if (held) ReleaseRunOnce();
        held = false;
    }
}

bool CDegasSystem941::CanStart() const {
    // A calibration or a service test holds the whole unit.
    return m_pConfig->HasFreePort() && !m_fBusy && !m_pConfig->IsBusy();
}

// Returns true when the start must be dropped; the user has been told by then, so the caller need
// not show anything.
bool CDegasSystem941::RefuseWhileHeld() const {
    if (!m_pConfig->IsBusy()) return false;
    CLogMessage().ShowWarning(CStr::FromQString(
        QCoreApplication::translate("CDegasSystem941",
                                    "%1 is held by a calibration or a service test: nothing was "
                                    "started. Start again when it has ended.")
            .arg(QString::fromStdString(m_pConfig->GetTitle()))));
    return true;
}

// endCode uses the unit's port codes: 0 words a start, 2 a cancellation and anything else a
// completion. LogStarts passes 0, OnPortState passes 1 or 2.
CStr CDegasSystem941::RunText(ERun run, int port, uint32_t endCode) const {
    const CStr title = CStr::FromUtf8(m_pConfig->GetTitle());
    if (run == ERun::kDegas)
        return CStr(LoadFormat(endCode == 0   ? kMsgStarted
                               : endCode == 2 ? kMsgEndedCancelled
                                              : kMsgEndedComplete) %
                    title % (port + 1));
    const char* text = nullptr;
    switch (run) {
        case ERun::kEvacuation:
            text = endCode == 0   ? "Evacuation started on %1, port %2."
                   : endCode == 2 ? "Evacuation cancelled on %1, port %2."
                                  : "Evacuation complete on %1, port %2.";
            break;
        case ERun::kBackfill:
            text = endCode == 0   ? "Backfill started on %1, port %2."
                   : endCode == 2 ? "Backfill cancelled on %1, port %2."
                                  : "Backfill complete on %1, port %2.";
            break;
        // The kind of run is not known here, for example an evacuation begun before this object
        // was made. Only ends are reported for such a run, so there is no wording for a start.
        default:
            text = endCode == 2 ? "Run cancelled on %1, port %2." : "Run complete on %1, port %2.";
            break;
    }
    return CStr::FromQString(
        QCoreApplication::translate("CDegasSystem941", text).arg(title.ToQString()).arg(port + 1));
}

// Starts a degas on each port that has conditions and is not in use; other ports are passed over
// silently. With namePorts the entries are named by port number, otherwise the empty name makes
// CPortState use the file name.
bool CDegasSystem941::StartDegasRun(const std::array<SPortStart, 6>& ports, bool namePorts) {
    CComHLVOpTypes::SHLVStartDegas command;
    char* body = command.bytes.data();
    uint32_t count = 0;
    bool warned = false;
    for (int port = 0; port < 6; ++port) {
        const SPortStart& start = ports[static_cast<size_t>(port)];
        if (!start.conditions || m_pConfig->IsPortInUse(port)) continue;
        // Entries are packed by count, not by port. Starting ports 1 and 4 puts their numbers at
        // offsets 8 and 12 and their conditions into the first and second entry.
        PutU32(body + 8 + 4 * count, static_cast<uint32_t>(port));
        char* entry = body + CComHLVOpTypes::SHLVStartDegas::kFirstEntry +
                      count * CComHLVOpTypes::SHLVStartDegas::kPortEntry;
        ++count;
        const CStr name = namePorts ? CStr(LoadFormat(kMsgPortName) % (port + 1)) : CStr();
        const CStr logText(LoadFormat(kMsgStarted) % CStr::FromUtf8(m_pConfig->GetTitle()) %
                           (port + 1));
        warned = m_pSamples->PreparePort(port, name, start.file, *start.conditions, logText, warned,
                                         entry);
        TakePort(port);
        m_Runs[static_cast<size_t>(port)] = ERun::kDegas;
        // Name and log are taken from the entry PreparePort has just made; fetched earlier they
        // would belong to the port's previous entry.
        m_pUnit->OperationSource().SetPortName(port, m_pSamples->Port(port).portName);
        m_pUnit->OperationSource().SetPortLog(port, m_pSamples->PortRef(port));
        if (m_pLog) m_pLog->LogAnalysisEvent(AtSeconds(NHLV::Now()), logText);
    }
    // The count stands at the front of the command but is known only after the loop, since ports
    // can be skipped.
    PutU32(body, count);
    const bool sent = m_pUnit->OperationFE() && m_pUnit->OperationFE()->StartDegas(command);
    if (notifyRunStarted) notifyRunStarted();
    return sent;
}

// Marks a port as taken and returns false if it is out of range or in use already. A port named
// twice in a request is therefore taken only once.
bool CDegasSystem941::TakePort(int port) {
    if (port < 0 || port >= 6 || m_pConfig->IsPortInUse(port)) return false;
    const auto i = static_cast<size_t>(port);
    m_pConfig->SetPortInUse(port);
    // Idle reports may already be on their way when a start is sent. OnPortState ignores this many
    // of them, so that they do not free the port again.
    m_StaleIdle[i] = kStaleIdleReports;
    if (!m_RunOnceHeld[i]) {
        AcquireRunOnce();
        m_RunOnceHeld[i] = true;
    }
    return true;
}

// Remembers the kind of run as well as logging it: evacuation and backfill make no entry in the
// samples record, so m_Runs is all that OnPortState has to word their end.
void CDegasSystem941::LogStarts(const std::vector<int>& ports, ERun run) {
    for (int port : ports) {
        m_Runs[static_cast<size_t>(port)] = run;
        if (m_pLog) m_pLog->LogAnalysisEvent(AtSeconds(NHLV::Now()), RunText(run, port, 0));
    }
}

// The command holds the count at offset 0, up to six port numbers from offset 8 to 31 and the
// three conditions from offset 32 on.
bool CDegasSystem941::StartEvacuationRun(const std::vector<int>& ports,
                                         const NEvacBackfill::CCond& cond) {
    CComHLVOpTypes::SHLVStartEvacuation command;
    char* body = command.bytes.data();
    PutF32(body + 32, cond.evacRate);
    PutF32(body + 36, cond.unrestrictedEvac);
    PutF32(body + 40, cond.vacuumLevel);
    uint32_t count = 0;
    std::vector<int> taken;
    for (int port : ports) {
        // The count is tested first so that a port without room in the command is not marked as
        // taken.
        if (count >= 6 || !TakePort(port)) continue;
        PutU32(body + 8 + 4 * count++, static_cast<uint32_t>(port));
        taken.push_back(port);
    }
    PutU32(body, count);
    LogStarts(taken, ERun::kEvacuation);
    const bool sent = m_pUnit->OperationFE() && m_pUnit->OperationFE()->StartEvacuation(command);
    if (notifyRunStarted) notifyRunStarted();
    return sent;
}

// The layout differs from the evacuation command: the pressure is at offset 0 and the count at 4,
// while the port numbers again start at 8.
bool CDegasSystem941::StartBackfillRun(const std::vector<int>& ports,
                                       const NEvacBackfill::CCond& cond) {
    CComHLVOpTypes::SHLVStartBackfill command;
    char* body = command.bytes.data();
    PutF32(body, cond.backfillPressure);
    uint32_t count = 0;
    std::vector<int> taken;
    for (int port : ports) {
        if (count >= 6 || !TakePort(port)) continue;
        PutU32(body + 8 + 4 * count++, static_cast<uint32_t>(port));
        taken.push_back(port);
    }
    PutU32(body + 4, count);
    LogStarts(taken, ERun::kBackfill);
    const bool sent = m_pUnit->OperationFE() && m_pUnit->OperationFE()->StartBackfill(command);
    if (notifyRunStarted) notifyRunStarted();
    return sent;
}

// Only logs the loss. The entries, in-use marks and run-once holds stay as they are, because they
// are released when the unit reports the port idle.
void CDegasSystem941::OnUnitLost() {
    for (int p = 0; p < NHLV::CDegasSamplesData::kPorts; ++p) {
        NHLV::CPortState& state = m_pSamples->Port(p);
        if (!state.IsOccupied()) continue;
        // The unit may still be degassing: the sample stays taken, and the next connection
        // finishes it from the unit's report.
        const CStr text(LoadFormat(kMsgLostPort) % CStr::FromUtf8(m_pConfig->GetTitle()) % (p + 1));
        state.LogToSample(NHLV::Now(), text);
        if (m_pLog) m_pLog->LogAnalysisEvent(AtSeconds(NHLV::Now()), text);
    }
}

// Drives a port through the end of its run. Code 1 (complete) or 2 (cancelled) records the outcome
// and asks the unit to clear the port; a later code 0 (idle) frees it here. Other codes only show
// that the unit has taken up the start.
void CDegasSystem941::OnPortState(int port, uint32_t code, const CStr&) {
    if (port < 0 || port >= 6) return;
    const auto index = static_cast<size_t>(port);
    if (code == 0 && m_StaleIdle[index] > 0) {
        // A report the unit sent before it took the start: the port is not idle.
        --m_StaleIdle[index];
        return;
    }
    // After any report other than idle the start has been seen, so the next idle report is real
    // and must not be ignored.
    if (code != 0) m_StaleIdle[index] = 0;
    if (code == 0) {
        // The release comes first because its message needs the entry. It also runs on idle
        // reports for ports with no run, where nothing is occupied and no note is posted.
        m_pSamples->ReleasePort(port, m_pConfig->GetTitle());
        // Idle can be reported again and again; this test and the hold flag keep the run-once hold
        // from being given back twice.
        if (m_pConfig->IsPortInUse(port)) {
            if (m_RunOnceHeld[index]) ReleaseRunOnce();
            m_RunOnceHeld[index] = false;
            m_pConfig->ClearPortInUse(port);
        }
        m_pUnit->OperationSource().SetPortName(port, CStr());
        m_Runs[index] = ERun::kUnknown;
    } else if (code == 1 || code == 2) {
        NHLV::CPortState& state = m_pSamples->Port(port);
        // A sample bound to the port makes the run a degas, also one left from before.
        const ERun run = state.IsOccupied() ? ERun::kDegas : m_Runs[index];
        state.EndRun(code == 2);
        // The outcome is saved before the unit is told to clear the port, since after that the
        // unit may no longer report how the run ended.
        m_pSamples->Save();
        if (m_pUnit->OperationFE()) m_pUnit->OperationFE()->ClearPort(static_cast<uint32_t>(port));
        if (m_pLog) m_pLog->LogAnalysisEvent(AtSeconds(NHLV::Now()), RunText(run, port, code));
    }
}

// Answers a start requested at the unit itself, using the quick-start conditions of each port.
// Ports that are out of range, occupied, in use or without conditions are left out.
void CDegasSystem941::OnStartRequest(const std::vector<int>& ports) {
    // Told also when a sink joins, with no port asked for: nothing to answer then.
    if (ports.empty()) return;
    std::array<SPortStart, 6> starts;
    bool any = false;
    for (int p : ports) {
        if (p < 0 || p >= 6 || m_pSamples->Port(p).IsOccupied() || m_pConfig->IsPortInUse(p))
            continue;
        const CDegasCond* cond = m_pQuickStart->GetCondition(p);
        if (!cond) continue;
        // The start wants a shared pointer while the quick-start record owns its conditions alone.
        // The copy also keeps the run apart from later edits of the record.
        auto copy = std::make_shared<CDegasCond>();
        *copy = *cond;
        starts[static_cast<size_t>(p)].conditions = copy;
        // Such a run has no sample, so the quick-start record's own file fills the entry. ReadData
        // frees a port whose file is empty or missing, and this one lets the run be found again
        // after a restart.
        starts[static_cast<size_t>(p)].file = m_pQuickStart->GetFileSpec();
        any = true;
    }
    if (any) StartDegasRun(starts, true);
    // The reply goes out even if no port was started, and it names the ports requested, not the
    // ones started.
    m_pUnit->ManualSource().SendRequestReply(true, false, ports);
}

// Cancels only ports with an entry in the samples record, and changes nothing here: the port is
// settled when the unit reports the cancellation and freed when it reports idle. The reply names
// all requested ports.
void CDegasSystem941::OnStopRequest(const std::vector<int>& ports) {
    if (ports.empty()) return;
    for (int p : ports) {
        if (p >= 0 && p < 6 && m_pSamples->Port(p).IsOccupied() && m_pUnit->OperationFE())
            m_pUnit->OperationFE()->CancelPort(static_cast<uint32_t>(p));
    }
    m_pUnit->ManualSource().SendRequestReply(false, true, ports);
}
