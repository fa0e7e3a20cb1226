// The reflected descriptions of the user-defined report type, which lead from the type to its
// scripts, so that exports of the report options list them (with a check sum of each text).
#include "desktop/python/udr_meta.h"

#include "desktop/python/udr_type.h"
#include "desktop/records/meta.h"

namespace {

using namespace NMeta;

// Ids that TextFromId turns into the labels of the described members.
enum EUDRMetaText : unsigned {
    kMetaState = 3569,
    kMetaScripts = 3639,
    kMetaScript = 3640,
    kMetaConfigs = 3564,
    kMetaEnabled = 3633,
    kMetaOverlays = 3635,
    kMetaScriptId = 3464,
    kMetaTitle = 3450,
    kMetaRange = 3514,
    kMetaRangeUnit = 3566,
};

// Returns a callback that adds one child node per script to the node it is given. A null list is
// recorded through AddNullMember instead.
DescribeFn DescribeScriptList() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& list = *static_cast<const CUDRScripts*>(d.object);
        size_t position = 0;
        for (const auto& s : list.Scripts()) {
            // The position is raised before use, so entries are numbered from 1.
            const CStr text = CUDRScripts::DescribeEntry(++position, s);
            node.m_first.push_back(
                std::make_unique<STypeValue>(text, text, TextFromId(kMetaScript)));
        }
        return node;
    };
}

// Puts both bounds into one text node, so a range from 0.05 to 0.3 is listed as "0.05 - 0.3". The
// label is the one registered with the member, unlike the fixed script label above.
DescribeFn DescribeRange() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& r = *static_cast<const CPressureRange*>(d.object);
        CWideFormat f = MakeFormat(u"%g - %g");
        f % r.GetLow() % r.GetHigh();
        const CStr text(f);
        node.m_first.push_back(std::make_unique<STypeValue>(text, text, d.getter));
        return node;
    };
}

}  // namespace

// Can be called repeatedly: the static's initializer runs on the first call, and the language
// makes concurrent callers wait for it.
void RegisterUDRDescriptions() {
    static const bool registered = [] {
        using ZEveZad::SUDRConfig;
        // The list is described as a whole, so its single member has an empty label and a getter
        // that returns the object itself.
        RegisterType(typeid(CUDRScripts),
                     MakeRecordDesc({SMemberInfo{DescribeScriptList(), TextFromLiteral(CStr()),
                                                 [](const void* o) { return o; }}}));
        // Each getter returns the address of a field as an untyped pointer. The type given to
        // DescribePlain must therefore match the field's declared type, because the compiler
        // cannot check it; changing a field in SUDRConfig means changing it here as well.
        RegisterType(typeid(SUDRConfig),
                     MakeRecordDesc(
                         {SMemberInfo{DescribePlain<uint32_t>(), TextFromId(kMetaEnabled),
                                      [](const void* o) -> const void* {
                                          return &static_cast<const SUDRConfig*>(o)->Enabled;
                                      }},
                          SMemberInfo{DescribePlain<int16_t>(), TextFromId(kMetaOverlays),
                                      [](const void* o) -> const void* {
                                          return &static_cast<const SUDRConfig*>(o)->UseOverlays;
                                      }},
                          SMemberInfo{DescribePlain<uint32_t>(), TextFromId(kMetaScriptId),
                                      [](const void* o) -> const void* {
                                          return &static_cast<const SUDRConfig*>(o)->ScriptId;
                                      }},
                          SMemberInfo{DescribeText(), TextFromId(kMetaTitle),
                                      [](const void* o) -> const void* {
                                          return &static_cast<const SUDRConfig*>(o)->Title;
                                      }},
                          SMemberInfo{DescribeRange(),
                                      JoinComma(TextFromId(kMetaRange), TextFromId(kMetaRangeUnit)),
                                      [](const void* o) -> const void* {
                                          return &static_cast<const SUDRConfig*>(o)->PressureRange;
                                      }}}));
        // Leads from the state to its script list and to its report slots. The count 5 bounds the
        // index used on Configs, so it has to follow the size of that array.
        const auto stateDesc = MakeRecordDesc(
            {SMemberInfo{DescribeRecord(typeid(CUDRScripts)), TextFromId(kMetaScripts),
                         [](const void* o) -> const void* {
                             return static_cast<const SUDRState*>(o)->Scripts.get();
                         }},
             SMemberInfo{
                 DescribeArray(5, DescribeRecord(typeid(SUDRConfig)),
                               [](const void* o, size_t i) -> const void* {
                                   // Passes on the slot's raw pointer, which is null for a slot
                                   // that holds no configuration.
                                   return static_cast<const SUDRGasAdsState*>(o)->Configs[i].get();
                               }),
                 TextFromId(kMetaConfigs), [](const void* o) { return o; }}});
        RegisterType(typeid(SUDRGasAdsState), stateDesc);
        // The entry point of the descriptions: from the report type they lead to the state, and
        // from there to the scripts and slots registered above.
        RegisterType(
            typeid(ZEveZad::CUDRType),
            MakeRecordDesc({SMemberInfo{
                DescribeRecord(typeid(SUDRGasAdsState)), TextFromId(kMetaState),
                [](const void* o) -> const void* {
                    // The raw pointer does not own the state, so the report type has to keep it
                    // alive while the description is read.
                    return static_cast<const ZEveZad::CUDRType*>(o)->GetGasAdsState().get();
                }}}));
        return true;
    }();
    (void)registered;
}
