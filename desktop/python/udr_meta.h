// Registers the reflected descriptions of the user-defined report type (once per process).
#pragma once

void RegisterUDRDescriptions();
