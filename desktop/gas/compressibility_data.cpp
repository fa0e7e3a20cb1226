/*
 * Carries the gas property table through streams in two layouts. The container reads and writes
 * the current one, the table followed by the 16-bit correction switch. CCompressibilityData only
 * reads the older one: Load takes the root subset first, which brings the axes and columns, and
 * then the segments, which bring the rows of the Z grid. The segments reach the grid through their
 * root pointer, and segment 0 sizes it, so it has to be read before the others. Root and segments
 * write straight into the target container.
 */
#include "desktop/gas/compressibility_data.h"

#include "desktop/records/subset_file.h"

namespace qvx {

namespace {

// Axes and columns of the older layout hold at most this many values.
constexpr uint32_t kMaxLegacyAxis = 100000;

// Reads a 32-bit count and that many doubles. The count is held against the limit and the bytes
// left before anything is allocated, so a damaged count fails early: a count of 3 needs 24 more
// bytes.
bool ReadReals(CInStream& in, std::vector<double>& values) {
    uint32_t count = 0;
    if (!in.Get(count)) return false;
    if (count > kMaxLegacyAxis || !in.Has(static_cast<size_t>(count) * 8)) return false;
    values.assign(count, 0.0);
    for (double& v : values)
        if (!in.Get(v)) return false;
    return true;
}

// The check must leave the stream where it is, because ReadData goes on to read either the string
// or the first axis from the same position.
bool StringFollows(CInStream& in) {
    return IsTaggedRecordNext(in) || IsLegacyStringNext(in);
}

}  // namespace

// ---- CCompressibilityDataContainer ----

void CCompressibilityDataContainer::SetDefaults() {
    // A fresh table drops the axes and the grid too; the table's own Reset() would keep them.
    m_table = CGasCompressibilityTable();
    m_useFSCorrection = 0;
}

uint32_t CCompressibilityDataContainer::GetDataSize() const {
    return static_cast<uint32_t>(m_table.GetDataSize() + 3);
}

uint16_t CCompressibilityDataContainer::ReadData(CInStream& in) {
    // The table stays as it was when its own read fails. If only the switch is missing, the new
    // table is already in place although 0 is returned.
    if (!m_table.ReadData(in)) return 0;
    if (!in.Get(m_useFSCorrection)) return 0;
    return in.Ok() ? 1 : 0;
}

uint16_t CCompressibilityDataContainer::WriteData(COutStream& out) const {
    m_table.WriteData(out);
    out.PutU16(m_useFSCorrection);
    return 1;
}

// ---- CCompressibilityData ----

CCompressibilityData::CCompressibilityData(CCoordSubset* owner,
                                           CCompressibilityDataContainer& target, uint16_t rootId,
                                           uint8_t ownerVersion)
    : CCoordSubset(owner), m_target(target), m_rootId(rootId), m_ownerVersion(ownerVersion) {
    for (int i = 0; i < kSegments; ++i)
        m_segments[static_cast<size_t>(i)] =
            std::make_unique<CCompressibilitySegment>(this, static_cast<uint16_t>(i));
}

uint16_t CCompressibilityData::ReadData(CInStream& in) {
    CGasCompressibilityTable& table = m_target.m_table;
    table.Reset();
    const uint8_t v = m_version;
    // Version 1 has neither the string nor the columns, version 3 and later have both, and version
    // 2 has exactly one of them.
    bool hasString = v >= 3;
    bool hasColumns = v >= 3;
    if (v == 2) {
        // Some version-2 roots have the string, others are the later layout without it.
        hasString = StringFollows(in);
        hasColumns = !hasString;
    }
    if (hasString) {
        CStr ignored;
        if (!ignored.Read(in)) return 0;
    }
    if (!ReadReals(in, table.m_pressuresMmHg) || !ReadReals(in, table.m_temperaturesK)) return 0;
    if (hasColumns) {
        if (!ReadReals(in, table.m_psatMmHg) || !ReadReals(in, table.m_gamma) ||
            !ReadReals(in, table.m_vliquidCm3PerMol))
            return 0;
    }
    // Version 4 stores the switch as one byte, later versions as 16 bits. Up to version 3 there is
    // none, and the container keeps the value it had.
    if (v == 4) {
        uint8_t flag = 0;
        if (!in.Get(flag)) return 0;
        m_target.m_useFSCorrection = flag != 0 ? 1 : 0;
    } else if (v >= 5) {
        if (!in.Get(m_target.m_useFSCorrection)) return 0;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CCompressibilityData::LoadFromFile(CSubsetFile* file) {
    return file && Load(*file) ? 1 : 0;
}

bool CCompressibilityData::Load(CSubsetFile& file) {
    m_loading = &file;
    bool ok = file.ReadSubset(this, false) != 0;
    if (!ok) {
        // Only a failed root puts the container back to defaults. After a failed segment the rows
        // read so far stay in it, so callers have to go by the returned value.
        m_target.SetDefaults();
        m_loading = nullptr;
        return false;
    }
    for (auto& segment : m_segments) {
        // Files with small grids may lack the later segments.
        if (segment->m_index >= 4 && !file.HasSubset(segment->GetSubsetId())) continue;
        bool read = file.ReadSubset(segment.get(), false) != 0;
        if (!read && m_ownerVersion < 7) read = true;
        // Every segment counts: a damaged one ahead of a readable one would otherwise leave its
        // rows at zero in a table that loaded "successfully".
        ok = ok && read;
    }
    m_loading = nullptr;
    return ok;
}

// ---- CCompressibilitySegment ----

CCompressibilityData::CCompressibilitySegment::CCompressibilitySegment(CCompressibilityData* root,
                                                                       uint16_t index)
    : CCoordSubset(root), m_root(root), m_index(index) {}

uint16_t CCompressibilityData::CCompressibilitySegment::GetSubsetId() const {
    // The segments take the ids right after the root: root 1090 has segments 1091 to 1099.
    return static_cast<uint16_t>(m_root->m_rootId + m_index + 1);
}

uint32_t CCompressibilityData::CCompressibilitySegment::GetDataSize() const {
    const auto& z = m_root->m_target.m_table.m_z;
    const size_t rows = z.size();
    const size_t columns = rows ? z[0].size() : 0;
    // The rows are shared out evenly and the last segment takes the remainder: of 20 rows the
    // first eight segments hold 2 each and the ninth holds 4.
    const size_t perSegment = rows / kSegments;
    const size_t inThis =
        m_index == kSegments - 1 ? rows - perSegment * (kSegments - 1) : perSegment;
    // A row costs 8 bytes per column plus its 4-byte count. Segment 0 is 4 bytes longer because it
    // also carries the row and column counts of the grid.
    return static_cast<uint32_t>(inThis * (columns * 8 + 4) + (m_index == 0 ? 9 : 5));
}

uint16_t CCompressibilityData::CCompressibilitySegment::ReadData(CInStream& in) {
    auto& z = m_root->m_target.m_table.m_z;
    if (m_index == 0) {
        uint16_t rows = 0, columns = 0;
        if (!in.Get(rows) || !in.Get(columns)) return 0;
        // The product is formed in size_t because two 16-bit counts can overflow an int. A grid of
        // 1000 by 1000 just passes.
        if (static_cast<size_t>(rows) * columns > kMaxGridCells) return 0;
        z.assign(rows, std::vector<double>(columns, 0.0));
    }
    uint16_t count = 0, first = 0;
    if (!in.Get(count) || !in.Get(first)) return 0;
    for (uint16_t i = 0; i < count; ++i) {
        // Adding in size_t keeps the row number from wrapping at 65536, so a row past the grid is
        // caught below.
        const size_t row = static_cast<size_t>(first) + i;
        std::vector<double> values;
        if (!ReadReals(in, values)) return 0;
        if (row >= z.size()) return 0;
        z[row] = std::move(values);
    }
    return in.Ok() ? 1 : 0;
}

}  // namespace qvx
