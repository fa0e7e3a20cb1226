// Time as the analyzer's sequences count it: their waits go in steps of 0.2 s, and the operator
// sees whole seconds.
#pragma once

#include <string>

#include "controller/value_types.h"

namespace NAnalyzerSteps {

// The whole second that `steps` steps of 0.2 s reach (steps 1-5 are second 1).
inline int Seconds(int steps) {
    return (steps - 1) / 5 + 1;
}

// `s` seconds as the status lines show them.
inline std::string SecondsText(int s) {
    return ISeconds(s).GetValueString(true, false, 0);
}

}  // namespace NAnalyzerSteps
