// Form numbers belong to the library that draws the form, and two libraries may give one number
// to different forms. A library whose numbers meet another's registers and opens its forms under
// its owner: the owner sits above the number in the form's id, so each keeps its own form however
// the registrations are ordered. Ids without an owner are the program's, as before.
#pragma once

enum class EFormOwner : unsigned {
    Program = 0,
    Conditions = 1,
};

inline constexpr unsigned kFormNumberBits = 16;

constexpr unsigned OwnedFormId(EFormOwner owner, unsigned number) {
    return static_cast<unsigned>(owner) << kFormNumberBits | number;
}
// The number the form is known by, without its owner (what messages and logs show).
constexpr unsigned FormNumber(unsigned id) {
    return id & ((1u << kFormNumberBits) - 1);
}
constexpr EFormOwner FormOwner(unsigned id) {
    return static_cast<EFormOwner>(id >> kFormNumberBits);
}
