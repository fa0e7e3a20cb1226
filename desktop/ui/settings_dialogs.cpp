/*
 * Builds a modal dialog for grid defaults and a modeless one for units. Each registers its
 * template in code unless one with that id is already there. The grid dialog edits a copy, which
 * RunDefaultsDialog writes back only on acceptance, while the unit dialog binds its radio groups
 * to the shown choices of a CUnitSelection and reports clicks to it. The unit template leaves its
 * group and button texts empty, so they are filled in once the window exists.
 */
#include "desktop/ui/settings_dialogs.h"

#include <utility>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {
// Check box ids in switch order: horizontal linear major, minor, logarithmic major, minor; then
// the same for vertical axes.
const unsigned kHorzIds[4] = {1111, 1110, 1119, 1118};
// Both arrays share their index with the horz and vert switches: kVertIds[2], which is 1121, edits
// vert[2]. The ids must also match the items of the template below.
const unsigned kVertIds[4] = {1113, 1112, 1121, 1120};

void RegisterDefaultsTemplate() {
    if (FindDialogTemplate(kDefaultsTemplate)) return;
    // The last two numbers of an item are its row and column, so the horizontal switches stand in
    // column 0 and the vertical ones in column 1.
    RegisterDialogTemplate({kDefaultsTemplate,
                            1031,
                            "Defaults",
                            {{1130, ECtlKind::Static, 0, "Horizontal grid", 0, 0},
                             {1111, ECtlKind::Check, 0, "Linear major", 1, 0},
                             {1110, ECtlKind::Check, 0, "Linear minor", 2, 0},
                             {1119, ECtlKind::Check, 0, "Logarithmic major", 3, 0},
                             {1118, ECtlKind::Check, 0, "Logarithmic minor", 4, 0},
                             {1131, ECtlKind::Static, 0, "Vertical grid", 0, 1},
                             {1113, ECtlKind::Check, 0, "Linear major", 1, 1},
                             {1112, ECtlKind::Check, 0, "Linear minor", 2, 1},
                             {1121, ECtlKind::Check, 0, "Logarithmic major", 3, 1},
                             {1120, ECtlKind::Check, 0, "Logarithmic minor", 4, 1},
                             {1132, ECtlKind::Static, 0, "Major lines", 5, 0},
                             {1114, ECtlKind::Radio, 0, "Solid", 6, 0},
                             {1115, ECtlKind::Radio, 0, "Dotted", 7, 0},
                             {1133, ECtlKind::Static, 0, "Minor lines", 5, 1},
                             {1116, ECtlKind::Radio, 0, "Solid", 6, 1},
                             {1117, ECtlKind::Radio, 0, "Dotted", 7, 1},
                             {IDOK, ECtlKind::DefButton, 0, "OK", 8, 0},
                             {IDCANCEL, ECtlKind::Button, 0, "Cancel", 8, 1}}});
}
}  // namespace

CDefaultsDlg::CDefaultsDlg(QWidget* parent, const SGridDefaults& values)
    : CMMFormDialog(parent, kDefaultsTemplate), m_values(values) {
    // The base has received only the template's id so far; the template itself has to be
    // registered before RunModal needs it.
    RegisterDefaultsTemplate();
    for (int i = 0; i < 4; ++i) {
        // The fields get pointers into m_values, the dialog's own copy, so edits don't reach the
        // caller's values while the dialog is open.
        AddField(new CMMCheckField(kHorzIds[i], &m_values.horz[i]));
        AddField(new CMMCheckField(kVertIds[i], &m_values.vert[i]));
    }
    AddField(new CMMRadioField(1114, 1115, &m_values.majorStyle));
    AddField(new CMMRadioField(1116, 1117, &m_values.minorStyle));
}

bool RunDefaultsDialog(QWidget* parent, SGridDefaults& values) {
    CDefaultsDlg dlg(parent, values);
    if (!dlg.RunModal()) return false;
    values = dlg.Values();
    return true;
}

// ---- unit selection

static void RegisterUnitTemplate(CBaseUnits& units) {
    const int id = units.GetSelectionTemplateId();
    // The template is built once per id from the groups known at that moment, so groups have to be
    // registered before the dialog is first made.
    if (FindDialogTemplate(id)) return;
    SDlgTemplate t{id, 1100, "Units", {}};
    int row = 0;
    for (const SUnitSelGroup& g : units.GetSelectionGroups()) {
        t.items.push_back({9000 + row, ECtlKind::Static, 0, "", row, 0});
        // One row per group, with the label in column 0 and at most eight buttons after it. A
        // group in row 1 with first control 610 and three units gets label 9001 and buttons 610 to
        // 612 in columns 1 to 3.
        for (uint16_t b = 0; b < g.count && b < 8; ++b)
            t.items.push_back({g.firstControlId + b, ECtlKind::Radio, 0, "", row, 1 + b});
        ++row;
    }
    t.items.push_back({IDOK, ECtlKind::DefButton, 0, "OK", row, 0});
    t.items.push_back({IDCANCEL, ECtlKind::Button, 0, "Cancel", row, 1});
    RegisterDialogTemplate(t);
}

CUnitSelDlg::CUnitSelDlg(QWidget* parent, CBaseUnits& units)
    : CMessageFormDlg(parent, units.GetSelectionTemplateId()), m_units(units), m_selection(units) {
    RegisterUnitTemplate(units);
    const auto& groups = units.GetSelectionGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        const SUnitSelGroup& g = groups[i];
        // Group i is bound to Shown()[i] by address, so the shown choices must keep the order of
        // the groups and must not move in memory while the fields use them.
        auto* radio = new CMMRadioField(g.firstControlId, g.firstControlId + g.count - 1,
                                        &m_selection.Shown()[i]);
        AddField(radio);
        if (i == 0) m_current = radio;
        // The same call serves each group and carries no group number; the selection has to work
        // out what changed from its own choices.
        radio->Subscribe(kEvClicked, this, [this](zEvent*) {
            m_selection.OnSelectionChanged();
            return 0;
        });
    }
}

bool CUnitSelDlg::CanCancel() {
    // Choices have already been applied while the dialog was open, so the selection handles the
    // cancel, and its result is the dialog's answer.
    return m_selection.OnCancelRequest();
}

// What a group of the standard form chooses, by its first control; a group registered beyond
// them is named by its type's settings key.
static QString UnitGroupCaption(const SUnitSelGroup& g) {
    static const std::pair<uint16_t, const char*> kCaptions[] = {
        {600, "Quantity adsorbed"},        {610, "Length"},
        {620, "Pore dimension"},           {630, "Pressure"},
        {640, "Relative pressure symbol"}, {650, "Temperature"},
        {661, "Analysis temperature"},
    };
    // Only an exact first control id matches: a group starting at 661 gets its caption here, one
    // starting at 660 would take its type's settings key.
    for (const auto& [id, caption] : kCaptions)
        if (g.firstControlId == id) return QString::fromUtf8(caption);
    return g.type->GetConfigName().ToQString();
}

// Captions of the groups and of their radio buttons: the names of the units they choose.
static void LabelUnitButtons(CUnitSelDlg* dlg, CBaseUnits& units) {
    QWidget* w = dlg->GetWnd();
    int row = 0;
    for (const SUnitSelGroup& g : units.GetSelectionGroups()) {
        // Walks the groups in the same order as RegisterUnitTemplate, so the running row number
        // finds the same label ids from 9000 up. The limit of eight buttons must match there too.
        SetWindowText(FindControl(w, 9000 + row++), UnitGroupCaption(g));
        for (uint16_t b = 0; b < g.count && b < 8; ++b) {
            CStr name;
            g.type->GetUnitName(name, g.codes[b], true);
            SetWindowText(FindControl(w, g.firstControlId + b), name.ToQString());
        }
    }
}

void InstallUnitSelectionDialog(QWidget* parent) {
    // The opener keeps the bare parent pointer and may run much later, so the parent has to be
    // alive whenever the dialog is opened.
    CBaseUnits::Instance().SetSelectionDialogOpener([parent](CBaseUnits& units) {
        auto* dlg = new CUnitSelDlg(parent, units);
        // Labelling needs the created controls, so it follows CreateModeless. If creation fails,
        // the dialog is deleted here; after a success this code keeps no pointer to it.
        if (dlg->CreateModeless(parent))
            LabelUnitButtons(dlg, units);
        else
            delete dlg;
    });
}
