// The controller's own TCP layer (controller/comtcpm), compiled into this benchmark in a
// namespace of its own: the desktop's layer has the same class name, and the echo runs both ends
// in one loop so that it has the shape of the plain socket echo beside it.
#pragma once

#include <sys/select.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linklib/comphys.h"
#include "platform/board/unique_fd.h"

namespace ctl {
#include "controller/comtcpm.h"
}  // namespace ctl
