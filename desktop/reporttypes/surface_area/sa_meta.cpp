#include "desktop/reporttypes/surface_area/sa_meta.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace sa::meta {

namespace {

constexpr unsigned kTxtMetaYes = 1480;
constexpr unsigned kTxtMetaNo = 1481;
constexpr unsigned kTxtMetaNone = 3433;

CStr JoinTexts(const std::vector<unsigned>& ids) {
    CStr out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += CStr(u", ");
        out += CStr::CStrFromResource(ids[i]);
    }
    return out;
}

// A leaf node: the stored value as plain text and the text shown for it.
NMeta::STypeValue& AddLeaf(const NMeta::SMemberDesc& d, NMeta::STypeValue& node, const CStr& plain,
                           const CStr& shown) {
    node.m_first.push_back(std::make_unique<NMeta::STypeValue>(plain, shown, d.getter));
    return node;
}

NMeta::DescribeFn DescribeInteger(bool wide, const ValueCaption& caption) {
    return [wide, caption](const NMeta::SMemberDesc& d,
                           NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const int v = wide ? *static_cast<const int32_t*>(d.object)
                           : static_cast<int>(*static_cast<const uint16_t*>(d.object));
        const CStr plain = CStr::FromUtf8(std::to_string(v));
        return AddLeaf(d, node, plain, caption ? caption(v) : plain);
    };
}

NMeta::DescribeFn DescribeRecordNode(const std::type_info& type, bool base) {
    const std::type_info* t = &type;
    return [t, base](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        auto child = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), d.getter);
        const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(*t);
        if (desc.describe) desc.describe(NMeta::SMemberDesc{d.object, desc.getter}, *child);
        (base ? node.m_second : node.m_first).push_back(std::move(child));
        return node;
    };
}

}  // namespace

NMeta::TextGetter Caption(const std::vector<unsigned>& main,
                          const std::vector<unsigned>& qualifiers) {
    return [main, qualifiers] {
        CStr out = JoinTexts(main);
        if (!qualifiers.empty()) out += CStr(u" (") + JoinTexts(qualifiers) + CStr(u")");
        return out;
    };
}

NMeta::TextGetter Caption(std::initializer_list<unsigned> main,
                          std::initializer_list<unsigned> qualifiers) {
    return Caption(std::vector<unsigned>(main), std::vector<unsigned>(qualifiers));
}

CStr YesNo(int value) {
    return CStr::CStrFromResource(value != 0 ? kTxtMetaYes : kTxtMetaNo);
}

CStr ThicknessCurveName(int type) {
    static constexpr unsigned kNames[] = {8770, 8771, 8772, 8773, 3615, 8774};
    return CStr::CStrFromResource(type >= 0 && type < 6 ? kNames[type] : kTxtMetaNone);
}

NMeta::DescribeFn Describe16(const ValueCaption& caption) {
    return DescribeInteger(false, caption);
}

NMeta::DescribeFn Describe32(const ValueCaption& caption) {
    return DescribeInteger(true, caption);
}

NMeta::DescribeFn DescribeDouble() {
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", *static_cast<const double*>(d.object));
        const CStr plain = CStr::FromUtf8(text);
        return AddLeaf(d, node, plain, plain);
    };
}

NMeta::DescribeFn DescribeFormatted(const TFormatter<double>& formatter) {
    const TFormatter<double>* f = &formatter;
    return [f](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const double v = *static_cast<const double*>(d.object);
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", v);
        return AddLeaf(d, node, CStr::FromUtf8(text),
                       f->FormatDisplayText(v) + CStr(u" ") + f->GetUnitsText());
    };
}

NMeta::DescribeFn DescribeNested(const std::type_info& type) {
    return DescribeRecordNode(type, false);
}

NMeta::DescribeFn DescribeBase(const std::type_info& type) {
    return DescribeRecordNode(type, true);
}

NMeta::DescribeFn DescribeArrayOf(size_t n, size_t elementSize, NMeta::DescribeFn element,
                                  std::function<CStr(size_t)> elementCaption) {
    return NMeta::DescribeArray(
        n, std::move(element),
        [elementSize](const void* o, size_t i) -> const void* {
            return static_cast<const char*>(o) + i * elementSize;
        },
        std::move(elementCaption));
}

}  // namespace sa::meta
