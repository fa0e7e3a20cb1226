// The dialogs of the report options (report destination, report options editor, report
// pressures, surface-area source, imported data), kept apart from the report model they edit:
// the model asks for them through the interfaces it declares, registered here at start-up.
#pragma once

// Registers the dialogs with the report model; called once by the program at start-up.
void RegisterReportDialogs();
