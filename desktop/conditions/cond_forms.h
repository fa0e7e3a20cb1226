// The conditions' forms are registered and opened under the conditions' own owner: the sample's
// collected Po editors and the adsorptive editors use some of the same numbers for forms of their
// own.
#pragma once

#include "desktop/ui/form_owner.h"

constexpr unsigned CondForm(unsigned number) {
    return OwnedFormId(EFormOwner::Conditions, number);
}
