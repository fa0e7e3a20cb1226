// File attributes in all their stored forms: the current group (0xFFFF, then a table of
// numbered texts), the older group form (12 fixed descriptors and a 128-byte pool) and the older
// attribute subset (12 descriptors and 32 UTF-16 units). What was read must survive a save and a
// reload unchanged.
#include "desktop/records/file_attr.h"
#include "fuzz_support.h"

namespace {

std::vector<uint8_t> Saved(const CFAttrGroup& group) {
    COutStream out;
    group.Write(out);
    return out.Take();
}

void CheckStable(const CFAttrGroup& group) {
    const std::vector<uint8_t> first = Saved(group);
    qvxfuzz::Check(first.size() == group.GetDataSize(),
                   "attribute group size is not what it writes");
    CFAttrGroup reloaded;
    CInStream in(first);
    qvxfuzz::Check(reloaded.Read(in) != 0, "saved attributes do not read back");
    qvxfuzz::Check(reloaded.GetCount() == group.GetCount(),
                   "attributes changed after save and reload");
    for (size_t i = 0; i < group.GetCount(); ++i)
        qvxfuzz::Check(reloaded.GetNumberAt(i) == group.GetNumberAt(i) &&
                           reloaded.GetValueAt(i).Text() == group.GetValueAt(i).Text(),
                       "attributes changed after save and reload");
    qvxfuzz::Check(Saved(reloaded) == first, "attributes save differently after a reload");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t form = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    CInStream in(bytes);
    CFAttrGroup group;
    bool ok = false;
    switch (form % 3) {
        case 0:
            ok = group.Read(in) != 0;
            break;
        case 1:
            ok = group.ReadOlderSubsetForm(in);
            break;
        case 2: {
            CFAttrDesc desc;
            if (desc.Read(in)) {
                COutStream out;
                desc.Write(out);
                qvxfuzz::Check(out.Size() == desc.GetDataSize(),
                               "attribute size is not what it writes");
            }
            return 0;
        }
    }
    if (!ok) return 0;
    // The lookups the file list and the filters make.
    for (size_t i = 0; i < group.GetCount(); ++i) {
        SFileAttrFilter f(group.GetNumberAt(i), group.GetValueAt(i));
        group.Matches(f, false);
        group.HasAttribute(f);
    }
    group.Matches(SFileAttrFilter(kAttrState, u"16"), false);
    CheckStable(group);
    return 0;
}
