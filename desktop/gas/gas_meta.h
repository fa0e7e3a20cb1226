// Reflected descriptions of the adsorptive records (member captions, value kinds, accessors), so
// that generic code can list an adsorptive's contents and compare two states of it.
#pragma once

#include <cstdint>
#include <functional>
#include <typeinfo>

#include "desktop/core/str.h"

namespace qvx {

// Registers the descriptions once; later calls do nothing.
void RegisterGasDescriptions();

// Where a member lies in a record, given the record's address.
using FMemberAt = std::function<const void*(const void*)>;

// The backfill options of the analysis conditions are described with the gas records, but their
// class lives with the conditions: the conditions give their type and where its two 16-bit
// switches and the backfill gas's name (a CStr) lie.
void RegisterAnalysisBackfDescription(const std::type_info& type, FMemberAt option1,
                                      FMemberAt option2, FMemberAt gas);

// The same from member pointers: one line for the owner of the class, for example
// RegisterAnalysisBackfDescription(&CGasAdsAnalysisBackf::BackfillSwitch,
//                                  &CGasAdsAnalysisBackf::TerminalBackfill,
//                                  &CGasAdsAnalysisBackf::BackfillGas).
template <class T>
void RegisterAnalysisBackfDescription(uint16_t T::*option1, uint16_t T::*option2, CStr T::*gas) {
    auto at = [](auto member) -> FMemberAt {
        return
            [member](const void* o) -> const void* { return &(static_cast<const T*>(o)->*member); };
    };
    RegisterAnalysisBackfDescription(typeid(T), at(option1), at(option2), at(gas));
}

}  // namespace qvx
