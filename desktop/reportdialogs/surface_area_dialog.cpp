/*
 * Shows the sample's BET and Langmuir areas beside a field for an entered one and lets the user
 * choose which to use. The dialog holds little logic: its fields write straight into the
 * SurfaceAreaSelector, which also supplies the texts, decides what is enabled and does the work of
 * OK. The template must be registered before the dialog runs, and the rules and data set must
 * outlive it because only references are kept.
 */
#include "desktop/reportdialogs/surface_area_dialog.h"

#include "desktop/core/log.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

SDlgItem Item(int id, ECtlKind kind, const char* text, int row, int col) {
    SDlgItem item;
    item.id = id;
    item.kind = kind;
    item.text = text;
    item.row = row;
    item.col = col;
    return item;
}

}  // namespace

// The two "--" texts are placeholders that OnInitDialog replaces with what the rules return.
void RegisterSurfaceAreaTemplate() {
    std::vector<SDlgItem> items = {
        Item(SurfaceAreaSelector::kRadioBet, ECtlKind::Radio, "BET surface area", 0, 0),
        Item(kCtlAreaBetText, ECtlKind::Static, "--", 0, 1),
        Item(106, ECtlKind::Static, "m\u00b2/g", 0, 2),
        Item(SurfaceAreaSelector::kRadioLangmuir, ECtlKind::Radio, "Langmuir surface area", 1, 0),
        Item(kCtlAreaLangmuirText, ECtlKind::Static, "--", 1, 1),
        Item(107, ECtlKind::Static, "m\u00b2/g", 1, 2),
        Item(SurfaceAreaSelector::kRadioEntered, ECtlKind::Radio, "Surface area entered", 2, 0),
        Item(kCtlAreaEntered, ECtlKind::Edit, "", 2, 1),
        Item(108, ECtlKind::Static, "m\u00b2/g", 2, 2),
        Item(1, ECtlKind::DefButton, "OK", 3, 1),
        Item(2, ECtlKind::Button, "Cancel", 3, 2),
    };
    RegisterDialogTemplate(
        {static_cast<int>(kSurfaceAreaTemplate), 0, "Save as thickness curve", items});
}

SurfaceAreaSelectorDlg::SurfaceAreaSelectorDlg(QWidget* parent, SurfaceAreaSelector& rules,
                                               const GAD& dataSet, uint16_t sampleState,
                                               const QString& output)
    : CMessageFormDlg(parent, kSurfaceAreaTemplate),
      m_rules(rules),
      m_dataSet(dataSet),
      m_state(sampleState),
      m_output(output) {}

bool SurfaceAreaSelectorDlg::OnInitDialog() {
    // The fields are added before the base call below, so they already exist when it sets up the
    // window.
    auto* radio = new CMMRadioField(SurfaceAreaSelector::kRadioBet,
                                    SurfaceAreaSelector::kRadioEntered, &m_rules.areaType);
    AddField(radio);
    radio->Subscribe(kEvClicked, this, &SurfaceAreaSelectorDlg::OnAreaTypeChanged);
    AddField(new CMMNumericEditField<double>(kCtlAreaEntered, &m_rules.enteredArea, 0, 0,
                                             FixedFormat(10, 4), 0.0001, 1e6));
    const bool ok = CMessageFormDlg::OnInitDialog();
    for (int id : {kCtlAreaBetText, kCtlAreaLangmuirText})
        if (QWidget* w = FindControl(GetWnd(), id))
            SetWindowText(w, QString::fromStdString(m_rules.AreaText(id)));
    // Sets the first enabled states; the handler ignores its event, so null will do.
    OnAreaTypeChanged(nullptr);
    return ok;
}

int SurfaceAreaSelectorDlg::OnAreaTypeChanged(zEvent*) {
    // Runs through every id from the first radio to the last unit label, 108, and skips those
    // without a control. A control numbered outside this span would not follow the choice.
    for (int id = SurfaceAreaSelector::kRadioBet; id <= 108; ++id)
        if (QWidget* w = FindControl(GetWnd(), id)) w->setEnabled(m_rules.IsControlEnabled(id));
    return 0;
}

// The rules report problems through this callback, which looks at warn only when called, so warn
// may be set at any time before OK. Their result is returned unchanged and decides whether the
// dialog closes.
bool SurfaceAreaSelectorDlg::OnApply() {
    const auto shown = [this](const CStr& text) {
        if (warn)
            warn(text);
        else
            CLogMessage().ShowWarning(text);
    };
    return m_rules.OnOK(m_state, m_dataSet, m_output.toStdString(), shown);
}
