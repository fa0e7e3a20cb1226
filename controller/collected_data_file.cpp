// The collected-data file: the module's data set as a versioned text file in its data folder,
// one file per analysis, named after the sample. A new file is written whole under a hidden
// temporary name, flushed to the storage device and then renamed over its place, so that a power
// failure leaves the old file or the new one and never a part. Reading takes the newest file and
// refuses one that does not read whole: it is kept aside, never overwritten by a later save.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "controller/analysis_directory.h"
#include "controller/analysis_setup.h"
#include "controller/date_and_time.h"
#include "controller/versioned_stream.h"
#include "platform/board/unique_fd.h"

namespace {

constexpr int kCollectedDataFileKind = 1;
// Version 3 added the branch of each point; versions 0 to 2 still read (their branch is
// inferred from the pressures). Version 4 added who started the run and, for a run of the
// desktop program, the constants its start request carried.
constexpr int kCollectedDataVersion = 4;
const char* const kVersionTitle = "Collected Data Version";
// More points than any analysis takes: a count beyond it is damage, not data.
constexpr size_t kMaxPoints = kMaxListCount;

// Hidden names (the temporary file, files kept aside) are never data files.
bool IsDataFileName(const std::string& name) {
    return !name.empty() && name[0] != '.';
}

std::vector<std::string> DataFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (std::string& name : DataFileListing(dir, CalibrationFileNames()))
        if (IsDataFileName(name)) files.push_back(std::move(name));
    return files;
}

std::string TrimTrailingBlanks(const std::string& s) {
    const size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? "" : s.substr(0, last + 1);
}

void WriteHeading(std::ostream& os, const char* heading) {
    os << "# " << heading << "\n\n";
}

// A real of the file, as RealText writes it; ReadStoredReal takes every such text back, also
// "nan" and "inf".
struct SReal {
    double v;
};
std::ostream& operator<<(std::ostream& os, SReal r) {
    return os << RealText(r.v);
}

void WriteList(std::ostream& os, const std::vector<double>& values) {
    os << values.size() << " [ ";
    for (double v : values) os << RealText(v) << ' ';
    os << "]\n";
}

void WriteList(std::ostream& os, const std::vector<uint32_t>& values) {
    os << values.size() << " [ ";
    for (uint32_t v : values) os << v << ' ';
    os << "]\n";
}

// One real as RealText writes it, also "nan", "inf" and "-inf": a reading that was no number
// (a failed gauge, a free space of a zero density) is stored as such, and a data set that holds
// one must read back whole rather than lose every point of the run. Anything else that is not a
// number fails the stream.
bool ReadStoredReal(std::istream& in, double& value) {
    std::string word;
    if (!(in >> word)) return false;
    const char* first = word.data();
    const char* last = first + word.size();
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last) {
        in.setstate(std::ios::failbit);
        return false;
    }
    value = v;
    return true;
}

// "count [ v1 v2 ... ]"; false (the stream failed) where the count, a bracket or a value is
// missing.
bool ReadRealList(std::istream& in, std::vector<double>& values) {
    size_t count = 0;
    if (!(in >> count) || count > kMaxPoints || !CheckCharacter(in, '[')) {
        in.setstate(std::ios::failbit);
        return false;
    }
    values.assign(count, 0.0);
    for (double& v : values)
        if (!ReadStoredReal(in, v)) return false;
    return CheckCharacter(in, ']');
}

bool ReadCountList(std::istream& in, std::vector<uint32_t>& values) {
    size_t count = 0;
    if (!(in >> count) || count > kMaxPoints || !CheckCharacter(in, '[')) return false;
    values.assign(count, 0);
    for (uint32_t& v : values) {
        unsigned long long n = 0;
        if (!(in >> n) || n > std::numeric_limits<uint32_t>::max()) {
            in.setstate(std::ios::failbit);
            return false;
        }
        v = static_cast<uint32_t>(n);
    }
    return CheckCharacter(in, ']');
}

bool ReadWord(std::istream& in, std::string& word) {
    return static_cast<bool>(in >> word);
}

// A real of the sample information: nothing once the stream has failed; one that does not read
// becomes 0 and fails the stream.
void ReadStoredReal(SVersionedIStream& in, double& value) {
    if (!in.Good()) return;
    if (!ReadStoredReal(in.rIn, value)) value = 0.0;
}

// Local time as the file shows it: "hh:mm:ss" and the date in the controller's date form.
void WriteTimeAndDate(std::ostream& os, int64_t when) {
    const time_t t = static_cast<time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    os << CTime(tm.tm_hour, tm.tm_min, tm.tm_sec).GetValueString(true, true) << "\n";
    os << CDate(tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100).GetValueString() << "\n";
}

// A time and date that do not read leave the stamp at 0: the points still count. The file keeps
// two digits of the year: 69 to 99 are the years before 2000 (a controller whose clock was never
// set stamps 1970, and a data set without a stamp writes the day of stamp 0), the others are this
// century's.
int64_t ReadTimeAndDate(const std::string& time, const std::string& date) {
    CTime t(time);
    CDate d(date);
    if (!t.IsValid() || !d.IsValid()) return 0;
    if (d.Year() >= 69) d = CDate(d.Day(), d.Month(), d.Year() - 100);
    return static_cast<int64_t>(DateTimeToTimeT(d, t));
}

bool WriteWhole(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Sets the modification time of the open file past that of every data file in `dir`.
void MakeNewest(int fd, const std::string& dir) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return;
    struct timespec newest = own.st_mtim;
    bool bump = false;
    for (const std::string& name : DataFiles(dir)) {
        struct stat st {};
        if (::lstat((dir + name).c_str(), &st) != 0) continue;
        const struct timespec& t = st.st_mtim;
        if (t.tv_sec > newest.tv_sec ||
            (t.tv_sec == newest.tv_sec && t.tv_nsec >= newest.tv_nsec)) {
            newest = t;
            bump = true;
        }
    }
    if (!bump) return;
    if (++newest.tv_nsec >= 1000000000L) {
        newest.tv_nsec = 0;
        ++newest.tv_sec;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, newest};
    ::futimens(fd, times);
}

}  // namespace

bool RunConstantsInRange(const SSampleInformation& s) {
    return DMolecularArea(s.dMolecularAreaNm2).IsInRange() &&
           DDensityConversion(s.dDensityConversion).IsInRange() &&
           DNonideality(s.dNonidealityPctPerAtm).IsInRange();
}

std::string CollectedDataFilePath(const std::string& dir, const std::string& sampleId) {
    // The sample ID comes from the operator or the link: it names a file in this folder and no
    // other, is never hidden, and never takes a calibration file's name.
    std::string name = TrimSpaces(sampleId);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '-';
    if (!name.empty() && name[0] == '.') name[0] = '_';
    if (name.empty()) name = "untitled";
    const std::set<std::string>& reserved = CalibrationFileNames();
    auto taken = [&](const std::string& candidate) {
        struct stat st {};
        return reserved.count(candidate) != 0 || ::lstat((dir + candidate).c_str(), &st) == 0;
    };
    std::string candidate = name;
    for (int n = 2; taken(candidate); ++n) candidate = name + "-" + std::to_string(n);
    return dir + candidate;
}

std::ostream& operator<<(std::ostream& os, const SSampleInformation& s) {
    WriteHeading(os, "== Sample Information ==");
    os << QuoteText(TrimTrailingBlanks(s.sSampleId)) << "\n";
    os << SReal{s.dMassG} << "\n"
       << SReal{s.dEmptyTubeMassG} << "\n"
       << SReal{s.dTubeAndSampleMassG} << "\n"
       << s.eFreeSpace << "\n"
       << SReal{s.dPoMmHg} << "\n"
       << s.ePoChoice << "\n"
       << SReal{s.dBathTemperatureK} << "\n"
       << SReal{s.dEvacuationRateMmHgPerMin} << "\n"
       << s.iEvacuationTimeS << "\n"
       << s.eAnalysisMode << "\n"
       << s.iEquilibrationTimeS << "\n"
       << s.iScanTimeMin << "\n"
       << s.iSetupGroup << "\n";
    return os << QuoteText(TrimTrailingBlanks(s.sGroupId)) << "\n\n";
}

SVersionedIStream& operator>>(SVersionedIStream& in, SSampleInformation& s) {
    SkipSectionHeading(in);
    ReadQuotedText(in, s.sSampleId);
    // Each reader stores nothing once the stream has failed, so the fields after a value that
    // does not read keep theirs.
    auto choice = [&](int& field) {
        if (!in.Good()) return;
        NNamedValues::EValue v = NNamedValues::EValue(field);
        in >> v;
        field = static_cast<int>(v);
    };
    ReadStoredReal(in, s.dMassG);
    ReadStoredReal(in, s.dEmptyTubeMassG);
    ReadStoredReal(in, s.dTubeAndSampleMassG);
    choice(s.eFreeSpace);
    ReadStoredReal(in, s.dPoMmHg);
    choice(s.ePoChoice);
    ReadStoredReal(in, s.dBathTemperatureK);
    ReadStoredReal(in, s.dEvacuationRateMmHgPerMin);
    ReadInteger(in, s.iEvacuationTimeS);
    choice(s.eAnalysisMode);
    ReadInteger(in, s.iEquilibrationTimeS);
    ReadInteger(in, s.iScanTimeMin);
    choice(s.iSetupGroup);
    ReadQuotedText(in, s.sGroupId);
    return in;
}

std::string CCollectedData::FileText() const {
    std::ostringstream os;
    os << MakeVersionString(kVersionTitle, kCollectedDataVersion) << "\n";
    os << m_sSample;
    WriteHeading(os, "== Header Information ==");
    // One word each: an empty text would shift the values after it.
    os << (m_sModel.empty() ? "-" : m_sModel) << "\n"
       << (m_sSerial.empty() ? "-" : m_sSerial) << "\n"
       << (m_fEnded ? 0 : 1) << "\n";
    WriteTimeAndDate(os, m_lStart);
    WriteTimeAndDate(os, m_lEnd);
    os << SReal{m_dFreeSpace} << "\n\n";
    WriteHeading(os, "== Data ==");
    std::vector<double> pressures, quantities, po, differentials;
    std::vector<uint32_t> elapsed, assignments, branches;
    for (const SDataPoint& p : m_aPoints) {
        pressures.push_back(p.dPressureMmHg);
        quantities.push_back(p.dQuantityCm3Stp);
        elapsed.push_back(p.ulElapsedMs);
        assignments.push_back(p.ulAssignment);
        po.push_back(p.dPoMmHg);
        differentials.push_back(p.dPortDifferential);
        branches.push_back(p.fDesorption ? 1u : 0u);
    }
    WriteList(os, pressures);
    WriteList(os, quantities);
    WriteList(os, elapsed);
    WriteList(os, assignments);
    WriteList(os, po);
    WriteList(os, differentials);
    // 1 marks a desorption point: the bath's Po can rise between the branches, so the first
    // desorption point may lie above the last adsorption point's pressure.
    WriteList(os, branches);
    os << "\n";
    WriteHeading(os, "== Run Origin ==");
    // 1: the desktop program started the run with the molecular area, density conversion and
    // non-ideality that follow; 0: the panel did, with its setup group's. Then what cut the run
    // off before its end (its log code), 0 for none.
    os << (m_sSample.fFromDesktop ? 1 : 0) << "\n"
       << SReal{m_sSample.dMolecularAreaNm2} << "\n"
       << SReal{m_sSample.dDensityConversion} << "\n"
       << SReal{m_sSample.dNonidealityPctPerAtm} << "\n"
       << m_iCutOff << "\n";
    return os.str();
}

bool CCollectedData::Save(bool newFile) {
    m_sLastSaveError.clear();
    const std::string dir = ModuleFolder(m_sModel, m_sSerial, "data");
    std::string path = m_sFile;
    if (newFile || path.empty()) {
        // A rewrite without a file of its own goes to the newest data file, as after a restart.
        const std::vector<std::string> files =
            newFile ? std::vector<std::string>() : DataFiles(dir);
        path = newFile ? CollectedDataFilePath(dir, m_sSample.sSampleId)
                       : (files.empty() ? std::string() : dir + files.front());
    }
    // Rewriting in a folder without data files writes nothing (and is no failure to report);
    // nor does a rewrite after the newest file was refused: the file that is newest now is an
    // older run's.
    if (!newFile && m_sFile.empty() && m_fFileRefused) path.clear();
    if (path.empty()) return false;
    const size_t slash = path.rfind('/');
    const std::string tmp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp";
    bool ok = false;
    {
        qvx::board::CUniqueFd fd(
            ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ok = fd.get() >= 0 && WriteWhole(fd.get(), FileText());
        // The newest data set is the file modified last; two saves within one tick of the
        // file system's clock must still tell which came last.
        if (ok) MakeNewest(fd.get(), dir);
        ok = ok && ::fsync(fd.get()) == 0;
        if (!ok) m_sLastSaveError = std::strerror(errno);
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        m_sLastSaveError = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::remove(tmp.c_str());
        return false;
    }
    // The rename itself reaches the device too: "saved" survives a power cut.
    {
        qvx::board::CUniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0) ::fsync(folder.get());
    }
    m_sFile = path;
    m_fFileRefused = false;
    if (newFile) {
        // The five newest data sets stay; the calibration files and files kept aside are spared.
        const std::vector<std::string> files = DataFiles(dir);
        for (size_t i = 5; i < files.size(); ++i) std::remove((dir + files[i]).c_str());
    }
    return true;
}

bool CCollectedData::ReadFile(std::istream& in, CCollectedData& read) {
    const int version = ReadVersion(in, kVersionTitle);
    SVersionedIStream s(in, version, kCollectedDataFileKind);
    SSampleInformation& info = read.m_sSample;
    s >> info;
    bool ok = s.Good();
    std::string model, serial, inProgress, startTime, startDate, endTime, endDate;
    if (ok) {
        SkipSectionHeading(s);
        ok = ReadWord(in, model) && ReadWord(in, serial) && ReadWord(in, inProgress) &&
             (inProgress == "0" || inProgress == "1") && ReadWord(in, startTime) &&
             ReadWord(in, startDate) && ReadWord(in, endTime) && ReadWord(in, endDate) &&
             ReadStoredReal(in, read.m_dFreeSpace);
    }
    std::vector<double> pressures, quantities, po, differentials;
    std::vector<uint32_t> elapsed, assignments, branches;
    if (ok) {
        SkipSectionHeading(s);
        ok = ReadRealList(in, pressures) && ReadRealList(in, quantities) &&
             ReadCountList(in, elapsed) && ReadCountList(in, assignments) && ReadRealList(in, po);
    }
    // Version 2 added the port differential pressures; older files have none (zeros).
    if (ok && version > 1) ok = ReadRealList(in, differentials);
    if (ok && version <= 1) differentials.assign(pressures.size(), 0.0);
    if (ok && version > 2) ok = ReadCountList(in, branches);
    // Older files say nothing of the run's origin: a panel run, with its group's constants.
    info.fFromDesktop = false;
    read.m_iCutOff = 0;
    if (ok && version > 3) {
        SkipSectionHeading(s);
        std::string origin;
        int cutOff = 0;
        ok = ReadWord(in, origin) && (origin == "0" || origin == "1") &&
             ReadStoredReal(in, info.dMolecularAreaNm2) &&
             ReadStoredReal(in, info.dDensityConversion) &&
             ReadStoredReal(in, info.dNonidealityPctPerAtm) && static_cast<bool>(in >> cutOff) &&
             cutOff >= 0;
        // The run's own constants reduce its data after a restart: one outside the range a
        // start request may carry (no number, a negative or zero area) is damage, refused as
        // every other value of the file that does not read.
        ok = ok && RunConstantsInRange(info);
        info.fFromDesktop = ok && origin == "1";
        if (ok) read.m_iCutOff = cutOff;
    }
    const size_t n = pressures.size();
    ok = ok && quantities.size() == n && elapsed.size() == n && assignments.size() == n &&
         po.size() == n && differentials.size() == n && (version <= 2 || branches.size() == n);
    for (uint32_t b : branches) ok = ok && b <= 1;
    if (!ok) return false;
    // The file keeps no trailing blanks of the texts (they mean nothing): a file that has them
    // reads as its next save will write it.
    info.sSampleId = TrimTrailingBlanks(info.sSampleId);
    info.sGroupId = TrimTrailingBlanks(info.sGroupId);
    read.m_fEnded = inProgress == "0";
    read.m_lStart = ReadTimeAndDate(startTime, startDate);
    read.m_lEnd = ReadTimeAndDate(endTime, endDate);
    // Files before version 3 do not store the branch: the points after the one of highest
    // pressure (the earlier of equals) are the desorption branch.
    size_t top = 0;
    for (size_t i = 1; i < n; ++i)
        if (pressures[i] > pressures[top]) top = i;
    read.m_aPoints.clear();
    for (size_t i = 0; i < n; ++i) {
        SDataPoint p;
        p.dPressureMmHg = pressures[i];
        p.dQuantityCm3Stp = quantities[i];
        p.ulElapsedMs = elapsed[i];
        p.ulAssignment = assignments[i];
        p.dPoMmHg = po[i];
        p.dPortDifferential = differentials[i];
        p.fDesorption = version > 2 ? branches[i] == 1 : i > top;
        read.m_aPoints.push_back(p);
    }
    return true;
}

// The data files of the form before the versioned one: labelled header lines and one line per
// point with its branch letter.
bool CCollectedData::ReadLabelledFile(std::istream& in, CCollectedData& read) {
    auto labelled = [&](const char* label, std::string& value) {
        std::string line;
        if (!std::getline(in, line) || line.rfind(label, 0) != 0) return false;
        value = line.substr(std::strlen(label));
        return true;
    };
    auto number = [&](const char* label, double& value) {
        std::string text;
        if (!labelled(label, text)) return false;
        std::istringstream is(text);
        double v = 0.0;
        if (!(is >> v) || !std::isfinite(v)) return false;
        value = v;
        return true;
    };
    std::string serial, status, count;
    bool ok = labelled("Sample ID: ", read.m_sSample.sSampleId) && labelled("Serial: ", serial) &&
              number("Mass (g): ", read.m_sSample.dMassG) &&
              number("Po (mmHg): ", read.m_sSample.dPoMmHg) &&
              number("Free space (cm3 STP/mmHg): ", read.m_dFreeSpace) &&
              labelled("Status: ", status) && (status == "complete" || status == "running") &&
              labelled("Points: ", count);
    size_t points = 0;
    if (ok) {
        std::istringstream is(count);
        ok = (is >> points) && points <= kMaxPoints;
    }
    for (size_t i = 0; ok && i < points; ++i) {
        std::string line;
        ok = static_cast<bool>(std::getline(in, line));
        if (!ok) break;
        std::istringstream ls(line);
        char branch = 0;
        SDataPoint p;
        ok = (ls >> branch >> p.dPressureMmHg >> p.dQuantityCm3Stp >> p.dPoMmHg >>
              p.dPortDifferential >> p.ulElapsedMs >> p.ulAssignment) &&
             (branch == 'A' || branch == 'D') && std::isfinite(p.dPressureMmHg) &&
             std::isfinite(p.dQuantityCm3Stp) && std::isfinite(p.dPoMmHg);
        p.fDesorption = branch == 'D';
        read.m_aPoints.push_back(p);
    }
    read.m_sSample.sSampleId = TrimTrailingBlanks(read.m_sSample.sSampleId);
    if (ok) read.m_fEnded = status == "complete";
    return ok;
}

bool CCollectedData::Load() {
    // Without a serial number the module has no data folder of its own to read.
    if (m_sSerial.empty()) return true;
    const std::string dir = ModuleFolder(m_sModel, m_sSerial, "data");
    const std::vector<std::string> files = DataFiles(dir);
    if (files.empty()) {
        // Nothing stored (or the storage was just cleared): no points, and no file that a later
        // save would bring back.
        m_aPoints.clear();
        m_sFile.clear();
        m_fEnded = false;
        m_dFreeSpace = 0.0;
        return true;
    }
    const std::string path = dir + files.front();
    std::ifstream in(path, std::ios::binary);
    CCollectedData read(m_sModel, m_sSerial);
    read.m_sSample = m_sSample;
    std::string first;
    const bool opened = in.is_open() && static_cast<bool>(std::getline(in, first));
    in.clear();
    in.seekg(0);
    const bool ok = opened && (first.rfind("Sample ID: ", 0) == 0 ? ReadLabelledFile(in, read)
                                                                  : ReadFile(in, read));
    if (!ok) {
        // The bytes may still mean something to somebody: aside, hidden from the listing, not
        // overwritten, not deleted.
        const std::string aside = dir + "." + files.front() + ".damaged";
        std::rename(path.c_str(), aside.c_str());
        m_aPoints.clear();
        m_sFile.clear();
        m_fFileRefused = true;
        m_fEnded = false;
        m_dFreeSpace = 0.0;
        return false;
    }
    m_sSample = read.m_sSample;
    m_aPoints = std::move(read.m_aPoints);
    m_dFreeSpace = read.m_dFreeSpace;
    m_fEnded = read.m_fEnded;
    m_iCutOff = read.m_iCutOff;
    m_lStart = read.m_lStart;
    m_lEnd = read.m_lEnd;
    m_sFile = path;
    return true;
}
