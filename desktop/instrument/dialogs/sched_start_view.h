// The window of the scheduled-diagnostics announcement: modeless, under the main window, the
// announcement's text in field 1007, OK to start the tests now, Cancel to skip them.
#pragma once

class QDialog;

// Registers the window maker with the announcement (RegisterInstrumentDialogs does).
void RegisterSchedStartOrNotView();
// The announcement window that is open, or null (tests).
QDialog* OpenSchedStartOrNotWindow();
