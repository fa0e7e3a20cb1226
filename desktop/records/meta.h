// Reflected descriptions of records: every record kind registers how its members turn into a
// tree of named values, so generic code can list a record's contents and compare two states of
// it value by value without knowing its class.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

namespace NMeta {

// Member names are produced each time a tree is built.
using TextGetter = std::function<CStr()>;

// One node: value text (raw, for comparing), display text, name and two child lists.
struct STypeValue {
    STypeValue() = default;
    STypeValue(const CStr& value, const CStr& display, const TextGetter& getter);

    CStr m_value;
    CStr m_display;
    CStr m_name;
    std::vector<std::unique_ptr<STypeValue>> m_first;
    std::vector<std::unique_ptr<STypeValue>> m_second;
};

struct SMemberDesc {
    const void* object = nullptr;
    TextGetter getter;
};

using DescribeFn = std::function<STypeValue&(const SMemberDesc&, STypeValue&)>;

struct STypeDesc {
    DescribeFn describe;
    TextGetter getter;
};

// A member of a record kind: how to describe its type, its name, and where it lies in the record.
struct SMemberInfo {
    DescribeFn describe;
    TextGetter name;
    std::function<const void*(const void*)> member;
};

// The process-wide registry, keyed by type name; created (with the record store's own
// registrations) on first use.
std::map<std::string, STypeDesc>& GetTypeRegistry();
// The registered description, or a shared empty one (no describe function, default getter).
const STypeDesc& FindTypeDesc(const std::type_info& type);
// Registers a description; a second registration of a type keeps the first. True when stored.
bool RegisterType(const std::type_info& type, STypeDesc desc);
// The description of a record kind over its member table.
STypeDesc MakeRecordDesc(std::vector<SMemberInfo> members, TextGetter getter = {});

void AddNullMember(const SMemberDesc& desc, STypeValue& node);

// Text getters.
CStr DefaultText();
TextGetter TextFromId(unsigned id);
TextGetter TextFromLiteral(const CStr& text);
TextGetter TextFromFormat(unsigned id, int value);
TextGetter JoinComma(const TextGetter& a, const TextGetter& b);
TextGetter JoinComma(const TextGetter& a, const TextGetter& b, const TextGetter& c);
TextGetter JoinParen(const TextGetter& a, const TextGetter& b);
TextGetter NullMemberText();
TextGetter BoolText(bool value);

// A real in the "%g" form with the fewest significant digits that read back as the same value.
CStr FloatText(double value);

// Member describe functions.
// A real shown with `digits` significant digits ("%g"), its value text the same.
DescribeFn DescribeReal(int digits);
DescribeFn DescribeText(const std::function<CStr(const CStr&)>& formatter = {});
template <typename T>
DescribeFn DescribePlain(std::function<CStr(const T&)> formatter = {}) {
    return [formatter](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const T& v = *static_cast<const T*>(d.object);
        // Fixed decimals would turn a polarizability of 1e-24 into "0.000000" and hide a change
        // of it: reals are written with as many digits as they need to read back the same.
        CStr text;
        if constexpr (std::is_floating_point_v<T>)
            text = FloatText(static_cast<double>(v));
        else
            text = CStr::FromUtf8(std::to_string(v));
        node.m_first.push_back(
            std::make_unique<STypeValue>(text, formatter ? formatter(v) : text, d.getter));
        return node;
    };
}
// An array member of n elements; `element` gives the address of element i.
DescribeFn DescribeArray(size_t n, const DescribeFn& elementDescribe,
                         const std::function<const void*(const void*, size_t)>& element,
                         std::function<CStr(size_t)> elementText = {});
// A nested record of a fixed type (its node goes to the second list).
DescribeFn DescribeRecord(const std::type_info& type);
// A record reached through a pointer: described by its dynamic type (its node goes to the first
// list). `dynamicType` answers the object's type.
DescribeFn DescribeRecordPointer(
    const std::function<const std::type_info&(const void*)>& dynamicType);

// Describes a whole record by the description of its dynamic type.
template <typename T>
STypeValue Describe(const T* object) {
    STypeValue root;
    if (!object) return root;
    const STypeDesc& desc = FindTypeDesc(typeid(*object));
    if (desc.describe) desc.describe(SMemberDesc{object, {}}, root);
    return root;
}

}  // namespace NMeta
