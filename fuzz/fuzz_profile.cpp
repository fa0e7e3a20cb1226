// Settings files in the profile format: any file content read through every kind of access, and
// a write of a section, key and value from outside that must read back as written (or be
// refused) and leave the file readable.
#include <vector>

#include "desktop/core/profile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    const std::string section = in.UpTo('\n');
    const std::string key = in.UpTo('\n');
    const std::string value = in.UpTo('\n');
    const std::string content = in.RestText();
    const std::string path = qvxfuzz::CScratch::Get().File("fuzz.ini");
    qvxfuzz::WriteFile(path, content);

    CProfileFile profile(CStr::FromUtf8(path));
    const CStr s = CStr::FromUtf8(section), k = CStr::FromUtf8(key), v = CStr::FromUtf8(value);
    // Every section the file names, read whole and key by key.
    std::vector<CStr> sections = {s, CProfileFile::SectionName(0), CProfileFile::SectionName(1)};
    size_t pos = 0;
    while ((pos = content.find('[', pos)) != std::string::npos && sections.size() < 16) {
        size_t end = content.find(']', pos);
        if (end == std::string::npos) break;
        sections.push_back(CStr::FromUtf8(content.substr(pos + 1, end - pos - 1)));
        pos = end;
    }
    for (const CStr& sec : sections) {
        for (const CStr& line : profile.ReadSection(sec)) {
            int eq = line.FindChar(u'=');
            CStr name = eq >= 0 ? line.Left(eq) : line;
            CStr text;
            profile.ReadString(sec, name, text, 300, CStr(u"-"));
            int32_t i = 0;
            profile.ReadInt(sec, name, i, 7);
            double d = 0;
            profile.ReadDouble(sec, name, d, 1.5);
        }
    }

    if (profile.WriteString(s, k, v) && !key.empty() && !section.empty()) {
        CStr back;
        profile.ReadString(s, k, back, 1 << 20, CStr(u"\x1F<absent>"));
        qvxfuzz::Check(back.Text() == v.Text(), "a setting does not read back as written");
    }
    profile.ReadSection(s);
    return 0;
}
