// The shell includes the core: downward, allowed.
#pragma once
#include "desktop/core/downward.h"
