/*
 * Keeps a sample's descriptive data as a versioned record and turns it into report rows and XML
 * elements. Writing uses one layout, while ReadBase follows m_version through the older ones; a
 * branch must consume exactly the bytes of its version, or the fields behind it shift. The
 * gas-adsorption record puts its own tail after the base fields, so its size, write and read start
 * from BaseSize, WriteBase and ReadBase. Descriptions and prompts are numbered from 1 by callers
 * and stored from 0.
 */
#include "desktop/sample/sample_information.h"

#include <cstdio>
#include <string>
#include "desktop/sample/xml_values.h"

namespace {

constexpr unsigned kTextFirstPrompt = 1678;
constexpr unsigned kTextMethodDefault = 1833;
constexpr unsigned kTextMethodLabel = 3090;
constexpr unsigned kTextEnteredLabel = 1824;
constexpr unsigned kTextMeasured = 1825;
constexpr unsigned kTextEntered = 1828;
constexpr unsigned kTextComment = 1829;
constexpr unsigned kTextFamily = 1831;
constexpr unsigned kTextOriginFamily = 1832;

// Versions before 19 carried texts of a retired feature; they are read and dropped.
constexpr int kRetiredTexts = 676;

bool Valid(int n) {
    return n >= 1 && n <= CSampleInformationBase::kDescriptionCount;
}

bool SkipTexts(CInStream& in, int count) {
    CStr dropped;
    // The stream state is tested on each round, so a damaged record ends the loop early instead of
    // running through hundreds of reads.
    for (int i = 0; i < count && in.Ok(); ++i)
        if (!dropped.Read(in)) return false;
    return in.Ok();
}

bool SkipDateTime(CInStream& in) {
    return in.Skip(18);
}

// An old density outside its plausible range is replaced by the default.
double PlausibleDensity(double d) {
    // Both bounds count as plausible: 0.001 and 500 are kept, while 0 or 501 becomes the default.
    return d < 0.001 || d > 500 ? kSampleDensityDefault : d;
}

}  // namespace

void CSampleInformationBase::SetDefaults() {
    ReservedWord = 0;
    EnteredData = 0;
    // Prompts 2 and 3 start in use and prompt 4 unused; prompt 1 has no flag.
    PromptUnused = {0, 0, 1};
    Descriptions = {CStr(u"$"), CStr(), CStr(), CStr()};
    for (int i = 0; i < kDescriptionCount; ++i)
        Prompts[static_cast<size_t>(i)] =
            CStr::CStrFromResource(kTextFirstPrompt + static_cast<unsigned>(i));
    Comment.Empty();
    ReservedText.Empty();
    MethodText = CStr::CStrFromResource(kTextMethodDefault);
    Mass.SetDefaults();
}

uint32_t CSampleInformationBase::BaseSize() const {
    // The 11 is two bytes of EnteredData, six of PromptUnused, two of ReservedWord and one that
    // WriteBase does not put out. A field added to WriteBase must be counted here too.
    uint32_t size = 11 + Comment.GetStreamSize() + ReservedText.GetStreamSize() +
                    MethodText.GetStreamSize() + Mass.GetDataSize();
    for (const auto& d : Descriptions) size += d.GetStreamSize();
    for (const auto& p : Prompts) size += p.GetStreamSize();
    return size;
}

uint32_t CSampleInformationBase::GetDataSize() const {
    return BaseSize();
}

// The order must match the branch of ReadBase for the newest version; a change of layout needs a
// new version number and a branch that still reads the old one.
void CSampleInformationBase::WriteBase(COutStream& out) const {
    out.PutU16(EnteredData);
    for (const auto& d : Descriptions) d.Write(out);
    for (uint16_t u : PromptUnused) out.PutU16(u);
    for (const auto& p : Prompts) p.Write(out);
    Comment.Write(out);
    Mass.Write(out);
    out.PutU16(ReservedWord);
    ReservedText.Write(out);
    MethodText.Write(out);
}

uint16_t CSampleInformationBase::WriteData(COutStream& out) const {
    WriteBase(out);
    return 1;
}

uint16_t CSampleInformationBase::ReadBase(CInStream& in) {
    const uint8_t v = m_version;
    // Before version 18 the record starts with the bare sample mass; from then on the whole Mass
    // record follows the comment. The defaults fill the parts that an old record lacks.
    if (v < 18) {
        Mass.SetDefaults();
        in.Get(Mass.SampleMass);
    }
    in.Get(EnteredData);
    if (!in.Ok()) return 0;
    if (v >= 15) {
        for (auto& d : Descriptions)
            if (!d.Read(in)) return 0;
        for (auto& u : PromptUnused) in.Get(u);
        for (auto& p : Prompts)
            if (!p.Read(in)) return 0;
        if (!Comment.Read(in)) return 0;
        if (v >= 18) {
            if (!Mass.Read(in)) return 0;
        } else {
            in.Get(Mass.Density);
        }
        in.Get(ReservedWord);
        // The 680 texts are the 676, 2 and 2 that the older layouts below skip in separate steps,
        // followed by the same 18 bytes.
        if (v < 19 && !(SkipTexts(in, kRetiredTexts + 4) && SkipDateTime(in))) return 0;
        if (!ReservedText.Read(in)) return 0;
        if (v >= 17) {
            if (!MethodText.Read(in)) return 0;
        } else {
            MethodText.Empty();
        }
        return in.Ok() ? 1 : 0;
    }
    // The character layouts of the first versions.
    if (v == 1) {
        for (size_t i = 0; i < 3; ++i)
            if (!ReadFixedAnsiText(in, 40, Descriptions[i])) return 0;
        in.Get(PromptUnused[0]);
        in.Get(PromptUnused[1]);
        for (size_t i = 0; i < 3; ++i)
            if (!ReadFixedAnsiText(in, 40, Prompts[i])) return 0;
        Comment.Empty();
    } else {
        // Versions 2 to 14 use other widths than version 1: 51 and 41 for descriptions and 21 for
        // prompts, against 40 throughout.
        if (!ReadFixedAnsiText(in, 51, Descriptions[0]) ||
            !ReadFixedAnsiText(in, 41, Descriptions[1]) ||
            !ReadFixedAnsiText(in, 41, Descriptions[2]))
            return 0;
        in.Get(PromptUnused[0]);
        in.Get(PromptUnused[1]);
        for (size_t i = 0; i < 3; ++i)
            if (!ReadFixedAnsiText(in, 21, Prompts[i])) return 0;
        // The comment starts with version 4, at 255 characters, and has 512 from version 5 on.
        if (v < 4)
            Comment.Empty();
        else if (!ReadFixedAnsiText(in, v == 4 ? 255 : 512, Comment))
            return 0;
    }
    if (v < 6) {
        Mass.Density = kSampleDensityDefault;
        ReservedWord = 0;
    } else {
        double density = 0;
        in.Get(density);
        Mass.Density = PlausibleDensity(density);
        in.Get(ReservedWord);
    }
    // The skipped blocks were added one version at a time, so the tests add up: version 9 skips
    // 676 texts, version 10 skips 678, and version 11 skips 680 and a date.
    if (v >= 9 && !SkipTexts(in, kRetiredTexts)) return 0;
    if (v >= 10 && !SkipTexts(in, 2)) return 0;
    if (v >= 11 && !(SkipTexts(in, 2) && SkipDateTime(in))) return 0;
    if (v >= 12) {
        in.Get(PromptUnused[2]);
        if (!ReadFixedAnsiText(in, 41, Descriptions[3]) || !ReadFixedAnsiText(in, 21, Prompts[3]))
            return 0;
    } else {
        // Before version 12 there was no fourth prompt; marking it unused keeps an empty row out
        // of the table and the XML.
        PromptUnused[2] = 1;
        Descriptions[3].Empty();
        Prompts[3].Empty();
    }
    if (v >= 14) {
        if (!ReadFixedAnsiText(in, 3, ReservedText)) return 0;
    } else {
        ReservedText.Empty();
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CSampleInformationBase::ReadData(CInStream& in) {
    return ReadBase(in);
}

CStr CSampleInformationBase::GetDescription(int n) const {
    return Valid(n) ? Descriptions[static_cast<size_t>(n - 1)] : CStr();
}

void CSampleInformationBase::SetDescription(int n, const CStr& text) {
    if (Valid(n)) Descriptions[static_cast<size_t>(n - 1)] = text;
}

CStr CSampleInformationBase::GetPrompt(int n) const {
    return Valid(n) ? Prompts[static_cast<size_t>(n - 1)] : CStr();
}

void CSampleInformationBase::SetPrompt(int n, const CStr& text) {
    if (Valid(n)) Prompts[static_cast<size_t>(n - 1)] = text;
}

uint16_t CSampleInformationBase::IsPromptUnused(int n) const {
    // Prompt 1 cannot be switched off, and a number outside 1 to 4 counts as unused, so loops that
    // skip unused prompts pass over it. The flag of prompt n is at index n - 2.
    if (n == 1) return 0;
    return n >= 2 && n <= 4 ? PromptUnused[static_cast<size_t>(n - 2)] : 1;
}

void CSampleInformationBase::SetPromptUnused(int n, uint16_t unused) {
    if (n >= 2 && n <= 4) PromptUnused[static_cast<size_t>(n - 2)] = unused;
}

void CSampleInformationBase::ReplaceInDescription(int n, const CStr& text) {
    if (n < 1 || n > 3) return;
    CStr& d = Descriptions[static_cast<size_t>(n - 1)];
    std::u16string out;
    // The result is built apart because the old text is still being read. A "$" in the inserted
    // text is not replaced again: "$ dry" with "A$1" gives "A$1 dry".
    for (char16_t c : d.Text()) {
        if (c == u'$')
            out += text.Text();
        else
            out += c;
    }
    d = CStr(std::move(out));
}

std::vector<CSampleInformationBase::SRow> CSampleInformationBase::DescribeAsTable(
    const CStr& family, const CStr& originFamily) const {
    std::vector<SRow> rows;
    auto text = [](unsigned id) { return CStr::CStrFromResource(id); };
    if (!MethodText.IsEmpty()) rows.push_back({kTextMethodLabel, CStr(), MethodText});
    // These rows have label id 0 and carry the user's own prompt as label text; the other rows
    // have a text id and an empty label.
    for (int n = 1; n <= kDescriptionCount; ++n)
        if (!IsPromptUnused(n)) rows.push_back({0, GetPrompt(n), GetDescription(n)});
    rows.push_back({3092, CStr(), text(Mass.GetModeTextId())});
    const auto number = [](double v, int decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return CStr::FromUtf8(buf);
    };
    // The two tube masses appear only when the sample mass came from weighing; an entered mass has
    // no such values to show.
    if (Mass.MassType == CSampleMass::kMassByWeighing) {
        rows.push_back({3096, CStr(), number(Mass.EmptyTubeMass, 4)});
        rows.push_back({3095, CStr(), number(Mass.TubePlusSampleMass, 4)});
    }
    rows.push_back({3091, CStr(), number(Mass.SampleMass, 4)});
    rows.push_back({3097, CStr(), number(Mass.Density, 3)});
    rows.push_back({kTextEnteredLabel, CStr(), text(EnteredData ? kTextEntered : kTextMeasured)});
    rows.push_back({kTextFamily, CStr(), family});
    if (!originFamily.IsEmpty()) rows.push_back({kTextOriginFamily, CStr(), originFamily});
    rows.push_back({kTextComment, CStr(), Comment});
    return rows;
}

// ---- CGasAdsSmpInfo ----

CGasAdsSmpInfo::CGasAdsSmpInfo(CCoordSubset* parent) : CSampleInformationBase(parent) {
    CGasAdsSmpInfo::SetDefaults();
    Initialize();
}

CGasAdsSmpInfo::CGasAdsSmpInfo() : CSampleInformationBase(nullptr, kOnHub) {
    CGasAdsSmpInfo::SetDefaults();
}

void CGasAdsSmpInfo::SetDefaults() {
    CSampleInformationBase::SetDefaults();
    // The list is brought to its full length first, so that the defaults reach each entry.
    UserParameters.Resize(CUserParameterList::kCount);
    UserParameters.SetDefaults();
}

uint32_t CGasAdsSmpInfo::GetDataSize() const {
    // The 1 is the byte that WriteData puts between the base fields and the user parameters.
    return BaseSize() + 1 + UserParameters.GetDataSize();
}

uint16_t CGasAdsSmpInfo::WriteData(COutStream& out) const {
    WriteBase(out);
    out.PutU8(2);
    return UserParameters.Write(out);
}

uint16_t CGasAdsSmpInfo::ReadData(CInStream& in) {
    if (!ReadBase(in)) return 0;
    const uint8_t v = m_version;
    // The byte exists from version 13 on; starting at 1 makes older records skip the block of
    // masses below.
    uint8_t b = 1;
    if (v >= 13) {
        in.Get(b);
        if (!in.Ok() || !UserParameters.Read(in)) return 0;
    } else {
        UserParameters.Resize(CUserParameterList::kCount);
        UserParameters.SetDefaults();
    }
    // From version 18 ReadBase has already read these values with Mass, so resetting them here
    // would lose them. In older records a byte of 2 or more means that masses follow the user
    // parameters: two bytes are skipped, then three values are read, and the first replaces the
    // sample mass from the start of the record.
    if (v < 18) {
        Mass.EmptyTubeMass = kSampleMassDefault;
        Mass.TubePlusSampleMass = kSampleMassDefault;
        Mass.MassType = CSampleMass::kMassEntered;
        if (b >= 2) {
            in.Skip(2);
            in.Get(Mass.SampleMass);
            in.Get(Mass.EmptyTubeMass);
            in.Get(Mass.TubePlusSampleMass);
        }
    }
    return in.Ok() ? 1 : 0;
}

void CGasAdsSmpInfo::WriteXmlPart(pugi::xml_node info, double blankAmbient,
                                  double blankAnalysis) const {
    for (int n = 1; n <= kDescriptionCount; ++n) {
        // Numbers are kept, not closed up: with prompt 2 unused the elements go from "prompt1" to
        // "prompt3".
        if (IsPromptUnused(n)) continue;
        const std::string digit = std::to_string(n);
        AddStringElement(info, ("prompt" + digit).c_str(), GetPrompt(n).ToUtf8());
        AddStringElement(info, ("description" + digit).c_str(), GetDescription(n).ToUtf8());
    }
    AddStringElement(info, "comment", Comment.ToUtf8());
    AddFloatElement(info, "mass", Mass.SampleMass);
    AddFloatElement(info, "density", Mass.Density);
    AddFloatElement(info, "blankAmbientFreeSpace", blankAmbient);
    AddFloatElement(info, "blankAnalysisFreeSpace", blankAnalysis);
}
