/*
 * Turns objects into trees of named text nodes for display, driven by descriptions registered per
 * C++ type. A description is a closure that receives an object's address and a name getter and
 * adds child nodes to the node it is given; record descriptions run one such closure per member,
 * and nested records look up their own description in the registry. Object addresses are untyped,
 * so each closure must be paired with an accessor that yields the type it casts to. A null address
 * becomes a node with a fixed text instead of being read.
 */
#include "desktop/records/meta.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "desktop/records/file_spec.h"

namespace NMeta {

namespace {

// Texts of the reflected descriptions (language resource ids).
constexpr unsigned kNullMemberText = 3433;
constexpr unsigned kTrueText = 1480;
constexpr unsigned kFalseText = 1481;
constexpr unsigned kFullPathName = 3613;

// An empty getter counts as the empty text; calling an empty std::function would throw.
CStr Call(const TextGetter& g) {
    return g ? g() : DefaultText();
}

void RegisterStoreTypes(std::map<std::string, STypeDesc>& registry) {
    // A CFileSpec describes itself by its full path only.
    std::vector<SMemberInfo> members = {
        {DescribeText(), TextFromId(kFullPathName),
         [](const void* o) -> const void* {
             return &static_cast<const CFileSpec*>(o)->GetFullPath();
         }},
    };
    // Writes straight into the map passed in. RegisterType would call GetTypeRegistry again while
    // its static is still being initialised.
    registry.emplace(typeid(CFileSpec).name(), MakeRecordDesc(std::move(members)));
}

}  // namespace

// The getter runs here, so the node keeps the finished name and not the getter.
STypeValue::STypeValue(const CStr& value, const CStr& display, const TextGetter& getter)
    : m_value(value), m_display(display), m_name(Call(getter)) {}

std::map<std::string, STypeDesc>& GetTypeRegistry() {
    static std::map<std::string, STypeDesc>* registry = [] {
        // Never deleted, so the registry can still be used while other static objects are
        // destroyed at exit.
        auto* r = new std::map<std::string, STypeDesc>();
        RegisterStoreTypes(*r);
        return r;
    }();
    return *registry;
}

// An unregistered type gets one shared description with no describe function, so callers must test
// that function before calling it.
const STypeDesc& FindTypeDesc(const std::type_info& type) {
    static std::once_flag once;
    static STypeDesc* empty = nullptr;
    std::call_once(once, [] { empty = new STypeDesc{{}, &DefaultText}; });
    auto& registry = GetTypeRegistry();
    auto it = registry.find(type.name());
    return it == registry.end() ? *empty : it->second;
}

// The first registration of a type wins; a second one changes nothing and returns false.
bool RegisterType(const std::type_info& type, STypeDesc desc) {
    if (!desc.getter) desc.getter = &DefaultText;
    return GetTypeRegistry().emplace(type.name(), std::move(desc)).second;
}

// The closure keeps its own copy of the member list, and children appear in the order of that
// list.
STypeDesc MakeRecordDesc(std::vector<SMemberInfo> members, TextGetter getter) {
    for (auto& m : members)
        if (!m.name) m.name = &DefaultText;
    DescribeFn describe = [members](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        // A null record gives a single null node, not one for each member.
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        for (const auto& m : members) {
            if (!m.describe) continue;
            // A member without an accessor is passed on as a null object, which the describers
            // here show as the null text.
            m.describe(SMemberDesc{m.member ? m.member(d.object) : nullptr, m.name}, node);
        }
        return node;
    };
    return STypeDesc{std::move(describe), getter ? std::move(getter) : TextGetter(&DefaultText)};
}

void AddNullMember(const SMemberDesc& desc, STypeValue& node) {
    CStr text = CStr::CStrFromResource(kNullMemberText);
    node.m_first.push_back(std::make_unique<STypeValue>(text, text, desc.getter));
}

// Tries 15, 16, then 17 significant digits and keeps the first text that reads back as the same
// value: 0.1 stays "0.1", one third needs 16 digits, and 0.1 + 0.2 needs 17. NaN never equals
// itself, so it runs through all three and keeps the last text.
CStr FloatText(double value) {
    char buffer[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return CStr::FromUtf8(buffer);
}

DescribeFn DescribeReal(int digits) {
    return [digits](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*g", digits, *static_cast<const double*>(d.object));
        const CStr text = CStr::FromUtf8(buf);
        node.m_first.push_back(std::make_unique<STypeValue>(text, text, d.getter));
        return node;
    };
}

CStr DefaultText() {
    return CStr();
}

// The text is loaded at each call of the getter, not when the getter is made.
TextGetter TextFromId(unsigned id) {
    return [id] { return CStr::CStrFromResource(id); };
}
TextGetter TextFromLiteral(const CStr& text) {
    return [text] { return text; };
}
TextGetter TextFromFormat(unsigned id, int value) {
    return [id, value] { return CStr(LoadFormat(id) % value); };
}
TextGetter JoinComma(const TextGetter& a, const TextGetter& b) {
    return [a, b] { return Call(a) + CStr(u", ") + Call(b); };
}
TextGetter JoinComma(const TextGetter& a, const TextGetter& b, const TextGetter& c) {
    return [a, b, c] { return Call(a) + CStr(u", ") + Call(b) + CStr(u", ") + Call(c); };
}
TextGetter JoinParen(const TextGetter& a, const TextGetter& b) {
    return [a, b] { return Call(a) + CStr(u" (") + Call(b) + CStr(u")"); };
}
TextGetter NullMemberText() {
    return TextFromId(kNullMemberText);
}
// The choice between the two texts is made now; only the loading waits for the call.
TextGetter BoolText(bool value) {
    return TextFromId(value ? kTrueText : kFalseText);
}

DescribeFn DescribeText(const std::function<CStr(const CStr&)>& formatter) {
    return [formatter](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const CStr& text = *static_cast<const CStr*>(d.object);
        // The formatter shapes only the display; the node's value stays the raw text. Without a
        // formatter the display is the text in quotes.
        CStr display = formatter ? formatter(text) : CStr(u"\"") + text + CStr(u"\"");
        node.m_first.push_back(std::make_unique<STypeValue>(text, display, d.getter));
        return node;
    };
}

DescribeFn DescribeArray(size_t n, const DescribeFn& elementDescribe,
                         const std::function<const void*(const void*, size_t)>& element,
                         std::function<CStr(size_t)> elementText) {
    // Elements are numbered from 1 by default, so index 0 is shown as "1".
    if (!elementText) elementText = [](size_t i) { return CStr::FromUtf8(std::to_string(i + 1)); };
    return [=](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        auto array = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        for (size_t i = 0; i < n; ++i) {
            // Each element is described into a scratch node so that its children can be renamed
            // before they move to the array node. Only children in the first list are taken over.
            // Several children of one element all get the same number in front.
            STypeValue temp;
            elementDescribe(SMemberDesc{element(d.object, i), &DefaultText}, temp);
            for (auto& child : temp.m_first) {
                child->m_name = elementText(i) + child->m_name;
                array->m_first.push_back(std::move(child));
            }
        }
        node.m_first.push_back(std::move(array));
        return node;
    };
}

DescribeFn DescribeRecord(const std::type_info& type) {
    // Keeping the address is sound because type_info objects from typeid last until the program
    // ends. The description is looked up only when an object is described, so the type may be
    // registered after this call.
    const std::type_info* t = &type;
    return [t](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        auto child = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        const STypeDesc& desc = FindTypeDesc(*t);
        if (desc.describe) desc.describe(SMemberDesc{d.object, desc.getter}, *child);
        // A nested record goes into the second list, while plain values and records reached by
        // pointer go into the first.
        node.m_second.push_back(std::move(child));
        return node;
    };
}

DescribeFn DescribeRecordPointer(
    const std::function<const std::type_info&(const void*)>& dynamicType) {
    return [dynamicType](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        auto child = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        // The actual type is asked of the object itself, so this must come after the null test. An
        // unregistered type still adds a node, with a name but no children.
        const STypeDesc& desc = FindTypeDesc(dynamicType(d.object));
        if (desc.describe) desc.describe(SMemberDesc{d.object, desc.getter}, *child);
        node.m_first.push_back(std::move(child));
        return node;
    };
}

}  // namespace NMeta
