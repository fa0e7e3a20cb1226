/*
 * Keeps, for each port, a file specification and, once opened, the sample document behind it, in
 * vectors that share the port number as index. A port is filled from a user's file, from a method,
 * or by reading saved specifications and then loading them; a successful fill by either route ends
 * in SetSample, which brings specification and sample into step and updates the shared any-sample
 * flag. ClearSample only lets go of the document, so the file name is still there for the steps
 * after it. A mark per port records that the list made the file, and without it no file is
 * deleted.
 */
#include "desktop/sample/analysis_samples.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"

namespace {

constexpr unsigned kWarnFileInOtherPort = 2604;
constexpr unsigned kWarnStateRefused = 1518;
constexpr unsigned kWarnFolderMissing = 2646;
constexpr unsigned kNoteNotOpened = 1397;
constexpr unsigned kNoteStoredFileMissing = 3147;
constexpr size_t kShortPath = 54;

// Only the first %s is replaced; a text without one gets the value at its end. "Not found: %s" and
// "Not found:" both give "Not found: a.smp" for a.smp.
CStr WithText(unsigned id, const CStr& value) {
    std::u16string t = StringTable::Visible(id).Text();
    const size_t at = t.find(u"%s");
    if (at != std::u16string::npos)
        t.replace(at, 2, value.Text());
    else
        t += (t.empty() ? u"" : u" ") + value.Text();
    return CStr(std::move(t));
}

// Keeps the end of a long path, where the file name is. A path of 60 characters loses its first 9:
// the last 51 and three dots make 54 again.
CStr Shortened(const CStr& path) {
    const std::u16string& t = path.Text();
    if (t.size() <= kShortPath) return path;
    return CStr(u"..." + t.substr(t.size() - (kShortPath - 3)));
}

// Reads the state from the file's attributes, without opening the whole sample. Attributes that
// are not loaded or an empty value count as no data; text that is not a decimal number gives 0.
uint16_t StoredState(const CFileSpec& fileSpec) {
    SSubsetFileAttributes attrs(fileSpec);
    const std::string text = attrs.m_loaded ? attrs.m_group.GetAttribute(3).ToUtf8() : "";
    if (text.empty()) return kStateNoData;
    return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

CAnalysisSamplesData::CAnalysisSamplesData(uint16_t subsetId, uint32_t portCount,
                                           uint32_t stateMask, int32_t selectorMode,
                                           CFileManager* manager)
    : m_subsetId(subsetId),
      m_stateMask(stateMask),
      m_selectorMode(selectorMode),
      m_manager(manager),
      m_specs(portCount),
      m_samples(portCount),
      m_states(portCount, 0),
      m_flags(portCount, 0),
      m_created(portCount, false),
      m_singlePort(portCount == 1) {
    CAnalysisSamplesData::SetDefaults();
}

CAnalysisSamplesData::~CAnalysisSamplesData() = default;

// The manager given at construction wins over the program's own. The result can still be null, so
// callers test it before making a sample.
CFileManager* CAnalysisSamplesData::Manager() const {
    return m_manager ? m_manager : GetProgramFileManager();
}

// Empties the values but keeps the vectors' lengths, so the port count fixed at construction
// survives a reset.
void CAnalysisSamplesData::SetDefaults() {
    ClearAllSamples();
    for (auto& s : m_specs) s.Clear();
    for (auto& s : m_samples) s.reset();
    std::fill(m_states.begin(), m_states.end(), 0);
    std::fill(m_flags.begin(), m_flags.end(), 0);
    std::fill(m_created.begin(), m_created.end(), false);
    m_anySample = 0;
}

uint32_t CAnalysisSamplesData::GetDataSize() const {
    uint32_t size = 4;
    for (const auto& s : m_specs) size += s.GetDataSize();
    return size;
}

// The number of ports is not written, so the record can only be read back by a list built with the
// same port count.
uint16_t CAnalysisSamplesData::WriteData(COutStream& out) const {
    out.PutU8(1);
    out.PutU16(m_anySample);
    for (const auto& s : m_specs)
        if (!s.Write(out)) return 0;
    return 1;
}

// Restores specifications only; the samples are opened later through LoadSample. A failure part
// way leaves the ports already read as they are.
uint16_t CAnalysisSamplesData::ReadData(CInStream& in) {
    uint8_t inner = 0;
    in.Get(inner);
    if (!in.Ok() || inner != 1) return 0;
    in.Get(m_anySample);
    for (uint32_t n = 0; n < GetPortCount(); ++n) {
        CFileSpec& fileSpec = m_specs[n];
        if (!fileSpec.Read(in)) return 0;
        // Who made a file is not part of the record, so after reading, every file counts as the
        // user's and is not deleted.
        m_created[n] = false;
        if (!fileSpec.GetFullPath().IsEmpty() && !fileSpec.FileExists()) {
            CLogMessage().PostNote(
                WithText(kNoteStoredFileMissing, Shortened(fileSpec.GetFullPath())));
            fileSpec.Clear();
        }
    }
    return in.Ok() ? 1 : 0;
}

const CFileSpec& CAnalysisSamplesData::GetPortFileSpec(uint32_t n) const {
    return IsSelectable(n) ? m_specs[n] : CFileSpec::Empty();
}

std::shared_ptr<CGasAdsSample> CAnalysisSamplesData::GetSample(uint32_t n) const {
    return n < GetPortCount() ? m_samples[n] : nullptr;
}

uint32_t CAnalysisSamplesData::GetSampleCount() const {
    uint32_t count = 0;
    for (const auto& s : m_samples)
        if (s) ++count;
    return count;
}

// The port itself is skipped, so choosing its present file again is allowed. Empty ports match
// nothing. Only A to Z are folded: "C:\A.SMP" equals "c:\a.smp", but accented letters must agree
// exactly.
bool CAnalysisSamplesData::CheckFileNotInOtherPort(uint32_t n, const CFileSpec& fileSpec) {
    if (!IsSelectable(n)) return false;
    for (uint32_t other = 0; other < GetPortCount(); ++other) {
        if (other == n || !IsSelectable(other)) continue;
        const std::u16string a = m_specs[other].GetFullPath().Text();
        const std::u16string b = fileSpec.GetFullPath().Text();
        // Paths compare without case, as the file names the user sees do.
        auto lower = [](std::u16string s) {
            for (auto& c : s)
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            return s;
        };
        if (!a.empty() && lower(a) == lower(b)) {
            CLogMessage().ShowWarning(WithText(kWarnFileInOtherPort, fileSpec.GetFileName()));
            return false;
        }
    }
    return true;
}

// The flag becomes 1 when the first sample enters an empty list, and drops to 0 once a sample
// whose state meets the mask is set. With mask 3, states 4, 1, 4 set in turn on three ports give
// 1, 0, 0. It stays 0 until the list has been empty again.
void CAnalysisSamplesData::SetSample(uint32_t n, const std::shared_ptr<CGasAdsSample>& sample) {
    if (!IsSelectable(n)) return;
    if (GetSampleCount() == 0) m_anySample = 1;
    m_samples[n] = sample;
    if (sample) {
        if (sample->GetSampleState() & m_stateMask) m_anySample = 0;
        m_specs[n] = sample->GetFileSpec();
    } else {
        m_specs[n].Clear();
    }
    if (GetSampleCount() == 0) m_anySample = 0;
}

// Both checks run before anything is changed, so a refused file leaves the port as it was. A file
// that passes but fails to open also answers false, yet its specification stays in the port.
bool CAnalysisSamplesData::SetSampleFile(uint32_t n, const CFileSpec& fileSpec) {
    if (!CheckFileNotInOtherPort(n, fileSpec)) return false;
    const uint16_t state =
        fileSpec.FileExists() ? StoredState(fileSpec) : static_cast<uint16_t>(kStateNoData);
    if ((state & m_stateMask) == 0) {
        CLogMessage().ShowWarning(WithText(kWarnStateRefused, fileSpec.GetFullPath()));
        return false;
    }
    // LoadSample does nothing while the port holds a sample, so the old one must go first.
    ClearSample(n);
    m_specs[n] = fileSpec;
    // A file the user chose is the user's, whatever the list made before.
    m_created[n] = false;
    LoadSample(n, fileSpec, kAccessExclusive, false);
    auto sample = m_samples[n];
    if (!sample) return false;
    // A "$" in the descriptions takes a new sample ID, which is saved in place. A file without
    // one is left as it was: choosing a sample (and then declining its start) writes nothing.
    auto* info = dynamic_cast<CSampleInformationBase*>(sample->GetPart(kSubsetSampleInformation));
    bool placeholder = false;
    for (int d = 1; d <= 3 && info; ++d)
        placeholder = placeholder || info->GetDescription(d).FindChar(u'$') >= 0;
    if (placeholder) {
        sample->ApplySampleId(CStr());
        sample->Create(CFileSpec());
    }
    return true;
}

// With mustExist false, a path without a file is still handed to the sample; with true, it ends in
// the same note as a failed opening.
void CAnalysisSamplesData::LoadSample(uint32_t n, const CFileSpec& fileSpec, int32_t mode,
                                      bool mustExist) {
    if (!IsSelectable(n) || m_samples[n] || fileSpec.GetFullPath().IsEmpty()) return;
    if (!fileSpec.DirectoryExists()) {
        CLogMessage().ShowWarning(WithText(kWarnFolderMissing, fileSpec.GetFullPath()));
        return;
    }
    std::shared_ptr<CGasAdsSample> sample;
    CFileManager* manager = Manager();
    if (manager && (!mustExist || fileSpec.FileExists()))
        sample = std::make_shared<CGasAdsSample>(manager, fileSpec, mode, nullptr, m_subsetId);
    if (!sample || !sample->IsOpen() || !sample->IsComplete()) {
        CLogMessage().PostNote(WithText(kNoteNotOpened, fileSpec.GetStem()), false);
        sample.reset();
    }
    SetSample(n, sample);
    // SetSample cleared the specification along with the missing sample; putting it back keeps the
    // port's file name for saving or a later attempt.
    if (!sample) m_specs[n] = fileSpec;
}

// Releases only the list's own hold: the document lives on while someone else shares it. The
// specification, the ownership mark and the any-sample flag are untouched.
void CAnalysisSamplesData::ClearSample(uint32_t n) {
    if (IsSelectable(n)) m_samples[n].reset();
}

void CAnalysisSamplesData::ClearAllSamples() {
    if (GetSampleCount() == 0) return;
    for (uint32_t n = 0; n < GetPortCount(); ++n) ClearSample(n);
}

void CAnalysisSamplesData::SaveAllSamples() {
    for (auto& s : m_samples)
        if (s) s->Create(CFileSpec());
}

// True only when a file was really removed. The sample is released before the file is read and
// deleted, and the mark is dropped on every path past the first test, so a file that is kept is
// never considered again.
bool CAnalysisSamplesData::DeleteIfOwnAndEmpty(uint32_t n) {
    if (!IsSelectable(n) || !m_created[n]) return false;
    const CFileSpec fileSpec = m_specs[n];
    ClearSample(n);
    m_created[n] = false;
    if (fileSpec.GetFullPath().IsEmpty() || !fileSpec.FileExists()) return false;
    // A sample that holds data (analysed, running, entered) is the user's result now.
    if (StoredState(fileSpec) != kStateNoData) return false;
    return std::remove(fileSpec.Native().c_str()) == 0;
}

void CAnalysisSamplesData::RemovePortSample(uint32_t n) {
    if (!IsSelectable(n)) return;
    // Must come before SetSample, which clears the specification naming the file to delete.
    DeleteIfOwnAndEmpty(n);
    ClearSample(n);
    SetSample(n, nullptr);
}

uint32_t CAnalysisSamplesData::StartFromMethod(const CFileSpec& method,
                                               NewSampleIDControl& generator, const CStr& folder) {
    CFileManager* manager = Manager();
    uint32_t made = 0;
    for (uint32_t n = 0; n < GetPortCount(); ++n) {
        if (!IsSelectable(n)) continue;
        DeleteIfOwnAndEmpty(n);
        ClearSample(n);
        // Advanced once per selectable port, before the name is made, so each gets its own number.
        // A port that fails later leaves a gap, and the loop goes on with the next.
        generator.AdvanceSequence();
        const CFileSpec fileSpec = generator.MakeNewSampleFileSpec(folder, CStr(u"SMP"));
        if (fileSpec.GetFullPath().IsEmpty() || !manager) continue;
        auto sample = std::make_shared<CGasAdsSample>(manager, fileSpec, kAccessExclusive, nullptr,
                                                      m_subsetId);
        if (!sample->IsComplete() || !sample->CopyFromFile(method, true)) {
            CLogMessage().ShowFileError(sample->GetFileError(), fileSpec.GetFullPath());
            continue;
        }
        // The descriptions are filled in before Create, so the saved file already carries the new
        // ID.
        if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation)))
            for (int d = 1; d <= 3; ++d) info->ReplaceInDescription(d, generator.FillIdTemplate());
        if (!sample->Create(CFileSpec())) {
            CLogMessage().ShowFileError(sample->GetFileError(), fileSpec.GetFullPath());
            continue;
        }
        SetSample(n, sample);
        // Set only after saving succeeded; this is what lets a later start or removal delete the
        // file while it is still empty.
        m_created[n] = true;
        ++made;
    }
    return made;
}
