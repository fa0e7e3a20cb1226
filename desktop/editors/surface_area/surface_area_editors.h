// The editors of the surface-area report types, registered per report code at start-up.
#pragma once

void RegisterSurfaceAreaEditors();
