// The conditions' forms are registered and opened under the conditions' own owner: the sample's
// collected Po editors and the adsorptive editors use some of the same numbers for forms of their
// own.
#pragma once

#include <cstdint>

#include "desktop/ui/form_owner.h"

// Feature options of the conditions' family that more than one page or record consults.
constexpr int32_t kOptPort3PoForm = 1024;
constexpr int32_t kOptModeShown = 1028;
constexpr int32_t kOptMinutePrep = 1029;
// The entered analysis free space is a plain number from -10 to 10, not a volume.
constexpr int32_t kOptPlainFreeSpace = 1031;
constexpr int32_t kOptDoseEditor = 1041;
// The free-space form has the second measured form's own evacuation time and volumes (unless the
// entered free space is the plain number, whose form has none).
constexpr int32_t kOptFreeSpaceType1 = 1043;
constexpr int32_t kOptTableRows = 1047;
constexpr int32_t kOptNoMeasureEach = 1054;
constexpr int32_t kOptPressureOrDosing = 7177;
// The value fields lock with mask 5 rather than 7.
constexpr int32_t kOptLockMask5 = 7178;

// The message that the option set has no form for a page.
constexpr unsigned kMessageNoForm = 1771;
// The caption of the adsorptive editor's button.
constexpr int kTextAdsorptiveEditor = 8248;
// The unit codes of the two saturation-pressure units (Po and P0) that unit texts name.
constexpr int16_t kUnitCodePo = 38;
constexpr int16_t kUnitCodePZero = 39;

constexpr unsigned CondForm(unsigned number) {
    return OwnedFormId(EFormOwner::Conditions, number);
}
