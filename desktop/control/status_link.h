// The operation-status distributor and its receivers, as the run state uses them. They live with
// the instrument's status poller; until that folder carries them, a small stand-in with the same
// interface is built here (fallback/), so the run state follows the same notifications.
#pragma once

#if __has_include("desktop/instrument/status_sinks.h")
#include "desktop/instrument/status_sinks.h"
#else
#include "desktop/control/fallback/status_sinks.h"
#endif
