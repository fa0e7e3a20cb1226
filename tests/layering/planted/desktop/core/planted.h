// A core header that reaches up into the shell: the layering check must name this line.
#pragma once
#include "desktop/core/downward.h"
#include "desktop/shell/main_frame.h"
