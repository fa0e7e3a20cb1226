/*
 * Converts the editor's content to and from text and keeps the rules of the quantity list.
 * WriteHOAList and ReadHOAList handle the same lines in the same order, so a change to one needs
 * the matching change in the other. CHOAVolumeList works directly on a vector owned by its caller,
 * which must outlive it. The quantity file functions are simpler: writing takes a plain vector,
 * while reading goes through the list's own checks and sorted insertion.
 */
#include "desktop/reporttypes/isotherm/hoa_list_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

#include "desktop/core/formatted_value.h"

namespace {

// The shortest text that reads back as the same value (twelve digits lost the rest).
std::string Real(double v) {
    char buffer[64];
    // The shortest form of a double takes far fewer than 64 characters, so the conversion cannot
    // run out of room.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Lines of the text without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Lets text with CR LF and text with LF alone read the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Numbers are read in the classic form whatever the user's locale.
bool Numbers(const std::string& line, std::vector<double>& out, size_t count) {
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    out.clear();
    // Anything after the first count numbers is ignored, so a line can be read for its first value
    // and then again for more.
    for (size_t i = 0; i < count; ++i) {
        double v = 0;
        if (!(in >> v) || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}

// A 16-bit value of the file (flags, counts and kinds); false for anything else.
bool U16(double v, uint16_t& out) {
    if (v >= 0 && v <= 65535) {
        out = static_cast<uint16_t>(v);
        return true;
    }
    // Negative flags share the unsigned range: -1 becomes 65535, and the caller's cast to int16_t
    // makes it -1 again. Fractions are cut off.
    if (v >= -32768 && v < 0) {
        out = static_cast<uint16_t>(static_cast<int16_t>(v));
        return true;
    }
    return false;
}

std::string TrimLeft(const std::string& s) {
    const size_t at = s.find_first_not_of(" \t");
    return at == std::string::npos ? std::string() : s.substr(at);
}

}  // namespace

std::string WriteHOAList(const SHOAListState& s, const std::string& defaultTitle,
                         const std::string& defaultLogo) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line(std::to_string(s.quantities.size()));
    for (double q : s.quantities) line(Real(q));
    line(std::to_string(s.samples.size()));
    for (const SHOAListState::SSample& sample : s.samples) {
        line(sample.path);
        std::string values = Real(sample.bathTemperatureK);
        // Exactly one flag per quantity is written, with 0 for a missing one, because the reader
        // refuses a sample line with fewer numbers than 1 plus the quantity count.
        for (size_t k = 0; k < s.quantities.size(); ++k)
            values += k < sample.flags.size() && sample.flags[k] == '1' ? " 1" : " 0";
        line(values);
    }
    // Signed flags go out as unsigned words, so -1 is written as 65535.
    line(std::to_string(static_cast<uint16_t>(s.titleFlag)));
    line(s.title.empty() ? defaultTitle : s.title);
    line(std::to_string(static_cast<uint16_t>(s.logoFlag)) + " " + Real(s.logoWidth) + " " +
         Real(s.logoHeight));
    line(s.logoFile.empty() ? defaultLogo : s.logoFile);
    line(std::to_string(static_cast<uint16_t>(s.sections[0])) + " " +
         std::to_string(static_cast<uint16_t>(s.sections[1])) + " " +
         std::to_string(static_cast<uint16_t>(s.sections[2])));
    line(std::to_string(s.copies) + " " + std::to_string(s.kind));
    // A fixed closing line; ReadHOAList stops before it.
    line("0 0 0");
    return out;
}

bool ReadHOAList(const std::string& text, SHOAListState& s) {
    const std::vector<std::string> lines = Lines(text);
    size_t at = 0;
    std::vector<double> v;
    auto next = [&lines, &at]() -> const std::string* {
        return at < lines.size() ? &lines[at++] : nullptr;
    };
    uint16_t word = 0;
    const std::string* l = next();
    // The sign is tested separately because U16 accepts negatives and would turn a count of -1
    // into 65535.
    if (!l || !Numbers(*l, v, 1) || !(v[0] >= 0) || !U16(v[0], word)) return false;
    const size_t nq = word;
    // Each quantity takes a line: a count beyond the lines present is damage.
    if (nq > lines.size()) return false;
    // The state is cleared only once the first count has passed, so text that fails on its first
    // line leaves the state as it was.
    s.quantities.clear();
    s.samples.clear();
    for (size_t k = 0; k < nq; ++k) {
        if (!(l = next()) || !Numbers(*l, v, 1)) return false;
        s.quantities.push_back(v[0]);
    }
    // Keeps the list from being empty, but nq stays 0, so the sample lines that follow are
    // expected to hold a temperature and no flags.
    if (nq == 0) s.quantities.push_back(0.0001);
    if (!(l = next()) || !Numbers(*l, v, 1) || !(v[0] >= 0) || !U16(v[0], word)) return false;
    const size_t ns = word;
    // Each sample takes two lines, its path and its numbers.
    if (2 * ns > lines.size()) return false;
    for (size_t n = 0; n < ns; ++n) {
        SHOAListState::SSample sample;
        if (!(l = next())) return false;
        // Only the first path loses its leading blanks; the later ones are kept as they stand.
        sample.path = n == 0 ? TrimLeft(*l) : *l;
        if (!(l = next()) || !Numbers(*l, v, 1 + nq)) return false;
        sample.bathTemperatureK = v[0];
        for (size_t k = 0; k < nq; ++k) sample.flags += v[1 + k] != 0 ? '1' : '0';
        s.samples.push_back(std::move(sample));
    }
    if (!(l = next()) || !Numbers(*l, v, 1) || !U16(v[0], word)) return false;
    s.titleFlag = static_cast<int16_t>(word);
    if (!(l = next())) return false;
    s.title = TrimLeft(*l);
    if (!(l = next()) || !Numbers(*l, v, 1) || !U16(v[0], word)) return false;
    s.logoFlag = static_cast<int16_t>(word);
    std::vector<double> size;
    // Reads the flag's line again for the two sizes. Numbers leaves three values only when all of
    // them read, so a line with the flag alone, or with just one size, gives both defaults, 2.0
    // and 0.25.
    s.logoWidth = Numbers(*l, size, 3) ? size[1] : 2.0;
    s.logoHeight = size.size() == 3 ? size[2] : 0.25;
    if (!(l = next())) return false;
    s.logoFile = TrimLeft(*l);
    if (!(l = next()) || !Numbers(*l, v, 3)) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!U16(v[i], word)) return false;
        s.sections[i] = static_cast<int16_t>(word);
    }
    // Both values are checked in locals first, so a bad kind does not leave a new copies value in
    // the state.
    uint16_t copies = 0, kind = 0;
    if (!(l = next()) || !Numbers(*l, v, 2) || !U16(v[0], copies) || !U16(v[1], kind)) return false;
    s.copies = copies;
    s.kind = kind;
    return true;
}

// ---- the quantity list's rules

namespace {
// Row positions past this are refused, as the editor's 16-bit row numbers cannot hold them.
constexpr size_t kHOAMaxRowIndex = 65534;
}  // namespace

double CHOAVolumeList::GetQuantity(size_t n) const {
    return n < m_values.size() ? m_values[n] : kDefault;
}

// Compares what the analyst sees, so quantities that differ only in digits the edit text does not
// show count as the same.
bool CHOAVolumeList::SameText(double a, double b) {
    return DVolumeAds::Formatter().FormatEditText(a).Text() ==
           DVolumeAds::Formatter().FormatEditText(b).Text();
}

double CHOAVolumeList::Stored(double value) {
    DVolumeAds v;
    return v.SetValue(value);
}

bool CHOAVolumeList::Holds(double value) {
    const double stored = Stored(value);
    return stored >= 0 && stored < kMaximum;
}

void CHOAVolumeList::ResetToDefault() {
    m_values.assign(1, Stored(kDefault));
}

bool CHOAVolumeList::InsertRow(size_t a) {
    // A row at or past the end reads as the default quantity and is therefore refused by the same
    // test.
    if (m_values.size() >= kMaxCount || a > kHOAMaxRowIndex || SameText(GetQuantity(a), kDefault))
        return false;
    // In a list of 10 and 20, row 1 gets 15 and row 0 gets 5, half of the first quantity.
    const double x = a > 0 ? (GetQuantity(a - 1) + GetQuantity(a)) / 2 : GetQuantity(0) / 2;
    m_values.insert(m_values.begin() + static_cast<long>(std::min(a, m_values.size())), x);
    return true;
}

bool CHOAVolumeList::DeleteRow(size_t a) {
    if (a > kHOAMaxRowIndex || a >= m_values.size()) return false;
    m_values.erase(m_values.begin() + static_cast<long>(a));
    // The list is never left empty here. False therefore covers two cases: a row out of range,
    // with nothing changed, and a last quantity replaced by the default.
    if (m_values.empty()) {
        ResetToDefault();
        return false;
    }
    return true;
}

bool CHOAVolumeList::AppendRow() {
    if (m_values.size() >= kMaxCount || m_values.empty()) return false;
    const size_t n = m_values.size();
    // Repeats the last step: 10, 20, 35 is followed by 2 * 35 - 20 = 50, and a lone 10 by 20.
    const double x = n == 1 ? 2 * m_values[0] : 2 * m_values[n - 1] - m_values[n - 2];
    m_values.push_back(x);
    return true;
}

void CHOAVolumeList::FillRange(double first, double last, unsigned n) {
    if (m_values.size() == 1 && SameText(m_values[0], kDefault)) m_values.clear();
    // From 10 to 50 with n = 5 the step is 10. A single quantity uses step 0, which avoids
    // dividing by n - 1 = 0 and puts in first alone.
    const double step = n > 1 ? (last - first) / (n - 1) : 0;
    for (unsigned f = 0; f < n; ++f) {
        if (m_values.size() >= kMaxCount) break;
        const double x = first + f * step;
        // Finds the first quantity that is not below x, or one slightly below it that shows the
        // same text. The second test matters because such a neighbour would otherwise be passed
        // over and x added as a visible duplicate.
        auto at = std::find_if(m_values.begin(), m_values.end(),
                               [x](double q) { return !(q < x) || SameText(q, x); });
        if (at != m_values.end() && SameText(*at, x)) continue;
        m_values.insert(at, x);
    }
}

bool CHOAVolumeList::InsertSorted(double value) {
    if (m_values.size() >= kMaxCount) return false;
    // The binary search needs a list already in ascending order. An equal value is accepted and
    // goes after its twin, and IsInError then reports both.
    m_values.insert(std::upper_bound(m_values.begin(), m_values.end(), value), value);
    return true;
}

bool CHOAVolumeList::IsInError(size_t n) const {
    if (n >= m_values.size()) return false;
    const double v = m_values[n];
    // The -1 stands in for a neighbour before the first row, so that a first quantity of 0 is
    // valid.
    const double above = n > 0 ? m_values[n - 1] : -1;
    const double below = n + 1 < m_values.size() ? m_values[n + 1] : kMaximum;
    // The maximum is tested on its own because the next quantity may itself lie beyond it: in
    // 10001, 10002 the order is right, yet the first is still in error. The negated form also
    // reports a value that is not a number.
    return !(above < v && v < below && v < kMaximum);
}

std::string WriteHOAQuantityFile(const std::vector<double>& quantities) {
    // The general notation ("0.0001", "250", "1e-05") with the fewest digits that read back the
    // same quantity: a list exported and imported again is the list, not a rounding of it.
    std::string out;
    for (double q : quantities) {
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, q, std::chars_format::general);
        out.append(buffer, r.ptr);
        out += "\r\n";
    }
    return out;
}

// The numbers join whatever the list already holds, so a caller that wants only the file's
// quantities must empty the list first. Their order in the file does not matter, since each is
// inserted in its sorted place.
bool ReadHOAQuantityFile(const std::string& text, CHOAVolumeList& list) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    while (in >> v) {
        // A quantity the list refuses is not taken: the list would hold it in error and an
        // export would write it again.
        if (!CHOAVolumeList::Holds(v)) return false;
        // Inserts the stored form, the same value that Holds has just tested, not the raw number
        // from the file.
        list.InsertSorted(CHOAVolumeList::Stored(v));
    }
    return true;
}
