/*
 * Turns the bytes of a model file into a header, a fill threshold and a pressure-by-width kernel,
 * then narrows that table to what one measured isotherm can resolve. Reading comes first and
 * Prepare second, which puts the sample on the model's pressures, flags the rows in range and sets
 * the width limits. CDFTDualModel stacks the flagged rows of two prepared models over one averaged
 * width grid, and CopyFrom can load that result into a single model. WriteBytes mirrors the reader
 * field by field, so a change of layout has to be made in both.
 */
#include "desktop/calc/dft_model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "desktop/calc/param_xml.h"
#include "linklib/numintrp.h"

namespace qvx {

namespace {

constexpr uint8_t kStringTag = 0xE0;
// Neither end byte of this marker equals kStringTag, so ReadString can tell the two forms apart by
// peeking at one byte.
constexpr uint32_t kLegacyStringMarker = 0x05765768;
// A model file is a few megabytes at most; anything far beyond is not a model.
constexpr std::streamoff kMaxFileBytes = 512LL * 1024 * 1024;

// Appends one code point as one to four bytes, the lead byte giving the length and each further
// byte carrying six bits. For example 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The program's string in its binary forms: tagged UTF-16, or the legacy narrow form.
bool ReadString(CByteReader& in, std::string& out) {
    out.clear();
    if (!in.Has(1)) return in.Skip(1);
    if (in.Current()[0] == kStringTag) {
        uint8_t tag = 0;
        uint16_t one = 0;
        uint32_t bytes = 0;
        if (!in.Get(tag) || !in.Get(one) || !in.Get(bytes)) return false;
        // The length is checked against the remaining bytes before the vector is sized, so a
        // corrupt count cannot ask for a huge allocation.
        if (!in.Has(bytes)) return in.Skip(bytes);
        std::vector<uint16_t> units(bytes / 2);
        // All units are consumed before decoding starts. The loop below may stop at a zero unit,
        // and the reader must still end up at the next field.
        for (auto& u : units) u = in.GetU16();
        // An odd byte count leaves one byte that belongs to no unit; it is stepped over to keep
        // the following field aligned.
        if (bytes % 2) in.Skip(1);
        for (size_t i = 0; i < units.size(); ++i) {
            uint32_t cp = units[i];
            if (cp == 0) break;
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra increment keeps the low half from being decoded again.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            AppendUtf8(out, cp);
        }
        return in.Ok();
    }
    // The byte peeked at above was not consumed, so these four bytes include it. With an unknown
    // marker only these four are taken.
    uint32_t marker = 0;
    if (!in.Get(marker)) return false;
    if (marker != kLegacyStringMarker) return true;  // an unknown form leaves the text empty
    uint32_t n = 0;
    // The text occupies n + 1 bytes. The largest n is refused because the sum would wrap to zero
    // where size_t has 32 bits.
    if (!in.Get(n) || n == UINT32_MAX) return false;
    return in.GetFixedText(out, static_cast<size_t>(n) + 1);
}

void WriteString(CByteWriter& out, const std::string& utf8) {
    // ASCII-only writer (model files carry plain names); each byte becomes one UTF-16 unit.
    out.PutU8(kStringTag);
    out.PutU16(1);
    // The length counts bytes, not units, and includes the closing zero unit: "N2" gives (2 + 1) *
    // 2 = 6.
    out.PutU32(static_cast<uint32_t>((utf8.size() + 1) * 2));
    for (unsigned char c : utf8) out.PutU16(c);
    out.PutU16(0);
}

// Shared by the full read and the header-only read, and leaves the reader at the threshold. Single
// results are not tested; the closing Ok() decides for all fields together.
bool ReadHeaderFields(CByteReader& in, SDFTModelHeader& h, uint8_t& version) {
    if (!in.Get(version)) return false;
    // The file holds these codes in two bytes while the header keeps them as int, so they pass
    // through locals of the stored size.
    uint16_t category = 0, modelType = 0, geometry = 0;
    in.Get(category);
    in.Get(modelType);
    in.Get(geometry);
    in.Get(h.bathTemperatureK);
    h.category = category;
    h.modelType = modelType;
    h.geometry = geometry;
    // Up to version 1 the texts fill fixed fields, 212 bytes in total; later versions store each
    // with its own length.
    if (version <= 1) {
        in.GetFixedText(h.gas, 4);
        in.GetFixedText(h.identifier, 40);
        in.GetFixedText(h.type, 40);
        in.GetFixedText(h.description, 128);
    } else {
        ReadString(in, h.gas);
        ReadString(in, h.identifier);
        ReadString(in, h.type);
        ReadString(in, h.description);
    }
    return in.Ok();
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // A failed tellg gives -1, and the size limit has to be applied before the buffer is
    // allocated.
    if (size < 0 || size > kMaxFileBytes) return false;
    file.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    // A short read sets the stream's fail state, so a partly read file counts as a failure.
    return static_cast<bool>(file);
}

}  // namespace

bool SDFTModelHeader::SameKind(const SDFTModelHeader& o) const {
    return category == o.category && modelType == o.modelType && geometry == o.geometry;
}
// Temperature, identifier, texts and path take no part, so two models of one gas at different bath
// temperatures compare equal.
bool SDFTModelHeader::operator==(const SDFTModelHeader& o) const {
    return SameKind(o) && EqualNoCaseAscii(gas, o.gas);
}
bool SDFTModelHeader::MatchesGas(const std::string& name) const {
    return EqualNoCaseAscii(gas, name);
}
// Both bounds are exclusive: for t = 77 a bath of 78.9 matches and one of 79 does not. A NaN on
// either side gives false.
bool SDFTModelHeader::MatchesTemperature(double t) const {
    return t - 2 < bathTemperatureK && bathTemperatureK < t + 2;
}
void SDFTModelHeader::WriteXml(pugi::xml_node parent, const std::string& typeText) const {
    pugi::xml_node modelElement = parent.append_child("dftModelSpec");
    modelElement.append_child("type").text().set(typeText.c_str());
    pugi::xml_node list = AppendSelectList(modelElement, "category");
    // Each item gets its own equality test, so a code other than 0 or 1 leaves both items of its
    // list unselected.
    AppendSelectItem(list, "sa", "Porosity", category == 0);
    AppendSelectItem(list, "se", "SurfaceEnergy", category == 1);
    list = AppendSelectList(modelElement, "dfttype");
    AppendSelectItem(list, "dft", "DFT", modelType == 0);
    AppendSelectItem(list, "cls", "Classical", modelType == 1);
    list = AppendSelectList(modelElement, "geometry");
    AppendSelectItem(list, "slit", "Slit", geometry == 0);
    AppendSelectItem(list, "cyl", "Cylinder", geometry == 1);
    AppendStringElement(modelElement, "gas", gas);
    AppendStringElement(modelElement, "identifier", identifier);
    AppendStringElement(modelElement, "type", type);
    AppendStringElement(modelElement, "description", description);
    AppendFloatElement(modelElement, "bathTemperature", bathTemperatureK);
}

void SDFTModelHeader::Clear() {
    *this = SDFTModelHeader();
}
// Leaves type, description, path and readOk as they were; call Clear first when a fresh header is
// needed.
void SDFTModelHeader::Set(int c, int m, int g, double t, const std::string& gasName,
                          const std::string& id) {
    category = c;
    modelType = m;
    geometry = g;
    bathTemperatureK = t;
    gas = gasName;
    identifier = id;
}

// Flags columns up to two past m_lastWidth plus the very last one, so m_lastWidth must be set
// before the call. With 12 widths and m_lastWidth = 6, columns 0 to 8 and 11 are used, ten in all.
// Columns below m_firstWidth stay flagged too.
void CDFTModelBase::MarkUsedWidths() {
    const size_t w = m_widths.size();
    m_widthUsed.assign(w, 0);
    m_usedWidthCount = 0;
    for (size_t j = 0; j < w; ++j) {
        if (static_cast<long>(j) <= m_lastWidth + 2 || j + 1 == w) {
            m_widthUsed[j] = 1;
            ++m_usedWidthCount;
        }
    }
}

CDFTModel::CDFTModel(const std::string& path) {
    // Stored before reading, because ReadFromBytes carries this path over into the header it
    // builds.
    m_header.path = path;
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes) || !ReadFromBytes(bytes)) m_status = eUnreadable;
    m_isotherm.assign(m_pressures.size(), 0.0);
}

bool CDFTModel::ReadFromBytes(const std::vector<uint8_t>& bytes) {
    m_status = eUnreadable;
    CByteReader in(bytes);
    // Everything is read into locals and moved into the members only after the last check, so a
    // failure changes nothing but the status.
    SDFTModelHeader h;
    h.path = m_header.path;
    uint8_t version = 0;
    double threshold = 0;
    std::vector<double> pressures, widths;
    CNumMatrix<double> kernel;
    if (!ReadHeaderFields(in, h, version)) return false;
    if (!in.Get(threshold)) return false;
    if (!ReadNumVector(in, pressures) || !ReadNumVector(in, widths) || !kernel.Read(in))
        return false;
    // Later code indexes the kernel by positions in the pressure and width lists, which relies on
    // this match of sizes.
    if (kernel.GetRows() != pressures.size() || kernel.GetCols() != widths.size()) return false;
    h.readOk = true;
    m_header = h;
    m_threshold = threshold;
    m_pressures = std::move(pressures);
    m_widths = std::move(widths);
    m_kernel = std::move(kernel);
    m_isotherm.assign(m_pressures.size(), 0.0);
    // Ready here means read, not fitted: the row and width flags are only set by Prepare.
    m_status = eReady;
    return true;
}

SDFTModelHeader CDFTModel::ReadHeader(const std::string& path) {
    SDFTModelHeader h;
    h.path = path;
    std::ifstream file(path, std::ios::binary);
    if (!file) return h;
    // The header is at most 1 + 6 + 8 + four strings; read a bounded prefix.
    std::vector<uint8_t> bytes(64 * 1024);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the prefix is normal; gcount trims the buffer so that the parser does
    // not run on into zero padding.
    bytes.resize(static_cast<size_t>(file.gcount()));
    CByteReader in(bytes);
    uint8_t version = 0;
    // Parsed into a second header, so that a failure returns one holding just the path and not
    // half-read fields.
    SDFTModelHeader read;
    read.path = path;
    if (ReadHeaderFields(in, read, version)) {
        read.readOk = true;
        return read;
    }
    return h;
}

std::vector<uint8_t> CDFTModel::WriteBytes(const SDFTModelHeader& h, double threshold,
                                           const std::vector<double>& pressures,
                                           const std::vector<double>& widths,
                                           const CNumMatrix<double>& kernel, uint8_t version) {
    CByteWriter out;
    out.PutU8(version);
    out.PutU16(static_cast<uint16_t>(h.category));
    out.PutU16(static_cast<uint16_t>(h.modelType));
    out.PutU16(static_cast<uint16_t>(h.geometry));
    out.PutF64(h.bathTemperatureK);
    if (version <= 1) {
        out.PutFixedText(h.gas, 4);
        out.PutFixedText(h.identifier, 40);
        out.PutFixedText(h.type, 40);
        out.PutFixedText(h.description, 128);
    } else {
        WriteString(out, h.gas);
        WriteString(out, h.identifier);
        WriteString(out, h.type);
        WriteString(out, h.description);
    }
    out.PutF64(threshold);
    out.PutU32(static_cast<uint32_t>(pressures.size()));
    for (double p : pressures) out.PutF64(p);
    out.PutU32(static_cast<uint32_t>(widths.size()));
    for (double w : widths) out.PutF64(w);
    kernel.Write(out);
    return out.Take();
}

double CDFTModel::KernelPerPoreVolume(size_t row, size_t column) const {
    if (GetCategory() == 1 || row >= m_kernel.GetRows() || column >= m_kernel.GetCols() ||
        column >= m_widths.size() || m_widths[column] == 0)
        return 0;
    const double factor = GetGeometry(column) == 1 ? 4 : 2;
    return m_kernel(static_cast<unsigned>(row), static_cast<unsigned>(column)) / m_widths[column] *
           1e8 / 22414 / 10000 * factor;
}

// May be called again with another isotherm. An unreadable model also comes out as eDoesNotFit, so
// the earlier status is lost.
int CDFTModel::Prepare(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = std::min(x.size(), y.size());
    const size_t p = m_pressures.size();
    const size_t w = m_widths.size();
    m_isotherm.assign(p, 0.0);
    m_pressureUsed.assign(p, 0);
    m_usedPressureCount = 0;
    if (n == 0 || m_status == eUnreadable) return m_status = eDoesNotFit;
    CNumInterpolate isotherm(static_cast<unsigned>(n), x.data(), y.data(), CNumInterpolate::eAkima);
    bool any = false;
    for (size_t i = 0; i < p; ++i) {
        // Only model pressures inside the measured range are used, so the sample is interpolated
        // and never extrapolated. The other rows keep a zero quantity and a cleared flag.
        if (m_pressures[i] >= x[0] && m_pressures[i] <= x[n - 1]) {
            m_isotherm[i] = isotherm.Interpolate(m_pressures[i]);
            m_pressureUsed[i] = 1;
            ++m_usedPressureCount;
            if (!any) m_firstPressure = i;
            m_lastPressure = i;
            any = true;
        }
    }
    if (!any) return m_status = eDoesNotFit;

    long first = 0, last = static_cast<long>(w) - 1;
    if (GetCategory() != 1) {
        // Moves first past widths already filled at the lowest used pressure and stops at the
        // first width still unfilled at the highest. If widths 0 and 1 are filled at the start and
        // 7 is the first unfilled at the end, the range is 2 to 6.
        for (size_t j = 0; j < w; ++j) {
            if (m_threshold <= KernelPerPoreVolume(m_firstPressure, j))
                first = static_cast<long>(j) + 1;
            if (m_threshold > KernelPerPoreVolume(m_lastPressure, j)) {
                last = static_cast<long>(j) - 1;
                break;
            }
        }
        if (last < 0) last = 0;
        // When the data reach down to the model's lowest pressure, no narrow width is cut off.
        if (m_firstPressure == 0) first = 0;
        // A single remaining width is widened to two, downwards if possible, since the test below
        // refuses a range with first >= last.
        if (first == last) {
            if (first > 0)
                --first;
            else if (last < static_cast<long>(w) - 1)
                ++last;
        }
    }
    m_firstWidth = first;
    m_lastWidth = last;
    MarkUsedWidths();
    // Catches, among others, the case where every width is filled at the first used pressure:
    // first is then w and last w - 1.
    if (m_usedWidthCount < 2 || first >= last || static_cast<long>(m_usedWidthCount) < last ||
        first < 0 || last < 1)
        return m_status = eDoesNotFit;
    return m_status = eReady;
}

void CDFTModel::CopyFrom(const CDFTDualModel& joined) {
    m_pressures = joined.m_pressures;
    m_isotherm = joined.m_isotherm;
    m_widths = joined.m_widths;
    m_kernel = joined.m_kernel;
    m_firstPressure = joined.m_firstPressure;
    m_lastPressure = joined.m_lastPressure;
    m_usedPressureCount = joined.m_usedPressureCount;
    m_pressureUsed = joined.m_pressureUsed;
    m_firstWidth = joined.m_firstWidth;
    m_lastWidth = joined.m_lastWidth;
    m_usedWidthCount = joined.m_usedWidthCount;
    m_widthUsed = joined.m_widthUsed;
    m_rowsFromFirst = joined.m_rowsFromFirst;
}

// Both models should have been through Prepare, as the rows taken and the width limits come from
// it.
CDFTDualModel::CDFTDualModel(const CDFTModel* a, const CDFTModel* b) {
    if (!a || !b) {
        m_status = eMissingModel;
        return;
    }
    m_firstGeometry = a->GetGeometry(0);
    const size_t wa = a->m_widths.size(), wb = b->m_widths.size();
    const size_t w = std::max(wa, wb);
    m_widths.assign(w, 0.0);
    double sumSquares = 0;
    size_t both = 0;
    bool tooFar = false;
    for (size_t j = 0; j < w; ++j) {
        if (j < wa && j < wb) {
            const double d = a->m_widths[j] - b->m_widths[j];
            m_widths[j] = (a->m_widths[j] + b->m_widths[j]) / 2;
            sumSquares += d * d;
            ++both;
            // Two limits apply: no single pair may differ by more than 0.6, and the root mean
            // square may not exceed 0.3. One gap of 0.5 among ten pairs passes with 0.16, while
            // 0.5 in every pair fails.
            if (std::fabs(d) > 2 * m_widthTolerance) tooFar = true;
        } else {
            m_widths[j] = j < wa ? a->m_widths[j] : b->m_widths[j];
        }
    }
    if (tooFar ||
        (both > 0 && std::sqrt(sumSquares / static_cast<double>(both)) > m_widthTolerance)) {
        m_status = eGridsDisagree;
        return;
    }
    std::vector<std::vector<double>> rows;
    auto take = [&](const CDFTModel& m) {
        size_t count = 0;
        for (size_t i = 0; i < m.m_pressures.size(); ++i) {
            // The size test covers a model that was never prepared: its flags are empty and it
            // adds no rows.
            if (i >= m.m_pressureUsed.size() || !m.m_pressureUsed[i]) continue;
            m_pressures.push_back(m.m_pressures[i]);
            m_isotherm.push_back(m.m_isotherm[i]);
            // Starts at zero over the joint width count, so a model with the shorter grid
            // contributes nothing in the columns it lacks.
            std::vector<double> row(w, 0.0);
            for (size_t j = 0; j < m.m_widths.size(); ++j)
                row[j] = m.m_kernel(static_cast<unsigned>(i), static_cast<unsigned>(j));
            rows.push_back(std::move(row));
            ++count;
        }
        return count;
    };
    // The first model's rows come before the second's and are not merged by pressure; this count
    // is what separates the two data sets later.
    m_rowsFromFirst = take(*a);
    take(*b);
    m_kernel.SetDim(static_cast<unsigned>(rows.size()), static_cast<unsigned>(w), false);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t j = 0; j < w; ++j)
            m_kernel(static_cast<unsigned>(r), static_cast<unsigned>(j)) = rows[r][j];
    m_pressureUsed.assign(rows.size(), 1);
    m_usedPressureCount = rows.size();
    m_firstPressure = 0;
    m_lastPressure = rows.empty() ? 0 : rows.size() - 1;
    const long lastIndex = static_cast<long>(w) - 1;
    // The joint range spans both: 2 to 7 and 4 to 9 give 2 to 9. The inner max keeps the upper
    // bound of clamp from falling below the lower one when there are no widths.
    m_firstWidth =
        std::clamp(std::min(a->m_firstWidth, b->m_firstWidth), 0L, std::max(lastIndex, 0L));
    m_lastWidth = std::clamp(std::max(a->m_lastWidth, b->m_lastWidth), 0L, std::max(lastIndex, 0L));
    MarkUsedWidths();
    m_status = eReady;
}

}  // namespace qvx
