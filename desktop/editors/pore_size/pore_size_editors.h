// The option editors of the pore-size report types, registered per report code at start-up.
#pragma once

void RegisterPoreSizeEditors();
