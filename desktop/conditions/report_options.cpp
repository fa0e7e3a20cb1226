/*
 * Turns legacy report records into lists of report type codes, builds the start-up catalogue of
 * report types, and writes doubles as XML elements that lose no precision. Each record reader
 * clears its output, checks the record's length against the highest offset it reads, and only then
 * looks at bytes, because the flag reader underneath does no bounds check of its own. Codes are
 * appended in a fixed order per record form, and that order is the selection order the caller
 * gets. The catalogue builder walks a fixed table and leaves the creation of each type to the
 * maker passed in, falling back to built-in defaults entry by entry.
 */
#include "desktop/conditions/report_options.h"

#include <charconv>
#include <cstring>

#include "desktop/sample/report_list.h"

// Without a precision argument std::to_chars gives the shortest text that parses back to the same
// double, and it ignores the locale, so the decimal sign is a point everywhere. It writes no
// terminating zero, which is why the string is built from the range up to res.ptr. The longest
// such text is 24 characters, well inside the 64.
std::string FormatRoundTripFloat(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

pugi::xml_node WriteXmlFloat(pugi::xml_node parent, const char* name, double value) {
    pugi::xml_node node = parent.append_child(name);
    node.append_attribute("type").set_value("float");
    node.append_attribute("value").set_value(FormatRoundTripFloat(value).c_str());
    return node;
}

namespace {

// Holds a reference to the record, not a copy, so the record must outlive it. Indexing is
// unchecked: callers test the size before they ask for an offset. A byte counts as set for every
// nonzero value, not just 1.
class CFlags {
public:
    explicit CFlags(const std::vector<uint8_t>& r) : m_r(r) {}
    bool operator()(size_t at) const { return m_r[at] != 0; }
    uint8_t Byte(size_t at) const { return m_r[at]; }

private:
    const std::vector<uint8_t>& m_r;
};

// The isotherm's code is kept here because EReportCode has no entry for it.
constexpr uint16_t kIsotherm = 102;

// The description at the start of the B and C records: narrow text up to its first zero byte,
// within the bytes before the first field the form reads.
CStr LeadingText(const std::vector<uint8_t>& r, size_t width) {
    // strnlen stops at width, so a text that fills the whole field without a zero byte is taken in
    // full. The record must hold at least width bytes, which the callers' size checks ensure.
    size_t n = strnlen(reinterpret_cast<const char*>(r.data()), width);
    return CStr(DecodeWindows1252(std::string_view(reinterpret_cast<const char*>(r.data()), n)));
}

}  // namespace

// Needs at least 8373 bytes, since 8372 is the highest offset read. Isotherm and summary are
// selected whatever the flags say. For example, 8296 and 8349 set with 3 in byte 8372 gives 102,
// 103, 106, 107, 100.
bool SelectFromLegacyRecordA(const std::vector<uint8_t>& r, SLegacyReportSelection& out) {
    out = {};
    if (r.size() <= 8372) return false;
    CFlags f(r);
    out.codes.push_back(kIsotherm);
    if (f(8296)) out.codes.push_back(kReportBet);
    if (f(8297)) out.codes.push_back(kReportLangmuir);
    if (f(8299)) out.codes.push_back(kReportTPlot);
    // Byte 8349 gates both BJH reports; bit 0 of byte 8372 then picks adsorption and bit 1
    // desorption.
    if (f(8349) && (f.Byte(8372) & 1)) out.codes.push_back(kReportBjhAdsorption);
    if (f(8349) && (f.Byte(8372) & 2)) out.codes.push_back(kReportBjhDesorption);
    out.codes.push_back(kReportSummary);
    return true;
}

// Needs at least 91 bytes. BET and Langmuir share the gate at 38 and each also needs one of its
// own two flags: with 38 set but 66 and 68 both zero, no BET code is added.
bool SelectFromLegacyRecordB(const std::vector<uint8_t>& r, SLegacyReportSelection& out) {
    out = {};
    if (r.size() <= 90) return false;
    CFlags f(r);
    out.description = LeadingText(r, 25);
    out.hasDescription = true;
    out.flag = f(25);
    float factor;
    // The float starts at offset 26, which is not aligned for a float, so it is copied out instead
    // of read through a cast pointer.
    std::memcpy(&factor, r.data() + 26, 4);  // little-endian on every host we build for
    out.factor = factor;
    if (f(36) || f(37)) out.codes.push_back(kIsotherm);
    if (f(38) && (f(66) || f(68))) out.codes.push_back(kReportBet);
    if (f(38) && (f(88) || f(90))) out.codes.push_back(kReportLangmuir);
    if (f(39)) out.codes.push_back(kReportTPlot);
    if (f(40)) out.codes.push_back(kReportHorvathKawazoe);
    if (f(41)) out.codes.push_back(kReportDubinin);
    if (f(42)) out.codes.push_back(kReportMp);
    if (f(43)) out.codes.push_back(kReportSummary);
    return true;
}

// Needs at least 72 bytes. This form reads no factor, so out.factor keeps the 0 from the reset.
bool SelectFromLegacyRecordC(const std::vector<uint8_t>& r, SLegacyReportSelection& out) {
    out = {};
    if (r.size() <= 71) return false;
    CFlags f(r);
    out.description = LeadingText(r, 25);
    out.hasDescription = true;
    out.flag = false;
    if (f(25) || f(26)) out.codes.push_back(kIsotherm);
    if (f(27) && (f(52) || f(53))) out.codes.push_back(kReportBet);
    if (f(27) && (f(70) || f(71))) out.codes.push_back(kReportLangmuir);
    if (f(28)) out.codes.push_back(kReportTPlot);
    if (f(29)) out.codes.push_back(kReportBjhAdsorption);
    if (f(30)) out.codes.push_back(kReportBjhDesorption);
    if (f(33)) out.codes.push_back(kReportSummary);
    return true;
}

// Only BET depends on the record here; isotherm and Langmuir are selected for every record of at
// least 473 bytes.
bool SelectFromLegacyRecordD(const std::vector<uint8_t>& r, SLegacyReportSelection& out) {
    out = {};
    if (r.size() <= 472) return false;
    out.codes.push_back(kIsotherm);
    if (r[472]) out.codes.push_back(kReportBet);
    out.codes.push_back(kReportLangmuir);
    return true;
}

// Built on the first call and kept for the life of the program, so references and pointers to its
// entries stay valid. The table's order is the order in which types reach the maker.
const std::vector<SReportCatalogueEntry>& SampleReportCatalogueEntries() {
    static const std::vector<SReportCatalogueEntry> entries = {
        {"CSummaryReportType", 6200, false},
        {"CIsothermReportType", 5488, false},
        {"CBETReportType", 5201, false},
        {"CLangmuirReportType", 5131, false},
        {"CFreundlichReportType", 7211, false},
        {"CTemkinReportType", 7241, false},
        {"CTPlotReportType", 5607, false},
        {"CAlphaSReportType", 7286, false},
        {"CFPlotReportType", 7322, false},
        {"CBJHAdReportType", 5221, false},
        {"CBJHDesReportType", 5223, false},
        {"CDHAdReportType", 7831, false},
        {"CDHDesReportType", 7833, false},
        {"CHKReportType", 5791, false},
        {"CDFTDualModelReportType", 7445, false},
        {"CDFTPoreSizeReportType", 7392, false},
        {"CDFTSurfaceEnergyReportType", 7393, false},
        {"CDubininReportType", 5626, false},
        {"CMPMethodReportType", 5951, false},
        {"CUDRType", 3043, true},
        {"COptionsReportType", 6202, false},
        {"CSmpLogReportType", 0, false},
        {"CValidationReportType", 7991, false},
        {"CManuIsothermReport", 6481, false},
    };
    return entries;
}

// The count covers entries built either way and leaves out skipped ones: 24 normally, 23 with
// option flag 14 set, as one entry is user-defined.
SReportCatalogueResult BuildSampleReportCatalogue(IReportTypeMaker& maker, bool optionFlag14,
                                                  const std::function<void(const CStr&)>& warn) {
    SReportCatalogueResult result;
    const SReportCatalogueEntry* firstFailed = nullptr;
    for (const auto& entry : SampleReportCatalogueEntries()) {
        if (entry.userDefined && optionFlag14) continue;
        // Without the default sample file every sample would lack its reports: the type is
        // built from its own defaults instead, and start-up goes on.
        if (!maker.AppendFromDefaultSample(entry)) {
            maker.AppendWithBuiltInDefaults(entry);
            ++result.fromBuiltInDefaults;
            if (!firstFailed) firstFailed = &entry;
        }
        ++result.count;
    }
    // The callback may be empty, and calling an empty std::function would throw. An entry with
    // text id 0 is reported with an empty name.
    if (firstFailed && warn) {
        // Format 1560 names the report type whose options could not be read.
        CStr name =
            firstFailed->nameTextId ? CStr::CStrFromResource(firstFailed->nameTextId) : CStr();
        warn(name);
    }
    return result;
}
