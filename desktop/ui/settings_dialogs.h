#pragma once
// The defaults dialog (graph grid switches and line styles) and the unit selection dialog, built
// on the form framework, and the link from the core unit selection to the fields' units.
#include <QWidget>
#include <memory>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/defaults.h"
#include "desktop/ui/form_dialog.h"

enum { kDefaultsTemplate = 1196 };

// Template 1196: eight check boxes bound to the grid switches and two radio groups over the
// line styles. Works on a copy: the values change only when the dialog ends with OK.
class CDefaultsDlg : public CMMFormDialog {
public:
    CDefaultsDlg(QWidget* parent, const SGridDefaults& values);
    const SGridDefaults& Values() const { return m_values; }

private:
    SGridDefaults m_values;
};

// What the shell's defaults host calls for RunDefaultsDialog.
bool RunDefaultsDialog(QWidget* parent, SGridDefaults& values);

// The modeless unit selection dialog: one radio group per registered group; a change applies at
// once, Cancel restores the choices at opening.
class CUnitSelDlg : public CMessageFormDlg {
public:
    CUnitSelDlg(QWidget* parent, CBaseUnits& units);
    bool CanCancel() override;
    CUnitSelection& Selection() { return m_selection; }

private:
    CBaseUnits& m_units;
    CUnitSelection m_selection;
};

// Registers the opener of the unit selection dialog (menu command 1100) with the core units.
void InstallUnitSelectionDialog(QWidget* parent);
