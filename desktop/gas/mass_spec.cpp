/*
 * Keeps named mass spectra in singly linked lists, reads and writes them as binary records, and
 * builds one shared table from the user's data file or, failing that, from a tab-separated
 * defaults file. CMassSpecTable::GetInstance drives this: it reads the data file into the table's
 * list, or has SetDefaults parse the defaults and may then save the result. Entries must pass
 * IsValid to enter a list through Append or InsertOrReplace. The shared table and the folder
 * override live in function-local statics, so the folder has to be set before the first
 * GetInstance call.
 */
#include "desktop/gas/mass_spec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/core/app_paths.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"

namespace qvx {

namespace {

constexpr char kDataFileName[] = "MS-GAS.DAT";
constexpr char kDefaultsFileName[] = "MS-GAS.DEF";
// Lines of the defaults file are read up to this many characters.
constexpr size_t kMaxSpecLineLength = 255;
// A stored peak vector longer than this is damage (components have ten peaks).
constexpr uint32_t kMaxStoredPeaks = 1000;

CStr& UserDataFolderOverride() {
    static CStr folder;
    return folder;
}

// Null until GetInstance fills it, and null again after ResetInstance.
std::unique_ptr<CMassSpecTable>& Instance() {
    static std::unique_ptr<CMassSpecTable> table;
    return table;
}

bool ReadVector(CInStream& in, std::vector<double>& values) {
    uint32_t count = 0;
    if (!in.Get(count)) return false;
    // The count is checked before any memory is taken, so a damaged count cannot ask for a huge
    // vector. 1000 values, the largest count accepted, need 8000 bytes still in the stream.
    if (count > kMaxStoredPeaks || !in.Has(static_cast<size_t>(count) * 8)) return false;
    values.assign(count, 0.0);
    for (double& v : values)
        if (!in.Get(v)) return false;
    return true;
}

void WriteVector(COutStream& out, const std::vector<double>& values) {
    out.PutU32(static_cast<uint32_t>(values.size()));
    for (double v : values) out.PutF64(v);
}

// Empty fields are kept: "a", two tabs and "b" give three fields, and a tab at the end gives a
// last empty one. An empty line gives no fields, which the defaults reader takes as the end.
std::vector<std::string> SplitAtTabs(const std::string& line) {
    std::vector<std::string> fields;
    if (line.empty()) return fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Ten numbers from the fields starting at `first`; false when one is missing or does not parse.
bool ParseTen(const std::vector<std::string>& fields, size_t first, std::vector<double>& out) {
    out.assign(SMassSpecTableEntry::kPeaks, 0.0);
    for (size_t k = 0; k < SMassSpecTableEntry::kPeaks; ++k) {
        if (first + k >= fields.size()) return false;
        // Parsing stops at the first character that cannot belong to the number, so "28 x" counts
        // as 28, while an empty field fails.
        if (std::sscanf(fields[first + k].c_str(), "%lf", &out[k]) != 1) return false;
    }
    return true;
}

bool ReadLine(std::ifstream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // The file is opened in binary mode, so a Windows line end leaves its carriage return here.
    // Characters past the limit are dropped, not carried over to the next line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxSpecLineLength) line.resize(kMaxSpecLineLength);
    return true;
}

}  // namespace

// ---- SMassSpecTableEntry ----

bool SMassSpecTableEntry::IsValid() const {
    if (name.IsEmpty()) return false;
    for (size_t k = 0; k < intensities.size(); ++k) {
        // Intensities beyond the end of the mass vector count as having mass zero, so vectors of
        // unequal length pass only if those extra intensities are zero.
        const double mass = k < masses.size() ? masses[k] : 0.0;
        if (mass == 0.0 && intensities[k] != 0.0) return false;
    }
    return true;
}

bool SMassSpecTableEntry::IsEqual(const SMassSpecTableEntry& other) const {
    return name.Text() == other.name.Text() && masses == other.masses &&
           intensities == other.intensities;
}

double SMassSpecTableEntry::GetRelativeIntensity(double mass) const {
    if (masses.empty()) return 0.0;
    double sum = 0.0, peak = 0.0;
    // The loop ends at the first zero intensity, so peaks behind a gap are not counted; SortPeaks
    // moves the zeros to the end. With intensities 100, 20, 5 the sum is 125, and the mass of the
    // second peak gives 20 / 125 = 0.16.
    for (size_t k = 0; k < masses.size() && k < intensities.size() && intensities[k] != 0.0; ++k) {
        sum += intensities[k];
        if (std::fabs(mass - masses[k]) < 1e-6) peak = intensities[k];
    }
    return sum == 0.0 ? 0.0 : peak / sum;
}

// An insertion sort over the pairs that both vectors have. Intensities 20, 100, 0, 5 become 100,
// 20, 5, 0; the strict comparison leaves equal intensities in their old order.
void SMassSpecTableEntry::SortPeaks() {
    const size_t n = std::min(intensities.size(), masses.size());
    for (size_t i = 1; i < n; ++i) {
        const double intensity = intensities[i], mass = masses[i];
        size_t j = i;
        while (j > 0 && intensities[j - 1] < intensity) {
            intensities[j] = intensities[j - 1];
            masses[j] = masses[j - 1];
            --j;
        }
        intensities[j] = intensity;
        masses[j] = mass;
    }
}

const SMassSpecTableEntry& SMassSpecTableEntry::Empty() {
    static const SMassSpecTableEntry empty;
    return empty;
}

// ---- CMassSpecList ----

CMassSpecList::CMassSpecList(const CMassSpecList& other)
    : CDataContainer(other), NMeta::IsIterable(other) {
    // The nodes are cloned, and the other list's snapshot is not taken over.
    CopyFrom(other);
}

CMassSpecList& CMassSpecList::operator=(const CMassSpecList& other) {
    if (this != &other) {
        CDataContainer::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

CMassSpecList::~CMassSpecList() {
    Clear();
}

// Walks from the head, so the cost grows with the index. The reference points into the node and is
// good only until that node is removed or the list is cleared; an index out of range gives the
// shared empty entry.
const SMassSpecTableEntry& CMassSpecList::Find(int index) const {
    if (index < 0 || index >= m_count) return SMassSpecTableEntry::Empty();
    const NMassSpecList::SMassSpecList* node = m_head.get();
    for (int i = 0; node && i < index; ++i) node = node->next.get();
    return node ? node->entry : SMassSpecTableEntry::Empty();
}

// Compares names only; of several equal names the one nearest the head wins.
int CMassSpecList::IndexOf(const SMassSpecTableEntry& entry) const {
    int i = 0;
    for (const auto* node = m_head.get(); node; node = node->next.get(), ++i)
        if (node->entry.name.Text() == entry.name.Text()) return i;
    return -1;
}

// Adds the entry at the end as it is, without sorting its peaks or looking for an equal name, so
// copying and reading keep the stored order.
bool CMassSpecList::Append(const SMassSpecTableEntry& entry) {
    if (!entry.IsValid()) return false;
    auto node = std::make_unique<NMassSpecList::SMassSpecList>();
    node->entry = entry;
    // Taken before the move empties node; m_tail only points to the last node, which its
    // predecessor or m_head owns.
    NMassSpecList::SMassSpecList* raw = node.get();
    if (m_tail)
        m_tail->next = std::move(node);
    else
        m_head = std::move(node);
    m_tail = raw;
    ++m_count;
    return true;
}

// Only the head is compared by name. Any other name goes in front, so A, B, C inserted in turn end
// up as C, B, A.
bool CMassSpecList::InsertOrReplace(const SMassSpecTableEntry& entry) {
    if (!entry.IsValid()) return false;
    if (m_head && m_head->entry.name.Text() == entry.name.Text()) {
        m_head->entry = entry;
    } else {
        auto node = std::make_unique<NMassSpecList::SMassSpecList>();
        node->entry = entry;
        node->next = std::move(m_head);
        m_head = std::move(node);
        // In a list that was empty the new head is also the tail; without this the next Append
        // would overwrite m_head.
        if (!m_tail) m_tail = m_head.get();
        ++m_count;
    }
    m_head->entry.SortPeaks();
    return true;
}

bool CMassSpecList::RemoveByName(const SMassSpecTableEntry& entry) {
    // Points at the owning pointer, either m_head or some node's next, so the head needs no case
    // of its own when a node is unlinked.
    std::unique_ptr<NMassSpecList::SMassSpecList>* link = &m_head;
    NMassSpecList::SMassSpecList* previous = nullptr;
    while (*link) {
        if ((*link)->entry.name.Text() == entry.name.Text()) {
            // Holds the node until the tail has been compared with it; if the last node goes, its
            // predecessor becomes the tail, or null when the list is now empty.
            std::unique_ptr<NMassSpecList::SMassSpecList> removed = std::move(*link);
            *link = std::move(removed->next);
            if (m_tail == removed.get()) m_tail = previous;
            --m_count;
            return true;
        }
        previous = link->get();
        link = &(*link)->next;
    }
    return false;
}

void CMassSpecList::Clear() {
    // Unlink one node at a time: a long list must not recurse through its destructors.
    while (m_head) m_head = std::move(m_head->next);
    m_tail = nullptr;
    m_count = 0;
}

void CMassSpecList::CopyFrom(const CMassSpecList& other) {
    // Must come before Clear, which would otherwise destroy the source of the copy.
    if (&other == this) return;
    Clear();
    for (const auto* node = other.m_head.get(); node; node = node->next.get())
        if (!Append(node->entry)) break;
}

uint32_t CMassSpecList::GetDataSize() const {
    uint32_t size = 3;
    for (const auto* node = m_head.get(); node; node = node->next.get())
        size +=
            node->entry.name.GetStreamSize() +
            8 * static_cast<uint32_t>(node->entry.intensities.size() + node->entry.masses.size()) +
            8;
    return size;
}

// The old content is gone even when the read fails, and components read before the damage stay in
// the list. An entry that fails IsValid is left out while reading goes on, so the list can end up
// shorter than the stored count.
uint16_t CMassSpecList::ReadData(CInStream& in) {
    Clear();
    uint16_t count = 0;
    if (!in.Get(count)) return 0;
    // Each component takes at least a string and two vector counts.
    if (count > kMaxComponents || !in.Has(static_cast<size_t>(count) * 9)) return 0;
    for (uint16_t i = 0; i < count; ++i) {
        SMassSpecTableEntry entry;
        if (!entry.name.Read(in) || !ReadVector(in, entry.intensities) ||
            !ReadVector(in, entry.masses))
            return 0;
        Append(entry);
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CMassSpecList::WriteData(COutStream& out) const {
    out.PutU16(static_cast<uint16_t>(m_count));
    for (const auto* node = m_head.get(); node; node = node->next.get()) {
        node->entry.name.Write(out);
        WriteVector(out, node->entry.intensities);
        WriteVector(out, node->entry.masses);
    }
    return 1;
}

// Holds one level only: a second push replaces the first snapshot.
void CMassSpecList::PushSnapshot() {
    auto copy = std::make_unique<CMassSpecList>();
    copy->CopyFrom(*this);
    m_snapshot = std::move(copy);
}

void CMassSpecList::RestoreSnapshot() {
    // The snapshot stays after a restore, so it can be restored again until PopSnapshot drops it.
    if (m_snapshot) CopyFrom(*m_snapshot);
}

// Order counts: the same components in another order make the lists unequal.
bool CMassSpecList::operator==(const CMassSpecList& other) const {
    if (GetCount() != other.GetCount()) return false;
    const auto* a = m_head.get();
    const auto* b = other.m_head.get();
    for (; a && b; a = a->next.get(), b = b->next.get())
        if (!a->entry.IsEqual(b->entry)) return false;
    return !a && !b;
}

// ---- the defaults file ----

void ReadMassSpecDefaults(const std::string& path, CMassSpecList& list) {
    list.Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string line;
    // A definition takes two lines: the name with ten masses, then ten intensities. A line
    // starting with '#' is skipped by itself, and an empty line where a definition should start
    // ends the reading.
    while (ReadLine(in, line)) {
        std::vector<std::string> fields = SplitAtTabs(line);
        if (fields.empty()) break;
        if (fields[0].rfind('#', 0) == 0) continue;
        SMassSpecTableEntry entry;
        entry.name = CStr().AssignNarrow(fields[0]);
        const bool massesOk = ParseTen(fields, 1, entry.masses);
        // The intensities line is consumed also after a bad masses line.
        std::string second;
        const bool haveSecond = ReadLine(in, second);
        if (!massesOk) break;
        if (!haveSecond || !ParseTen(SplitAtTabs(second), 0, entry.intensities)) break;
        // An entry with an intensity at mass zero is refused here, and reading goes on with the
        // next pair. Accepted entries go in front, so the list runs in the reverse order of the
        // file.
        list.InsertOrReplace(entry);
    }
}

// ---- the user's data folder ----

void SetUserDataFolder(const CStr& folder) {
    UserDataFolderOverride() = folder;
}

CStr GetUserDataFolder() {
    // The override is used as it stands; the program name is added only to the folders from the
    // environment. A variable that is set but empty counts as not set.
    if (!UserDataFolderOverride().IsEmpty()) return UserDataFolderOverride();
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    return CStr::FromUtf8(base + "/" + GetProgramName().ToUtf8());
}

// ---- CMassSpecTable ----

CMassSpecTable::CMassSpecTable(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false),
      m_defaultsPath(GetProgramFolder().ToUtf8() + "/" + kDefaultsFileName) {
    // Called in the constructor's body, when m_list and m_defaultsPath are already built.
    Initialize();
}

void CMassSpecTable::SetDefaults() {
    ReadMassSpecDefaults(m_defaultsPath, m_list);
}

// Looks up by name alone; the peaks of the argument play no part.
const SMassSpecTableEntry& CMassSpecTable::FindByEntry(const SMassSpecTableEntry& entry) const {
    int index = m_list.IndexOf(entry);
    return index < 0 ? SMassSpecTableEntry::Empty() : m_list.Find(index);
}

CMassSpecTable& CMassSpecTable::GetInstance() {
    std::unique_ptr<CMassSpecTable>& table = Instance();
    if (table) return *table;
    // The table is the user's data: it lives in the user's data folder, never beside the
    // program (which the user may not write). It is opened for reading only; it is written
    // once, when it does not exist yet, from the defaults beside the program.
    const std::string folder = GetUserDataFolder().ToUtf8();
    const std::string path = folder + "/" + kDataFileName;
    std::error_code ec;
    table = std::make_unique<CMassSpecTable>(nullptr, CFileSpec(), kAccessNone);
    const CFileSpec itemSpec(CStr::FromUtf8(path));
    if (std::filesystem::exists(path, ec)) {
        Hub plain;
        CSubsetFile file(&plain, itemSpec, SHubKey{}, kOpenReadOnlyShared);
        // A nonzero result counts as read. Otherwise control falls through to the defaults.
        if (file.IsOpen() && file.ReadSubset(table.get(), false) != 0) return *table;
    }
    // An existing file that could not be read is left alone: the defaults then serve in memory
    // only, because the test below writes only where no file exists.
    table->SetDefaults();
    if (table->GetCount() > 0 && !std::filesystem::exists(path, ec)) {
        // Reached only with at least one component, so missing or empty defaults do not leave an
        // empty data file behind. A failed write does not matter to the caller, who still gets the
        // table in memory.
        std::filesystem::create_directories(folder, ec);
        Hub plain;
        CSubsetFile file(&plain, itemSpec, SHubKey{}, kOpenOrCreate);
        file.WriteSubset(table.get());
    }
    return *table;
}

void CMassSpecTable::ResetInstance() {
    // References from GetInstance end here; the next call to it builds the table afresh from the
    // files.
    Instance().reset();
}

}  // namespace qvx
