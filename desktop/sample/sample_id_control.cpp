/*
 * Turns a running number into sample IDs, and those into names and file specs for new samples.
 * CommitIdText splits a typed ID into a number and a template; FillIdTemplate joins the two again,
 * ApplyNameTemplate puts the result in place of "$", and MakeNewSampleFileSpec looks for a stem
 * not yet used on disk. Sequence is the state these steps share, so a name changes as soon as
 * AdvanceSequence, SetBaseSpec or a commit changes it. The record is written in one layout but
 * read in four, chosen by m_version.
 */
#include "desktop/sample/sample_id_control.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "desktop/core/log.h"
#include "desktop/records/file_subsystem.h"

namespace {
constexpr unsigned kWarnSequenceOverflow = 1812;
constexpr int kSampleCategory = 1;
constexpr int kMaxIdNameSuffix = 999;

size_t CountTildes(const CStr& text) {
    size_t n = 0;
    for (char16_t c : text.Text())
        if (c == u'~') ++n;
    return n;
}
}  // namespace

CStr SampleDataFolder() {
    CFileSubsystem* files = GetFileSubsystem();
    if (!files || !files->HasDirectoryInfo(kSampleCategory)) return CStr();
    return files->GetDirectoryInfo(kSampleCategory).GetBrowseLocation();
}

CStr SampleFileStem(const CStr& name) {
    const std::u16string& text = name.Text();
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    // Dots and blanks are dropped in whatever mix they lead, but at the end only blanks go: "
    // ..ab. " gives "ab.". The second loop stops at first, so a name of nothing but dots and
    // blanks ends as an empty stem.
    size_t first = 0;
    while (first < text.size() && (text[first] == u'.' || blank(text[first]))) ++first;
    size_t end = text.size();
    while (end > first && blank(text[end - 1])) --end;
    return CStr(text.substr(first, end - first));
}

NewSampleIDControl::NewSampleIDControl(CCoordSubset* parent) : CCoordSubset(parent) {
    NewSampleIDControl::SetDefaults();
    Initialize();
}

NewSampleIDControl::NewSampleIDControl() : CCoordSubset(nullptr, kOnHub) {
    NewSampleIDControl::SetDefaults();
}

// CurrentId and Remembered are not reset here.
void NewSampleIDControl::SetDefaults() {
    Sequence = 0;
    IdTemplate = u"~~~-~~~";
    NameTemplate = u"$";
    OwnSequence = 0;
    OwnIdSettings = 0;
    ResetFolder();
}

void NewSampleIDControl::ResetFolder() {
    Folder = SampleDataFolder();
}

uint32_t NewSampleIDControl::GetDataSize() const {
    // The 9 is four bytes of Sequence, two each of OwnSequence and OwnIdSettings, and one byte
    // that WriteData does not put out itself.
    return 9 + IdTemplate.GetStreamSize() + NameTemplate.GetStreamSize() + Folder.GetStreamSize();
}

uint16_t NewSampleIDControl::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    in.Get(Sequence);
    if (!in.Ok()) return 0;
    // Version 1 holds fixed-width texts and version 2 stream texts; both carry three further texts
    // that must be read past although their values are dropped. Version 3 has just the sequence
    // and the ID template.
    if (v == 1) {
        CStr dropped;
        if (!ReadFixedAnsiText(in, 9, IdTemplate) || !ReadFixedAnsiText(in, 51, dropped) ||
            !ReadFixedAnsiText(in, 41, dropped) || !ReadFixedAnsiText(in, 41, dropped))
            return 0;
    } else {
        if (!IdTemplate.Read(in)) return 0;
        if (v == 2) {
            CStr dropped;
            for (int i = 0; i < 3; ++i)
                if (!dropped.Read(in)) return 0;
        }
    }
    // Records before version 4 end here, so the remaining fields get the same values as in
    // SetDefaults instead of keeping those of an earlier read.
    if (v < 4) {
        NameTemplate = u"$";
        OwnSequence = 0;
        OwnIdSettings = 0;
        ResetFolder();
        return in.Ok() ? 1 : 0;
    }
    if (!NameTemplate.Read(in)) return 0;
    in.Get(OwnSequence);
    in.Get(OwnIdSettings);
    if (!in.Ok() || !Folder.Read(in)) return 0;
    return in.Ok() ? 1 : 0;
}

uint16_t NewSampleIDControl::WriteData(COutStream& out) const {
    out.PutU32(Sequence);
    IdTemplate.Write(out);
    NameTemplate.Write(out);
    out.PutU16(OwnSequence);
    out.PutU16(OwnIdSettings);
    Folder.Write(out);
    return 1;
}

uint16_t NewSampleIDControl::Open(const CFileSpec& fileSpec, int32_t mode) {
    const uint32_t kept = Sequence;
    const uint16_t result = CCoordSubset::Open(fileSpec, mode);
    // The number is put back whatever the result, so a failed open does not disturb it either.
    Sequence = kept;
    return result;
}

CStr NewSampleIDControl::FillIdTemplate() const {
    const std::u16string& tmpl = IdTemplate.Text();
    char buf[32];
    // The width is the whole template length, separators included, so there are at least as many
    // digits as "~" places up to 20; the cap also keeps the text within buf.
    std::snprintf(buf, sizeof buf, "%0*lu", static_cast<int>(std::min<size_t>(tmpl.size(), 20)),
                  static_cast<unsigned long>(Sequence));
    const std::string digits(buf);
    std::u16string result = tmpl;
    size_t next = digits.size();
    // Filling from the right keeps the low digits: "AB-~~~~" with 42 pads to "0000042" and gives
    // "AB-0042". A number with more digits than places loses its leading ones, so "~~" with 123
    // gives "23".
    for (size_t i = result.size(); i-- > 0;) {
        if (result[i] != u'~') continue;
        // A template longer than the digit string gets zeros in its leftmost places.
        result[i] = next > 0 ? static_cast<char16_t>(digits[--next]) : u'0';
    }
    return CStr(std::move(result));
}

bool NewSampleIDControl::AdvanceSequence() {
    ++Sequence;
    uint64_t limit = 1;
    const size_t k = CountTildes(IdTemplate);
    // The limit is 10 to the number of "~": six places give 1000000, so stepping on from 999999
    // warns and restarts at 0. The loop stops once the limit exceeds 32 bits, which keeps the
    // product from overflowing; ten or more places thus never warn.
    for (size_t i = 0; i < k && limit <= UINT32_MAX; ++i) limit *= 10;
    if (Sequence / limit != 0) {
        CLogMessage().ShowWarningId(kWarnSequenceOverflow);
        Sequence = 0;
        return true;
    }
    return false;
}

CStr NewSampleIDControl::MakeId(bool advance, const CStr& text) {
    if (advance) AdvanceSequence();
    return ApplyNameTemplate(text);
}

CStr NewSampleIDControl::ApplyNameTemplate(const CStr& text) const {
    std::u16string t = text.IsEmpty() ? NameTemplate.Text() : text.Text();
    // A text without "$" still gets the ID, at its end: "Zeolite" becomes "Zeolite $". The ID is
    // inserted in one pass, so a "$" inside the ID is not replaced again.
    if (t.find(u'$') == std::u16string::npos) t += u" $";
    const std::u16string id = FillIdTemplate().Text();
    std::u16string out;
    for (char16_t c : t) {
        if (c == u'$')
            out += id;
        else
            out += c;
    }
    return CStr(std::move(out));
}

void NewSampleIDControl::SetBaseSpec(const CFileSpec& fileSpec, uint32_t number) {
    const CCoordSubset* parent = GetParent();
    if (parent && parent->GetFileSpec().GetFullPath() == fileSpec.GetFullPath()) {
        Sequence = number;
        return;
    }
    // For a file other than the parent's, emplace keeps an entry that already exists: the first
    // number given for that file wins, and a later call restores it and ignores its own number.
    Sequence = Remembered.emplace(fileSpec, number).first->second;
}

bool NewSampleIDControl::HasRememberedSequence(const CFileSpec& fileSpec) const {
    return Remembered.count(fileSpec) != 0;
}

// The copy leaves out CurrentId and Remembered, which stay those of this generator.
void NewSampleIDControl::Assign(const NewSampleIDControl& other) {
    if (&other == this) return;
    Sequence = other.Sequence;
    IdTemplate = other.IdTemplate;
    NameTemplate = other.NameTemplate;
    OwnSequence = other.OwnSequence;
    OwnIdSettings = other.OwnIdSettings;
    Folder = other.Folder;
}

CFileSpec NewSampleIDControl::MakeNewSampleFileSpec(const CStr& folder,
                                                    const CStr& extension) const {
    const CStr stem = SampleFileStem(MakeName());
    if (stem.IsEmpty()) return CFileSpec();
    // The first try is the plain stem and later ones run from " (2)" to " (999)". Nothing is
    // created here, so two calls without a file made in between give the same spec.
    for (int n = 1; n <= kMaxIdNameSuffix; ++n) {
        CFileSpec itemSpec;
        itemSpec.SetDirectory(folder);
        itemSpec.SetStem(n == 1 ? stem
                                : CStr::FromUtf8(stem.ToUtf8() + " (" + std::to_string(n) + ")"));
        itemSpec.SetExtension(extension);
        if (!itemSpec.FileExists()) return itemSpec;
    }
    return CFileSpec();
}

bool NewSampleIDControl::IsValidIdText(const CStr& text) {
    int digits = 0;
    for (char16_t c : text.Text())
        if (c >= u'0' && c <= u'9') ++digits;
    // The digits need not be adjacent: "A1-23" passes.
    return digits >= 3;
}

void NewSampleIDControl::CommitIdText(const CStr& text) {
    std::u16string tmpl = text.Text();
    uint64_t number = 0;
    for (char16_t& c : tmpl) {
        if (c < u'0' || c > u'9') continue;
        // The number saturates rather than wrapping: the template still gets every digit.
        number = number * 10 + static_cast<uint64_t>(c - u'0');
        if (number > UINT32_MAX) number = UINT32_MAX;
        c = u'~';
    }
    CurrentId = text;
    IdTemplate = CStr(std::move(tmpl));
    // Passing the parent's own spec makes SetBaseSpec take its first branch, so the typed number
    // replaces Sequence and no remembered one can override it.
    if (GetParent())
        SetBaseSpec(GetParent()->GetFileSpec(), static_cast<uint32_t>(number));
    else
        Sequence = static_cast<uint32_t>(number);
}

bool NewSampleIDControl::IsValidNameTemplate(const CStr& text) {
    return text.Text().find(u'$') != std::u16string::npos;
}
